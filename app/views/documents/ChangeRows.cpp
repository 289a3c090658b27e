/*
 * Turns one change into the finished values of its list row, so the list has only to paint them.
 * Whether the change has number changes decides the shape: with them the row gets chips and
 * perhaps a line after them, without them it gets the summary. The spoken label takes the same
 * branch, but it names each number change, while the chips stop at kShownNumberChips.
 */
#include "views/documents/ChangeRows.h"

#include <QStringList>

namespace vellumet::views {

namespace {

const QString kDash = QStringLiteral("—");

struct Badge {
    const char* symbol;
    WindowColor color;
};

Badge badge(Change::Kind kind) {
    switch (kind) {
    case Change::Kind::inserted:
        return {"plus.circle.fill", WindowColor::inserted};
    case Change::Kind::deleted:
        return {"minus.circle.fill", WindowColor::deleted};
    case Change::Kind::modified:
        return {"pencil.circle.fill", WindowColor::valueChange}; // the system orange
    case Change::Kind::moved:
        return {"arrow.up.arrow.down.circle.fill", WindowColor::moved};
    }
    // Reached only by a value outside the enumerators; the row then has no symbol and the plain
    // text colour.
    return {"", WindowColor::text};
}

// "Changed, Page 2, ¶ 4. Amount 1,200 changed to 1,450" or, without number
// changes, "Deleted, Page 3, ¶ 1. <summary>".
QString spokenLabel(const Change& change) {
    QString said =
        label(change.kind) + QStringLiteral(", ") + change.location() + QStringLiteral(".");
    QStringList phrases;
    for (const NumberChange& n : change.numberChanges)
        phrases << spokenNumberChange(n);
    const QString rest =
        change.hasNumbers() ? phrases.join(QStringLiteral(", ")) : change.summary();
    // With an empty summary the label ends at the full stop after the location, with no trailing
    // space.
    if (!rest.isEmpty())
        said += u' ' + rest;
    return said;
}

} // namespace

QString spokenNumberChange(const NumberChange& change) {
    const QString none = QStringLiteral("none");
    return label(change.kind) + u' ' + change.old.value_or(none) + QStringLiteral(" changed to ") +
           change.new_.value_or(none);
}

ChangeRowContent changeRowContent(const Change& change) {
    const Badge b = badge(change.kind);
    ChangeRowContent row{
        .symbolName = QLatin1String(b.symbol),
        .color = b.color,
        .title = label(change.kind) +
                 (change.movedAndEdited() ? QStringLiteral(" and edited") : QString()),
        .tableCell = change.isTable(),
        .shortLocation = change.block() ? change.block()->shortLocation() : QString(),
        .spokenLabel = spokenLabel(change),
    };
    if (!change.hasNumbers()) {
        row.summary = change.summary();
        return row;
    }
    // The count passed to first() must not exceed the list's size, hence the minimum: 2 changes
    // give 2 chips, 5 give 3.
    for (const NumberChange& n : change.numberChanges.first(
             std::min<qsizetype>(change.numberChanges.size(), kShownNumberChips)))
        row.chips << NumberChip{.old = n.old.value_or(kDash), .new_ = n.new_.value_or(kDash)};
    // Signed, so fewer changes than chips give a negative number and no count. With 5 changes this
    // is 2 and the line reads "and 2 more"; with 3 or fewer the line is free to mention wording
    // edits.
    const qsizetype more = change.numberChanges.size() - kShownNumberChips;
    if (more > 0)
        row.afterChips = QStringLiteral("and %1 more").arg(more);
    else if (change.hasTextEdits())
        row.afterChips = QStringLiteral("and wording edits");
    return row;
}

} // namespace vellumet::views
