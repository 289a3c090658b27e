/*
 * Draws pages with one painter into a PDF held in a byte array; the US Letter and scanned variants
 * both pass through the general function, which alone sets resolution, margins and page size.
 */
#include "LetterPdfs.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vellumet::bench {

QByteArray pdfOfPages(const QPageSize& size, int pages,
                      const std::function<void(QPainter&, int page)>& drawPage) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(size);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer opens with its first page ready, so three pages need two calls.
        if (page > 0)
            writer.newPage();
        drawPage(painter, page);
    }
    // Ending the painter completes the PDF, so it must come before `out` is returned.
    painter.end();
    return out;
}

QByteArray letterPdf(int pages, const std::function<void(QPainter&, int page)>& drawPage) {
    return pdfOfPages(QPageSize(QPageSize::Letter), pages, drawPage);
}

QByteArray scannedPdf(int pages) {
    // A scan at 150 dots per inch.
    QImage scan(1275, 1650, QImage::Format_RGB32);
    scan.fill(Qt::white);
    {
        QPainter p(&scan);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(24);
        p.setFont(font);
        // The last baseline is at 150 + 28 * 49 = 1522, inside the 1650 rows.
        for (int line = 0; line < 50; ++line)
            p.drawText(QPointF(150, 150 + 28 * line),
                       QStringLiteral("Scanned line %1 of the agreement text").arg(line));
    }
    return letterPdf(
        pages, [&](QPainter& painter, int) { painter.drawImage(QRectF(0, 0, 612, 792), scan); });
}

} // namespace vellumet::bench
