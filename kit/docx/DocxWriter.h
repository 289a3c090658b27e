#pragma once

// Writing minimal Word documents (.docx): paragraphs of styled runs,
// headings, list items, simple tables and page breaks, with an optional
// one-line header and footer, a page count and a title. The package is built
// in memory and zipped deterministically, so equal input gives equal bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vellumet::DocxWriter {

// One run of text with direct formatting.
struct Run {
    QString text;
    bool bold = false;
    bool strike = false;
    bool underline = false;
    std::optional<QString> color;     // six hexadecimal digits
    std::optional<QString> highlight; // a highlight colour name, such as "yellow"

    friend bool operator==(const Run&, const Run&) = default;
};

size_t qHash(const Run& r, size_t seed = 0);

// One block of the body.
struct Item {
    enum class Case { paragraph, heading, listItem, table, pageBreak };

    Case kind = Case::pageBreak;
    QList<Run> runs;         // paragraph
    QString plainText;       // heading and listItem
    QList<QStringList> rows; // table: each row's cell texts; as wide as the text, in equal columns

    static Item paragraph(QList<Run> runs) { return {Case::paragraph, std::move(runs), {}, {}}; }
    static Item heading(QString text) { return {Case::heading, {}, std::move(text), {}}; }
    static Item listItem(QString text) { return {Case::listItem, {}, std::move(text), {}}; }
    static Item table(QList<QStringList> rows) { return {Case::table, {}, {}, std::move(rows)}; }
    static Item pageBreak() { return {Case::pageBreak, {}, {}, {}}; }
    // A paragraph of one plain run.
    static Item text(QString text) { return paragraph({Run{.text = std::move(text)}}); }

    friend bool operator==(const Item&, const Item&) = default;
};

size_t qHash(const Item& i, size_t seed = 0);

// The text made safe for XML character data and attribute values: & < > and
// the double quote become entity references; a carriage return (with the
// line feed that follows it), every other control character but the tab and
// the line feed, and every code point XML 1.0 cannot carry (U+FFFE, U+FFFF,
// unpaired surrogates) are dropped.
QString escape(const QString& text);

// The paragraph properties of one w:p element.
struct ParagraphStyle {
    std::optional<QString> styleId; // written as given
    bool list = false;              // numbering properties

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// One w:p element. Runs with empty text are left out. A list paragraph
// carries numbering id 0, which no list defines, so it shows indented
// without a bullet.
QString paragraphXML(const QList<Run>& runs, const ParagraphStyle& style = {});

// What surrounds the body of a package.
struct Frame {
    std::optional<QString> header; // one line on every page
    std::optional<QString> footer; // one line on every page
    std::optional<int> pages;      // recorded in the extended properties
    QString title;                 // recorded in the core properties

    friend bool operator==(const Frame&, const Frame&) = default;
};

// The bytes of a .docx package holding `items`, US Letter with one-inch
// margins, in `frame`; the creator is the product. Never fails.
QByteArray make(const QList<Item>& items, const Frame& frame);

} // namespace vellumet::DocxWriter
