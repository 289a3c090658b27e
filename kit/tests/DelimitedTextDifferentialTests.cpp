// Random delimited files read by the reader and by a plain model of what
// reading means: decode with decodeText, split character by character, keep
// each field as SheetCell would (a number text as its number, any other
// text once, in order of first use, with its recognised number), trim
// trailing emptiness. The reader walks bytes, interns and recognises
// numbers by shortcuts; every shortcut must give the model's grid exactly:
// the same texts at the same indexes, the same numbers to the bit.
//
// The bytes mix what files hold: quotes in and out of place, CR, LF and
// CR LF, blank lines, byte-order marks, UTF-16 of either order with and
// without its mark, invalid UTF-8, NUL, number-like fields, wide rows.

#include "csv/DelimitedText.h"
#include "workbook/CellNumbers.h"

#include <QHash>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet;

namespace {

// Rows of fields by the quoting rules, one character at a time: the model
// of the split, independent of the reader's walk.
QList<QStringList> modelSplit(QStringView text, QChar delimiter) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool rowHasField = false; // a delimiter was seen in this row
    bool quoted = false;      // inside quotes
    bool atFieldStart = true;
    bool quoteOpened = false; // this field opened a quote (so it exists even if empty)
    const auto endField = [&] {
        row.append(field);
        field.clear();
        atFieldStart = true;
        quoteOpened = false;
    };
    const auto endRow = [&] {
        endField();
        rows.append(row);
        row.clear();
        rowHasField = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && atFieldStart) {
            quoted = true;
            quoteOpened = true;
            atFieldStart = false;
        } else if (c == delimiter) {
            endField();
            rowHasField = true;
        } else if (c == u'\n' || c == u'\r') {
            endRow();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            field += c;
            atFieldStart = false;
        }
    }
    if (!field.isEmpty() || rowHasField || quoteOpened)
        endRow();
    return rows;
}

struct ModelCell {
    bool isNumberText = false;
    quint32 text = 0;
    std::optional<double> number;
};

struct Model {
    QList<QList<ModelCell>> rows;
    QStringList texts{QString()};
    bool looksLikeText = true;
};

Model model(const QByteArray& bytes, bool tabs) {
    const QString text = DelimitedText::decodeText(bytes);
    Model m;
    m.looksLikeText = DelimitedText::looksLikeText(text);
    QHash<QString, quint32> index;
    const QChar delimiter = tabs ? QChar(u'\t') : QChar(DelimitedText::detectDelimiter(text));
    for (const QStringList& fields : modelSplit(text, delimiter)) {
        QList<ModelCell> row;
        for (const QString& f : fields) {
            ModelCell cell;
            cell.number = parseNumberByStrtod(f);
            if (cell.number && isNumberText(f, *cell.number)) {
                cell.isNumberText = true;
            } else if (!f.isEmpty()) {
                auto found = index.constFind(f);
                if (found == index.constEnd()) {
                    found = index.insert(f, quint32(m.texts.size()));
                    m.texts.append(f);
                }
                cell.text = *found;
            }
            row.append(cell);
        }
        const auto filled = [](const ModelCell& c) { return c.isNumberText || c.text != 0; };
        while (!row.isEmpty() && !filled(row.back()))
            row.removeLast();
        m.rows.append(row);
    }
    while (!m.rows.isEmpty() && m.rows.back().isEmpty())
        m.rows.removeLast();
    return m;
}

QString bitsText(const std::optional<double>& n) {
    return n ? QString::number(std::bit_cast<quint64>(*n), 16) : QStringLiteral("none");
}

// The first difference between a grid and the model, or "" when none.
QString difference(const SheetGrid& grid, const Model& m) {
    if (grid.rowCount() != m.rows.size())
        return QStringLiteral("rows %1, expected %2").arg(grid.rowCount()).arg(m.rows.size());
    if (grid.distinctTextCount() != m.texts.size())
        return QStringLiteral("distinct texts %1, expected %2")
            .arg(grid.distinctTextCount())
            .arg(m.texts.size());
    for (qsizetype t = 0; t < m.texts.size(); ++t)
        if (grid.distinctText(quint32(t)) != m.texts[t])
            return QStringLiteral("text %1 is \"%2\", expected \"%3\"")
                .arg(t)
                .arg(grid.distinctText(quint32(t)), m.texts[t]);
    for (qsizetype r = 0; r < m.rows.size(); ++r) {
        if (grid.rowLength(r) != m.rows[r].size())
            return QStringLiteral("row %1 has %2 cells, expected %3")
                .arg(r)
                .arg(grid.rowLength(r))
                .arg(m.rows[r].size());
        for (qsizetype c = 0; c < m.rows[r].size(); ++c) {
            const ModelCell& want = m.rows[r][c];
            const SheetGrid::ValueSource got = grid.valueSource(r, c);
            const QString expectedValue =
                want.isNumberText ? numberText(*want.number) : m.texts[want.text];
            if (got.isNumberText != want.isNumberText || got.text != want.text ||
                bitsText(got.number) != bitsText(want.number) ||
                grid.cell(r, c).value() != expectedValue ||
                bitsText(grid.cell(r, c).number()) != bitsText(want.number))
                return QStringLiteral(
                           "cell %1: number text %2 text %3 number %4, expected %5 %6 %7")
                    .arg(SheetGrid::address(r, c))
                    .arg(got.isNumberText)
                    .arg(got.text)
                    .arg(bitsText(got.number))
                    .arg(want.isNumberText)
                    .arg(want.text)
                    .arg(bitsText(want.number));
        }
    }
    return QString();
}

// Pieces a random file is made of: structure, plain text, number-like
// fields (some number texts, some not) and UTF-8 beyond ASCII.
const char* const kPieces[] = {
    ",",
    ",",
    ";",
    "\t",
    "\"",
    "\"\"",
    "\n",
    "\r",
    "\r\n",
    "\n\n",
    " ",
    "a",
    "b",
    "Name",
    "x y",
    "0",
    "7",
    "12",
    "-3",
    "007",
    "-0",
    "1,234.5",
    "1,23",
    "3.14",
    "2.50",
    "5.",
    ".5",
    "-.5",
    "1e5",
    "1e+15",
    "1.5e-05",
    "0x1A",
    "12%",
    "($4)",
    " 42 ",
    "\xE2\x82\xAC"
    "9",
    "0.0001",
    "0.00001",
    "123456789012345",
    "1234567890123456",
    "99999999999999.9",
    "0.1234567890123456",
    "1e999",
    "inf",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "\xEF\xBB\xBF",
};
// Bytes that are not well-formed UTF-8 (NUL is, but stands apart).
const char* const kOddPieces[] = {"\x80", "\xC3", "\xED\xA0\x80", "\xFF", "\xC0\xAF"};

QByteArray piece(std::mt19937& random, bool odd) {
    if (odd && random() % 8 == 0) {
        const size_t at = random() % (std::size(kOddPieces) + 1);
        return at == std::size(kOddPieces) ? QByteArray(1, '\0') : QByteArray(kOddPieces[at]);
    }
    return QByteArray(kPieces[random() % std::size(kPieces)]);
}

QByteArray utf16Bytes(const QByteArray& utf8, bool littleEndian, bool mark, bool oddByte,
                      bool loneSurrogate) {
    QString text = QString::fromUtf8(utf8);
    if (loneSurrogate && !text.isEmpty())
        text.insert(text.size() / 2, QChar(0xD800));
    QByteArray out = mark ? QByteArray(littleEndian ? "\xFF\xFE" : "\xFE\xFF") : QByteArray();
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    if (oddByte)
        out.append('x');
    return out;
}

// Half the files are well-formed UTF-8 (read as bytes), some hold odd bytes
// or NUL (decoded whole first), some are UTF-16.
QByteArray randomFile(std::mt19937& random) {
    QByteArray bytes;
    const int kind = int(random() % 10);
    if (kind == 0 || kind == 3)
        bytes = "\xEF\xBB\xBF";
    const bool odd = kind >= 6;
    const int pieces = int(random() % 120);
    for (int i = 0; i < pieces; ++i) {
        // Now and then a wide row.
        if (random() % 200 == 0) {
            for (int j = 0; j < 300; ++j)
                bytes += piece(random, odd) + ',';
            continue;
        }
        bytes += piece(random, odd);
    }
    if (kind == 1 || kind == 2)
        return utf16Bytes(bytes, kind == 1, random() % 4 != 0, random() % 4 == 0,
                          random() % 4 == 0);
    return bytes;
}

// Everything a grid holds, for comparing two readings exactly.
QString dump(const Workbook& wb) {
    QString out = wb.notes.join(u'|') + u'\n';
    const SheetGrid& grid = wb.sheets[0];
    for (qsizetype t = 0; t < grid.distinctTextCount(); ++t)
        out += grid.distinctText(quint32(t)) + u'\u0001';
    for (qsizetype r = 0; r < grid.rowCount(); ++r) {
        out += u'\n';
        for (qsizetype c = 0; c < grid.rowLength(r); ++c) {
            const SheetGrid::ValueSource v = grid.valueSource(r, c);
            out +=
                QStringLiteral("%1:%2:%3,").arg(v.isNumberText).arg(v.text).arg(bitsText(v.number));
        }
    }
    return out;
}

} // namespace

TEST(DelimitedTextDifferential, RandomFilesReadAsTheModelSays) {
    std::mt19937 random(20261216);
    for (int i = 0; i < 4000; ++i) {
        const QByteArray bytes = randomFile(random);
        const bool tabs = i % 5 == 0;
        const Workbook wb = DelimitedText::readWorkbook(bytes, QStringLiteral("r.csv"), tabs);
        const Model m = model(bytes, tabs);
        ASSERT_EQ(wb.sheets.size(), 1);
        const QString diff = difference(wb.sheets[0], m);
        ASSERT_TRUE(diff.isEmpty()) << "file " << i << ": " << diff.toStdString() << "\nbytes "
                                    << bytes.toHex(' ').toStdString();
        ASSERT_EQ(wb.notes.size(), m.looksLikeText ? 0 : 1) << "file " << i;
    }
}

// Under a budget the file outgrows, the bytes read as the decoded text does:
// the same cells kept, the same notes.
TEST(DelimitedTextDifferential, BudgetCutsBytesAndTextAlike) {
    std::mt19937 random(42);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray bytes = randomFile(random);
        const qint64 budget = qint64(random() % 200);
        const bool tabs = i % 5 == 0;
        const QString name = QStringLiteral("b.csv");
        ASSERT_EQ(dump(DelimitedText::readWorkbook(bytes, name, tabs, {.maxStoredCells = budget})),
                  dump(DelimitedText::readText(DelimitedText::decodeText(bytes), name, tabs,
                                               {.maxStoredCells = budget})))
            << "file " << i << ": " << bytes.toHex(' ').toStdString();
    }
}

namespace {

// A field of a large file: mostly texts repeated from a small vocabulary
// and numbers, some quoted with escapes, some empty, a few past the length
// the reader decodes into its shared buffer (4,096 bytes) or just below it.
QByteArray largeFileField(std::mt19937& random, const QList<QByteArray>& vocabulary) {
    switch (random() % 16) {
    case 0:
        return QByteArray();
    case 1:
        return QByteArray::number(int(random() % 100000) - 50000);
    case 2:
        return QByteArray::number(double(random() % 1000000) / 100, 'f', int(random() % 4));
    case 3:
        return '"' + vocabulary[random() % vocabulary.size()] + "\"\", \r\n" + '"';
    case 4:
        if (random() % 16 == 0) {
            const qsizetype length = 4090 + qsizetype(random() % 12);
            QByteArray text(length, 'x');
            if (random() % 2 == 0)
                text.replace(length / 2, 2, "\xC3\xA9");
            return text;
        }
        return QByteArray::number(random());
    default:
        return vocabulary[random() % vocabulary.size()];
    }
}

// Tens of thousands of fields, so the reader's buffers fill and are reused
// many times over: UTF-8 with and without its mark, a few with a stray
// byte (decoded whole), a few as UTF-16.
QByteArray largeFile(std::mt19937& random, int kind) {
    QList<QByteArray> vocabulary;
    for (int i = 0; i < 300; ++i) {
        QByteArray word = "w" + QByteArray::number(i);
        if (i % 3 == 0)
            word += " \xC3\xA9t\xC3\xA9";
        if (i % 7 == 0)
            word += "\xF0\x9F\x98\x80";
        if (i % 11 == 0)
            word = QByteArray(40 + i % 40, char('a' + i % 26)) + word;
        vocabulary.append(word);
    }
    QByteArray bytes = kind == 1 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const int rows = 500 + int(random() % 1500);
    const int columns = 1 + int(random() % 25);
    for (int r = 0; r < rows; ++r) {
        const int width = random() % 10 == 0 ? int(random() % (2 * columns + 1)) : columns;
        for (int c = 0; c < width; ++c) {
            if (c > 0)
                bytes += ',';
            bytes += largeFileField(random, vocabulary);
        }
        bytes += random() % 5 == 0 ? "\r\n" : "\n";
    }
    if (kind == 2)
        bytes.insert(qsizetype(random() % bytes.size()), '\xFF');
    if (kind == 3)
        return utf16Bytes(bytes, random() % 2 == 0, true, false, false);
    return bytes;
}

} // namespace

TEST(DelimitedTextDifferential, LargeFilesReadAsTheModelSays) {
    std::mt19937 random(7);
    for (int i = 0; i < 24; ++i) {
        const int kind = i % 8 < 4 ? i % 2 : i % 8 - 2; // mostly UTF-8
        const QByteArray bytes = largeFile(random, kind);
        const Workbook wb = DelimitedText::readWorkbook(bytes, QStringLiteral("l.csv"), false);
        const Model m = model(bytes, false);
        ASSERT_EQ(wb.sheets.size(), 1);
        const QString diff = difference(wb.sheets[0], m);
        ASSERT_TRUE(diff.isEmpty())
            << "file " << i << " (kind " << kind << "): " << diff.toStdString();
        ASSERT_EQ(wb.notes.size(), m.looksLikeText ? 0 : 1) << "file " << i;
    }
}

// A file read from a source a piece at a time, the source giving fewer
// bytes than asked now and then, reads as the same bytes given whole: a
// field, a quote, a CR LF or a multi-byte character cut between pieces,
// a first line longer than a piece, a budget running out in any piece.
TEST(DelimitedTextDifferential, PiecesReadAsTheWholeBytes) {
    std::mt19937 random(11);
    for (int i = 0; i < 1500; ++i) {
        const QByteArray bytes = i % 50 == 0 ? largeFile(random, i % 4) : randomFile(random);
        const bool tabs = i % 5 == 0;
        const qint64 budget = i % 3 == 0 ? qint64(random() % 300) : WorkbookLimits::maxStoredCells;
        const qsizetype pieceBytes = 16 + qsizetype(random() % 200);
        qsizetype at = 0;
        const DelimitedText::ByteSource source = [&](char* into, qsizetype room) {
            const qsizetype got =
                std::min({room, bytes.size() - at, 1 + qsizetype(random() % (2 * pieceBytes))});
            std::memcpy(into, bytes.constData() + at, size_t(got));
            at += got;
            return got;
        };
        const QString name = QStringLiteral("p.csv");
        const std::optional<Workbook> whole =
            DelimitedText::readUTF8Workbook(bytes, name, tabs, {.maxStoredCells = budget});
        const std::optional<Workbook> pieces = DelimitedText::readUTF8Source(
            source, bytes.size(), name, tabs, {.maxStoredCells = budget, .pieceBytes = pieceBytes});
        ASSERT_EQ(pieces.has_value(), whole.has_value())
            << "file " << i << ": " << bytes.toHex(' ').toStdString();
        if (whole) {
            ASSERT_EQ(dump(*pieces), dump(*whole))
                << "file " << i << ": " << bytes.toHex(' ').toStdString();
        }
    }
}
