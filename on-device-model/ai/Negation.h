#pragma once

// A rule-based scanner of negation and exception cues in short English or
// Spanish texts (no, not, never, except, without, sin, nada; no longer, other
// than, apart from; Mondays off, weekends excluded) and of the words each
// cue negates. A tokenizer, fixed word lists, ordered cue rules and scopes
// limited in words; no model. Positions are UTF-16 offsets into the text
// analysed. Pure functions; the word lists are built once and shared.

#include "text/SearchFold.h"

#include <QList>
#include <QString>
#include <optional>

namespace vellumet::Negation {

using text::TextRange;

struct Word {
    QString text;                      // folded: lower case, no diacritics, ’ as '
    TextRange range;                   // in the analysed text
    bool period = false;               // a full stop follows at once
    std::optional<QChar> breakAfter{}; // first of , ; : . ? ! before the next word
    bool capitalized = false;          // starts with an upper-case letter

    friend bool operator==(const Word&, const Word&) = default;
};

enum class Reach { following, preceding };

struct Cue {
    TextRange range; // from the first word's start to the last word's end
    Reach reach = Reach::following;
    int first = 0; // word indexes
    int last = 0;
    bool closing = false; // a sentence-final no or not: looks back across sentence ends

    friend bool operator==(const Cue&, const Cue&) = default;
};

// How far a cue's scope reaches, in words: `before` after a cue that
// reaches following, `after` before a cue that reaches preceding.
// `wholePhrase` makes a following cue negate the phrase after it up to the
// clause's end instead of one word.
struct Scope {
    int before = 0;
    int after = 0;
    bool wholePhrase = false;
};

QList<Word> words(const QString& text);
QList<Cue> scan(const QString& text);
bool contains(const QString& text);
// Whether a word overlapping `range` lies in the scope of a cue.
bool isNegated(TextRange range, const QString& text, Scope scope);
// Whether the first occurrence of `phrase` (compared word by word, folded)
// is negated; the scope's wholePhrase is not used.
bool isNegated(const QString& phrase, const QString& text, Scope scope);

} // namespace vellumet::Negation
