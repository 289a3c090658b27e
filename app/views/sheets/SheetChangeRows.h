#pragma once

// What the spreadsheet change list shows and says: one row per change (the
// kind's symbol and colour, title, formula mark, address, then the old → new
// line or the summary, and the row's one spoken label), the sections of a
// list of visible changes, and the grouping of changes by sheet name. Pure
// functions of their arguments; the list paints from these values.

#include "sheet/SheetComparison.h"
#include "views/common/WindowColors.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vellumet::views {

struct SheetChangeRowContent {
    // How the line under the title shows the change.
    enum class Detail {
        values,   // old → new values, "—" for a missing or empty one
        formulas, // "=old" → "=new", monospaced
        summary,  // the change's summary, at most two lines
    };

    QString symbolName;
    WindowColor color = WindowColor::text;
    QString title;
    bool formulaAlsoChanged = false;
    QString address;
    Detail detail = Detail::summary;
    QString old; // for values and formulas
    QString new_;
    QString summary; // for the summary line
    QString spokenLabel;

    friend bool operator==(const SheetChangeRowContent&, const SheetChangeRowContent&) = default;
};

SheetChangeRowContent sheetChangeRowContent(const SheetChange& change);

// One section of the list: the changes of one compared sheet.
struct SheetSection {
    int sheet = 0; // position in the comparison's sheets
    QString name;
    QList<int> ids; // ascending

    friend bool operator==(const SheetSection&, const SheetSection&) = default;
};

// The sections of `visible` (ascending change ids): one per sheet with a
// visible change, in the comparison's order of sheets. Sheets are told
// apart by position, so two sheets of one name keep their own sections.
QList<SheetSection> sheetSections(const SheetComparison& comparison, const QList<int>& visible);

// The changes under each sheet name, in their order.
QMap<QString, QList<SheetChange>> groupChangesBySheet(const QList<SheetChange>& changes);

} // namespace vellumet::views
