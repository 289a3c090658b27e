#pragma once

// PDF files the benchmarks read, made in memory with Qt's PDF writer: pages
// at 72 dots per inch without margins (a US Letter page is 612 by 792
// units). Deterministic: the same call makes the same pages.

#include <QByteArray>
#include <functional>

class QPainter;
class QPageSize;

namespace vellumet::bench {

// `pages` pages of `size`, each drawn by `drawPage` with the page's index.
QByteArray pdfOfPages(const QPageSize& size, int pages,
                      const std::function<void(QPainter&, int page)>& drawPage);

// `pages` pages, each drawn by `drawPage` with the page's index.
QByteArray letterPdf(int pages, const std::function<void(QPainter&, int page)>& drawPage);

// `pages` pages showing only an image of 50 lines of text, as a scanner
// makes them: no text layer, so a read must recognise them.
QByteArray scannedPdf(int pages);

} // namespace vellumet::bench
