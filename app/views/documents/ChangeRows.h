#pragma once

// What one row of the document change list shows and says: the kind badge,
// the title, the table mark, the short location, up to three number chips
// with the line after them or the summary, and the one spoken label of the
// row. Pure functions of a change; the list paints from these values, so
// tests read the texts without drawing.

#include "compare/Comparison.h"
#include "views/common/WindowColors.h"

#include <QList>
#include <QString>
#include <optional>

namespace vellumet::views {

// A row shows at most this many number chips; the rest are counted.
inline constexpr int kShownNumberChips = 3;

// One changed number as a chip: each missing side reads "—".
struct NumberChip {
    QString old;
    QString new_;

    friend bool operator==(const NumberChip&, const NumberChip&) = default;
};

struct ChangeRowContent {
    QString symbolName; // of the kind badge
    WindowColor color = WindowColor::text;
    QString title; // "Moved and edited"
    bool tableCell = false;
    QString shortLocation;
    QList<NumberChip> chips;
    // "and 2 more", "and wording edits", under the chips.
    std::optional<QString> afterChips;
    // The change's summary, for a change without number changes.
    std::optional<QString> summary;
    QString spokenLabel;

    friend bool operator==(const ChangeRowContent&, const ChangeRowContent&) = default;
};

ChangeRowContent changeRowContent(const Change& change);

// "Amount 1,200 changed to 1,450", a missing side spoken "none".
QString spokenNumberChange(const NumberChange& change);

} // namespace vellumet::views
