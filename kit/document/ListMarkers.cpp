#include "document/ListMarkers.h"

#include "text/Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellumet {

namespace {

// Bullets no text begins with otherwise, Symbol's and Wingdings' bullets as
// fonts without a Unicode map give them included.
constexpr std::array<char32_t, 27> kBullets = {
    0x2022, 0x25CF, 0x25CB, 0x25E6, 0x25AA, 0x25AB, 0x25A0, 0x25A1, 0x2023,
    0x2043, 0x2219, 0x27A2, 0x27A4, 0x25BA, 0x25B6, 0x2713, 0x2714, 0x2756,
    0x25C6, 0x25C7, 0x2666, 0xF0B7, 0xF0A7, 0xF0A8, 0xF0D8, 0xF076, 0xF0FC,
};

// Dashes and the asterisk: list bullets too, but a sentence may begin with them.
constexpr std::array<char32_t, 4> kDashes = {u'-', 0x2013, 0x2014, u'*'};

// The longest label of one level: three digits ("100."), or a roman numeral
// up to "xxxviii".
constexpr qsizetype kLongestDigits = 3;
constexpr qsizetype kLongestRoman = 7;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isRoman(QChar c) {
    const char16_t l = c.toLower().unicode();
    return l == u'i' || l == u'v' || l == u'x' || l == u'l' || l == u'c';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether `letters` (i, v, x, l, c in one case) write a number the way
// roman numerals are written: "iv" and "xii", not "civil" or "iiii".
bool isRomanNumeral(QStringView letters) {
    const auto value = [](QChar c) {
        switch (c.toLower().unicode()) {
        case u'i':
            return 1;
        case u'v':
            return 5;
        case u'x':
            return 10;
        case u'l':
            return 50;
        default:
            return 100;
        }
    };
    int number = 0;
    for (qsizetype k = 0; k < letters.size(); ++k) {
        const int v = value(letters[k]);
        number += k + 1 < letters.size() && v < value(letters[k + 1]) ? -v : v;
    }
    static constexpr std::array<std::pair<int, const char*>, 9> kWritten = {{
        {100, "c"},
        {90, "xc"},
        {50, "l"},
        {40, "xl"},
        {10, "x"},
        {9, "ix"},
        {5, "v"},
        {4, "iv"},
        {1, "i"},
    }};
    QString written;
    for (int rest = number; const auto& [v, s] : kWritten)
        for (; rest >= v; rest -= v)
            written += QLatin1StringView(s);
    return number > 0 && written.compare(letters, Qt::CaseInsensitive) == 0;
}

// The end of a run of `accept` characters at `at`, at most `longest` long;
// `at` when there is none.
template <class Accept>
qsizetype runEnd(QStringView text, qsizetype at, qsizetype longest, Accept accept) {
    qsizetype end = at;
    while (end < text.size() && end - at < longest && accept(text[end]))
        ++end;
    return end < text.size() && accept(text[end]) ? at : end; // too long: no label
}

// The end of an item label at `at`: numbers of one or more levels
// ("1", "1.2"), one letter, or a roman numeral of one case; `at` for none.
qsizetype labelEnd(QStringView text, qsizetype at) {
    qsizetype end = runEnd(text, at, kLongestDigits, isDigit);
    if (end > at) {
        // Further levels: a dot and digits, as long as digits follow.
        for (;;) {
            if (end + 1 >= text.size() || text[end] != u'.' || !isDigit(text[end + 1]))
                return end;
            const qsizetype next = runEnd(text, end + 1, kLongestDigits, isDigit);
            if (next == end + 1)
                return end;
            end = next;
        }
    }
    if (at < text.size() && isAsciiLetter(text[at]) &&
        (at + 1 == text.size() || !isAsciiLetter(text[at + 1])))
        return at + 1;
    const bool lower = at < text.size() && text[at].isLower();
    end = runEnd(text, at, kLongestRoman,
                 [&](QChar c) { return isRoman(c) && c.isLower() == lower; });
    return end > at && isRomanNumeral(text.sliced(at, end - at)) ? end : at;
}

// The end of white space at `at` (spaces, tabs, no-break spaces); `at` when
// there is none.
qsizetype spaceEnd(QStringView text, qsizetype at) {
    while (at < text.size() && text::isSpaceOrTab(text[at].unicode()))
        ++at;
    return at;
}

// Whether `text` is one number and nothing else ("4", "12.5").
bool isLoneNumber(QStringView text) {
    return !text.isEmpty() && isDigit(text.front()) &&
           std::all_of(text.begin(), text.end(),
                       [](QChar c) { return isDigit(c) || c == u'.' || c == u','; });
}

// A label followed by a lone number is a page or section reference ("p. 4",
// "S. 12"), not a list item: an item holds words.
ListMarker unlessReference(QStringView text, ListMarker marker) {
    const QStringView rest = text.sliced(marker.length);
    return marker.length > 0 && isLoneNumber(text::trimmedSpacesAndTabs(rest)) ? ListMarker{}
                                                                               : marker;
}

// The marker ending at `end`, when white space or the end of the text
// follows it.
ListMarker endedAt(QStringView text, qsizetype end, bool unmistakable) {
    if (end < text.size() && !text::isSpaceOrTab(text[end].unicode()))
        return {};
    return ListMarker{.length = spaceEnd(text, end), .unmistakable = unmistakable};
}

} // namespace

ListMarker leadingListMarker(QStringView text) {
    if (text.isEmpty())
        return {};
    qsizetype i = 0;
    const char32_t first = text::nextScalar(text, i);
    if (std::find(kBullets.begin(), kBullets.end(), first) != kBullets.end())
        return endedAt(text, i, true);
    if (std::find(kDashes.begin(), kDashes.end(), first) != kDashes.end())
        return endedAt(text, i, false);
    if (first == u'(') {
        const qsizetype end = labelEnd(text, 1);
        if (end > 1 && end < text.size() && text[end] == u')')
            return unlessReference(text, endedAt(text, end + 1, false));
        return {};
    }
    const qsizetype end = labelEnd(text, 0);
    if (end > 0 && end < text.size() && (text[end] == u'.' || text[end] == u')'))
        return unlessReference(text, endedAt(text, end + 1, false));
    return {};
}

QStringView withoutListMarker(QStringView text) {
    return text.sliced(leadingListMarker(text).length);
}

} // namespace vellumet
