#pragma once

// The tokenizer's expression matched by hand where the text is ASCII: dates,
// amounts, percentages, numbers, words and single marks, each alternative
// taken in the expression's order and each quantifier as its backtracking
// would settle. A scan gives exactly the token the expression gives at the
// same place, or nothing when only the expression can tell: a character
// beyond ASCII that could take part (case folding, other digits and spaces),
// or a run longer than the scan reads.

#include "compare/Tokenizer.h"

#include <QStringView>
#include <optional>
#include <string_view>

namespace vellumet::Tokenizer {

// The month names and abbreviations of the date alternative, in lower case.
inline constexpr std::u16string_view kMonthSpellings[] = {
    u"jan",  u"january",   u"feb",  u"february", u"mar",  u"march",    u"apr",    u"april",
    u"may",  u"jun",       u"june", u"jul",      u"july", u"aug",      u"august", u"sep",
    u"sept", u"september", u"oct",  u"october",  u"nov",  u"november", u"dec",    u"december"};

struct Scanned {
    qsizetype end = 0; // the token is [start, end)
    Token::Kind kind;
};

// The token at `start`, which holds no white space; nothing when the
// expression must decide.
std::optional<Scanned> scan(QStringView text, qsizetype start);

// The end of the word alternative, [\p{L}\p{M}\p{N}_]+(?:['’][\p{L}\p{M}]+)*,
// at `start`, or `start` when no word begins there.
qsizetype matchWord(QStringView text, qsizetype start);

} // namespace vellumet::Tokenizer
