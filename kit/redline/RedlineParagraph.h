#pragma once

// The inline redline: one paragraph per side-by-side row of a comparison,
// shared by the inline view and the redline and report writers.

#include "compare/Comparison.h"

#include <QList>
#include <QString>
#include <optional>

namespace vellumet {

struct RedlineParagraph {
    int id = 0; // the id of the row it was made from
    Row::Role role = Row::Role::same;
    QList<Segment> segments;
    std::optional<int> change;    // the row's change index; absent for same rows
    std::optional<QString> label; // short location, "p. 3 ¶ 12"
    std::optional<QString> note;  // where moved text went to or came from
    bool isHeading = false;

    friend bool operator==(const RedlineParagraph&, const RedlineParagraph&) = default;
};

size_t qHash(const RedlineParagraph& p, size_t seed = 0);

// One paragraph per row of the comparison, in row order. Never fails.
QList<RedlineParagraph> redline(const Comparison& comparison);

} // namespace vellumet
