#include "workbook/SheetGrid.h"

#include "text/Text.h"
#include "workbook/BlockArray.h"
#include "workbook/CellNumbers.h"

#include <QHash>
#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vellumet {

// The texts of one grid (values, formulas and styles alike), each held once.
// Immutable once a grid or a cell refers to it.
class CellPool {
public:
    CellPool() {
        texts.emplace_back();
        recognised.push_back(std::numeric_limits<double>::quiet_NaN());
    }

    BlockArray<QString> texts;     // index 0 is ""
    BlockArray<double> recognised; // per text; NaN: none
    BlockArray<double> numbers;    // the given numbers of textAndNumber cells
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

// Copies of short texts, packed into shared blocks: a grid of a million
// distinct texts then makes a few hundred allocations, not a million. Each
// copy is an ordinary QString holding a reference to its block (and a
// terminating NUL, as every QString's characters have), so a copy outliving
// the grid keeps its block alive and a change to it detaches as usual.
class TextArena {
public:
    QString copy(QStringView text) {
        const qsizetype n = text.size();
        if (n > kLongestPacked)
            return text.toString();
        if (!block_.d_ptr() || used_ + n + 1 > blockUnits_) {
            if (block_.d_ptr())
                blockUnits_ = std::min(2 * blockUnits_, kLargestBlockUnits);
            block_ = QString::DataPointer(QTypedArrayData<char16_t>::allocate(blockUnits_));
            LargeMemory::adviseLargePages(block_.data(), size_t(blockUnits_) * sizeof(char16_t));
            if (blockUnits_ == kLargestBlockUnits)
                LargeMemory::collapseLargePage(block_.data());
            used_ = 0;
        }
        char16_t* at = block_.data() + used_;
        std::copy_n(text.utf16(), n, at);
        at[n] = u'\0';
        used_ += n + 1;
        block_.d_ptr()->ref();
        return QString(QString::DataPointer(block_.d_ptr(), at, n));
    }

    // For a grid expected to hold this many units of distinct texts: many
    // megabytes of them start in the largest blocks at once.
    void expect(qint64 units) {
        if (units >= kLargestBlockUnits && !block_.d_ptr())
            blockUnits_ = kLargestBlockUnits;
    }

private:
    // Blocks double from 64 KiB to four large pages, so a small grid stays
    // small; a text longer than a few percent of the first block gets its
    // own. Blocks come from malloc (a QString frees its block with free), so
    // they are not aligned to large pages; one four pages long still holds
    // three whole ones. It is a little short of them, so that where malloc
    // maps such a block on its own, the mapping, headers included, is four
    // whole pages, which the system aligns to large pages.
    static constexpr qsizetype kFirstBlockUnits = 32768;
    static constexpr qsizetype kLargestBlockUnits =
        qsizetype(4 * LargeMemory::kLargePageBytes / sizeof(char16_t)) - 64;
    static constexpr qsizetype kLongestPacked = 1024;

    QString::DataPointer block_; // the block being filled; empty before the first
    qsizetype blockUnits_ = kFirstBlockUnits;
    qsizetype used_ = 0;
};

// The pool's texts by content: open addressing over a power-of-two table of
// text indexes, 32-bit hashes and where each text's characters are, so a
// look-up costs one hash of the text and, mostly, one comparison, which
// reads the table and the characters and nothing in between. The hash is Qt's, seeded per process
// as QHash is, so a file cannot be made to have every text collide.
class TextIndex {
public:
    TextIndex() : seed_(QHashSeed::globalSeed()) {}
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;
    ~TextIndex() { clear(); }

    // For about n texts, before the first: a table of many thousands of
    // slots starts at the size of a large page (all of it is touched,
    // being hashed into, so a larger guess would cost memory).
    void expect(qint64 n) {
        if (slots_ || n < qint64(kLargePageSlots / 2))
            return;
        capacity_ = kLargePageSlots;
        slots_ = static_cast<Slot*>(LargeMemory::allocateZeroed(capacity_ * sizeof(Slot)));
        mask_ = capacity_ - 1;
    }

    // Frees the table; the index is empty again.
    void clear() {
        if (slots_)
            LargeMemory::release(slots_, capacity_ * sizeof(Slot));
        slots_ = nullptr;
        capacity_ = 0;
        mask_ = 0;
        count_ = 0;
    }

    quint32 hash(QStringView text) const {
        const size_t h = qHash(text, seed_);
        return quint32(h ^ (quint64(h) >> 32));
    }

    // The index of a text equal to `text`, or 0.
    quint32 find(QStringView text, quint32 hash, const BlockArray<QString>& texts) const {
        if (!slots_)
            return 0;
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.index == 0)
                return 0;
            if (slot.hash == hash && holds(slot, text, texts))
                return slot.index;
        }
    }

    void prefetch(quint32 hash) const {
        if (slots_)
            __builtin_prefetch(&slots_[hash & mask_]);
    }

    // What find will most likely read after the table for this hash (the
    // characters of the first text with it), so that it can be fetched
    // ahead; null when no text has the hash.
    const void* candidate(quint32 hash, const BlockArray<QString>& texts) const {
        if (!slots_)
            return nullptr;
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.index == 0)
                return nullptr;
            if (slot.hash == hash)
                return (slot.place & kLengthMask) == kUnplaced
                           ? static_cast<const void*>(&texts[slot.index])
                           : reinterpret_cast<const void*>(slot.place >> kLengthBits);
        }
    }

    // Adds a text known to be absent, held as `stored` for as long as the
    // index lives.
    void insert(quint32 hash, quint32 index, const QString& stored) {
        // At most three quarters full: probes stay within a cache line or
        // two, and a large table, first touched page by page, costs less
        // than the longer probes. A pool holds fewer than 2^30 texts, so the
        // table never needs more than 32 bits of hash.
        if (4 * (count_ + 1) > 3 * capacity_)
            grow();
        put(Slot{.index = index, .hash = hash, .place = placeOf(stored)});
        ++count_;
    }

private:
    struct Slot {
        quint32 index = 0; // 0: empty
        quint32 hash = 0;
        quint64 place = 0; // see placeOf
    };
    static constexpr size_t kLargePageSlots = LargeMemory::kLargePageBytes / sizeof(Slot);

    // A text's place: the address of its characters above its length in
    // the low 16 bits, or kUnplaced where either does not fit (a text of
    // 65,535 units or more, an address past 48 bits, which user space on
    // x86-64 and arm64 does not reach) or the characters are not the
    // text's own (raw data), and the pool's text is read.
    static constexpr int kLengthBits = 16;
    static constexpr quint64 kLengthMask = (quint64(1) << kLengthBits) - 1;
    static constexpr quint64 kUnplaced = kLengthMask;
    static quint64 placeOf(const QString& text) {
        const auto at = quint64(reinterpret_cast<quintptr>(text.utf16()));
        if (!text.data_ptr().isMutable() || quint64(text.size()) >= kUnplaced ||
            (at >> (64 - kLengthBits)) != 0)
            return kUnplaced;
        return (at << kLengthBits) | quint64(text.size());
    }
    static bool holds(const Slot& slot, QStringView text, const BlockArray<QString>& texts) {
        const quint64 length = slot.place & kLengthMask;
        if (length == kUnplaced)
            return QStringView(texts[slot.index]) == text;
        return length == quint64(text.size()) &&
               std::memcmp(reinterpret_cast<const void*>(slot.place >> kLengthBits), text.utf16(),
                           size_t(length) * sizeof(char16_t)) == 0;
    }

    void put(Slot slot) {
        size_t at = slot.hash & mask_;
        while (slots_[at].index != 0)
            at = (at + 1) & mask_;
        slots_[at] = slot;
    }

    // Doubles the table, in zeroed memory that is touched only where a
    // slot is used.
    void grow() {
        Slot* const old = std::exchange(slots_, nullptr);
        const size_t oldCapacity = capacity_;
        capacity_ = std::max<size_t>(1024, 2 * oldCapacity);
        slots_ = static_cast<Slot*>(LargeMemory::allocateZeroed(capacity_ * sizeof(Slot)));
        mask_ = capacity_ - 1;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].index != 0)
                put(old[i]);
        if (old)
            LargeMemory::release(old, oldCapacity * sizeof(Slot));
    }

    Slot* slots_ = nullptr;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    size_t count_ = 0;
    size_t seed_;
};

// Writes cells into a pool: interning by hash for grids, by a short scan
// for a lone cell.
class PoolWriter {
public:
    PoolWriter(CellPool& pool, bool hashed) : pool_(pool), hashed_(hashed) {}

    // A text given whole is held as given, sharing its characters.
    quint32 intern(const QString& text, std::optional<std::optional<double>> recognised = {}) {
        if (text.isEmpty())
            return 0;
        if (const std::optional<quint32> known = knownByPlace(text))
            return *known;
        if (!hashed_) {
            for (size_t i = 1; i < pool_.texts.size(); ++i)
                if (pool_.texts[i] == text)
                    return quint32(i);
            return add(text, recognised, 0);
        }
        const quint32 hash = index_.hash(text);
        if (const quint32 found = index_.find(text, hash, pool_.texts))
            return found;
        const quint32 index = add(text, recognised, hash);
        rememberPlace(text, index);
        return index;
    }

    // A text given as a view is copied only when the pool lacks it.
    quint32 intern(QStringView text, std::optional<std::optional<double>> recognised) {
        if (text.isEmpty())
            return 0;
        return intern(text, recognised, index_.hash(text));
    }

    quint32 intern(QStringView text, std::optional<std::optional<double>> recognised,
                   quint32 hash) {
        if (const quint32 found = index_.find(text, hash, pool_.texts))
            return found;
        return add(arena_.copy(text), recognised, hash);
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

    // A number cell's value, as numberRecord() sets it.
    static CellRecord numberValue(double number) {
        CellRecord r;
        setNumberText(r, number);
        return r;
    }

    // The style field of a record, as record() sets it.
    quint32 styleField(const std::optional<QString>& style) {
        return style ? intern(*style) + 1 : 0;
    }

    // A prepared value and style with the formula as record() sets it.
    CellRecord preparedRecord(CellRecord value, quint32 style,
                              const std::optional<QString>& formula) {
        if (formula && !formula->isEmpty())
            value.formulaAndKind |= intern(*formula);
        value.style = style;
        return value;
    }

    // A plain text cell from a view: a number or a text already held costs
    // no copy, so a reader of millions of repeated fields allocates only for
    // the distinct ones (and those in shared blocks).
    CellRecord record(QStringView value) {
        CellRecord r;
        std::optional<std::optional<double>> recognised;
        if (hasNumberTextShape(value)) {
            const RecognisedNumber n = recogniseNumber(value);
            if (n.isNumberText) {
                setNumberText(r, *n.number);
                return r;
            }
            recognised = n.number;
        }
        r.payload = intern(value, recognised);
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

    // record(QStringView) in stages, for a batch of texts whose look-ups
    // are to overlap: begin settles what needs no look-up (empty texts,
    // number texts), hashes the rest and fetches its table slot;
    // fetchHeld fetches the characters of the held text the slot names;
    // end looks up (or adds) the text with what it reads at hand. Only end changes anything, so the
    // stages of one text may see another text of the batch still missing.
    struct Staged {
        CellRecord record;
        std::optional<std::optional<double>> recognised;
        quint32 hash = 0;
        bool lookUp = false;
    };
    void begin(QStringView value, Staged& s) const {
        s = Staged{};
        if (value.isEmpty())
            return;
        if (hasNumberTextShape(value)) {
            const RecognisedNumber n = recogniseNumber(value);
            if (n.isNumberText) {
                setNumberText(s.record, *n.number);
                return;
            }
            s.recognised = n.number;
        }
        s.lookUp = true;
        s.hash = index_.hash(value);
        index_.prefetch(s.hash);
    }
    void fetchHeld(const Staged& s) const {
        if (!s.lookUp)
            return;
        if (const void* candidate = index_.candidate(s.hash, pool_.texts))
            __builtin_prefetch(candidate);
    }
    CellRecord end(QStringView value, const Staged& s) {
        if (!s.lookUp)
            return s.record;
        CellRecord r;
        r.payload = intern(value, s.recognised, s.hash);
        return r;
    }

    // For a grid expected to hold about this many distinct texts of this
    // many units in all.
    void expect(qint64 texts, qint64 units) {
        // Only "" is held yet; the arrays start again to take the advice.
        if (pool_.texts.size() == 1 && pool_.numbers.empty()) {
            pool_.texts = BlockArray<QString>();
            pool_.texts.reserve(size_t(texts));
            pool_.texts.emplace_back();
            pool_.recognised = BlockArray<double>();
            pool_.recognised.reserve(size_t(texts));
            pool_.recognised.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        index_.expect(texts);
        arena_.expect(units);
    }

    // What only building needs goes once the grid is built.
    void finish() { index_.clear(); }

private:
    // Appends a text the pool lacks; its number is recognised now unless
    // the caller did already.
    quint32 add(const QString& text, std::optional<std::optional<double>> recognised,
                quint32 hash) {
        if (pool_.texts.size() >= size_t(kMaxTexts))
            throw std::length_error("too many distinct texts in one sheet");
        const quint32 index = quint32(pool_.texts.size());
        const std::optional<double> number = recognised ? *recognised : parseNumber(text);
        pool_.texts.push_back(text);
        pool_.recognised.push_back(number.value_or(std::numeric_limits<double>::quiet_NaN()));
        if (hashed_)
            index_.insert(hash, index, pool_.texts[index]);
        return index;
    }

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

    // A text cell: a text that cannot be a number text is looked up before
    // its number is recognised, so a repeated text is recognised once.
    void setText(CellRecord& r, const QString& value) {
        if (const std::optional<quint32> known = knownByPlace(value)) {
            r.payload = *known;
            return;
        }
        if (!hasNumberTextShape(value)) {
            r.payload = intern(value);
            return;
        }
        const RecognisedNumber n = recogniseNumber(value);
        if (n.isNumberText)
            setNumberText(r, *n.number);
        else
            r.payload = intern(value, n.number);
    }

    static void setNumberText(CellRecord& r, double number) {
        r.payload = std::bit_cast<quint64>(number);
        r.formulaAndKind = quint32(Kind::numberText) << 30;
    }

    void setTextAndNumber(CellRecord& r, const QString& value, double number) {
        if (pool_.numbers.size() >= size_t(kMaxNumbers))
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
    TextIndex index_;
    TextArena arena_;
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

// Rows lie one after another in one array of cells, so a grid of millions
// of cells makes no allocation per row. A row taken up again after others
// were started (cells of a file may come out of row order) moves once to a
// vector of its own, so switching between rows never copies them again.
struct RowSpan {
    quint64 start = 0;  // the first cell in cells, or the index in looseRows
    quint32 length = 0; // below Builder::kMaxPlacedColumns
    quint32 loose = 0;  // 1: the row is looseRows[start]
};

// The cells of the rows laid one after another. While every cell is plain
// (a text without formula or style, or a number shown as its number text:
// all a delimited file makes) each takes 8 bytes, the number's bits or the
// text's index tagged as a NaN no such cell holds; the first cell of any
// other kind moves them all to full records, once. A large grid is then
// half the memory to fill and to hold.
class CellStore {
public:
    size_t size() const { return full_ ? cells_.size() : plain_.size(); }
    CellRecord operator[](size_t i) const { return full_ ? cells_[i] : unpack(plain_[i]); }
    CellRecord back() const { return (*this)[size() - 1]; }
    // The n cells from `start` on into `out`, block run by block run.
    void copy(size_t start, size_t n, CellRecord* out) const {
        for (size_t c = 0; c < n;) {
            size_t m = 0;
            if (full_) {
                const auto [cells, available] = cells_.run(start + c);
                m = std::min(available, n - c);
                std::copy_n(cells, m, out + c);
            } else {
                const auto [plain, available] = plain_.run(start + c);
                m = std::min(available, n - c);
                for (size_t k = 0; k < m; ++k)
                    out[c + k] = unpack(plain[k]);
            }
            c += m;
        }
    }

    void push_back(const CellRecord& r) {
        if (!full_) {
            if (const std::optional<quint64> packed = pack(r)) {
                plain_.push_back(*packed);
                return;
            }
            widen();
        }
        cells_.push_back(r);
    }
    void set(size_t i, const CellRecord& r) {
        if (!full_) {
            if (const std::optional<quint64> packed = pack(r)) {
                plain_[i] = *packed;
                return;
            }
            widen();
        }
        cells_[i] = r;
    }
    void pop_back() {
        if (full_)
            cells_.pop_back();
        else
            plain_.pop_back();
    }
    // See BlockArray::reserve; plain cells are expected.
    void reserve(size_t n) {
        if (!full_)
            plain_.reserve(n);
    }

private:
    // A text cell's tag: the high half of a signalling NaN.
    static constexpr quint64 kTextTag = quint64(0xFFF70000) << 32;
    static constexpr quint64 kHighHalf = ~quint64(0) << 32;

    static std::optional<quint64> pack(const CellRecord& r) {
        if (r.style != 0 || r.formula() != 0)
            return std::nullopt;
        switch (r.kind()) {
        case Kind::text:
            if ((r.payload & kHighHalf) == 0)
                return kTextTag | r.payload;
            break;
        case Kind::numberText:
            if ((r.payload & kHighHalf) != kTextTag)
                return r.payload;
            break;
        case Kind::textAndNumber:
            break;
        }
        return std::nullopt;
    }
    static CellRecord unpack(quint64 v) {
        CellRecord r;
        if ((v & kHighHalf) == kTextTag) {
            r.payload = v & ~kHighHalf;
        } else {
            r.payload = v;
            r.formulaAndKind = quint32(Kind::numberText) << 30;
        }
        return r;
    }

    void widen() {
        for (size_t i = 0; i < plain_.size(); ++i)
            cells_.push_back(unpack(plain_[i]));
        plain_.clear();
        full_ = true;
    }

    BlockArray<quint64> plain_;
    BlockArray<CellRecord> cells_;
    bool full_ = false;
};

struct SheetGrid::Data {
    QString name;
    CellStore cells;
    BlockArray<RowSpan> rows;
    std::vector<std::vector<CellRecord>> looseRows;
    qsizetype columnCount = 0;
    std::shared_ptr<const CellPool> pool;

    CellRecord at(size_t row, size_t column) const {
        const RowSpan& r = rows[row];
        return r.loose ? looseRows[r.start][column] : cells[r.start + column];
    }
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
    return qsizetype(d_->rows[size_t(row)].length);
}

SheetCell SheetGrid::cell(qint64 row, qint64 column) const {
    if (column < 0 || column >= rowLength(row))
        return SheetCell();
    return SheetCell(d_->pool, d_->at(size_t(row), size_t(column)));
}

bool SheetGrid::isFilled(qint64 row, qint64 column) const {
    return column >= 0 && column < rowLength(row) && !d_->at(size_t(row), size_t(column)).isEmpty();
}

bool SheetGrid::isPlain(qint64 row, qint64 column) const {
    if (column < 0 || column >= rowLength(row))
        return true;
    const CellRecord r = d_->at(size_t(row), size_t(column));
    return r.formula() == 0 && r.style == 0;
}

SheetGrid::ValueSource SheetGrid::valueSource(qint64 row, qint64 column) const {
    if (column < 0 || column >= rowLength(row))
        return {};
    return valueSource(d_->at(size_t(row), size_t(column)));
}

SheetGrid::ValueSource SheetGrid::valueSource(const CellRecord& r) const {
    if (!d_->pool)
        return {};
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
    return d_->pool ? qsizetype(d_->pool->texts.size()) : 1;
}

const QString& SheetGrid::distinctText(quint32 index) const {
    static const QString none;
    return d_->pool && index < quint32(d_->pool->texts.size()) ? d_->pool->texts[index] : none;
}

void SheetGrid::rowRecords(qint64 row, std::vector<CellRecord>& out) const {
    const size_t length = size_t(rowLength(row));
    out.resize(length);
    if (length == 0)
        return;
    const RowSpan& r = d_->rows[size_t(row)];
    if (r.loose) {
        const std::vector<CellRecord>& cells = d_->looseRows[r.start];
        std::copy_n(cells.begin(), length, out.begin());
        return;
    }
    d_->cells.copy(r.start, length, out.data());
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
    // Written from the end in one buffer: a comparison makes one address per
    // changed cell. Letters of a column below 2^63 are at most 14, the
    // digits of a row with its sign at most 20.
    char16_t buffer[40];
    char16_t* const end = std::end(buffer);
    char16_t* at = end;
    const bool negative = row + 1 < 0;
    // Negated, so that the smallest row still has its digits.
    quint64 n = negative ? quint64(0) - quint64(row + 1) : quint64(row) + 1;
    do {
        *--at = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    if (negative)
        *--at = u'-';
    if (column >= 0)
        for (quint64 k = quint64(column) + 1; k > 0; k = (k - 1) / 26)
            *--at = char16_t(u'A' + (k - 1) % 26);
    return QString(reinterpret_cast<const QChar*>(at), end - at);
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

// Cells go to the current row, which is either loose or the last row in
// the cell array, so adding a cell to it is appending to one of the two.
namespace {

// Look-ups started at once: enough to keep the memory system busy, few
// enough that what the first ones fetched is still at hand at the end.
constexpr size_t kStagedBatch = 64;

} // namespace

struct SheetGrid::Builder::State {
    explicit State(const QString& name) : pool(std::make_shared<CellPool>()), writer(*pool, true) {
        data.name = name;
    }

    // The current row is final once another is chosen: its trailing empty
    // cells go.
    void finishLastRow() {
        if (data.rows.empty())
            return;
        RowSpan& row = data.rows[current];
        if (row.loose) {
            std::vector<CellRecord>& cells = data.looseRows[row.start];
            while (!cells.empty() && cells.back().isEmpty())
                cells.pop_back();
            cells.shrink_to_fit();
            row.length = quint32(cells.size());
        } else {
            while (row.length > 0 && data.cells.back().isEmpty()) {
                data.cells.pop_back();
                --row.length;
            }
        }
        data.columnCount = std::max(data.columnCount, qsizetype(row.length));
    }

    RowSpan& lastRow() {
        if (data.rows.empty()) {
            data.rows.push_back(RowSpan{.start = data.cells.size(), .length = 0, .loose = 0});
            current = 0;
        }
        return data.rows[current];
    }

    // Makes a row the current one: a row left behind in the cell array
    // moves to a vector of its own, unless it has no cells yet or is still
    // the last one there.
    void takeUp(size_t index) {
        RowSpan& row = data.rows[index];
        if (!row.loose && row.start + row.length != data.cells.size()) {
            if (row.length == 0) {
                row.start = data.cells.size();
            } else {
                std::vector<CellRecord> cells(row.length);
                for (size_t j = 0; j < row.length; ++j)
                    cells[j] = data.cells[row.start + j];
                row.start = data.looseRows.size();
                row.loose = 1;
                data.looseRows.push_back(std::move(cells));
            }
        }
        current = index;
    }

    void append(CellRecord record) {
        RowSpan& row = lastRow();
        if (row.loose) {
            data.looseRows[row.start].push_back(record);
        } else {
            data.cells.push_back(record);
        }
        ++row.length;
    }

    bool place(qint64 column, CellRecord record) {
        if (column < 0 || column >= kMaxPlacedColumns)
            return false;
        RowSpan& row = lastRow();
        if (row.loose) {
            std::vector<CellRecord>& cells = data.looseRows[row.start];
            if (size_t(column) >= cells.size())
                cells.resize(size_t(column) + 1);
            cells[size_t(column)] = record;
            row.length = quint32(cells.size());
        } else if (row.length == quint64(column)) {
            // Most cells come left to right, each right after the last.
            data.cells.push_back(record);
            ++row.length;
        } else {
            for (; row.length <= quint64(column); ++row.length)
                data.cells.push_back(CellRecord());
            data.cells.set(row.start + size_t(column), record);
        }
        return true;
    }

    std::shared_ptr<CellPool> pool;
    PoolWriter writer;
    Data data;
    size_t current = 0; // the row cells go to, when there are rows
};

SheetGrid::Builder::Builder(const QString& name) : s_(std::make_unique<State>(name)) {}

SheetGrid::Builder::~Builder() = default;

void SheetGrid::Builder::expect(const Expected& expected) {
    s_->data.cells.reserve(size_t(std::max<qint64>(0, expected.cells)));
    s_->data.rows.reserve(size_t(std::max<qint64>(0, expected.rows)));
    s_->writer.expect(std::max<qint64>(0, expected.texts), std::max<qint64>(0, expected.textUnits));
}

void SheetGrid::Builder::appendRow() {
    s_->finishLastRow();
    BlockArray<RowSpan>& rows = s_->data.rows;
    rows.push_back(RowSpan{.start = s_->data.cells.size(), .length = 0, .loose = 0});
    s_->current = rows.size() - 1;
}

bool SheetGrid::Builder::selectRow(qint64 row) {
    if (row < 0 || row >= kMaxSelectedRows)
        return false;
    if (!s_->data.rows.empty() && s_->current == size_t(row))
        return true;
    s_->finishLastRow();
    BlockArray<RowSpan>& rows = s_->data.rows;
    while (rows.size() <= size_t(row))
        rows.push_back(RowSpan{.start = s_->data.cells.size(), .length = 0, .loose = 0});
    s_->takeUp(size_t(row));
    return true;
}

qsizetype SheetGrid::Builder::rowCount() const {
    return qsizetype(s_->data.rows.size());
}

qsizetype SheetGrid::Builder::currentRowLength() const {
    return s_->data.rows.empty() ? 0 : qsizetype(s_->data.rows[s_->current].length);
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

SheetGrid::Builder::Value SheetGrid::Builder::prepareValue(const QString& value,
                                                           std::optional<double> number) {
    const CellRecord r = s_->writer.record(value, std::nullopt, number, std::nullopt);
    Value v;
    v.payload_ = r.payload;
    v.kind_ = r.formulaAndKind;
    return v;
}

SheetGrid::Builder::Value SheetGrid::Builder::prepareValue(QStringView value) {
    const CellRecord r = s_->writer.record(value);
    Value v;
    v.payload_ = r.payload;
    v.kind_ = r.formulaAndKind;
    return v;
}

void SheetGrid::Builder::stageValues(std::span<const QStringView> values,
                                     std::span<Staged> staged) const {
    const PoolWriter& writer = s_->writer;
    PoolWriter::Staged s[kStagedBatch];
    for (size_t from = 0; from < values.size(); from += kStagedBatch) {
        const size_t n = std::min(kStagedBatch, values.size() - from);
        for (size_t i = 0; i < n; ++i)
            writer.begin(values[from + i], s[i]);
        for (size_t i = 0; i < n; ++i) {
            writer.fetchHeld(s[i]);
            Staged& out = staged[from + i];
            out.payload_ = s[i].record.payload;
            out.kind_ = s[i].record.formulaAndKind;
            out.hash_ = s[i].hash;
            out.lookUp_ = s[i].lookUp;
            out.recognisedState_ = !s[i].recognised ? 0 : !*s[i].recognised ? 1 : 2;
            out.recognised_ = s[i].recognised && *s[i].recognised ? **s[i].recognised : 0;
        }
    }
}

SheetGrid::Builder::Value SheetGrid::Builder::prepareValue(QStringView value,
                                                           const Staged& staged) {
    PoolWriter::Staged s;
    s.record.payload = staged.payload_;
    s.record.formulaAndKind = staged.kind_;
    s.hash = staged.hash_;
    s.lookUp = staged.lookUp_;
    if (staged.recognisedState_ == 1)
        s.recognised = std::optional<double>();
    else if (staged.recognisedState_ == 2)
        s.recognised = std::optional<double>(staged.recognised_);
    const CellRecord r = s_->writer.end(value, s);
    Value v;
    v.payload_ = r.payload;
    v.kind_ = r.formulaAndKind;
    return v;
}

SheetGrid::Builder::Style SheetGrid::Builder::prepareStyle(const std::optional<QString>& style) {
    Style s;
    s.index_ = s_->writer.styleField(style);
    return s;
}

bool SheetGrid::Builder::setCell(qint64 column, Value value, Style style,
                                 const std::optional<QString>& formula) {
    if (column < 0 || column >= kMaxPlacedColumns)
        return false;
    CellRecord r;
    r.payload = value.payload_;
    r.formulaAndKind = value.kind_;
    return s_->place(column, s_->writer.preparedRecord(r, style.index_, formula));
}

bool SheetGrid::Builder::setNumber(qint64 column, double number, Style style,
                                   const std::optional<QString>& formula) {
    if (column < 0 || column >= kMaxPlacedColumns)
        return false;
    return s_->place(
        column, s_->writer.preparedRecord(PoolWriter::numberValue(number), style.index_, formula));
}

void SheetGrid::Builder::appendText(const QString& value) {
    s_->append(s_->writer.record(value, std::nullopt, std::nullopt, std::nullopt));
}

void SheetGrid::Builder::appendText(QStringView value) {
    s_->append(s_->writer.record(value));
}

void SheetGrid::Builder::appendTexts(std::span<const QueuedText> texts) {
    PoolWriter::Staged staged[kStagedBatch];
    PoolWriter& writer = s_->writer;
    for (size_t from = 0; from < texts.size(); from += kStagedBatch) {
        const size_t n = std::min(kStagedBatch, texts.size() - from);
        const QueuedText* batch = texts.data() + from;
        for (size_t i = 0; i < n; ++i)
            writer.begin(batch[i].value, staged[i]);
        for (size_t i = 0; i < n; ++i)
            writer.fetchHeld(staged[i]);
        for (size_t i = 0; i < n; ++i) {
            if (batch[i].startsRow)
                appendRow();
            s_->append(writer.end(batch[i].value, staged[i]));
        }
    }
}

SheetGrid SheetGrid::Builder::build() && {
    s_->finishLastRow();
    BlockArray<RowSpan>& rows = s_->data.rows;
    while (!rows.empty() && rows.back().length == 0)
        rows.pop_back();
    // Rows removed from the end may have been the widest.
    qsizetype width = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        width = std::max(width, qsizetype(rows[i].length));
    s_->data.columnCount = width;
    s_->writer.finish();
    s_->data.pool = std::move(s_->pool);
    return SheetGrid(std::make_shared<const Data>(std::move(s_->data)));
}

} // namespace vellumet
