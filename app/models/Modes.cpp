/*
 * Gives the small enumerations their fixed strings and their lists of cases, and a side its
 * display title. It keeps no state beyond lists built once and then shared.
 */
#include "models/Modes.h"

namespace vellumet::models {

QString rawValue(Side s) {
    return s == Side::original ? QStringLiteral("original") : QStringLiteral("revised");
}

QString rawValue(ViewMode m) {
    // The case is spelled inline_ because inline is a C++ keyword; its string goes without the
    // underscore.
    return m == ViewMode::sideBySide ? QStringLiteral("sideBySide") : QStringLiteral("inline");
}

QString rawValue(ExportKind k) {
    switch (k) {
    case ExportKind::report:
        return QStringLiteral("report");
    case ExportKind::html:
        return QStringLiteral("html");
    case ExportKind::rtf:
        return QStringLiteral("rtf");
    case ExportKind::docx:
        return QStringLiteral("docx");
    }
    // Reached only by a value outside the four cases, which gets a null string. Without a default
    // label, a compiler can warn here about a case added later.
    return {};
}

QString rawValue(CompareMode m) {
    return m == CompareMode::documents ? QStringLiteral("documents")
                                       : QStringLiteral("spreadsheets");
}

QString rawValue(SheetExportKind k) {
    return k == SheetExportKind::report ? QStringLiteral("report") : QStringLiteral("csv");
}

const QList<Side>& allSides() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    // A new case must be added here by hand.
    static const QList<Side> all = {Side::original, Side::revised};
    return all;
}

const QList<ViewMode>& allViewModes() {
    static const QList<ViewMode> all = {ViewMode::sideBySide, ViewMode::inline_};
    return all;
}

const QList<ExportKind>& allExportKinds() {
    static const QList<ExportKind> all = {ExportKind::report, ExportKind::html, ExportKind::rtf,
                                          ExportKind::docx};
    return all;
}

const QList<CompareMode>& allCompareModes() {
    static const QList<CompareMode> all = {CompareMode::documents, CompareMode::spreadsheets};
    return all;
}

const QList<SheetExportKind>& allSheetExportKinds() {
    static const QList<SheetExportKind> all = {SheetExportKind::report, SheetExportKind::csv};
    return all;
}

QString title(Side s) {
    return s == Side::original ? QStringLiteral("Original") : QStringLiteral("Revised");
}

} // namespace vellumet::models
