/*
 * GoogleTest calls these overloads to print a value when an expectation fails, and finds them by
 * argument-dependent lookup. Each must therefore stay in the namespace of the type it prints,
 * which is why one sits inside SheetComparer. Optional parts are written only when set, through
 * the small helpers in detail. Being inline, the functions can be included by several test
 * programs' sources.
 */
#pragma once

// Printers so that failing expectations on cells and sheet comparisons read
// as values.

#include "TestPrinters.h"
#include "sheet/CellComparison.h"
#include "sheet/SheetComparison.h"
#include "workbook/Workbook.h"

#include <ostream>

namespace vellumet {

inline void PrintTo(const SheetCell& c, std::ostream* os) {
    *os << "SheetCell{\"" << c.value().toStdString() << "\"";
    if (const std::optional<QString> f = c.formula())
        *os << ", =" << f->toStdString();
    if (const std::optional<double> n = c.number())
        *os << ", #" << *n;
    if (const std::optional<QString> s = c.style())
        *os << ", style \"" << s->toStdString() << "\"";
    *os << "}";
}

namespace detail {

// A missing side prints as "-", so a row found only in the revised sheet reads "-→n9".
inline void printSide(const std::optional<int>& v, const char* prefix, std::ostream* os) {
    if (v)
        *os << prefix << *v;
    else
        *os << "-";
}

// A missing text prints nothing and an empty one prints "", which keeps apart two states that the
// exports word differently.
inline void printText(const char* field, const std::optional<QString>& v, std::ostream* os) {
    if (v)
        *os << ", " << field << " \"" << v->toStdString() << "\"";
}

} // namespace detail

// "o2→n9 moved #4": the two sides, the move and the change link.
inline void PrintTo(const AlignedRow& r, std::ostream* os) {
    detail::printSide(r.old, "o", os);
    *os << "\u2192";
    detail::printSide(r.new_, "n", os);
    if (r.moved)
        *os << " moved";
    if (r.change)
        *os << " #" << *r.change;
}

inline void PrintTo(const AlignedColumn& c, std::ostream* os) {
    detail::printSide(c.old, "o", os);
    *os << "\u2192";
    detail::printSide(c.new_, "n", os);
    if (c.change)
        *os << " #" << *c.change;
}

// The id is printed as stored, from 0, so it is one less than the number in the report.
inline void PrintTo(const SheetChange& c, std::ostream* os) {
    *os << "SheetChange{" << c.id << " " << rawValue(c.kind).toStdString() << " \""
        << c.sheet.toStdString() << "\"";
    detail::printText("old", c.oldAddress, os);
    detail::printText("new", c.newAddress, os);
    detail::printText("oldValue", c.oldValue, os);
    detail::printText("newValue", c.newValue, os);
    detail::printText("oldFormula", c.oldFormula, os);
    detail::printText("newFormula", c.newFormula, os);
    detail::printText("oldStyle", c.oldStyle, os);
    detail::printText("newStyle", c.newStyle, os);
    if (c.row)
        *os << ", row " << *c.row;
    if (c.column)
        *os << ", column " << *c.column;
    if (c.formulaAlsoChanged)
        *os << ", formula also changed";
    detail::printText("detail", c.detail, os);
    *os << "}";
}

namespace SheetComparer {

// Gives "valueChanged+formula" when both differ.
inline void PrintTo(const CellClassification& c, std::ostream* os) {
    *os << rawValue(c.kind).toStdString() << (c.formulaAlsoChanged ? "+formula" : "");
}

} // namespace SheetComparer

} // namespace vellumet
