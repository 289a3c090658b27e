#pragma once

// The word rules the change summary matches document text with: words split
// on Unicode white space, a normalised form that ignores case and diacritics
// and reads curly apostrophes as straight ones, and the fixed English word
// lists the summary lines are cut and checked by. Pure functions.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vellumet::SummaryWords {

// The non-empty runs between White_Space characters.
QStringList words(QStringView text);
// Where each of `words(text)` begins in the text, in UTF-16 code units.
QList<qsizetype> wordStarts(QStringView text, const QStringList& words);
// The search fold (case and diacritics ignored, no locale), then ’ and ‘ as '.
QString normalised(QStringView text);
// Unicode punctuation (general categories P*) trimmed from both ends.
QString trimmedPunctuation(QStringView text);
// A word as the summary compares it: normalised, then punctuation trimmed.
QString comparable(QStringView word);
// The maximal runs of letters, and of the extra characters when given;
// every other character separates.
QStringList letterRuns(QStringView text, QStringView extra = {});
// Whether the text holds a character with a Numeric_Type (5, ½, Ⅻ).
bool hasNumeric(QStringView text);
// The text with its first character (grapheme) upper-cased by the full
// mapping, so "ß…" starts "SS…"; a text starting without case is unchanged.
QString capitalisedFirst(const QString& text);

// Dropped from the front of a returned name.
const QSet<QString>& leadingArticles();
// Skipped between a name and its value in the document.
const QSet<QString>& trailingFillers();
// A following word of these ends an excerpt at its value.
const QSet<QString>& clauseWords();
// Taken into an excerpt as the second word after its value: "5 days per".
const QSet<QString>& rateWords();
// Counted as negations, with every word ending in "n't".
const QSet<QString>& negationWords();

} // namespace vellumet::SummaryWords
