#include "models/Modes.h"

namespace vellumet::models {

namespace {

template <class E> std::optional<E> parse(const QList<E>& all, const QString& raw) {
    for (E e : all)
        if (rawValue(e) == raw)
            return e;
    return std::nullopt;
}

} // namespace

QString rawValue(Side s) {
    return s == Side::original ? QStringLiteral("original") : QStringLiteral("revised");
}

QString rawValue(ViewMode m) {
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

std::optional<Side> parseSide(const QString& raw) {
    return parse(allSides(), raw);
}
std::optional<ViewMode> parseViewMode(const QString& raw) {
    return parse(allViewModes(), raw);
}
std::optional<ExportKind> parseExportKind(const QString& raw) {
    return parse(allExportKinds(), raw);
}
std::optional<CompareMode> parseCompareMode(const QString& raw) {
    return parse(allCompareModes(), raw);
}
std::optional<SheetExportKind> parseSheetExportKind(const QString& raw) {
    return parse(allSheetExportKinds(), raw);
}

QString title(Side s) {
    return s == Side::original ? QStringLiteral("Original") : QStringLiteral("Revised");
}

} // namespace vellumet::models
