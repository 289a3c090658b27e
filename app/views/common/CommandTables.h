#pragma once

// The titles of the commands that the menu bar and the toolbars both offer,
// in one table each, so the two never word an option or an export
// differently: the document and spreadsheet option toggles, the export
// kinds and printing. Plain constants, built once.

#include "compare/CompareOptions.h"
#include "models/Modes.h"
#include "sheet/SheetCompareOptions.h"

#include <QKeySequence>
#include <QList>
#include <QString>

namespace vellumet::views {

// One on/off document option.
struct DocumentToggle {
    QString title;
    bool CompareOptions::*flag = nullptr;
    // The "Changes" menu lists only what a comparison ignores; the
    // toolbar's menu lists every option.
    bool inChangesMenu = false;
    bool dividerBefore = false;
};

// One on/off spreadsheet option.
struct SheetToggle {
    QString title;
    bool SheetCompareOptions::*flag = nullptr;
    bool dividerBefore = false;
};

// In menu order.
const QList<DocumentToggle>& documentToggles();
const QList<SheetToggle>& sheetToggles();

// "Change Report (PDF)…", "Redline as HTML…"…; the menu bar puts "Export "
// in front.
QString exportTitle(models::ExportKind kind);
QString exportTitle(models::SheetExportKind kind);
// Ctrl+E for the report, Ctrl+Shift+E for the second kind, none after.
QKeySequence exportKeys(models::ExportKind kind);
QKeySequence exportKeys(models::SheetExportKind kind);

QString printTitle();

} // namespace vellumet::views
