/*
 * Builds the wording for a document from its format, name and page count, with the start page slot
 * reusing the kind and page line.
 */
#include "views/documents/DocumentTexts.h"

namespace vellumet::views {

// An estimated count of 12 reads "about 12 pages", an exact 1 reads "1 page" and 0 reads "0
// pages".
QString kindAndPages(const ExtractedDocument& doc) {
    const QString about = doc.pageCountIsEstimate ? QStringLiteral("about ") : QString();
    const QString plural = doc.pageCount == 1 ? QString() : QStringLiteral("s");
    return QStringLiteral("%1 · %2%3 page%4")
        .arg(label(doc.format), about, QString::number(doc.pageCount), plural);
}

SlotContent documentSlotContent(models::Side side, const ExtractedDocument* doc) {
    const QString title = models::title(side);
    // A null document means an empty slot: dashed, with a hint, and no name or info set.
    if (!doc)
        return {.symbol = QStringLiteral("doc.badge.plus"),
                .title = title,
                .hint = QStringLiteral("Drop a .docx, PDF or text file here"),
                .buttonTitle = QStringLiteral("Choose…"),
                .dashed = true,
                .accessibleLabel =
                    QStringLiteral("%1: no document yet. Drop a file or choose one.").arg(title)};
    const bool pdf = doc->format == SourceFormat::pdf;
    // The label's arguments go into one arg() call, which fills all places in a single pass, so a
    // document name containing "%3" is left as it is.
    return {.symbol = pdf ? QStringLiteral("doc.richtext.fill") : QStringLiteral("doc.text.fill"),
            .title = title,
            .name = doc->name,
            .info = kindAndPages(*doc),
            .buttonTitle = QStringLiteral("Replace…"),
            .dashed = false,
            // The count alone, always "pages", as the label has always read.
            .accessibleLabel = QStringLiteral("%1: %2, %3 pages")
                                   .arg(title, doc->name, QString::number(doc->pageCount))};
}

} // namespace vellumet::views
