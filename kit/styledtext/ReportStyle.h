#pragma once

// What every printed change report shares, of documents and spreadsheets
// alike: the colours of changes, the greys and spacing of its paragraphs, and
// the bookkeeping that lets a report cut
// at its page cap close with how many changes it misses.

#include "styledtext/StyledText.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QList>

namespace vellumet::ReportStyle {

// Six hexadecimal digits, red-green-blue, without a leading "#".
inline constexpr QLatin1StringView deletedHex{"C0392B"};  // deleted text (red)
inline constexpr QLatin1StringView insertedHex{"1F5FBF"}; // inserted text (blue)
inline constexpr QLatin1StringView movedHex{"1E8449"};    // moved text and notes (green)
inline constexpr QLatin1StringView numberHex{"FFE07A"};   // background of changed numbers (amber)

// The colour of a hexadecimal text: the whole text read as an unsigned
// 32-bit number in base 16 (an optional leading "+"), its low three bytes
// red, green and blue. Unreadable text gives black.
Color color(QAnyStringView hex);

// The report's greys, as white levels: its text and its quieter lines.
inline constexpr double inkWhite = 0.08;
inline constexpr double mutedWhite = 0.38;
// Every report paragraph with a style keeps this space after it, in points.
inline constexpr double spacingAfter = 2;

// The colours a report's paragraphs are written in.
struct Colours {
    Color ink = Color::grey(inkWhite);
    Color muted = Color::grey(mutedWhite);
    Color red = color(deletedHex);
    Color blue = color(insertedHex);
};

// A report paragraph's attributes: its font and colour, the space before it
// and its indent, in points, and the shared space after it.
TextAttributes styled(const Font& font, const Color& colour, double spacingBefore,
                      double indent = 0);
// The same for a heading, which on pages keeps with the paragraph after it.
TextAttributes heading(const Font& font, const Color& colour, double spacingBefore);

// Where each change's part of a report starts and where the last one ends,
// so that a report cut at the page cap can say how many changes it misses.
struct ChangeSpans {
    QList<qsizetype> starts{};
    qsizetype end = 0;
    int notReached = 0; // changes never put into the text, as they lay past the cap

    // The changes whose part does not end before `cut`, and those not reached.
    int missing(qsizetype cut) const;
};

// "This report ends here because it reached 2001 pages; 3 changes are
// missing or incomplete.": the closing line of a report cut at the cap.
StyledText reportCutNotice(int missing, int maxPages);

} // namespace vellumet::ReportStyle
