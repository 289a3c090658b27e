/*
 * Scans a cache folder for compiled model files whose entry names repeat, and remembers the answer
 * for the process. check() walks the folder, while entryNames() and modelName() pick names out of
 * each file's raw bytes. OwnCopy::verdict() runs that scan under a lock and spaces its looks apart
 * until it has met the orientation model. A folder or file that cannot be read counts as nothing
 * found, so the verdict is then false.
 */
#include "text-recognition/ocr/ModelCache.h"

#include "text/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHashFunctions>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>

#if defined(Q_OS_DARWIN)
#include <sys/sysctl.h>
#include <vector>
#endif

namespace vellumet::OCRKit::ModelCache {

namespace {

using namespace std::chrono_literals;

// While no compiled copy of the orientation model has been seen, the runtime
// may still be compiling one; looking more often would only repeat the scan.
constexpr auto kRescanInterval = 30s;

constexpr QStringView kCacheFolderName = u"com.apple.e5rt.e5bundlecache";
constexpr QStringView kCompiledExtension = u"e5";
constexpr QByteArrayView kEntryPrefix = "main_ane_";
constexpr QByteArrayView kModelSuffix = ".mlmodelc";
constexpr QStringView kCompiledNameEnding = u"_e5";

// The running system's build text, or none where the system does not tell.
std::optional<QString> systemBuild() {
#if defined(Q_OS_DARWIN)
    size_t size = 0;
    // The first call asks only for the size, which includes the closing NUL; a size below 2
    // therefore means an empty text.
    if (sysctlbyname("kern.osversion", nullptr, &size, nullptr, 0) != 0 || size < 2)
        return std::nullopt;
    std::vector<char> bytes(size, 0);
    if (sysctlbyname("kern.osversion", bytes.data(), &size, nullptr, 0) != 0)
        return std::nullopt;
    // Cuts at the first NUL, so the terminator does not end up in a folder name.
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return text::utf8String(QByteArrayView(bytes.data(), end - bytes.begin()));
#else
    const QString build = QSysInfo::kernelVersion();
    if (build.isEmpty())
        return std::nullopt;
    return build;
#endif
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

size_t qHash(const Manifest& m, size_t seed) {
    return qHashMulti(seed, m.url, m.model, m.names, m.repeated);
}

QString folder(const QString& forProcess) {
    return QDir::homePath() + QStringLiteral("/Library/Caches/") + forProcess + u'/' +
           kCacheFolderName.toString();
}

std::optional<QString> ownFolder() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        return std::nullopt;
    // The application's name stands for the bundle identifier this platform lacks.
    const QString name = QCoreApplication::applicationName();
    const QString cacheFolder = kCacheFolderName.toString();
    return name.isEmpty() ? caches + u'/' + cacheFolder : caches + u'/' + name + u'/' + cacheFolder;
}

QString buildFolder(const QString& folder, const std::optional<QString>& build) {
    if (!build)
        return folder;
    const QString sub = folder + u'/' + *build;
    // A build folder that does not exist yet is no error: the scan then covers the whole cache
    // folder.
    return QFileInfo::exists(sub) ? sub : folder;
}

QString buildFolder(const QString& folder) {
    return buildFolder(folder, systemBuild());
}

// An entry is a four-byte length, low byte first, followed by that many bytes of text: the prefix
// and then digits. The upper three length bytes must be zero, so names of up to 255 bytes are
// found. For example 0B 00 00 00 followed by main_ane_12 gives one name of 11 bytes.
QStringList entryNames(QByteArrayView bytes) {
    QStringList names;
    const qsizetype n = bytes.size();
    const qsizetype width = kEntryPrefix.size();
    // Four length bytes, nine of prefix and one digit make 14, so nothing shorter can hold an
    // entry.
    if (n <= 13)
        return names;
    // Starting at 4 keeps the reads back to p - 4 inside the bytes.
    qsizetype p = 4;
    while (p + width < n) {
        if (bytes.sliced(p, width) != kEntryPrefix || bytes[p - 1] != 0 || bytes[p - 2] != 0 ||
            bytes[p - 3] != 0) {
            ++p;
            continue;
        }
        const qsizetype length = static_cast<unsigned char>(bytes[p - 4]);
        // The length must reach past the prefix, because all_of below would accept an empty run of
        // digits, and at least one byte must follow the name.
        if (length > width && p + length < n) {
            const QByteArrayView digits = bytes.sliced(p + width, length - width);
            if (std::all_of(digits.begin(), digits.end(), isDigit))
                names.append(text::utf8String(bytes.sliced(p, length)));
        }
        p += width;
    }
    return names;
}

QString modelName(QByteArrayView bytes) {
    if (bytes.size() <= kModelSuffix.size())
        return {};
    const qsizetype at = bytes.indexOf(kModelSuffix);
    if (at < 0)
        return {};
    // Walks back from the suffix over printable ASCII to a slash or any other byte, so
    // "x/cr_tr_model_e5.mlmodelc" gives "cr_tr_model". Bytes from 0x80 up stop the walk whether
    // char is signed or not.
    qsizetype start = at;
    while (start > 0) {
        const char c = bytes[start - 1];
        if (c < 0x20 || c > 0x7E || c == '/')
            break;
        --start;
    }
    QString name = text::utf8String(bytes.sliced(start, at - start));
    if (name.endsWith(kCompiledNameEnding))
        name.chop(kCompiledNameEnding.size());
    return name;
}

QList<Manifest> check(const QString& folder) {
    QList<Manifest> manifests;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.suffix() != kCompiledExtension)
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QStringList names = entryNames(bytes);
        if (names.isEmpty())
            continue;
        QHash<QString, int> counts;
        for (const QString& name : names)
            ++counts[name];
        QStringList repeated;
        for (auto c = counts.cbegin(); c != counts.cend(); ++c)
            if (c.value() > 1)
                repeated.append(c.key());
        // QHash iterates in no fixed order; sorting makes equal files give equal manifests.
        std::sort(repeated.begin(), repeated.end());
        manifests.append(Manifest{info.filePath(), modelName(bytes), names, repeated});
    }
    std::sort(manifests.begin(), manifests.end(),
              [](const Manifest& a, const Manifest& b) { return a.url < b.url; });
    return manifests;
}

OwnCopy::OwnCopy(std::function<std::optional<QString>()> folder,
                 std::function<Clock::time_point()> now)
    : folder_(std::move(folder)), now_(std::move(now)) {}

bool OwnCopy::verdict() {
    // Held during the scan as well, so a second thread waits for the result instead of scanning
    // too.
    const std::lock_guard<std::mutex> guard(lock_);
    if (known_)
        return *known_;
    const Clock::time_point now = now_();
    // A look exactly one interval after the last one is still too early. Until a copy has been
    // found the answer is false.
    if (lastLook_ && now - *lastLook_ <= kRescanInterval)
        return false;
    const std::optional<QString> cache = folder_();
    // Returns before the time of the look is stored, so a missing folder does not start the wait.
    if (!cache)
        return false;
    lastLook_ = now;

    bool found = false;
    bool broken = false;
    for (const Manifest& m : check(buildFolder(*cache))) {
        if (m.model.isEmpty() || !m.model.contains(orientationModel))
            continue;
        found = true;
        // One damaged copy among several is enough.
        broken = broken || m.broken();
    }
    // Nothing is remembered here, so a later call can look again.
    if (!found)
        return false;
    known_ = broken;
    return broken;
}

bool orientationCopyCut() {
    // The language makes the first construction of a local static thread-safe, and the lock in
    // verdict() covers the calls after it.
    static OwnCopy copy(&ownFolder, &OwnCopy::Clock::now);
    return copy.verdict();
}

} // namespace vellumet::OCRKit::ModelCache
