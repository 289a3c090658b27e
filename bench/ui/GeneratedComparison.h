#pragma once

// A comparison built directly (no reading, no comparer) for the window
// benchmarks: `changes` changes, each after one unchanged paragraph, cycling
// through changed (with a changed number), inserted, deleted and moved; a
// heading every 50 rows. Paragraphs are about 260 characters of generated
// words, the same on every run.

#include "compare/Comparison.h"

#include <memory>

namespace vellumet::uibench {

std::shared_ptr<const Comparison> generatedComparison(int changes);

} // namespace vellumet::uibench
