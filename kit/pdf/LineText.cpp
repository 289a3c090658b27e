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

Direction mainDirection(QStringView text) {
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() >= firstRightToLeft; }))
        return Direction::leftToRight;
    const StrongLetters strong = strongLetters(text);
    return strong.rightToLeft > strong.leftToRight ? Direction::rightToLeft
                                                   : Direction::leftToRight;
}

QString logicalOrder(const QString& visual, Direction page, KnownDirection known) {
    if (std::none_of(visual.cbegin(), visual.cend(),
                     [](QChar c) { return c.unicode() >= firstRightToLeft; }) ||
        visual.size() > INT32_MAX)
        return visual;
    const StrongLetters strong = strongLetters(visual);
    if (strong.rightToLeft == 0)
        return visual;
    const bool rightToLeft = known.paragraph ? *known.paragraph == Direction::rightToLeft
                             : strong.rightToLeft == strong.leftToRight
                                 ? page == Direction::rightToLeft
                                 : strong.rightToLeft > strong.leftToRight;
    const UBiDiLevel level = rightToLeft ? UBIDI_RTL : UBIDI_LTR;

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

} // namespace vellumet::PDFReader
