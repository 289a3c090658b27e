#pragma once

// A styled text of the comparison windows: a text and the runs that colour
// it, with no palette or font in it, so it can be built and compared
// without a display. The runs are sorted, never overlap and cover the text
// exactly (a text without styling is one plain run; an empty text has no
// runs). Colours are named (WindowColor) and resolved against a palette only
// when the text is drawn, through formatRanges.

#include "views/common/WindowColors.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <optional>

namespace vellumet::views {

struct StyledRun {
    qsizetype start = 0;
    qsizetype length = 0;
    std::optional<WindowColor> foreground = {}; // none: the default text colour
    std::optional<WindowColor> background = {}; // none: no background
    double backgroundOpacity = 1;               // times the background colour's own alpha
    bool underline = false;
    bool strikeOut = false;
    bool bold = false;

    qsizetype end() const { return start + length; }

    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

struct StyledRuns {
    QString text;
    QList<StyledRun> runs;

    // Appends a piece of text with the style of `style` (its place is
    // ignored); an empty piece adds nothing.
    void append(const QString& piece, const StyledRun& style);

    friend bool operator==(const StyledRuns&, const StyledRuns&) = default;
};

// The runs as Qt text formats for one palette; plain runs give no format.
QList<QTextLayout::FormatRange> formatRanges(const StyledRuns& styled, const QPalette& palette);

} // namespace vellumet::views
