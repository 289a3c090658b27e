#pragma once

// Unicode text rules shared by the whole library.
//
// Texts are QStrings (UTF-16). Where the library compares, hashes or interns
// texts it uses canonical equivalence (NFC keys); where it counts or cuts
// "characters" it means extended grapheme clusters; lower-casing is the full
// Unicode mapping of the root locale, whatever the user's locale is.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vellumet::text {

// --- Scalars -------------------------------------------------------------

// The Unicode scalar starting at `i` (a lone surrogate reads as itself);
// `i` advances past it.
char32_t nextScalar(QStringView s, qsizetype& i);

// The first scalar of a text, or 0 for an empty text.
char32_t firstScalar(QStringView s);
// The last scalar of a text, or 0 for an empty text.
char32_t lastScalar(QStringView s);

// Tab or a space separator (general category Zs): the "spaces and tabs" set.
bool isSpaceOrTab(char32_t c);
// The White_Space property: spaces, tabs, line breaks, NEL, LS, PS.
bool isWhiteSpace(char32_t c);
// A line break: LF, VT, FF, CR, NEL, LS, PS. Inline: text is cut into lines
// unit by unit.
inline bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
// The Alphabetic property.
bool isAlphabetic(char32_t c);
// The Lowercase property.
bool isLowercase(char32_t c);
// Any Numeric_Type other than None (digits, fractions, roman numerals...).
bool isNumeric(char32_t c);
// A decimal digit (general category Nd).
bool isDecimalDigit(char32_t c);
// A currency symbol (general category Sc).
bool isCurrencySymbol(char32_t c);
// Punctuation (general categories Pc, Pd, Ps, Pe, Pi, Pf, Po).
bool isPunctuation(char32_t c);
// Alphabetic or numeric.
bool isLetterOrNumber(char32_t c);
// An invisible mark that steers the bidirectional algorithm (Bidi_Control:
// ALM, LRM, RLM, the embeddings, overrides and isolates).
bool isBidiControl(char32_t c);

// --- Canonical equivalence -----------------------------------------------

// The canonical key of a text: its NFC form. Two texts are canonically
// equivalent exactly when their keys are equal, so keys serve as map keys,
// hash inputs and interning keys.
QString canonical(QStringView s);
// The same key, sharing the text itself when it is already in NFC (most
// texts are), so making keys costs no copy.
QString canonical(const QString& s);
bool canonicallyEqual(QStringView a, QStringView b);

// --- Trimming and splitting ----------------------------------------------

// Trims tabs and space separators ("spaces and tabs") from both ends.
QString trimSpacesAndTabs(QStringView s);
QStringView trimmedSpacesAndTabs(QStringView s);
// Trims every White_Space character ("white space and line breaks").
QString trimWhitespaceAndNewlines(QStringView s);
QStringView trimmedWhitespaceAndNewlines(QStringView s);

// The non-empty pieces of a text between white-space characters (Unicode
// White_Space, line breaks and no-break spaces included). A white-space
// character keeps the combining marks that follow it, as a grapheme cluster
// would.
QStringList splitOnWhitespace(QStringView s);
// The number of pieces splitOnWhitespace would give, without building them.
qsizetype countWords(QStringView s);

// --- Characters (extended grapheme clusters) -----------------------------

qsizetype characterCount(QStringView s);
// The first `n` characters of a text (the whole text when it has fewer).
QString characterPrefix(QStringView s, qsizetype n);
// The UTF-16 offsets at which the characters of a text begin, followed by
// the text's length.
QList<qsizetype> characterBoundaries(QStringView s);
// The runs of characters of a text that do not begin with white space (a
// recognizer's words), as indexes into its `characterBoundaries`: the run
// is the text from bounds[first] to bounds[end].
struct CharacterRun {
    qsizetype first = 0;
    qsizetype end = 0;
};
QList<CharacterRun> wordRuns(QStringView s, const QList<qsizetype>& bounds);

// --- Case ----------------------------------------------------------------

// Full Unicode lower-case mapping in the root locale.
QString lowercased(QStringView s);
// Full Unicode upper-case mapping in the root locale.
QString uppercased(QStringView s);

// --- UTF-8 ---------------------------------------------------------------

// Lenient UTF-8: every maximal ill-formed subsequence becomes one U+FFFD.
QString utf8String(QByteArrayView bytes);
// Strict UTF-8: none when the bytes are not well-formed UTF-8.
std::optional<QString> strictUTF8String(QByteArrayView bytes);

} // namespace vellumet::text
