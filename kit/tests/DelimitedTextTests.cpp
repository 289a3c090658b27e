// Delimited text: decoding guesses, the not-text test, delimiter detection,
// the quoting rules of the split, the one-sheet workbook, and files made to
// cost too much (one huge field, millions of blank lines or delimiters).

#include "TestPrinters.h"
#include "csv/DelimitedText.h"

#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::DelimitedText;
using namespace Qt::StringLiterals;

namespace {

// Control characters spelled out, so that a row reads in a failure.
QString visible(QStringView s) {
    QString out;
    // The walk goes by UTF-16 unit, not by character. Both halves of a surrogate pair lie outside
    // the escaped ranges, so U+1F600 comes through as itself. Escapes are unpadded lowercase hex:
    // NUL prints as <0>, a tab as <9>, the replacement character as <fffd>.
    for (const QChar c : s) {
        if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (c.unicode() < 32 || (c.unicode() >= 127 && c.unicode() < 160) ||
                 c.unicode() == 0xFFFD || c.unicode() == 0xFEFF)
            out += QStringLiteral("<%1>").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out;
}

// [a|b][c] for the rows a,b and c; "" for no row at all.
QString rowsText(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& f : row)
            fields.append(visible(f));
        // The bar stands between fields only, so a row holding one empty field prints as [] and a
        // row of two empty fields as [|].
        out += u'[' + fields.join(u'|') + u']';
    }
    return out;
}

// Each row's cells as the grid holds them; blank rows inside stay as [].
QString gridText(const SheetGrid& grid) {
    QString out;
    for (qsizetype r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        // The inner bound is the row's own length, not the grid's column count, so trimmed
        // trailing cells are absent from the string instead of showing as extra bars.
        for (qsizetype c = 0; c < grid.rowLength(r); ++c)
            cells.append(visible(grid.cell(r, c).value()));
        out += u'[' + cells.join(u'|') + u']';
    }
    return out;
}

// Turns each UTF-16 unit into two bytes in the chosen order: "a" gives 61 00 little-endian and 00
// 61 big-endian. No byte-order mark is written; callers that want one prepend it. Units aren't
// checked for pairing, which lets the tests below encode lone surrogates.
QByteArray utf16(const QString& s, bool littleEndian) {
    QByteArray out;
    for (const QChar c : s) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

// Runs each text through splitDelimited and compares the rows as one string. The loop passes no
// delimiter, so these cases also depend on detection, as the semicolon case shows.
TEST(DelimitedText, Split) {
    struct Case {
        const char* name;
        QString text;
        QString rows;
    };
    // In "mixed breaks", CR, CR LF, LF and LF end the rows a, b, c and d, and the last CR then
    // ends an empty fifth row, since LF followed by CR is two breaks. The NUL case gives fromUtf16
    // its length of 5, because without one the text would stop at the NUL.
    const Case cases[] = {
        {"doubled quotes", R"("say ""hi""",x)", R"([say "hi"|x])"},
        {"quote inside a field is kept", R"(x"y,z)", R"([x"y|z])"},
        {"text after a closing quote joins the field", R"("ab"c,d)", "[abc|d]"},
        {"quoted delimiter and break", "\"a,b\nc\",d", "[a,b\\nc|d]"},
        {"CR LF", "a,b\r\nc,d\r\n", "[a|b][c|d]"},
        {"lone CR", "a,b\rc,d", "[a|b][c|d]"},
        {"mixed breaks", "a\rb\r\nc\nd\n\r", "[a][b][c][d][]"},
        {"final break adds no row", "a,b\n", "[a|b]"},
        {"two final breaks", "a,b\n\n", "[a|b][]"},
        {"blank line inside", "a\n\nb", "[a][][b]"},
        {"trailing delimiter", "a,", "[a|]"},
        {"spaces kept", " a , b ", "[ a | b ]"},
        {"unterminated quote keeps the rest", "a,\"b\nc,d", "[a|b\\nc,d]"},
        {"two quotes alone", R"("")", ""},
        {"one quote alone", R"(")", "[]"},
        {"empty text", "", ""},
        {"NUL kept", QString::fromUtf16(u"a\0b,c", 5), "[a<0>b|c]"},
        {"pair outside the BMP", QString::fromUtf16(u"\U0001F600,x"), "[\U0001F600|x]"},
        {"semicolons detected", "a;b;c,d\ne;f", "[a|b|c,d][e|f]"},
    };
    for (const Case& c : cases) {
        // The trace adds the case's name to a failure message. EXPECT lets the loop go on, so one
        // run reports every failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsText(splitDelimited(c.text)), c.rows);
    }
    // With the tab given outright, the comma is ordinary content and stays in the first field.
    EXPECT_EQ(rowsText(splitDelimited(u"a,b\tc", u'\t')), "[a,b|c]");
}

// The delimiter seen most often outside quotes on the first line wins. On a tie the comma beats
// the semicolon, and so does the tab.
TEST(DelimitedText, DetectDelimiter) {
    struct Case {
        const char* name;
        QString text;
        char16_t delimiter;
    };
    // Detection treats quotes more loosely than the split does. In the last case the quote stands
    // inside a field, where the split would keep it as content, yet here it hides the comma,
    // leaving one semicolon against none. Were it ignored, the count would be one each and the tie
    // would go to the comma.
    const Case cases[] = {
        {"two semicolons beat one comma", "a;b;c,d", u';'},
        {"a tie goes to the comma", "a;b,c", u','},
        {"tab beats semicolon on a tie", "a\tb;c", u'\t'},
        {"none gives the comma", "abc", u','},
        {"empty gives the comma", "", u','},
        {"a quoted comma does not count", R"("x,y";z)", u';'},
        {"only the first line counts", "a\nb;c;d", u','},
        {"a lone CR ends the line", "a\rb;c;d", u','},
        {"a quoted break does not end the line", "\"a\nb\";c", u';'},
        {"a quote anywhere toggles", "a\"b,c\";d", u';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectDelimiter(c.text), c.delimiter);
    }
}

// Each decoding as its text and whether it draws the note.
TEST(DelimitedText, Decode) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString outcome;
    };
    const QString rows = QStringLiteral("a,b\nc,d");
    // The case below takes the first 40 bytes of this, which is 20 units, so only lone surrogates
    // are decoded and twenty replacement characters are expected.
    const QString manySurrogates = QString(200, QChar(0xD800)) + rows;
    // Without a mark, bytes that aren't valid UTF-8 are read as Windows-1252, so ED A0 80 becomes
    // three characters; after a UTF-8 mark, a bad byte becomes a replacement character instead.
    // UTF-16 without its mark is valid UTF-8 full of NULs, and only the text test catches it. The
    // UTF-8 mark is a separate literal because a hex escape takes in every hex digit that follows,
    // and "a" is one.
    const Case cases[] = {
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "a,\xC3\xA9",
         "a,\u00E9 text"},
        {"UTF-8 mark then bad bytes",
         "\xEF\xBB\xBF"
         "a\xFF",
         "a<fffd> not text"},
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16(rows, true), "a,b\\nc,d text"},
        {"UTF-16BE with its mark", "\xFE\xFF" + utf16(rows, false), "a,b\\nc,d text"},
        {"every leading mark dropped", "\xFF\xFE" + utf16(u"\uFEFF\uFEFFa\uFEFF"_s, true),
         "a<feff> text"},
        {"UTF-16 with an odd last byte", "\xFF\xFE" + utf16(rows, true) + "x",
         "a,b\\nc,d<fffd> not text"},
        {"UTF-16 surrogate pair", "\xFF\xFE" + utf16(u"\U0001F600"_s, true), "\U0001F600 text"},
        {"UTF-16 mostly lone surrogates", "\xFF\xFE" + utf16(manySurrogates, true).left(40),
         u"<fffd>"_s.repeated(20) + " not text"},
        {"UTF-16 without its mark", utf16(rows, true), "a<0>,<0>b<0>\\n<0>c<0>,<0>d<0> not text"},
        {"Windows-1252", "caf\xE9 \x80", "caf\u00E9 \u20AC text"},
        {"Windows-1252 undefined byte", "a\x81", "a<81> not text"},
        {"an encoded surrogate is not UTF-8", "\xED\xA0\x80", "\u00ED\u00A0\u20AC text"},
        {"an overlong form is not UTF-8", "\xC0\xAF", "\u00C0\u00AF text"},
        {"plain UTF-8", "\xC3\xA9t\xC3\xA9", "\u00E9t\u00E9 text"},
        {"empty", "", " text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = decodeText(c.bytes);
        // The verdict is taken on the decoded text, not on the bytes. An empty text passes, which
        // is why the "empty" outcome is just " text".
        EXPECT_EQ(visible(text) + (looksLikeText(text) ? " text" : " not text"), c.outcome);
    }
}

// Pins the share of bad characters a text may hold: one in fifty (2%) still passes, one in
// forty-nine doesn't.
TEST(DelimitedText, LooksLikeText) {
    struct Case {
        const char* name;
        QString text;
        bool isText;
    };
    const QChar nul(0);
    // In the last case the bad characters are 10,000 of 75,536, about 13%, far over the limit, so
    // it passes only because the look stops before reaching them.
    const Case cases[] = {
        {"one bad in fifty", QString(49, u'a') + nul, true},
        {"one bad in forty-nine", QString(48, u'a') + nul, false},
        {"tab, line feed and CR are fine", "a\tb\r\n", true},
        {"DEL", QString(10, QChar(127)), false},
        {"C1 control", QString(10, QChar(0x85)), false},
        {"replacement character", QString(10, QChar(0xFFFD)), false},
        {"a pair counts once", u"\U0001F600"_s.repeated(49) + nul, true},
        {"bad scalars past the first 65,536 not looked at",
         QString(65536, u'a') + QString(10000, nul), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikeText(c.text), c.isText);
    }
}

// Checks the whole path from bytes and file name to a one-sheet workbook. The sheet takes its name
// from the file name less its last extension, or Sheet1 when nothing is left.
TEST(DelimitedText, Workbook) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString fileName;
        bool tabs;
        QString outcome; // format, sheet name, cells, notes
    };
    // One hundred lone low surrogates, each of which decodes to a replacement character, so the
    // text is bad throughout.
    const QByteArray mostlySurrogates = "\xFF\xFE" + utf16(QString(100, QChar(0xDC00)), true);
    // In the odd-length case, five rows of 12 units make 60 characters and the stray last byte
    // adds one replacement character, which forms a sixth row. One bad in 61 is under one in
    // fifty, so no note is drawn.
    const Case cases[] = {
        {"empty file", "", "Empty.csv", false, "csv Empty  0 notes"},
        {"name with a space and dots", "a", "Budget 2024.v2.csv", false,
         "csv Budget 2024.v2 [a] 0 notes"},
        {"nothing before the extension", "a", ".csv", false, "csv Sheet1 [a] 0 notes"},
        {"tab-separated", "a,b\tc", "t.tsv", true, "tsv t [a,b|c] 0 notes"},
        {"trailing blanks trimmed, inside kept", "a,,\n\n,\nb\n\n\n,,", "x.csv", false,
         "csv x [a][][][b] 0 notes"},
        {"leading blank rows kept", "\n,\n,b", "x.csv", false, "csv x [][][|b] 0 notes"},
        {"UTF-16 odd length keeps its rows",
         "\xFF\xFE" + utf16(u"Name,Amount\n"_s.repeated(5), true) + "\n", "u.csv", false,
         "csv u " + u"[Name|Amount]"_s.repeated(5) + "[<fffd>] 0 notes"},
        {"lone surrogates draw the note", mostlySurrogates, "s.csv", false,
         "csv s [" + u"<fffd>"_s.repeated(100) + "] 1 notes"},
        {"binary draws the note", QByteArray(64, '\x01'), "b.csv", false,
         "csv b [" + u"<1>"_s.repeated(64) + "] 1 notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Workbook wb = readWorkbook(c.bytes, c.fileName, c.tabs);
        // ASSERT, because the lines below index the first sheet and must not run without one.
        ASSERT_EQ(wb.sheets.size(), 1);
        EXPECT_EQ(wb.name, c.fileName);
        // An empty grid adds nothing between its two spaces, hence the double space in the "empty
        // file" outcome.
        EXPECT_EQ(rawValue(wb.format) + u' ' + wb.sheets[0].name() + u' ' + gridText(wb.sheets[0]) +
                      u' ' + QString::number(wb.notes.size()) + QStringLiteral(" notes"),
                  c.outcome);
        // The outcome holds only the number of notes; their wording is checked here.
        for (const QString& note : wb.notes)
            EXPECT_EQ(note, "This file doesn\u2019t look like text; it may not be a CSV file.");
        // The streamed grid against the grid builder over the split rows.
        EXPECT_TRUE(wb.sheets[0] ==
                    SheetGrid(wb.sheets[0].name(),
                              splitDelimited(decodeText(c.bytes),
                                             c.tabs ? std::optional(u'\t') : std::nullopt)));
    }
}

TEST(DelimitedText, CellsCarryTheirNumbers) {
    // The quotes keep the comma of 1,234.5 inside its field. The second row repeats x and adds
    // plain numbers, which matter for the count of distinct texts at the end.
    const Workbook wb = readWorkbook("\"1,234.5\",12%,x,007\nx,x,7,1\n", "n.csv", false);
    const SheetGrid& grid = wb.sheets[0];
    EXPECT_EQ(grid.cell(0, 0).value(), "1,234.5");
    EXPECT_EQ(grid.cell(0, 0).number(), 1234.5);
    EXPECT_EQ(grid.cell(0, 1).number(), 0.12);
    EXPECT_EQ(grid.cell(0, 2).number(), std::nullopt);
    // 007 has the number 7, but writing 7 back wouldn't give 007, so the text is held as well. The
    // plain 7 in the next row is held only as a number, and its value is made from that.
    EXPECT_EQ(grid.cell(0, 3).value(), "007");
    EXPECT_EQ(grid.cell(0, 3).number(), 7);
    EXPECT_EQ(grid.cell(1, 1).value(), "x");
    EXPECT_EQ(grid.cell(1, 2).value(), "7");
    EXPECT_EQ(grid.distinctTextCount(),
              5); // "", 1,234.5, 12%, x, 007; x held once, 7 as its number
}

// Files that would cost a reader far more than their size if it kept a row
// per line or copied per character; each must come back with the right
// shape. (Their speed and memory are measured in bench/.)
TEST(DelimitedText, Hostile) {
    constexpr qsizetype kLines = 1'000'000;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString shape; // rows, columns, and the last cell's length
    };
    // Each break ends a row, so a million of them put x in row 1,000,001. With no filled cell
    // after them, blank rows and empty fields are trimmed away, leaving "0 0". In the unterminated
    // case the open quote turns all eight million line feeds into content of the second field.
    const Case cases[] = {
        {"only blank lines", QByteArray(kLines, '\n'), "0 0"},
        {"only CR LF", QByteArray("\r\n").repeated(kLines), "0 0"},
        {"blank lines then a cell", QByteArray(kLines, '\n') + "x", "1000001 1 1"},
        {"a first line of delimiters", QByteArray(kLines, ','), "0 0"},
        {"delimiters then a cell", QByteArray(kLines, ',') + "x", "1 1000001 1"},
        {"one long quoted field", '"' + QByteArray(8 * kLines, 'a') + '"', "1 1 8000000"},
        {"one long unterminated field", "a,\"" + QByteArray(8 * kLines, '\n'), "1 2 8000000"},
        {"NUL bytes", QByteArray(kLines, '\0'), "1 1 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is copied out as a value; a reference into the temporary workbook would dangle
        // after this statement.
        const SheetGrid grid = readWorkbook(c.bytes, "h.csv", false).sheets[0];
        QString shape =
            QString::number(grid.rowCount()) + u' ' + QString::number(grid.columnCount());
        // With no rows the last index would be -1, so the shape stops at the two counts. Only the
        // cell's length is compared, which keeps millions of characters out of a failure message.
        if (grid.rowCount() > 0)
            shape +=
                u' ' + QString::number(
                           grid.cell(grid.rowCount() - 1, grid.columnCount() - 1).value().size());
        EXPECT_EQ(shape, c.shape);
    }
}

// Blank lines and empty fields cost one byte each but a grid position once
// a filled field follows them, so the grid is charged per row and per
// position: a file past the budget keeps what came before and says so.
TEST(DelimitedText, TheBudgetEndsTheGrid) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 budget;
        QString outcome; // grid, then the notes
    };
    // Three blank rows and x cost 4 for rows and 1 for the position, 5 in all. With a budget of 4,
    // x can't be kept, and the blank rows before it go too, since nothing filled follows them.
    // Four empty fields and x cost 1 + 5 = 6. A one-field row costs 2, so a budget of 4 keeps two;
    // a budget of 3 pays for one row and two of its cells.
    const Case cases[] = {
        {"blank rows within the budget", "\n\n\nx", 5, "[][][][x]"},
        {"blank rows past the budget", "\n\n\nx", 4, " | too large"},
        {"empty fields within the budget", ",,,,x", 6, "[||||x]"},
        {"empty fields past the budget", ",,,,x", 5, " | too large"},
        {"rows before the budget kept", "a\nb\nc\nd\n", 4, "[a][b] | too large"},
        {"a row cut where the budget ends", "a,b,c\n", 3, "[a|b] | too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Workbook wb =
            readText(decodeText(c.bytes), "Big.csv", false, {.maxStoredCells = c.budget});
        QString outcome = gridText(wb.sheets[0]);
        // The expected note is shortened to a tag, while any other note is added in full and so
        // fails the comparison.
        for (const QString& note : wb.notes)
            outcome += note == tooLargeNote("Big") ? u" | too large"_s : u" | "_s + note;
        EXPECT_EQ(outcome, c.outcome);
    }
    // The loop compares notes with tooLargeNote's own result and would follow any change of
    // wording, so the exact sentence is pinned here.
    EXPECT_EQ(tooLargeNote("Big"),
              u"\u201CBig\u201D is too large to read whole; the rest wasn\u2019t compared."_s);
}
