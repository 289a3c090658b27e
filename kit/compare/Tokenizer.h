#pragma once

// Tokens of a block's text and their comparison keys.
//
// A document comparison works on tokens, not characters: one regular
// expression cuts a text into dates, amounts, percentages, plain numbers,
// words and single punctuation marks. Two tokens whose comparison keys are
// equal count as the same, whatever their texts. The expression itself runs
// only where a hand-written scanner of the same rules cannot tell
// (TokenScanner.h): mostly text beyond ASCII.

#include "compare/CompareOptions.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <unicode/uversion.h>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vellumet {

// What a number token stands for.
enum class NumberKind { amount, date, percent, number };

// The four kinds in declaration order.
constexpr std::array<NumberKind, 4> allNumberKinds() {
    return {NumberKind::amount, NumberKind::date, NumberKind::percent, NumberKind::number};
}

QString rawValue(NumberKind k);
// "Amount", "Date", "Percent", "Number".
QString label(NumberKind k);
// Accepts exactly the four raw values.
std::optional<NumberKind> parseNumberKind(QStringView raw);
size_t qHash(NumberKind k, size_t seed = 0);
// Coded as its raw value.
QJsonValue encode(NumberKind k);
// Throws DecodingError.
NumberKind decodeNumberKind(const QJsonValue& v);

struct Token {
    // A word, a number of some kind, or one punctuation mark.
    struct Kind {
        enum class Case { word, number, punctuation };

        Case kind = Case::word;
        NumberKind numberKind = NumberKind::number; // meaningful for numbers only

        static constexpr Kind word() { return {Case::word}; }
        static constexpr Kind number(NumberKind k) { return {Case::number, k}; }
        static constexpr Kind punctuation() { return {Case::punctuation}; }

        bool isNumber() const { return kind == Case::number; }
        bool isPunctuation() const { return kind == Case::punctuation; }

        friend bool operator==(const Kind& a, const Kind& b) {
            return a.kind == b.kind && (a.kind != Case::number || a.numberKind == b.numberKind);
        }
    };

    QString text; // the matched text, never empty
    QString lead; // the white space between the previous token (or the start) and this one
    Kind kind;

    // The number kind of a number token, else none.
    std::optional<NumberKind> numberKind() const {
        return kind.isNumber() ? std::optional(kind.numberKind) : std::nullopt;
    }

    // Texts compare under canonical equivalence.
    friend bool operator==(const Token& a, const Token& b);
};

size_t qHash(const Token::Kind& k, size_t seed = 0);
size_t qHash(const Token& t, size_t seed = 0);

// A token as a place in its text: what a comparison of long documents keeps
// while it works, so that no token owns a string. Its lead runs from the end
// of the previous token (or the start of the text) to `start`.
struct TokenSpan {
    qsizetype start = 0; // the token's text is [start, end)
    qsizetype end = 0;
    Token::Kind kind;
};

namespace Tokenizer {

// The one expression that cuts texts into tokens, compiled on first use and
// shared by every later call (from any thread).
const icu::RegexPattern& expression();

// The tokens of a text in text order. Joining each token's lead and text
// gives back the text without its trailing white space, which belongs to no
// token. An empty or all-white-space text gives no tokens.
QList<Token> tokens(QStringView text);

// The same tokens as places in the text, in `out` (cleared first, so a caller
// can reuse one list for many texts).
void spans(QStringView text, std::vector<TokenSpan>& out);

} // namespace Tokenizer

// The text with typographic quotes and primes replaced by straight ones:
// ‘ ’ ‚ ‛ ′ become ', “ ” „ ‟ ″ become ". A quote that carries a combining
// mark is a different character and stays. Returns the text itself (shared)
// when it holds none of them.
QString foldQuotes(const QString& text);

// What the difference compares a token by under the options: its text with
// quotes folded, lower-cased under ignoreCase, preceded by its lead (no-break
// spaces as spaces) unless white space is ignored, in canonical (NFC) form.
// A punctuation token under ignorePunctuation has the empty key, which callers
// treat as no token at all; any other key is never empty.
QString comparisonKey(const Token& token, const CompareOptions& options);

} // namespace vellumet
