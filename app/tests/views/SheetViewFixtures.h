#pragma once

// The spreadsheet views' shared fixture: workbooks made from rows of texts
// (plain, or cell specs with formulas and styles) with the grid builder, and an AppModel whose jobs
// finish at once with the real comparer, so a test holds a real SheetComparison.

#include "TestPrinters.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "tests/models/ModelFakes.h"
#include "workbook/Workbook.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vellumet::views::sheetfixtures {

struct NamedSheet {
    QString name;
    QList<QStringList> rows;
};

inline std::shared_ptr<const Workbook> book(const QString& name, QList<NamedSheet> sheets,
                                            SheetFormat format = SheetFormat::xlsx,
                                            QStringList notes = {}) {
    Workbook w{.name = name, .format = format, .notes = notes};
    for (const NamedSheet& s : sheets)
        w.sheets << SheetGrid(s.name, s.rows);
    return std::make_shared<const Workbook>(std::move(w));
}

// "=C2*2|20" is a formula cell showing 20, "x#bold" a value with a style;
// anything else a plain value.
inline SheetCell cellOf(const QString& spec) {
    if (spec.startsWith('=') && spec.contains('|')) {
        const qsizetype bar = spec.indexOf('|');
        return SheetCell(spec.mid(bar + 1), spec.mid(1, bar - 1));
    }
    if (const qsizetype hash = spec.indexOf('#'); hash > 0)
        return SheetCell(spec.left(hash), std::nullopt, std::nullopt, spec.mid(hash + 1));
    return SheetCell(spec);
}

// A sheet of cells made from rows of cell specs (cellOf).
inline SheetGrid specSheet(const QString& name, const QList<QStringList>& rows) {
    QList<QList<SheetCell>> cells;
    for (const QStringList& row : rows) {
        QList<SheetCell> line;
        for (const QString& spec : row)
            line << cellOf(spec);
        cells << line;
    }
    return SheetGrid(name, cells);
}

// A spreadsheet window's model over the real library.
class SheetViewTest : public ::testing::Test {
protected:
    models::AppModel app{
        false, models::Seams{.runner = std::make_shared<models::testing::ImmediateRunner>()}};
    models::SheetModel& sheets = *app.sheets();

    void compare(std::shared_ptr<const Workbook> original,
                 std::shared_ptr<const Workbook> revised) {
        sheets.setOriginal(std::move(original));
        sheets.setRevised(std::move(revised));
        sheets.compare();
        ASSERT_NE(sheets.comparison(), nullptr);
    }
    int sheetIndex(const QString& name) const {
        const QList<SheetDiff>& diffs = sheets.comparison()->sheets();
        for (int i = 0; i < diffs.size(); ++i)
            if (diffs[i].name == name)
                return i;
        return -1;
    }
};

} // namespace vellumet::views::sheetfixtures
