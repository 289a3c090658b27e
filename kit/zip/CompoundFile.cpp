#include "zip/CompoundFile.h"

#include <QString>
#include <QtEndian>

namespace vellumet::CompoundFile {

namespace {

constexpr QByteArrayView kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

// Header fields, by offset.
constexpr qsizetype kHeaderLength = 512;
constexpr qsizetype kSectorShift = 0x1E;
constexpr qsizetype kFatSectorCount = 0x2C;
constexpr qsizetype kFirstDirectorySector = 0x30;
constexpr qsizetype kFirstDifatSector = 0x44;
constexpr qsizetype kDifatSectorCount = 0x48;
constexpr qsizetype kHeaderDifat = 0x4C;
constexpr int kHeaderDifatEntries = 109;

// Sector numbers from this one up mark ends and free sectors, not places.
constexpr quint32 kLastRegularSector = 0xFFFFFFF9;

// A directory entry: its UTF-16 name, the name's length in bytes with the
// terminating zero, and its kind (1 storage, 2 stream, 5 root).
constexpr qsizetype kEntryLength = 128;
constexpr qsizetype kNameLength = 0x40;
constexpr qsizetype kEntryType = 0x42;

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    std::optional<QStringList> names() {
        const quint16 shift = u16(kSectorShift);
        if (shift != 9 && shift != 12) // 512- and 4096-byte sectors are all there are
            return std::nullopt;
        sectorSize_ = qsizetype(1) << shift;
        if (!collectFatSectors())
            return std::nullopt;

        QStringList names;
        quint32 sector = u32(kFirstDirectorySector);
        // Every step visits a sector of the file, so a chain longer than the
        // file has sectors runs in a circle.
        for (qsizetype steps = 0; sector <= kLastRegularSector; ++steps) {
            const std::optional<qsizetype> at = sectorOffset(sector);
            if (!at || steps > sectorCount())
                return std::nullopt;
            for (qsizetype e = 0; e < sectorSize_; e += kEntryLength) {
                if (names.size() >= maxEntries)
                    return names;
                if (std::optional<QString> name = entryName(*at + e))
                    names.append(*name);
            }
            const std::optional<quint32> next = nextSector(sector);
            if (!next)
                return std::nullopt;
            sector = *next;
        }
        return names;
    }

private:
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(bytes_.data() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(bytes_.data() + at); }

    qsizetype sectorCount() const { return bytes_.size() / sectorSize_; }

    std::optional<qsizetype> sectorOffset(quint32 sector) const {
        const qint64 at = (qint64(sector) + 1) * sectorSize_;
        if (sector > kLastRegularSector || at + sectorSize_ > bytes_.size())
            return std::nullopt;
        return qsizetype(at);
    }

    // The sectors holding the allocation table: the first 109 are listed in
    // the header, the rest in a chain of sectors each ending with the next.
    bool collectFatSectors() {
        const quint32 count = u32(kFatSectorCount);
        if (count > quint32(sectorCount()))
            return false;
        for (int i = 0; i < kHeaderDifatEntries && fat_.size() < qsizetype(count); ++i)
            fat_.append(u32(kHeaderDifat + 4 * i));
        quint32 difat = u32(kFirstDifatSector);
        for (quint32 d = 0; d < u32(kDifatSectorCount) && fat_.size() < qsizetype(count); ++d) {
            const std::optional<qsizetype> at = sectorOffset(difat);
            if (!at)
                return false;
            const qsizetype perSector = sectorSize_ / 4 - 1;
            for (qsizetype i = 0; i < perSector && fat_.size() < qsizetype(count); ++i)
                fat_.append(u32(*at + 4 * i));
            difat = u32(*at + 4 * perSector);
        }
        return fat_.size() == qsizetype(count);
    }

    std::optional<quint32> nextSector(quint32 sector) const {
        const qsizetype perSector = sectorSize_ / 4;
        const qsizetype index = qsizetype(sector) / perSector;
        if (index >= fat_.size())
            return std::nullopt;
        const std::optional<qsizetype> at = sectorOffset(fat_[index]);
        if (!at)
            return std::nullopt;
        return u32(*at + 4 * (qsizetype(sector) % perSector));
    }

    // The name of the entry at `at`, or none for an unused entry.
    std::optional<QString> entryName(qsizetype at) const {
        const quint8 type = quint8(bytes_[at + kEntryType]);
        const quint16 length = u16(at + kNameLength);
        if ((type != 1 && type != 2 && type != 5) || length < 2 || length > kNameLength)
            return std::nullopt;
        QString name;
        for (qsizetype i = 0; i < length / 2 - 1; ++i)
            name += QChar(u16(at + 2 * i));
        return name;
    }

    QByteArrayView bytes_;
    qsizetype sectorSize_ = 0;
    QList<quint32> fat_;
};

} // namespace

bool hasSignature(QByteArrayView bytes) {
    return bytes.startsWith(kSignature);
}

std::optional<QStringList> entryNames(QByteArrayView bytes) {
    if (!hasSignature(bytes) || bytes.size() < kHeaderLength)
        return std::nullopt;
    return Reader(bytes).names();
}

bool isEncryptedPackage(QByteArrayView bytes) {
    const std::optional<QStringList> names = entryNames(bytes);
    return names && names->contains(u"EncryptionInfo") && names->contains(u"EncryptedPackage");
}

} // namespace vellumet::CompoundFile
