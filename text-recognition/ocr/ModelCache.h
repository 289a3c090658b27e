#pragma once

// A read-only look into the folder where the recognizer's model runtime keeps
// compiled copies of its models, to tell whether the copy of the
// text-orientation model is damaged: one of its entry names occurs more than
// once in a compiled file. It never writes, throws, logs or shows anything.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace vellumet::OCRKit::ModelCache {

// The model whose compiled copies the verdict looks at.
inline constexpr QStringView orientationModel = u"cr_orientation_model";
// The recognizer's text model.
inline constexpr QStringView recognizerModel = u"cr_tr_model";

// One compiled file.
struct Manifest {
    QString url;          // path of the file that was read
    QString model;        // the model it was compiled from; empty when it names none
    QStringList names;    // every entry name, in file order, repeats included
    QStringList repeated; // names occurring more than once, each once, ascending

    bool broken() const { return !repeated.isEmpty(); }

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

size_t qHash(const Manifest& m, size_t seed = 0);

// "Library/Caches/<name>/com.apple.e5rt.e5bundlecache" under the home folder.
QString folder(const QString& forProcess);
// This process's compiled-model cache folder under the user's cache folder,
// or none when there is no user cache folder. It need not exist.
std::optional<QString> ownFolder();
// The sub-folder of `folder` named after the running system's build when it
// exists, else `folder` itself.
QString buildFolder(const QString& folder);
// The same, for a given build text (none: the folder itself).
QString buildFolder(const QString& folder, const std::optional<QString>& build);

// The manifest of every compiled (".e5") file below `folder` that holds an
// entry name, sorted by path. A missing or unreadable folder gives none.
QList<Manifest> check(const QString& folder);

// The entry names stored in a compiled file's bytes, in order.
QStringList entryNames(QByteArrayView bytes);
// The name of the first compiled model a file's bytes mention, or empty.
QString modelName(QByteArrayView bytes);

// Remembers the verdict for a process: once a look finds a compiled copy of
// the orientation model the verdict is kept for good; until then the cache
// is looked at again at most once per rescan interval.
class OwnCopy {
public:
    using Clock = std::chrono::steady_clock;

    OwnCopy(std::function<std::optional<QString>()> folder, std::function<Clock::time_point()> now);

    bool verdict();

private:
    std::function<std::optional<QString>()> folder_;
    std::function<Clock::time_point()> now_;
    std::mutex lock_;
    std::optional<bool> known_;
    std::optional<Clock::time_point> lastLook_; // none: never looked
};

// Whether this process's cached compiled copy of the orientation model has
// been found broken. Safe to read from any thread.
bool orientationCopyCut();

} // namespace vellumet::OCRKit::ModelCache
