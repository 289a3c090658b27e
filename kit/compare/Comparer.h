#pragma once

// The document comparison: two read documents and the options in, one
// Comparison of rows and changes out. It keeps nothing between calls: the
// result holds the documents (shared, not copied) and lives on its own.
// Work and memory grow with the documents' length, not with the square of
// a difference: tokens are kept as key ids, similar blocks are found through
// an index, and past the alignment cap blocks found once on each side anchor
// the alignment so that unchanged text still lines up.

#include "compare/CompareOptions.h"
#include "compare/Comparison.h"
#include "document/Document.h"

namespace vellumet::Comparer {

// Aligns the blocks of the two documents, finds moves, pairs edited blocks
// and compares them word by word. Never fails.
Comparison compare(const ExtractedDocument& old, const ExtractedDocument& revised,
                   const CompareOptions& options);

} // namespace vellumet::Comparer
