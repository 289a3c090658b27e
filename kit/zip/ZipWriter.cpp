#include "zip/ZipWriter.h"

#include "zip/CRC32.h"
#include "zip/ZipFormat.h"
#include "zip/ZipLimits.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace vellumet::ZipWriter {

namespace {

constexpr quint16 versionNeeded = 20;
// MS-DOS date 1 September 2025 at midnight: one fixed stamp on every entry,
// so equal input gives byte-identical archives.
constexpr quint16 fixedTime = 0;
constexpr quint16 fixedDate = 0x5B21;

using namespace ZipFormat;

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

struct Written {
    quint16 method;
    quint32 crc;
    quint32 compressedSize;
    quint32 size;
    quint32 headerOffset;
};

// The fields shared by local and central headers, from the version needed on.
void putCommonFields(QByteArray& out, const Written& w, quint16 nameLength) {
    put16(out, versionNeeded);
    put16(out, utf8NameFlag);
    put16(out, w.method);
    put16(out, fixedTime);
    put16(out, fixedDate);
    put32(out, w.crc);
    put32(out, w.compressedSize);
    put32(out, w.size);
    put16(out, nameLength);
    put16(out, 0); // extra field length
}

} // namespace

QByteArray archive(const QList<std::pair<QString, QByteArray>>& files) {
    QByteArray out;
    QByteArray directory;
    qsizetype count = 0;
    for (const auto& [path, contents] : files) {
        if (count == ZipLimits::maxWrittenEntries)
            break;
        const QByteArray name = path.toUtf8();
        if (name.size() > ZipLimits::maxWrittenNameLength)
            continue;
        quint32 crc = 0;
        crc32Update(contents, crc);
        const std::optional<QByteArray> deflated = deflate(contents);
        const bool compress = deflated && deflated->size() < contents.size();
        const QByteArray& stored = compress ? *deflated : contents;

        // Everything written so far, this entry and the end record must stay
        // addressable by 32-bit fields.
        const quint64 total = quint64(out.size()) + localHeaderLength + name.size() +
                              stored.size() + directory.size() + centralHeaderLength + name.size() +
                              endRecordLength;
        if (quint64(contents.size()) > ZipLimits::maxWrittenField ||
            total > ZipLimits::maxWrittenField)
            continue;

        const Written w{compress ? methodDeflate : methodStored, crc, quint32(stored.size()),
                        quint32(contents.size()), quint32(out.size())};
        put32(out, localSignature);
        putCommonFields(out, w, quint16(name.size()));
        out.append(name);
        out.append(stored);

        put32(directory, centralSignature);
        put16(directory, versionNeeded); // version made by
        putCommonFields(directory, w, quint16(name.size()));
        put16(directory, 0); // comment length
        put16(directory, 0); // disk number start
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, w.headerOffset);
        directory.append(name);
        ++count;
    }

    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    put32(out, endSignature);
    put16(out, 0); // this disk
    put16(out, 0); // disk where the directory starts
    put16(out, quint16(count));
    put16(out, quint16(count));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0); // comment length
    return out;
}

std::optional<QByteArray> deflate(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return std::nullopt;
    struct End {
        z_stream& zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};

    // deflateBound is enough for the whole stream in one go.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(bytes.size()))), Qt::Uninitialized);
    const uchar* nextIn = reinterpret_cast<const uchar*>(bytes.data());
    quint64 inLeft = quint64(bytes.size());
    quint64 produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (zs.avail_in == 0 && inLeft > 0) {
            const quint64 chunk = std::min<quint64>(inLeft, UINT_MAX);
            zs.next_in = const_cast<uchar*>(nextIn);
            zs.avail_in = uInt(chunk);
            nextIn += chunk;
            inLeft -= chunk;
        }
        const quint64 room = std::min<quint64>(quint64(out.size()) - produced, UINT_MAX);
        zs.next_out = reinterpret_cast<uchar*>(out.data()) + produced;
        zs.avail_out = uInt(room);
        status = ::deflate(&zs, inLeft > 0 ? Z_NO_FLUSH : Z_FINISH);
        produced += room - zs.avail_out;
    }
    // Only a finished stream can be read back; anything else is stored.
    if (status != Z_STREAM_END || produced < 1)
        return std::nullopt;
    out.truncate(qsizetype(produced));
    return out;
}

} // namespace vellumet::ZipWriter
