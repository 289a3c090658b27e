/*
 * Exercises the CRC-32 routine, the archive writer and the archive reader, both against each other
 * and against bytes laid out by hand. Simple cases let ZipWriter build an archive and ZipReader
 * list and unpack it; cases the writer can't produce come from ByteWriter, from patched copies of
 * a good archive, or from a listed Entry altered before it is used. Failures are compared by their
 * exact sentence, so the expected texts here must change together with the reader's. Streaming is
 * held to the results of whole extraction, and for large entries to a plain single-threaded zlib
 * loop. The entries of one listing share budgets, so the budget tests depend on which listing an
 * entry came from and on the order of reads.
 */
#include "TestPrinters.h"
#include "zip/CRC32.h"
#include "zip/ZipLimits.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>
#include <zlib.h>

namespace vellumet::ZipReader {

// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of Entry. The stream goes back to decimal after the checksum, or the offset and whatever is
// printed next would come out in hexadecimal.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "Entry{" << e.path.toStdString() << ", method " << e.method << ", compressed "
        << e.compressedSize << ", size " << e.size << ", crc " << std::hex << e.crc32 << std::dec
        << ", offset " << e.headerOffset << "}";
}

} // namespace vellumet::ZipReader

using namespace vellumet;
using ZipReader::Entry;

namespace {

// Little-endian bytes for hand-built archives.
struct ByteWriter {
    // The archive so far. Its length doubles as the offset of the next record, which is how the
    // tests obtain header and directory offsets.
    QByteArray data;

    // The low byte goes first whatever the host's byte order: 0x0800 becomes 00 08. Returning the
    // writer lets a record be written as one chain in field order.
    ByteWriter& u16(quint16 v) {
        data.append(char(v & 0xFF)).append(char(v >> 8));
        return *this;
    }
    // Built from two 16-bit halves, low half first, so 0x04034B50 comes out as 50 4B 03 04, the
    // bytes "PK" 3 4.
    ByteWriter& u32(quint32 v) { return u16(quint16(v)).u16(quint16(v >> 16)); }
    ByteWriter& u64(quint64 v) { return u32(quint32(v)).u32(quint32(v >> 32)); }
    ByteWriter& raw(QByteArrayView b) {
        data.append(b);
        return *this;
    }
    // Narrowed to 32 bits because the plain ZIP records hold 32-bit offsets and sizes. Take it
    // before appending the record that needs it.
    quint32 size() const { return quint32(data.size()); }

    // A local header is 30 fixed bytes plus the name, with no extra field, so the data that
    // follows starts at 30 + name length. The flag 0x0800, which marks a UTF-8 name, is fixed
    // here; a test of other name encodings has to vary the flag in the central header.
    ByteWriter& local(QByteArrayView name, quint16 method, quint32 crc, quint32 compressedSize,
                      quint32 size) {
        u32(0x04034B50).u16(20).u16(0x0800).u16(method).u16(0).u16(0x5B21);
        u32(crc).u32(compressedSize).u32(size).u16(quint16(name.size())).u16(0);
        return raw(name);
    }
    // A central header is 46 fixed bytes followed by name, extra block and comment, whose lengths
    // are taken from the arguments. Sizes, checksum and offset are written as given and need not
    // agree with the local header, which lets tests describe overlapping or contradictory entries.
    ByteWriter& central(QByteArrayView name, quint16 flags, quint16 method, quint32 crc,
                        quint32 compressedSize, quint32 size, quint32 offset,
                        QByteArrayView extra = {}, QByteArrayView comment = {}) {
        u32(0x02014B50).u16(20).u16(20).u16(flags).u16(method).u16(0).u16(0x5B21);
        u32(crc).u32(compressedSize).u32(size);
        u16(quint16(name.size())).u16(quint16(extra.size())).u16(quint16(comment.size()));
        u16(0).u16(0).u32(0).u32(offset);
        return raw(name).raw(extra).raw(comment);
    }
    // The end record is 22 bytes plus the comment. The entry count is written twice, for this disk
    // and for the whole archive, as the format wants for a single-disk file.
    ByteWriter& end(quint16 total, quint32 directorySize, quint32 directoryOffset,
                    QByteArrayView comment = {}) {
        u32(0x06054B50).u16(0).u16(0).u16(total).u16(total);
        u32(directorySize).u32(directoryOffset).u16(quint16(comment.size()));
        return raw(comment);
    }
};

// A checksum starts from 0, and crc32Update advances it in place, so the same call also serves for
// data that arrives in pieces.
quint32 crcOf(QByteArrayView b) {
    quint32 crc = 0;
    crc32Update(b, crc);
    return crc;
}

// Overwrites two bytes without moving anything, so the offsets of all other fields stay valid.
// Both `at` and `at + 1` must lie inside the array. Writing through the index detaches a shared
// QByteArray, so the copy it was made from keeps its bytes.
void patch16(QByteArray& a, qsizetype at, quint16 v) {
    a[at] = char(v & 0xFF);
    a[at + 1] = char(v >> 8);
}
void patch32(QByteArray& a, qsizetype at, quint32 v) {
    patch16(a, at, quint16(v));
    patch16(a, at + 2, quint16(v >> 16));
}

// The message of the Failure `f` throws, or "no failure".
QString failureOf(const std::function<void()>& f) {
    // Just ZipReader::Failure is turned into text. Another exception type passes through and fails
    // the test by itself instead of being mistaken for an expected refusal.
    try {
        f();
    } catch (const ZipReader::Failure& failure) {
        return failure.message();
    }
    return QStringLiteral("no failure");
}

// Two hundred nearly equal lines, differing in one digit that cycles from 0 to 6. They compress to
// less than a quarter of their size, so the writer picks DEFLATE for them.
QByteArray repetitiveText() {
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "<w:p><w:r><w:t>The quick brown fox " + QByteArray::number(i % 7) +
                "</w:t></w:r></w:p>\n";
    return text;
}

// Bytes that DEFLATE can't shrink, which makes the writer store them. The fixed seed gives the
// same bytes in every run, so a failure can be repeated.
QByteArray noise(qsizetype n) {
    QRandomGenerator random(42);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(random.bounded(256));
    return b;
}

// These sentences are compared character for character with what the reader throws, including the
// curly apostrophe.
const QString kNotZip = QStringLiteral("It isn’t a zip archive.");
const QString kZip64Damaged = QStringLiteral("The file’s ZIP64 record is damaged.");
const QString kCutOff = QStringLiteral("The file is damaged (its directory is cut off).");
const QString kDirectoryDamaged = QStringLiteral("The file’s directory is damaged.");

// Expected where an entry's offsets, sizes or header are impossible and it is refused before any
// decoding; checkFailed is expected where the bytes were reached but their length, stream or
// checksum is wrong.
QString damaged(const QString& path) {
    return QStringLiteral("“") + path + QStringLiteral("” is damaged.");
}
QString checkFailed(const QString& path) {
    return QStringLiteral("“") + path +
           QStringLiteral("” didn’t check out (the file may be damaged).");
}

} // namespace

TEST(CRC32, MatchesTheStandardCheckValueAndRuns) {
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(crcOf(""), 0u);
    // The standard check string cut in two with an empty piece between. The empty piece must leave
    // the running value as it was, and the end must equal the checksum taken in one go.
    quint32 running = 0;
    crc32Update("12345", running);
    crc32Update("", running);
    crc32Update("6789", running);
    EXPECT_EQ(running, 0xCBF43926u);
}

// Long buffers are folded 64 and 16 bytes at a time, the rest byte by byte:
// every length around those steps, at every alignment and cut in three,
// gives zlib's CRC-32 of the whole.
TEST(CRC32, LongBuffersCutAnywhereMatchZlib) {
    // One buffer serves all slices. The furthest is offset 15 with length 2^20 - 16, ending at
    // 2^20 - 1, so every slice stays inside it.
    const QByteArray bytes = noise(1 << 20);
    // crc32_z takes its length as size_t, so no narrowing is needed for the long slices.
    const auto zlibOf = [](QByteArrayView b) {
        return quint32(crc32_z(0, reinterpret_cast<const Bytef*>(b.data()), size_t(b.size())));
    };
    std::vector<qsizetype> lengths;
    for (qsizetype n = 0; n <= 300; ++n)
        lengths.push_back(n);
    // A page and one byte less, an odd length past 64 KiB, and the longest slice that still leaves
    // room for the offsets used below.
    for (const qsizetype n : {4095, 4096, 65536 + 13, (1 << 20) - 16})
        lengths.push_back(n);
    for (const qsizetype n : lengths) {
        // Short lengths are tried at all 16 offsets; the long ones at 0, 5, 10 and 15, which keeps
        // the test quick while still starting off alignment.
        const qsizetype step = n > 300 ? 5 : 1;
        for (qsizetype offset = 0; offset < 16; offset += step) {
            const QByteArrayView b = QByteArrayView(bytes).sliced(offset, n);
            // The cuts leave a third, a middle and a last fifth: 300 bytes become 100, 140 and 60.
            // Since n / 3 never passes n - n / 5, the middle length can't go negative. For tiny
            // lengths some pieces are empty: 4 bytes give 1, 3 and 0.
            const qsizetype first = n / 3;
            const qsizetype second = n - n / 5;
            quint32 running = 0;
            crc32Update(b.first(first), running);
            crc32Update(b.sliced(first, second - first), running);
            crc32Update(b.sliced(second), running);
            ASSERT_EQ(crcOf(b), zlibOf(b)) << "length " << n << " at " << offset;
            ASSERT_EQ(running, zlibOf(b)) << "length " << n << " at " << offset << ", cut";
        }
    }
}

TEST(ZipWriter, RoundTripsThroughTheReader) {
    const QByteArray text = repetitiveText();
    const QByteArray random = noise(4096);
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("[Content_Types].xml"), text},
        {QStringLiteral("empty.txt"), QByteArray()},
        {QStringLiteral("media/noise.bin"), random},
        {QStringLiteral("word/Ünïcödé ✓.xml"), QByteArray("x")},
        // A name is data: it is listed and read as it stands, never resolved.
        {QStringLiteral("../outside.txt"), QByteArray("out")},
    };
    const QByteArray archive = ZipWriter::archive(files);
    EXPECT_EQ(ZipWriter::archive(files), archive) << "equal input, identical bytes";

    const QList<Entry> list = ZipReader::entries(archive);
    ASSERT_EQ(list.size(), files.size());
    // The text is deflated. The rest are stored because they are empty, random or too short for
    // DEFLATE to make them smaller.
    const quint16 methods[] = {8, 0, 0, 0, 0};
    // Tracks where the next local header should begin, proving that entries lie back to back with
    // no gap, extra field or trailing descriptor.
    quint64 offset = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first.toStdString());
        const Entry& e = list[i];
        EXPECT_EQ(e.path, files[i].first);
        EXPECT_EQ(e.method, methods[i]);
        EXPECT_EQ(e.size, quint64(files[i].second.size()));
        EXPECT_EQ(e.crc32, crcOf(files[i].second));
        EXPECT_EQ(e.headerOffset, offset);
        if (e.method == 0)
            EXPECT_EQ(e.compressedSize, e.size);
        else
            EXPECT_LT(e.compressedSize, e.size / 4);
        // A header takes 30 bytes plus the name in UTF-8, not in QChars: the name with accents and
        // the tick is longer in bytes than in characters. For "[Content_Types].xml" that is 30 +
        // 19, plus its compressed data.
        offset += 30 + files[i].first.toUtf8().size() + e.compressedSize;
        EXPECT_EQ(ZipReader::read(files[i].first, archive, list), files[i].second);
        EXPECT_EQ(ZipReader::extract(e, archive), files[i].second);
    }
    // Without a list passed in, read makes its own listing from the archive.
    EXPECT_EQ(ZipReader::read(QStringLiteral("media/noise.bin"), archive), random);
}

TEST(ZipWriter, WritesTheExactLayout) {
    // With no files an archive is the bare 22-byte end record, with count, directory size and
    // offset all zero.
    EXPECT_EQ(ZipWriter::archive({}), ByteWriter().end(0, 0, 0).data);

    ByteWriter expected;
    expected.local("a/b", 0, crcOf("hi"), 2, 2).raw("hi");
    // The local header and data take 30 + 3 + 2 = 35 bytes, so the directory starts at 35. Its
    // size is measured after central has run and before end appends, giving 46 + 3 = 49.
    const quint32 directoryOffset = expected.size();
    expected.central("a/b", 0x0800, 0, crcOf("hi"), 2, 2, 0);
    expected.end(1, expected.size() - directoryOffset, directoryOffset);
    EXPECT_EQ(ZipWriter::archive({{QStringLiteral("a/b"), QByteArray("hi")}}), expected.data);
}

TEST(ZipWriter, DeflatesToARawStream) {
    // Empty input has no deflated form, so a caller must handle nullopt and store it.
    EXPECT_EQ(ZipWriter::deflate(QByteArray()), std::nullopt);
    const QByteArray text = repetitiveText();
    const std::optional<QByteArray> deflated = ZipWriter::deflate(text);
    ASSERT_TRUE(deflated);
    // A raw stream has no zlib header: read it back as a method-8 entry.
    const Entry entry{QStringLiteral("t"),
                      8,
                      quint64(deflated->size()),
                      quint64(text.size()),
                      crcOf(text),
                      0,
                      nullptr};
    // No central directory and no end record follow. Extraction works from the Entry it is given
    // and needs just the local header and the data, so a hand-made Entry is enough.
    const QByteArray archive =
        ByteWriter()
            .local("t", 8, entry.crc32, quint32(entry.compressedSize), quint32(entry.size))
            .raw(*deflated)
            .data;
    EXPECT_EQ(ZipReader::extract(entry, archive), text);
}

TEST(ZipWriter, LeavesOutWhatTheFormatCannotHold) {
    // One byte over the limit for a written name. The file is dropped without an error and the
    // next one is still written, so a caller can't learn of the loss from the result.
    const QString longName(ZipLimits::maxWrittenNameLength + 1, QLatin1Char('n'));
    const QByteArray archive = ZipWriter::archive(
        {{longName, QByteArray("lost")}, {QStringLiteral("kept.txt"), QByteArray("kept")}});
    const QList<Entry> list = ZipReader::entries(archive);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].path, QStringLiteral("kept.txt"));

    QList<std::pair<QString, QByteArray>> many;
    // The `<=` makes one file too many, named 0 up to maxWrittenEntries. The surplus one at the
    // end is left out, so the last listed name is one below the limit.
    for (int i = 0; i <= ZipLimits::maxWrittenEntries; ++i)
        many.append({QString::number(i), QByteArray()});
    const QList<Entry> listed = ZipReader::entries(ZipWriter::archive(many));
    ASSERT_EQ(listed.size(), ZipLimits::maxWrittenEntries);
    EXPECT_EQ(listed.last().path, QString::number(ZipLimits::maxWrittenEntries - 1));
}

TEST(ZipReader, DecodesNamesByTheirFlag) {
    // Central comments are stepped over to reach the next header.
    ByteWriter w;
    // The first two local headers are 30 + 1 bytes with no data, which is why the central headers
    // below point to 0, 31 and 62.
    w.local("\xE9", 0, 0, 0, 0).local("\xE9", 0, 0, 0, 0).local("caf\xC3\xA9", 0, 0, 0, 0);
    const quint32 directory = w.size();
    w.central("\xE9", 0, 0, 0, 0, 0, 0, {}, "a comment");
    w.central("\xE9", 0x0800, 0, 0, 0, 0, 31, {}, "another");
    w.central("caf\xC3\xA9", 0x0800, 0, 0, 0, 0, 62);
    w.end(3, w.size() - directory, directory);

    const QList<Entry> list = ZipReader::entries(w.data);
    ASSERT_EQ(list.size(), 3);
    // The same byte E9 is read in two ways. Without the flag it stands for U+00E9; with the flag
    // it must be UTF-8, where a lone E9 is incomplete and becomes the replacement character. C3 A9
    // is the proper UTF-8 form.
    EXPECT_EQ(list[0].path, QStringLiteral("\u00E9"));
    EXPECT_EQ(list[1].path, QStringLiteral("\uFFFD"));
    EXPECT_EQ(list[2].path, QStringLiteral("caf\u00E9"));
}

TEST(ZipReader, LooksUpExactlyThenIgnoringCase) {
    // The entry that differs in case is listed first on purpose: an exact match further down must
    // still win over it. When nothing matches exactly, as for "Word/Document.XML", the first entry
    // equal apart from case is taken.
    const QByteArray archive = ZipWriter::archive({
        {QStringLiteral("WORD/document.xml"), QByteArray("case differs")},
        {QStringLiteral("word/document.xml"), QByteArray("exact")},
        {QStringLiteral("Docs/Caf\u00E9.TXT"), QByteArray("composed")},
    });
    const QList<Entry> list = ZipReader::entries(archive);
    struct Case {
        QString asked;
        // The contents expected back; nullopt means that no entry matches, which read reports by
        // its result and not by a Failure.
        std::optional<QByteArray> found;
    };
    const Case cases[] = {
        {QStringLiteral("word/document.xml"), QByteArray("exact")},
        {QStringLiteral("Word/Document.XML"), QByteArray("case differs")},
        {QStringLiteral("Docs/Cafe\u0301.TXT"), QByteArray("composed")}, // canonically equal
        {QStringLiteral("docs/CAFE\u0301.txt"), QByteArray("composed")},
        {QStringLiteral("word/missing.xml"), std::nullopt},
        {QStringLiteral("word/document.xm"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        EXPECT_EQ(ZipReader::read(c.asked, archive, list), c.found);
    }
}

TEST(ZipReader, FindsTheLastEndRecordInTheWindow) {
    const QByteArray good = ZipWriter::archive({{QStringLiteral("a.txt"), QByteArray("hello")}});
    // The good archive has no comment, so the comment length is the last two bytes of its end
    // record. It is patched before the comment is added, which keeps the record consistent with
    // the file's new length.
    auto withComment = [&](const QByteArray& comment) {
        QByteArray a = good;
        patch16(a, a.size() - 2, quint16(comment.size()));
        return a + comment;
    };

    // A complete end record inside the comment is the last one: it announces
    // no entries, so nothing is read.
    EXPECT_TRUE(ZipReader::entries(withComment(ByteWriter().end(0, 0, 0).data)).isEmpty());
    // A signature in the final 21 bytes hides the real record.
    EXPECT_EQ(failureOf([&] { ZipReader::entries(withComment("PK\x05\x06..")); }), kNotZip);
    // The longest comment is within reach; one byte more pushes the record
    // out of the window.
    EXPECT_EQ(ZipReader::entries(withComment(QByteArray(0xFFFF, ' '))).size(), 1);
    // The length field can't hold 65536, so the spaces are simply appended and the field stays 0.
    // The record then starts 22 + 65536 bytes from the end, one more than the longest comment
    // allows.
    EXPECT_EQ(failureOf([&] { ZipReader::entries(good + QByteArray(0xFFFF + 1, ' ')); }), kNotZip);
}

TEST(ZipReader, ReadsZip64Records) {
    const QByteArray contents = "zip64 contents";
    ByteWriter w;
    w.raw("padding before the entry");
    // The padding is 24 bytes, so the entry's real offset is not 0 and a reader that ignored the
    // ZIP64 offset would look in the wrong place.
    const quint64 headerOffset = w.size();
    // The local header carries size markers too, and no ZIP64 block of its own. The contents can
    // be read back just because the sizes come from the directory.
    w.local("big.txt", 0, crcOf(contents), 0xFFFFFFFF, 0xFFFFFFFF).raw(contents);

    // A ZIP64 block holds values for the fields marked 0xFFFFFFFF, in a fixed order: uncompressed
    // size, compressed size, header offset. Three 8-byte values make the 24. The block in front
    // shows that the reader goes by block id and length and not by position.
    const ByteWriter zip64Extra = ByteWriter()
                                      .u16(0x5455) // another block first, skipped
                                      .u16(5)
                                      .raw("\x01\x02\x03\x04\x05")
                                      .u16(0x0001)
                                      .u16(24)
                                      .u64(contents.size())
                                      .u64(contents.size())
                                      .u64(headerOffset);
    // Only the uncompressed size finds room; the compressed size keeps its marker.
    const ByteWriter shortExtra = ByteWriter().u16(0x0001).u16(8).u64(7);

    const quint64 directory = w.size();
    w.central("big.txt", 0x0800, 0, crcOf(contents), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
              zip64Extra.data);
    w.central("short.txt", 0x0800, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, shortExtra.data);
    const quint64 directorySize = w.size() - directory;
    const quint64 record = w.size();
    // The ZIP64 end record is 56 bytes; its own length field leaves out the 12 bytes of signature
    // and length, hence 44. The locator after it, 20 bytes, gives the record's offset and stands
    // directly before the plain end record.
    w.u32(0x06064B50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(2);
    w.u64(2).u64(directorySize).u64(directory);
    w.u32(0x07064B50).u32(0).u64(record).u32(1);
    // Count, size and offset all hold their markers, so the real values must be fetched through
    // the locator.
    w.end(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);

    const QList<Entry> list = ZipReader::entries(w.data);
    const QList<Entry> expected = {
        {QStringLiteral("big.txt"), 0, quint64(contents.size()), quint64(contents.size()),
         crcOf(contents), headerOffset, nullptr},
        {QStringLiteral("short.txt"), 0, 0xFFFFFFFF, 7, 0, 0, nullptr},
    };
    // The expected entries carry a null budget while listed ones have real budgets, so this
    // comparison relies on Entry equality leaving budgets out.
    EXPECT_EQ(list, expected);
    EXPECT_EQ(ZipReader::read(QStringLiteral("big.txt"), w.data, list), contents);
}

TEST(ZipReader, RefusesHostileDirectories) {
    // One stored entry "a.txt" holding "hello": local header at 0, data at
    // 35, directory at 40 (51 bytes), end record at 91.
    const QByteArray good = ZipWriter::archive({{QStringLiteral("a.txt"), QByteArray("hello")}});
    ASSERT_EQ(good.size(), 113);
    const qsizetype end = 91;

    // Replaces the end record by a locator pointing to `recordOffset` and an end record with the
    // count marker, 133 bytes in all. No ZIP64 record is written, so each offset tried must be
    // refused.
    auto zip64Locator = [&](quint64 recordOffset) {
        ByteWriter w;
        w.raw(good.left(end)).u32(0x07064B50).u32(0).u64(recordOffset).u32(1);
        w.end(0xFFFF, 51, 40);
        return w.data;
    };
    // Patches a fresh copy, so cases don't affect each other. Offsets used below: in the end
    // record, 10 is the total count, 12 the directory size and 16 its offset; in the central
    // header at 40, 28 is the name length and 30 the extra length.
    auto patched = [&](qsizetype at, quint32 v, int width) {
        QByteArray a = good;
        width == 2 ? patch16(a, at, quint16(v)) : patch32(a, at, v);
        return a;
    };

    struct Case {
        const char* name;
        QByteArray archive;
        QString message;
    };
    // Several values sit one step past a limit. A ZIP64 record at 81 would need 81 + 56 = 137
    // bytes of 133. The offset 2^64 - 1 plus 56 wraps to 55, so a check that adds first would let
    // it through. A directory of 74 bytes at 40 ends at 114 in a file of 113. A directory of 45
    // bytes can't hold a 46-byte header, and a name of 6 or an extra block of 1 makes the header
    // 52 bytes in a directory of 51.
    const Case cases[] = {
        {"empty", QByteArray(), kNotZip},
        {"shorterThanAnEndRecord", QByteArray("PK\x05\x06\0\0\0\0", 8), kNotZip},
        {"noEndRecord", QByteArray(200, 'x'), kNotZip},
        {"endRecordCutShort", good.chopped(1), kNotZip},
        {"zip64RecordOutOfRange", zip64Locator(5000), kZip64Damaged},
        {"zip64RecordCutShort", zip64Locator(end - 10), kZip64Damaged},
        {"zip64RecordWrongSignature", zip64Locator(0), kZip64Damaged},
        {"zip64RecordOffsetHuge", zip64Locator(~quint64(0)), kZip64Damaged},
        {"directoryOffsetBeyond", patched(end + 16, 114, 4), kCutOff},
        {"directorySizeBeyond", patched(end + 12, 114, 4), kCutOff},
        {"directoryEndBeyond", patched(end + 12, 113 - 40 + 1, 4), kCutOff},
        {"directoryMarkersWithoutZip64", patched(end + 12, 0xFFFFFFFF, 4), kCutOff},
        {"moreEntriesThanHeaders", patched(end + 10, 2, 2), kDirectoryDamaged},
        {"ffffEntriesWithoutLocator", patched(end + 10, 0xFFFF, 2), kDirectoryDamaged},
        {"wrongCentralSignature", patched(40, 0x02014B51, 4), kDirectoryDamaged},
        {"headerPastTheDirectory", patched(end + 12, 45, 4), kDirectoryDamaged},
        {"nameOverrunsTheDirectory", patched(40 + 28, 6, 2), kDirectoryDamaged},
        {"extraOverrunsTheDirectory", patched(40 + 30, 1, 2), kDirectoryDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { ZipReader::entries(c.archive); }), c.message);
    }

    // No entries announced: no header is read, garbage or not.
    QByteArray none = patched(end + 10, 0, 2);
    // Spoils the signature of the central header, which would be refused if it were looked at.
    none[40] = 'X';
    EXPECT_TRUE(ZipReader::entries(none).isEmpty());
}

namespace {

// Entries mangled one way each, with what extracting them says. A stored
// "hello" at 35 in one archive, deflated text in the other.
struct HostileEntry {
    const char* name;
    // Picks the archive to mangle: true for the deflated text, false for the stored "hello".
    bool deflate;
    // Changes the listed Entry, the archive bytes, or both. The two are separate because
    // extraction trusts neither to match the other.
    std::function<void(Entry&, QByteArray&)> mangle;
    QString message;
    std::optional<QString> streamed = {}; // where a stream, without the size cap, differs
};

const std::vector<HostileEntry>& hostileEntries() {
    // Built once, on first use, and shared by the extraction and streaming tests. The lambdas that
    // need the text or the data offset hold copies of them, since the locals are gone when the
    // cases run.
    static const std::vector<HostileEntry> cases = [] {
        const QString a = QStringLiteral("a.txt");
        const QString t = QStringLiteral("t.xml");
        const QByteArray text = repetitiveText();
        // Both "a.txt" and "t.xml" are 5 bytes long, so the data starts at 35 in either archive.
        const quint64 dataStart = 30 + 5;
        // Limits are probed by one byte: an offset of size - 29 leaves less than a 30-byte header,
        // and a stored length of size - 35 + 1 ends one past the archive. A compressed size of
        // 2^64 - 11 plus the data offset 35 wraps to 24, which would look like a valid end. A
        // declared size at the cap passes that check and then fails on its length; one byte above
        // it is refused up front by extraction alone.
        return std::vector<HostileEntry>{
            {"headerOffsetBeyond", false,
             [](Entry& e, QByteArray& b) { e.headerOffset = b.size(); }, damaged(a)},
            {"headerOffsetHuge", false, [](Entry& e, QByteArray&) { e.headerOffset = ~quint64(0); },
             damaged(a)},
            {"localHeaderCutShort", false,
             [](Entry& e, QByteArray& b) { e.headerOffset = b.size() - 29; }, damaged(a)},
            {"wrongLocalSignature", false, [](Entry&, QByteArray& b) { b[3] = 0; }, damaged(a)},
            {"localNameRunsOff", false, [](Entry&, QByteArray& b) { patch16(b, 26, 0xFFFF); },
             damaged(a)},
            {"storedBytesBeyond", false,
             [=](Entry& e, QByteArray& b) { e.compressedSize = e.size = b.size() - dataStart + 1; },
             damaged(a)},
            {"compressedSizeOverflows", false,
             [](Entry& e, QByteArray&) { e.compressedSize = ~quint64(0) - 10; }, damaged(a)},
            {"sizeAboveTheCap", false,
             [](Entry& e, QByteArray&) { e.size = ZipLimits::maxEntrySize + 1; }, damaged(a),
             checkFailed(a)},
            {"sizeAtTheCapIsChecked", false,
             [](Entry& e, QByteArray&) { e.size = ZipLimits::maxEntrySize; }, checkFailed(a)},
            {"unknownMethod", false, [](Entry& e, QByteArray&) { e.method = 12; },
             QStringLiteral("“a.txt” uses a kind of compression that can’t be read.")},
            {"storedLengthDiffers", false, [](Entry& e, QByteArray&) { e.size = 4; },
             checkFailed(a)},
            {"storedBadCRC", false, [](Entry& e, QByteArray&) { e.crc32 ^= 1; }, checkFailed(a)},
            {"storedDeclaredEmpty", false, [](Entry& e, QByteArray&) { e.size = 0; },
             checkFailed(a)},
            {"deflateWithoutData", true, [](Entry& e, QByteArray&) { e.compressedSize = 0; },
             damaged(t)},
            {"deflateImpossibleRatio", true,
             [](Entry& e, QByteArray&) {
                 // One byte more than the compressed data could expand to at the greatest ratio
                 // the limits allow, so the entry is refused before anything is decoded.
                 e.size = e.compressedSize * ZipLimits::maxDeflateRatio + 1;
             },
             damaged(t)},
            {"deflateBadCRC", true, [](Entry& e, QByteArray&) { e.crc32 ^= 0x80000000; },
             checkFailed(t)},
            // Decoding stops at the declared size and the stream must end there,
            // even where the bytes up to it would pass the CRC check.
            {"deflateLongerThanDeclared", true,
             [=](Entry& e, QByteArray&) {
                 e.size -= 1;
                 e.crc32 = crcOf(text.chopped(1));
             },
             checkFailed(t)},
            {"deflateShorterThanDeclared", true, [](Entry& e, QByteArray&) { e.size += 1; },
             checkFailed(t)},
            {"deflateCutShort", true, [](Entry& e, QByteArray&) { e.compressedSize /= 2; },
             checkFailed(t)},
            {"deflateGarbage", true, [](Entry&, QByteArray& b) { b[30 + 5] = char(0xFF); },
             checkFailed(t)},
        };
    }();
    return cases;
}

// Runs `read` on every hostile entry, each mangled afresh.
void forEachHostileEntry(
    const std::function<void(const HostileEntry&, const Entry&, const QByteArray&)>& read) {
    const QByteArray stored = ZipWriter::archive({{QStringLiteral("a.txt"), QByteArray("hello")}});
    const QByteArray deflated = ZipWriter::archive({{QStringLiteral("t.xml"), repetitiveText()}});
    // The cases marked as deflated mean something just when the writer really compressed the text.
    // An ASSERT needs a function returning void and leaves this function alone, not the calling
    // test.
    ASSERT_EQ(ZipReader::entries(deflated).first().method, 8);
    for (const HostileEntry& c : hostileEntries()) {
        SCOPED_TRACE(c.name);
        // The entry is listed anew for every case, which also gives it fresh budgets: what one
        // case spends can't make the next one fail for another reason.
        Entry entry = ZipReader::entries(c.deflate ? deflated : stored).first();
        QByteArray archive = c.deflate ? deflated : stored;
        c.mangle(entry, archive);
        read(c, entry, archive);
    }
}

// What streaming an entry gave: its bytes joined, or the bytes handed over
// before the failure and its sentence.
struct Streamed {
    QByteArray bytes;
    QString failure;
    // The longest single piece handed over, to compare with ZipLimits::streamPiece.
    qsizetype largestPiece = 0;
};

// Pieces are copied as they come, so those delivered before a Failure are kept beside its
// sentence. An empty `failure` means the stream ran to its end.
Streamed streamed(const Entry& entry, QByteArrayView archive) {
    Streamed s;
    try {
        ZipReader::stream(entry, archive, [&](QByteArrayView piece) {
            s.bytes += piece;
            s.largestPiece = std::max(s.largestPiece, piece.size());
        });
    } catch (const ZipReader::Failure& f) {
        s.failure = f.message();
    }
    return s;
}

} // namespace

TEST(ZipReader, RefusesHostileEntries) {
    forEachHostileEntry([](const HostileEntry& c, const Entry& entry, const QByteArray& archive) {
        EXPECT_EQ(failureOf([&] { ZipReader::extract(entry, archive); }), c.message);
    });

    // An empty DEFLATE entry is not decoded at all.
    const QByteArray deflated = ZipWriter::archive({{QStringLiteral("t.xml"), repetitiveText()}});
    Entry empty = ZipReader::entries(deflated).first();
    empty.size = 0;
    // The checksum of no bytes is 0, so size and checksum agree. The compressed size is left
    // nonzero, which shows that the declared size alone decides.
    empty.crc32 = 0;
    EXPECT_EQ(ZipReader::extract(empty, deflated), QByteArray());
    EXPECT_EQ(streamed(empty, deflated).bytes, QByteArray());
}

TEST(ZipReader, StreamsRefuseWhatExtractionRefuses) {
    forEachHostileEntry([](const HostileEntry& c, const Entry& entry, const QByteArray& archive) {
        const Streamed s = streamed(entry, archive);
        // Streaming and extraction give the same sentence except where a case names its own, as
        // for a size above the cap, which streaming does not enforce.
        EXPECT_EQ(s.failure, c.streamed.value_or(c.message));
        // A check that fails at the end fails after the pieces, never past the
        // declared size.
        EXPECT_LE(quint64(s.bytes.size()), entry.size);
    });
}

TEST(ZipReader, StreamsGiveWhatExtractionGives) {
    QByteArray large;
    // More than three pieces long, so the deflated entry can't pass as a single piece. The counter
    // varies the rows, so the pieces differ and a swapped or repeated one would show.
    for (int i = 0; large.size() < 3 * ZipLimits::streamPiece; ++i)
        large += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" + QByteArray::number(i * 7) +
                 "</v></c></row>";
    const QByteArray archive = ZipWriter::archive({{QStringLiteral("empty"), QByteArray()},
                                                   {QStringLiteral("stored"), noise(1000)},
                                                   {QStringLiteral("deflated"), large},
                                                   {QStringLiteral("big stored"), noise(600000)}});
    for (const Entry& entry : ZipReader::entries(archive)) {
        SCOPED_TRACE(entry.path.toStdString());
        const Streamed s = streamed(entry, archive);
        EXPECT_EQ(s.failure, QString());
        EXPECT_EQ(s.bytes, ZipReader::extract(entry, archive));
        EXPECT_LE(s.largestPiece, ZipLimits::streamPiece);
    }

    // The bytes of a wrong checksum are all handed over before the failure.
    Entry wrong = ZipReader::entries(archive)[2];
    wrong.crc32 ^= 1;
    const Streamed s = streamed(wrong, archive);
    EXPECT_EQ(s.bytes, large);
    EXPECT_EQ(s.failure, checkFailed(QStringLiteral("deflated")));
}

namespace {

// What streaming a DEFLATE entry gives when inflated on the caller's thread,
// one piece at a time: the pieces up to the first fault, and the fault.
Streamed inflatedOnTheSpot(const Entry& entry, QByteArrayView archive) {
    // Uses the length of the listed name and allows for no extra field in the local header. That
    // holds for archives made by ZipWriter, not for archives in general.
    const qsizetype start = qsizetype(entry.headerOffset) + 30 + entry.path.toUtf8().size();
    const QByteArrayView stored = archive.sliced(start, qsizetype(entry.compressedSize));
    z_stream zs{};
    // Negative window bits tell zlib to expect a raw DEFLATE stream, without the zlib header and
    // trailer that ZIP data lacks.
    inflateInit2(&zs, -MAX_WBITS);
    // zlib's input pointer is not const by default, but inflate doesn't write through it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
    zs.avail_in = uInt(stored.size());
    QByteArray piece(ZipLimits::streamPiece, Qt::Uninitialized);
    Streamed s;
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(piece.data());
        zs.avail_out = uInt(piece.size());
        // One call fills one piece or stops at the end of the stream, at a fault or for want of
        // input. With cut data, the call after the last output makes no progress and returns
        // Z_BUF_ERROR, which ends the loop.
        status = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = piece.size() - qsizetype(zs.avail_out);
        // A piece that would pass the declared size is dropped whole and not trimmed. With a size
        // declared one byte short, the last piece is missing from the expected bytes entirely.
        if (quint64(s.bytes.size() + produced) > entry.size) {
            status = Z_DATA_ERROR;
            break;
        }
        // Runs for a failing call as well, so bytes decoded just before a fault count as
        // delivered.
        s.bytes += QByteArrayView(piece).first(produced);
        s.largestPiece = std::max(s.largestPiece, produced);
    }
    inflateEnd(&zs);
    // The stream must have ended, at the declared length and with the declared checksum. Any one
    // of these failing gives the same sentence.
    if (status != Z_STREAM_END || quint64(s.bytes.size()) != entry.size ||
        crcOf(s.bytes) != entry.crc32)
        s.failure = checkFailed(entry.path);
    return s;
}

} // namespace

TEST(ZipReader, LargeStreamsInflatedAheadKeepTheirPiecesAndFailures) {
    // Past ZipLimits::streamAheadMinimum an entry is inflated on a second
    // thread; the sink must see the same pieces on its own thread, and each
    // fault must still come out after exactly the bytes before it.
    QByteArray text;
    // Three times the threshold, so an entry whose declared size is altered by one byte is still
    // inflated ahead. The value repeats after 977 rows while the row number keeps growing, so the
    // text compresses well without being uniform.
    for (int i = 0; quint64(text.size()) < 3 * ZipLimits::streamAheadMinimum; ++i)
        text += "<row r=\"" + QByteArray::number(i) + "\"><c t=\"s\"><v>" +
                QByteArray::number(i % 977) + "</v></c></row>";
    const QByteArray archive = ZipWriter::archive({{QStringLiteral("t.xml"), text}});
    const qsizetype dataStart = 30 + 5;
    struct Case {
        const char* name;
        std::function<void(Entry&, QByteArray&)> mangle;
    };
    // The faults fall at different points: at the very end for the checksum and the sizes off by
    // one, about two thirds through for the cut data, and around the middle for the garbage.
    const std::vector<Case> cases = {
        {"intact", [](Entry&, QByteArray&) {}},
        {"badCRC", [](Entry& e, QByteArray&) { e.crc32 ^= 1; }},
        {"declaredOneShort", [](Entry& e, QByteArray&) { e.size -= 1; }},
        {"declaredOneLong", [](Entry& e, QByteArray&) { e.size += 1; }},
        {"compressedCutShort",
         [](Entry& e, QByteArray&) { e.compressedSize = e.compressedSize * 2 / 3; }},
        {"garbageMidway",
         [=](Entry& e, QByteArray& b) {
             for (qsizetype i = 0; i < 64; ++i)
                 b[dataStart + qsizetype(e.compressedSize) / 2 + i] = char(0xFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry = ZipReader::entries(archive).first();
        ASSERT_EQ(entry.method, 8);
        ASSERT_GE(entry.size, ZipLimits::streamAheadMinimum);
        QByteArray mangled = archive;
        c.mangle(entry, mangled);
        const Streamed expected = inflatedOnTheSpot(entry, mangled);

        // The look sees every piece, each before the sink does.
        Streamed s;
        QByteArray looked;
        // Atomic because the look may run on the inflating thread while the sink reads the count
        // on the caller's. The bytes in `looked` need no such care as long as they are read after
        // stream has returned or thrown.
        std::atomic<int> looks = 0;
        int sinks = 0;
        bool elsewhere = false;
        bool lookedFirst = true;
        const auto caller = std::this_thread::get_id();
        try {
            ZipReader::stream(
                entry, mangled,
                [&](QByteArrayView p) {
                    elsewhere = elsewhere || std::this_thread::get_id() != caller;
                    // Before piece number k, counting from 0, at least k + 1 looks must have
                    // happened: the third piece needs three. Once this is false, the short circuit
                    // stops the counting, which no longer matters.
                    lookedFirst = lookedFirst && looks.load() > sinks++;
                    s.bytes += p;
                    s.largestPiece = std::max(s.largestPiece, p.size());
                },
                [&](QByteArrayView p) {
                    looked += p;
                    ++looks;
                });
        } catch (const ZipReader::Failure& f) {
            s.failure = f.message();
        }
        EXPECT_FALSE(elsewhere);
        EXPECT_TRUE(lookedFirst);
        // A prefix and not equality: the look may have run ahead to pieces that were never handed
        // to the sink because of a fault.
        EXPECT_TRUE(looked.startsWith(s.bytes));
        EXPECT_EQ(s.failure, expected.failure);
        EXPECT_EQ(s.bytes.size(), expected.bytes.size());
        // Compared as a bool so that a mismatch doesn't print megabytes of text; the length check
        // before it gives a readable hint.
        EXPECT_TRUE(s.bytes == expected.bytes);
        // Even the failing cases get at least one full piece out before the fault, so none of them
        // passes by delivering nothing.
        EXPECT_EQ(s.largestPiece, ZipLimits::streamPiece);
    }

    // A sink that throws stops the inflating: its exception comes out, and
    // no piece follows it.
    struct Enough {};
    // Enough shares no base with Failure, so it must come out as the type that was thrown and not
    // wrapped in a reader's sentence.
    int calls = 0;
    EXPECT_THROW(ZipReader::stream(ZipReader::entries(archive).first(), archive,
                                   [&](QByteArrayView) {
                                       if (++calls == 2)
                                           throw Enough();
                                   }),
                 Enough);
    EXPECT_EQ(calls, 2);
}

TEST(ZipReader, EntriesPastTheExtractionCapStream) {
    // A 300 MiB worksheet-like entry, deflated on the fly.
    const QByteArray row =
        "<row><c r=\"A1\" s=\"1\"><v>42</v></c><c r=\"B1\" t=\"s\"><v>7</v></c></row>";
    // 300 MiB rounded down to whole rows: the row is 68 bytes, which gives 4,626,070 rows or
    // 314,572,760 bytes.
    const quint64 size = 300ull * 1024 * 1024 / quint64(row.size()) * quint64(row.size());
    z_stream zs{};
    ASSERT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // 15,420 whole rows, just under 1 MiB. The entry is fed from this one chunk again and again,
    // so the uncompressed text is never held in memory as a whole.
    const QByteArray chunk = row.repeated(qsizetype(1024 * 1024 / row.size()));
    QByteArray compressed;
    quint32 crc = 0;
    QByteArray out(1 << 20, Qt::Uninitialized);
    for (quint64 fed = 0; fed < size;) {
        // The last round takes what is left. Both the total and the chunk are multiples of the
        // row, so this cut also falls between rows.
        const qsizetype n = qsizetype(std::min<quint64>(quint64(chunk.size()), size - fed));
        crc32Update(QByteArrayView(chunk).first(n), crc);
        // Counted before the deflate call, because `fed == size` is what turns the last round into
        // Z_FINISH. Counted afterwards, the stream would never be closed.
        fed += quint64(n);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        zs.avail_in = uInt(n);
        // A full output buffer means zlib may hold more, so it is called again until some room is
        // left over.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            deflate(&zs, fed == size ? Z_FINISH : Z_NO_FLUSH);
            compressed += QByteArrayView(out.data(), out.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);

    ByteWriter w;
    w.local("xl/worksheets/sheet1.xml", 8, crc, compressed.size(), quint32(size)).raw(compressed);
    const quint32 directory = w.size();
    w.central("xl/worksheets/sheet1.xml", 0x0800, 8, crc, compressed.size(), quint32(size), 0);
    w.end(1, w.size() - directory, directory);

    const QList<Entry> list = ZipReader::entries(w.data);
    quint64 streamedBytes = 0;
    ZipReader::stream(list.first(), w.data,
                      [&](QByteArrayView piece) { streamedBytes += quint64(piece.size()); });
    EXPECT_EQ(streamedBytes, size);
    // Streaming the entry costs its unpacked size, once, from the budget of the listing it came
    // from.
    EXPECT_EQ(list.first().streamBudget->left(), ZipLimits::streamBudget - size);
    // The same entry is too large to be unpacked in one piece, and that refusal comes from its
    // declared size.
    EXPECT_EQ(
        failureOf([&] { ZipReader::read(QStringLiteral("xl/worksheets/sheet1.xml"), w.data); }),
        damaged(QStringLiteral("xl/worksheets/sheet1.xml")));
}

TEST(ZipReader, OverlappingEntriesShareOneBudget) {
    // Three entries over one stream, each declaring the largest size the
    // stream could honestly hold: reading them all would cost three times the
    // cap, so the package budget stops the third before any work.
    const quint64 declared = ZipLimits::maxEntrySize;
    // The division rounds down and 1 is added, so compressed * maxDeflateRatio is just above the
    // declared size and the ratio check lets the entry through to the budget.
    const quint32 compressed = quint32(declared / ZipLimits::maxDeflateRatio + 1);
    ByteWriter w;
    w.local("bomb", 8, 0, compressed, quint32(declared));
    w.raw(QByteArray(compressed, char(0xFF))); // an invalid block type: fails fast
    const quint32 directory = w.size();
    // All three point to the one local header at 0, whose name is "bomb". Lookups and messages use
    // the names from the directory.
    for (const char* name : {"one", "two", "three"})
        w.central(name, 0x0800, 8, 0, compressed, quint32(declared), 0);
    w.end(3, w.size() - directory, directory);
    static_assert(2 * ZipLimits::maxEntrySize == ZipLimits::packageBudget);

    const QList<Entry> list = ZipReader::entries(w.data);
    ASSERT_EQ(list.size(), 3);
    // The order of these reads matters. Decoding fails, yet the declared size stays charged, so
    // after "one" half of the budget is left and after "two" nothing.
    EXPECT_EQ(failureOf([&] { ZipReader::read(QStringLiteral("one"), w.data, list); }),
              checkFailed(QStringLiteral("one")));
    EXPECT_EQ(failureOf([&] { ZipReader::read(QStringLiteral("two"), w.data, list); }),
              checkFailed(QStringLiteral("two")));
    EXPECT_EQ(failureOf([&] { ZipReader::read(QStringLiteral("three"), w.data, list); }),
              QStringLiteral("“three” can’t be read: the file unpacks to more than 512 MB."));
    EXPECT_EQ(list[2].budget->left(), 0u);
    // Each listing has its own budget.
    EXPECT_EQ(failureOf([&] { ZipReader::read(QStringLiteral("three"), w.data); }),
              checkFailed(QStringLiteral("three")));
}

TEST(ZipReader, OverlappingStreamsShareOneBudget) {
    // Two entries over one compressed stream: streaming both unpacks it
    // twice, so both spend the one budget of their listing.
    const QByteArray text = repetitiveText();
    const QByteArray deflated = *ZipWriter::deflate(text);
    ByteWriter w;
    w.local("part", 8, crcOf(text), deflated.size(), text.size()).raw(deflated);
    const quint32 directory = w.size();
    for (const char* name : {"one", "two"})
        w.central(name, 0x0800, 8, crcOf(text), deflated.size(), text.size(), 0);
    w.end(2, w.size() - directory, directory);

    QList<Entry> list = ZipReader::entries(w.data);
    ASSERT_EQ(list.size(), 2);
    // Compares the pointers: the entries hold the same budget object, not two with equal amounts.
    EXPECT_EQ(list[0].streamBudget, list[1].streamBudget);
    // A budget that pays for one of them, in place of the listing's 4 GiB.
    const auto budget = std::make_shared<ZipReader::Budget>(quint64(text.size()) * 3 / 2);
    for (Entry& entry : list)
        entry.streamBudget = budget;
    EXPECT_EQ(streamed(list[0], w.data).bytes, text);
    const Streamed second = streamed(list[1], w.data);
    // The second stream is refused before any piece is handed over, although half a text's worth
    // was still left. The sentence names the general limit, not the smaller budget put in here.
    EXPECT_EQ(second.bytes, QByteArray());
    EXPECT_EQ(second.failure,
              QStringLiteral("“two” can’t be read: the file unpacks to more than 4096 MB."));
    // The refusal has a type of its own for callers to tell apart. `streamed` caught it above as a
    // Failure, so that base must be kept.
    EXPECT_THROW(ZipReader::stream(list[1], w.data, [](QByteArrayView) {}),
                 ZipReader::StreamBudgetSpent);
    // Streams leave the budget of whole extractions alone.
    EXPECT_EQ(list[0].budget->left(), ZipLimits::packageBudget);
}
