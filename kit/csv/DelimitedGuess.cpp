#include "csv/DelimitedGuess.h"

#include "text/Text.h"
#include "text/UTF8.h"

#include <QChar>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unicode/ucnv.h>

namespace vellumet::DelimitedText {

namespace {

// Scalars of text per bad scalar that still count as text: a stray control
// or replacement character in a real file passes, binary data does not.
constexpr qsizetype kScalarsPerBadScalar = 50;

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kByteOrderMark = 0xFEFF;

// UTF-16 of either order, never refused: a lone surrogate or an odd last
// byte becomes one U+FFFD, as the lenient UTF-8 route does.
enum class ByteOrder { littleEndian, bigEndian };

QString utf16String(QByteArrayView bytes, ByteOrder order) {
    const bool littleEndian = order == ByteOrder::littleEndian;
    const auto unitAt = [&](qsizetype i) {
        const auto lo = uchar(bytes[littleEndian ? i : i + 1]);
        const auto hi = uchar(bytes[littleEndian ? i + 1 : i]);
        return char16_t(lo | (hi << 8));
    };
    const qsizetype units = bytes.size() / 2;
    QString text(units + bytes.size() % 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    for (qsizetype u = 0; u < units; ++u) {
        const char16_t c = unitAt(2 * u);
        if (QChar::isHighSurrogate(c) && u + 1 < units &&
            QChar::isLowSurrogate(unitAt(2 * (u + 1)))) {
            out[n++] = c;
            out[n++] = unitAt(2 * ++u);
        } else {
            out[n++] = QChar::isSurrogate(c) ? kReplacement : c;
        }
    }
    if (bytes.size() % 2)
        out[n++] = kReplacement;
    text.truncate(n);
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(kByteOrderMark))
        ++marks;
    return text.remove(0, marks);
}

// Windows-1252 through ICU, whose table gives the five undefined bytes as
// C1 controls; none if the converter refuses the bytes anyway.
std::optional<QString> windows1252String(QByteArrayView bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open("windows-1252", &status), &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    if (bytes.size() >= std::numeric_limits<int32_t>::max())
        return std::nullopt;
    // A single-byte code page: one UTF-16 unit per byte, and room for the
    // terminator ICU writes.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                      bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

bool isBad(char32_t c) {
    return (c < 32 && c != u'\t' && c != u'\n' && c != u'\r') || c == 127 ||
           (c >= 128 && c <= 159) || c == kReplacement;
}

// The delimiter detectDelimiter finds, over UTF-16 units or the bytes of
// UTF-8 alike (the marks it counts are ASCII); `lineEnded`, when given,
// tells whether the text held the end of the first line.
template <typename Unit>
char16_t detectDelimiterIn(const Unit* text, qsizetype n, bool* lineEnded = nullptr) {
    if (lineEnded)
        *lineEnded = false;
    qsizetype commas = 0;
    qsizetype tabs = 0;
    qsizetype semicolons = 0;
    bool inQuotes = false;
    for (qsizetype i = 0; i < n; ++i) {
        const Unit c = text[i];
        if (c == Unit('"'))
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (c == Unit('\n') || c == Unit('\r')) {
            if (lineEnded)
                *lineEnded = true;
            break;
        } else if (c == Unit(','))
            ++commas;
        else if (c == Unit('\t'))
            ++tabs;
        else if (c == Unit(';'))
            ++semicolons;
    }
    if (commas >= tabs && commas >= semicolons)
        return u',';
    return tabs >= semicolons ? u'\t' : u';';
}

// The start of well-formed UTF-8 holding at least the scalars looksLikeText
// weighs (each takes at most four bytes), cut between two scalars.
QByteArrayView weighedStart(QByteArrayView bytes) {
    qsizetype end = std::min(bytes.size(), 4 * kScalarsLookedAt + 4);
    while (end < bytes.size() && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.first(end);
}

} // namespace

QString decodeText(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return text::utf8String(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return utf16String(bytes, ByteOrder::littleEndian);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16String(bytes, ByteOrder::bigEndian);
    // Qt's validator and decoder agree with the strict decoder on valid
    // bytes and are several times faster on a large file; anything they
    // refuse still goes through the strict decoder.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    if (std::optional<QString> strict = text::strictUTF8String(bytes))
        return *std::move(strict);
    if (std::optional<QString> windows = windows1252String(bytes))
        return *std::move(windows);
    return text::utf8String(bytes);
}

bool looksLikeText(QStringView text) {
    qsizetype seen = 0;
    qsizetype bad = 0;
    for (qsizetype i = 0; i < text.size() && seen < kScalarsLookedAt; ++seen)
        bad += isBad(text::nextScalar(text, i)) ? 1 : 0;
    return seen >= kScalarsPerBadScalar * bad;
}

bool utf8LooksLikeText(QByteArrayView bytes) {
    return looksLikeText(QString::fromUtf8(weighedStart(bytes)));
}

char16_t detectDelimiter(QStringView text) {
    return detectDelimiterIn(text.utf16(), text.size());
}

FirstLineDelimiter detectUTF8Delimiter(QByteArrayView bytes) {
    FirstLineDelimiter found;
    found.delimiter = detectDelimiterIn(bytes.data(), bytes.size(), &found.lineEnded);
    return found;
}

} // namespace vellumet::DelimitedText
