#pragma once

// The text layer of a PDF the toolkit wrote, mended so that it reads back
// as the text drawn. The toolkit's PDF engine names each glyph, in the
// font's ToUnicode map, by the lowest code point the font shows with it, or
// by the one the font maps to the glyph that shaping drew. So the CJK fonts'
// glyph for an ideograph and its Kangxi radical (日 U+65E5 and ⽇ U+2F47)
// reads as the radical, a ligature as one character (ﬁ U+FB01 for "fi"),
// and Arabic letters as their contextual presentation forms: search and
// copy in a viewer would find none of the text. Each such code point in a
// map becomes the characters it stands for (its compatibility
// decomposition).
//
// Only the ToUnicode maps, their lengths and the cross-reference offsets
// change. Bytes that are not laid out as the engine writes them (another
// writer's PDF, an indirect stream length, a cross-reference stream) are
// given back unchanged: a text layer left as it was, never a damaged file.

#include <QByteArray>

namespace vellumet::PdfTextLayer {

// The PDF with its ToUnicode maps naming ideographs where they named
// radicals, and letters where they named ligatures and presentation forms;
// `pdf` itself when nothing needed mending or it could not be.
QByteArray withLetters(QByteArray pdf);

} // namespace vellumet::PdfTextLayer
