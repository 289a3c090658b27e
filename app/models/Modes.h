#pragma once

// The small enumerations of both windows: which file is meant, how a
// document comparison is shown, which mode the main window is in, and what
// an export writes. Each has string raw values equal to its case names.

#include <QList>
#include <QString>
#include <cstddef>
#include <optional>

namespace vellumet::models {

enum class Side { original, revised };
// A side's place in arrays kept by side.
inline constexpr std::size_t sideIndex(Side side) {
    return side == Side::original ? 0 : 1;
}
enum class ViewMode { sideBySide, inline_ };
enum class ExportKind { report, html, rtf, docx };
enum class CompareMode { documents, spreadsheets };
enum class SheetExportKind { report, csv };
// What a load does once its file is stored: nothing more, or compare.
enum class Then { stop, compare };

QString rawValue(Side s);
QString rawValue(ViewMode m);
QString rawValue(ExportKind k);
QString rawValue(CompareMode m);
QString rawValue(SheetExportKind k);

// The cases in declaration order.
const QList<Side>& allSides();
const QList<ViewMode>& allViewModes();
const QList<ExportKind>& allExportKinds();
const QList<CompareMode>& allCompareModes();
const QList<SheetExportKind>& allSheetExportKinds();

// "Original", "Revised": lower-cased where it stands inside a sentence.
QString title(Side s);

} // namespace vellumet::models
