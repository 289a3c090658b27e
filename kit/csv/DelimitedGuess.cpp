#include "csv/DelimitedGuess.h"

#include "text/Text.h"

#include <algorithm>

namespace vellumet::DelimitedText {

namespace {

// Scalars of text per bad scalar that still count as text: a stray control
// or replacement character in a real file passes, binary data does not.
constexpr qsizetype kScalarsPerBadScalar = 50;

constexpr char16_t kReplacement = 0xFFFD;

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
