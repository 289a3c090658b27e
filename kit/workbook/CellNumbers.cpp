#include "workbook/CellNumbers.h"

#include "text/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace vellumet {

namespace {

// The "C" locale for strtod, made once: the process locale may write "," as
// its decimal point.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isASCIIDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Texts that cannot become numbers end before any work: the first character
// left after trimming must open a number, a sign, a parenthesis or a currency.
bool mayOpenNumber(QChar c) {
    return isASCIIDigit(c) || c == u'.' || c == u'-' || c == u'(' || c == u'$' || c == u'\u20AC' ||
           c == u'\u00A3' || c == u'\u00A5';
}

// The grouping rule: the integer part (the first non-empty stretch between
// ".") splits at "," into a lead of 1 to 3 characters and groups of exactly 3.
bool hasValidGrouping(QStringView s) {
    QStringView integer;
    for (QStringView stretch : s.tokenize(u'.', Qt::SkipEmptyParts)) {
        integer = stretch;
        break;
    }
    qsizetype pieces = 0;
    for (QStringView piece : integer.tokenize(u',')) {
        const qsizetype n = piece.size();
        if (pieces == 0 ? (n < 1 || n > 3) : n != 3)
            return false;
        ++pieces;
    }
    return pieces >= 2;
}

// A plain decimal: an optional minus, then digits with an optional point
// (digits on at least one side of it), no exponent, no spaces, as numbers
// are mostly written. Parts are counted while scanning, so that whether it
// is its own number text can be told from its shape.
struct PlainDecimal {
    bool negative = false;
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;
    bool hasPoint = false;
};

std::optional<PlainDecimal> plainDecimal(QStringView s) {
    if (s.isEmpty() || s.size() > kMaxNumberTextLength)
        return std::nullopt;
    PlainDecimal d;
    qsizetype i = 0;
    if (s[0] == u'-') {
        d.negative = true;
        ++i;
    }
    for (; i < s.size() && isASCIIDigit(s[i]); ++i)
        ++d.integerDigits;
    if (i < s.size() && s[i] == u'.') {
        d.hasPoint = true;
        for (++i; i < s.size() && isASCIIDigit(s[i]); ++i)
            ++d.fractionDigits;
    }
    if (i != s.size() || d.integerDigits + d.fractionDigits == 0)
        return std::nullopt;
    return d;
}

// Powers of ten a double holds exactly, as far as a 15-digit decimal needs.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain decimal's value, as strtod gives it: both round correctly, so
// they agree whenever from_chars takes the whole text. Up to 15 digits
// (most numbers in sheets) need no from_chars: the digits as an integer
// and the power of ten are exact doubles, so one correctly rounded
// division gives the correctly rounded value.
std::optional<double> plainDecimalValue(QStringView s, const PlainDecimal& d) {
    if (d.integerDigits + d.fractionDigits <= 15) {
        quint64 digits = 0;
        for (const QChar c : s)
            if (isASCIIDigit(c))
                digits = 10 * digits + (c.unicode() - u'0');
        const double value = double(digits) / kExactPowersOfTen[d.fractionDigits];
        return d.negative ? -value : value;
    }
    char buffer[kMaxNumberTextLength];
    for (qsizetype i = 0; i < s.size(); ++i)
        buffer[i] = char(s[i].unicode());
    double value = 0;
    const std::from_chars_result r =
        std::from_chars(buffer, buffer + s.size(), value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != buffer + s.size())
        return std::nullopt;
    return value;
}

// Whether a plain decimal is numberText of its own value, when its shape
// settles it. Such a text is printed back digit for digit by "%.15g" when
// it has at most 15 significant digits (DBL_DIG: they survive the trip
// through a double) and its decimal exponent lies in [-4, 15), and by the
// integer branch when it is a whole number below 10^15 written without
// leading zeros; a trailing zero after the point, a bare point or "-0" is
// never printed.
std::optional<bool> isOwnNumberText(QStringView s, const PlainDecimal& d) {
    const QStringView integer = s.sliced(d.negative ? 1 : 0, d.integerDigits);
    const QStringView fraction = s.last(d.fractionDigits);
    if (d.integerDigits == 0 || (d.integerDigits > 1 && integer.front() == u'0'))
        return false;
    if (d.hasPoint && (d.fractionDigits == 0 || fraction.back() == u'0'))
        return false;
    if (!d.hasPoint) {
        if (d.negative && integer == u"0")
            return false;
        return d.integerDigits <= 15;
    }
    if (integer == u"0") {
        qsizetype leadingZeros = 0;
        while (fraction[leadingZeros] == u'0')
            ++leadingZeros;
        if (leadingZeros > 3)
            return false;
        if (d.fractionDigits - leadingZeros <= 15)
            return true;
        return std::nullopt;
    }
    if (d.integerDigits + d.fractionDigits <= 15)
        return true;
    return std::nullopt;
}

} // namespace

std::optional<double> parseNumber(QStringView text) {
    if (const std::optional<PlainDecimal> d = plainDecimal(text))
        if (const std::optional<double> value = plainDecimalValue(text, *d))
            return value;
    return parseNumberByStrtod(text);
}

RecognisedNumber recogniseNumber(QStringView text) {
    if (const std::optional<PlainDecimal> d = plainDecimal(text)) {
        if (const std::optional<double> value = plainDecimalValue(text, *d)) {
            const std::optional<bool> own = isOwnNumberText(text, *d);
            return {.number = value, .isNumberText = own ? *own : isNumberText(text, *value)};
        }
    }
    const std::optional<double> number = parseNumberByStrtod(text);
    return {.number = number, .isNumberText = number && isNumberText(text, *number)};
}

bool hasNumberTextShape(QStringView text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype mantissa = i;
    while (i < text.size() && (isASCIIDigit(text[i]) || text[i] == u'.'))
        ++i;
    if (i == mantissa)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        while (i < text.size() && isASCIIDigit(text[i]))
            ++i;
    }
    return i == text.size();
}

std::optional<double> parseNumberByStrtod(QStringView text) {
    QStringView s = text::trimmedSpacesAndTabs(text);
    // Every character that can survive to the end is one UTF-16 unit, so the
    // length in units decides the limit as a count of characters would.
    if (s.isEmpty() || s.size() > kMaxNumberTextLength || !mayOpenNumber(s.front()))
        return std::nullopt;

    double scale = 1;
    if (s.endsWith(u'%')) {
        s.chop(1);
        scale = 0.01;
    }
    bool negative = false;
    if (s.size() >= 2 && s.startsWith(u'(') && s.endsWith(u')')) {
        s = s.sliced(1, s.size() - 2);
        negative = true;
    }
    if (s.startsWith(u'-')) {
        s = s.sliced(1);
        negative = !negative;
    }
    if (!s.isEmpty() && (s.front() == u'$' || s.front() == u'\u20AC' || s.front() == u'\u00A3' ||
                         s.front() == u'\u00A5'))
        s = s.sliced(1);

    // strtod in the "C" locale accepts ASCII only, so any other character
    // fails here already.
    char buffer[kMaxNumberTextLength + 1];
    qsizetype length = 0;
    const bool grouped = s.contains(u',');
    if (grouped && !hasValidGrouping(s))
        return std::nullopt;
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        if (c != u',')
            buffer[length++] = char(c.unicode());
    }
    if (length == 0 || !(isASCIIDigit(QChar(buffer[0])) || buffer[0] == '.'))
        return std::nullopt;
    buffer[length] = '\0';

    char* end = nullptr;
    const double value = strtod_l(buffer, &end, cLocale());
    if (end != buffer + length || !std::isfinite(value))
        return std::nullopt;
    return negative ? -(scale * value) : scale * value;
}

namespace {

// Writes the number text into a buffer long enough for any double; returns
// its length.
qsizetype writeNumberText(double x, char (&buffer)[64]) {
    std::to_chars_result written;
    if (std::fabs(x) < 1e15 && x == std::round(x))
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(x));
    else
        written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
    return written.ptr - buffer;
}

} // namespace

QString numberText(double x) {
    char buffer[64];
    return QString::fromLatin1(buffer, writeNumberText(x, buffer));
}

bool isNumberText(QStringView text, double x) {
    if (text.isEmpty() || text.size() > 32)
        return false;
    char buffer[64];
    const qsizetype length = writeNumberText(x, buffer);
    return text == QLatin1StringView(buffer, length);
}

} // namespace vellumet
