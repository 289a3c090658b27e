/*
 * Builds a styled text piece by piece and converts its runs into Qt formats for a given palette.
 */
#include "views/common/StyledRuns.h"

namespace vellumet::views {

void StyledRuns::append(const QString& piece, const StyledRun& style) {
    if (piece.isEmpty())
        return;
    StyledRun run = style;
    // Must be read before the piece is added: after "ab", appending "cde" gives start 2 and length
    // 3, which keeps the runs sorted and without gaps.
    run.start = text.size();
    run.length = piece.size();
    text += piece;
    runs.append(run);
}

QList<QTextLayout::FormatRange> formatRanges(const StyledRuns& styled, const QPalette& palette) {
    QList<QTextLayout::FormatRange> ranges;
    for (const StyledRun& run : styled.runs) {
        QTextCharFormat format;
        if (run.foreground)
            format.setForeground(resolved(*run.foreground, palette));
        if (run.background)
            format.setBackground(resolved(*run.background, palette, run.backgroundOpacity));
        if (run.underline)
            format.setFontUnderline(true);
        if (run.strikeOut)
            format.setFontStrikeOut(true);
        if (run.bold)
            format.setFontWeight(QFont::Bold);
        // A format with no property set would change nothing, so the result can be shorter than
        // the list of runs.
        if (!format.properties().isEmpty())
            ranges.append({.start = int(run.start), .length = int(run.length), .format = format});
    }
    return ranges;
}

} // namespace vellumet::views
