#pragma once

// The text layer of a PDF's pages as the PDF library lays it out: words with
// their boxes, whether a space follows each, and which words the library
// chains into one line. Read through the library's core, which its Qt
// interface does not open this far: a page whose crop box leaves no area (a
// crop box beside the media box, or an empty one) is read within its media
// box, as pdftotext reads it, and the file's bytes are read as they are,
// never changed. Right-to-left text comes in the order it is drawn, left to
// right, every character of it: the letters of a glyph that stands for
// several, and marks with the letter they sit on, even where the library
// would set them apart (see LineText.h for reading order). One TextLayer is
// used on one thread at a time; several may read the same bytes at once.
// Never throws: a file or page the library cannot read gives nothing.

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vellumet::PDFReader {

// One word of a text layer.
struct PageWord {
    QString text;
    QRectF box; // points from the page's top-left corner, y growing downward
    // The width of each character's box in points, one per Unicode
    // character of `text`, in its order.
    std::vector<double> widths;
    bool spaceAfter = false;
    bool startsLine = false; // the library chains it to no word before it
};

// One page's words, in the library's reading order.
struct PageWords {
    QSizeF size; // of the box the page was read in, turned as the page is shown
    std::vector<PageWord> words;
    // Its text is drawn invisibly, as a recognizer writes the text it read
    // over a scanned page.
    bool invisible = false;
    // It names content the file does not hold, as a page of a file cut
    // short does: what it shows is lost.
    bool contentLost = false;
};

class TextLayer {
public:
    // `bytes` must outlive the layer.
    explicit TextLayer(const QByteArray& bytes);
    ~TextLayer();
    TextLayer(const TextLayer&) = delete;
    TextLayer& operator=(const TextLayer&) = delete;

    // Whether the library could open the file without a password.
    bool isOpen() const;
    int pageCount() const;
    // Whether the library had to rebuild the file's cross-reference table,
    // on opening it or on reading a page since: the file is damaged.
    bool rebuilt() const;

    // The page numbered `index` (from 0), read within its crop box, or within
    // its media box where the crop box has no area; absent when the library
    // has no such page.
    std::optional<PageWords> page(int index) const;

private:
    struct Core;
    std::unique_ptr<Core> core_;
};

} // namespace vellumet::PDFReader
