/*
 * Builds the XML parts of a Word package as strings and passes them, encoded as UTF-8, to the zip
 * writer. make settles first whether there is a header and a footer, and hands those two flags to
 * the content types, the document and its relationships, so that what these name matches the parts
 * it adds. Body text, table cells and the header and footer lines go through paragraphXML, which
 * escapes them. Relationship ids, style ids and part names are plain strings repeated across the
 * functions, so changing one means changing its partners too.
 */
#include "docx/DocxWriter.h"

#include "base/Brand.h"
#include "base/Errors.h"
#include "xml/XMLText.h"
#include "zip/ZipWriter.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace vellumet::DocxWriter {

namespace {

constexpr QLatin1StringView
    kDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
constexpr QLatin1StringView kWordNamespaces(
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
constexpr QLatin1StringView kRelationshipsOpen(
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
constexpr QLatin1StringView
    kOfficeRelationshipType("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// The page in twentieths of a point: US Letter (8.5 × 11 inches) with
// one-inch margins, and the width left for text between them.
constexpr int kPageWidth = 12240;
constexpr int kPageHeight = 15840;
constexpr int kMargin = 1440;
// 12240 - 2 × 1440 = 9360, which is 6.5 inches.
constexpr int kTextWidth = kPageWidth - 2 * kMargin;

// The three-argument arg fills the places in one pass, so a percent sign inside a value is not
// taken for a place marker. The values are not escaped, so they must be ready for XML, as the
// fixed strings passed here are.
QString relationship(QStringView id, QStringView type, QStringView target) {
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
        .arg(id, type, target);
}

// The part name starts with "/", unlike the relationship targets. Outside a class `override` is an
// ordinary identifier.
QString override(QStringView part, QStringView contentType) {
    return QStringLiteral("<Override PartName=\"%1\" ContentType=\"%2\"/>").arg(part, contentType);
}

// A table as wide as the text, its columns of equal width. Readers lay a
// table out by its grid: without one, some show only the first column.
QString tableXML(const QList<QStringList>& rows) {
    qsizetype columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    QList<int> widths;
    // With no columns the loop body does not run, so nothing is divided by zero.
    for (qsizetype c = 0; c < columns; ++c)
        widths.append(int(kTextWidth / columns));
    // Seven columns get 9360 / 7 = 1337 each, which adds up to 9359; the remaining 1 goes to the
    // last, making it 1338. The test keeps last() and the remainder away from an empty table.
    if (columns > 0)
        widths.last() += int(kTextWidth % columns); // so the widths sum to the text width

    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/>"
                                 "<w:tblW w:w=\"%1\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>")
                      .arg(kTextWidth);
    for (int width : widths)
        xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(width);
    xml += QLatin1StringView("</w:tblGrid>");
    for (const QStringList& row : rows) {
        xml += QLatin1StringView("<w:tr>");
        // A short row writes just its own cells, without padding; c stays below the longest row's
        // length, so widths[c] exists. An empty text still gives an empty w:p, which matters
        // because Word wants a paragraph in each cell.
        for (qsizetype c = 0; c < row.size(); ++c)
            xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>")
                       .arg(widths[c]) +
                   paragraphXML({Run{.text = row[c]}}) + QLatin1StringView("</w:tc>");
        xml += QLatin1StringView("</w:tr>");
    }
    return xml + QLatin1StringView("</w:tbl>");
}

QString documentXML(const QList<Item>& items, bool header, bool footer) {
    QString body;
    for (const Item& item : items) {
        // Each case reads at most its own field of the item. There is no default, so a compiler
        // can warn when a new kind is added but not handled.
        switch (item.kind) {
        case Item::Case::paragraph:
            body += paragraphXML(item.runs);
            break;
        // The style id has to match one defined in styles(), as do ListParagraph and TableGrid.
        case Item::Case::heading:
            body += paragraphXML({Run{.text = item.plainText}},
                                 {.styleId = QStringLiteral("Heading1")});
            break;
        case Item::Case::listItem:
            body += paragraphXML({Run{.text = item.plainText}},
                                 {.styleId = QStringLiteral("ListParagraph"), .list = true});
            break;
        case Item::Case::table:
            body += tableXML(item.rows);
            break;
        case Item::Case::pageBreak:
            body += QLatin1StringView("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
            break;
        }
    }
    // w:sectPr has to be the last child of the body, and inside it the schema puts the header and
    // footer references before the page size and margins.
    QString xml = kDeclaration + QLatin1StringView("<w:document ") + kWordNamespaces +
                  QLatin1StringView("><w:body>") + body + QLatin1StringView("<w:sectPr>");
    // rIdH1 and rIdF1 are resolved through the ids that documentRelationships writes, so both
    // functions need the same flags.
    if (header)
        xml += QLatin1StringView("<w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>");
    if (footer)
        xml += QLatin1StringView("<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/>");
    // Header and footer half an inch from the edge.
    xml += QStringLiteral("<w:pgSz w:w=\"%1\" w:h=\"%2\"/><w:pgMar w:top=\"%3\" w:right=\"%3\" "
                          "w:bottom=\"%3\" w:left=\"%3\" w:header=\"720\" w:footer=\"720\" "
                          "w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
               .arg(kPageWidth)
               .arg(kPageHeight)
               .arg(kMargin);
    return xml;
}

// Targets are relative to the document's folder, so "header1.xml" means word/header1.xml.
QString documentRelationships(bool header, bool footer) {
    QString xml = kDeclaration + kRelationshipsOpen;
    if (header)
        xml += relationship(u"rIdH1", kOfficeRelationshipType + QLatin1StringView("header"),
                            u"header1.xml");
    if (footer)
        xml += relationship(u"rIdF1", kOfficeRelationshipType + QLatin1StringView("footer"),
                            u"footer1.xml");
    // The body does not use this id: readers find the styles by the relationship type. It does not
    // depend on the flags, because make adds styles.xml each time.
    xml += relationship(u"rIdS1", kOfficeRelationshipType + QLatin1StringView("styles"),
                        u"styles.xml");
    return xml + QLatin1StringView("</Relationships>");
}

QString headerOrFooterXML(QLatin1StringView element, const QString& text) {
    return kDeclaration + QLatin1StringView("<w:") + element + QLatin1Char(' ') + kWordNamespaces +
           QLatin1Char('>') + paragraphXML({Run{.text = text}}) + QLatin1StringView("</w:") +
           element + QLatin1Char('>');
}

// The extensions give default types, and parts with a more specific type are overridden by name. A
// part newly added in make needs its type here and a relationship that leads to it.
QString contentTypes(bool header, bool footer) {
    QString xml =
        kDeclaration +
        QLatin1StringView(
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    xml += override(u"/word/document.xml",
                    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document."
                    u"main+xml");
    xml += override(u"/word/styles.xml",
                    u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    xml += override(u"/docProps/app.xml",
                    u"application/vnd.openxmlformats-officedocument.extended-properties+xml");
    xml += override(u"/docProps/core.xml",
                    u"application/vnd.openxmlformats-package.core-properties+xml");
    if (header)
        xml +=
            override(u"/word/header1.xml",
                     u"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
    if (footer)
        xml +=
            override(u"/word/footer1.xml",
                     u"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
    return xml + QLatin1StringView("</Types>");
}

// A reader starts here and follows the types to the main document and the two property parts, with
// targets relative to the package root. The core-properties type has a different base from the
// others, so it is spelled out in full.
QString packageRelationships() {
    return kDeclaration + kRelationshipsOpen +
           relationship(u"rId1", kOfficeRelationshipType + QLatin1StringView("officeDocument"),
                        u"word/document.xml") +
           relationship(u"rId2", kOfficeRelationshipType + QLatin1StringView("extended-properties"),
                        u"docProps/app.xml") +
           relationship(u"rId3",
                        u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                        u"core-properties",
                        u"docProps/core.xml") +
           QLatin1StringView("</Relationships>");
}

// Font sizes are in half-points, so 22 is 11 pt and 30 is 15 pt. Paragraph spacing and indents are
// in twentieths of a point, so 160 is 8 pt and 720 is half an inch; the automatic line height
// counts in 240ths of a line, so 259 is about 1.08 lines.
QString styles() {
    QString borders;
    // The four outer edges, then the lines between rows and between columns. Border width is in
    // eighths of a point: 4 is half a point.
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        borders +=
            QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>")
                .arg(QLatin1StringView(side));
    return kDeclaration +
           QLatin1StringView(
               "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
               "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" "
               "w:hAnsi=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault>"
               "<w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
               "</w:pPrDefault></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
               "<w:name w:val=\"Normal\"/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
               "<w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"240\"/>"
               "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"30\"/></w:rPr>"
               "</w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\">"
               "<w:name w:val=\"List Paragraph\"/><w:basedOn w:val=\"Normal\"/><w:pPr>"
               "<w:ind w:left=\"720\"/></w:pPr></w:style>"
               "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
               "<w:tblPr><w:tblBorders>") +
           borders + QLatin1StringView("</w:tblBorders></w:tblPr></w:style></w:styles>");
}

QString appProperties(std::optional<int> pages) {
    QString xml = kDeclaration +
                  QLatin1StringView("<Properties xmlns=\"http://schemas.openxmlformats.org/"
                                    "officeDocument/2006/extended-properties\"><Application>") +
                  Brand::name + QLatin1StringView("</Application>");
    // Tests for presence, not value: a count of 0 is written, while no count leaves the element
    // out.
    if (pages)
        xml +=
            QLatin1StringView("<Pages>") + QString::number(*pages) + QLatin1StringView("</Pages>");
    return xml + QLatin1StringView("</Properties>");
}

QString coreProperties(const QString& title) {
    return kDeclaration +
           QLatin1StringView("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/"
                             "package/2006/metadata/core-properties\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>") +
           escape(title) + QLatin1StringView("</dc:title><dc:creator>") + Brand::name +
           QLatin1StringView("</dc:creator></cp:coreProperties>");
}

} // namespace

// Covers the fields that the defaulted == compares. has_value() is hashed beside the value because
// an absent colour and an empty one are unequal, yet value_or turns both into an empty string.
size_t qHash(const Run& r, size_t seed) {
    return qHashMulti(seed, r.text, r.bold, r.strike, r.underline, r.color.value_or(QString()),
                      r.color.has_value(), r.highlight.value_or(QString()),
                      r.highlight.has_value());
}

// Runs and rows are hashed whatever the kind, as == compares them too. Each result seeds the next
// step, so their order counts.
size_t qHash(const Item& i, size_t seed) {
    seed = qHashMulti(seed, int(i.kind), i.plainText);
    for (const Run& r : i.runs)
        seed = qHash(r, seed);
    for (const QStringList& row : i.rows)
        seed = qHashMulti(seed, row.size(), row);
    return seed;
}

QString escape(const QString& text) {
    if (!text.contains(u'\r'))
        return escapeXML(text);
    // Word breaks lines with its own element: a carriage return, and the line
    // feed after it, go.
    QString kept;
    kept.reserve(text.size());
    // The ++i steps over a line feed right after a carriage return, so "a\r\nb" becomes "ab"; a
    // line feed elsewhere is kept. In "\r\r\n" the first return goes alone and the second takes
    // the line feed with it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r')
            kept += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return escapeXML(kept);
}

QString paragraphXML(const QList<Run>& runs, const ParagraphStyle& style) {
    QString xml = QStringLiteral("<w:p>");
    // The properties must come before the runs in w:p; with nothing to say, the element is left
    // out.
    if (style.styleId || style.list) {
        xml += QLatin1StringView("<w:pPr>");
        if (style.styleId)
            xml += QLatin1StringView("<w:pStyle w:val=\"") + *style.styleId +
                   QLatin1StringView("\"/>");
        if (style.list)
            xml +=
                QLatin1StringView("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/></w:numPr>");
        xml += QLatin1StringView("</w:pPr>");
    }
    for (const Run& run : runs) {
        // Judged before escaping: a run holding just a carriage return passes and yields an empty
        // w:t. When all runs are skipped, the paragraph is still written, as a blank one.
        if (run.text.isEmpty())
            continue;
        xml += QLatin1StringView("<w:r>");
        QString properties;
        if (run.bold)
            properties += QLatin1StringView("<w:b/>");
        if (run.strike)
            properties += QLatin1StringView("<w:strike/>");
        if (run.underline)
            properties += QLatin1StringView("<w:u w:val=\"single\"/>");
        if (run.color)
            properties +=
                QLatin1StringView("<w:color w:val=\"") + *run.color + QLatin1StringView("\"/>");
        if (run.highlight)
            properties += QLatin1StringView("<w:highlight w:val=\"") + *run.highlight +
                          QLatin1StringView("\"/>");
        if (!properties.isEmpty())
            xml += QLatin1StringView("<w:rPr>") + properties + QLatin1StringView("</w:rPr>");
        // Without xml:space="preserve" the spaces at the ends of a run can be lost, and the runs
        // "one " and "two" would show as "onetwo".
        xml += QLatin1StringView("<w:t xml:space=\"preserve\">") + escape(run.text) +
               QLatin1StringView("</w:t></w:r>");
    }
    return xml + QLatin1StringView("</w:p>");
}

QByteArray make(const QList<Item>& items, const Frame& frame) {
    // An empty string still counts as a header or footer and gets a part with a blank paragraph;
    // an absent value leaves the part out.
    const bool hasHeader = frame.header.has_value();
    const bool hasFooter = frame.footer.has_value();
    // A list keeps the parts in the order they are added, content types first.
    QList<std::pair<QString, QByteArray>> entries;
    const auto add = [&entries](const char* path, const QString& xml) {
        entries.append({QString::fromLatin1(path), xml.toUtf8()});
    };
    add("[Content_Types].xml", contentTypes(hasHeader, hasFooter));
    add("_rels/.rels", packageRelationships());
    add("word/document.xml", documentXML(items, hasHeader, hasFooter));
    add("word/_rels/document.xml.rels", documentRelationships(hasHeader, hasFooter));
    add("word/styles.xml", styles());
    if (frame.header)
        add("word/header1.xml", headerOrFooterXML(QLatin1StringView("hdr"), *frame.header));
    if (frame.footer)
        add("word/footer1.xml", headerOrFooterXML(QLatin1StringView("ftr"), *frame.footer));
    // Both property parts are added unconditionally, since contentTypes and packageRelationships
    // name them in each package.
    add("docProps/app.xml", appProperties(frame.pages));
    add("docProps/core.xml", coreProperties(frame.title));
    return ZipWriter::archive(entries);
}

} // namespace vellumet::DocxWriter
