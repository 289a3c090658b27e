#pragma once

// The Excel reader's measurements, run by `sheet_harness --read`: read time
// and peak memory, one key=value line per figure. Workbooks are written
// first and read in a fresh process, so the peak belongs to the reading.
//
//   --read                     a pair of 100,000-row × 20-column workbooks with
//                              shared strings (half texts, half numbers and dates),
//                              read one after the other, then both at once
//   --read --dense             one dense 100,000 × 500 sheet of numbers
//   --read A.xlsx [B.xlsx ...] the files given, one after the other
//   --read --digest A ...      also a digest of every cell read, to show that two
//                              builds read the files alike
//   --read --together A B ...  the files given, each on its own thread at
//                              once, as the application's two read jobs do
//
// Keys per file: read_s, sheets, rows, cells, xml_mb (the unpacked XML of
// the package), notes; then mode (sequential or together), total_read_s
// (the wall time of all the reads), cpu_s (the CPU time they took, all
// threads) and peak_rss_kib.

#include <QStringList>

namespace vellumet::bench {

// `args` are the arguments after --read; `self` runs the harness again.
int readWorkbooks(const QStringList& args, const char* self);

} // namespace vellumet::bench
