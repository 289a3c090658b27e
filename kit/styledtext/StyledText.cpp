/*
 * Builds a text as a list of runs; the constructor and the other edits go through the first
 * append(), which merges equal neighbours and keeps length_ the sum of the run sizes.
 */
#include "styledtext/StyledText.h"

namespace vellumet {

StyledText::StyledText(const QString& text, const TextAttributes& attributes) {
    append(text, attributes);
}

void StyledText::append(const QString& text, const TextAttributes& attributes) {
    if (text.isEmpty())
        return;
    length_ += text.size();
    if (!runs_.isEmpty() && runs_.last().attributes == attributes) {
        runs_.last().text += text;
        return;
    }
    runs_.append(Run{text, attributes});
}

void StyledText::append(const StyledText& other) {
    for (const Run& run : other.runs_)
        append(run.text, run.attributes);
}

void StyledText::setParagraphStyle(const ParagraphStyle& style) {
    // Runs that differed only in paragraph style become equal, so they are appended anew to merge;
    // length_ restarts at zero because append() counts them again.
    QList<Run> old;
    old.swap(runs_);
    length_ = 0;
    for (Run& run : old) {
        run.attributes.paragraph = style;
        append(run.text, run.attributes);
    }
}

QString StyledText::string() const {
    QString out;
    out.reserve(length_);
    for (const Run& run : runs_)
        out += run.text;
    return out;
}

} // namespace vellumet
