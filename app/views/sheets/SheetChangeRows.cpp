/*
 * Turns a change into what its list row shows and speaks, and the visible ids into the list's
 * sections. The change's kind picks the detail line: formulas, values or the summary. Sections are
 * cut by id range, while the grouping function at the end goes by name alone.
 */
#include "views/sheets/SheetChangeRows.h"

#include "views/sheets/SheetTexts.h"

#include <algorithm>

namespace vellumet::views {

namespace {

const QString kDash = QStringLiteral("—");

// A missing value and an empty one both give the dash, so neither side of the arrow is left blank:
// nothing before and 12 now gives "—" and "12".
QString shownValue(const std::optional<QString>& value) {
    return value && !value->isEmpty() ? *value : kDash;
}

// "Value changed, Budget C7. 10 → 12", without the address when the change
// has none and without the summary when it is empty.
QString spokenLabel(const SheetChange& change) {
    QString said = label(change.kind) + QStringLiteral(", ") + change.sheet;
    const QString address = change.address();
    if (!address.isEmpty())
        said += u' ' + address;
    said += u'.';
    const QString summary = change.summary();
    if (!summary.isEmpty())
        said += u' ' + summary;
    return said;
}

} // namespace

SheetChangeRowContent sheetChangeRowContent(const SheetChange& change) {
    SheetChangeRowContent row{
        .symbolName = symbolName(change.kind),
        .color = color(change.kind),
        .title = label(change.kind),
        .formulaAlsoChanged = change.formulaAlsoChanged,
        .address = change.address(),
        .spokenLabel = spokenLabel(change),
    };
    switch (change.kind) {
    case SheetChangeKind::formulaChanged:
        row.detail = SheetChangeRowContent::Detail::formulas;
        // A side without a formula keeps a bare "=": old A1 and no new formula give "=A1" and "=".
        row.old = u'=' + change.oldFormula.value_or(QString());
        row.new_ = u'=' + change.newFormula.value_or(QString());
        break;
    case SheetChangeKind::valueChanged:
    case SheetChangeKind::cellAdded:
    case SheetChangeKind::cellRemoved:
        row.detail = SheetChangeRowContent::Detail::values;
        row.old = shownValue(change.oldValue);
        row.new_ = shownValue(change.newValue);
        break;
    default:
        row.detail = SheetChangeRowContent::Detail::summary;
        row.summary = change.summary();
        break;
    }
    return row;
}

QList<SheetSection> sheetSections(const SheetComparison& comparison, const QList<int>& visible) {
    QList<SheetSection> sections;
    const QList<SheetDiff>& sheets = comparison.sheets();
    for (int s = 0; s < sheets.size(); ++s) {
        const QList<int>& ids = sheets[s].changeIDs; // ascending and contiguous
        if (ids.isEmpty())
            continue;
        // The binary searches need `visible` in ascending order. Since a sheet's ids are
        // contiguous, whatever lies between the first and last belongs to it. With ids 4 to 7 and
        // visible 1, 5, 7, 9, `first` is at 5 and `last` at 9, so the section holds 5 and 7. Ids 2
        // to 3 would give an empty range and no section.
        const auto first = std::lower_bound(visible.begin(), visible.end(), ids.front());
        const auto last = std::upper_bound(first, visible.end(), ids.back());
        if (first != last)
            sections << SheetSection{
                .sheet = s, .name = sheets[s].name, .ids = QList<int>(first, last)};
    }
    return sections;
}

// Sheets that share a name share a group, and the map iterates by sorted name, not in the
// comparison's order.
QMap<QString, QList<SheetChange>> groupChangesBySheet(const QList<SheetChange>& changes) {
    QMap<QString, QList<SheetChange>> groups;
    for (const SheetChange& c : changes)
        groups[c.sheet].append(c);
    return groups;
}

} // namespace vellumet::views
