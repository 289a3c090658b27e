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

} // namespace

std::optional<double> parseNumber(QStringView text) {
    return parseNumberByStrtod(text);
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
