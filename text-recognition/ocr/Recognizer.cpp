#include "ocr/Recognizer.h"

#include <algorithm>

namespace vellumet::OCRKit {

QList<RecognizedText> RecognizedTextObservation::topCandidates(int n) const {
    return candidates.first(std::clamp<qsizetype>(n, 0, candidates.size()));
}

RecognitionFailure::RecognitionFailure(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

} // namespace vellumet::OCRKit
