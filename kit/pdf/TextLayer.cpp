#include "pdf/TextLayer.h"

// The library's core headers sit in its own include folder and name global
// classes (Page, Object, TextWord); only this file includes them.
#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>

namespace vellumet::PDFReader {

namespace {

// The library reports what it finds wrong with a damaged file; a read that
// fails says so in its own sentence instead.
void silent(ErrorCategory, Goffset, const char*) {}

// Text is laid out at one unit per point, as the boxes are measured.
constexpr double kPointsPerInch = 72;

} // namespace

struct TextLayer::Core {
    explicit Core(const QByteArray& bytes)
        : params(silent),
          doc(new MemStream(bytes.constData(), 0, Goffset(bytes.size()), Object(objNull))) {}

    // Keeps the library's process-wide settings alive while the document is.
    GlobalParamsIniter params;
    PDFDoc doc;
};

TextLayer::TextLayer(const QByteArray& bytes) : core_(std::make_unique<Core>(bytes)) {}

TextLayer::~TextLayer() = default;

bool TextLayer::isOpen() const {
    return core_->doc.isOk();
}

int TextLayer::pageCount() const {
    return isOpen() ? core_->doc.getNumPages() : 0;
}

std::optional<PageWords> TextLayer::page(int index) const {
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    PDFDoc& doc = core_->doc;
    const int number = index + 1;
    if (!doc.getPage(number))
        return std::nullopt;
    // A crop box that shares no area with the media box is clipped to an
    // empty one: the page shows nothing, yet all of its text is there.
    const bool useMediaBox =
        !(doc.getPageCropWidth(number) > 0 && doc.getPageCropHeight(number) > 0);
    QSizeF size = useMediaBox
                      ? QSizeF(doc.getPageMediaWidth(number), doc.getPageMediaHeight(number))
                      : QSizeF(doc.getPageCropWidth(number), doc.getPageCropHeight(number));
    const int turn = doc.getPageRotate(number);
    if (turn == 90 || turn == 270)
        size.transpose();

    // Laid out as the library's Qt interface lays out its text lists.
    const char* const noFile = nullptr;
    constexpr bool physicalLayout = false;
    constexpr double fixedPitch = 0;
    constexpr bool rawOrder = false;
    constexpr bool append = false;
    TextOutputDev device(noFile, physicalLayout, fixedPitch, rawOrder, append);
    if (!device.isOk())
        return std::nullopt;
    constexpr int extraTurn = 0; // the page's own turn still applies
    constexpr bool crop = false;
    constexpr bool printing = false;
    doc.displayPageSlice(&device, number, kPointsPerInch, kPointsPerInch, extraTurn, useMediaBox,
                         crop, printing, -1, -1, -1, -1);
    const std::unique_ptr<TextWordList> list = device.makeWordList();

    PageWords page{.size = size, .words = {}};
    const int count = list ? list->getLength() : 0;
    page.words.reserve(size_t(count));
    const TextWord* expected = nullptr;
    for (int i = 0; i < count; ++i) {
        const TextWord* word = list->get(i);
        const std::unique_ptr<GooString> text(word->getText());
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        word->getBBox(&x0, &y0, &x1, &y1);
        std::vector<double> widths(size_t(word->getLength()));
        for (int c = 0; c < word->getLength(); ++c) {
            double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
            word->getCharBBox(c, &cx0, &cy0, &cx1, &cy1);
            widths[size_t(c)] = cx1 - cx0;
        }
        page.words.push_back(PageWord{
            .text =
                text ? QString::fromUtf8(text->c_str(), qsizetype(text->getLength())) : QString(),
            .box = QRectF(x0, y0, x1 - x0, y1 - y0),
            .widths = std::move(widths),
            .spaceAfter = word->hasSpaceAfter(),
            .startsLine = word != expected,
        });
        expected = word->nextWord();
    }
    return page;
}

} // namespace vellumet::PDFReader
