#pragma once

// Typefaces told apart by the widths of their letters. A text layer names no
// fonts, but each letter's advance in type heights is a property of its face:
// a bold heading set at the size of the text widens many of its letters. The
// widths most of a document's occurrences of a letter have are its text
// face's; each line is measured against them. Functions here look at widths
// only; they never read a file.

#include "pdf/PDFReader.h"

#include <QList>

namespace vellumet::PDFReader {

// Sets the face and lead of every line of a document's pages from the
// letters each line holds, then lets the letters go. A line with too few
// measured letters, or with letters of the text's widths and of others
// alike, keeps an unknown face.
void assignFaces(const QList<QList<Line>*>& pages);

} // namespace vellumet::PDFReader
