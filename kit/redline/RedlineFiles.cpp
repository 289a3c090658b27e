/*
 * Writes a comparison out as an HTML page, an RTF document or a Word document. The HTML and Word
 * writers both walk the paragraphs that redline() gives and turn each segment into markup or a run
 * by its operation, then share summary() for the line of counts. The RTF writer takes another
 * path: it converts the styled text of redlineText() and touches no segments itself. Nothing is
 * kept between calls, so each export depends on its comparison alone.
 */
#include "base/Brand.h"
#include "docx/DocxWriter.h"
#include "redline/Exporter.h"
#include "redline/RedlineParagraph.h"
#include "redline/RedlineStyle.h"
#include "styledtext/RtfWriter.h"
#include "xml/XMLText.h"

namespace vellumet::Exporter {

namespace {

// The redline's text size in the RTF export, in points.
constexpr double kRtfTextSize = 12;

// Labels of the Word redline are grey.
constexpr QLatin1StringView kLabelHex("7F7F7F");
// A colour name, where the text colours are hex digits.
constexpr QLatin1StringView kNumberHighlight("yellow");

// Builds the inside of the paragraph first, then wraps it in its element. Label, segment text and
// note are each escaped before they join the markup, so the result must not be escaped again.
QString htmlParagraph(const RedlineParagraph& p) {
    QString inner;
    if (p.label)
        inner += QLatin1StringView("<span class=\"loc\">") + escapeHTML(*p.label) +
                 QLatin1StringView("</span> ");
    for (const Segment& s : p.segments) {
        const QString t = escapeHTML(s.text);
        // The leading space lets this follow the tag name directly: an inserted "30" gives <ins
        // class="num">30</ins>, and an inserted word gives a plain <ins>.
        const QLatin1StringView c =
            s.numeric ? QLatin1StringView(" class=\"num\"") : QLatin1StringView();
        switch (s.op) {
        case Segment::Op::inserted:
            inner += QLatin1StringView("<ins") + c + u'>' + t + QLatin1StringView("</ins>");
            break;
        case Segment::Op::deleted:
            inner += QLatin1StringView("<del") + c + u'>' + t + QLatin1StringView("</del>");
            break;
        case Segment::Op::equal:
            // Equal text has no element of its own to carry the class, so a number needs a span
            // and other text goes in bare.
            if (s.numeric)
                inner +=
                    QLatin1StringView("<span class=\"num\">") + t + QLatin1StringView("</span>");
            else
                inner += t;
            break;
        }
    }
    if (p.note)
        inner += QLatin1StringView(" <span class=\"note\">(") + escapeHTML(*p.note) +
                 QLatin1StringView(")</span>");

    const QLatin1StringView element =
        p.isHeading ? QLatin1StringView("h3") : QLatin1StringView("p");
    QLatin1StringView cls;
    // The class colours the paragraph as a whole; an unchanged one leaves it empty and gets no
    // class attribute below.
    switch (p.role) {
    case Row::Role::movedFrom:
    case Row::Role::movedTo:
        cls = QLatin1StringView("moved");
        break;
    case Row::Role::changed:
    case Row::Role::inserted:
    case Row::Role::deleted:
        cls = QLatin1StringView("changed");
        break;
    case Row::Role::same:
        break;
    }
    QString line = u'<' + element;
    if (!cls.isEmpty())
        line += QLatin1StringView(" class=\"") + cls + u'"';
    return line + u'>' + inner + QLatin1StringView("</") + element + QLatin1StringView(">\n");
}

// Turns one segment into a Word run. The formatting is spelled out on each run, since there is no
// stylesheet here to combine the paragraph's role with the segment's operation as html() does.
DocxWriter::Run docxRun(const Segment& s, const RedlineParagraph& p) {
    const bool moved = p.role == Row::Role::movedFrom || p.role == Row::Role::movedTo;
    // Set for a number whatever its operation, so unchanged numbers stand out too; nullopt leaves
    // the run without a highlight.
    const std::optional<QString> highlight =
        s.numeric ? std::optional<QString>(kNumberHighlight) : std::nullopt;
    switch (s.op) {
    case Segment::Op::inserted:
        return {.text = s.text,
                .bold = s.numeric,
                .underline = true,
                .color = QString(RedlineStyle::insertedHex),
                .highlight = highlight};
    case Segment::Op::deleted:
        // Struck text in a moved paragraph takes the moved colour, so it does not read as a plain
        // deletion. This matches the ".moved del" rule in html(). Inserted text keeps its own
        // colour even there.
        return {.text = s.text,
                .bold = s.numeric,
                .strike = true,
                .color = QString(moved ? RedlineStyle::movedHex : RedlineStyle::deletedHex),
                .highlight = highlight};
    case Segment::Op::equal:
        break;
    }
    // Headings get their bold here, because docx() adds them as ordinary paragraphs.
    DocxWriter::Run run{.text = s.text, .bold = s.numeric || p.isHeading, .highlight = highlight};
    if (p.role == Row::Role::movedTo)
        run.color = QString(RedlineStyle::movedHex);
    return run;
}

// "T changes: I inserted, D deleted, E edited, M moved; N numbers, dates or
// amounts. Made with" and the product word; "changes" even for one, "1
// number, date or amount" as the change report says it.
QString summary(const Counts& counts) {
    // Ends without a full stop because each caller finishes the sentence: html() adds " on this
    // computer." and docx() adds ".". With counts.numbers at 1 the tail reads "1 number, date or
    // amount"; 0 and 2 take the plural.
    return QString::number(counts.total()) + QLatin1StringView(" changes: ") +
           QString::number(counts.inserted) + QLatin1StringView(" inserted, ") +
           QString::number(counts.deleted) + QLatin1StringView(" deleted, ") +
           QString::number(counts.modified) + QLatin1StringView(" edited, ") +
           QString::number(counts.moved) + QLatin1StringView(" moved; ") +
           QString::number(counts.numbers) +
           (counts.numbers == 1 ? QLatin1StringView(" number, date or amount")
                                : QLatin1StringView(" numbers, dates or amounts")) +
           QLatin1StringView(". Made with ") + Brand::name;
}

} // namespace

// The style rules depend on their order and weight. ".moved del" outweighs the plain "del" rule,
// so struck text in a moved paragraph keeps the moved colour, in the dark scheme as well. The dark
// block must stay last, since its "del" and "ins" rules weigh the same as the light ones and win
// only by coming later. Numbers keep their background there, so ".num" sets dark text against the
// light body colour. The hex constants carry no "#", which the rules supply.
QString html(const Comparison& comparison) {
    const QString movedHex(RedlineStyle::movedHex);
    QString page =
        QLatin1StringView("<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<title>Redline: ") +
        escapeHTML(comparison.new_().name) +
        QLatin1StringView(
            "</title>\n<style>\nbody{font:15px/1.55 -apple-system,system-ui,sans-serif;"
            "max-width:46em;margin:2em auto;padding:0 1em;color:#1a1a1a}\ndel{color:#") +
        RedlineStyle::deletedHex + QLatin1StringView(";text-decoration:line-through}ins{color:#") +
        RedlineStyle::insertedHex +
        QLatin1StringView(";text-decoration:underline}\n.num{background:#") +
        RedlineStyle::numberHex + QLatin1StringView(";font-weight:600}.moved{color:#") + movedHex +
        QLatin1StringView("}.moved del{color:#") + movedHex +
        QLatin1StringView("}\n.loc{font-size:11px;color:#777}.note{font-size:12px;color:#") +
        movedHex +
        QLatin1StringView(
            "}header{border-bottom:1px solid #ddd;margin-bottom:1.5em}\n@media "
            "(prefers-color-scheme:dark){body{background:#1e1e1e;color:#e8e8e8}del{color:#ff8a80}"
            "ins{color:#8ab4ff}.num{color:#1a1a1a}}\n</style></head><body>\n<header><h1>Redline"
            "</h1><p>Original: ") +
        escapeHTML(comparison.old().name) + QLatin1StringView("<br>Revised: ") +
        escapeHTML(comparison.new_().name) + QLatin1StringView("<br>") +
        summary(comparison.counts()) + QLatin1StringView(" on this computer.</p></header>\n");
    for (const RedlineParagraph& p : redline(comparison))
        page += htmlParagraph(p);
    return page + QLatin1StringView("</body></html>");
}

QByteArray rtf(const Comparison& comparison) {
    return RtfWriter::rtf(redlineText(comparison, kRtfTextSize));
}

// Collects the items in reading order, title and summary first, and hands the whole list to the
// writer at the end.
QByteArray docx(const Comparison& comparison) {
    QList<DocxWriter::Item> items{
        DocxWriter::Item::heading(QStringLiteral("Redline: ") + comparison.old().name +
                                  QStringLiteral(" → ") + comparison.new_().name),
        DocxWriter::Item::text(summary(comparison.counts()) + u'.'),
    };
    for (const RedlineParagraph& p : redline(comparison)) {
        QList<DocxWriter::Run> runs;
        // Label and note become runs of their own, so their colours stay off the text: a label
        // "4.1" gives a grey "[4.1] " before the segments.
        if (p.label)
            runs.append(
                {.text = u'[' + *p.label + QStringLiteral("] "), .color = QString(kLabelHex)});
        for (const Segment& s : p.segments)
            runs.append(docxRun(s, p));
        if (p.note)
            runs.append({.text = QStringLiteral("  (") + *p.note + u')',
                         .color = QString(RedlineStyle::movedHex)});
        // Added even when no runs were collected, so each redline paragraph has its item.
        items.append(DocxWriter::Item::paragraph(std::move(runs)));
    }
    // The document title names only the revised document, as the HTML title does, while the
    // heading names both.
    return DocxWriter::make(items, {.footer = QStringLiteral("Redline made with ") + Brand::name,
                                    .title = QStringLiteral("Redline: ") + comparison.new_().name});
}

} // namespace vellumet::Exporter
