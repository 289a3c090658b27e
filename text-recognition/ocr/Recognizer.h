#pragma once

// The seam between the recognition logic and a text recognizer.
//
// A recognition is a list of requests run on one image handler: the reader
// configures the requests, a recognizer fills their results. Everything the
// reader needs of a recognizer is stated here, so a scripted recognizer can
// stand in for the real engine.

#include "base/Errors.h"
#include "text-recognition/ocr/Geometry.h"
#include "text-recognition/ocr/OCRTypes.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace vellumet::OCRKit {

// How an image is turned and mirrored, as image files record it. Values
// outside 1 to 8 may occur and count as unturned.
enum class ImageOrientation : std::uint32_t {
    up = 1,
    upMirrored = 2,
    down = 3,
    downMirrored = 4,
    leftMirrored = 5,
    right = 6,
    rightMirrored = 7,
    left = 8,
};

// The image a recognition analyses, as turned by its orientation.
struct ImageRequestHandler {
    QImage image;
    ImageOrientation orientation = ImageOrientation::up;
};

// One reading of a line.
struct RecognizedText {
    QString string;
    float confidence = 0;
    // The box of string[begin, end) (UTF-16 positions), normalized like the
    // observation's box, or nothing when the recognizer cannot tell. May throw.
    std::function<std::optional<Rect>(qsizetype begin, qsizetype end)> boundingBox;
};

// One line the recognizer found.
struct RecognizedTextObservation {
    Rect boundingBox;                 // normalized to the request's region of interest
    QList<RecognizedText> candidates; // best first
    // The block of the recognizer's page layout the line lies in (a column,
    // a table, a heading), counted from 0 in the recognizer's reading order;
    // -1 when the recognizer does not tell.
    int block = -1;

    // At most n readings, best first.
    QList<RecognizedText> topCandidates(int n) const;
};

// Reads text. Unset options leave the recognizer's own defaults.
struct RecognizeTextRequest {
    std::optional<int> revision;
    OCRSettings::Level recognitionLevel = OCRSettings::Level::accurate;
    std::optional<QStringList> recognitionLanguages;
    std::optional<bool> automaticallyDetectsLanguage;
    bool usesLanguageCorrection = true;
    std::optional<float> minimumTextHeight;
    QStringList customWords;
    Rect regionOfInterest{0, 0, 1, 1}; // normalized to the oriented image

    // Filled by the recognizer; absent before it runs or when it found nothing.
    std::optional<QList<RecognizedTextObservation>> results;
};

// Finds where text is, without reading it.
struct DetectTextRectanglesRequest {
    // Boxes normalized to the whole oriented image; filled by the recognizer.
    std::optional<QList<Rect>> results;
};

// Finds which way the text lies on the oriented image, without reading it.
struct DetectTextOrientationRequest {
    // Filled by the recognizer: the degrees, 0, 90, 180 or 270, by which the
    // text is turned clockwise from upright; absent when it cannot tell.
    std::optional<int> results;
};

using OCRRequest =
    std::variant<RecognizeTextRequest, DetectTextRectanglesRequest, DetectTextOrientationRequest>;

// A text recognizer: runs every request on the handler's image so that each
// one's results are filled, or throws.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    virtual void perform(const ImageRequestHandler& handler, std::vector<OCRRequest>& requests) = 0;
};

// A recognition that could not run, with one sentence for the user.
class RecognitionFailure : public MessageError {
public:
    using MessageError::MessageError;
};

// The recognizer of this system, Tesseract (see TesseractRecognizer). It
// fails with RecognitionFailure when its engine cannot start.
Recognizer& systemRecognizer();

} // namespace vellumet::OCRKit
