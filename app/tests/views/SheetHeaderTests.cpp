/*
 * Drives the spreadsheet badge, header and sheet tabs over a real comparison of two small
 * workbooks, and checks both what the widgets show and what arrives in the sheet model. The
 * fixture's SetUp runs the comparison first, because the header and the tabs are constructed from
 * it. Widget and test then share one SheetModel: a click or a picked entry is checked in the
 * model, and a sheet or key set on the model is checked in the widget. The describe overloads
 * flatten a widget into one string, so that a failed check prints its parts together.
 */
#include "SheetViewFixtures.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/common/SymbolView.h"
#include "views/sheets/SheetHeader.h"
#include "views/sheets/SheetTabs.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using namespace vellumet::views::sheetfixtures;
using models::Side;

namespace {

QString tintName(WindowColor c) {
    return c == WindowColor::accent      ? "accent"
           : c == WindowColor::secondary ? "secondary"
                                         : "other";
}

QString describe(const WorkbookBadge& b) {
    return QStringList{b.icon()->symbolName() + " " + tintName(b.icon()->tint()),
                       b.sideTitle()->text(), b.name()->text(), b.kindAndSize()->text()}
        .join(" | ");
}

// The format picks the symbol and the kind text, the side picks the tint and the title: secondary
// for the original, accent for the revised. One sheet or row takes the singular, zero the plural.
TEST(WorkbookBadge, DescribesTheWorkbook) {
    // Sheet C has no rows but still counts as a sheet: 2 + 1 + 0 rows make the "3 sheets · 3 rows"
    // expected below.
    const QList<NamedSheet> three = {{"A", {{"1"}, {"2"}}}, {"B", {{"1"}}}, {"C", {}}};
    const struct {
        const char* row;
        Side side;
        std::shared_ptr<const Workbook> book;
        QString expected;
    } rows[] = {
        {"excel", Side::original, book("Budget.xlsx", three),
         "tablecells secondary | ORIGINAL | Budget.xlsx | Excel workbook · 3 sheets · 3 rows"},
        {"csv", Side::revised, book("list.csv", {{"list", {{"a"}}}}, SheetFormat::csv),
         "list.bullet.rectangle accent | REVISED | list.csv | CSV · 1 sheet · 1 row"},
        {"tsv", Side::original, book("t.tsv", {}, SheetFormat::tsv),
         "list.bullet.rectangle secondary | ORIGINAL | t.tsv | Tab-separated text · 0 sheets · "
         "0 rows"},
        {"numbers", Side::revised, book("Plan.numbers", three, SheetFormat::numbers),
         "tablecells accent | REVISED | Plan.numbers | Numbers (exported to .xlsx) · 3 sheets · "
         "3 rows"},
    };
    for (const auto& r : rows) {
        const WorkbookBadge badge(r.side, *r.book);
        EXPECT_EQ(describe(badge), r.expected) << r.row;
        EXPECT_TRUE(badge.accessibleName().startsWith(models::title(r.side) + ", ")) << r.row;
    }
}

TEST(WorkbookBadge, ALongNameStaysOnOneLineShortenedInTheMiddle) {
    const QString name = "Quarterly revenue by region and product line, final reviewed copy.xlsx";
    const WorkbookBadge badge(Side::original, *book(name, {}));
    const QStringList shown = badge.name()->shownLines(180);
    // ASSERT ends the test here on an empty list, before shown[0] is read.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Quarterly")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(".xlsx")) << shown[0].toStdString();
}

// "Data" is matched, its first column renamed from "Invoice No." to
// "Invoice"; "Gone" was removed, "Fresh" added; "Same" has no changes.
class SheetHeaderTest : public SheetViewTest {
protected:
    // Runs before each test, on a fresh model. Data differs in two cells, the first header and the
    // amount of A-1 (10 to 12), which gives the count of 2 on its tab. The original has one note
    // and the revised two, so a test can tell the sides and their order apart.
    void SetUp() override {
        compare(book("old.xlsx",
                     {{"Data", {{"Invoice No.", "Amount"}, {"A-1", "10"}, {"A-2", "20"}}},
                      {"Gone", {{"x"}}},
                      {"Same", {{"k"}}}},
                     SheetFormat::xlsx, {"Sheet Chart1 is a chart and was skipped."}),
                book("new.xlsx",
                     {{"Data", {{"Invoice", "Amount"}, {"A-1", "12"}, {"A-2", "20"}}},
                      {"Same", {{"k"}}},
                      {"Fresh", {{"y"}}}},
                     SheetFormat::xlsx, {"One.", "Two."}));
        // Looked up by name because the comparison has its own order: Data, Same, Fresh, then the
        // removed Gone.
        sheets.setSheet(sheetIndex("Data"));
    }
    // A separator in a QComboBox is an item with empty text; it is written as "---" so that its
    // place shows in the list.
    QStringList entries(const QComboBox* picker) const {
        QStringList out;
        for (int i = 0; i < picker->count(); ++i)
            out << (picker->itemText(i).isEmpty() ? "---" : picker->itemText(i));
        return out;
    }
    // Picks an entry as a user does. Qt emits activated only for a user's choice, not for
    // setCurrentIndex, so the signal is sent by hand. A failed ASSERT leaves this helper only, and
    // the calling test goes on.
    void choose(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
};

TEST_F(SheetHeaderTest, NotesArePrefixedOriginalFirst) {
    SheetHeader header(&app, sheets.comparison());
    QStringList lines;
    for (const auto& [symbol, text] : header.noteLines())
        lines << symbol->symbolName() + " " + text->text();
    EXPECT_EQ(lines, QStringList({"info.circle Original: Sheet Chart1 is a chart and was skipped.",
                                  "info.circle Revised: One.", "info.circle Revised: Two."}));
    EXPECT_TRUE(header.noteLines().front().second->wordWrap());
    EXPECT_EQ(header.swapButton()->toolTip(), "Swap original and revised (Ctrl+Alt+S)");
}

TEST_F(SheetHeaderTest, TheSwappedWorkbooksShowWithTheirComparison) {
    SheetHeader header(&app, sheets.comparison());
    // The same header has to take on the swapped pair, as it is not built again. Jobs run at once
    // here, so the new comparison is there when click returns.
    header.swapButton()->click();
    EXPECT_EQ(header.badge(Side::original)->name()->text(), "new.xlsx");
    EXPECT_EQ(header.badge(Side::revised)->name()->text(), "old.xlsx");
    EXPECT_TRUE(header.noteLines().front().second->text().startsWith("Original: One."));
}

TEST_F(SheetHeaderTest, ThePickerOffersTheShownSheetsColumnsOnlyForAMatchedSheet) {
    SheetHeader header(&app, sheets.comparison());
    header.show();
    QComboBox* picker = header.keyPicker();
    EXPECT_TRUE(picker->isVisibleTo(&header));
    EXPECT_EQ(entries(picker), QStringList({"Row contents", "---", "Key column: Invoice No.",
                                            "Key column: Amount"}));
    EXPECT_EQ(picker->currentText(), "Row contents");

    // A sheet found in one workbook only has no rows to match, so no key is offered; the tolerance
    // field stays.
    for (const char* oneSided : {"Gone", "Fresh"}) {
        sheets.setSheet(sheetIndex(oneSided));
        EXPECT_FALSE(picker->isVisibleTo(&header)) << oneSided;
        EXPECT_TRUE(header.toleranceField()->isVisibleTo(&header)) << oneSided;
    }
    sheets.setSheet(sheetIndex("Same"));
    EXPECT_EQ(entries(picker), QStringList({"Row contents", "---", "Key column: Column A"}));
}

TEST_F(SheetHeaderTest, EachSheetKeepsItsOwnKeyAndRowContentsRemovesIt) {
    SheetHeader header(&app, sheets.comparison());
    QComboBox* picker = header.keyPicker();
    choose(picker, "Key column: Amount");
    EXPECT_EQ(sheets.options().keyColumns, (QMap<QString, QString>{{"Data", "Amount"}}));
    EXPECT_EQ(picker->currentText(), "Key column: Amount");

    sheets.setSheet(sheetIndex("Same"));
    EXPECT_EQ(picker->currentText(), "Row contents");
    choose(picker, "Key column: Column A");
    EXPECT_EQ(sheets.options().keyColumns.size(), 2);

    sheets.setSheet(sheetIndex("Data"));
    EXPECT_EQ(picker->currentText(), "Key column: Amount");
    // Choosing this entry takes the sheet's key out of the map rather than storing an empty one:
    // two entries become one.
    choose(picker, "Row contents");
    EXPECT_EQ(sheets.options().keyColumns, (QMap<QString, QString>{{"Same", "Column A"}}));
    EXPECT_EQ(picker->currentText(), "Row contents");
}

TEST_F(SheetHeaderTest, AKeyTheOriginalHeaderLacksIsSaidToBeUnused) {
    SheetHeader header(&app, sheets.comparison());
    QLabel* note = header.keyNotUsedNote();
    EXPECT_FALSE(note->isVisibleTo(&header));

    // The picker offers only original names, so such a key comes from the
    // stored options, e.g. chosen when the original workbook still had it.
    sheets.setKeyColumn(QStringLiteral("Invoice"));
    // No entry carries the name "Invoice", so nothing is selected, and a QComboBox at index -1
    // shows its placeholder, here the stored key.
    EXPECT_EQ(header.keyPicker()->currentIndex(), -1);
    EXPECT_EQ(header.keyPicker()->placeholderText(), "Key column: Invoice");
    // The unusable key stays in the options, while the comparison reports no key and falls back to
    // row contents.
    EXPECT_FALSE(sheets.currentDiff()->keyName());
    EXPECT_TRUE(note->isVisibleTo(&header));
    EXPECT_EQ(note->text(), "No column of the original sheet has this name; rows are matched by "
                            "their contents.");

    // Every column the picker offers is one the comparison can match rows by,
    // though the revised header renamed it.
    choose(header.keyPicker(), "Key column: Invoice No.");
    EXPECT_EQ(sheets.currentDiff()->keyName(), "Invoice No.");
    EXPECT_FALSE(note->isVisibleTo(&header));
    choose(header.keyPicker(), "Key column: Amount");
    EXPECT_EQ(sheets.currentDiff()->keyName(), "Amount");
    EXPECT_FALSE(note->isVisibleTo(&header));
}

TEST_F(SheetHeaderTest, ToleranceIsReadAndShownInTheUsersLocale) {
    // A default-constructed QLocale is the current default, kept to be put back at the end. The
    // checks in between are EXPECTs, which do not end the test, so the last line is reached.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SheetHeader header(&app, sheets.comparison());
    QLineEdit* field = header.toleranceField();
    EXPECT_EQ(field->placeholderText(), "0");
    EXPECT_EQ(field->accessibleName(), "Number tolerance");
    EXPECT_TRUE(field->alignment() & Qt::AlignRight);
    QSignalSpy comparisons(&sheets, &models::SheetModel::comparisonChanged);
    // setText does not emit editingFinished, which Qt sends on Return or when focus leaves, so it
    // is emitted here. The returned text is what the field holds after the header has handled the
    // entry.
    const auto enter = [&](const QString& text) {
        field->setText(text);
        emit field->editingFinished();
        return field->text();
    };

    EXPECT_EQ(enter("0,5"), "0,5");
    EXPECT_EQ(sheets.options().tolerance, 0.5);
    EXPECT_EQ(comparisons.size(), 1);
    // The same number written differently is tidied to "0,5" and starts no comparison.
    EXPECT_EQ(enter("0,50"), "0,5");
    EXPECT_EQ(comparisons.size(), 1);
    // Text, a negative number, the two non-finite values and an empty field leave 0.5 in force and
    // bring its text back.
    for (const char* refused : {"abc", "-1", "nan", "inf", ""}) {
        EXPECT_EQ(enter(refused), "0,5") << refused;
        EXPECT_EQ(sheets.options().tolerance, 0.5) << refused;
    }
    EXPECT_EQ(comparisons.size(), 1);
    EXPECT_EQ(enter("0,1234567"), "0,123457");
    EXPECT_EQ(sheets.options().tolerance, 0.1234567);
    // The rounded text left as it is keeps the exact value.
    EXPECT_EQ(enter("0,123457"), "0,123457");
    // Reading the shown text back would have changed the tolerance to 0.123457.
    EXPECT_EQ(sheets.options().tolerance, 0.1234567);

    // A locale change reaches every widget; the field follows it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // QLocale::setDefault notifies no widget, so the test sends the event itself; sendEvent
    // delivers it before returning.
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(field, &change);
    EXPECT_EQ(field->text(), "0.123457");
    // The default locale belongs to the whole process; left changed, it would reach tests that run
    // later.
    QLocale::setDefault(before);
}

// --- Tabs --------------------------------------------------------------------

QString describe(const SheetTab* tab) {
    // A tab without a symbol gets "-". The words "struck" and "no capsule" are derived from the
    // removed status and a zero count, not from how the tab is drawn.
    QStringList parts{tab->statusSymbol().isEmpty() ? "-" : tab->statusSymbol(), tab->sheetName()};
    if (tab->status() == SheetDiff::Status::removed)
        parts << "struck";
    parts << (tab->changeCount() ? QString::number(tab->changeCount()) : "no capsule");
    if (tab->isSelected())
        parts << "selected";
    return parts.join(" ");
}

QStringList describe(const SheetTabs& tabs) {
    QStringList out;
    for (const SheetTab* tab : tabs.tabs())
        out << describe(tab);
    return out;
}

using SheetTabsTest = SheetHeaderTest;

TEST_F(SheetTabsTest, OneTabPerSheetWithStatusAndCount) {
    SheetTabs tabs(&app, sheets.comparison());
    // Tabs follow the revised workbook's order, with the removed sheet at the end. Fresh and Gone
    // exist on one side only, and their single row counts as one change.
    EXPECT_EQ(describe(tabs),
              QStringList({"- Data 2 selected", "- Same no capsule", "plus.circle.fill Fresh 1",
                           "minus.circle.fill Gone struck 1"}));
    QStringList labels;
    for (const SheetTab* tab : tabs.tabs())
        labels << tab->accessibleName();
    EXPECT_EQ(labels, QStringList({"Sheet Data, 2 changes", "Sheet Same, 0 changes",
                                   "Sheet Fresh, new sheet, 1 changes",
                                   "Sheet Gone, removed sheet, 1 changes"}));
}

TEST_F(SheetTabsTest, AClickShowsTheSheetAndClearsTheCell) {
    SheetTabs tabs(&app, sheets.comparison());
    const std::optional<int> selected = sheets.selected();
    // Without a cell set first, the nullopt check would pass even if the click cleared nothing.
    sheets.setCell(GridPos{.row = 1, .column = 1});
    tabs.tabs()[2]->click();
    EXPECT_EQ(sheets.sheet(), 2);
    EXPECT_EQ(sheets.cell(), std::nullopt);
    EXPECT_EQ(sheets.selected(), selected);
    EXPECT_EQ(describe(tabs.tabs()[2]), "plus.circle.fill Fresh 1 selected");
    EXPECT_FALSE(tabs.tabs()[0]->isSelected());

    // The tab already shown stays shown; the cell goes.
    sheets.setCell(GridPos{.row = 0, .column = 0});
    // Created after the first click, so it counts only what the second click, on the tab already
    // shown, sends.
    QSignalSpy sheetChanges(&sheets, &models::SheetModel::sheetChanged);
    tabs.tabs()[2]->click();
    EXPECT_EQ(sheetChanges.size(), 0);
    EXPECT_TRUE(tabs.tabs()[2]->isSelected());
    EXPECT_EQ(sheets.cell(), std::nullopt);
}

TEST_F(SheetTabsTest, TwoSheetsOfOneNameAreTwoTabs) {
    // Replaces the comparison from SetUp. It has to come before the tabs, which are built from the
    // current one.
    compare(book("a.xlsx", {{"Data", {{"1"}}}, {"Data", {{"2"}}}}),
            book("b.xlsx", {{"Data", {{"1"}}}, {"Data", {{"3"}}}}));
    SheetTabs tabs(&app, sheets.comparison());
    ASSERT_EQ(tabs.tabs().size(), 2);
    tabs.tabs()[1]->click();
    // The click goes by position. A lookup by name, as sheetIndex does, would stop at the first
    // "Data" and give 0.
    EXPECT_EQ(sheets.sheet(), 1);
    EXPECT_FALSE(tabs.tabs()[0]->isSelected());
    EXPECT_TRUE(tabs.tabs()[1]->isSelected());
}

} // namespace
