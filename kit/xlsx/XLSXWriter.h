#pragma once

// Writing minimal Excel workbooks (.xlsx) from sheets of typed values with
// one of four fixed cell styles: the sample workbooks are made with it and
// read back through the Excel reader. Built in memory and zipped
// deterministically, so equal sheets give equal bytes. Never fails: the texts
// of cells keep every character but unpaired surrogates, through the shared
// strings' _xHHHH_ escapes (XStringEscapes) that the reader decodes; in sheet
// names, formulas and the cached texts of formulas, characters that XML
// cannot carry are lost and nothing else.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vellumet::XLSXWriter {

// What one cell holds.
class Value {
public:
    enum class Case { text, number, formula, textFormula, empty };

    // Implicit, so rows are written as literals ({"Name", 12, 2.5}). The
    // empty text makes an empty value.
    Value(const QString& text);
    Value(const char* text);
    Value(int number);
    Value(double number);

    static Value text(const QString& text) { return Value(text); }
    static Value number(double number) { return Value(number); }
    // A formula (without its "=") and the number it last gave.
    static Value formula(const QString& formula, double cached);
    // A formula (without its "=") and the text it last gave.
    static Value textFormula(const QString& formula, const QString& cached);
    static Value empty();

    Case kind() const { return kind_; }
    // The text, or the cached text of a textFormula.
    const QString& textValue() const { return text_; }
    // The number, or the cached number of a formula.
    double numberValue() const { return number_; }
    const QString& formulaText() const { return formula_; }

    // By case and payloads; texts by canonical equivalence, numbers
    // numerically (0 equals -0).
    friend bool operator==(const Value& a, const Value& b);

private:
    Value() = default;

    Case kind_ = Case::empty;
    QString text_;
    double number_ = 0;
    QString formula_;
};

size_t qHash(const Value& v, size_t seed = 0);

// One cell: a value and a style. Styles: 0 plain, 1 bold, 2 yellow fill,
// 3 the number format "0.00".
struct Cell {
    Value value = Value::empty();
    int style = 0;

    friend bool operator==(const Cell&, const Cell&) = default;
};

size_t qHash(const Cell& c, size_t seed = 0);

// A named sheet of rows; rows may differ in length.
struct Sheet {
    QString name;
    QList<QList<Cell>> rows;

    // A sheet of plain cells.
    static Sheet ofValues(const QString& name, const QList<QList<Value>>& rows);

    friend bool operator==(const Sheet&, const Sheet&) = default;
};

// The bytes of a package holding the sheets in order.
QByteArray make(const QList<Sheet>& sheets);

} // namespace vellumet::XLSXWriter
