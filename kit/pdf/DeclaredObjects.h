#pragma once

// How many objects a PDF file says it holds, read from its raw bytes before
// the PDF library sees them. The library sets aside room for every object a
// cross-reference section declares before it reads one, so a small file that
// declares millions takes gigabytes; the reader refuses such a file on this
// count. Reads only; never fails.

#include <QByteArrayView>

namespace vellumet::PDFReader {

// The largest object count that `bytes` declares: the /Size of every trailer
// and cross-reference stream, and one past the last object of every
// cross-reference table section and stream /Index range. 0 when it declares
// none; counts too large for 64 bits read as the largest value.
qint64 declaredObjects(QByteArrayView bytes);

} // namespace vellumet::PDFReader
