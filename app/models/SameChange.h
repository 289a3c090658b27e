#pragma once

// Where a change selected in one comparison stands in the next one. A new
// comparison numbers its changes afresh, so a number kept across it may
// name another change; the same change is found by what it is and where it
// is instead: for a document, its kind and the paragraphs it joins on
// either side; for a workbook, its sheet, its kind and the cells or rows it
// names on either side. None when the new comparison has no such change
// (the options now hide it, or it became another kind of change).
// After a swap the same change is seen from the other side: `mirrored`
// names it as the comparison of the exchanged pair does.
//
// Pure functions over values; they keep nothing.

#include "compare/Comparison.h"
#include "sheet/SheetComparison.h"

#include <optional>

namespace vellumet::models {

std::optional<int> sameChange(const Comparison& next, const Change& before);
std::optional<int> sameChange(const SheetComparison& next, const SheetChange& before);

Change mirrored(const Change& change);
SheetChange mirrored(const SheetChange& change);

} // namespace vellumet::models
