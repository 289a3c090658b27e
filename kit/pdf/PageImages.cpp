#include "pdf/PageImages.h"

#include "pdf/DrawingSetup.h"

// The library's core headers sit in its own include folder and name global
// classes (Page, Object, GfxState); only the files that read through the core
// include them.
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <algorithm>
#include <cmath>

namespace vellumet::PDFReader {

namespace {

// A damaged file is read as far as it goes; what the library finds wrong
// with it is no news to the user.
void silent(ErrorCategory, Goffset, const char*) {}

// Pages are followed at one unit per point, so a drawn image's size comes
// out in points.
constexpr double kPointsPerInch = 72;
// A transformation's term smaller than this share of its partner is
// rounding: writers that turn an image by a quarter through a sine and a
// cosine leave about 1e-16.
constexpr double kRoundingShare = 1e-9;

// Follows a page's drawing and keeps the image that covers the most of it.
class LargestImage final : public OutputDev {
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }

    // Images drawn with a mask or a soft mask come here too, through the
    // library's own forwarding.
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override {
        take(*state, width, height);
        // The library's own steps past the data of an image set inside the
        // page's instructions, which the next instruction follows.
        OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors,
                             inlineImg);
    }

    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override {
        take(*state, width, height);
        OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
    }

    std::optional<PageImage> largest() const { return largest_; }

private:
    // An image fills the unit square that the current transformation takes
    // to the page: its sides are the transformation's two axes, in points.
    void take(const GfxState& state, int width, int height) {
        const double* m = state.getCTM();
        const double area = std::abs(m[0] * m[3] - m[1] * m[2]);
        if (!(area > area_) || !std::isfinite(area))
            return;
        area_ = area;
        const double left = std::min({m[4], m[4] + m[0], m[4] + m[2], m[4] + m[0] + m[2]});
        const double top = std::min({m[5], m[5] + m[1], m[5] + m[3], m[5] + m[1] + m[3]});
        PageImage image{.corner = QPointF(left, top)};
        const auto perInch = [](int pixels, double points) {
            return pixels / points * kPointsPerInch;
        };
        if (negligible(m[1], m[0]) && negligible(m[2], m[3])) {
            image.pixelsAcross = width;
            image.pixelsDown = height;
        } else if (negligible(m[0], m[1]) && negligible(m[3], m[2])) {
            // Turned by a quarter: its rows run down the page.
            image.pixelsAcross = height;
            image.pixelsDown = width;
        }
        if (image.pixelsAcross > 0) {
            // One term of each pair is nothing: the other is the side.
            image.across = perInch(image.pixelsAcross, std::abs(m[0]) + std::abs(m[2]));
            image.down = perInch(image.pixelsDown, std::abs(m[1]) + std::abs(m[3]));
        } else {
            image.across = image.down = std::max(perInch(width, std::hypot(m[0], m[1])),
                                                 perInch(height, std::hypot(m[2], m[3])));
        }
        largest_ = image;
    }

    // Whether `part` is nothing beside `whole`: what is left of a turn by
    // a quarter after rounding.
    static bool negligible(double part, double whole) {
        return std::abs(part) <= kRoundingShare * std::abs(whole);
    }

    double area_ = 0; // of the largest image so far, in square points
    std::optional<PageImage> largest_;
};

} // namespace

struct PageImages::Core {
    explicit Core(const QByteArray& bytes)
        : params(silent),
          doc(new MemStream(bytes.constData(), 0, Goffset(bytes.size()), Object(objNull))) {}

    // Keeps the library's process-wide settings alive while the document is.
    GlobalParamsIniter params;
    PDFDoc doc;
};

PageImages::PageImages(const QByteArray& bytes) : core_(std::make_unique<Core>(bytes)) {
    prepareDrawing();
}

PageImages::~PageImages() = default;

std::optional<PageImage> PageImages::largest(int index) const {
    PDFDoc& doc = core_->doc;
    if (!doc.isOk() || index < 0 || index >= doc.getNumPages() || !doc.getPage(index + 1))
        return std::nullopt;
    LargestImage device;
    constexpr int extraTurn = 0;
    constexpr bool useMediaBox = false;
    constexpr bool crop = false;
    constexpr bool printing = false;
    doc.displayPage(&device, index + 1, kPointsPerInch, kPointsPerInch, extraTurn, useMediaBox,
                    crop, printing);
    return device.largest();
}

} // namespace vellumet::PDFReader
