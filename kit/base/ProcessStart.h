#pragma once

// What a process of this application sets up before anything else runs:
// called first in main by the application and by every benchmark harness,
// so that the harnesses' figures are the application's.
//
// Two libraries read their settings only while a process starts, before
// main: libgomp (loaded with Tesseract) reads OMP_THREAD_LIMIT, and the GNU C
// library reads GLIBC_TUNABLES. Recognition runs pages in parallel and is
// faster with one OpenMP thread each; the heap's settings (ProcessHeap.h)
// must reach the arenas of every thread, which only the tunables do. So
// where the environment lacks either variable, it is set and the program
// starts itself again, once (the variables are then there). A variable the
// user set is kept as it is. If starting again fails, the process runs on
// with what it has. Then the heap is set up (ProcessHeap).

namespace vellumet::ProcessStart {

// Never returns when it starts the program again; `argv` is main's.
void prepare(char** argv);

} // namespace vellumet::ProcessStart
