#pragma once

// The PDF library keeps colour profiles for the whole process and makes them
// the first time any page is drawn, without a lock: two threads drawing their
// first pages at once each make them and free one another's, which corrupts
// the heap. prepareDrawing() makes them once, before the first page is drawn;
// every path that draws a page through the library calls it first. Safe to
// call from any thread, any number of times.

namespace vellumet::PDFReader {

void prepareDrawing();

} // namespace vellumet::PDFReader
