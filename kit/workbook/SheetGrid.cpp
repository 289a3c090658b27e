#include "workbook/SheetGrid.h"

#include "text/Text.h"
#include "workbook/CellNumbers.h"

#include <QHash>
#include <QHashFunctions>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vellumet {

// The texts of one grid (values, formulas and styles alike), each held once.
// Immutable once a grid or a cell refers to it.
class CellPool {
public:
    QList<QString> texts{QString()};                                          // index 0 is ""
    std::vector<double> recognised{std::numeric_limits<double>::quiet_NaN()}; // NaN: none
    std::vector<double> numbers; // the given numbers of textAndNumber cells
};

namespace {

using Kind = CellRecord::Kind;

// Text and number indexes share a record with the cell kind; no pool can
// come near these counts within memory (each text costs dozens of bytes).
constexpr qsizetype kMaxTexts = CellRecord::kFormulaMask;
constexpr qsizetype kMaxNumbers = std::numeric_limits<quint32>::max();

// Texts at least this long are also remembered by where their characters
// are, so that one text repeated by reference (a 50 MB shared string in
// 100,000 cells) is neither hashed nor scanned for a number again. Shorter
// texts hash in less time than the look-up by place saves.
constexpr qsizetype kTextKnownByPlace = 256;

const QString& poolText(const CellPool* pool, quint32 index) {
    static const QString none;
    return pool ? pool->texts[index] : none;
}

// Writes cells into a pool: interning by hash for grids, by a short scan
// for a lone cell.
class PoolWriter {
public:
    PoolWriter(CellPool& pool, bool hashed) : pool_(pool), hashed_(hashed) {}

    quint32 intern(const QString& text, std::optional<std::optional<double>> recognised = {}) {
        if (text.isEmpty())
            return 0;
        if (const std::optional<quint32> known = knownByPlace(text))
            return *known;
        if (hashed_) {
            const auto found = index_.constFind(text);
            if (found != index_.constEnd())
                return *found;
        } else {
            for (qsizetype i = 1; i < pool_.texts.size(); ++i)
                if (pool_.texts[i] == text)
                    return quint32(i);
        }
        if (pool_.texts.size() >= kMaxTexts)
            throw std::length_error("too many distinct texts in one sheet");
        const quint32 index = quint32(pool_.texts.size());
        const std::optional<double> number = recognised ? *recognised : parseNumber(text);
        pool_.texts.append(text);
        pool_.recognised.push_back(number.value_or(std::numeric_limits<double>::quiet_NaN()));
        if (hashed_) {
            index_.insert(text, index);
            rememberPlace(text, index);
        }
        return index;
    }

    CellRecord record(const QString& value, const std::optional<QString>& formula,
                      std::optional<double> number, const std::optional<QString>& style) {
        CellRecord r;
        if (number) {
            if (isNumberText(value, *number))
                setNumberText(r, *number);
            else
                setTextAndNumber(r, value, *number);
        } else {
            setText(r, value);
        }
        setFormulaAndStyle(r, formula, style);
        return r;
    }

    // A cell showing numberText(number): record(numberText(number), ...,
    // number, ...) without making the text, which always passes isNumberText.
    CellRecord numberRecord(double number, const std::optional<QString>& formula,
                            const std::optional<QString>& style) {
        CellRecord r;
        setNumberText(r, number);
        setFormulaAndStyle(r, formula, style);
        return r;
    }

    // A plain text cell from a view: a number or a text already held costs
    // no copy, so a reader of millions of repeated fields allocates only for
    // the distinct ones.
    CellRecord record(QStringView value) {
        CellRecord r;
        const std::optional<double> recognised = parseNumber(value);
        if (recognised && isNumberText(value, *recognised)) {
            setNumberText(r, *recognised);
        } else if (!value.isEmpty()) {
            const auto found =
                hashed_ ? index_.constFind(QString::fromRawData(
                              reinterpret_cast<const QChar*>(value.utf16()), value.size()))
                        : index_.constEnd();
            r.payload = found != index_.constEnd() ? *found : intern(value.toString(), recognised);
        }
        return r;
    }

    // The same cell in this pool, kept in its own kind.
    CellRecord record(const SheetCell& cell, Kind kind) {
        CellRecord r;
        switch (kind) {
        case Kind::text:
            setText(r, cell.value());
            break;
        case Kind::numberText:
            setNumberText(r, *cell.number());
            break;
        case Kind::textAndNumber:
            setTextAndNumber(r, cell.value(), *cell.number());
            break;
        }
        setFormulaAndStyle(r, cell.formula(), cell.style());
        return r;
    }

private:
    // A long text interned before from these very characters. The pool
    // holds a reference to them, so they cannot change or be freed while
    // the place is remembered.
    std::optional<quint32> knownByPlace(const QString& text) const {
        if (!hashed_ || text.size() < kTextKnownByPlace)
            return std::nullopt;
        const auto found = byPlace_.constFind(text.constData());
        if (found == byPlace_.constEnd() || pool_.texts[*found].size() != text.size())
            return std::nullopt;
        return *found;
    }

    void rememberPlace(const QString& text, quint32 index) {
        // Only characters the pool's copy owns a share of: raw data could
        // be freed and its place reused for another text.
        if (text.size() >= kTextKnownByPlace && text.data_ptr().isMutable() &&
            pool_.texts[index].constData() == text.constData())
            byPlace_.insert(text.constData(), index);
    }

    void setText(CellRecord& r, const QString& value) {
        if (const std::optional<quint32> known = knownByPlace(value)) {
            r.payload = *known;
            return;
        }
        const std::optional<double> recognised = parseNumber(value);
        if (recognised && isNumberText(value, *recognised))
            setNumberText(r, *recognised);
        else
            r.payload = intern(value, recognised);
    }

    static void setNumberText(CellRecord& r, double number) {
        r.payload = std::bit_cast<quint64>(number);
        r.formulaAndKind = quint32(Kind::numberText) << 30;
    }

    void setTextAndNumber(CellRecord& r, const QString& value, double number) {
        if (qsizetype(pool_.numbers.size()) >= kMaxNumbers)
            throw std::length_error("too many numbers in one sheet");
        r.payload = intern(value) | (quint64(pool_.numbers.size()) << 32);
        pool_.numbers.push_back(number);
        r.formulaAndKind = quint32(Kind::textAndNumber) << 30;
    }

    void setFormulaAndStyle(CellRecord& r, const std::optional<QString>& formula,
                            const std::optional<QString>& style) {
        if (formula && !formula->isEmpty())
            r.formulaAndKind |= intern(*formula);
        if (style)
            r.style = intern(*style) + 1;
    }

    CellPool& pool_;
    bool hashed_;
    QHash<QString, quint32> index_;
    QHash<const QChar*, quint32> byPlace_; // long texts by where their characters are
};

bool numbersEqual(std::optional<double> a, std::optional<double> b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool textsEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || text::canonicallyEqual(*a, *b));
}

} // namespace

// --- SheetCell -------------------------------------------------------------

SheetCell::SheetCell(const QString& value, const std::optional<QString>& formula,
                     std::optional<double> number, const std::optional<QString>& style) {
    auto pool = std::make_shared<CellPool>();
    record_ = PoolWriter(*pool, false).record(value, formula, number, style);
    if (pool->texts.size() > 1 || !pool->numbers.empty())
        pool_ = std::move(pool);
}

const SheetCell& SheetCell::empty() {
    static const SheetCell cell;
    return cell;
}

QString SheetCell::value() const {
    switch (record_.kind()) {
    case Kind::numberText:
        return numberText(std::bit_cast<double>(record_.payload));
    case Kind::text:
    case Kind::textAndNumber:
        break;
    }
    return poolText(pool_.get(), record_.textIndex());
}

std::optional<QString> SheetCell::formula() const {
    if (record_.formula() == 0)
        return std::nullopt;
    return poolText(pool_.get(), record_.formula());
}

std::optional<double> SheetCell::number() const {
    switch (record_.kind()) {
    case Kind::numberText:
        return std::bit_cast<double>(record_.payload);
    case Kind::textAndNumber:
        return pool_->numbers[record_.payload >> 32];
    case Kind::text:
        break;
    }
    if (!pool_ || record_.textIndex() == 0)
        return std::nullopt;
    const double recognised = pool_->recognised[record_.textIndex()];
    return std::isnan(recognised) ? std::nullopt : std::optional<double>(recognised);
}

std::optional<QString> SheetCell::style() const {
    if (record_.style == 0)
        return std::nullopt;
    return poolText(pool_.get(), record_.style - 1);
}

bool operator==(const SheetCell& a, const SheetCell& b) {
    if (!numbersEqual(a.number(), b.number()))
        return false;
    // Within one pool an index names one text, so equal indexes need no look
    // at the texts; different indexes may still hold equivalent texts.
    const bool samePool = a.pool_ == b.pool_;
    const bool bothText =
        a.record_.kind() != Kind::numberText && b.record_.kind() != Kind::numberText;
    if (!(samePool && bothText && a.record_.textIndex() == b.record_.textIndex()) &&
        !text::canonicallyEqual(a.value(), b.value()))
        return false;
    if (!(samePool && a.record_.formula() == b.record_.formula()) &&
        !textsEqual(a.formula(), b.formula()))
        return false;
    return (samePool && a.record_.style == b.record_.style) || textsEqual(a.style(), b.style());
}

size_t qHash(const SheetCell& c, size_t seed) {
    const std::optional<double> number = c.number();
    const std::optional<QString> formula = c.formula();
    const std::optional<QString> style = c.style();
    // Adding 0.0 turns -0 into 0, so the two hash alike.
    return qHashMulti(seed, text::canonical(c.value()), number.has_value(),
                      number ? *number + 0.0 : 0.0, formula.has_value(),
                      formula ? text::canonical(*formula) : QString(), style.has_value(),
                      style ? text::canonical(*style) : QString());
}

// --- SheetGrid -------------------------------------------------------------

struct SheetGrid::Data {
    QString name;
    std::vector<std::vector<CellRecord>> rows;
    qsizetype columnCount = 0;
    std::shared_ptr<const CellPool> pool;
};

SheetGrid::SheetGrid() {
    static const std::shared_ptr<const Data> none = std::make_shared<Data>();
    d_ = none;
}

SheetGrid::SheetGrid(const QString& name, const QList<QList<SheetCell>>& rows) {
    Builder builder(name);
    for (const QList<SheetCell>& row : rows) {
        builder.appendRow();
        for (qsizetype j = 0; j < row.size(); ++j)
            builder.setCell(j, row[j]);
    }
    *this = std::move(builder).build();
}

SheetGrid::SheetGrid(const QString& name, const QList<QStringList>& values) {
    Builder builder(name);
    for (const QStringList& row : values) {
        builder.appendRow();
        for (const QString& value : row)
            builder.appendText(value);
    }
    *this = std::move(builder).build();
}

const QString& SheetGrid::name() const {
    return d_->name;
}

qsizetype SheetGrid::rowCount() const {
    return qsizetype(d_->rows.size());
}

qsizetype SheetGrid::columnCount() const {
    return d_->columnCount;
}

qsizetype SheetGrid::rowLength(qint64 row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    return qsizetype(d_->rows[size_t(row)].size());
}

SheetCell SheetGrid::cell(qint64 row, qint64 column) const {
    if (column < 0 || column >= rowLength(row))
        return SheetCell();
    return SheetCell(d_->pool, d_->rows[size_t(row)][size_t(column)]);
}

bool SheetGrid::isFilled(qint64 row, qint64 column) const {
    return column >= 0 && column < rowLength(row) &&
           !d_->rows[size_t(row)][size_t(column)].isEmpty();
}

bool SheetGrid::isPlain(qint64 row, qint64 column) const {
    if (column < 0 || column >= rowLength(row))
        return true;
    const CellRecord& r = d_->rows[size_t(row)][size_t(column)];
    return r.formula() == 0 && r.style == 0;
}

SheetGrid::ValueSource SheetGrid::valueSource(qint64 row, qint64 column) const {
    if (column < 0 || column >= rowLength(row))
        return {};
    const CellRecord r = d_->rows[size_t(row)][size_t(column)];
    const CellPool& pool = *d_->pool;
    switch (r.kind()) {
    case Kind::numberText:
        return {.isNumberText = true, .text = 0, .number = std::bit_cast<double>(r.payload)};
    case Kind::textAndNumber:
        return {
            .isNumberText = false, .text = r.textIndex(), .number = pool.numbers[r.payload >> 32]};
    case Kind::text:
        break;
    }
    const double recognised = pool.recognised[r.textIndex()];
    return {.isNumberText = false,
            .text = r.textIndex(),
            .number = std::isnan(recognised) ? std::nullopt : std::optional<double>(recognised)};
}

qsizetype SheetGrid::distinctTextCount() const {
    return d_->pool ? d_->pool->texts.size() : 1;
}

const QString& SheetGrid::distinctText(quint32 index) const {
    static const QString none;
    return d_->pool && index < quint32(d_->pool->texts.size()) ? d_->pool->texts[index] : none;
}

QString SheetGrid::columnName(qint64 index) {
    if (index < 0)
        return QString();
    QString letters;
    // Unsigned, so the largest index still has a successor.
    for (quint64 n = quint64(index) + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return letters;
}

QString SheetGrid::address(qint64 row, qint64 column) {
    const QString number = row >= 0 ? QString::number(quint64(row) + 1) : QString::number(row + 1);
    return columnName(column) + number;
}

bool operator==(const SheetGrid& a, const SheetGrid& b) {
    if (a.d_ == b.d_)
        return true;
    if (!text::canonicallyEqual(a.name(), b.name()) || a.rowCount() != b.rowCount())
        return false;
    for (qsizetype i = 0; i < a.rowCount(); ++i) {
        if (a.rowLength(i) != b.rowLength(i))
            return false;
        for (qsizetype j = 0; j < a.rowLength(i); ++j)
            if (!(a.cell(i, j) == b.cell(i, j)))
                return false;
    }
    return true;
}

size_t qHash(const SheetGrid& g, size_t seed) {
    size_t h = qHashMulti(seed, text::canonical(g.name()), g.rowCount());
    for (qsizetype i = 0; i < g.rowCount(); ++i) {
        h = qHashMulti(h, g.rowLength(i));
        for (qsizetype j = 0; j < g.rowLength(i); ++j)
            h = qHash(g.cell(i, j), h);
    }
    return h;
}

// --- SheetGrid::Builder ----------------------------------------------------

struct SheetGrid::Builder::State {
    explicit State(const QString& name) : pool(std::make_shared<CellPool>()), writer(*pool, true) {
        data.name = name;
    }

    // The current row is final once another is chosen: its trailing empty
    // cells go and its storage shrinks to its length.
    void finishLastRow() {
        if (data.rows.empty())
            return;
        std::vector<CellRecord>& row = data.rows[current];
        while (!row.empty() && row.back().isEmpty())
            row.pop_back();
        row.shrink_to_fit();
        data.columnCount = std::max(data.columnCount, qsizetype(row.size()));
    }

    std::vector<CellRecord>& lastRow() {
        if (data.rows.empty()) {
            data.rows.emplace_back();
            current = 0;
        }
        return data.rows[current];
    }

    bool place(qint64 column, CellRecord record) {
        if (column < 0 || column >= kMaxPlacedColumns)
            return false;
        std::vector<CellRecord>& row = lastRow();
        if (size_t(column) >= row.size())
            row.resize(size_t(column) + 1);
        row[size_t(column)] = record;
        return true;
    }

    std::shared_ptr<CellPool> pool;
    PoolWriter writer;
    Data data;
    size_t current = 0; // the row cells go to, when there are rows
};

SheetGrid::Builder::Builder(const QString& name) : s_(std::make_unique<State>(name)) {}

SheetGrid::Builder::~Builder() = default;

void SheetGrid::Builder::appendRow() {
    s_->finishLastRow();
    s_->data.rows.emplace_back();
    s_->current = s_->data.rows.size() - 1;
}

bool SheetGrid::Builder::selectRow(qint64 row) {
    if (row < 0 || row >= kMaxSelectedRows)
        return false;
    if (!s_->data.rows.empty() && s_->current == size_t(row))
        return true;
    s_->finishLastRow();
    std::vector<std::vector<CellRecord>>& rows = s_->data.rows;
    if (size_t(row) >= rows.size()) {
        // Rows of a sheet are mostly alike: room for as many cells as the
        // row left spares the new one its growth steps.
        const size_t likely = rows.empty() ? 0 : rows[s_->current].size();
        rows.resize(size_t(row) + 1);
        rows[size_t(row)].reserve(likely);
    }
    s_->current = size_t(row);
    return true;
}

qsizetype SheetGrid::Builder::rowCount() const {
    return qsizetype(s_->data.rows.size());
}

qsizetype SheetGrid::Builder::currentRowLength() const {
    return s_->data.rows.empty() ? 0 : qsizetype(s_->data.rows[s_->current].size());
}

bool SheetGrid::Builder::setCell(qint64 column, const QString& value,
                                 const std::optional<QString>& formula,
                                 std::optional<double> number,
                                 const std::optional<QString>& style) {
    if (column < 0 || column >= kMaxPlacedColumns)
        return false;
    return s_->place(column, s_->writer.record(value, formula, number, style));
}

bool SheetGrid::Builder::setNumber(qint64 column, double number,
                                   const std::optional<QString>& formula,
                                   const std::optional<QString>& style) {
    if (column < 0 || column >= kMaxPlacedColumns)
        return false;
    return s_->place(column, s_->writer.numberRecord(number, formula, style));
}

bool SheetGrid::Builder::setCell(qint64 column, const SheetCell& cell) {
    if (column < 0 || column >= kMaxPlacedColumns)
        return false;
    return s_->place(column, s_->writer.record(cell, cell.record_.kind()));
}

void SheetGrid::Builder::appendText(const QString& value) {
    s_->lastRow().push_back(s_->writer.record(value, std::nullopt, std::nullopt, std::nullopt));
}

void SheetGrid::Builder::appendText(QStringView value) {
    s_->lastRow().push_back(s_->writer.record(value));
}

SheetGrid SheetGrid::Builder::build() && {
    s_->finishLastRow();
    std::vector<std::vector<CellRecord>>& rows = s_->data.rows;
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    // Rows removed from the end may have been the widest.
    qsizetype width = 0;
    for (const std::vector<CellRecord>& row : rows)
        width = std::max(width, qsizetype(row.size()));
    s_->data.columnCount = width;
    rows.shrink_to_fit();
    s_->data.pool = std::move(s_->pool);
    return SheetGrid(std::make_shared<const Data>(std::move(s_->data)));
}

} // namespace vellumet
