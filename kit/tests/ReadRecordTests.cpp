// Every committed document input reads as it was recorded: the Word fuzz
// corpus, the sample documents and a few hundred generated Word packages
// through the Word reader, the plain-text and UTF-8 fuzz corpora through
// the plain-text reading and the UTF-8 decode. Speed work on the readers
// must leave every block, page, note and refusal as it was; a change meant
// to alter what is read records anew with VELLUMET_RECORD_READS=1 in the
// environment, which rewrites the record.

#include "docx/DocxReader.h"
#include "files/DocumentReader.h"
#include "samples/Samples.h"
#include "text/Text.h"
#include "zip/ZipWriter.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

const QString kRecordPath = QStringLiteral(VELLUMET_FIXTURES "/document-reads.txt");

// A document's every field in a form that tells any two reads apart,
// lone surrogates included (texts are written as their UTF-16 units).
QByteArray serialized(const ExtractedDocument& doc) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << doc.name << rawValue(doc.format) << doc.pageCount << doc.pageCountIsEstimate
        << doc.ocrPages << doc.notes << qint64(doc.blocks.size());
    for (const Block& b : doc.blocks)
        out << b.id << int(b.kind.kind) << b.kind.table << b.kind.row << b.kind.column << b.text
            << b.page << b.paragraph << b.ocr;
    return bytes;
}

// A small generator of its own, so the generated packages are the same on
// every platform and standard library.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed) {}

    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

private:
    quint64 state_;
};

// Text as Word stores it, with what the reader must get right: spaces of
// every kind, tabs and line breaks in the text, marks after spaces, letters
// beyond the BMP, entities and character references.
QByteArray randomText(Random& r) {
    static const char* const pieces[] = {
        "the",
        "Lessee",
        "shall",
        "pay",
        "12.5%",
        "\xE2\x82\xAC"
        "1,250.00",
        " ",
        "  ",
        "\t",
        "\n",
        "\xC2\xA0",
        "\xE2\x80\x83",
        "\xE3\x80\x80",
        "\xCC\x81",
        "e\xCC\x81",
        "\xF0\x9F\x98\x80",
        "\xE2\x80\x8D",
        "\xC2\x85",
        "\xE2\x80\xA8",
        "\xEF\xBB\xBF",
        "&amp;",
        "&lt;x&gt;",
        "&#x9;",
        "&#160;",
        "&#x1F601;",
        "\xCE\xB1\xCE\xB2",
        "\xD0\x96",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "-",
        ".",
    };
    QByteArray text;
    for (int n = r.below(6); n >= 0; --n)
        text += r.pick(pieces);
    return text;
}

QByteArray randomRunContent(Random& r) {
    QByteArray d;
    for (int n = r.below(4); n >= 0; --n) {
        switch (r.below(14)) {
        case 0:
            d += "<w:tab/>";
            break;
        case 1:
            d += r.chance(50) ? "<w:br/>" : "<w:br w:type=\"page\"/>";
            break;
        case 2:
            d += "<w:cr/><w:noBreakHyphen/><w:ptab/>";
            break;
        case 3:
            d += "<w:lastRenderedPageBreak/>";
            break;
        case 4:
            d += "<w:fldChar w:fldCharType=\"begin\"/>";
            break;
        case 5:
            d += r.chance(50) ? "<w:instrText> PAGE </w:instrText>"
                              : "<w:instrText xml:space=\"preserve\"> REF x </w:instrText>";
            break;
        case 6:
            d += r.chance(50) ? "<w:fldChar w:fldCharType=\"separate\"/>"
                              : "<w:fldChar w:fldCharType=\"end\"/>";
            break;
        case 7:
            d += "<w:delText>gone</w:delText>";
            break;
        default:
            d += "<w:t xml:space=\"preserve\">" + randomText(r) + "</w:t>";
            break;
        }
    }
    return d;
}

QByteArray randomParagraph(Random& r, int depth);

QByteArray randomRuns(Random& r, int depth) {
    QByteArray d;
    for (int n = r.below(5); n >= 0; --n) {
        const QByteArray run = "<w:r>" + randomRunContent(r) + "</w:r>";
        switch (r.below(12)) {
        case 0:
            d += "<w:ins w:id=\"1\">" + run + "</w:ins>";
            break;
        case 1:
            d += "<w:del w:id=\"2\">" + run + "</w:del>";
            break;
        case 2:
            d += "<w:moveFrom>" + run + "</w:moveFrom><w:moveTo>" + run + "</w:moveTo>";
            break;
        case 3:
            d += "<w:fldSimple w:instr=\"" + QByteArray(r.chance(50) ? " NUMPAGES " : "DATE") +
                 "\">" + run + "</w:fldSimple>";
            break;
        case 4:
            d += "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + run +
                 "</mc:Choice><mc:Fallback>" + run + "</mc:Fallback></mc:AlternateContent>";
            break;
        case 5:
            if (depth < 2) {
                d += "<w:r><w:pict><w:txbxContent>" + randomParagraph(r, depth + 1) +
                     "</w:txbxContent></w:pict></w:r>";
                break;
            }
            [[fallthrough]];
        default:
            d += run;
            break;
        }
    }
    return d;
}

QByteArray randomParagraph(Random& r, int depth) {
    static const char* const styles[] = {"Heading1",
                                         "Title",
                                         "ListBullet",
                                         "Normal",
                                         "HEADING2",
                                         "Subtitle",
                                         "H\xC3\xA9"
                                         "ading",
                                         "list2"};
    QByteArray d = "<w:p>";
    if (r.chance(60)) {
        d += "<w:pPr>";
        if (r.chance(50))
            d += QByteArray("<w:pStyle w:val=\"") + r.pick(styles) + "\"/>";
        if (r.chance(15))
            d += "<w:numPr><w:numId w:val=\"1\"/></w:numPr>";
        if (r.chance(8))
            d += "<w:framePr w:dropCap=\"drop\"/>";
        if (r.chance(8))
            d += r.chance(50) ? "<w:pageBreakBefore/>" : "<w:pageBreakBefore w:val=\"0\"/>";
        d += "</w:pPr>";
    }
    return d + randomRuns(r, depth) + "</w:p>";
}

QByteArray randomBlocks(Random& r, int depth) {
    QByteArray d;
    for (int n = r.below(depth == 0 ? 30 : 3); n >= 0; --n) {
        if (depth < 2 && r.chance(10)) {
            d += "<w:tbl>";
            for (int row = r.below(3); row >= 0; --row) {
                d += "<w:tr>";
                for (int column = r.below(3); column >= 0; --column)
                    d += "<w:tc>" + randomBlocks(r, depth + 1) + "</w:tc>";
                d += "</w:tr>";
            }
            d += "</w:tbl>";
        } else {
            d += randomParagraph(r, depth);
        }
    }
    return d;
}

// A Word package of random paragraphs, tables, tracked changes, fields and
// page breaks, with a header and a footer, sometimes a recorded page count
// and now and then a body cut short.
QByteArray randomPackage(quint64 seed) {
    Random r(seed);
    const QByteArray namespaces =
        " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
    QByteArray body = "<w:document" + namespaces + "><w:body>" + randomBlocks(r, 0) +
                      "<w:sectPr/></w:body></w:document>";
    if (r.chance(5))
        body.truncate(r.below(int(body.size())));
    QList<std::pair<QString, QByteArray>> parts = {
        {QStringLiteral("word/document.xml"), body},
        {QStringLiteral("word/header1.xml"),
         "<w:hdr" + namespaces + ">" + randomBlocks(r, 1) + "</w:hdr>"},
        {QStringLiteral("word/footer1.xml"),
         "<w:ftr" + namespaces + ">" + randomBlocks(r, 1) + "</w:ftr>"},
    };
    if (r.chance(30))
        parts.append(
            {QStringLiteral("docProps/app.xml"),
             "<Properties><Pages>" + QByteArray::number(r.below(40)) + "</Pages></Properties>"});
    return ZipWriter::archive(parts);
}

// Plain text with what paragraphs, lines and pages are cut at: blank lines
// in every line-break convention, form feeds, the Unicode line breaks,
// spaces of every kind at the ends, byte-order marks and bytes that are no
// UTF-8, some of them cut from a character.
QByteArray randomPlainText(quint64 seed) {
    static const char* const pieces[] = {
        "Clause",
        "4.2",
        "applies",
        "\xE2\x82\xAC"
        "12",
        " ",
        "\t",
        "\n",
        "\n\n",
        "\r\n",
        "\r",
        "\r\n\r\n",
        "\n\r\n",
        "\f",
        "\f\n",
        "\xC2\x85",
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",
        "\x0B",
        "\xC2\xA0",
        "\xE3\x80\x80",
        "\xCC\x81",
        "\xEF\xBB\xBF",
        "\xF0\x9F\x98\x80",
        "\xE9",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "\x00",
    };
    Random r(seed);
    QByteArray text;
    for (int n = r.below(200); n >= 0; --n)
        text += r.pick(pieces);
    return text;
}

// Generated inputs recorded per reader.
constexpr int kGeneratedInputs = 300;

using Read = std::function<QByteArray(const QByteArray&)>;

QByteArray outcome(const Read& read, const QByteArray& input) {
    try {
        return read(input);
    } catch (const ReadError& e) {
        return "refused: " + e.message().toUtf8();
    }
}

QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32);
}

// Every recorded input by its name ("folder/file"), with its outcome's digest.
QMap<QString, QByteArray> currentReads() {
    const Read word = [](const QByteArray& bytes) {
        return serialized(DocxReader::read(bytes, QStringLiteral("Corpus.docx")));
    };
    const Read plain = [](const QByteArray& bytes) {
        return serialized(DocumentReader::readPlainText(bytes, QStringLiteral("corpus.txt")));
    };
    const Read decoded = [](const QByteArray& bytes) {
        const QString s = text::utf8String(bytes);
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    QMap<QString, QByteArray> reads;
    const auto add = [&](const QString& name, const QByteArray& input, const Read& read) {
        reads.insert(name, digest(outcome(read, input)));
    };
    add(QStringLiteral("samples/old"), Samples::oldDocx(), word);
    add(QStringLiteral("samples/new"), Samples::newDocx(), word);
    add(QStringLiteral("samples/long"), Samples::longDocx(), word);
    for (int seed = 1; seed <= kGeneratedInputs; ++seed) {
        add(QStringLiteral("generated/%1").arg(seed), randomPackage(quint64(seed)), word);
        add(QStringLiteral("generated-text/%1").arg(seed), randomPlainText(quint64(seed)), plain);
    }
    struct Folder {
        const char* name;
        QList<Read> reads;
    };
    for (const Folder& folder :
         {Folder{"docx", {word}}, Folder{"plaintext", {plain}}, Folder{"utf8", {plain, decoded}}}) {
        const QDir dir(QStringLiteral(VELLUMET_FUZZ_DIR "/corpus/") +
                       QLatin1StringView(folder.name));
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
            const QByteArray input = file.readAll();
            for (qsizetype i = 0; i < folder.reads.size(); ++i)
                add(QLatin1StringView(folder.name) + u'/' + info.fileName() +
                        (i > 0 ? QStringLiteral("#%1").arg(i) : QString()),
                    input, folder.reads[i]);
        }
    }
    return reads;
}

QMap<QString, QByteArray> recordedReads() {
    QMap<QString, QByteArray> reads;
    QFile file(kRecordPath);
    if (!file.open(QIODevice::ReadOnly))
        return reads;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            reads.insert(QString::fromUtf8(line.first(space)), line.sliced(space + 1));
    }
    return reads;
}

} // namespace

TEST(ReadRecord, EveryCommittedInputReadsAsRecorded) {
    const QMap<QString, QByteArray> current = currentReads();
    ASSERT_GT(current.size(), 1200) << "the fuzz corpora should hold hundreds of inputs";
    if (qEnvironmentVariableIsSet("VELLUMET_RECORD_READS")) {
        QFile file(kRecordPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (auto it = current.begin(); it != current.end(); ++it)
            file.write(it.key().toUtf8() + ' ' + it.value() + '\n');
        GTEST_SKIP() << "recorded " << current.size() << " reads";
    }
    const QMap<QString, QByteArray> recorded = recordedReads();
    ASSERT_FALSE(recorded.isEmpty()) << "no record at " << kRecordPath.toStdString();
    int differing = 0;
    for (auto it = current.begin(); it != current.end(); ++it) {
        const auto was = recorded.find(it.key());
        if (was == recorded.end())
            continue; // an input added to the corpus since the record
        if (*was != it.value() && ++differing <= 10)
            ADD_FAILURE() << it.key().toStdString() << " reads differently than recorded";
    }
    EXPECT_EQ(differing, 0);
}
