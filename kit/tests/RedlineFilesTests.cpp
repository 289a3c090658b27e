/*
 * Checks the redline exports as HTML, RTF and Word files against exact output, and reads them back
 * to find broken markup. Hand-built comparisons fix the rows and changes where exact output is
 * expected, so those tests do not depend on what the comparer decides; hostile text and the
 * samples do go through Comparer::compare. HTML pages pass through markupProblem and pageText, RTF
 * through a parser, and Word packages through an XML check and DocxReader. Three tests share
 * everyRole, so a change to its rows must be weighed against the expected values of each.
 */
#include "CompareTestSupport.h"
#include "RtfCheck.h"
#include "XMLCheck.h"
#include "compare/Comparer.h"
#include "docx/DocxReader.h"
#include "docx/DocxWriter.h"
#include "redline/Exporter.h"
#include "redline/RedlineStyle.h"
#include "samples/Samples.h"
#include "zip/ZipReader.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// The block sits on page 1 and its paragraph number is one above its id, which is where the labels
// come from: id 2 is shown as "p. 1 ¶ 3".
Block block(int id, BlockKind kind, const QString& text) {
    return Block{id, kind, text, 1, id + 1, false};
}

// A numeric segment is highlighted by the exports, with the class num in HTML and bold on yellow
// in Word, whether it is equal, inserted or deleted.
Segment seg(Segment::Op op, const char* text, bool numeric = false) {
    return Segment{op, QString::fromUtf8(text), numeric};
}

constexpr auto eq = Segment::Op::equal;
constexpr auto ins = Segment::Op::inserted;
constexpr auto del = Segment::Op::deleted;

// The list is taken by value and moved on, so a caller can pass a const list and go on using its
// own copy for rows and changes.
ExtractedDocument document(const QString& name, QList<Block> blocks) {
    return ExtractedDocument(name, SourceFormat::docx, std::move(blocks), 1, false, {}, {});
}

// One row of every role: an unchanged and an edited heading, an edited
// paragraph with changed and unchanged numbers, a move, a deletion, an
// insertion and an unchanged paragraph.
Comparison everyRole(const QString& oldName = QStringLiteral("a&b \"x\".docx"),
                     const QString& newName = QStringLiteral("v2 <final>.docx")) {
    // Both sides share this string, so the move is unedited and its note says nothing of editing.
    // The <, > and & in it also exercise the escaping in paragraph text.
    const QString pets = QStringLiteral("Pets <are> fine & welcome.");
    const QList<Block> left{
        block(0, BlockKind::heading(), QStringLiteral("Terms")),
        block(1, BlockKind::heading(), QStringLiteral("Rent")),
        block(2, BlockKind::paragraph(), QStringLiteral("Rent is $100 a month on day 1.")),
        block(3, BlockKind::paragraph(), pets),
        block(4, BlockKind::paragraph(), QStringLiteral("Old clause.")),
        block(5, BlockKind::paragraph(), QStringLiteral("Signed.")),
    };
    // The pets paragraph has id 3 on the left and id 4 here, which yields the notes "Moved to p. 1
    // ¶ 5" and "Moved from p. 1 ¶ 4".
    const QList<Block> right{
        block(0, BlockKind::heading(), QStringLiteral("Terms")),
        block(1, BlockKind::heading(), QStringLiteral("Rent due")),
        block(2, BlockKind::paragraph(), QStringLiteral("Rent is $120 a month on day 1.")),
        block(3, BlockKind::paragraph(), QStringLiteral("New clause.")),
        block(4, BlockKind::paragraph(), pets),
        block(5, BlockKind::paragraph(), QStringLiteral("Signed.")),
    };
    // The last two fields are row indexes. For the move they are 6, where the paragraph arrives,
    // and 3, where it left; the other changes leave the last one empty. The day number 1 is equal
    // on both sides, so the one NumberChange is $100 to $120 and the summary counts one number.
    QList<Change> changes{
        Change{0,
               Change::Kind::modified,
               left[1],
               right[1],
               {seg(eq, "Rent"), seg(ins, " due")},
               {},
               1,
               {}},
        Change{1,
               Change::Kind::modified,
               left[2],
               right[2],
               {seg(eq, "Rent is"), seg(del, " $100", true), seg(ins, " $120", true),
                seg(eq, " a month on day"), seg(eq, " 1", true), seg(eq, ".")},
               {NumberChange{QStringLiteral("$100"), QStringLiteral("$120"), NumberKind::amount}},
               2,
               {}},
        Change{2, Change::Kind::moved, left[3], right[4], {Segment{eq, pets, false}}, {}, 6, 3},
        Change{
            3, Change::Kind::deleted, left[4], std::nullopt, {seg(del, "Old clause.")}, {}, 4, {}},
        Change{4,
               Change::Kind::inserted,
               std::nullopt,
               right[3],
               {seg(ins, "New clause.")},
               {},
               5,
               {}},
    };
    // The last field is an index into changes and has to agree with the row index stored there:
    // row 5 names change 4, and change 4 names row 5. Both rows of the move name change 2, and
    // unchanged rows name none.
    QList<Row> rows{
        Row{0, left[0], right[0], Row::Role::same, {}},
        Row{1, left[1], right[1], Row::Role::changed, 0},
        Row{2, left[2], right[2], Row::Role::changed, 1},
        Row{3, left[3], std::nullopt, Row::Role::movedFrom, 2},
        Row{4, left[4], std::nullopt, Row::Role::deleted, 3},
        Row{5, std::nullopt, right[3], Row::Role::inserted, 4},
        Row{6, std::nullopt, right[4], Row::Role::movedTo, 2},
        Row{7, left[5], right[5], Row::Role::same, {}},
    };
    // The null date keeps the comparison identical from run to run.
    return Comparison(document(oldName, left), document(newName, right), CompareOptions(), rows,
                      changes, QDateTime());
}

// The left document has no blocks at all, so the single row has no left side. Row and change both
// have index 0 and point at each other.
Comparison oneInsertion() {
    const Block added = block(0, BlockKind::paragraph(), QStringLiteral("Added."));
    return Comparison(
        document(QStringLiteral("a.txt"), {}), document(QStringLiteral("b.txt"), {added}),
        CompareOptions(), {Row{0, std::nullopt, added, Row::Role::inserted, 0}},
        {Change{0, Change::Kind::inserted, std::nullopt, added, {seg(ins, "Added.")}, {}, 0, {}}},
        QDateTime());
}

// Names must be passed already escaped, because they are pasted in as they stand. The new name
// appears twice, in the title and after "Revised", the old name once. The style block is spelled
// out in full, so an edit to the exporter's CSS has to be repeated here.
QString htmlHeader(const char* oldName, const char* newName, const char* counts) {
    return QStringLiteral("<!doctype html>\n<html lang=\"en\"><head><meta "
                          "charset=\"utf-8\"><title>Redline: ") +
           QString::fromUtf8(newName) +
           QStringLiteral(
               "</title>\n<style>\nbody{font:15px/1.55 -apple-system,system-ui,sans-serif;"
               "max-width:46em;margin:2em auto;padding:0 1em;color:#1a1a1a}\ndel{color:#C0392B;"
               "text-decoration:line-through}ins{color:#1F5FBF;text-decoration:underline}\n"
               ".num{background:#FFE07A;font-weight:600}.moved{color:#1E8449}.moved del{color:#"
               "1E8449}\n.loc{font-size:11px;color:#777}.note{font-size:12px;color:#1E8449}"
               "header{border-bottom:1px solid #ddd;margin-bottom:1.5em}\n@media "
               "(prefers-color-scheme:dark){body{background:#1e1e1e;color:#e8e8e8}del{color:#"
               "ff8a80}ins{color:#8ab4ff}.num{color:#1a1a1a}}\n</style></head><body>\n<header>"
               "<h1>Redline</h1><p>Original: ") +
           QString::fromUtf8(oldName) + QStringLiteral("<br>Revised: ") +
           QString::fromUtf8(newName) + QStringLiteral("<br>") + QString::fromUtf8(counts) +
           QStringLiteral(". Made with Vellumet on this computer.</p></header>\n");
}

// What is wrong with the page's markup: a "<" that opens no tag the page
// is made of, or an "&" that starts no entity the escaping writes.
QString markupProblem(const QString& page) {
    // This is a closed list: a script tag or an unlisted class counts as stray. A new tag or class
    // in the exporter has to be added here too, or the page is reported as broken.
    static const QRegularExpression tag(QStringLiteral(
        "(<!doctype html>|</?(html|head|title|style|body|header|h1|h3|p|span|ins|del)"
        "( class=\"(loc|note|num|moved|changed)\"| lang=\"en\")?>|<meta charset=\"utf-8\">|<br>)"));
    // Numeric entities are left out on purpose of the check: source text holding "&#60;" must
    // reach the page as "&amp;#60;", whose ampersand starts a listed entity.
    static const QRegularExpression entity(QStringLiteral("&(amp|lt|gt|quot);"));
    for (qsizetype i = 0; i < page.size(); ++i) {
        // Anchoring makes the match start at exactly this character. Without it the search would
        // run ahead and excuse a stray "<" whenever a proper tag followed later.
        if (page[i] == u'<' && !tag.match(page, i, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption)
                                    .hasMatch())
            return QStringLiteral("stray < at ") + page.mid(i, 30);
        if (page[i] == u'&' && !entity
                                    .match(page, i, QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption)
                                    .hasMatch())
            return QStringLiteral("stray & at ") + page.mid(i, 30);
    }
    // An empty string means no problem was found; otherwise the result quotes up to 30 characters
    // from the first one.
    return {};
}

// The page's text without its tags, entities resolved.
QString pageText(QString page) {
    // Tags go first, while a "<" from the text is still written as an entity and cannot be
    // mistaken for one. "&amp;" is resolved last: "&amp;lt;" then ends as "&lt;", whereas
    // resolving it first would carry on to "<".
    page.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return page.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// An entry that cannot be read comes back as empty bytes, so a test looking for text in it fails
// at its own expectation.
QByteArray part(const QByteArray& package, const char* path) {
    return ZipReader::read(QString::fromLatin1(path), package, ZipReader::entries(package))
        .value_or(QByteArray());
}

} // namespace

// Unchanged rows have neither class nor label. The old place of the move is struck out as a whole
// and points forward, while the new place shows plain text and points back. The unchanged number 1
// is still marked, with a span instead of del or ins.
TEST(RedlineHTML, PageOfEveryRole) {
    const QString page = Exporter::html(everyRole());
    EXPECT_EQ(
        page,
        htmlHeader("a&amp;b &quot;x&quot;.docx", "v2 &lt;final&gt;.docx",
                   "5 changes: 1 inserted, 1 deleted, 2 edited, 1 moved; 1 number, date or "
                   "amount") +
            QStringLiteral(
                "<h3>Terms</h3>\n"
                "<h3 class=\"changed\"><span class=\"loc\">p. 1 ¶ 2</span> Rent<ins> due</ins>"
                "</h3>\n"
                "<p class=\"changed\"><span class=\"loc\">p. 1 ¶ 3</span> Rent is"
                "<del class=\"num\"> $100</del><ins class=\"num\"> $120</ins> a month on day"
                "<span class=\"num\"> 1</span>.</p>\n"
                "<p class=\"moved\"><span class=\"loc\">p. 1 ¶ 4</span> <del>Pets &lt;are&gt; "
                "fine &amp; welcome.</del> <span class=\"note\">(Moved to p. 1 ¶ 5)</span>"
                "</p>\n"
                "<p class=\"changed\"><span class=\"loc\">p. 1 ¶ 5</span> <del>Old clause."
                "</del></p>\n"
                "<p class=\"changed\"><span class=\"loc\">p. 1 ¶ 4</span> <ins>New clause."
                "</ins></p>\n"
                "<p class=\"moved\"><span class=\"loc\">p. 1 ¶ 5</span> Pets &lt;are&gt; fine "
                "&amp; welcome. <span class=\"note\">(Moved from p. 1 ¶ 4)</span></p>\n"
                "<p>Signed.</p>\n"
                "</body></html>"));
    // The page is already fixed by the comparison above; this shows that markupProblem accepts the
    // tags and classes that the roles produce, which the later tests rely on.
    EXPECT_EQ(markupProblem(page), QString());
}

TEST(RedlineHTML, EmptyAndSingleChange) {
    const Comparison empty(document(QStringLiteral("a"), {}), document(QStringLiteral("b"), {}),
                           CompareOptions(), {}, {}, QDateTime());
    // Without rows the closing tags follow the header directly, with no placeholder paragraph.
    EXPECT_EQ(Exporter::html(empty),
              htmlHeader("a", "b",
                         "0 changes: 0 inserted, 0 deleted, 0 edited, 0 moved; 0 numbers, dates "
                         "or amounts") +
                  QStringLiteral("</body></html>"));
    // "changes" stays plural even for one, unlike the number count, which turns singular in the
    // page of every role.
    EXPECT_TRUE(Exporter::html(oneInsertion())
                    .contains(QStringLiteral("<br>1 changes: 1 inserted, 0 deleted, 0 edited, 0 "
                                             "moved; 0 numbers")));
}

TEST(RedlineHTML, HostileTextsStayText) {
    // Besides tags, the text holds ready-made entities. They have to be escaped once more, or a
    // reader of the page would see "<" where the document says "&lt;".
    const QString hostile = QStringLiteral(
        "</p></body><script>alert(\"x\")</script><img src=x onerror='y'> &amp; &#60; &lt; ]]> "
        "<!-- -->");
    // The hostile part is the same on both sides and only the word before it differs, so it lands
    // in the page once, in the edited paragraph. Both document names carry it too.
    const Comparison c = Comparer::compare(
        ExtractedDocument::plainText(QStringLiteral("Keep.\n\nOld ") + hostile, hostile),
        ExtractedDocument::plainText(QStringLiteral("Keep.\n\nNew ") + hostile,
                                     hostile + QStringLiteral(".docx")),
        CompareOptions());
    const QString page = Exporter::html(c);
    EXPECT_EQ(markupProblem(page), QString());
    // The count of 4 is one title, the names after "Original" and "Revised", and one paragraph.
    // Tags inside the paragraph do not split the text, since pageText has removed them.
    const QString text = pageText(page);
    // The title, both names and the edited paragraph.
    EXPECT_EQ(text.count(hostile), 4) << text.toStdString();

    // Controls, noncharacters and unpaired surrogates would make the page
    // invalid; ASCII white space and everything else stays.
    QString name = QStringLiteral("a");
    // The explicit length of 1 is needed because a single character has no terminator, and U+0000
    // would itself be read as one. U+1FFFE and U+10FFFF take two UTF-16 units each, so the filter
    // has to judge whole pairs, not units.
    for (char32_t c :
         {0x00u, 0x01u, 0x1Bu, 0x7Fu, 0x85u, 0xFDD0u, 0xFFFEu, 0xFFFFu, 0x1FFFEu, 0x10FFFFu})
        name += QString::fromUcs4(&c, 1);
    // The high surrogate is followed by "b" and the low one below comes after a complete pair, so
    // neither finds a partner and both must vanish.
    name += QChar(0xD800);
    name += QStringLiteral("b\t\r\f\n\u00E9\U0001F600\uFFFD\U0010FFFD") + QChar(0xDC00);
    const Comparison named(document(name, {}), document(QStringLiteral("n"), {}), CompareOptions(),
                           {}, {}, QDateTime());
    // The character U+10FFFD survives although U+10FFFF, two code points on, is dropped: it is for
    // private use, not a noncharacter.
    EXPECT_TRUE(Exporter::html(named).contains(
        QStringLiteral("Original: ab\t\r\f\n\u00E9\U0001F600\uFFFD\U0010FFFD<br>")));
}

TEST(RedlineRTF, RedlineTextParsesBack) {
    const Comparison c = everyRole();
    const QByteArray rtf = Exporter::rtf(c);
    const testing_rtf::Parsed parsed = testing_rtf::parseRtf(rtf);
    // Stops here on a parse problem, since the parsed text would mean nothing after it.
    ASSERT_EQ(parsed.problem, QString());
    // The styled text is the reference: the RTF has to carry the same characters, including the
    // labels, notes and line breaks.
    EXPECT_EQ(parsed.text, Exporter::redlineText(c, 12).string());
    EXPECT_TRUE(parsed.text.startsWith(QStringLiteral(
        "Redline: a&b \"x\".docx → v2 <final>.docx\n\nTerms\n[p. 1 ¶ 2] Rent due\n")));
    // The title in bold at 15.6 pt, text at 12 pt with 7.2 pt after each
    // paragraph, labels at 9.36 pt, and the four redline colours.
    EXPECT_TRUE(rtf.contains("\\plain\\f0\\fs31\\b Redline: "));
    // RTF counts font sizes in half points and spacing in twentieths of a point. The title is 2 ×
    // 15.6 = 31.2, written 31; the label 2 × 9.36 = 18.72, rounded to 19; the spacing 20 × 7.2 =
    // 144.
    EXPECT_TRUE(rtf.contains("\\pard\\sb0\\sa144\\li0\\plain\\f0\\fs19"));
    // These are the page's hex colours in decimal: C0392B is 192, 57, 43 for deletions, then come
    // insertions, moves and the number background FFE07A.
    for (const char* colour : {"\\red192\\green57\\blue43;", "\\red31\\green95\\blue191;",
                               "\\red30\\green132\\blue73;", "\\red255\\green224\\blue122;"})
        EXPECT_TRUE(rtf.contains(colour)) << colour;
    EXPECT_TRUE(rtf.contains("\\ul"));
    EXPECT_TRUE(rtf.contains("\\strike"));
    EXPECT_TRUE(rtf.contains("\\chcbpat"));
}

TEST(RedlineDocx, ItemsRunsAndPackage) {
    const QByteArray package = Exporter::docx(everyRole());
    // Each part of the package has to parse as XML, and the trace names the part that does not.
    for (const ZipReader::Entry& e : ZipReader::entries(package)) {
        SCOPED_TRACE(e.path.toStdString());
        EXPECT_EQ(testing_xml::xmlProblem(ZipReader::extract(e, package)), QString());
    }
    const ExtractedDocument doc = DocxReader::read(package, QStringLiteral("Redline.docx"));
    QStringList texts;
    for (const Block& b : doc.blocks)
        texts.append(b.text);
    // Title and summary come first, then one paragraph per row, then the footer. Deleted and
    // inserted text both read back, as in "$100 $120", because the redline uses formatted runs and
    // not Word's tracked changes.
    EXPECT_EQ(texts, (QStringList{
                         "Redline: a&b \"x\".docx → v2 <final>.docx",
                         "5 changes: 1 inserted, 1 deleted, 2 edited, 1 moved; 1 number, date or "
                         "amount. Made with Vellumet.",
                         "Terms",
                         "[p. 1 ¶ 2] Rent due",
                         "[p. 1 ¶ 3] Rent is $100 $120 a month on day 1.",
                         "[p. 1 ¶ 4] Pets <are> fine & welcome.  (Moved to p. 1 ¶ 5)",
                         "[p. 1 ¶ 5] Old clause.",
                         "[p. 1 ¶ 4] New clause.",
                         "[p. 1 ¶ 5] Pets <are> fine & welcome.  (Moved from p. 1 ¶ 4)",
                         "Signed.",
                         "Redline made with Vellumet",
                     }));
    EXPECT_EQ(doc.blocks[0].kind, BlockKind::heading());
    EXPECT_EQ(doc.blocks[2].kind, BlockKind::paragraph()); // headings of the redline are bold text
    EXPECT_EQ(doc.blocks.last().kind, BlockKind::footer());
    // The title property names the new document alone and is escaped for XML.
    EXPECT_TRUE(part(package, "docProps/core.xml")
                    .contains("<dc:title>Redline: v2 &lt;final&gt;.docx</dc:title>"));
    EXPECT_FALSE(part(package, "docProps/app.xml").contains("<Pages>"));

    const QString xml = QString::fromUtf8(part(package, "word/document.xml"));
    // Text has to be passed already escaped for XML. Empty properties leave out the w:rPr element
    // entirely, and xml:space="preserve" keeps leading spaces such as the one in " $100".
    const auto run = [](const char* properties, const char* text) {
        return QStringLiteral("<w:r>") +
               (*properties ? QStringLiteral("<w:rPr>") + QString::fromUtf8(properties) +
                                  QStringLiteral("</w:rPr>")
                            : QString()) +
               QStringLiteral("<w:t xml:space=\"preserve\">") + QString::fromUtf8(text) +
               QStringLiteral("</w:t></w:r>");
    };
    const QString label = QStringLiteral("<w:color w:val=\"7F7F7F\"/>");
    // Elements inside a run are compared as text, so their order counts. Numbers add bold and a
    // highlight to the colour of their change, and the struck text of a move is green, not red.
    const QStringList paragraphs{
        run("<w:b/>", "Terms"),
        run(label.toUtf8(), "[p. 1 ¶ 3] ") + run("", "Rent is") +
            run("<w:b/><w:strike/><w:color w:val=\"C0392B\"/><w:highlight w:val=\"yellow\"/>",
                " $100") +
            run("<w:b/><w:u w:val=\"single\"/><w:color w:val=\"1F5FBF\"/><w:highlight "
                "w:val=\"yellow\"/>",
                " $120") +
            run("", " a month on day") + run("<w:b/><w:highlight w:val=\"yellow\"/>", " 1") +
            run("", "."),
        run(label.toUtf8(), "[p. 1 ¶ 4] ") +
            run("<w:strike/><w:color w:val=\"1E8449\"/>", "Pets &lt;are&gt; fine &amp; welcome.") +
            run("<w:color w:val=\"1E8449\"/>", "  (Moved to p. 1 ¶ 5)"),
        run(label.toUtf8(), "[p. 1 ¶ 5] ") +
            run("<w:color w:val=\"1E8449\"/>", "Pets &lt;are&gt; fine &amp; welcome.") +
            run("<w:color w:val=\"1E8449\"/>", "  (Moved from p. 1 ¶ 4)"),
        run("", "Signed."),
    };
    // Matching from the opening to the closing w:p proves that the paragraph holds these runs and
    // nothing else, not even paragraph properties.
    for (const QString& p : paragraphs)
        EXPECT_TRUE(xml.contains(QStringLiteral("<w:p>") + p + QStringLiteral("</w:p>")))
            << p.toStdString();
}

TEST(RedlineDocx, SingleChangeAndSamples) {
    const ExtractedDocument one =
        DocxReader::read(Exporter::docx(oneInsertion()), QStringLiteral("One.docx"));
    // Guards the access to block 1, the summary that follows the title.
    ASSERT_GE(one.blocks.size(), 2);
    EXPECT_TRUE(one.blocks[1].text.startsWith(QStringLiteral("1 changes: 1 inserted,")));

    // The redline of the samples reads back with one paragraph per row.
    const Comparison c = Comparer::compare(DocxReader::read(Samples::oldDocx(), Samples::oldName()),
                                           DocxReader::read(Samples::newDocx(), Samples::newName()),
                                           CompareOptions());
    const ExtractedDocument doc =
        DocxReader::read(Exporter::docx(c), QStringLiteral("Redline.docx"));
    // Title and summary make 2 and the footer 1; the eight rows of everyRole would give 11 blocks.
    EXPECT_EQ(doc.blocks.size(), 2 + c.rows().size() + 1);
    const testing_rtf::Parsed rtf = testing_rtf::parseRtf(Exporter::rtf(c));
    EXPECT_EQ(rtf.problem, QString());
    EXPECT_EQ(markupProblem(Exporter::html(c)), QString());
}
