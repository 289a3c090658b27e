#include "sheet/ComparisonTexts.h"

#include "text/Text.h"
#include "workbook/CellNumbers.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace vellumet::SheetComparer {

namespace {

constexpr bool isAsciiWhiteSpace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// Whether collapsing white space might change the text: always for text
// beyond ASCII, else only for an edge space, a run, or white space other
// than one plain space. Most values pass unchanged and uncopied.
bool mayCollapse(QStringView s) {
    bool afterSpace = true; // a leading space counts as a run
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            return true;
        if (isAsciiWhiteSpace(c)) {
            if (afterSpace || c != u' ')
                return true;
            afterSpace = true;
        } else {
            afterSpace = false;
        }
    }
    return afterSpace && !s.isEmpty();
}

bool mayLowerCase(QStringView s) {
    for (QChar ch : s)
        if (ch.unicode() >= 0x80 || (ch >= u'A' && ch <= u'Z'))
            return true;
    return false;
}

} // namespace

bool numbersEqual(double a, double b, double tolerance) {
    // An infinity is within every margin of its own size; it equals only
    // itself.
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    const double magnitude = std::max({1.0, std::abs(a), std::abs(b)});
    const double allowed = tolerance > 0 ? tolerance : 0;
    return std::abs(a - b) <= magnitude * kRelativeMargin + allowed * kToleranceSlack;
}

QString comparisonText(const QString& value, const SheetCompareOptions& options) {
    // From the canonical form, so canonically equal values always have equal
    // comparison texts.
    QString s = text::canonical(value);
    bool changed = false;
    if (options.ignoreSpacing && mayCollapse(s)) {
        s = text::splitOnWhitespace(s).join(u' ');
        changed = true;
    }
    if (options.ignoreCase && mayLowerCase(s)) {
        s = text::lowercased(s);
        changed = true;
    }
    // An unchanged canonical form needs no second look.
    return changed ? text::canonical(s) : s;
}

ComparisonTexts::ComparisonTexts(const SheetCompareOptions& options)
    : options_(options), seed_(QHashSeed::globalSeed()) {
    grow(16);
    intern(QString());
}

void ComparisonTexts::grow(size_t count) {
    slots_.assign(count, 0);
    const size_t mask = count - 1;
    for (size_t key = 0; key < hashes_.size(); ++key) {
        size_t i = hashes_[key] & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = quint32(key + 1);
    }
}

quint32 ComparisonTexts::intern(const QString& text) {
    const size_t hash = qHash(QStringView(text), seed_);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        const quint32 key = slots_[i] - 1;
        if (hashes_[key] == hash && texts_[key] == text)
            return key;
    }
    const quint32 key = quint32(texts_.size());
    slots_[i] = key + 1;
    hashes_.push_back(hash);
    texts_.append(text);
    const std::optional<double> number = parseNumber(text);
    isNumberText_.push_back(number && std::isfinite(*number) && isNumberText(text, *number));
    if (hashes_.size() * 2 > slots_.size())
        grow(slots_.size() * 2);
    return key;
}

PreparedCell ComparisonTexts::prepare(const SheetCell& cell) {
    return prepare(cell.value(), cell.number());
}

PreparedCell ComparisonTexts::prepare(const QString& value, std::optional<double> number) {
    return withNumber(keyOf(value), number);
}

PreparedCell ComparisonTexts::withNumber(quint32 key, std::optional<double> number) const {
    // Only a key whose text is a number text can be the text of this number.
    if (number && std::isfinite(*number) && isNumberText_[key] &&
        isNumberText(texts_[key], *number))
        return PreparedCell{
            .number = *number, .key = PreparedCell::kNumberKey, .flags = PreparedCell::kHasNumber};
    return PreparedCell{
        .number = number.value_or(0),
        .key = key,
        .flags = (number ? PreparedCell::kHasNumber : 0) |
                 (isNumberText_[key] ? PreparedCell::kKeyIsNumberText : 0),
    };
}

bool ComparisonTexts::valuesEqual(const PreparedCell& a, const PreparedCell& b) const {
    if (a.key == b.key)
        // Two number texts that are equal belong to numbers within the
        // relative margin, so for them the numeric test decides alone.
        return a.key != PreparedCell::kNumberKey ||
               numbersEqual(a.number, b.number, options_.tolerance);
    // A number keyed by its number may show the very text another cell
    // holds with a different number or none.
    if (a.key == PreparedCell::kNumberKey && (b.flags & PreparedCell::kKeyIsNumberText) &&
        isNumberText(texts_[b.key], a.number))
        return true;
    if (b.key == PreparedCell::kNumberKey && (a.flags & PreparedCell::kKeyIsNumberText) &&
        isNumberText(texts_[a.key], b.number))
        return true;
    return (a.flags & b.flags & PreparedCell::kHasNumber) &&
           numbersEqual(a.number, b.number, options_.tolerance);
}

PreparedGrid::PreparedGrid(const SheetGrid& grid, ComparisonTexts& texts)
    : grid_(grid), texts_(&texts),
      keyOfText_(
          static_cast<quint32*>(std::calloc(size_t(grid.distinctTextCount()), sizeof(quint32)))) {
    if (!keyOfText_)
        throw std::bad_alloc();
    // Index 0 is the empty text, whose key is 0 in every table.
    keyOfText_[0] = 1;
}

PreparedCell PreparedGrid::cell(qint64 row, qint64 column) const {
    if (!texts_)
        return PreparedCell{};
    return prepared(grid_.valueSource(row, column));
}

PreparedCell PreparedGrid::cell(const CellRecord& record) const {
    if (!texts_)
        return PreparedCell{};
    return prepared(grid_.valueSource(record));
}

PreparedCell PreparedGrid::prepared(const SheetGrid::ValueSource& v) const {
    // A number shown as its own number text is its own comparison text and
    // needs none.
    if (v.isNumberText)
        return std::isfinite(*v.number) ? PreparedCell{.number = *v.number,
                                                       .key = PreparedCell::kNumberKey,
                                                       .flags = PreparedCell::kHasNumber}
                                        : texts_->prepare(numberText(*v.number), v.number);
    // A grid holds each distinct text once, so each comparison text is made
    // once per distinct text.
    quint32& keyPlusOne = keyOfText_[v.text];
    if (keyPlusOne == 0)
        keyPlusOne = texts_->keyOf(grid_.distinctText(v.text)) + 1;
    return texts_->withNumber(keyPlusOne - 1, v.number);
}

} // namespace vellumet::SheetComparer
