/*
 * Writes the change report as one styled text and hands it on for PDF output. The text runs from
 * title and document lines through the summary to the number list and every change, leaving out
 * the last two when they would have nothing to show. While the changes are written, their start
 * positions are recorded in a ChangeSpans, which later tells the PDF notice how many changes a
 * page limit cut off. The positions are therefore valid only for the very text they were recorded
 * with.
 */
#include "base/Brand.h"
#include "redline/Exporter.h"
#include "redline/RedlineParagraph.h"
#include "redline/RedlineStyle.h"

#include <QHash>

namespace vellumet::Exporter {

namespace {

using ReportStyle::styled;

// The size of the redline paragraphs under "Every change".
constexpr double kRedlineSize = 10;

// The shared report colours and the background of changed numbers.
struct Colours : ReportStyle::Colours {
    Color amber = RedlineStyle::color(RedlineStyle::numberHex);
};

// Adds a plain "s" to the end of the noun for every count but 1, so 0 gives "0 changes". Pass only
// nouns or phrases whose last word forms its plural that way.
QString plural(int n, const QString& noun) {
    return QString::number(n) + u' ' + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

QString documentLine(const QString& side, const ExtractedDocument& document) {
    return side + QStringLiteral(": ") + document.name + QStringLiteral(" (") +
           label(document.format) + QStringLiteral(", ") + pageCountText(document) +
           QStringLiteral(")\n");
}

// Prefers the new place, so only a change without one is located by its old place. With neither,
// the result is an empty string.
QString shortLocationOf(const Change& change) {
    if (change.new_)
        return change.new_->shortLocation();
    if (change.old)
        return change.old->shortLocation();
    return {};
}

// Writes one line per number change, so a change with three of them gives three lines under the
// same "#" number and a change with none gives no line. The caller checks that there is at least
// one, since the heading is written regardless.
void appendNumbers(StyledText& out, const Comparison& comparison, const Colours& c) {
    out.append(QStringLiteral("Numbers, dates and amounts\n"), styled(Font::bold(14), c.ink, 14));
    for (const Change& change : comparison.changes()) {
        for (const NumberChange& number : change.numberChanges) {
            // The printed number is the id plus one, as in the list of every change, so a reader
            // can match the two sections.
            out.append(u'#' + QString::number(change.id + 1) + QStringLiteral("  ") +
                           shortLocationOf(change) + QStringLiteral("  ") + label(number.kind) +
                           QStringLiteral(": "),
                       styled(Font::system(10), c.muted, 1));
            TextAttributes old;
            old.font = Font::bold(10);
            old.foreground = c.red;
            old.strikethrough = true;
            old.background = c.amber;
            // A missing old value means the number is new, and a missing new value below means it
            // was dropped; the placeholders keep both sides of the arrow filled.
            out.append(number.old.value_or(QStringLiteral("(none)")), old);
            TextAttributes arrow;
            arrow.font = Font::system(10);
            arrow.foreground = c.muted;
            out.append(QStringLiteral("  \u2192  "), arrow);
            TextAttributes revised;
            revised.font = Font::bold(10);
            revised.foreground = c.blue;
            revised.underline = true;
            revised.background = c.amber;
            out.append(number.new_.value_or(QStringLiteral("(removed)")), revised);
            TextAttributes end;
            end.font = Font::system(10);
            out.append(QStringLiteral("\n"), end);
        }
    }
}

// Writes a heading and, where there is one, the redline paragraph for each change. It also fills
// the spans: one start per change, in list order, and the end of the last one.
void appendEveryChange(StyledText& out, const Comparison& comparison, const Colours& c,
                       ChangeSpans& spans) {
    out.append(QStringLiteral("Every change\n"), ReportStyle::heading(Font::bold(14), c.ink, 14));
    // The new place of a move carries its word-level edits; its old place
    // is left out.
    QHash<int, RedlineParagraph> byChange;
    // Several rows can point at the same change. The first that isn't the old place of a move
    // wins, and later ones are skipped.
    for (const RedlineParagraph& p : redline(comparison))
        if (p.change && p.role != Row::Role::movedFrom && !byChange.contains(*p.change))
            byChange.insert(*p.change, p);

    for (const Change& change : comparison.changes()) {
        // The start must be taken before the heading is appended, so that it marks the first
        // character of this change in the finished text. Anything inserted earlier in the text
        // afterwards would shift it.
        spans.starts.append(out.length());
        QString heading =
            u'#' + QString::number(change.id + 1) + QStringLiteral("  ") + label(change.kind);
        if (change.movedAndEdited())
            heading += QStringLiteral(" and edited");
        if (change.isTable())
            heading += QStringLiteral(" (table cell)");
        heading += QStringLiteral(" \u00B7 ") + change.location() + u'\n';
        out.append(heading, ReportStyle::heading(Font::bold(10), c.ink, 8));

        // The map is keyed by the row's change index but searched by the change's id, so this
        // relies on ids matching positions in the change list. A change without a paragraph keeps
        // just its heading.
        const auto found = byChange.constFind(change.id);
        if (found != byChange.constEnd()) {
            // The label is switched off because the heading above already gives the location.
            StyledText piece = RedlineStyle::attributed(*found, kRedlineSize, false);
            piece.append(QStringLiteral("\n"));
            // The style is set on the separate piece, after its line end is added, so it covers
            // the whole paragraph and leaves the text already in the report alone.
            piece.setParagraphStyle(ParagraphStyle{1, ReportStyle::spacingAfter, 0});
            out.append(piece);
        }
    }
    // Taken before the closing disclaimer is added, so that text doesn't count as part of the last
    // change.
    spans.end = out.length();
}

// Builds the whole text in reading order. The spans are filled only if there are changes;
// otherwise they stay as the caller passed them.
StyledText buildReport(const Comparison& comparison, ChangeSpans& spans) {
    const Colours c;
    StyledText out;
    out.append(Brand::name + QStringLiteral(" change report\n"), styled(Font::bold(20), c.ink, 0));
    out.append(documentLine(QStringLiteral("Original"), comparison.old()),
               styled(Font::system(10), c.muted, 4));
    out.append(documentLine(QStringLiteral("Revised"), comparison.new_()),
               styled(Font::system(10), c.muted, 0));
    const CompareOptions& o = comparison.options();
    out.append(QStringLiteral("Compared ") + dateText(comparison.date()) +
                   QStringLiteral(" on this computer. ") +
                   optionsLine(o.ignoreCase, o.ignoreWhitespace, o.ignorePunctuation,
                               o.ignoreHeadersFooters) +
                   u'\n',
               styled(Font::system(10), c.muted, 0));

    // Notes attached to either document are set in red above the summary, each marked with the
    // side it belongs to.
    const TextAttributes note = styled(Font::system(9.5), c.red, 2);
    for (const QString& n : comparison.old().notes)
        out.append(QStringLiteral("Original: ") + n + u'\n', note);
    for (const QString& n : comparison.new_().notes)
        out.append(QStringLiteral("Revised: ") + n + u'\n', note);

    out.append(QStringLiteral("Summary\n"), styled(Font::bold(14), c.ink, 14));
    const Counts counts = comparison.counts();
    const int total = counts.total();
    QString countsLine = QStringLiteral("No differences found in the text.");
    if (total > 0)
        countsLine = plural(total, QStringLiteral("change")) + QStringLiteral(": ") +
                     QString::number(counts.inserted) + QStringLiteral(" inserted, ") +
                     QString::number(counts.deleted) + QStringLiteral(" deleted, ") +
                     QString::number(counts.modified) + QStringLiteral(" edited, ") +
                     QString::number(counts.moved) + QStringLiteral(" moved.");
    out.append(countsLine + u'\n', styled(Font::system(10), c.ink, 0));
    // Written even when there are no changes. Counts of 2, 1 and 0 give "2 number, date or amount
    // changes · 1 table cell changed · 0 header/footer changes".
    out.append(plural(counts.numbers, QStringLiteral("number, date or amount change")) +
                   QStringLiteral(" \u00B7 ") +
                   plural(counts.tables, QStringLiteral("table cell")) +
                   QStringLiteral(" changed \u00B7 ") +
                   plural(counts.headersFooters, QStringLiteral("header/footer change")) + u'\n',
               styled(Font::system(10), c.ink, 0));

    // Checked first so that the section heading doesn't appear above an empty list.
    bool anyNumbers = false;
    for (const Change& change : comparison.changes())
        anyNumbers = anyNumbers || change.hasNumbers();
    if (anyNumbers)
        appendNumbers(out, comparison, c);
    if (!comparison.changes().isEmpty())
        appendEveryChange(out, comparison, c, spans);

    out.append(
        QStringLiteral("Text comparison only: page layout, images and formatting aren\u2019t "
                       "compared. Check important changes against the documents "
                       "themselves.\n"),
        styled(Font::system(8.5), c.muted, 16));
    return out;
}

} // namespace

// The text alone has no page limit, so the recorded positions are dropped.
StyledText reportText(const Comparison& comparison) {
    ChangeSpans spans;
    return buildReport(comparison, spans);
}

QByteArray reportPDF(const Comparison& comparison, int maxPages) {
    return reportFile(comparison, maxPages).pdf;
}

// Text and spans come from the same build, which the cut notice needs. The lambda holds the spans
// by reference; that works because the PDF is finished inside the return expression, while they
// still exist.
PdfPages::ReportFile reportFile(const Comparison& comparison, int maxPages) {
    ChangeSpans spans;
    const StyledText text = buildReport(comparison, spans);
    const QString title = Brand::name + QStringLiteral(" change report: ") + comparison.new_().name;
    return {
        .pdf = pdf(
            text, title,
            [&spans](qsizetype cut, int cap) { return reportCutNotice(spans.missing(cut), cap); },
            maxPages),
        .withoutFont = PdfPages::charactersWithoutFont(text, title)};
}

QByteArray pdf(const StyledText& text, const QString& title) {
    return pdf(text, title, PdfPages::defaultCutNotice);
}

QByteArray pdf(const StyledText& text, const QString& title, const PdfPages::CutNotice& notice,
               int maxPages) {
    return PdfPages::pdf(text, title, notice, maxPages);
}

// An estimated count is marked as such, as in "about 1 page" or "about 12 pages".
QString pageCountText(const ExtractedDocument& document) {
    return (document.pageCountIsEstimate ? QStringLiteral("about ") : QString()) +
           plural(document.pageCount, QStringLiteral("page"));
}

// Lists the ignored kinds in a fixed order: case and punctuation together give "Ignoring case,
// punctuation."
QString optionsLine(bool ignoreCase, bool ignoreWhitespace, bool ignorePunctuation,
                    bool ignoreHeadersFooters) {
    QStringList names;
    if (ignoreCase)
        names.append(QStringLiteral("case"));
    if (ignoreWhitespace)
        names.append(QStringLiteral("spacing"));
    if (ignorePunctuation)
        names.append(QStringLiteral("punctuation"));
    if (ignoreHeadersFooters)
        names.append(QStringLiteral("headers and footers"));
    if (names.isEmpty())
        return QStringLiteral("Nothing ignored.");
    return QStringLiteral("Ignoring ") + names.join(QStringLiteral(", ")) + u'.';
}

} // namespace vellumet::Exporter
