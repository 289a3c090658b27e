#pragma once

// A perform function for benchmarks that keeps what the system's recognizer
// returns in a folder, keyed by the image and the requests, and answers from
// there the next time: a change to what is done with recognized lines is
// measured again in seconds instead of recognizing every page anew. Times
// measured through it are no recognizer's.

#include "text-recognition/ocr/OCRReader.h"

#include <QString>

namespace vellumet::bench {

OCRKit::OCRReader::Perform cachedPerform(const QString& folder);

} // namespace vellumet::bench
