/*
 * Pins what RtfWriter::rtf writes for a StyledText, once byte for byte and otherwise by reading
 * the output back through testing_rtf::parseRtf. Each test builds a text, writes it and expects an
 * empty problem, which shows that the syntax held, and a parsed text equal to the characters that
 * should survive. The byte comparison is what catches a change of formatting, since the reader
 * collects control words without judging them.
 */
#include "RtfCheck.h"
#include "TestPrinters.h"
#include "styledtext/RtfWriter.h"

#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// An omitted color stays nullopt, and the writer then emits no \cf or \cb for that run, as the
// title below shows.
TextAttributes attributes(std::optional<Font> font, std::optional<Color> foreground = {},
                          std::optional<Color> background = {}, bool underline = false,
                          bool strike = false, std::optional<ParagraphStyle> paragraph = {}) {
    TextAttributes a;
    a.font = font;
    a.foreground = foreground;
    a.background = background;
    a.underline = underline;
    a.strikethrough = strike;
    a.paragraph = paragraph;
    return a;
}

QString u(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

TEST(RtfWriter, FormattingAndTables) {
    const Color red{192 / 255.0, 57 / 255.0, 43 / 255.0};
    const Color amber{1, 224 / 255.0, 122 / 255.0};
    // The second value comes out as \sa in twentieths of a point: 7.2 * 20 = 144.
    const ParagraphStyle spaced{0, 7.2, 0};
    StyledText text;
    // Font sizes are written as whole half points: 15.6 gives 31.2 and so \fs31, and 9.36 further
    // down gives 18.72 and so \fs19.
    text.append(QStringLiteral("Title\n\n"), attributes(Font::bold(15.6)));
    StyledText paragraph;
    paragraph.append(QStringLiteral("Rent "), attributes(Font::system(12), Color::black()));
    paragraph.append(QStringLiteral("$1"), attributes(Font::bold(12), red, amber, false, true));
    paragraph.append(QStringLiteral("$2"),
                     attributes(Font::monospaced(9.36), red, std::nullopt, true));
    paragraph.append(QStringLiteral("\n"));
    paragraph.setParagraphStyle(spaced);
    text.append(paragraph);
    text.append(QStringLiteral("tail"));

    const QByteArray rtf = RtfWriter::rtf(text);
    // Colors are numbered by first use after the empty entry 0: black 1, red 2, amber 3. Each run
    // starts again from \plain, so bold or strike cannot carry over into the next one.
    EXPECT_EQ(rtf, QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                              "{\\fonttbl{\\f0\\fswiss\\fcharset0 DejaVu Sans;}"
                              "{\\f1\\fmodern\\fcharset0 DejaVu Sans Mono;}}\n"
                              "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green57\\blue43;"
                              "\\red255\\green224\\blue122;}\n"
                              "\\pard\\sb0\\sa0\\li0\\plain\\f0\\fs31\\b Title\\par\n"
                              "\\pard\\sb0\\sa0\\li0\\plain\\f0\\fs31\\b \\par\n"
                              "\\pard\\sb0\\sa144\\li0\\plain\\f0\\fs24\\cf1 Rent "
                              "\\plain\\f0\\fs24\\b\\strike\\cf2\\chcbpat3\\cb3 $1"
                              "\\plain\\f1\\fs19\\ul\\cf2 $2"
                              "\\plain\\f0\\fs24 \\par\n"
                              "\\pard\\sb0\\sa0\\li0\\plain\\f0\\fs24 tail}"));
    const testing_rtf::Parsed parsed = testing_rtf::parseRtf(rtf);
    EXPECT_EQ(parsed.problem, QString());
    EXPECT_EQ(parsed.text, text.string());
}

TEST(RtfWriter, NoTextCanInjectControlWords) {
    const QString hostile[] = {
        QStringLiteral("}{\\rtf1\\ansi injected}{"),
        QStringLiteral("\\par\\pard\\b bold? {\\*\\generator x;}"),
        QStringLiteral("\\'e9 \\u233? \\\\ \\{ \\}"),
        u(u"café € “quotes” – \U0001F600 \U00010000 \uFFFF"),
        QStringLiteral("tab\there, bell\a, nul") + QChar(0) + QStringLiteral(", cr\r, del\x7F"),
        QStringLiteral("lone ") + QChar(0xD83D) + QStringLiteral(" and ") + QChar(0xDE00),
    };
    for (const QString& s : hostile) {
        SCOPED_TRACE(s.toStdString());
        StyledText text(s, attributes(Font::system(12)));
        text.append(QStringLiteral("\n"));
        const testing_rtf::Parsed parsed = testing_rtf::parseRtf(RtfWriter::rtf(text));
        EXPECT_EQ(parsed.problem, QString());
        QString expected;
        // Builds the text that should survive: control characters other than the tab are dropped,
        // and so is DEL.
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c.unicode() < 0x20 && c != u'\t')
                continue;
            if (c.unicode() == 0x7F)
                continue;
            // A proper pair is taken in one step, because its low half would otherwise be seen as
            // a lone surrogate and expected as U+FFFD.
            if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                expected += c;
                expected += s[++i];
            } else if (c.isSurrogate()) {
                expected += QChar(0xFFFD);
            } else {
                expected += c;
            }
        }
        EXPECT_EQ(parsed.text, expected + u'\n');
    }
}

TEST(RtfWriter, EmptyTextIsAnEmptyDocument) {
    const QByteArray rtf = RtfWriter::rtf(StyledText());
    const testing_rtf::Parsed parsed = testing_rtf::parseRtf(rtf);
    EXPECT_EQ(parsed.problem, QString());
    EXPECT_EQ(parsed.text, QString());
    // Without runs the color table keeps just its empty entry and no \pard follows.
    EXPECT_TRUE(rtf.endsWith("{\\colortbl;}\n}"));
}
