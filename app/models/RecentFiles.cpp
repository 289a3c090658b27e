/*
 * Keeps the list of recently opened files and pairs in step with the user defaults. The
 * constructor reads the stored list; after that, signals of the two models lead through record()
 * to add(), which reorders the list, saves it and announces the change. Entries are compared as
 * sets of paths, while the stored order stays original first.
 */
#include "models/RecentFiles.h"

#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "models/UserDefaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace vellumet::models {

namespace {

// One file, or the two of a comparison.
constexpr qsizetype kMaxPathsPerEntry = 2;

QSet<QString> asSet(const QStringList& paths) {
    return QSet<QString>(paths.begin(), paths.end());
}

QList<QStringList> parseEntries(const QByteArray& json) {
    QList<QStringList> entries;
    // Unreadable JSON gives a null document, whose array is empty, and an item that is no array
    // yields no paths. Neither needs a check of its own.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& item : document.array()) {
        QStringList paths;
        for (const QJsonValue& path : item.toArray())
            if (path.isString() && !path.toString().isEmpty())
                paths << path.toString();
        // The count is of usable strings: ["a", 5] is kept as the single file "a", while three
        // strings drop the whole entry.
        if (paths.isEmpty() || paths.size() > kMaxPathsPerEntry)
            continue;
        entries << paths;
        // Counts entries kept, not items read, so malformed items don't use up places.
        if (entries.size() == RecentFiles::kLimit)
            break;
    }
    return entries;
}

// The local files a window holds, original first; none twice.
QStringList openedPaths(const QMap<Side, QUrl>& urls) {
    // The same file on both sides gives one path, so record() takes it as a single file and
    // doesn't wait for a comparison.
    QStringList paths;
    for (Side side : allSides())
        if (urls.contains(side) && urls.value(side).isLocalFile() &&
            !paths.contains(urls.value(side).toLocalFile()))
            paths << urls.value(side).toLocalFile();
    return paths;
}

} // namespace

RecentFiles::RecentFiles(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    if (defaults_)
        if (const auto data = defaults_->data(kRecentFilesKey))
            entries_ = parseEntries(*data);
}

// Looks at the disk on each call, so the result can change while entries_ doesn't. A pair is left
// out as soon as one of its files is missing.
QList<QStringList> RecentFiles::available() const {
    QList<QStringList> present;
    for (const QStringList& paths : entries_)
        if (std::all_of(paths.begin(), paths.end(),
                        [](const QString& path) { return QFileInfo(path).isFile(); }))
            present << paths;
    return present;
}

void RecentFiles::add(const QStringList& paths) {
    if (paths.isEmpty() || paths.size() > kMaxPathsPerEntry)
        return;
    const QSet<QString> files = asSet(paths);
    if (!entries_.isEmpty()) {
        const QSet<QString> newest = asSet(entries_.front());
        // True when the newest entry is a proper part of the new one: with [a] in front, adding
        // [a, b] removes [a]. Older entries aren't looked at, so an [a] further down stays.
        if (newest != files && files.contains(newest))
            entries_.removeFirst();
    }
    // Set equality makes [b, a] match a stored [a, b]; the entry prepended next brings the new
    // order.
    entries_.removeIf([&](const QStringList& entry) { return asSet(entry) == files; });
    entries_.prepend(paths);
    if (entries_.size() > kLimit)
        entries_.resize(kLimit);
    save();
    emit changed();
}

void RecentFiles::clear() {
    if (entries_.isEmpty())
        return;
    entries_.clear();
    save();
    emit changed();
}

void RecentFiles::follow(AppModel* model) {
    // Queued, so a swap is seen once its two writes are done.
    const auto documents = [this, model] {
        // Reads the model when the queued call is delivered, not when the signal was raised. Two
        // signals of one change may record the same files twice; the second add() just replaces
        // the front entry.
        record(openedPaths(model->urls()), model->comparison() != nullptr);
    };
    for (auto signal : {&AppModel::urlsChanged, &AppModel::comparisonChanged})
        connect(model, signal, this, documents, Qt::QueuedConnection);
    SheetModel* sheets = model->sheets();
    const auto workbooks = [this, sheets] {
        record(openedPaths(sheets->urls()), sheets->comparison() != nullptr);
    };
    for (auto signal : {&SheetModel::urlsChanged, &SheetModel::comparisonChanged})
        connect(sheets, signal, this, workbooks, Qt::QueuedConnection);
}

void RecentFiles::record(const QStringList& paths, bool compared) {
    // Two files are a pair once compared: until then one of them may be a
    // side left from before, about to be replaced, or kept by a read that
    // failed.
    if (paths.size() == kMaxPathsPerEntry && !compared)
        return;
    if (!paths.isEmpty())
        add(paths);
}

void RecentFiles::save() {
    if (!defaults_)
        return;
    QJsonArray list;
    for (const QStringList& paths : entries_)
        list.append(QJsonArray::fromStringList(paths));
    defaults_->setData(kRecentFilesKey, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace vellumet::models
