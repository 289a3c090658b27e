/*
 * Turns a list of sheets into the bytes of an .xlsx archive, building each XML part as text in
 * memory. Small helpers assemble elements and attributes, one function per part puts these
 * together, and make() runs them and hands the named parts to the zip writer. The worksheets share
 * one string table, which fills as their cells are written, so the string part has to be produced
 * after the last worksheet. Sheets are tied together by their 1-based position: the same number
 * gives the relationship id, the file name and the content-type entry. The Value and Cell
 * functions at the end supply construction, equality and hashing, which must stay in step with
 * each other.
 */
#include "xlsx/XLSXWriter.h"

#include "text/Text.h"
#include "xlsx/XStringEscapes.h"
#include "xml/XMLText.h"
#include "zip/ZipWriter.h"

#include <QHash>
#include <charconv>
#include <cmath>
#include <utility>

namespace vellumet::XLSXWriter {

namespace {

constexpr QLatin1StringView kDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// Begins the worksheet parts; the other parts begin with kDeclaration.
constexpr QLatin1StringView
    kStandaloneDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
constexpr QLatin1StringView
    kMainNamespace("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Serves twice: as the namespace of the r: prefix in the workbook part, and as the stem of the
// relationship types that relationship() builds.
constexpr QLatin1StringView
    kRelationshipsNamespace("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// The namespace of the .rels parts themselves, not to be confused with kRelationshipsNamespace,
// which their Type attributes start with.
constexpr QLatin1StringView
    kPackageRelationshipsNamespace("http://schemas.openxmlformats.org/package/2006/relationships");
constexpr QLatin1StringView
    kContentTypesNamespace("http://schemas.openxmlformats.org/package/2006/content-types");

// Whole numbers below this magnitude are written as integers: every one of
// them is exact in a double.
constexpr double kIntegerTextLimit = 1e15;

// The fixed styles part: the four cell formats that Cell::style names.
constexpr QLatin1StringView kStylesBody(
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" applyFill=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" applyNumberFormat=\"1\"/></cellXfs>");

// An element with its attributes (already escaped) and content, in the
// short form when there is no content.
QString element(QLatin1StringView name, const QString& attributes, const QString& content) {
    // Nothing is escaped here: content may be nested markup, so callers pass plain text through
    // escapeXML first.
    const QString open = QLatin1Char('<') + name + attributes;
    if (content.isEmpty())
        return open + QLatin1StringView("/>");
    return open + QLatin1Char('>') + content + QLatin1StringView("</") + name + QLatin1Char('>');
}

// The value is inserted as it is, so text that may hold quotes, ampersands or angle brackets has
// to be escaped by the caller, as workbookXML does for sheet names.
QString attribute(QLatin1StringView name, const QString& value) {
    return QLatin1Char(' ') + name + QLatin1StringView("=\"") + value + QLatin1Char('"');
}

QString attribute(QLatin1StringView name, qsizetype value) {
    return attribute(name, QString::number(value));
}

// Whole numbers as integers, any other as the shortest text that reads back
// as the same double.
QString numberText(double x) {
    // The longest shortest-form double takes 24 characters and an integer below the limit 16 with
    // its sign, so 32 is enough for both branches.
    char out[32];
    // The integer branch keeps round numbers plain: 100000 is written as 100000, where the double
    // overload would choose the shorter 1e+05. The magnitude test has to guard the cast, since
    // converting a double outside the range of long long is undefined. Negative zero passes as an
    // integer and comes out as 0. std::to_chars ignores the locale, so the decimal separator is
    // always a point.
    const std::to_chars_result r =
        x == std::round(x) && std::fabs(x) < kIntegerTextLimit
            ? std::to_chars(out, out + sizeof out, static_cast<long long>(x))
            : std::to_chars(out, out + sizeof out, x);
    // std::to_chars writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(out, r.ptr - out);
}

// Column letters of a 1-based column number: 1 is A, 27 AA.
QString columnLetters(qsizetype n) {
    // Letters come out last first, hence the prepend. There is no zero digit, so 1 is subtracted
    // before both the remainder and the division: 52 gives 51 % 26 = 25, Z, then 51 / 26 = 1, A,
    // making AZ. Zero yields an empty string.
    QString letters;
    for (; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return letters;
}

// The shared-string table of one workbook, in first-use order; equal texts
// (by canonical equivalence) share one entry.
class SharedStrings {
public:
    // Returns the zero-based position that a text cell stores, adding the text when it is new. The
    // lookup uses the canonical form but the entry keeps the spelling met first, so a later text
    // that is merely canonically equal is written with that first spelling.
    qsizetype indexOf(const QString& text) {
        const QString key = text::canonical(text);
        if (const auto at = index_.constFind(key); at != index_.cend())
            return *at;
        // The size before the append is the index the new entry is about to get, so the insert
        // must come before the append.
        index_.insert(key, entries_.size());
        entries_.append(text);
        return entries_.size() - 1;
    }
    const QStringList& entries() const { return entries_; }

private:
    // Canonical text to its position in entries_; the two grow together and nothing is removed, so
    // an index already written into a worksheet stays valid.
    QHash<QString, qsizetype> index_;
    QStringList entries_;
};

// Writes one cell and, for a text, registers it in the string table. A text that is the third
// distinct one, in B2 with style 1, becomes <c r="B2" s="1" t="s"><v>2</v></c>.
QString cellXML(const Cell& cell, const QString& reference, SharedStrings& strings) {
    QString attributes = attribute(QLatin1StringView("r"), reference);
    // The style is a zero-based position among the cellXfs of kStylesBody, so it must lie in 0 to
    // 3: plain, bold, yellow fill, two decimals. Zero is the default and is left out.
    if (cell.style != 0)
        attributes += attribute(QLatin1StringView("s"), cell.style);
    const Value& v = cell.value;
    const QLatin1StringView c("c");
    const QLatin1StringView f("f");
    const QLatin1StringView value("v");
    switch (v.kind()) {
    case Value::Case::text:
        return element(c, attributes + attribute(QLatin1StringView("t"), QStringLiteral("s")),
                       element(value, {}, QString::number(strings.indexOf(v.textValue()))));
    case Value::Case::number:
        return element(c, attributes, element(value, {}, numberText(v.numberValue())));
    // The formula goes before its cached result, the order the format prescribes. The cached
    // number lets a reader show a result without calculating.
    case Value::Case::formula:
        return element(c, attributes,
                       element(f, {}, escapeXML(v.formulaText())) +
                           element(value, {}, numberText(v.numberValue())));
    // The type str marks the cached result as text held in the cell itself; without it the value
    // would be taken for a number. It does not go through the string table.
    case Value::Case::textFormula:
        return element(c, attributes + attribute(QLatin1StringView("t"), QStringLiteral("str")),
                       element(f, {}, escapeXML(v.formulaText())) +
                           element(value, {}, escapeXML(v.textValue())));
    // An empty cell without a style leaves no element at all. Later cells are not shifted by the
    // gap, because each one carries its own reference. With a style the element is kept, so that
    // the formatting shows.
    case Value::Case::empty:
        return cell.style == 0 ? QString() : element(c, attributes, {});
    }
    return {};
}

// Walks the cells row by row, left to right, which also fixes the order in which new texts enter
// the string table. Rows may differ in length, and a row without output still appears as an empty
// row element.
QString worksheetXML(const Sheet& sheet, SharedStrings& strings) {
    QString rows;
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QString rowNumber = QString::number(r + 1);
        QString cells;
        for (qsizetype c = 0; c < sheet.rows[r].size(); ++c)
            cells += cellXML(sheet.rows[r][c], columnLetters(c + 1) + rowNumber, strings);
        rows +=
            element(QLatin1StringView("row"), attribute(QLatin1StringView("r"), rowNumber), cells);
    }
    return kStandaloneDeclaration + element(QLatin1StringView("worksheet"),
                                            attribute(QLatin1StringView("xmlns"), kMainNamespace),
                                            element(QLatin1StringView("sheetData"), {}, rows));
}

// Lists the sheets in their given order. The second sheet gets sheetId 2 and rId2, which
// workbookRelationshipsXML resolves to worksheets/sheet2.xml, the name make() stores it under;
// change the numbering in all of these places together.
QString workbookXML(const QList<Sheet>& sheets) {
    QString list;
    for (qsizetype n = 1; n <= sheets.size(); ++n)
        list += element(QLatin1StringView("sheet"),
                        attribute(QLatin1StringView("name"), escapeXML(sheets[n - 1].name)) +
                            attribute(QLatin1StringView("sheetId"), n) +
                            attribute(QLatin1StringView("r:id"), QStringLiteral("rId%1").arg(n)),
                        {});
    return kDeclaration +
           element(QLatin1StringView("workbook"),
                   attribute(QLatin1StringView("xmlns"), kMainNamespace) +
                       attribute(QLatin1StringView("xmlns:r"), kRelationshipsNamespace),
                   element(QLatin1StringView("sheets"), {}, list));
}

// Neither id nor target is escaped, so both must be free of markup characters, as the fixed texts
// and numbers passed here are.
QString relationship(const QString& id, QLatin1StringView type, const QString& target) {
    return element(QLatin1StringView("Relationship"),
                   attribute(QLatin1StringView("Id"), id) +
                       attribute(QLatin1StringView("Type"),
                                 kRelationshipsNamespace + QLatin1Char('/') + type) +
                       attribute(QLatin1StringView("Target"), target),
                   {});
}

QString relationshipsXML(const QString& relationships) {
    return kDeclaration +
           element(QLatin1StringView("Relationships"),
                   attribute(QLatin1StringView("xmlns"), kPackageRelationshipsNamespace),
                   relationships);
}

// Targets are relative to the folder of the workbook part, so worksheets/sheet1.xml means
// xl/worksheets/sheet1.xml in the archive.
QString workbookRelationshipsXML(qsizetype sheetCount) {
    QString list;
    for (qsizetype n = 1; n <= sheetCount; ++n)
        list += relationship(QStringLiteral("rId%1").arg(n), QLatin1StringView("worksheet"),
                             QStringLiteral("worksheets/sheet%1.xml").arg(n));
    // The ids end in a letter so that they cannot collide with the numbered ids of the sheets,
    // however many there are.
    list += relationship(QStringLiteral("rIdS"), QLatin1StringView("styles"),
                         QStringLiteral("styles.xml"));
    list += relationship(QStringLiteral("rIdT"), QLatin1StringView("sharedStrings"),
                         QStringLiteral("sharedStrings.xml"));
    return relationshipsXML(list);
}

// The entry point of the package: a reader starts from this relationship to find the workbook
// part.
QString packageRelationshipsXML() {
    return relationshipsXML(relationship(QStringLiteral("rId1"),
                                         QLatin1StringView("officeDocument"),
                                         QStringLiteral("xl/workbook.xml")));
}

// One content-type rule; kind and keyName go in pairs, Default with Extension and Override with
// PartName.
QString contentType(QLatin1StringView kind, QLatin1StringView keyName, const QString& key,
                    const QString& type) {
    return element(kind,
                   attribute(keyName, key) + attribute(QLatin1StringView("ContentType"), type), {});
}

QString contentTypesXML(qsizetype sheetCount) {
    const QLatin1StringView def("Default");
    const QLatin1StringView extension("Extension");
    const QLatin1StringView over("Override");
    const QLatin1StringView part("PartName");
    const QString spreadsheet =
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");
    // The defaults go by file extension and the overrides by part. Without its override an XML
    // part would count as plain application/xml. Part names here start with a slash, while the
    // archive entries in make() do not.
    QString types =
        contentType(def, extension, QStringLiteral("rels"),
                    QStringLiteral("application/vnd.openxmlformats-package.relationships+xml")) +
        contentType(def, extension, QStringLiteral("xml"), QStringLiteral("application/xml")) +
        contentType(over, part, QStringLiteral("/xl/workbook.xml"),
                    spreadsheet + QLatin1StringView("sheet.main+xml")) +
        contentType(over, part, QStringLiteral("/xl/styles.xml"),
                    spreadsheet + QLatin1StringView("styles+xml")) +
        contentType(over, part, QStringLiteral("/xl/sharedStrings.xml"),
                    spreadsheet + QLatin1StringView("sharedStrings+xml"));
    for (qsizetype n = 1; n <= sheetCount; ++n)
        types += contentType(over, part, QStringLiteral("/xl/worksheets/sheet%1.xml").arg(n),
                             spreadsheet + QLatin1StringView("worksheet+xml"));
    return kDeclaration + element(QLatin1StringView("Types"),
                                  attribute(QLatin1StringView("xmlns"), kContentTypesNamespace),
                                  types);
}

// The formats refer to fonts and fills by zero-based position, so fillId 2 is the third fill, the
// yellow one. Reordering entries in kStylesBody changes what existing style numbers mean.
QString stylesXML() {
    return kDeclaration + element(QLatin1StringView("styleSheet"),
                                  attribute(QLatin1StringView("xmlns"), kMainNamespace),
                                  kStylesBody);
}

// Entries must be written in table order, since cells refer to them by position. XStringEscapes is
// applied before the XML escaping, and xml:space keeps leading and trailing blanks from being
// dropped.
QString sharedStringsXML(const QStringList& entries) {
    QString list;
    for (const QString& entry : entries)
        list +=
            element(QLatin1StringView("si"), {},
                    element(QLatin1StringView("t"),
                            attribute(QLatin1StringView("xml:space"), QStringLiteral("preserve")),
                            escapeXML(XStringEscapes::escaped(entry))));
    return kDeclaration + element(QLatin1StringView("sst"),
                                  attribute(QLatin1StringView("xmlns"), kMainNamespace) +
                                      attribute(QLatin1StringView("count"), entries.size()) +
                                      attribute(QLatin1StringView("uniqueCount"), entries.size()),
                                  list);
}

} // namespace

// An empty text becomes the empty case, so it equals Value::empty() and, when unstyled, writes no
// cell.
Value::Value(const QString& text) : kind_(text.isEmpty() ? Case::empty : Case::text), text_(text) {}

// The bytes are taken as UTF-8; a null pointer gives an empty QString and so an empty value.
Value::Value(const char* text) : Value(QString::fromUtf8(text)) {}

// An int is exact in a double, so Value(3) equals Value(3.0). The overload also keeps a literal 0
// from being ambiguous between the double and the pointer constructors.
Value::Value(int number) : Value(double(number)) {}

Value::Value(double number) : kind_(Case::number), number_(number) {}

// The cached number is stored as given; nothing here calculates the formula or checks that the two
// agree.
Value Value::formula(const QString& formula, double cached) {
    Value v;
    v.kind_ = Case::formula;
    v.formula_ = formula;
    v.number_ = cached;
    return v;
}

// Unlike the text constructor, this keeps its case when the cached text is empty.
Value Value::textFormula(const QString& formula, const QString& cached) {
    Value v;
    v.kind_ = Case::textFormula;
    v.formula_ = formula;
    v.text_ = cached;
    return v;
}

Value Value::empty() {
    return Value();
}

// Values of different cases are unequal even if they would show the same: the number 3 differs
// from a formula whose cached result is 3. Cached results take part in the comparison. A change
// here needs the same change in qHash.
bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Value::Case::text:
        return text::canonicallyEqual(a.text_, b.text_);
    case Value::Case::number:
        return a.number_ == b.number_;
    case Value::Case::formula:
        return text::canonicallyEqual(a.formula_, b.formula_) && a.number_ == b.number_;
    case Value::Case::textFormula:
        return text::canonicallyEqual(a.formula_, b.formula_) &&
               text::canonicallyEqual(a.text_, b.text_);
    case Value::Case::empty:
        return true;
    }
    return false;
}

// Equal values must hash alike, so texts are hashed in canonical form, matching the canonical
// comparison in operator==, and each case mixes in the same fields that are compared there.
size_t qHash(const Value& v, size_t seed) {
    // -0 hashes as 0, since the two are equal.
    const double number = v.numberValue() == 0 ? 0.0 : v.numberValue();
    switch (v.kind()) {
    case Value::Case::text:
        return qHashMulti(seed, int(v.kind()), text::canonical(v.textValue()));
    case Value::Case::number:
        return qHashMulti(seed, int(v.kind()), number);
    case Value::Case::formula:
        return qHashMulti(seed, int(v.kind()), text::canonical(v.formulaText()), number);
    case Value::Case::textFormula:
        return qHashMulti(seed, int(v.kind()), text::canonical(v.formulaText()),
                          text::canonical(v.textValue()));
    case Value::Case::empty:
        break;
    }
    return qHashMulti(seed, int(v.kind()));
}

size_t qHash(const Cell& c, size_t seed) {
    return qHashMulti(seed, c.value, c.style);
}

// Wraps plain values as cells with the default style 0, keeping the length of each row.
Sheet Sheet::ofValues(const QString& name, const QList<QList<Value>>& rows) {
    Sheet sheet{.name = name, .rows = {}};
    sheet.rows.reserve(rows.size());
    for (const QList<Value>& row : rows) {
        // The reference is used only until the next row is added, as growing the list could move
        // its elements.
        QList<Cell>& cells = sheet.rows.emplaceBack();
        cells.reserve(row.size());
        for (const Value& v : row)
            cells.append({.value = v, .style = 0});
    }
    return sheet;
}

QByteArray make(const QList<Sheet>& sheets) {
    // The worksheets fill the shared-string table, so they are written first.
    SharedStrings strings;
    // Held as UTF-8 until the string table is complete; position n - 1 becomes the part sheet n.
    QList<QByteArray> worksheets;
    for (const Sheet& sheet : sheets)
        worksheets.append(worksheetXML(sheet, strings).toUtf8());

    // By now the string table holds the texts of all sheets. These names have to match the
    // relationship targets and the content-type entries exactly, or a reader cannot find the
    // parts.
    QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"), contentTypesXML(sheets.size()).toUtf8()},
        {QStringLiteral("_rels/.rels"), packageRelationshipsXML().toUtf8()},
        {QStringLiteral("xl/workbook.xml"), workbookXML(sheets).toUtf8()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         workbookRelationshipsXML(sheets.size()).toUtf8()},
        {QStringLiteral("xl/styles.xml"), stylesXML().toUtf8()},
        {QStringLiteral("xl/sharedStrings.xml"), sharedStringsXML(strings.entries()).toUtf8()},
    };
    for (qsizetype n = 1; n <= worksheets.size(); ++n)
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), worksheets[n - 1]});
    return ZipWriter::archive(parts);
}

} // namespace vellumet::XLSXWriter
