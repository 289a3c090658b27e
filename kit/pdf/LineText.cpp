#include "pdf/LineText.h"

#include "text/Text.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// The first code point of the Hebrew block: no right-to-left letter lies
// below it, so most lines are passed over after a look at their units.
constexpr char16_t firstRightToLeft = 0x0590;

// The presentation forms: ligatures and contextual shapes that stand in
// the text layer for the letters they draw (Latin ligatures, Hebrew with
// points, Arabic initial, medial and final forms).
bool isPresentationForm(char16_t c) {
    return (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

// Control characters stand in a text layer for glyphs of fonts without a
// Unicode map, whichever range their codes fall in: C0 (but tab), DEL and C1.
bool isDroppedControl(char16_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F);
}

struct BidiCloser {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

// The strong letters of a text by direction.
struct StrongLetters {
    qsizetype leftToRight = 0;
    qsizetype rightToLeft = 0;
};

StrongLetters strongLetters(QStringView text) {
    StrongLetters count;
    for (qsizetype i = 0; i < text.size();) {
        switch (u_charDirection(UChar32(text::nextScalar(text, i)))) {
        case U_LEFT_TO_RIGHT:
            ++count.leftToRight;
            break;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            ++count.rightToLeft;
            break;
        default:
            break;
        }
    }
    return count;
}

// No mirroring of characters in right-to-left runs.
constexpr uint16_t kNoMirroring = 0;

// `text` reordered by the bidirectional algorithm at paragraph `level`;
// none when ICU fails.
std::optional<QString> reordered(const QString& text, UBiDiLevel level, UBiDiReorderingMode mode,
                                 uint16_t options) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
    if (!bidi)
        return std::nullopt;
    ubidi_setReorderingMode(bidi.get(), mode);
    const auto length = int32_t(text.size());
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.utf16()), length, level, nullptr,
                  &status);
    QString out(text.size(), Qt::Uninitialized);
    const int32_t written = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(out.data()),
                                                 length, options, &status);
    if (U_FAILURE(status) || written != length)
        return std::nullopt;
    return out;
}

bool isBracket(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE;
}

// `text` with every paired bracket replaced by its mirror image.
QString bracketsTurned(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (isBracket(c.unicode()))
            c = QChar(char16_t(u_charMirror(c.unicode())));
    return out;
}

// Whether every bracket of `text` closes the last one opened and every one
// opened is closed.
bool bracketsPair(const QString& text) {
    std::vector<char16_t> open;
    for (const QChar c : text) {
        switch (u_getIntPropertyValue(c.unicode(), UCHAR_BIDI_PAIRED_BRACKET_TYPE)) {
        case U_BPT_OPEN:
            open.push_back(char16_t(u_getBidiPairedBracket(c.unicode())));
            break;
        case U_BPT_CLOSE:
            if (open.empty() || open.back() != c.unicode())
                return false;
            open.pop_back();
            break;
        default:
            break;
        }
    }
    return open.empty();
}

bool isStrongLeftToRight(char32_t c) {
    return u_charDirection(UChar32(c)) == U_LEFT_TO_RIGHT;
}

bool isStrongRightToLeft(char32_t c) {
    const UCharDirection d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// Neither a letter with a direction of its own nor a digit: punctuation,
// symbols and spaces, which take their direction from around them.
bool isNeutral(char32_t c) {
    switch (u_charDirection(UChar32(c))) {
    case U_OTHER_NEUTRAL:
    case U_WHITE_SPACE_NEUTRAL:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
    case U_SEGMENT_SEPARATOR:
        return true;
    default:
        return false;
    }
}

// Hidden marks are looked for in lines up to this long: each stretch tried
// reorders the whole line, and a printed line holds a few hundred letters
// at most, while a hostile text layer may chain a page's glyphs into one.
constexpr qsizetype kHiddenMarksMaxLine = 1000;

constexpr char16_t kRightToLeftMark = 0x200F;
constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// `text` without the marks `marked` put into it.
QString withoutMarks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != kRightToLeftMark && c != kLeftToRightIsolate && c != kPopDirectionalIsolate)
            out += c;
    return out;
}

// A stretch of a line between right-to-left letters that holds a Latin
// letter, less the spaces at its ends: where a writer sets marks that show
// but that the text layer does not hold. Punctuation set against a
// right-to-left letter may go with the letter ("از:" drawn ":زا") or with
// the stretch ("العلامة<%s/>" drawn "<%s/>ةملاعلا"); the stretch less it
// is its inside.
struct Stretch {
    qsizetype first = 0;
    qsizetype last = 0; // past the end
    qsizetype insideFirst = 0;
    qsizetype insideLast = 0;
};

std::vector<Stretch> latinStretches(const QString& visual) {
    const auto trimSpaces = [&](qsizetype& first, qsizetype& last) {
        while (first < last && visual[first].isSpace())
            ++first;
        while (last > first && visual[last - 1].isSpace())
            --last;
    };
    const auto punctuation = [&](qsizetype i) {
        return isNeutral(visual[i].unicode()) && !visual[i].isSpace();
    };
    std::vector<Stretch> stretches;
    for (qsizetype i = 0; i < visual.size();) {
        if (isStrongRightToLeft(visual[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < visual.size() && !isStrongRightToLeft(visual[end].unicode()))
            ++end;
        Stretch s{.first = i, .last = end, .insideFirst = i, .insideLast = end};
        if (i > 0)
            while (s.insideFirst < end && punctuation(s.insideFirst))
                ++s.insideFirst;
        if (end < visual.size())
            while (s.insideLast > s.insideFirst && punctuation(s.insideLast - 1))
                --s.insideLast;
        trimSpaces(s.first, s.last);
        trimSpaces(s.insideFirst, s.insideLast);
        if (std::any_of(visual.begin() + s.first, visual.begin() + s.last,
                        [](QChar c) { return isStrongLeftToRight(c.unicode()); }))
            stretches.push_back(s);
        i = end;
    }
    return stretches;
}

// The marks a writer of right-to-left messages sets so that the neutrals
// among Latin words show where they belong: a right-to-left mark after
// "'%s'", an isolate around "'</'; '%s'".
enum class HiddenMarks {
    none,
    // The punctuation of the stretch reads from the right; Latin words, the
    // spaces between them and numbers keep their order.
    neutralsRightToLeft,
    // The stretch, or its inside, reads left to right as a whole, as if
    // isolated.
    leftToRight,
    insideLeftToRight,
};

// `visual` with the marks `hidden` gives each stretch. Each such text is its
// own display, so reordering it gives the line as written with the marks.
QString marked(const QString& visual, const std::vector<Stretch>& stretches,
               const std::vector<HiddenMarks>& hidden) {
    QString out;
    out.reserve(visual.size() * 2);
    qsizetype done = 0;
    for (size_t k = 0; k < stretches.size(); ++k) {
        const Stretch s = stretches[k];
        out += QStringView(visual).sliced(done, s.first - done);
        done = s.last;
        const QStringView stretch = QStringView(visual).sliced(s.first, s.last - s.first);
        switch (hidden[k]) {
        case HiddenMarks::none:
            out += stretch;
            break;
        case HiddenMarks::leftToRight:
            out += kLeftToRightIsolate;
            out += stretch;
            out += kPopDirectionalIsolate;
            break;
        case HiddenMarks::insideLeftToRight:
            out += QStringView(visual).sliced(s.first, s.insideFirst - s.first);
            out += kLeftToRightIsolate;
            out += QStringView(visual).sliced(s.insideFirst, s.insideLast - s.insideFirst);
            out += kPopDirectionalIsolate;
            out += QStringView(visual).sliced(s.insideLast, s.last - s.insideLast);
            break;
        case HiddenMarks::neutralsRightToLeft:
            for (qsizetype i = 0; i < stretch.size(); ++i) {
                const bool betweenWords = stretch[i].isSpace() && i > 0 && i + 1 < stretch.size() &&
                                          isStrongLeftToRight(stretch[i - 1].unicode()) &&
                                          isStrongLeftToRight(stretch[i + 1].unicode());
                if (isNeutral(stretch[i].unicode()) && !betweenWords)
                    out += kRightToLeftMark, out += stretch[i], out += kRightToLeftMark;
                else
                    out += stretch[i];
            }
            break;
        }
    }
    out += QStringView(visual).sliced(done);
    return out;
}

// Whether every bracket or angle bracket of `text` closes the last one
// opened and every one opened is closed.
bool bracketsAndAnglesPair(const QString& text) {
    if (!bracketsPair(text))
        return false;
    int open = 0;
    for (const QChar c : text) {
        if (c == u'<')
            ++open;
        else if (c == u'>' && --open < 0)
            return false;
    }
    return open == 0;
}

// Whether a line's text opens with a stop or a comma, as no line of text does.
bool opensWithStop(const QString& text) {
    return !text.isEmpty() && QStringView(u".,;:!?").contains(text.front());
}

// What a reader would call misset in a line: brackets left open or closed
// unopened, a line opening with a stop or comma, and a comma, colon or
// semicolon set after a space and against the next word or the line's end
// (" :x"). A reading with hidden marks is taken only where it has fewer.
int typographicFaults(const QString& text) {
    int faults = bracketsAndAnglesPair(text) ? 0 : 1;
    if (opensWithStop(text))
        ++faults;
    for (qsizetype i = 1; i < text.size(); ++i)
        if ((text[i] == u',' || text[i] == u':' || text[i] == u';') && text[i - 1] == u' ' &&
            (i + 1 == text.size() || !text[i + 1].isSpace()))
            ++faults;
    return faults;
}

} // namespace

QString plainLetters(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isDroppedControl(u) || text::isBidiControl(u))
            continue;
        if (u == 0x00A0) {
            out += u' ';
        } else if (isPresentationForm(u)) {
            static const icu::Normalizer2* nfkd = [] {
                UErrorCode status = U_ZERO_ERROR;
                return icu::Normalizer2::getNFKDInstance(status);
            }();
            icu::UnicodeString letters;
            if (nfkd && nfkd->getDecomposition(UChar32(u), letters))
                out += QStringView(letters.getBuffer(), letters.length());
            else
                out += c;
        } else {
            out += c;
        }
    }
    return out;
}

bool writtenWithoutSpaces(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || // CJK punctuation, hiragana, katakana
           (c >= 0x3100 && c <= 0x312F) || // bopomofo
           (c >= 0x31F0 && c <= 0x31FF) || // katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) || // ideographs, extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0xFF01 && c <= 0xFF9F) || // full-width forms, half-width katakana
           (c >= 0x20000 && c <= 0x3134F); // ideographs, extensions B to G
}

bool isHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF);
}

Direction mainDirection(QStringView text) {
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() >= firstRightToLeft; }))
        return Direction::leftToRight;
    const StrongLetters strong = strongLetters(text);
    return strong.rightToLeft > strong.leftToRight ? Direction::rightToLeft
                                                   : Direction::leftToRight;
}

bool holdsRightToLeft(QStringView text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= firstRightToLeft; }) &&
           strongLetters(text).rightToLeft > 0;
}

namespace {

// The text whose display at paragraph `level` is the line as drawn.
QString displayedOrder(const QString& visual, UBiDiLevel level) {
    // Reading order is the text whose display is the line as drawn. Which
    // text that is depends on what the producer put in the text layer: the
    // typed characters where they are drawn (LibreOffice), or the glyphs
    // drawn, brackets facing the way they show (Qt). Candidates are tried in
    // turn; the first that displays as the line and pairs its brackets wins.
    std::optional<QString> candidates[] = {
        // Typed characters: the line is displayed once more.
        reordered(visual, level, UBIDI_REORDER_DEFAULT, kNoMirroring),
        // The same, with the brackets of a pair turned so the algorithm
        // pairs them, and turned back where they end right to left.
        reordered(bracketsTurned(visual), level, UBIDI_REORDER_DEFAULT, UBIDI_DO_MIRRORING),
        // Glyphs drawn: mirrored brackets are turned back.
        reordered(visual, level, UBIDI_REORDER_DEFAULT, UBIDI_DO_MIRRORING),
        // Undoing the display as if it were direct keeps numbers among
        // right-to-left letters as drawn where nothing displays as the line.
        reordered(visual, level, UBIDI_REORDER_INVERSE_LIKE_DIRECT, UBIDI_DO_MIRRORING),
    };
    const auto displaysAsDrawn = [&](const QString& logical) {
        return reordered(logical, level, UBIDI_REORDER_DEFAULT, kNoMirroring) == visual ||
               reordered(logical, level, UBIDI_REORDER_DEFAULT, UBIDI_DO_MIRRORING) == visual;
    };
    for (const std::optional<QString>& c : candidates)
        if (c && displaysAsDrawn(*c) && bracketsPair(*c))
            return *c;
    for (const std::optional<QString>& c : candidates)
        if (c && displaysAsDrawn(*c))
            return *c;
    return candidates[std::size(candidates) - 1].value_or(visual);
}

// `visual` in reading order at the paragraph direction `rightToLeft`.
QString readingOrder(const QString& visual, bool rightToLeft, StrongLetters strong) {
    const UBiDiLevel level = rightToLeft ? UBIDI_RTL : UBIDI_LTR;
    const QString displayed = displayedOrder(visual, level);
    if (!rightToLeft || strong.leftToRight == 0 || visual.size() > kHiddenMarksMaxLine)
        return displayed;

    // A right-to-left line with Latin words among its letters may have been
    // written with marks the text layer does not hold; where reading a
    // stretch so sets the line's punctuation as typed, it was.
    const std::vector<Stretch> stretches = latinStretches(visual);
    std::vector<HiddenMarks> hidden(stretches.size(), HiddenMarks::none);
    QString best = displayed;
    int fewest = typographicFaults(displayed);
    for (size_t k = 0; k < stretches.size() && fewest > 0; ++k) {
        HiddenMarks chosen = HiddenMarks::none;
        for (const HiddenMarks tried : {HiddenMarks::leftToRight, HiddenMarks::insideLeftToRight,
                                        HiddenMarks::neutralsRightToLeft}) {
            hidden[k] = tried;
            const QString withMarks = marked(visual, stretches, hidden);
            for (const uint16_t mirroring : {kNoMirroring, uint16_t(UBIDI_DO_MIRRORING)}) {
                const std::optional<QString> reading =
                    reordered(withMarks, level, UBIDI_REORDER_DEFAULT, mirroring);
                if (!reading)
                    continue;
                const QString text = withoutMarks(*reading);
                if (const int faults = typographicFaults(text); faults < fewest)
                    best = text, fewest = faults, chosen = tried;
            }
        }
        hidden[k] = chosen;
    }
    return best;
}

} // namespace

QString logicalOrder(const QString& visual, Direction page, KnownDirection known) {
    if (visual.size() > INT32_MAX)
        return visual;
    const bool placedRightToLeft = known.paragraph == Direction::rightToLeft || known.placedRight;
    if (!placedRightToLeft && std::none_of(visual.cbegin(), visual.cend(),
                                           [](QChar c) { return c.unicode() >= firstRightToLeft; }))
        return visual;
    const StrongLetters strong = strongLetters(visual);
    if (strong.rightToLeft == 0) {
        // A Latin line set where a right-to-left paragraph begins may be
        // one (an untranslated message) or a left-to-right line that happens
        // to sit there; it reads right to left only where that sets its
        // punctuation right ("<%s> given" drawn "%s> given<").
        if (!placedRightToLeft || strong.leftToRight == 0)
            return visual;
        QString reading = displayedOrder(visual, UBIDI_RTL);
        return typographicFaults(reading) < typographicFaults(visual) ? reading : visual;
    }
    const bool rightToLeft = known.paragraph ? *known.paragraph == Direction::rightToLeft
                             : strong.rightToLeft == strong.leftToRight
                                 ? page == Direction::rightToLeft
                                 : strong.rightToLeft > strong.leftToRight;
    QString reading = readingOrder(visual, rightToLeft, strong);
    // Right-to-left words in a left-to-right paragraph show the stop that
    // ends them at the line's right end, where a right-to-left line would
    // begin; no line opens with a stop.
    if (rightToLeft && !known.paragraph && opensWithStop(reading)) {
        QString leftToRight = readingOrder(visual, false, strong);
        if (typographicFaults(leftToRight) < typographicFaults(reading))
            return leftToRight;
    }
    return reading;
}

QString rightToLeftOrder(const QString& visual) {
    if (visual.size() > INT32_MAX)
        return visual;
    return readingOrder(visual, true, strongLetters(visual));
}

} // namespace vellumet::PDFReader
