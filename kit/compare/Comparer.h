#pragma once

// The document comparison: two read documents and the options in, one
// Comparison of rows and changes out.

#include "compare/CompareOptions.h"
#include "compare/Comparison.h"
#include "document/Document.h"

namespace vellumet::Comparer {

// Aligns the blocks of the two documents, finds moves, pairs edited blocks
// and compares them word by word. Never fails.
Comparison compare(const ExtractedDocument& old, const ExtractedDocument& revised,
                   const CompareOptions& options);

} // namespace vellumet::Comparer
