#include "compare/TokenScanner.h"

#include "text/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unicode/uchar.h>

namespace vellumet::Tokenizer {

namespace {

// A scan reads no further than this from its start. Real tokens are far
// shorter; longer runs go to the expression, which has its own care for
// runs that exhaust its backtracking stack.
constexpr qsizetype kScanLimit = 1024;

// The text as the scanner reads it. at() is for the places where a character
// beyond ASCII could take part (\d, \s, \b, letters matched in any case): it
// reads such a character, and anything past the scan limit, as 0 (which
// nothing there takes) and marks the scan unsure. peek() is for the literals
// matched in their own case, which no character beyond ASCII equals.
class Reader {
public:
    Reader(QStringView text, qsizetype start)
        : text_(text), limit_(std::min(text.size(), start + kScanLimit)) {}

    char16_t at(qsizetype i) {
        if (i >= limit_) {
            unsure_ = unsure_ || i < text_.size();
            return 0;
        }
        const char16_t c = text_[i].unicode();
        if (c < 0x80)
            return c;
        unsure_ = true;
        return 0;
    }
    char16_t peek(qsizetype i) const { return i < text_.size() ? text_[i].unicode() : 0; }
    void markUnsure() { unsure_ = true; }
    bool unsure() const { return unsure_; }

private:
    QStringView text_;
    qsizetype limit_;
    bool unsure_ = false;
};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isSpace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A character on the word side of \b.
bool isWordChar(char16_t c) {
    return isDigit(c) || isLetter(c) || c == u'_';
}

qsizetype digitsAt(Reader& r, qsizetype p) {
    qsizetype n = 0;
    while (isDigit(r.at(p + n)))
        ++n;
    return n;
}

qsizetype spacesAt(Reader& r, qsizetype p) {
    qsizetype n = 0;
    while (isSpace(r.at(p + n)))
        ++n;
    return n;
}

// `word` (lower case) at p in any letter case.
bool spellsAnyCase(Reader& r, qsizetype p, std::u16string_view word) {
    for (size_t k = 0; k < word.size(); ++k)
        if (lower(r.at(p + qsizetype(k))) != word[k])
            return false;
    return true;
}

// `word` at p exactly.
bool spells(const Reader& r, qsizetype p, std::u16string_view word) {
    for (size_t k = 0; k < word.size(); ++k)
        if (r.peek(p + qsizetype(k)) != word[k])
            return false;
    return true;
}

// The end of the month name at p, or -1. The month must be the whole run of
// letters there, since only a full stop, a comma or white space may follow
// it. A run that only begins a month is unsure when a character beyond ASCII
// follows: case folding may complete it ("Augu\u017Ft").
// A run of at most nine letters, five bits a letter (a = 1), in any case.
constexpr std::uint64_t letterCode(std::u16string_view letters) {
    std::uint64_t code = 0;
    for (size_t k = 0; k < letters.size(); ++k)
        code |= std::uint64_t((letters[k] | 0x20) - u'a' + 1) << (5 * k);
    return code;
}

// The lengths of the month spellings that begin with the ASCII character
// `first`, one bit each: most words are turned away by their first letter or
// their length.
std::uint16_t monthLengths(char16_t first) {
    static constexpr auto kLengths = [] {
        std::array<std::uint16_t, 32> lengths{};
        for (std::u16string_view month : kMonthSpellings)
            lengths[size_t(month[0] & 0x1F)] |= std::uint16_t(1u << month.size());
        return lengths;
    }();
    return isLetter(first) ? kLengths[size_t(first & 0x1F)] : 0;
}

qsizetype monthEnd(Reader& r, qsizetype p) {
    const char16_t first = r.peek(p);
    if (first >= 0x80) {
        r.markUnsure();
        return -1;
    }
    const std::uint16_t lengths = monthLengths(first);
    if (lengths == 0)
        return -1;
    constexpr qsizetype kLongestMonth = 9;
    std::uint64_t code = 0;
    qsizetype n = 0;
    for (; n <= kLongestMonth; ++n) {
        const char16_t c = r.peek(p + n);
        if (!isLetter(c))
            break;
        code |= std::uint64_t((c | 0x20) - u'a' + 1) << (5 * n);
    }
    if (n == 0 || n > kLongestMonth)
        return -1;
    static constexpr auto kCodes = [] {
        std::array<std::uint64_t, std::size(kMonthSpellings)> codes{};
        for (size_t k = 0; k < codes.size(); ++k)
            codes[k] = letterCode(kMonthSpellings[k]);
        return codes;
    }();
    // Only a character beyond ASCII can complete a run that begins a month.
    if (r.peek(p + n) < 0x80) {
        if (!(lengths & (1u << n)))
            return -1;
        return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end() ? p + n : -1;
    }
    for (std::u16string_view month : kMonthSpellings) {
        if (qsizetype(month.size()) < n)
            continue;
        bool same = true;
        for (qsizetype k = 0; k < n && same; ++k)
            same = lower(r.peek(p + k)) == month[size_t(k)];
        if (same && qsizetype(month.size()) == n)
            return p + n;
        if (same)
            r.markUnsure();
    }
    return -1;
}

// (?i:st|nd|rd|th) at p.
bool ordinalAt(Reader& r, qsizetype p) {
    const char16_t a = lower(r.at(p));
    if (a != u's' && a != u'n' && a != u'r' && a != u't')
        return false;
    const char16_t b = lower(r.at(p + 1));
    return (a == u's' && b == u't') || (a == u'n' && b == u'd') || (a == u'r' && b == u'd') ||
           (a == u't' && b == u'h');
}

// \d{4} at p.
bool fourDigitsAt(Reader& r, qsizetype p) {
    for (qsizetype k = 0; k < 4; ++k)
        if (!isDigit(r.at(p + k)))
            return false;
    return true;
}

// Each date alternative returns its end, or -1 when it does not match.

// (?i:MONTH\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4})
qsizetype monthFirstDate(Reader& r, qsizetype p) {
    qsizetype q = monthEnd(r, p);
    if (q < 0)
        return -1;
    if (r.peek(q) == u'.')
        ++q;
    const qsizetype gap = spacesAt(r, q);
    if (gap == 0)
        return -1;
    q += gap;
    // A third digit leaves nothing that may follow the day.
    const qsizetype day = digitsAt(r, q);
    if (day < 1 || day > 2)
        return -1;
    q += day;
    if (ordinalAt(r, q))
        q += 2;
    if (r.peek(q) == u',')
        ++q;
    const qsizetype gap2 = spacesAt(r, q);
    if (gap2 == 0)
        return -1;
    q += gap2;
    return fourDigitsAt(r, q) ? q + 4 : -1;
}

// (?i:\d{1,2}(?:st|nd|rd|th)?\s+(?:of\s+)?MONTH\.?,?\s+\d{4})
qsizetype dayFirstDate(Reader& r, qsizetype p) {
    const qsizetype day = digitsAt(r, p);
    if (day < 1 || day > 2)
        return -1;
    qsizetype q = p + day;
    if (ordinalAt(r, q))
        q += 2;
    const qsizetype gap = spacesAt(r, q);
    if (gap == 0)
        return -1;
    q += gap;
    // "of" is taken when white space follows it; no month begins with it.
    if (lower(r.at(q)) == u'o' && lower(r.at(q + 1)) == u'f' && isSpace(r.at(q + 2)))
        q += 2 + spacesAt(r, q + 2);
    q = monthEnd(r, q);
    if (q < 0)
        return -1;
    if (r.peek(q) == u'.')
        ++q;
    if (r.peek(q) == u',')
        ++q;
    const qsizetype gap2 = spacesAt(r, q);
    if (gap2 == 0)
        return -1;
    q += gap2;
    return fourDigitsAt(r, q) ? q + 4 : -1;
}

// \d{4}-\d{1,2}-\d{1,2}
qsizetype isoDate(Reader& r, qsizetype p) {
    if (digitsAt(r, p) != 4 || r.peek(p + 4) != u'-')
        return -1;
    const qsizetype month = digitsAt(r, p + 5);
    if (month < 1 || month > 2 || r.peek(p + 5 + month) != u'-')
        return -1;
    const qsizetype q = p + 6 + month;
    if (!isDigit(r.at(q)))
        return -1;
    return isDigit(r.at(q + 1)) ? q + 2 : q + 1;
}

bool isDateSeparator(char16_t c) {
    return c == u'/' || c == u'.' || c == u'-';
}

// \d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}
qsizetype separatedDate(Reader& r, qsizetype p) {
    const qsizetype first = digitsAt(r, p);
    if (first < 1 || first > 2 || !isDateSeparator(r.peek(p + first)))
        return -1;
    const qsizetype q = p + first + 1;
    const qsizetype second = digitsAt(r, q);
    if (second < 1 || second > 2 || !isDateSeparator(r.peek(q + second)))
        return -1;
    const qsizetype year = q + second + 1;
    qsizetype n = 0;
    while (n < 4 && isDigit(r.at(year + n)))
        ++n;
    return n >= 2 ? year + n : -1;
}

// (?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)? at p, which holds a digit. Only the
// longest way through can be followed by what the alternatives need after a
// number (white space, a code, "%", "st"...): every shorter one stops before
// a digit, a comma or a full stop.
qsizetype numberEnd(Reader& r, qsizetype p) {
    const qsizetype lead = digitsAt(r, p);
    qsizetype q = p + lead;
    const auto groupAt = [&](qsizetype at) {
        return r.peek(at) == u',' && isDigit(r.at(at + 1)) && isDigit(r.at(at + 2)) &&
               isDigit(r.at(at + 3));
    };
    if (lead <= 3)
        while (groupAt(q))
            q += 4;
    if (r.peek(q) == u'.' && isDigit(r.at(q + 1)))
        q += 1 + digitsAt(r, q + 1);
    return q;
}

// (?:\s?(?i:million|billion|thousand|k|m)\b)? after a number ending at p.
qsizetype scaleEnd(Reader& r, qsizetype p) {
    const qsizetype q = isSpace(r.at(p)) ? p + 1 : p;
    static constexpr std::u16string_view kScales[] = {u"million", u"billion", u"thousand", u"k",
                                                      u"m"};
    for (std::u16string_view scale : kScales) {
        const qsizetype end = q + qsizetype(scale.size());
        if (spellsAnyCase(r, q, scale) && !isWordChar(r.at(end)))
            return end;
    }
    return p;
}

// (?:[$€£¥]|USD\s?|EUR\s?|GBP\s?)\s?NUM SCALE at p, whose currency sign or
// code is `length` long.
qsizetype currencyFirstAmount(Reader& r, qsizetype p, qsizetype length, bool code) {
    qsizetype q = p + length;
    for (int k = code ? 2 : 1; k > 0 && isSpace(r.at(q)); --k)
        ++q;
    if (!isDigit(r.at(q)))
        return -1;
    return scaleEnd(r, numberEnd(r, q));
}

// \s?(?:USD|EUR|GBP|dollars)\b after a number ending at p.
qsizetype codeAfterEnd(Reader& r, qsizetype p) {
    const qsizetype q = isSpace(r.at(p)) ? p + 1 : p;
    static constexpr std::u16string_view kCodes[] = {u"USD", u"EUR", u"GBP", u"dollars"};
    for (std::u16string_view code : kCodes) {
        const qsizetype end = q + qsizetype(code.size());
        if (spells(r, q, code) && !isWordChar(r.at(end)))
            return end;
    }
    return -1;
}

// \s?(?:%|percent\b) after a number ending at p.
qsizetype percentEnd(Reader& r, qsizetype p) {
    const qsizetype q = isSpace(r.at(p)) ? p + 1 : p;
    if (r.peek(q) == u'%')
        return q + 1;
    if (spells(r, q, u"percent") && !isWordChar(r.at(q + 7)))
        return q + 7;
    return -1;
}

Scanned fromDigit(Reader& r, qsizetype p) {
    for (auto date : {dayFirstDate, isoDate, separatedDate})
        if (const qsizetype end = date(r, p); end >= 0)
            return {end, Token::Kind::number(NumberKind::date)};
    const qsizetype number = numberEnd(r, p);
    if (const qsizetype end = codeAfterEnd(r, number); end >= 0)
        return {end, Token::Kind::number(NumberKind::amount)};
    if (const qsizetype end = percentEnd(r, number); end >= 0)
        return {end, Token::Kind::number(NumberKind::percent)};
    // (?:st|nd|rd|th)? in its own letter case.
    const char16_t a = r.peek(number);
    const char16_t b = r.peek(number + 1);
    const bool ordinal = (a == u's' && b == u't') || (a == u'n' && b == u'd') ||
                         (a == u'r' && b == u'd') || (a == u't' && b == u'h');
    return {ordinal ? number + 2 : number, Token::Kind::number(NumberKind::number)};
}

bool isCurrencySign(char16_t c) {
    return c == u'$' || c == u'\u20AC' || c == u'\u00A3' || c == u'\u00A5';
}

} // namespace

qsizetype matchWord(QStringView text, qsizetype start) {
    const auto category = [&](qsizetype at, qsizetype& next) {
        next = at;
        return U_GET_GC_MASK(UChar32(text::nextScalar(text, next)));
    };
    constexpr uint32_t letterOrMark = U_GC_L_MASK | U_GC_M_MASK;
    qsizetype end = start;
    while (end < text.size()) {
        // ASCII letters and digits are \p{L} and \p{N}; no other ASCII
        // character but '_' belongs to a word.
        const char16_t c = text[end].unicode();
        if (c < 0x80) {
            if (!isWordChar(c))
                break;
            ++end;
            continue;
        }
        qsizetype next;
        if (!(category(end, next) & (letterOrMark | U_GC_N_MASK)))
            break;
        end = next;
    }
    if (end == start)
        return start;
    while (end + 1 < text.size() && (text[end] == u'\'' || text[end] == u'\u2019')) {
        qsizetype next;
        if (!(category(end + 1, next) & letterOrMark))
            break;
        end = next;
        while (end < text.size()) {
            const char16_t c = text[end].unicode();
            if (c < 0x80) {
                if (!isLetter(c))
                    break;
                ++end;
                continue;
            }
            if (!(category(end, next) & letterOrMark))
                break;
            end = next;
        }
    }
    return end;
}

std::optional<Scanned> scan(QStringView text, qsizetype start) {
    Reader r(text, start);
    const char16_t c = text[start].unicode();
    Scanned found{start + 1, Token::Kind::punctuation()};
    if (isDigit(c)) {
        found = fromDigit(r, start);
    } else if (isLetter(c)) {
        // The ASCII letters, digits and underscores here, in one pass.
        qsizetype run = start + 1;
        bool lettersOnly = true;
        while (run < text.size() && text[run].unicode() < 0x80 && isWordChar(text[run].unicode())) {
            lettersOnly = lettersOnly && isLetter(text[run].unicode());
            ++run;
        }
        const char16_t after = run < text.size() ? text[run].unicode() : 0;
        // A month must be the whole run and be followed by a full stop or
        // white space (or what may be white space beyond ASCII).
        const bool mayBeDate =
            lettersOnly && run < text.size() &&
            (after >= 0x80 || ((after == u'.' || isSpace(after)) && run - start < 16 &&
                               (monthLengths(c) & (1u << (run - start)))));
        qsizetype end = mayBeDate ? monthFirstDate(r, start) : -1;
        if (end >= 0) {
            found = {end, Token::Kind::number(NumberKind::date)};
        } else if ((c == u'U' && spells(r, start, u"USD")) ||
                   (c == u'E' && spells(r, start, u"EUR")) ||
                   (c == u'G' && spells(r, start, u"GBP"))) {
            end = currencyFirstAmount(r, start, 3, true);
            found = end >= 0 ? Scanned{end, Token::Kind::number(NumberKind::amount)}
                             : Scanned{matchWord(text, start), Token::Kind::word()};
        } else {
            // Only an apostrophe or a character beyond ASCII can go on with
            // the word past the run.
            const bool longer = after == u'\'' || after >= 0x80;
            found = {longer ? matchWord(text, start) : run, Token::Kind::word()};
        }
    } else if (isCurrencySign(c)) {
        if (const qsizetype end = currencyFirstAmount(r, start, 1, false); end >= 0)
            found = {end, Token::Kind::number(NumberKind::amount)};
    } else if (c == u'_') {
        found = {matchWord(text, start), Token::Kind::word()};
    } else if (c >= 0x80) {
        // Beyond ASCII only letters, marks and numbers can begin anything
        // but a single mark (a letter may spell a month by case folding).
        qsizetype next = start;
        const char32_t scalar = text::nextScalar(text, next);
        if (U_GET_GC_MASK(UChar32(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))
            return std::nullopt;
        found.end = next;
    }
    if (r.unsure())
        return std::nullopt;
    return found;
}

} // namespace vellumet::Tokenizer
