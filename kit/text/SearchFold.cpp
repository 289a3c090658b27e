/*
 * Folds a text scalar by scalar into a form without case or non-spacing marks, and finds matches
 * in that form. Searching folds both strings the same way, looks for the needle in the folded
 * haystack, and maps each hit back through the origin list. A hit that would split the folding of
 * one original scalar is rejected there, and the search goes on.
 */
#include "text/SearchFold.h"

#include "text/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace vellumet::text {

namespace {

// Scalars below U+0080 have no decomposition, are no marks and fold to one
// ASCII unit: the common case skips ICU entirely.
constexpr char32_t kFirstNonAscii = 0x80;

const icu::Normalizer2* decomposer() {
    // The lookup runs once and its result, even a null, is kept; with null, scalars pass through
    // undecomposed, so precomposed accents stay.
    static const icu::Normalizer2* nfd = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return nfd;
}

// The canonical decomposition of one scalar, or the scalar itself.
icu::UnicodeString decomposed(char32_t c) {
    icu::UnicodeString out;
    if (const icu::Normalizer2* nfd = decomposer(); nfd && nfd->getDecomposition(UChar32(c), out))
        return out;
    return icu::UnicodeString(UChar32(c));
}

icu::UnicodeString caseFolded(const icu::UnicodeString& s) {
    icu::UnicodeString out(s);
    out.foldCase(U_FOLD_CASE_DEFAULT);
    return out;
}

// Appends the scalars of `s` that are not non-spacing marks, after one more
// decomposition, since a folding may bring back a composed letter.
template <typename Append> void appendWithoutMarks(const icu::UnicodeString& s, Append append) {
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        const icu::UnicodeString parts = decomposed(char32_t(c));
        for (int32_t j = 0; j < parts.length();) {
            const UChar32 p = parts.char32At(j);
            j += U16_LENGTH(p);
            if (u_charType(p) != U_NON_SPACING_MARK)
                append(char32_t(p));
        }
    }
}

} // namespace

std::optional<TextRange> FoldedText::originalRange(qsizetype begin, qsizetype end) const {
    if (begin < 0 || end <= begin || end > text.size())
        return std::nullopt;
    const bool startsScalar = begin == 0 || origin[begin - 1] != origin[begin];
    // For "ß" the text is "ss" and origin is 0, 0, 1, so a hit on either single "s" fails one of
    // these two tests.
    const bool endsScalar = origin[end] != origin[end - 1];
    if (!startsScalar || !endsScalar)
        return std::nullopt;
    return TextRange{.begin = origin[begin], .end = origin[end]};
}

FoldedText searchFold(QStringView s) {
    FoldedText out;
    out.text.reserve(s.size());
    out.origin.reserve(s.size() + 1);
    auto append = [&](qsizetype from) {
        return [&out, from](char32_t c) {
            const auto piece = QChar::fromUcs4(c);
            out.text += QStringView(piece);
            out.origin.insert(out.origin.size(), QStringView(piece).size(), from);
        };
    };
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype from = i;
        const char32_t c = nextScalar(s, i);
        if (c < kFirstNonAscii) {
            out.text += QChar(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
            out.origin.append(from);
            continue;
        }
        icu::UnicodeString kept;
        // Marks go before folding, and the second pass decomposes again and drops marks that
        // folding brought out. Every unit appended gets the same origin, the start of this scalar.
        appendWithoutMarks(decomposed(c), [&](char32_t p) { kept.append(UChar32(p)); });
        appendWithoutMarks(caseFolded(kept), append(from));
    }
    // This closing entry lets originalRange read origin[end] when a match reaches the end of the
    // text.
    out.origin.append(s.size());
    return out;
}

QList<TextRange> foldedMatches(QStringView text, QStringView search) {
    const QString needle = searchFold(search).text;
    if (needle.isEmpty())
        return {};
    const FoldedText haystack = searchFold(text);
    QList<TextRange> matches;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.text.indexOf(needle, from);
        if (at < 0)
            break;
        if (auto range = haystack.originalRange(at, at + needle.size())) {
            matches.append(*range);
            from = at + needle.size();
        } else {
            // Moving one unit, not a needle's length, keeps overlapping hits reachable: "ss" in
            // "sß" folds to "sss", the hit at 0 cuts "ß", and the one at 1 gives [1, 2).
            from = at + 1;
        }
    }
    return matches;
}

} // namespace vellumet::text
