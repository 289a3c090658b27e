#include "workbook/FormulaText.h"

#include "text/Text.h"
#include "workbook/SheetGrid.h"

#include <QHashFunctions>
#include <QList>

namespace vellumet {
namespace FormulaText {

namespace {

constexpr bool isAsciiLetter(char32_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
constexpr bool isAsciiDigit(char32_t c) {
    return c >= u'0' && c <= u'9';
}
// The White_Space characters of ASCII.
constexpr bool isAsciiWhiteSpace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// The characters of a formula. Formulas are nearly always ASCII, and ASCII
// characters are single code units that never join their neighbours, so the
// ASCII part is read unit by unit; grapheme clusters are found only from the
// last ASCII unit before the first other one, which a combining mark may
// join. (CR LF then counts as two characters, which changes nothing: neither
// is a letter, a number, a quote or a marker.)
class Characters {
public:
    static Characters asciiFirst(QStringView s) {
        qsizetype firstOther = 0;
        while (firstOther < s.size() && s[firstOther].unicode() < 0x80)
            ++firstOther;
        if (firstOther == s.size())
            return Characters(s, s.size());
        return Characters(s, std::max<qsizetype>(0, firstOther - 1));
    }
    static Characters clusters(QStringView s) { return Characters(s, 0); }

    qsizetype size() const { return size_; }
    // Characters below this index are single ASCII code units.
    qsizetype asciiCount() const { return ascii_; }
    // Code-unit offset of character k; the text's length for k == size().
    qsizetype begin(qsizetype k) const {
        return k < ascii_ || clusterStarts_.isEmpty() ? k : clusterStarts_[k - ascii_];
    }
    qsizetype end(qsizetype k) const { return begin(k + 1); }
    QStringView text() const { return s_; }
    QStringView view(qsizetype k) const { return s_.sliced(begin(k), end(k) - begin(k)); }
    // Characters from..to (exclusive).
    QStringView span(qsizetype from, qsizetype to) const {
        return s_.sliced(begin(from), begin(to) - begin(from));
    }

    char32_t first(qsizetype k) const {
        if (k < ascii_)
            return s_[k].unicode();
        qsizetype i = begin(k);
        return text::nextScalar(s_, i);
    }
    // The character is exactly this one ASCII character (not followed by a
    // combining mark).
    bool is(qsizetype k, char16_t c) const {
        if (k < ascii_)
            return s_[k] == c;
        const qsizetype b = begin(k);
        return end(k) - b == 1 && s_[b] == c;
    }
    // One ASCII unit (an ASCII letter with a mark on it is not ASCII).
    bool isAsciiLetterAt(qsizetype k) const {
        return (k < ascii_ || end(k) - begin(k) == 1) && isAsciiLetter(s_[begin(k)].unicode());
    }
    bool isAsciiDigitAt(qsizetype k) const {
        return (k < ascii_ || end(k) - begin(k) == 1) && isAsciiDigit(s_[begin(k)].unicode());
    }
    bool isLetter(qsizetype k) const {
        const char32_t c = first(k);
        return c < 0x80 ? isAsciiLetter(c) : text::isAlphabetic(c);
    }
    bool isNumber(qsizetype k) const {
        const char32_t c = first(k);
        return c < 0x80 ? isAsciiDigit(c) : text::isNumeric(c);
    }
    bool isWhiteSpace(qsizetype k) const { return text::isWhiteSpace(first(k)); }
    bool isQuote(qsizetype k) const { return is(k, u'"') || is(k, u'\''); }

private:
    Characters(QStringView s, qsizetype ascii) : s_(s), ascii_(ascii), size_(ascii) {
        if (ascii_ < s.size()) {
            clusterStarts_ = text::characterBoundaries(s.sliced(ascii_));
            for (qsizetype& b : clusterStarts_)
                b += ascii_;
            size_ = ascii_ + clusterStarts_.size() - 1;
        }
    }

    QStringView s_;
    qsizetype ascii_ = 0;
    QList<qsizetype> clusterStarts_; // from ascii_, ending with the text's length
    qsizetype size_ = 0;
};

QString normalize(const Characters& chars) {
    const qsizetype n = chars.size();
    qsizetype k = 0;
    while (k < n && chars.is(k, u'='))
        ++k;
    QString out;
    if (k == n)
        return out;
    const QStringView s = chars.text();
    // The ASCII characters, unit by unit, into a buffer that cannot overflow:
    // the output of an ASCII character is at most that character.
    out.resize(s.size() - chars.begin(k));
    char16_t* const buffer = reinterpret_cast<char16_t*>(out.data());
    qsizetype written = 0;
    char16_t openQuote = 0;
    for (; k < chars.asciiCount(); ++k) {
        const char16_t c = s[k].unicode();
        if (openQuote) {
            buffer[written++] = c;
            if (c == openQuote)
                openQuote = 0;
        } else if (c == u'"' || c == u'\'') {
            openQuote = c;
            buffer[written++] = c;
        } else if (!isAsciiWhiteSpace(c)) {
            buffer[written++] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        }
    }
    out.truncate(written);
    for (; k < n; ++k) {
        if (openQuote) {
            out += chars.view(k);
            if (chars.is(k, openQuote))
                openQuote = 0;
        } else if (chars.isQuote(k)) {
            openQuote = s[chars.begin(k)].unicode();
            out += chars.view(k);
        } else if (chars.isWhiteSpace(k)) {
            continue;
        } else if (const QStringView c = chars.view(k); c.size() == 1 && c[0].unicode() < 0x80) {
            const char16_t u = c[0].unicode();
            out += QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
        } else {
            out += text::uppercased(c);
        }
    }
    return out;
}

// The character before k lets no reference start at k: it ends a name, a
// number or a dotted name.
inline bool continuesWord(const Characters& chars, qsizetype k) {
    if (k < chars.asciiCount()) {
        const char16_t c = chars.text()[k].unicode();
        return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'.';
    }
    return chars.isLetter(k) || chars.isNumber(k) || chars.is(k, u'_') || chars.is(k, u'.');
}

// The character after a reference candidate makes it something else: a
// longer name, a function (LOG10(), a sheet name (Sheet1!) or a run such as
// A1B2 or R1C1.
bool endsCandidate(const Characters& chars, qsizetype j) {
    return j == chars.size() || !(chars.isLetter(j) || chars.isNumber(j) || chars.is(j, u'(') ||
                                  chars.is(j, u'!') || chars.is(j, u'_'));
}

// The end of a quoted run opened at i: the character after its closing
// quote (a doubled quote is an escaped one), or the end of the text.
qsizetype quotedRunEnd(const Characters& chars, qsizetype i) {
    const char16_t q = chars.text()[chars.begin(i)].unicode();
    qsizetype k = i + 1;
    while (k < chars.size()) {
        if (chars.is(k, q)) {
            if (k + 1 < chars.size() && chars.is(k + 1, q)) {
                k += 2;
                continue;
            }
            return k + 1;
        }
        ++k;
    }
    return chars.size();
}

void writeReference(QString& out, const Position& p, bool columnAbsolute, bool rowAbsolute) {
    if (columnAbsolute)
        out += u'$';
    out += SheetGrid::columnName(p.column);
    if (rowAbsolute)
        out += u'$';
    // The one-based row, without a temporary text: at most 20 digits.
    char16_t digits[20];
    qsizetype first = std::size(digits);
    for (quint64 row = quint64(p.row) + 1; row > 0; row /= 10)
        digits[--first] = char16_t(u'0' + row % 10);
    out += QStringView(digits + first, std::size(digits) - first);
}

// The scanner: copies the formula, handing every reference to the mapping.
// The scanner: copies the formula, handing every reference to the mapping.
// Text between rewritten references is copied in one piece.
template <typename Map> QString scan(const Characters& chars, Map&& map) {
    const qsizetype n = chars.size();
    QString out;
    qsizetype copiedTo = 0; // code units of the formula already in out
    qsizetype i = 0;
    while (i < n) {
        if (chars.isQuote(i)) {
            i = quotedRunEnd(chars, i);
            continue;
        }
        if ((i > 0 && continuesWord(chars, i - 1)) || !(chars.is(i, u'$') || chars.isLetter(i))) {
            ++i;
            continue;
        }
        // A candidate: [$] letters [$] digits.
        qsizetype k = i;
        const bool columnAbsolute = chars.is(k, u'$');
        if (columnAbsolute)
            ++k;
        const qsizetype lettersBegin = k;
        bool upperCase = true;
        while (k < n && chars.isAsciiLetterAt(k)) {
            upperCase = upperCase && chars.first(k) <= u'Z';
            ++k;
        }
        const qsizetype letters = k - lettersBegin;
        const bool rowAbsolute = k < n && chars.is(k, u'$');
        if (rowAbsolute)
            ++k;
        const qsizetype digitsBegin = k;
        while (k < n && chars.isAsciiDigitAt(k))
            ++k;
        const qsizetype j = k;
        std::optional<Position> parsed;
        if (letters >= 1 && letters <= 3 && j > digitsBegin && upperCase && endsCandidate(chars, j))
            parsed = parseReference(chars.span(lettersBegin, j));
        if (parsed) {
            const Reference ref{.row = parsed->row,
                                .column = parsed->column,
                                .rowAbsolute = rowAbsolute,
                                .columnAbsolute = columnAbsolute,
                                .otherSheet = i > 0 && chars.is(i - 1, u'!')};
            const std::optional<Position> mapped = map(ref);
            if (mapped && mapped->row >= 0 && mapped->column >= 0) {
                if (out.isNull())
                    out.reserve(chars.text().size() + 16);
                out += chars.text().sliced(copiedTo, chars.begin(i) - copiedTo);
                writeReference(out, *mapped, columnAbsolute, rowAbsolute);
                copiedTo = chars.begin(j);
            }
            i = j;
            continue;
        }
        // Not a reference: the whole word goes at once, so none is found
        // inside it.
        k = i;
        while (k < n && (continuesWord(chars, k) || chars.is(k, u'$')))
            ++k;
        i = k;
    }
    if (copiedTo == 0)
        return chars.text().toString();
    out += chars.text().sliced(copiedTo);
    return out;
}

// parseReference over UTF-16 or UTF-8 units alike: a unit of a character
// beyond ASCII is neither letter, digit nor "$" in either, so it refuses the
// reference where the character would. Letters, then digits, "$" skipped
// in both runs; anything left over refuses it.
template <typename Unit> std::optional<Position> parseReferenceUnits(const Unit* units, size_t n) {
    qint64 column = 0;
    size_t i = 0;
    for (; i < n; ++i) {
        const auto c = unsigned(units[i]);
        if (c == '$')
            continue;
        const unsigned letter = (c | 0x20) - 'a';
        if (letter >= 26)
            break;
        column = column * 26 + qint64(letter) + 1;
        if (column > kMaxColumnValue)
            return std::nullopt;
    }
    if (column == 0)
        return std::nullopt;
    qint64 row = 0;
    for (; i < n; ++i) {
        const auto c = unsigned(units[i]);
        if (c == '$')
            continue;
        const unsigned digit = c - '0';
        if (digit >= 10)
            return std::nullopt;
        row = row * 10 + qint64(digit);
        if (row > kMaxRowValue)
            return std::nullopt;
    }
    if (row < 1)
        return std::nullopt;
    return Position{.row = row - 1, .column = column - 1};
}

} // namespace

std::optional<qint64> shifted(qint64 value, qint64 by) {
    qint64 result = 0;
    if (__builtin_add_overflow(value, by, &result))
        return std::nullopt;
    return result;
}

size_t qHash(const Reference& r, size_t seed) {
    return qHashMulti(seed, r.row, r.column, r.rowAbsolute, r.columnAbsolute, r.otherSheet);
}

QString normalized(QStringView formula) {
    return normalize(Characters::asciiFirst(formula));
}

std::optional<Position> parseReference(QStringView text) {
    return parseReferenceUnits(text.utf16(), size_t(text.size()));
}

std::optional<Position> parseReference(std::string_view utf8) {
    // Every cell of a worksheet may carry one, nearly always one to three
    // capital letters and a few digits (B2, AF100000): read here in one
    // pass without the checks such a reference cannot need, and anything
    // else by the general reading.
    const auto* units = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    constexpr size_t kMostLetters = 3; // column 18,278 at most, below kMaxColumnValue
    constexpr size_t kMostDigits = 7;  // no overflow; kMaxRowValue checked after
    qint64 column = 0;
    size_t i = 0;
    for (; i < n && i < kMostLetters && unsigned(units[i] - 'A') < 26; ++i)
        column = column * 26 + qint64(units[i] - 'A') + 1;
    const size_t digitsBegin = i;
    qint64 row = 0;
    for (; i < n && i - digitsBegin < kMostDigits && unsigned(units[i] - '0') < 10; ++i)
        row = row * 10 + qint64(units[i] - '0');
    if (i == n && column > 0 && row >= 1 && row <= kMaxRowValue)
        return Position{.row = row - 1, .column = column - 1};
    return parseReferenceUnits(units, n);
}

QString mapReferences(QStringView formula, const Mapping& mapping) {
    return scan(Characters::asciiFirst(formula), mapping);
}

QString shift(const QString& formula, qint64 rows, qint64 columns) {
    if (rows == 0 && columns == 0)
        return formula;
    return shiftReferences(formula, rows, columns);
}

QString shiftReferences(QStringView formula, qint64 rows, qint64 columns) {
    return scan(Characters::asciiFirst(formula),
                [&](const Reference& r) -> std::optional<Position> {
                    const std::optional<qint64> row = r.rowAbsolute ? r.row : shifted(r.row, rows);
                    const std::optional<qint64> column =
                        r.columnAbsolute ? r.column : shifted(r.column, columns);
                    if (!row || !column)
                        return std::nullopt;
                    return Position{.row = *row, .column = *column};
                });
}

namespace byClusters {

QString normalized(QStringView formula) {
    return normalize(Characters::clusters(formula));
}

QString mapReferences(QStringView formula, const Mapping& mapping) {
    return scan(Characters::clusters(formula), mapping);
}

} // namespace byClusters

} // namespace FormulaText

} // namespace vellumet
