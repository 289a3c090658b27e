#pragma once

// The comparison of one pair of aligned cells: whether their values are
// equal, whether their formulas are, and which change, if any, the pair
// yields.
//
// Values are compared as texts, then as comparison texts, then as numbers
// within the tolerance (see ComparisonTexts.h); formulas in their normalised
// form, the original one re-expressed in the revised sheet's coordinates
// through the builder's maps when the forms differ. All of it reads the
// builder and the cells and changes nothing; nothing fails.

#include "sheet/ComparisonTexts.h"
#include "sheet/SheetComparer.h"
#include "sheet/SheetComparison.h"

#include <optional>

namespace vellumet::SheetComparer {

// What one cell pair yields: one of the five cell kinds.
struct CellClassification {
    SheetChangeKind kind = SheetChangeKind::valueChanged;
    // A valueChanged pair whose formulas differ too.
    bool formulaAlsoChanged = false;

    friend bool operator==(const CellClassification&, const CellClassification&) = default;
};

bool valuesEqual(const SheetCell& old, const SheetCell& revised, const Builder& builder);
// The same through the cells' prepared forms.
bool valuesEqual(const PreparedCell& old, const PreparedCell& revised,
                 const ComparisonTexts& texts);

// Equal when formulas are not compared, when neither cell has one, when the
// normalised forms match (directly, or after the original formula is
// remapped), and when only the revised cell has one that normalises to
// nothing.
bool formulasEqual(const SheetCell& old, const SheetCell& revised, const Builder& builder);

// None when the pair shows no change. A style difference counts only when
// values and formulas are equal and formats are compared; a cell that is
// filled on one side only is cellAdded or cellRemoved whatever else differs.
std::optional<CellClassification> classifyCell(const SheetCell& old, const SheetCell& revised,
                                               const Builder& builder);

// The same, with the values compared through prepared forms made by `texts`
// under the builder's options; the result is the one above.
struct PreparedPair {
    const ComparisonTexts& texts;
    PreparedCell old;
    PreparedCell revised;
};
std::optional<CellClassification> classifyCell(const SheetCell& old, const SheetCell& revised,
                                               const Builder& builder,
                                               const PreparedPair& prepared);

} // namespace vellumet::SheetComparer
