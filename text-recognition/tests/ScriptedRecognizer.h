#pragma once

// A recognizer for tests that answers by region. It is given the lines "on
// the page" in pixels of the oriented image: a text request sees the page
// lines whose centre lies in its region of interest, unless the exact region
// was scripted with an answer of its own. Every call is recorded.

#include "TestPrinters.h"
#include "text-recognition/ocr/OCRReader.h"
#include "text-recognition/ocr/ReaderInternals.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vellumet::OCRKit {

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline void PrintTo(const OCRWord& w, std::ostream* os) {
    *os << "OCRWord(\"" << w.text.toStdString() << "\", " << w.offsets.lowerBound << ".."
        << w.offsets.upperBound << ", ";
    PrintTo(w.box, os);
    *os << ")";
}

inline void PrintTo(const OCRLine& l, std::ostream* os) {
    *os << "OCRLine(\"" << l.text.toStdString() << "\", conf " << l.confidence << ", ";
    PrintTo(l.box, os);
    *os << ", " << l.words.size() << " words" << (l.recovered ? ", recovered" : "") << ")";
}

namespace testing {

// The settings the PDF reader asks for, with the given candidates per line
// and minimum text height.
inline OCRSettings accurateSettings(int candidates = 1,
                                    std::optional<float> minimumTextHeight = std::nullopt) {
    return OCRSettings{.level = OCRSettings::Level::accurate,
                       .languageCorrection = true,
                       .minimumTextHeight = minimumTextHeight,
                       .candidates = candidates};
}

// A white page image.
inline QImage whitePage(int width, int height) {
    QImage i(width, height, QImage::Format_Grayscale8);
    i.fill(255);
    return i;
}

// Rectangles equal to within rounding.
inline ::testing::AssertionResult near(const Rect& a, const Rect& b, double tolerance = 1e-9) {
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
        std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream os;
    PrintTo(a, &os);
    os << " differs from ";
    PrintTo(b, &os);
    return ::testing::AssertionFailure() << os.str();
}

// A line on the page; the recognizer places any part of its reading on a
// slice of its box in proportion to the part's position.
struct ScriptedLine {
    ScriptedLine(const char* reading, Rect box, float confidence = 1)
        : reading(QString::fromUtf8(reading)), box(box), confidence(confidence) {}

    QString reading; // the best reading, as recognized
    Rect box;        // pixels of the oriented image
    float confidence;
};

class ScriptedRecognizer : public Recognizer {
public:
    struct Request {
        bool text = true;
        Rect region; // pixels; the whole image for rectangle and orientation detection
        RecognizeTextRequest configured;
        bool orientation = false; // an orientation request
    };
    struct Call {
        ImageOrientation orientation;
        QList<Request> requests;
    };

    // Lines every text request made with this orientation can see.
    void page(QList<ScriptedLine> lines, ImageOrientation orientation = ImageOrientation::up) {
        pages_.append({orientation, std::move(lines)});
    }
    // What a text request for exactly this region (pixels) reads.
    void region(const Rect& pixels, QList<ScriptedLine> lines) {
        regions_.append({pixels, std::move(lines), false});
    }
    // A text request for exactly this region (pixels) throws.
    void failRegion(const Rect& pixels) { regions_.append({pixels, {}, true}); }
    // The perform call with this number (from 1) throws.
    void failCall(int number) { failCall_ = number; }
    // Where rectangle detection sees text (pixels).
    void detects(QList<Rect> pixels) { detected_ = std::move(pixels); }
    // What orientation detection answers: the degrees the text lies turned
    // clockwise, or nothing.
    void turn(std::optional<int> degrees) { turn_ = degrees; }

    QList<Call> calls;

    // The region of every text request, in order.
    QList<Rect> textRegions() const {
        QList<Rect> out;
        for (const Call& c : calls)
            for (const Request& r : c.requests)
                if (r.text)
                    out.append(r.region);
        return out;
    }

    OCRReader::Perform performer() {
        return [this](const ImageRequestHandler& h, std::vector<OCRRequest>& r) { perform(h, r); };
    }

    void perform(const ImageRequestHandler& handler, std::vector<OCRRequest>& requests) override {
        const Size size = oriented(handler);
        Call call{handler.orientation, {}};
        bool fail = int(calls.size()) + 1 == failCall_;
        for (OCRRequest& request : requests) {
            if (auto* text = std::get_if<RecognizeTextRequest>(&request)) {
                const Rect roi = text->regionOfInterest.scaled(size.width, size.height);
                call.requests.append({true, roi, *text});
                bool failing = false;
                const QList<ScriptedLine> seen = visible(handler.orientation, roi, failing);
                fail = fail || failing;
                QList<RecognizedTextObservation> observations;
                for (const ScriptedLine& line : seen)
                    observations.append(observe(line, roi));
                text->results = observations;
            } else if (auto* rects = std::get_if<DetectTextRectanglesRequest>(&request)) {
                call.requests.append({false, Rect{0, 0, size.width, size.height}, {}});
                QList<Rect> boxes;
                for (const Rect& b : detected_)
                    boxes.append(b.scaled(1 / size.width, 1 / size.height));
                rects->results = boxes;
            } else if (auto* turned = std::get_if<DetectTextOrientationRequest>(&request)) {
                call.requests.append({false, Rect{0, 0, size.width, size.height}, {}, true});
                turned->results = turn_;
            }
        }
        calls.append(call);
        if (fail)
            throw OCRError::stopped();
    }

private:
    struct PageScript {
        ImageOrientation orientation;
        QList<ScriptedLine> lines;
    };
    struct RegionScript {
        Rect region;
        QList<ScriptedLine> lines;
        bool fails;
    };

    static Size oriented(const ImageRequestHandler& h) {
        const int o = int(h.orientation);
        if (o >= 5 && o <= 8)
            return {double(h.image.height()), double(h.image.width())};
        return {double(h.image.width()), double(h.image.height())};
    }

    QList<ScriptedLine> visible(ImageOrientation orientation, const Rect& roi, bool& fails) const {
        for (const RegionScript& r : regions_)
            if (near(r.region, roi, 1e-6)) {
                fails = r.fails;
                return r.lines;
            }
        QList<ScriptedLine> seen;
        for (const PageScript& p : pages_)
            if (p.orientation == orientation)
                for (const ScriptedLine& l : p.lines)
                    if (roi.contains(Rect{l.box.midX(), l.box.midY(), 0, 0}))
                        seen.append(l);
        return seen;
    }

    // The line as the recognizer reports it: boxes relative to the region.
    static RecognizedTextObservation observe(const ScriptedLine& line, const Rect& roi) {
        const auto relative = [roi](const Rect& b) {
            return Rect{(b.x - roi.x) / roi.width, (b.y - roi.y) / roi.height, b.width / roi.width,
                        b.height / roi.height};
        };
        RecognizedTextObservation obs;
        obs.boundingBox = relative(line.box);
        const Rect box = line.box;
        const qsizetype length = line.reading.size();
        RecognizedText best{line.reading, line.confidence, {}};
        best.boundingBox = [=](qsizetype b, qsizetype e) -> std::optional<Rect> {
            return relative(Rect{box.x + box.width * double(b) / double(length), box.y,
                                 box.width * double(e - b) / double(length), box.height});
        };
        obs.candidates.append(best);
        return obs;
    }

    QList<PageScript> pages_;
    QList<RegionScript> regions_;
    QList<Rect> detected_;
    std::optional<int> turn_;
    int failCall_ = 0;
};

} // namespace testing
} // namespace vellumet::OCRKit
