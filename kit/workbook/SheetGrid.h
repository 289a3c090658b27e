#pragma once

// One sheet of a workbook: a ragged list of rows of cells, and the cells
// themselves.
//
// A cell keeps the text the user sees, the formula behind it, the number it
// stands for and a description of its formatting. Cells are compact: a grid
// holds 16 bytes per cell (8 while no cell has a formula, a style or a
// number apart from its text) and keeps every text once in its own pool; a
// numeric cell whose shown text is its number text holds no text at all and
// makes it when asked. A grid is immutable and implicitly shared: copying
// one (into a workbook, a diff, a comparison) copies a pointer, never cells.
// A SheetCell handed out by a grid keeps that grid's texts alive, so it may
// outlive the grid. Nothing here reads files or fails on any input.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vellumet {

class CellPool;

// The stored form of one cell inside a grid; see SheetCell for its meaning.
struct CellRecord {
    enum class Kind : quint32 {
        text,          // payload: text index; number recognised in the text
        numberText,    // payload: the number's bits; the shown text is numberText()
        textAndNumber, // payload: text index (low half) and number index (high half)
    };

    quint64 payload = 0;
    quint32 formulaAndKind = 0; // kind in the top two bits; formula text index, 0 for none
    quint32 style = 0;          // style text index + 1, 0 for none

    Kind kind() const { return Kind(formulaAndKind >> 30); }
    quint32 formula() const { return formulaAndKind & kFormulaMask; }
    quint32 textIndex() const { return quint32(payload); }
    bool isEmpty() const {
        return kind() != Kind::numberText && textIndex() == 0 && formula() == 0;
    }

    static constexpr quint32 kFormulaMask = (1u << 30) - 1;
};
static_assert(sizeof(CellRecord) == 16, "cells must stay compact");

// One cell. Equality and hashing are over the four fields, texts compared
// under canonical equivalence and numbers as doubles (absent equals absent,
// NaN equals nothing, 0 equals -0).
class SheetCell {
public:
    // The empty cell: value "", no formula, no number, no style.
    SheetCell() = default;
    // Stores the value and style as given, the formula unless it is empty,
    // and the number when given, else the number recognised in the value.
    explicit SheetCell(const QString& value, const std::optional<QString>& formula = std::nullopt,
                       std::optional<double> number = std::nullopt,
                       const std::optional<QString>& style = std::nullopt);

    // The shared empty cell.
    static const SheetCell& empty();

    QString value() const;
    std::optional<QString> formula() const; // never an empty text
    std::optional<double> number() const;
    std::optional<QString> style() const;
    // No value and no formula; a cell with only a style or a number is empty.
    bool isEmpty() const { return record_.isEmpty(); }

    friend bool operator==(const SheetCell& a, const SheetCell& b);

private:
    friend class SheetGrid;
    SheetCell(std::shared_ptr<const CellPool> pool, CellRecord record)
        : pool_(std::move(pool)), record_(record) {}

    std::shared_ptr<const CellPool> pool_;
    CellRecord record_;
};

size_t qHash(const SheetCell& c, size_t seed = 0);

class SheetGrid {
public:
    class Builder;

    // A grid without name and rows.
    SheetGrid();
    // The grid builder: trailing rows without a filled cell go, then the
    // trailing empty cells of every row; a blank row inside stays, without
    // cells.
    SheetGrid(const QString& name, const QList<QList<SheetCell>>& rows);
    // Every text becomes SheetCell(text), then the grid builder runs.
    SheetGrid(const QString& name, const QList<QStringList>& values);

    const QString& name() const;
    // Rows, blank rows inside the grid included.
    qsizetype rowCount() const;
    // The length of the longest row; the sheet's width.
    qsizetype columnCount() const;
    // The number of cells stored in one row; 0 outside the grid.
    qsizetype rowLength(qint64 row) const;
    // The cell at zero-based (row, column); the empty cell anywhere outside
    // the ragged rows, negative indices included.
    SheetCell cell(qint64 row, qint64 column) const;
    // Whether the cell there has a value or a formula, without making it.
    bool isFilled(qint64 row, qint64 column) const;
    // Whether the cell there has neither formula nor style (true outside the
    // rows, where the empty cell is).
    bool isPlain(qint64 row, qint64 column) const;

    // What a cell's value is made of, for callers that prepare every cell of
    // a grid once (comparisons): one of the grid's distinct texts, or the
    // number text of its own number. Cells with equal text indexes of one
    // grid show the same text.
    struct ValueSource {
        bool isNumberText = false;    // the value is numberText(*number)
        quint32 text = 0;             // else its index among distinctTexts(); 0 is ""
        std::optional<double> number; // as SheetCell::number()
    };
    ValueSource valueSource(qint64 row, qint64 column) const;
    // The same for a stored cell of this grid (see rowRecords).
    ValueSource valueSource(const CellRecord& record) const;
    // The distinct texts held by the grid (values, formulas and styles).
    qsizetype distinctTextCount() const;
    const QString& distinctText(quint32 index) const;
    // The stored cells of one row, left to right, into `out` (rowLength(row)
    // of them; none outside the rows): for callers that walk every cell of
    // a grid once (comparisons). Their text indexes are those of
    // distinctText.
    void rowRecords(qint64 row, std::vector<CellRecord>& out) const;

    // Column letters in bijective base 26: 0 is A, 25 Z, 26 AA, 702 AAA; ""
    // for a negative index.
    static QString columnName(qint64 index);
    // Column letters followed by the one-based row: A1 for (0, 0).
    static QString address(qint64 row, qint64 column);

    friend bool operator==(const SheetGrid& a, const SheetGrid& b);

private:
    struct Data;
    explicit SheetGrid(std::shared_ptr<const Data> d) : d_(std::move(d)) {}

    std::shared_ptr<const Data> d_;
};

size_t qHash(const SheetGrid& g, size_t seed = 0);

// Builds a grid row by row without a heap block per cell, holding each
// distinct text once. Readers use it directly; build() runs the grid
// builder's trimming.
class SheetGrid::Builder {
public:
    // Cells placed by column fill the gap before them with empty cells; past
    // this column (far beyond any spreadsheet application's 16,384) one
    // placed cell would cost gigabytes, so it is refused.
    static constexpr qint64 kMaxPlacedColumns = qint64(1) << 20;

    explicit Builder(const QString& name);
    ~Builder();

    // What a reader can tell of a grid before its first cell, from the size
    // of a file of many megabytes: about how many cells, rows and distinct
    // texts (and units of them) to expect. The grid's arrays are then laid
    // out for that many in memory advised for large pages, where first
    // touching memory page by page can cost more than filling it. A guess
    // too high or too low costs address space or that time, nothing else;
    // only a builder without cells takes it.
    struct Expected {
        qint64 cells = 0;
        qint64 rows = 0;
        qint64 texts = 0;
        qint64 textUnits = 0;
    };
    void expect(const Expected& expected);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // Rows a selected row may lie below: each row above it costs a few
    // bytes even when blank, and real sheets stop at 1,048,576 rows.
    static constexpr qint64 kMaxSelectedRows = qint64(1) << 24;

    // Starts a new row below the others; cells go to the last row started.
    void appendRow();
    // Makes `row` the row cells go to: the rows above it that were never
    // started are blank, and a row left earlier is taken up again, so cells
    // may arrive out of row order. False, and nothing changed, for a row
    // that is negative or not below kMaxSelectedRows.
    bool selectRow(qint64 row);
    qsizetype rowCount() const;
    // The cells the row cells go to holds so far, gaps included.
    qsizetype currentRowLength() const;
    // Puts a cell at a column of the row cells go to (starting one if
    // there is none): cells left of it that were never set are empty, and a cell
    // already there is replaced. False, and nothing stored, for a column
    // that is negative or not below kMaxPlacedColumns.
    bool setCell(qint64 column, const QString& value,
                 const std::optional<QString>& formula = std::nullopt,
                 std::optional<double> number = std::nullopt,
                 const std::optional<QString>& style = std::nullopt);
    bool setCell(qint64 column, const SheetCell& cell);
    // setCell(column, numberText(number), formula, number, style), without
    // making the text: for readers that hold the number already.
    bool setNumber(qint64 column, double number,
                   const std::optional<QString>& formula = std::nullopt,
                   const std::optional<QString>& style = std::nullopt);

    // A value or a style description held by the grid, made once and then
    // placed in any number of cells without its text being hashed and
    // looked up again: for readers with tables of texts many cells name
    // (shared strings, styles, formatted dates). Valid for this builder only.
    class Value {
        friend class Builder;
        quint64 payload_ = 0;
        quint32 kind_ = 0;
    };
    class Style {
        friend class Builder;
        quint32 index_ = 0;
    };
    // The value setCell(column, value, formula, number, style) stores.
    Value prepareValue(const QString& value, std::optional<double> number = std::nullopt);
    // The same for a text without number, copied only when the grid does
    // not hold it yet.
    Value prepareValue(QStringView value);
    Style prepareStyle(const std::optional<QString>& style);
    // prepareValue(QStringView) in two steps, for readers holding several
    // texts at once: stageValues hashes a batch of texts and starts fetching
    // what their look-ups will read, every one before the first is waited
    // for, changing nothing; prepareValue with a staged text then gives
    // what prepareValue(QStringView) would give at that moment, so the
    // texts may be prepared in any order, with others in between.
    class Staged {
        friend class Builder;
        quint64 payload_ = 0;
        quint32 kind_ = 0;
        quint32 hash_ = 0;
        double recognised_ = 0;
        quint8 recognisedState_ = 0; // 0: not yet recognised, 1: none, 2: recognised_
        bool lookUp_ = false;
    };
    // As many staged as values.
    void stageValues(std::span<const QStringView> values, std::span<Staged> staged) const;
    Value prepareValue(QStringView value, const Staged& staged);
    // setCell and setNumber with the value and style prepared.
    bool setCell(qint64 column, Value value, Style style,
                 const std::optional<QString>& formula = std::nullopt);
    bool setNumber(qint64 column, double number, Style style,
                   const std::optional<QString>& formula = std::nullopt);

    // The cell after the last one of the last row, as SheetCell(value).
    void appendText(const QString& value);
    // The same from a view, copying the text only when the grid does not
    // hold it yet.
    void appendText(QStringView value);
    // One cell for appendTexts: a text as appendText(QStringView) takes it,
    // in a new row when asked.
    struct QueuedText {
        QStringView value;
        bool startsRow = false;
    };
    // appendRow and appendText(QStringView) for each in order, with their
    // result, but every look-up of a batch is started before the first is
    // finished: with hundreds of thousands of distinct texts each one waits
    // on memory (a table slot, the characters of the text held), and those
    // waits then overlap instead of following one another. The views need
    // to stay valid for the call only.
    void appendTexts(std::span<const QueuedText> texts);

    SheetGrid build() &&;

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace vellumet
