/*
 * Decides whether two aligned cells differ and, if so, which kind of change to report. Both
 * classifyCell overloads feed one shared decision and differ only in how values are compared:
 * straight from the cells, or from keys and numbers prepared beforehand. Formula equality relies
 * on the row and column maps held in the builder, so these must already describe the current sheet
 * pair, or references that merely followed an inserted row would show as changes.
 */
#include "sheet/CellComparison.h"

#include "sheet/FormulaRemapping.h"
#include "text/Text.h"
#include "workbook/FormulaText.h"

namespace vellumet::SheetComparer {

namespace {

// A style present on one side only is a difference, even if its text is empty.
bool stylesEqual(const SheetCell& old, const SheetCell& revised) {
    const std::optional<QString> a = old.style();
    const std::optional<QString> b = revised.style();
    if (!a || !b)
        return !a && !b;
    return text::canonicallyEqual(*a, *b);
}

// The six steps, with the value equality the caller chose.
template <typename ValuesEqual>
std::optional<CellClassification> classify(const SheetCell& old, const SheetCell& revised,
                                           const Builder& builder, ValuesEqual valuesEqual) {
    const SheetCompareOptions& options = builder.options;
    const bool oldFilled = !old.isEmpty();
    const bool newFilled = !revised.isEmpty();
    // With formats compared, two empty cells still go on, since their styles may differ.
    if (!oldFilled && !newFilled && !options.compareFormats)
        return std::nullopt;
    const bool valuesMatch = valuesEqual();
    const bool formulasMatch = formulasEqual(old, revised, builder);
    if (valuesMatch && formulasMatch) {
        if (!options.compareFormats || stylesEqual(old, revised))
            return std::nullopt;
        return CellClassification{.kind = SheetChangeKind::formatChanged};
    }
    if (!oldFilled)
        return CellClassification{.kind = SheetChangeKind::cellAdded};
    if (!newFilled)
        return CellClassification{.kind = SheetChangeKind::cellRemoved};
    // Pairs equal in both respects have already left, so equal values here mean the formulas
    // differ: =A1+A2 turned into =SUM(A1:A2), both showing 3, ends here.
    if (valuesMatch)
        return CellClassification{.kind = SheetChangeKind::formulaChanged};
    return CellClassification{.kind = SheetChangeKind::valueChanged,
                              .formulaAlsoChanged = !formulasMatch};
}

} // namespace

bool valuesEqual(const SheetCell& old, const SheetCell& revised, const Builder& builder) {
    const SheetCompareOptions& options = builder.options;
    const QString a = old.value();
    const QString b = revised.value();
    if (text::canonicallyEqual(a, b))
        return true;
    // With both options off, the comparison texts are just the canonical forms already compared
    // above, so they are not built.
    if ((options.ignoreSpacing || options.ignoreCase) &&
        comparisonText(a, options) == comparisonText(b, options))
        return true;
    // Different texts may still carry close numbers: with a tolerance of 0.01, 100 and 100.005 are
    // equal. A pair lacking a number on either side fails here.
    const std::optional<double> x = old.number();
    const std::optional<double> y = revised.number();
    return x && y && numbersEqual(*x, *y, options.tolerance);
}

bool valuesEqual(const PreparedCell& old, const PreparedCell& revised,
                 const ComparisonTexts& texts) {
    return texts.valuesEqual(old, revised);
}

bool formulasEqual(const SheetCell& old, const SheetCell& revised, const Builder& builder) {
    if (!builder.options.compareFormulas)
        return true;
    const std::optional<QString> a = old.formula();
    const std::optional<QString> b = revised.formula();
    if (!a)
        return !b || FormulaText::normalized(*b).isEmpty();
    // The same text normalises alike: the common case costs no scan.
    if (b && *a == *b)
        return true;
    // A missing revised formula counts as empty, so an original that normalises to nothing equals
    // it, mirroring the case above.
    const QString target = b ? FormulaText::normalized(*b) : QString();
    if (text::canonicallyEqual(FormulaText::normalized(*a), target))
        return true;
    // With a row inserted above row 5, an original =A5 becomes =A6 and matches a revised =A6.
    return text::canonicallyEqual(FormulaText::normalized(FormulaText::remapped(*a, builder)),
                                  target);
}

std::optional<CellClassification> classifyCell(const SheetCell& old, const SheetCell& revised,
                                               const Builder& builder) {
    return classify(old, revised, builder, [&] { return valuesEqual(old, revised, builder); });
}

std::optional<CellClassification> classifyCell(const SheetCell& old, const SheetCell& revised,
                                               const Builder& builder,
                                               const PreparedPair& prepared) {
    return classify(old, revised, builder,
                    [&] { return prepared.texts.valuesEqual(prepared.old, prepared.revised); });
}

} // namespace vellumet::SheetComparer
