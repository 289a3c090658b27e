#pragma once

// List markers at the start of a paragraph's text: a bullet, or an item's
// number or letter with its punctuation. A Word document keeps them out of
// the text (its numbering is a paragraph property), a PDF of it shows them
// as text; both readers leave them out, so that the two read alike and a
// renumbered list makes no change. Pure functions over text.

#include <QStringView>

namespace vellumet {

struct ListMarker {
    // Units of the marker and the white space after it; 0 when the text
    // begins with none.
    qsizetype length = 0;
    // A bullet no running text begins with (•, ●, ▪ and the like), rather
    // than a number, a letter or a dash that may also begin a sentence.
    bool unmistakable = false;
};

// The marker `text` begins with: a bullet ("•", "●", "–", "-", "*", and the
// private-use bullets of the Symbol and Wingdings fonts); or an item label
// with its punctuation, "1." "2)" "(3)" "1.2." "a)" "(b)" "iv." "(IV)" (one
// to three digits a level, one letter, or a roman numeral); either followed
// by white space or the end of the text. A label followed by a lone number
// ("p. 4") is a reference, not a marker.
ListMarker leadingListMarker(QStringView text);

// `text` without the marker it begins with.
QStringView withoutListMarker(QStringView text);

} // namespace vellumet
