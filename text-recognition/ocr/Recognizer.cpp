#include "ocr/Recognizer.h"

#include <algorithm>

namespace vellumet::OCRKit {

QList<RecognizedText> RecognizedTextObservation::topCandidates(int n) const {
    return candidates.first(std::clamp<qsizetype>(n, 0, candidates.size()));
}

RecognitionFailure::RecognitionFailure(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

namespace {

// Stands in until an engine is built in: it recognizes nothing and says so,
// rather than reporting a page without text.
class NoEngine final : public Recognizer {
public:
    void perform(const ImageRequestHandler&, std::vector<OCRRequest>&) override {
        throw RecognitionFailure(QStringLiteral("Text recognition is not available."));
    }
};

} // namespace

Recognizer& systemRecognizer() {
    static NoEngine engine;
    return engine;
}

} // namespace vellumet::OCRKit
