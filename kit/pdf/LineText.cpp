#include "pdf/LineText.h"

#include "text/Text.h"

#include <algorithm>
#include <memory>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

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

} // namespace

QString plainLetters(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isDroppedControl(u))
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

QString logicalOrder(const QString& visual) {
    if (std::none_of(visual.cbegin(), visual.cend(),
                     [](QChar c) { return c.unicode() >= firstRightToLeft; }) ||
        visual.size() > INT32_MAX)
        return visual;
    const StrongLetters strong = strongLetters(visual);
    if (strong.rightToLeft == 0)
        return visual;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
    if (!bidi)
        return visual;
    // Like-direct inverse reordering undoes what displaying the logical text
    // did, numbers included, which keeps digits among Arabic as drawn.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    const auto length = int32_t(visual.size());
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(visual.utf16()), length,
                  strong.rightToLeft > strong.leftToRight ? UBIDI_RTL : UBIDI_LTR, nullptr,
                  &status);
    QString logical(visual.size(), Qt::Uninitialized);
    // Mirroring turns the brackets a right-to-left line draws facing the
    // other way back into the ones that were typed.
    const int32_t written = ubidi_writeReordered(
        bidi.get(), reinterpret_cast<UChar*>(logical.data()), length, UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status) || written != length)
        return visual;
    return logical;
}

} // namespace vellumet::PDFReader
