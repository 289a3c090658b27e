#include "document/ListMarkers.h"

#include "text/Text.h"

#include <algorithm>
#include <array>
#include <optional>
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

// The number `letters` (i, v, x, l, c in one case) write the way roman
// numerals are written ("iv" 4, "xii" 12); 0 for "civil" or "iiii".
int romanValue(QStringView letters) {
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
    return number > 0 && written.compare(letters, Qt::CaseInsensitive) == 0 ? number : 0;
}

bool isRomanNumeral(QStringView letters) {
    return romanValue(letters) > 0;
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

// What an item label counts, and how it is written: two labels of one kind
// may stand in one list.
enum class Counter : char { digits, letter, roman, dash };

struct Label {
    Counter counter = Counter::digits;
    bool upper = false;   // letters and numerals
    char16_t open = 0;    // u'(' or none
    char16_t close = 0;   // u'.', u')', the dash itself, or none for a bare number
    QList<int> levels;    // a number's levels; a letter's or numeral's place
    qsizetype length = 0; // units of the label and the white space after it

    bool sameKind(const Label& o) const {
        return counter == o.counter && upper == o.upper && open == o.open && close == o.close;
    }
};

// The labels a text may begin with: none, one, or two where one letter is
// also a roman numeral ("i." after "h." or before "ii.").
QList<Label> labelsOf(QStringView text) {
    if (text.isEmpty())
        return {};
    qsizetype i = 0;
    const char32_t first = text::nextScalar(text, i);
    if (std::find(kDashes.begin(), kDashes.end(), first) != kDashes.end()) {
        // "* * *" breaks a scene, and "- - -" draws a rule: no items.
        const ListMarker m = endedAt(text, i, false);
        if (m.length == 0 || (m.length < text.size() && text[m.length] == text[0]))
            return {};
        return {Label{.counter = Counter::dash, .close = char16_t(first), .length = m.length}};
    }
    const qsizetype start = first == u'(' ? 1 : 0;
    const qsizetype end = labelEnd(text, start);
    if (end == start)
        return {};
    Label shape{.open = start == 1 ? u'(' : char16_t(0)};
    if (start == 1) {
        if (end >= text.size() || text[end] != u')')
            return {};
        shape.close = u')';
        shape.length = unlessReference(text, endedAt(text, end + 1, false)).length;
    } else if (end < text.size() && (text[end] == u'.' || text[end] == u')')) {
        shape.close = text[end].unicode();
        shape.length = unlessReference(text, endedAt(text, end + 1, false)).length;
    } else if (isDigit(text[0])) {
        // A bare number: white space, then a word.
        const qsizetype word = spaceEnd(text, end);
        if (word > end && word < text.size() && text[word].isLetter())
            shape.length = word;
    }
    if (shape.length == 0)
        return {};
    const QStringView written = text.sliced(start, end - start);
    QList<Label> labels;
    if (isDigit(written.front())) {
        Label l = shape;
        for (const QStringView level : written.split(u'.'))
            l.levels.append(level.toInt());
        labels.append(l);
        return labels;
    }
    if (written.size() == 1) {
        Label l = shape;
        l.counter = Counter::letter;
        l.upper = written.front().isUpper();
        l.levels = {written.front().toLower().unicode() - u'a' + 1};
        labels.append(l);
    }
    if (const int roman = isRoman(written.front()) ? romanValue(written) : 0; roman > 0) {
        Label l = shape;
        l.counter = Counter::roman;
        l.upper = written.front().isUpper();
        l.levels = {roman};
        labels.append(l);
    }
    return labels;
}

// Whether `b` may come right after `a` in one list: the next letter or
// numeral; for numbers the next at the same level ("1.2" "1.3"), the first
// a level down ("1" "1.1") or the next a level up ("1.2.3" "1.3", "2").
// Bare numbers of one level are counts as often ("3 apples", "4 pears"):
// only an outline of more than one level makes them labels.
bool follows(const Label& a, const Label& b) {
    if (!a.sameKind(b))
        return false;
    if (a.counter == Counter::dash)
        return true;
    if (a.close == 0 && a.levels.size() == 1 && b.levels.size() == 1)
        return false;
    const qsizetype n = b.levels.size();
    if (n == a.levels.size() + 1)
        return b.levels.first(n - 1) == a.levels && b.levels.back() == 1;
    if (n > a.levels.size())
        return false;
    return b.levels.first(n - 1) == a.levels.first(n - 1) && b.levels.back() == a.levels[n - 1] + 1;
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

namespace vellumet {

QList<bool> labelsInSequence(const QList<QStringView>& texts) {
    QList<bool> goesOn(texts.size(), false);
    // The nearest label so far of each kind: a text's nearest neighbour of
    // its kind before it, and so the one after for that neighbour.
    struct Seen {
        Label label;
        qsizetype at;
    };
    std::vector<Seen> last;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        for (const Label& label : labelsOf(texts[t])) {
            const auto seen = std::find_if(last.begin(), last.end(),
                                           [&](const Seen& s) { return s.label.sameKind(label); });
            if (seen == last.end()) {
                last.push_back({label, t});
                continue;
            }
            if (follows(seen->label, label))
                goesOn[t] = goesOn[seen->at] = true;
            *seen = {label, t};
        }
    }
    return goesOn;
}

bool labelFollows(QStringView earlier, QStringView later) {
    for (const Label& a : labelsOf(earlier))
        for (const Label& b : labelsOf(later))
            if (follows(a, b))
                return true;
    return false;
}

std::vector<ComparedMarker> comparedListMarkers(const QList<Block>& blocks) {
    QList<QStringView> texts;
    texts.reserve(blocks.size());
    for (const Block& b : blocks)
        texts.append(b.kind.isHeaderFooter() ? QStringView() : QStringView(b.text));
    const QList<bool> goesOn = labelsInSequence(texts);
    std::vector<ComparedMarker> markers(size_t(blocks.size()));
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        const QStringView text = texts[b];
        const ListMarker bullet = leadingListMarker(text);
        const QList<Label> labels = labelsOf(text);
        qsizetype length = bullet.unmistakable ? bullet.length
                           : labels.isEmpty()  ? 0
                                               : labels.front().length;
        if (bullet.unmistakable) {
            // A label typed after a bullet ("\u25CF 0. Definitions.", a print of
            // a Word bullet item whose text begins "0."): the marker is both.
            const QList<Label> typed = labelsOf(text.sliced(length));
            if (!typed.isEmpty() && typed.front().counter != Counter::dash &&
                typed.front().close != 0)
                length += typed.front().length;
        }
        if (length == 0 || length >= text.size())
            continue;
        // A dash set off from its text by a tab stands where a bullet would.
        const bool setOffDash = !labels.isEmpty() && labels.front().counter == Counter::dash &&
                                text.first(length).contains(u'\t');
        markers[size_t(b)] = {.length = length,
                              .inList = bullet.unmistakable ||
                                        blocks[b].kind.kind == BlockKind::Case::listItem ||
                                        goesOn[b] || setOffDash};
    }
    return markers;
}

bool leavesOutPairedMarkers(const Block& block, const ComparedMarker& marker) {
    return marker.inList || (marker.length == 0 && block.kind.kind == BlockKind::Case::listItem);
}

bool pairLeavesOutMarkers(const Block& a, const ComparedMarker& ma, const Block& b,
                          const ComparedMarker& mb) {
    return (ma.length > 0 || mb.length > 0) &&
           (leavesOutPairedMarkers(a, ma) || leavesOutPairedMarkers(b, mb));
}

} // namespace vellumet
