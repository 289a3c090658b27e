#pragma once

// What the two scan benches share beside their pages: the process they run
// in, and the text a comparison's change deletes and inserts.

#include "compare/Comparer.h"

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <unistd.h>

namespace vellumet::bench::scans {

// Starts this program again with OMP_THREAD_LIMIT=1 unless it is set:
// tesseract reads it once, at load, and its threads otherwise spin on a
// loaded machine. Then draws offscreen: the benches show nothing.
inline void runOnOneRecognitionThread(char** argv) {
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The text a change deletes and the text it inserts, each joined.
struct ChangedText {
    QString deleted;
    QString inserted;
};

inline ChangedText changedText(const Change& change) {
    ChangedText out;
    for (const Segment& s : change.segments) {
        if (s.op == Segment::Op::deleted)
            out.deleted += s.text;
        if (s.op == Segment::Op::inserted)
            out.inserted += s.text;
    }
    return out;
}

} // namespace vellumet::bench::scans
