/*
 * Limits a line's ranked readings to the first n, treating a negative n as zero.
 */
#include "text-recognition/ocr/Recognizer.h"

#include <algorithm>

namespace vellumet::OCRKit {

QList<RecognizedText> RecognizedTextObservation::topCandidates(int n) const {
    return candidates.first(std::clamp<qsizetype>(n, 0, candidates.size()));
}

} // namespace vellumet::OCRKit
