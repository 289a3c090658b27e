/*
 * Supplies wording and keys for the commands of both modes. Each toggle pairs a title with a
 * pointer to a bool member of its options struct, so a menu can read or write the option as
 * options.*flag without a branch per option. Exports are looked up by kind, and both modes draw on
 * the same two key sequences.
 */
#include "views/common/CommandTables.h"

namespace vellumet::views {

using models::ExportKind;
using models::SheetExportKind;

namespace {

QKeySequence reportKeys() {
    return QKeySequence(Qt::CTRL | Qt::Key_E);
}

QKeySequence secondExportKeys() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// last two entries leave inChangesMenu false because they do not ignore anything.
const QList<DocumentToggle>& documentToggles() {
    static const QList<DocumentToggle> toggles{
        {.title = QStringLiteral("Ignore Case"),
         .flag = &CompareOptions::ignoreCase,
         .inChangesMenu = true},
        {.title = QStringLiteral("Ignore Spacing"),
         .flag = &CompareOptions::ignoreWhitespace,
         .inChangesMenu = true},
        {.title = QStringLiteral("Ignore Punctuation"),
         .flag = &CompareOptions::ignorePunctuation,
         .inChangesMenu = true},
        {.title = QStringLiteral("Ignore Headers and Footers"),
         .flag = &CompareOptions::ignoreHeadersFooters,
         .inChangesMenu = true},
        {.title = QStringLiteral("Find Moved Paragraphs"),
         .flag = &CompareOptions::detectMoves,
         .dividerBefore = true},
        {.title = QStringLiteral("Read Scanned Pages with OCR"), .flag = &CompareOptions::useOCR},
    };
    return toggles;
}

const QList<SheetToggle>& sheetToggles() {
    static const QList<SheetToggle> toggles{
        {.title = QStringLiteral("Compare Formulas"),
         .flag = &SheetCompareOptions::compareFormulas},
        {.title = QStringLiteral("Compare Formats"), .flag = &SheetCompareOptions::compareFormats},
        {.title = QStringLiteral("Find Moved Rows"), .flag = &SheetCompareOptions::detectMoves},
        {.title = QStringLiteral("Ignore Case"),
         .flag = &SheetCompareOptions::ignoreCase,
         .dividerBefore = true},
        {.title = QStringLiteral("Ignore Extra Spaces"),
         .flag = &SheetCompareOptions::ignoreSpacing},
    };
    return toggles;
}

QString exportTitle(ExportKind kind) {
    switch (kind) {
    case ExportKind::report:
        return QStringLiteral("Change Report (PDF)…");
    case ExportKind::html:
        return QStringLiteral("Redline as HTML…");
    case ExportKind::rtf:
        return QStringLiteral("Redline as RTF…");
    case ExportKind::docx:
        return QStringLiteral("Redline as Word (.docx)…");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind is not handled.
    return {};
}

// Every kind but report gets the CSV title, so a further kind would need its own case here and in
// exportKeys.
QString exportTitle(SheetExportKind kind) {
    return kind == SheetExportKind::report ? QStringLiteral("Change Report (PDF)…")
                                           : QStringLiteral("Changes as CSV…");
}

QKeySequence exportKeys(ExportKind kind) {
    switch (kind) {
    case ExportKind::report:
        return reportKeys();
    case ExportKind::html:
        return secondExportKeys();
    case ExportKind::rtf:
    // An empty sequence means that the command has no shortcut.
    case ExportKind::docx:
        return {};
    }
    return {};
}

QKeySequence exportKeys(SheetExportKind kind) {
    return kind == SheetExportKind::report ? reportKeys() : secondExportKeys();
}

QString printTitle() {
    return QStringLiteral("Print Change Report…");
}

} // namespace vellumet::views
