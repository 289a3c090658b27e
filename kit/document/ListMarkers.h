#pragma once

// List markers at the start of a paragraph's text: a bullet, or an item's
// number or letter with its punctuation. A Word document keeps its numbering
// out of the text (it is a paragraph property) while a PDF of it shows the
// numbers as text, and a typed label is the text of its file: the readers
// keep every marker the file shows, and the comparison leaves out those that
// stand where a list goes on, so that a document and its PDF read alike and a
// renumbered list makes no change. A one-letter or one-number opening is a
// label only where its list goes on ("b." after "a."): elsewhere it is an
// initial, a species' genus or a date ("J. Smith", "E. coli", "3. Oktober").
// Pure functions over text.

#include "document/Document.h"

#include <QList>
#include <QStringView>
#include <vector>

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

// For each text, whether it begins with an item label or a dash bullet whose
// list goes on: the nearest text before it with a label of the same kind
// (numbers, letters or roman numerals of one case, with the same
// punctuation) holds the label before it ("a)" before "b)", "1.2" before
// "1.3" or "2", "1" before "1.1"), or the nearest one after it holds the
// label after it; any other text beginning with the same dash goes on a
// dash's list. Labels here include numbers set off by white space alone
// where an outline of more than one level goes on ("1 Scope", "1.1 Terms"),
// as printed numbered headings are; "3 apples" and "4 pears" are counts.
QList<bool> labelsInSequence(const QList<QStringView>& texts);

// Whether `later` begins with the label that comes right after the one
// `earlier` begins with, or both begin with the same dash bullet.
bool labelFollows(QStringView earlier, QStringView later);

// The list marker a block begins with, as the comparison sees it.
struct ComparedMarker {
    // Units of the marker and the white space after it (a bullet with the
    // label typed after it, "\u25CF a) ", is one marker); 0 for none, for
    // headers and footers, and for a block that holds nothing but its marker
    // (a cell "1." is that cell's text).
    qsizetype length = 0;
    // A marker of its own document's list: a bullet no sentence begins with,
    // any marker of a list item, and a label or dash whose list goes on
    // (labelsInSequence over the body blocks).
    bool inList = false;
};

// The marker each block of one document begins with.
std::vector<ComparedMarker> comparedListMarkers(const QList<Block>& blocks);

// Whether the blocks paired with `block` (one of the other document) leave
// the markers they begin with out of the comparison: where its own marker is
// in its list, and where it is a list item whose number is no text (a Word
// paragraph with numbering against its print, or against the same list
// typed). A pair compares its markers alike, both left out or both kept,
// whatever the neighbours of each did: an item moved out of its list's order
// on one side is still the same item.
bool leavesOutPairedMarkers(const Block& block, const ComparedMarker& marker);

// Whether a pair of blocks leaves both their markers out of the comparison.
bool pairLeavesOutMarkers(const Block& a, const ComparedMarker& ma, const Block& b,
                          const ComparedMarker& mb);

} // namespace vellumet
