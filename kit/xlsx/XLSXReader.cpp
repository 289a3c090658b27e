#include "xlsx/XLSXReader.h"

#include "base/Errors.h"
#include "base/Quoted.h"
#include "text/Text.h"
#include "workbook/FormulaText.h"
#include "xlsx/PartStreaming.h"
#include "xlsx/XLSXLimits.h"
#include "xlsx/XStringEscapes.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellumet::XLSXReader {

namespace {

constexpr qint64 kMaxInteger = std::numeric_limits<qint64>::max();
constexpr qint64 kMinInteger = std::numeric_limits<qint64>::min();

QString missingSheetNote(const QString& sheet) {
    return QStringLiteral("The sheet ") + quoted(sheet) +
           QStringLiteral(" is missing from the file and was skipped.");
}

QString sizeNote(const QString& sheet) {
    return quoted(sheet) + QStringLiteral(" is larger than ") +
           QString::number(XLSXLimits::maxSheetRows) + QStringLiteral(" rows or ") +
           QString::number(XLSXLimits::maxSheetColumns) +
           QStringLiteral(" columns; the rest wasn’t compared.");
}

QString formulasNote(const QString& sheet) {
    return QStringLiteral("Some formulas in ") + quoted(sheet) +
           QStringLiteral(" were too long to expand; their cells were compared by value.");
}

QString budgetNote(const QString& sheet) {
    return quoted(sheet) +
           QStringLiteral(" is too large to read with the rest of the workbook; the rest "
                          "wasn’t compared.");
}

// A damaged entry's sentence names the part; this one names the file first.
ReadError damagedEntry(const QString& workbook, const ZipReader::Failure& e) {
    return ReadError(quoted(workbook) + QStringLiteral(" couldn’t be read. ") + e.message());
}

ReadError noReadableSheets(const QString& workbook) {
    return ReadError(quoted(workbook) + QStringLiteral(" has no sheets that could be read."));
}

QString string(std::string_view utf8) {
    return text::utf8String(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// Thrown out of the parse when the workbook's cell budget is spent, so the
// rest of the part is not even inflated.
struct BudgetMet {};

// The cell types the shown value depends on; anything unlisted is a number.
enum class CellType { number, sharedString, inlineString, date, text, boolean };

CellType cellType(std::optional<std::string_view> t) {
    if (!t)
        return CellType::number;
    if (*t == "s")
        return CellType::sharedString;
    if (*t == "inlineStr")
        return CellType::inlineString;
    if (*t == "d")
        return CellType::date;
    if (*t == "str" || *t == "e")
        return CellType::text;
    if (*t == "b")
        return CellType::boolean;
    return CellType::number;
}

// Saturating steps, so that rows numbered at the ends of the 64-bit range
// stay defined; such rows are far outside the limits and dropped anyway.
qint64 previous(qint64 n) {
    return n == kMinInteger ? n : n - 1;
}
qint64 next(qint64 n) {
    return n == kMaxInteger ? n : n + 1;
}

// The longest text widened on the stack rather than decoded into a string
// of its own: longer than most cells, short enough for any stack.
constexpr size_t kWidenedText = 256;

// What a cell without a formula points its formula at.
const std::optional<QString> kNoFormula;

// Cells that wait to be placed at most, a batch of plain texts among them:
// enough look-ups at once to overlap their waits on memory, few enough for
// what they fetched to stay at hand.
constexpr size_t kPendingCells = 64;

// The worksheet's events turned into cells, stored into the grid as each
// cell ends, or a few dozen cells later where plain texts are looked up a
// batch at a time. Only what one cell needs is held, besides the grid, the
// cells waiting and the masters of the shared formulas.
class SheetHandler final : public XMLHandler {
public:
    SheetHandler(const Package& package, const QString& name, qint64& cellsLeft)
        : package_(package), builder_(name), cellsLeft_(cellsLeft) {
        // Laid out once for every string the package holds (up to the
        // table's cap), so that growing never moves it: each move touched
        // fresh memory for the whole table again, and the peak held both.
        sharedStrings_.reserve(size_t(
            std::min<qint64>(package.sharedStrings.size(), XLSXLimits::maxPreparedSharedStrings)));
    }

    // The bytes of the part handed to the parser so far.
    void countBytes(qsizetype n) { bytesRead_ += n; }

    // Cells still waiting are placed first; the budget may end them.
    SheetRead finish() && {
        bool budgetMet = false;
        try {
            placePending();
        } catch (const BudgetMet&) {
            budgetMet = true;
        }
        return {.grid = std::move(builder_).build(),
                .cut = cut_,
                .formulasNotExpanded = formulasNotExpanded_,
                .budgetMet = budgetMet};
    }

    // Names are told apart by length and first letter: every cell of a
    // worksheet passes here two or three times.
    void startElement(const XMLElement& e) override {
        text_.clear();
        collecting_ = false;
        const std::string_view name = e.localName();
        if (name.size() == 1 && name[0] == 'c')
            startCell(e);
        else if (skipping_)
            return;
        else if (name.size() == 1)
            startInner(name[0], e);
        else if (name == "row")
            startRow(e);
        else if (name == "is")
            inInlineString_ = true;
    }

    void characters(std::string_view piece) override {
        if (collecting_)
            text_ += piece;
    }

    void endElement(const XMLElement& e) override {
        const std::string_view name = e.localName();
        if (name.size() == 1 && name[0] == 'c')
            endCell();
        else if (!skipping_)
            endInner(name);
        text_.clear();
        collecting_ = false;
    }

private:
    void startInner(char name, const XMLElement& e) {
        if (name == 'v' || name == 't')
            collecting_ = true;
        else if (name == 'f')
            startFormula(e);
    }

    void endInner(std::string_view name) {
        if (name.size() == 1) {
            if (name[0] == 'v')
                value_.swap(text_);
            else if (name[0] == 't' && inInlineString_)
                XStringEscapes::appendDecoded(inlineText_, text_);
            else if (name[0] == 'f')
                endFormula();
        } else if (name == "is") {
            inInlineString_ = false;
        }
    }

    struct Master {
        QString text;
        qint64 row = 0;
        qint64 column = 0;
        bool tooLong = false; // kept on its own cell, never expanded
    };

    void startRow(const XMLElement& e) {
        const std::optional<std::string_view> r = e.attribute("r");
        const std::optional<qint64> n = r ? parseInteger(*r) : std::nullopt;
        row_ = n ? previous(*n) : next(row_);
        nextColumn_ = 0;
    }

    void startCell(const XMLElement& e) {
        // The three attributes a cell may have, in one pass (as attribute()
        // finds them: by the whole name, first one first).
        std::optional<std::string_view> r;
        std::optional<std::string_view> t;
        std::optional<std::string_view> s;
        for (const XMLAttribute& a : e.attributes()) {
            if (a.name.size() != 1)
                continue;
            std::optional<std::string_view>* const found = a.name[0] == 'r'   ? &r
                                                           : a.name[0] == 't' ? &t
                                                           : a.name[0] == 's' ? &s
                                                                              : nullptr;
            if (found && !*found)
                *found = a.value;
        }
        if (const std::optional<FormulaText::Position> at =
                r ? FormulaText::parseReference(*r) : std::nullopt) {
            row_ = at->row;
            column_ = at->column;
        } else {
            column_ = nextColumn_;
        }
        nextColumn_ = next(column_);
        // A cell outside the limits is dropped at its end without any work.
        skipping_ =
            row_ < 0 || row_ >= XLSXLimits::maxSheetRows || column_ >= XLSXLimits::maxSheetColumns;
        if (skipping_)
            return;
        type_ = cellType(t);
        style_ = s ? parseInteger(*s).value_or(0) : 0;
        value_.clear();
        inlineText_.clear();
        formula_.reset();
        sharedIndex_.reset();
        inInlineString_ = false;
    }

    void startFormula(const XMLElement& e) {
        const std::optional<std::string_view> si = e.attribute("si");
        if (e.attribute("t") == std::optional<std::string_view>("shared") && si)
            sharedIndex_ = std::string(*si);
        else
            sharedIndex_.reset();
        collecting_ = true;
    }

    void endFormula() {
        if (!text_.empty()) {
            formula_ = string(text_);
            if (sharedIndex_) {
                const bool tooLong = formula_->size() > XLSXLimits::maxExpandedFormulaLength;
                masters_[*sharedIndex_] = {.text = tooLong ? QString() : *formula_,
                                           .row = row_,
                                           .column = column_,
                                           .tooLong = tooLong};
            }
            return;
        }
        if (!sharedIndex_)
            return;
        const auto master = masters_.find(*sharedIndex_);
        if (master == masters_.end())
            return;
        formula_ = expanded(master->second);
    }

    // A dependant's formula: the master shifted to its place, or none when
    // the master is too long or the sheet's expansions have used their share.
    std::optional<QString> expanded(const Master& m) {
        const qint64 allowed = XLSXLimits::expandedFormulaRatio * bytesRead_;
        if (m.tooLong || expandedLength_ + m.text.size() > allowed) {
            formulasNotExpanded_ = true;
            return std::nullopt;
        }
        expandedLength_ += m.text.size();
        return FormulaText::shift(m.text, row_ - m.row, column_ - m.column);
    }

    // A value prepared in the grid, and whether its shown text is empty.
    struct Prepared {
        SheetGrid::Builder::Value value;
        bool empty = true;
    };

    // One ended cell, as placing it needs it.
    struct Cell {
        qint64 row = 0;
        qint64 column = 0;
        CellType type = CellType::number;
        qint64 style = 0;
        std::string_view value;
        std::string_view inlineText;
        const std::optional<QString>* formula = nullptr;
        // The shown text widened and its look-up staged, for a cell that
        // waited (see stagedText).
        QStringView widened;
        const SheetGrid::Builder::Staged* staged = nullptr;
    };

    // A cell waiting to be placed: its bytes are in pendingBytes_.
    struct PendingCell {
        qint64 row = 0;
        qint64 column = 0;
        CellType type = CellType::number;
        qint64 style = 0;
        size_t valueAt = 0;
        size_t valueSize = 0;
        size_t inlineAt = 0;
        size_t inlineSize = 0;
        std::optional<QString> formula;
        bool staged = false;
    };

    // Plain texts are looked up in the grid a batch at a time, so that
    // their waits on memory overlap: a cell showing one waits, and so does
    // every cell after it until the batch is placed, in order, so the grid
    // is built exactly as cell by cell. Cells of other kinds (shared strings,
    // numbers) go at once while none waits.
    void endCell() {
        if (skipping_) {
            cut_ = true;
            skipping_ = false;
            return;
        }
        const bool stage = isStaged(stagedText(type_, value_, inlineText_));
        if (pending_.empty() && !stage) {
            place({.row = row_,
                   .column = column_,
                   .type = type_,
                   .style = style_,
                   .value = value_,
                   .inlineText = inlineText_,
                   .formula = formula_ ? &formula_ : &kNoFormula});
            return;
        }
        PendingCell& p = pending_.emplace_back();
        p.row = row_;
        p.column = column_;
        p.type = type_;
        p.style = style_;
        p.valueAt = pendingBytes_.size();
        p.valueSize = value_.size();
        pendingBytes_ += value_;
        p.inlineAt = pendingBytes_.size();
        p.inlineSize = inlineText_.size();
        pendingBytes_ += inlineText_;
        p.formula = std::move(formula_);
        p.staged = stage;
        if (pending_.size() >= kPendingCells)
            placePending();
    }

    // The text a cell of these kinds shows as it is written (see text), or
    // none for the others.
    static std::string_view stagedText(CellType type, std::string_view value,
                                       std::string_view inlineText) {
        switch (type) {
        case CellType::inlineString:
            return inlineText;
        case CellType::date:
            return value.ends_with("T00:00:00") ? value.substr(0, value.size() - 9) : value;
        case CellType::text:
            return value;
        default:
            return {};
        }
    }

    // Whether text() would look the text up by a view widened on the stack.
    static bool isStaged(std::string_view utf8) {
        return !utf8.empty() && utf8.size() <= kWidenedText &&
               std::none_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) != 0; });
    }

    void placePending() {
        if (pending_.empty())
            return;
        const auto bytes = [&](size_t at, size_t size) {
            return std::string_view(pendingBytes_).substr(at, size);
        };
        widened_.clear();
        std::vector<size_t>& at = stagedAt_;
        at.clear();
        for (const PendingCell& p : pending_) {
            if (!p.staged)
                continue;
            const std::string_view t =
                stagedText(p.type, bytes(p.valueAt, p.valueSize), bytes(p.inlineAt, p.inlineSize));
            at.push_back(widened_.size());
            widened_.insert(widened_.end(), t.begin(), t.end());
        }
        views_.clear();
        for (size_t i = 0; i < at.size(); ++i) {
            const size_t end = i + 1 < at.size() ? at[i + 1] : widened_.size();
            views_.emplace_back(widened_.data() + at[i], qsizetype(end - at[i]));
        }
        staged_.resize(views_.size());
        builder_.stageValues(views_, staged_);
        size_t next = 0;
        try {
            for (const PendingCell& p : pending_) {
                const bool staged = p.staged;
                place({.row = p.row,
                       .column = p.column,
                       .type = p.type,
                       .style = p.style,
                       .value = bytes(p.valueAt, p.valueSize),
                       .inlineText = bytes(p.inlineAt, p.inlineSize),
                       .formula = p.formula ? &p.formula : &kNoFormula,
                       .widened = staged ? views_[next] : QStringView(),
                       .staged = staged ? &staged_[next] : nullptr});
                next += staged;
            }
        } catch (...) {
            pending_.clear();
            pendingBytes_.clear();
            throw;
        }
        pending_.clear();
        pendingBytes_.clear();
    }

    void place(const Cell& c) {
        const bool styled = c.style >= 0 && c.style < package_.styles.size();
        const NumberFormat format = styled ? package_.styles[c.style].format : NumberFormat();
        const std::optional<QString>& formula =
            *c.formula && !(*c.formula)->isEmpty() ? *c.formula : kNoFormula;
        const SheetGrid::Builder::Style style = preparedStyle(styled, c.style);

        // A number shown in the general format shows its number text, which
        // the grid keeps as the number alone; most cells of a sheet are such.
        if (c.type == CellType::number && format.kind == NumberFormat::Kind::general) {
            if (const std::optional<double> x = rawNumber(c.value))
                return store(c.row, c.column,
                             [&] { return builder_.setNumber(c.column, *x, style, formula); });
        }
        const Prepared shown = shownValue(format, c);
        if (shown.empty && !formula && !(styled && package_.styles[c.style].description))
            return;
        store(c.row, c.column,
              [&] { return builder_.setCell(c.column, shown.value, style, formula); });
    }

    // The style of the cell's "s" index, prepared once per sheet.
    SheetGrid::Builder::Style preparedStyle(bool styled, qint64 index) {
        if (!styled)
            return {};
        if (styles_.empty())
            styles_.resize(size_t(package_.styles.size()));
        std::optional<SheetGrid::Builder::Style>& s = styles_[size_t(index)];
        if (!s)
            s = builder_.prepareStyle(package_.styles[index].description);
        return *s;
    }

    // The value the cell shows, with its number where the cell's own value
    // gives it (else the grid recognises one in the shown text). Texts many
    // cells show are prepared once: shared strings by index, other texts by
    // their bytes, formatted numbers by number and format.
    Prepared shownValue(NumberFormat format, const Cell& c) {
        switch (c.type) {
        case CellType::sharedString: {
            const std::optional<qint64> i = parseInteger(c.value);
            return i && *i >= 0 && *i < package_.sharedStrings.size() ? sharedString(*i)
                                                                      : Prepared();
        }
        case CellType::inlineString:
        case CellType::date:
        case CellType::text:
            if (c.staged)
                return {.value = builder_.prepareValue(c.widened, *c.staged),
                        .empty = c.widened.isEmpty()};
            return text(stagedText(c.type, c.value, c.inlineText));
        case CellType::boolean:
            return text(c.value == "1" ? std::string_view("TRUE") : std::string_view("FALSE"));
        case CellType::number:
            break;
        }
        if (c.value.empty())
            return Prepared();
        if (const std::optional<double> number = rawNumber(c.value))
            return formattedNumber(*number, format);
        return text(c.value);
    }

    Prepared prepare(const QString& shown, std::optional<double> number = std::nullopt) {
        return {.value = builder_.prepareValue(shown, number), .empty = shown.isEmpty()};
    }

    Prepared sharedString(qint64 i) {
        if (i >= XLSXLimits::maxPreparedSharedStrings)
            return prepare(package_.sharedStrings[qsizetype(i)]);
        if (size_t(i) >= sharedStrings_.size())
            sharedStrings_.resize(size_t(i) + 1);
        std::optional<Prepared>& p = sharedStrings_[size_t(i)];
        if (!p)
            p = prepare(package_.sharedStrings[qsizetype(i)]);
        return *p;
    }

    // A text shown as it is. The grid looks it up by its characters, so an
    // ASCII text (most are) is widened on the stack and handed over as a
    // view, and costs no allocation when the grid holds it already.
    Prepared text(std::string_view utf8) {
        char16_t wide[kWidenedText];
        if (utf8.size() > kWidenedText)
            return prepare(string(utf8));
        for (size_t i = 0; i < utf8.size(); ++i) {
            if (utf8[i] & 0x80)
                return prepare(string(utf8));
            wide[i] = char16_t(utf8[i]);
        }
        return {.value = builder_.prepareValue(QStringView(wide, qsizetype(utf8.size()))),
                .empty = utf8.empty()};
    }

    Prepared formattedNumber(double x, NumberFormat format) {
        const std::pair<quint64, int> key(std::bit_cast<quint64>(x),
                                          int(format.kind) | format.width << 8);
        if (const auto found = numbers_.constFind(key); found != numbers_.cend())
            return *found;
        const Prepared p = prepare(displayNumber(x, format, package_.dateSystem), x);
        if (numbers_.size() < XLSXLimits::maxPreparedNumbers)
            numbers_.insert(key, p);
        return p;
    }

    // Rows the cell starts (blank ones above it included) and places it
    // takes in its row are paid from the workbook's budget before they are
    // made: a row costs as much as a cell even when blank, so one cell at
    // row 100,000 in each of thousands of sheets cannot hold gigabytes of
    // blank rows. The builder is asked about a row once, when cells start
    // going to it; after that a placed cell makes the row at least as long
    // as its column + 1, and nothing else changes its length.
    template <typename Set> void store(qint64 row, qint64 column, Set set) {
        if (row != selected_) {
            const qint64 newRows = std::max<qint64>(0, row + 1 - builder_.rowCount());
            if (newRows > cellsLeft_)
                throw BudgetMet();
            if (!builder_.selectRow(row))
                return;
            cellsLeft_ -= newRows;
            selected_ = row;
            selectedLength_ = builder_.currentRowLength();
        }
        const qint64 added = std::max<qint64>(0, column + 1 - selectedLength_);
        if (added > cellsLeft_)
            throw BudgetMet();
        cellsLeft_ -= added;
        if (set())
            selectedLength_ += added;
    }

    const Package& package_;
    SheetGrid::Builder builder_;
    qint64& cellsLeft_;
    qint64 bytesRead_ = 0;

    qint64 row_ = -1;
    qint64 column_ = 0;
    qint64 selected_ = -1;      // the row the builder puts cells in; -1 before the first
    qint64 selectedLength_ = 0; // that row's length in the builder
    qint64 nextColumn_ = 0;
    bool skipping_ = false;
    CellType type_ = CellType::number;
    qint64 style_ = 0;
    std::string value_;
    std::string inlineText_;
    std::optional<QString> formula_;
    std::optional<std::string> sharedIndex_;
    bool inInlineString_ = false;

    std::string text_;
    bool collecting_ = false;

    // Cells waiting to be placed, with their values and inline texts end
    // to end, and what placing them uses again batch after batch.
    std::vector<PendingCell> pending_;
    std::string pendingBytes_;
    std::vector<char16_t> widened_;
    std::vector<size_t> stagedAt_; // where each staged text starts in widened_
    std::vector<QStringView> views_;
    std::vector<SheetGrid::Builder::Staged> staged_;

    std::unordered_map<std::string, Master> masters_;
    std::vector<std::optional<SheetGrid::Builder::Style>> styles_; // by "s" index
    std::vector<std::optional<Prepared>> sharedStrings_;           // by index
    QHash<std::pair<quint64, int>, Prepared> numbers_;             // by number bits and format
    qint64 expandedLength_ = 0;
    bool cut_ = false;
    bool formulasNotExpanded_ = false;
};

SheetRead budgetMet(SheetHandler&& handler) {
    SheetRead read = std::move(handler).finish();
    read.budgetMet = true;
    return read;
}

// A part read again from its start (see parseLargePart) starts again from
// the budget it found.
SheetRead readSheetPieces(const PartPieces& pieces, const Package& package, const QString& name,
                          qint64& cellsLeft) {
    const qint64 budget = cellsLeft;
    std::optional<SheetHandler> handler;
    try {
        parseLargePart(
            [&](const ZipReader::Sink& feed, const ZipReader::Sink& look) {
                pieces(
                    [&](QByteArrayView piece) {
                        handler->countBytes(piece.size());
                        feed(piece);
                    },
                    look);
            },
            [&]() -> XMLHandler& {
                cellsLeft = budget;
                return handler.emplace(package, name, cellsLeft);
            });
    } catch (const BudgetMet&) {
        return budgetMet(std::move(*handler));
    } catch (const ZipReader::StreamBudgetSpent&) {
        return budgetMet(std::move(*handler));
    }
    return std::move(*handler).finish();
}

} // namespace

SheetRead readSheet(QByteArrayView part, const Package& package, const QString& name) {
    qint64 cellsLeft = XLSXLimits::maxStoredCells;
    return readSheetPieces(wholePart(part), package, name, cellsLeft);
}

Workbook readWorkbook(QByteArrayView bytes, const QString& name) {
    return readWorkbook(bytes, name, XLSXLimits::maxStoredCells);
}

namespace {

Workbook readSheets(QByteArrayView bytes, const QString& name, qint64 storedCells) {
    const Package package = openPackage(bytes, name);
    Workbook workbook{.name = name, .format = SheetFormat::xlsx};
    qint64 cellsLeft = std::max<qint64>(0, storedCells - package.sharedStrings.size());
    for (const Sheet& sheet : package.sheets) {
        const ZipReader::Entry* entry =
            sheet.path.isEmpty() ? nullptr : ZipReader::find(sheet.path, package.entries);
        if (!entry) {
            workbook.notes.append(missingSheetNote(sheet.name));
            continue;
        }
        SheetRead read =
            readSheetPieces(entryPieces(*entry, bytes), package, sheet.name, cellsLeft);
        if (read.cut)
            workbook.notes.append(sizeNote(sheet.name));
        if (read.formulasNotExpanded)
            workbook.notes.append(formulasNote(sheet.name));
        if (read.budgetMet)
            workbook.notes.append(budgetNote(sheet.name));
        workbook.sheets.append(std::move(read.grid));
    }
    if (workbook.sheets.isEmpty())
        throw noReadableSheets(name);
    return workbook;
}

} // namespace

Workbook readWorkbook(QByteArrayView bytes, const QString& name, qint64 storedCells) {
    // The parts' own failures know no workbook; the user is told which file.
    try {
        return readSheets(bytes, name, storedCells);
    } catch (const PartUnreadable& e) {
        throw e.naming(name);
    } catch (const ZipReader::Failure& e) {
        throw damagedEntry(name, e);
    }
}

} // namespace vellumet::XLSXReader
