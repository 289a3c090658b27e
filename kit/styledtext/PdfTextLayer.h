#pragma once

// The text layer of a PDF the toolkit wrote, mended so that it reads back
// as the text drawn. The toolkit's PDF engine names each glyph, in the
// font's ToUnicode map, by the lowest code point the font shows with it; the
// CJK fonts show an ideograph and its Kangxi radical with one glyph (日
// U+65E5 and ⽇ U+2F47), so search and copy in a viewer would give radicals.
// Each map's radicals become the ideographs they stand for.
//
// Only the ToUnicode maps, their lengths and the cross-reference offsets
// change. Bytes that are not laid out as the engine writes them (another
// writer's PDF, an indirect stream length, a cross-reference stream) are
// given back unchanged: a text layer left as it was, never a damaged file.

#include <QByteArray>

namespace vellumet::PdfTextLayer {

// The PDF with its ToUnicode maps naming ideographs where they named
// radicals; `pdf` itself when nothing needed mending or it could not be.
QByteArray withIdeographs(QByteArray pdf);

} // namespace vellumet::PdfTextLayer
