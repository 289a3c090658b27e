#pragma once

// The entry point of spreadsheet comparison: pairs the sheets of two
// workbooks, compares each pair and collects one SheetComparison.
//
// Synchronous, on the caller's thread, and it cannot fail: empty workbooks,
// sheets without rows and very large sheets all end in an ordinary result,
// in time bounded by the alignment's caps. The result shares the workbooks'
// grids; it copies no cell.

#include "sheet/SheetComparer.h"
#include "sheet/SheetComparison.h"
#include "workbook/Workbook.h"

#include <optional>

namespace vellumet::SheetComparer {

SheetComparison compare(const Workbook& old, const Workbook& new_,
                        const SheetCompareOptions& options);

// One sheet pair, at least one grid present: appends the pair's changes to
// the builder and, for a matched pair, sets its maps and sizes.
SheetDiff diffSheet(const std::optional<SheetGrid>& old, const std::optional<SheetGrid>& new_,
                    Builder& builder);

} // namespace vellumet::SheetComparer
