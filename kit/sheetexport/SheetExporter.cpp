/*
 * Turns a finished SheetComparison into a CSV text with one record per change, and into a styled
 * report that is returned as text or laid out as a PDF. The CSV path walks the flat change list
 * and passes each field through csvField. The report path goes through buildReport, which fills a
 * ReportBuilder with title, workbooks, notes, summary and sheet lines, then follows each sheet's
 * changeIDs into the change list. The builder keeps a lower bound of the report's height, so
 * building stops adding changes once the page cap is surely passed. ChangeSpans carries the change
 * positions and the number left out from there to the cut notice of the PDF.
 */
#include "sheetexport/SheetExporter.h"

#include "base/Brand.h"
#include "base/Quoted.h"
#include "styledtext/DateText.h"
#include "styledtext/ReportStyle.h"
#include "workbook/CellNumbers.h"

#include <QChar>
#include <QStringList>

namespace vellumet::SheetExporter {

namespace {

// --- Change list --------------------------------------------------------------

constexpr QLatin1StringView kCSVHeader("Change,Sheet,Kind,Original cell,Revised cell,Original "
                                       "value,Revised value,Original formula,Revised "
                                       "formula,Detail");
// Ends the header and each record, the last one included. Line breaks inside a field are kept
// apart from it by the quotes csvField adds.
constexpr QLatin1StringView kLineEnd("\r\n");

// Shared by the CSV's Kind column and the report's change headings, so both name a change alike,
// for example "Value changed (formula too)".
QString kindText(const SheetChange& change) {
    return label(change.kind) +
           (change.formulaAlsoChanged ? QStringLiteral(" (formula too)") : QString());
}

// Formulas are held without their equals sign, so it is put back here. An absent formula stays
// absent and gives an empty field instead of a lone "=". The added sign makes csvField guard the
// text: SUM(B2:B9) ends up as '=SUM(B2:B9).
std::optional<QString> formulaField(const std::optional<QString>& formula) {
    if (!formula)
        return std::nullopt;
    return u'=' + *formula;
}

// Only an absent style reads as plain; a style that is present but empty stays empty.
QString styleOrPlain(const std::optional<QString>& style) {
    return style.value_or(QStringLiteral("plain"));
}

// A format change gets its detail from its two styles, such as "plain → bold", and its own detail
// text is not used. Other kinds give their detail, or an empty field without one.
QString detailField(const SheetChange& change) {
    if (change.kind == SheetChangeKind::formatChanged)
        return styleOrPlain(change.oldStyle) + QStringLiteral(" \u2192 ") +
               styleOrPlain(change.newStyle);
    return change.detail.value_or(QString());
}

void appendCSVLine(QString& out, const SheetChange& change) {
    // The order must match the columns of kCSVHeader, ten on both sides. Ids count from 0 and are
    // shown from 1, as in the report's headings, so change 0 is number 1 in both. Widening to
    // qint64 before adding keeps the largest int from overflowing.
    const std::optional<QString> fields[] = {
        QString::number(qint64(change.id) + 1),
        change.sheet,
        kindText(change),
        change.oldAddress,
        change.newAddress,
        change.oldValue,
        change.newValue,
        formulaField(change.oldFormula),
        formulaField(change.newFormula),
        detailField(change),
    };
    bool first = true;
    for (const std::optional<QString>& field : fields) {
        if (!first)
            out += u',';
        first = false;
        // An absent value still takes its place between two commas, which keeps the later fields
        // under their headers.
        out += csvField(field);
    }
    out += kLineEnd;
}

// A spreadsheet application runs a field starting with one of these as a
// formula, or drops the character and runs what follows.
bool startsFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' ||
           c == QChar(0);
}

// A leading "-" is harmless only when the whole field is a number: "-1+1"
// and "-2+3+cmd|…" are formulas to a spreadsheet application.
bool needsGuard(const QString& text) {
    // The test for empty text comes first because text[0] needs a character to read.
    if (text.isEmpty() || !startsFormula(text[0]))
        return false;
    // Only the minus sign gets the number exemption: "+5" is guarded although it is a number,
    // while a negative number that parseNumber accepts as a whole stays usable as one.
    return text[0] != u'-' || !parseNumber(text).has_value();
}

// These four characters would otherwise end the field or record early, or be read as quoting.
// Spaces need no quotes.
bool needsQuotes(const QString& text) {
    for (const QChar c : text)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

// --- Report -------------------------------------------------------------------

using ReportStyle::Colours;
using ReportStyle::heading;
using ReportStyle::styled;

// The old and new texts of a change keep less space after them than the
// report's other paragraphs, as they belong to the heading above.
constexpr double kComparisonSpacing = 1;
// The indent of everything said about one change, in points.
constexpr double kChangeIndent = 18;
constexpr double kSheetLineIndent = 6;
// A line of text is never shorter than this fraction of its font size, in
// any typeface: the report's height is at least its paragraphs' spacing
// before plus one such line each, which tells when the page cap is passed
// for certain.
constexpr double kMinLineHeightPerPoint = 0.5;

// Leaves the paragraph style unset. Runs made with this follow a first run that carries the indent
// and spacing for the whole paragraph.
TextAttributes fontOnly(const Font& font) {
    TextAttributes a;
    a.font = font;
    return a;
}

// A line break inside a cell text stays a break inside its paragraph, so a
// cell can neither start a paragraph of its own nor lose the indent.
QString oneParagraph(QString text) {
    // The size is read anew on each pass, as removing the second half of a CR LF pair shortens the
    // text. The pair thus becomes one separator: "a\r\nb" shows as two lines, whereas "a\n\nb"
    // keeps its blank line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            text.remove(i + 1, 1);
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator)
            text[i] = QChar::LineSeparator;
    }
    return text;
}

// Absent and empty texts look the same here, so neither side of a comparison is ever blank.
QString shownOrEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("(empty)");
}

QString plural(qsizetype n, const QString& singular, const QString& plural) {
    return QString::number(n) + u' ' + (n == 1 ? singular : plural);
}

// The report as it is built, and how tall it is at least.
class ReportBuilder {
public:
    // The cap is the text height of all allowed pages together, in the same unit as the floor that
    // account adds up.
    explicit ReportBuilder(int maxPages) : capHeight_(maxPages * PdfPages::kTextHeight) {}

    // The line break that ends the paragraph is added here, so callers pass text without one.
    // Inner breaks must already have gone through oneParagraph, or the text would split into
    // paragraphs that account counts as one.
    void paragraph(const QString& text, const TextAttributes& attributes) {
        text_.append(text + u'\n', attributes);
        account(attributes);
    }
    // A paragraph of runs: its style is the first run's.
    void runs(const StyledText& paragraph) {
        // The caller's last run must end with a line break, as comparisonLine's does; otherwise
        // the next paragraph would join this one.
        text_.append(paragraph);
        if (!paragraph.runs().isEmpty())
            account(paragraph.runs().first().attributes);
    }
    // Whatever follows would start past the last page for certain.
    bool beyondCap() const { return floor_ > capHeight_; }
    qsizetype length() const { return text_.length(); }
    // Moves the text out, so this must be the last call on the builder. A length needed for the
    // spans has to be read before it.
    StyledText take() { return std::move(text_); }

private:
    // Adds the least height a paragraph can take: 14 points of space before it and a 14 point font
    // give 14 + 0.5 × 14 = 21. Wrapped lines, inner breaks and space after are left out on
    // purpose. The sum must never exceed the real height, or changes that still fit would be
    // dropped.
    void account(const TextAttributes& a) {
        const ParagraphStyle style = a.paragraph.value_or(ParagraphStyle());
        floor_ += style.spacingBefore + kMinLineHeightPerPoint * a.font.value_or(Font()).size;
    }

    StyledText text_;
    double floor_ = 0;
    double capHeight_;
};

// The three ways the old and new texts of a change are shown.
enum class Comparing { value, format, formula };

// Builds one paragraph: muted label, old text struck through in red, arrow, new text underlined in
// blue, line break. The label must come first, since ReportBuilder::runs takes the paragraph's
// style and height from the first run.
StyledText comparisonLine(Comparing what, const QString& old, const QString& new_,
                          const Colours& c) {
    const bool formula = what == Comparing::formula;
    const Font changed = formula ? Font::monospaced(9.5, Font::Weight::semibold) : Font::bold(10);
    const Font plain = formula ? Font::monospaced(9.5) : Font::system(10);
    // Indexed by the value of Comparing, so the order here must follow that enum: value, format,
    // formula.
    static const QString labels[] = {QStringLiteral("Value: "), QStringLiteral("Format: "),
                                     QStringLiteral("Formula: ")};

    StyledText line;
    TextAttributes label = styled(Font::system(9.5), c.muted, kComparisonSpacing, kChangeIndent);
    label.paragraph->spacingAfter = kComparisonSpacing;
    line.append(labels[int(what)], label);
    TextAttributes deleted = fontOnly(changed);
    deleted.foreground = c.red;
    deleted.strikethrough = true;
    line.append(oneParagraph(old), deleted);
    TextAttributes arrow = fontOnly(plain);
    arrow.foreground = c.muted;
    line.append(QStringLiteral("  \u2192  "), arrow);
    TextAttributes inserted = fontOnly(changed);
    inserted.foreground = c.blue;
    inserted.underline = true;
    line.append(oneParagraph(new_), inserted);
    line.append(QStringLiteral("\n"), fontOnly(plain));
    return line;
}

// Unlike shownOrEmpty, this tests only whether a formula is present; a present but empty one shows
// as "=".
QString formulaOrEmpty(const std::optional<QString>& formula) {
    return formula ? u'=' + *formula : QStringLiteral("(empty)");
}

StyledText valueLine(const SheetChange& change, const Colours& c) {
    return comparisonLine(Comparing::value, shownOrEmpty(change.oldValue),
                          shownOrEmpty(change.newValue), c);
}

StyledText formulaLine(const SheetChange& change, const Colours& c) {
    return comparisonLine(Comparing::formula, formulaOrEmpty(change.oldFormula),
                          formulaOrEmpty(change.newFormula), c);
}

// An absent style means plain formatting and says so, while a present but empty one shows as
// "(empty)".
StyledText formatLine(const SheetChange& change, const Colours& c) {
    const auto shown = [](const std::optional<QString>& style) {
        return style ? shownOrEmpty(style) : QStringLiteral("plain");
    };
    return comparisonLine(Comparing::format, shown(change.oldStyle), shown(change.newStyle), c);
}

QString workbookLine(const QString& side, const Workbook& workbook) {
    return side + QStringLiteral(": ") + workbook.name + QStringLiteral(" (") +
           label(workbook.format) + QStringLiteral(", ") + workbook.summary() + u')';
}

// The numbers after the colon need not add up to the total, because a change may count under two
// headings. With total, values and formulas all 1, the text is "1 change: 1 changed value, 1
// formula change."
QString countsParagraph(const SheetCounts& counts) {
    if (counts.total < 1)
        return QStringLiteral("No differences found.");
    return plural(counts.total, QStringLiteral("change"), QStringLiteral("changes")) +
           QStringLiteral(": ") + countsLine(counts) + u'.';
}

// At most one status is shown, so an old name appears only for a matched sheet. The name and key
// go in as they are, and the caller passes the whole line through oneParagraph.
QString sheetLine(const SheetDiff& sheet) {
    QString status;
    if (sheet.status == SheetDiff::Status::added)
        status = QStringLiteral(" (new sheet)");
    else if (sheet.status == SheetDiff::Status::removed)
        status = QStringLiteral(" (removed)");
    else if (sheet.renamedFrom)
        status = QStringLiteral(" (was ") + quoted(*sheet.renamedFrom) + QChar(u')');
    const qsizetype n = sheet.changeIDs.size();
    const QString count = n == 0 ? QStringLiteral("no changes")
                                 : plural(n, QStringLiteral("change"), QStringLiteral("changes"));
    const std::optional<QString> key = sheet.keyName();
    const QString keyText =
        key ? QStringLiteral(" \u00B7 rows matched by ") + quoted(*key) : QString();
    return QStringLiteral("\u2022 ") + sheet.name + status + QStringLiteral(": ") + count + keyText;
}

// With id 4 and address B3 this gives "#5  B3  Value changed". A change without an address leaves
// out its gap as well, so the number and the kind stay two spaces apart.
QString changeHeading(const SheetChange& change) {
    const QString address = change.address();
    return u'#' + QString::number(qint64(change.id) + 1) + QStringLiteral("  ") +
           (address.isEmpty() ? QString() : address + QStringLiteral("  ")) + kindText(change);
}

void appendChange(ReportBuilder& report, const SheetChange& change, const Colours& c) {
    report.paragraph(oneParagraph(changeHeading(change)), heading(Font::bold(10), c.ink, 6));
    switch (change.kind) {
    // Here the value is the same on both sides, so the revised one stands for both. It is shown so
    // that the reader sees the new formula made no difference to the result.
    case SheetChangeKind::formulaChanged:
        report.runs(formulaLine(change, c));
        report.paragraph(QStringLiteral("Value unchanged: ") +
                             oneParagraph(change.newValue.value_or(QString())),
                         styled(Font::system(9.5), c.muted, 0, kChangeIndent));
        break;
    case SheetChangeKind::formatChanged:
        report.runs(formatLine(change, c));
        break;
    case SheetChangeKind::valueChanged:
    case SheetChangeKind::cellAdded:
    case SheetChangeKind::cellRemoved:
        report.runs(valueLine(change, c));
        // Both formulas appear only when they differ. Otherwise the one formula is given as
        // context, taken from the revised cell if it has one and else from the original, as for a
        // cleared cell.
        if (change.formulaAlsoChanged)
            report.runs(formulaLine(change, c));
        else if (change.newFormula || change.oldFormula)
            report.paragraph(
                QStringLiteral("Formula (unchanged): =") +
                    oneParagraph(change.newFormula ? *change.newFormula : *change.oldFormula),
                styled(Font::system(9.5), c.muted, 0, kChangeIndent));
        break;
    // Rows, columns and sheets have no cell texts to compare. Without a detail, the heading stands
    // alone.
    default:
        if (change.detail)
            report.paragraph(oneParagraph(*change.detail),
                             styled(Font::system(9.5), c.ink, 0, kChangeIndent));
        break;
    }
}

// Every sheet with changes: its heading, then each of its changes. Stops
// once whatever follows would lie past the page cap for certain; the spans
// count the changes left out.
void appendChanges(ReportBuilder& report, const SheetComparison& comparison, const Colours& c,
                   ReportStyle::ChangeSpans& spans) {
    const QList<SheetChange>& changes = comparison.changes();
    for (const SheetDiff& sheet : comparison.sheets()) {
        if (sheet.changeIDs.isEmpty())
            continue;
        // A sheet that starts past the cap gets no heading, and all its changes are counted as
        // left out in one step.
        if (report.beyondCap()) {
            spans.notReached += int(sheet.changeIDs.size());
            continue;
        }
        report.paragraph(QStringLiteral("Sheet ") + quoted(oneParagraph(sheet.name)),
                         heading(Font::bold(14), c.ink, 14));
        for (const int id : sheet.changeIDs) {
            // Checked before each change, as the cap may be passed in the middle of a sheet. The
            // loop goes on only to count: if the second of five changes passes the cap, two starts
            // are recorded and notReached grows by 3.
            if (report.beyondCap()) {
                ++spans.notReached;
                continue;
            }
            // Recorded before the change is appended, so the position is that of the first
            // character of its heading.
            spans.starts.append(report.length());
            // An id serves directly as an index, which relies on change i having id i.
            appendChange(report, changes[id], c);
        }
    }
    // Marks where the last change ends, so the closing note that follows does not count as part of
    // one.
    spans.end = report.length();
}

// Adds to spans without clearing it, so each call needs a fresh one. Texts that come from the
// workbooks pass through oneParagraph before they enter the report.
StyledText buildReport(const SheetComparison& comparison, int maxPages,
                       ReportStyle::ChangeSpans& spans) {
    const Colours c;
    ReportBuilder report(maxPages);
    report.paragraph(Brand::name + QStringLiteral(" spreadsheet change report"),
                     styled(Font::bold(20), c.ink, 0));
    report.paragraph(oneParagraph(workbookLine(QStringLiteral("Original"), comparison.old())),
                     styled(Font::system(10), c.muted, 4));
    report.paragraph(oneParagraph(workbookLine(QStringLiteral("Revised"), comparison.new_())),
                     styled(Font::system(10), c.muted, 0));
    report.paragraph(QStringLiteral("Compared ") + dateText(comparison.date()) +
                         QStringLiteral(" on this computer. ") + optionsLine(comparison.options()),
                     styled(Font::system(10), c.muted, 0));

    const TextAttributes note = styled(Font::system(9.5), c.red, 2);
    for (const QString& n : comparison.old().notes)
        report.paragraph(QStringLiteral("Original: ") + oneParagraph(n), note);
    for (const QString& n : comparison.new_().notes)
        report.paragraph(QStringLiteral("Revised: ") + oneParagraph(n), note);

    report.paragraph(QStringLiteral("Summary"), styled(Font::bold(14), c.ink, 14));
    report.paragraph(countsParagraph(comparison.counts()), styled(Font::system(10), c.ink, 0));
    // A workbook with very many sheets can pass the cap in this list already. The remaining lines
    // are then skipped, and appendChanges counts every change as not reached.
    for (const SheetDiff& sheet : comparison.sheets())
        if (!report.beyondCap())
            report.paragraph(oneParagraph(sheetLine(sheet)),
                             styled(Font::system(10), c.muted, 0, kSheetLineIndent));

    appendChanges(report, comparison, c, spans);

    // Appended even when the cap is passed, so the text ends with this note whether or not changes
    // were left out.
    report.paragraph(QStringLiteral("Cell values and formulas as saved in the files. Charts, "
                                    "comments, macros and pivot tables aren\u2019t compared. "
                                    "Check important changes against the workbooks themselves."),
                     styled(Font::system(8.5), c.muted, 16));
    return report.take();
}

} // namespace

// Absent and empty values both give an empty field. The guard goes on before the quotes so that it
// becomes part of the field's content: =SUM(A1,B1) first turns into '=SUM(A1,B1) and then, for its
// comma, into "'=SUM(A1,B1)".
QString csvField(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return QString();
    QString text = needsGuard(*value) ? u'\'' + *value : *value;
    if (!needsQuotes(text))
        return text;
    // Inner quotes are doubled before the outer pair is added; the other way round, the enclosing
    // quotes would be doubled too.
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// The header is written even when there are no changes. The caller chooses the encoding, which
// must be able to hold the arrow used in the Detail column as well as the cell texts.
QString csv(const SheetComparison& comparison) {
    QString out = kCSVHeader + kLineEnd;
    for (const SheetChange& change : comparison.changes())
        appendCSVLine(out, change);
    return out;
}

// Names only the settings that are in force, and formulas only when they are not compared. With no
// tolerance, formulas off and case ignored, the line is "Formulas not compared; case ignored." If
// nothing applies, it is empty.
QString optionsLine(const SheetCompareOptions& options) {
    QStringList parts;
    if (options.tolerance > 0)
        parts.append(QStringLiteral("number differences up to ") + numberText(options.tolerance) +
                     QStringLiteral(" ignored"));
    if (!options.compareFormulas)
        parts.append(QStringLiteral("formulas not compared"));
    if (options.compareFormats)
        parts.append(QStringLiteral("formats compared"));
    if (options.ignoreCase)
        parts.append(QStringLiteral("case ignored"));
    if (options.ignoreSpacing)
        parts.append(QStringLiteral("extra spaces ignored"));
    if (parts.isEmpty())
        return QString();
    QString line = parts.join(QStringLiteral("; ")) + u'.';
    // Reading the first character relies on the early return for an empty list. The parts are
    // written in lower case because any of them may come first.
    line[0] = line[0].toUpper();
    return line;
}

QString countsLine(const SheetCounts& counts) {
    // The order here is the order in the text. The strings are read as Latin-1, so a character
    // outside that set would come out wrong.
    const struct {
        int n;
        const char* singular;
        const char* plural;
    } parts[] = {
        {counts.values, "changed value", "changed values"},
        {counts.formulas, "formula change", "formula changes"},
        {counts.added, "cell filled in", "cells filled in"},
        {counts.removed, "cell cleared", "cells cleared"},
        {counts.rowsInserted, "row inserted", "rows inserted"},
        {counts.rowsDeleted, "row deleted", "rows deleted"},
        {counts.rowsMoved, "row moved", "rows moved"},
        {counts.columns, "column inserted or deleted", "columns inserted or deleted"},
        {counts.sheets, "sheet added or removed", "sheets added or removed"},
        {counts.formats, "format change", "format changes"},
    };
    QStringList out;
    // Zero counts are skipped, so a comparison without changes gives an empty text;
    // countsParagraph handles that case before calling this.
    for (const auto& p : parts)
        if (p.n >= 1)
            out.append(plural(p.n, QString::fromLatin1(p.singular), QString::fromLatin1(p.plural)));
    return out.join(QStringLiteral(", "));
}

// The page cap limits this text too, although no pages are laid out. The spans are dropped, so the
// result does not say how many changes were left out.
StyledText reportText(const SheetComparison& comparison, int maxPages) {
    ReportStyle::ChangeSpans spans;
    return buildReport(comparison, maxPages, spans);
}

QByteArray reportPDF(const SheetComparison& comparison, int maxPages) {
    return reportFile(comparison, maxPages).pdf;
}

// Builds the text once and uses it for both the PDF and the search for characters without a font,
// so the two results describe the same report.
PdfPages::ReportFile reportFile(const SheetComparison& comparison, int maxPages) {
    ReportStyle::ChangeSpans spans;
    const StyledText text = buildReport(comparison, maxPages, spans);
    const QString title = Brand::name + QStringLiteral(" change report: ") + comparison.new_().name;
    return {.pdf = PdfPages::pdf(
                text, title,
                [&spans](qsizetype cut, int cap) {
                    // The spans are captured by reference and were filled by buildReport before
                    // the layout starts. The cut is a position in the report text, the same
                    // measure as the recorded starts, which lets missing work out the changes that
                    // did not make it.
                    return ReportStyle::reportCutNotice(spans.missing(cut), cap);
                },
                maxPages),
            .withoutFont = PdfPages::charactersWithoutFont(text, title)};
}

} // namespace vellumet::SheetExporter
