/*
 * Turns word-level segments into styled runs for drawing and into one string for speech.
 * redlineText appends the wanted segments, each styled by its op and the row's role, and
 * highlightMatches then searches the joined text and cuts the runs again where matches begin and
 * end. Highlighting changes the runs but not the text, so run and match positions keep referring
 * to the same string.
 */
#include "views/common/RedlineText.h"

#include "text/SearchFold.h"
#include "text/Text.h"

#include <algorithm>

namespace vellumet::views {

namespace {

StyledRun styleOf(const Segment& segment, Row::Role role) {
    StyledRun style;
    switch (segment.op) {
    case Segment::Op::inserted:
        style = {.foreground = WindowColor::inserted,
                 .background = WindowColor::inserted,
                 .backgroundOpacity = kChangeTintOpacity,
                 .underline = true};
        break;
    case Segment::Op::deleted:
        // A moved-from row keeps its deletions green on a faint red.
        style = {.foreground =
                     role == Row::Role::movedFrom ? WindowColor::moved : WindowColor::deleted,
                 .background = WindowColor::deleted,
                 .backgroundOpacity = kChangeTintOpacity,
                 .strikeOut = true};
        break;
    case Segment::Op::equal:
        if (role == Row::Role::movedTo)
            style.foreground = WindowColor::moved;
        break;
    }
    // This comes after the switch so that the number background replaces the change tint, while
    // the foreground, underline or strike-out set by the op stays.
    if (segment.numeric) {
        style.background = WindowColor::numberHighlight;
        style.backgroundOpacity = 1;
        style.bold = true;
    }
    return style;
}

} // namespace

StyledRuns redlineText(const QList<Segment>& segments, Row::Role role, OpSet ops,
                       QStringView search) {
    StyledRuns styled;
    for (const Segment& segment : segments)
        if (ops.contains(segment.op))
            styled.append(segment.text, styleOf(segment, role));
    highlightMatches(styled, search);
    return styled;
}

void highlightMatches(StyledRuns& styled, QStringView search) {
    const QStringView trimmed = text::trimmedSpacesAndTabs(search);
    if (trimmed.isEmpty())
        return;
    const QList<text::TextRange> matches = text::foldedMatches(styled.text, trimmed);
    if (matches.isEmpty())
        return;
    // One walk over runs and matches together, cutting runs at match ends.
    QList<StyledRun> runs;
    // The match index is not reset for each run, because runs and matches both ascend. A match
    // that crosses a run's end is still current when the next run starts, and so colours its part
    // there too.
    qsizetype m = 0;
    for (const StyledRun& run : std::as_const(styled.runs)) {
        for (qsizetype at = run.start; at < run.end();) {
            while (m < matches.size() && matches[m].end <= at)
                ++m;
            const bool inMatch = m < matches.size() && matches[m].begin <= at;
            // The piece ends at the nearest border ahead, which lies beyond the current position,
            // so the walk always advances. A run from 0 to 10 with a match from 3 to 5 becomes 0-3
            // as it was, 3-5 highlighted and 5-10 as it was.
            const qsizetype next =
                m < matches.size()
                    ? std::min(run.end(), inMatch ? matches[m].end : matches[m].begin)
                    : run.end();
            StyledRun piece = run;
            piece.start = at;
            piece.length = next - at;
            if (inMatch) {
                piece.background = WindowColor::accent;
                piece.backgroundOpacity = kMatchOpacity;
            }
            runs.append(piece);
            at = next;
        }
    }
    styled.runs = runs;
}

QString spokenSegments(const QList<Segment>& segments) {
    QString spoken;
    for (const Segment& segment : segments) {
        switch (segment.op) {
        case Segment::Op::equal:
            spoken += segment.text;
            break;
        case Segment::Op::inserted:
            spoken += " inserted: " + text::trimSpacesAndTabs(segment.text) + "; ";
            break;
        case Segment::Op::deleted:
            spoken += " deleted: " + text::trimSpacesAndTabs(segment.text) + "; ";
            break;
        }
    }
    return spoken;
}

} // namespace vellumet::views
