#pragma once

// The spreadsheet views' shared fixture: workbooks made from rows of texts
// with the grid builder, and an AppModel whose jobs finish at once with
// the real comparer, so a test holds a real SheetComparison.

#include "../models/ModelFakes.h"
#include "TestPrinters.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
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
