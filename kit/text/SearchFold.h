#pragma once

// The search fold: case- and diacritic-insensitive matching without a locale.
//
// A text is folded one scalar at a time: canonical decomposition, non-spacing
// marks dropped, full Unicode case folding (so "ß" folds to "ss" and "É" to
// "e"). Folding changes lengths, so the folded text carries a map from each
// of its code units back to the scalar of the original that made it, and
// every match found in the folded text is reported as a range of the
// original. A match never begins or ends inside the folding of one original
// scalar ("s" alone does not match half of "ß"). Nothing here depends on the
// user's locale. The results are values; they refer to no input after return.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace vellumet::text {

// A range of UTF-16 code units: [begin, end).
struct TextRange {
    qsizetype begin = 0;
    qsizetype end = 0;

    qsizetype length() const { return end - begin; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct FoldedText {
    QString text;
    // origin[k]: the offset in the original of the scalar that made folded
    // unit k; one more entry, the original's length, closes the list.
    QList<qsizetype> origin;

    // The original range of the folded range [begin, end): from the first
    // scalar it covers to the next scalar that left something in the folded
    // text, so dropped marks after a match belong to it. None when the range
    // is empty, out of bounds, or cuts the folding of one scalar.
    std::optional<TextRange> originalRange(qsizetype begin, qsizetype end) const;
};

// The folded form of a text with its map back to the original.
FoldedText searchFold(QStringView s);

// Every match of `search` in `text`, as ranges of `text`: found left to right
// in the folded texts, never overlapping, each starting where the previous
// one ended. A search that folds to nothing (empty, or only marks) matches
// nothing.
QList<TextRange> foldedMatches(QStringView text, QStringView search);

} // namespace vellumet::text
