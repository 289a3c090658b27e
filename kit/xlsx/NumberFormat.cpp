#include "xlsx/NumberFormat.h"

#include "text/Text.h"
#include "workbook/CellNumbers.h"
#include "xlsx/XLSXLimits.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace vellumet::XLSXReader {

namespace {

// Whole numbers below this magnitude are written as integers: every one of
// them is exact in a double and has at most 15 digits.
constexpr double kIntegerTextLimit = 1e15;

// The last serial with a date: 2958465 is 9999-12-31 in the 1900 system.
constexpr double kLastSerial = 2958465.999;

constexpr qint64 kSecondsPerDay = 86400;

// Room for the longest number text: "%.15g" needs at most 22 characters
// (-1.23456789012345e-308), a 64-bit integer 20.
constexpr int kNumberTextRoom = 32;

// Room for any display: a zero-padded number (sign, padding, digits), a
// percent, or a date with its time.
constexpr int kDisplayRoom = 1 + XLSXLimits::maxFormatCodeLength + kNumberTextRoom;

bool isWhole(double x) {
    return x == std::round(x) && std::fabs(x) < kIntegerTextLimit;
}

// The cell's number text (as numberText writes it) into `out`, which has
// kNumberTextRoom bytes; returns its length. Displays are made in one buffer.
int writeNumberText(char* out, double x) {
    const std::to_chars_result r =
        isWhole(x) ? std::to_chars(out, out + kNumberTextRoom, static_cast<long long>(x))
                   : std::to_chars(out, out + kNumberTextRoom, x, std::chars_format::general, 15);
    return int(r.ptr - out);
}

char* writeDigits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
    return out + width;
}

// "%04d-%02d-%02d" of a year from 1899 to 10003, so always four digits or five.
char* writeDate(char* out, const DateParts& p) {
    out = writeDigits(out, p.year, p.year > 9999 ? 5 : 4);
    *out++ = '-';
    out = writeDigits(out, p.month, 2);
    *out++ = '-';
    return writeDigits(out, p.day, 2);
}

char* writeTime(char* out, const DateParts& p) {
    out = writeDigits(out, p.hour, 2);
    *out++ = ':';
    return writeDigits(out, p.minute, 2);
}

// The zero-padded text of a whole number: "-", then as many zeros as the
// width exceeds the digit count, then the digits.
char* writeZeroPadded(char* out, double x, int width) {
    char digits[kNumberTextRoom];
    const auto magnitude = static_cast<unsigned long long>(std::fabs(x));
    const int count = int(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    if (x < 0)
        *out++ = '-';
    const int padding = std::clamp(width, 0, XLSXLimits::maxFormatCodeLength) - count;
    out = std::fill_n(out, std::max(padding, 0), '0');
    return std::copy_n(digits, count, out);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back: plain arithmetic over 400-year eras, the same in every time zone.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yearOfEra = unsigned(y - era * 400);
    const unsigned dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

DateParts civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = unsigned(z - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {.year = int(qint64(yearOfEra) + era * 400 + (month <= 2)),
            .month = int(month),
            .day = int(dayOfYear - (153 * mp + 2) / 5 + 1)};
}

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// Room for the usual raw value on the stack; longer texts (long runs of
// digits are legal) take the heap.
constexpr qsizetype kRawNumberRoom = 64;

// Whether from_chars reads `ascii` as strtod would: only digits, signs, points
// and exponents (no hexadecimal form, infinity or NaN), not opening with the
// "+" that from_chars refuses.
bool isPlainDecimal(std::string_view ascii) {
    return ascii.front() != '+' && std::all_of(ascii.begin(), ascii.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' ||
                      c == '+';
           });
}

double strtodC(std::string_view ascii, const char*& end) {
    char stack[kRawNumberRoom];
    std::string heap;
    char* text = stack;
    if (qsizetype(ascii.size()) < kRawNumberRoom) {
        std::copy(ascii.begin(), ascii.end(), stack);
        stack[ascii.size()] = 0;
    } else {
        heap.assign(ascii);
        text = heap.data();
    }
    char* stop = nullptr;
    const double x = strtod_l(text, &stop, cLocale());
    end = ascii.data() + (stop - text);
    return x;
}

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr quint64 kLargestExactInteger = quint64(1) << 53;

// Most values of a worksheet are short decimals ("12", "-0.5", "1754.25"):
// an optional "-", digits, and at most one "." with digits around it. When
// the digits make an integer a double holds exactly and the point stands
// at most 22 digits from the end, one division by an exact power of ten
// rounds the value once, correctly, as strtod does. None for anything else,
// which the general reading takes.
std::optional<double> shortDecimal(std::string_view ascii) {
    const char* at = ascii.data();
    const char* const last = at + ascii.size();
    const bool negative = at != last && *at == '-';
    at += negative;
    // 19 digits cannot overflow 64 bits; more go the general way.
    if (last - at > 20)
        return std::nullopt;
    quint64 digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point; -1 while there is none
    for (; at != last; ++at) {
        const unsigned digit = unsigned(*at) - '0';
        if (digit < 10) {
            digits = digits * 10 + digit;
            ++count;
            fraction += fraction >= 0;
        } else if (*at == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0 || count > 19 || digits > kLargestExactInteger)
        return std::nullopt;
    const double x = double(digits) / kExactPowersOfTen[std::max(fraction, 0)];
    return negative ? -x : x;
}

// `ascii` read whole as strtod reads it in the "C" locale; none when a
// character is left over, when strtod would skip leading white space, or when
// the result is not finite. Plain decimals take from_chars, which rounds
// alike and costs half as much.
std::optional<double> parseCNumber(std::string_view ascii) {
    if (const std::optional<double> x = shortDecimal(ascii))
        return x;
    if (ascii.empty() || std::isspace(static_cast<unsigned char>(ascii.front())))
        return std::nullopt;
    const char* last = ascii.data() + ascii.size();
    double x = 0;
    const char* end = ascii.data();
    const bool plain = isPlainDecimal(ascii);
    const std::from_chars_result r =
        plain ? std::from_chars(ascii.data(), last, x) : std::from_chars_result{};
    if (plain && r.ec == std::errc())
        end = r.ptr;
    // from_chars leaves out-of-range values to us; strtod gives infinity or
    // the nearest denormal, as the rules ask.
    else if (!plain || r.ec == std::errc::result_out_of_range)
        x = strtodC(ascii, end);
    if (end != last || !std::isfinite(x))
        return std::nullopt;
    return x;
}

bool isSpaceOrTabByte(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

NumberFormat formatKind(QStringView code) {
    if (code.size() > XLSXLimits::maxFormatCodeLength)
        return {};
    // Only ASCII letters, digits and signs decide the kind, so ASCII lower
    // case is all that matters.
    QString kept;
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'[') {
            bracketed = true;
        } else if (!quoted && c == u']') {
            bracketed = false;
        } else if (!quoted && !bracketed) {
            kept += c.unicode() < 0x80 ? c.toLower() : c;
        }
    }
    const auto has = [&](char16_t c) { return kept.contains(QChar(c)); };
    using Kind = NumberFormat::Kind;
    if (has(u'h'))
        return {.kind = has(u'y') || has(u'd') ? Kind::dateTime : Kind::time};
    if (has(u'y') || has(u'd'))
        return {.kind = has(u's') ? Kind::dateTime : Kind::date};
    if (has(u's'))
        return {.kind = Kind::time};
    if (has(u'm') && !has(u'0') && !has(u'#'))
        return {.kind = Kind::date};
    if (has(u'%'))
        return {.kind = Kind::percent};
    if (kept.size() >= 2 &&
        std::all_of(kept.begin(), kept.end(), [](QChar c) { return c == u'0'; }))
        return {.kind = Kind::zeroPadded, .width = int(kept.size())};
    return {};
}

QString numberText(double x) {
    return vellumet::numberText(x);
}

std::optional<double> rawNumber(QStringView raw) {
    const QStringView trimmed = text::trimmedSpacesAndTabs(raw);
    if (trimmed.size() >= kRawNumberRoom) {
        // Rare: only long runs of digits get here.
        if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() > 0x7F; }))
            return std::nullopt;
        const QByteArray latin1 = trimmed.toLatin1();
        return parseCNumber(std::string_view(latin1.constData(), size_t(latin1.size())));
    }
    char ascii[kRawNumberRoom];
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        // No number has a character beyond ASCII in the "C" locale.
        if (trimmed[i].unicode() > 0x7F)
            return std::nullopt;
        ascii[i] = char(trimmed[i].unicode());
    }
    return parseCNumber(std::string_view(ascii, size_t(trimmed.size())));
}

std::optional<double> rawNumber(std::string_view utf8) {
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) != 0; }))
        return rawNumber(QStringView(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
    while (!utf8.empty() && isSpaceOrTabByte(utf8.front()))
        utf8.remove_prefix(1);
    while (!utf8.empty() && isSpaceOrTabByte(utf8.back()))
        utf8.remove_suffix(1);
    return parseCNumber(utf8);
}

QString displayNumber(QStringView raw, NumberFormat format, DateSystem system) {
    const std::optional<double> x = rawNumber(raw);
    return x ? displayNumber(*x, format, system) : raw.toString();
}

QString displayNumber(double x, NumberFormat format, DateSystem system) {
    char out[kDisplayRoom];
    char* end = out;
    using Kind = NumberFormat::Kind;
    switch (format.kind) {
    case Kind::general:
        end += writeNumberText(out, x);
        break;
    case Kind::percent:
        end += writeNumberText(out, x * 100);
        *end++ = '%';
        break;
    case Kind::zeroPadded:
        end = isWhole(x) ? writeZeroPadded(out, x, format.width) : out + writeNumberText(out, x);
        break;
    case Kind::date:
    case Kind::dateTime:
    case Kind::time: {
        const std::optional<DateParts> p = dateParts(x, system);
        if (!p)
            end += writeNumberText(out, x);
        else if (format.kind == Kind::date)
            end = writeDate(out, *p);
        else if (format.kind == Kind::time)
            end = writeTime(out, *p);
        else if (p->hour == 0 && p->minute == 0)
            end = writeDate(out, *p);
        else {
            end = writeDate(out, *p);
            *end++ = ' ';
            end = writeTime(end, *p);
        }
        break;
    }
    }
    return QString::fromLatin1(out, end - out);
}

std::optional<DateParts> dateParts(double serial, DateSystem system) {
    if (!std::isfinite(serial) || serial < 0 || serial > kLastSerial)
        return std::nullopt;
    const double day = std::floor(serial);
    // The 1900 system counts a 1900-02-29 that never was: serials below 61
    // are one day later than plain counting from 1899-12-30 gives.
    const qint64 origin =
        system == DateSystem::from1904 ? daysFromCivil(1904, 1, 1) : daysFromCivil(1899, 12, 30);
    const qint64 offset = qint64(day) + (system == DateSystem::from1900 && serial < 61 ? 1 : 0);
    const qint64 seconds = std::llround((serial - day) * double(kSecondsPerDay));
    const qint64 moment = (origin + offset) * kSecondsPerDay + seconds;
    const qint64 days =
        moment >= 0 ? moment / kSecondsPerDay : (moment - kSecondsPerDay + 1) / kSecondsPerDay;
    const qint64 inDay = moment - days * kSecondsPerDay;
    DateParts parts = civilFromDays(days);
    parts.hour = int(inDay / 3600);
    parts.minute = int(inDay % 3600 / 60);
    return parts;
}

} // namespace vellumet::XLSXReader
