/*
 * Tests the document start page from its parts up to the window: slot content from a document, the
 * label that shortens long names, and the page under drops, file panels, keys and resizing. The
 * page tests create real files in a temporary directory and read them with the real library; the
 * panels, the job runner and the test for spreadsheets are replaced. Jobs run at once, but the
 * drop helper and the key test still process queued events before the model is read. state() sums
 * up the mode, both sides and whether a comparison exists.
 */
#include "StartPageDrops.h"
#include "TestPrinters.h"
#include "models/AppModel.h"
#include "tests/models/ModelFakes.h"
#include "views/common/DropSlotWidget.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/documents/DocumentTexts.h"
#include "views/documents/StartView.h"

#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::CompareMode;
using models::Seams;
using models::Side;
using models::testing::FakeFileDialogs;

namespace {

// Pages and format are set over a plain text document, so the texts can be tested without reading
// a PDF or Word file.
ExtractedDocument doc(const QString& name, SourceFormat format, int pages, bool estimate) {
    ExtractedDocument d = ExtractedDocument::plainText(QStringLiteral("text"), name);
    d.format = format;
    d.pageCount = pages;
    d.pageCountIsEstimate = estimate;
    return d;
}

QString describe(const SlotContent& c) {
    return QStringList{c.symbol,
                       c.title,
                       c.name,
                       c.info,
                       c.hint,
                       c.buttonTitle,
                       c.dashed ? "dashed" : "solid",
                       c.accessibleLabel}
        .join(" | ");
}

// An estimated count reads "about 3 pages" in the info line, while the accessible label gives the
// bare number. A null document stands for an empty side.
TEST(DocumentSlotContent, ShowsTheSideEmptyOrLoaded) {
    const ExtractedDocument pdf = doc("a.pdf", SourceFormat::pdf, 3, true);
    const ExtractedDocument word = doc("w.docx", SourceFormat::docx, 1, false);
    const ExtractedDocument text = doc("t.txt", SourceFormat::text, 2, false);
    const struct {
        const char* row;
        Side side;
        const ExtractedDocument* doc;
        QString expected;
    } rows[] = {
        {"emptyOriginal", Side::original, nullptr,
         "doc.badge.plus | Original |  |  | Drop a .docx, PDF or text file here | Choose… | dashed "
         "| "
         "Original: no document yet. Drop a file or choose one."},
        {"estimatedPdf", Side::revised, &pdf,
         "doc.richtext.fill | Revised | a.pdf | PDF · about 3 pages |  | Replace… | solid | "
         "Revised: a.pdf, 3 pages"},
        {"onePageWord", Side::original, &word,
         "doc.text.fill | Original | w.docx | Word document · 1 page |  | Replace… | solid | "
         "Original: w.docx, 1 pages"},
        {"plainText", Side::revised, &text,
         "doc.text.fill | Revised | t.txt | Plain text · 2 pages |  | Replace… | solid | "
         "Revised: t.txt, 2 pages"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(describe(documentSlotContent(r.side, r.doc)), r.expected) << r.row;
}

TEST(DocumentSlotContent, KindAndPages) {
    const struct {
        const char* row;
        ExtractedDocument doc;
        QString expected;
    } rows[] = {
        {"one", doc("a", SourceFormat::pdf, 1, false), "PDF · 1 page"},
        {"estimated", doc("a", SourceFormat::docx, 3, true), "Word document · about 3 pages"},
        {"zeroTakesThePlural", doc("a", SourceFormat::text, 0, false), "Plain text · 0 pages"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(kindAndPages(r.doc), r.expected) << r.row;
}

TEST(MiddleElidedLabel, ShortensInTheMiddleWithinItsLines) {
    const QString name = QStringLiteral("Quarterly report for the board of directors, final "
                                        "version with every appendix and annex.docx");
    for (int lines : {1, 2}) {
        MiddleElidedLabel label(lines, Qt::AlignHCenter);
        label.setText(name);
        const QStringList shown = label.shownLines(160);
        // Joined without a separator, so the checks hold whichever line the ellipsis falls on.
        const QString joined = shown.join(QString());
        EXPECT_EQ(shown.size(), lines);
        EXPECT_TRUE(joined.startsWith("Quarterly")) << joined.toStdString();
        EXPECT_TRUE(joined.endsWith(".docx")) << joined.toStdString();
        EXPECT_TRUE(joined.contains(QChar(0x2026))) << joined.toStdString();
        // Only the shown lines are shortened; text() keeps the full name.
        EXPECT_EQ(label.text(), name);
    }
    // Two lines are a limit, not a demand: a name that fits takes one and has no ellipsis.
    MiddleElidedLabel shortName(2, Qt::AlignHCenter);
    shortName.setText("a.docx");
    EXPECT_EQ(shortName.shownLines(160), QStringList{"a.docx"});
}

// A start page over the real library, jobs run at once, panels answered by
// the test.
class StartPageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Has to stand before the model: members are initialised in the order of declaration, and
    // seams() reads this pointer while the model is built. The test keeps its share to set the
    // answers and to see which panels were opened.
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    AppModel model{false, seams()};
    StartView view{&model};

    Seams seams() {
        Seams s = views::testing::startPageSeams();
        s.dialogs = dialogs;
        return s;
    }
    // A text file modified at `minute` past an hour, so drops order by age.
    QUrl file(const QString& name, int minute) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("The fee is " + QByteArray::number(minute) + " dollars.\n");
        // Written out before the time is set, since data still in the buffer would be written on
        // closing and give the file the current time.
        f.flush();
        f.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(9, minute)),
                      QFileDevice::FileModificationTime);
        return QUrl::fromLocalFile(f.fileName());
    }
    bool drop(Side side, const QList<QUrl>& urls) {
        return views::testing::dropOnSlot(view.slot(side), urls);
    }
    QString state() {
        auto name = [](const models::DocumentRef& d) { return d ? d->name : QStringLiteral("-"); };
        return QStringLiteral("%1 %2 %3 %4")
            .arg(model.compareMode() == CompareMode::documents ? "documents" : "spreadsheets",
                 name(model.original()), name(model.revised()),
                 model.comparison() ? "compared" : "-");
    }
};

// Once both sides are filled, the pair is compared. Of several local files the first two count,
// and the older one becomes the original: n.txt (minute 7) and o.txt (3) give o.txt as the
// original, while p.txt is left out though it is the oldest.
TEST_F(StartPageTest, DropsTakeLocalFilesOnly) {
    const QUrl web = QUrl("https://example.com/report.docx");
    const struct {
        const char* row;
        bool preload;
        Side side;
        QList<QUrl> urls;
        QString expected;
    } rows[] = {
        {"noURL", false, Side::original, {}, "refused documents - - -"},
        {"onlyWeb", false, Side::original, {web}, "refused documents - - -"},
        {"oneFileToItsSide",
         false,
         Side::revised,
         {file("a.txt", 1)},
         "accepted documents - a.txt -"},
        {"oneFileReplacesAndCompares",
         true,
         Side::original,
         {web, file("c.txt", 9)},
         "accepted documents c.txt b.txt compared"},
        {"threeFilesWhateverTheSlot",
         false,
         Side::revised,
         {file("n.txt", 7), file("o.txt", 3), file("p.txt", 1)},
         "accepted documents o.txt n.txt compared"},
        {"webAmongTwoFiles",
         false,
         Side::original,
         {web, file("d.txt", 2), file("e.txt", 4)},
         "accepted documents d.txt e.txt compared"},
    };
    for (const auto& r : rows) {
        // One model serves the whole table, so each row starts from cleared sides.
        model.clear();
        // Fills both sides without using a slot, so that the row's drop has something to replace:
        // a.txt (minute 1) is the original and gives way to c.txt, while b.txt stays.
        if (r.preload)
            model.handleDrop({file("a.txt", 1), file("b.txt", 5)});
        const bool accepted = drop(r.side, r.urls);
        EXPECT_EQ((accepted ? "accepted " : "refused ") + state(), r.expected) << r.row;
    }
}

TEST_F(StartPageTest, ASpreadsheetOnADocumentSlotSwitchesModes) {
    QFile csv(dir.filePath("s.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n1,2\n");
    // Closed before the drop, so that the content is on disk when it is read.
    csv.close();
    EXPECT_TRUE(drop(Side::original, {QUrl::fromLocalFile(csv.fileName())}));
    EXPECT_EQ(model.compareMode(), CompareMode::spreadsheets);
    EXPECT_EQ(model.original(), nullptr);
}

TEST_F(StartPageTest, DragHighlightFollowsTheDragAndTheDashTheDocument) {
    DropSlotWidget* slot = view.slot(Side::original);
    QMimeData web;
    web.setUrls({QUrl("http://example.com/a.pdf")});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(slot->targeted());

    // The event holds only a pointer to the mime data, which therefore has to outlive it.
    QMimeData files;
    files.setUrls({QUrl("http://example.com/a.pdf"), file("a.txt", 1)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(slot->targeted());
    // The dash belongs to the empty slot; the highlight does not change it.
    EXPECT_TRUE(slot->content().dashed);
    QDragLeaveEvent leave;
    QApplication::sendEvent(slot, &leave);
    EXPECT_FALSE(slot->targeted());
}

TEST_F(StartPageTest, ChooseBothThenCompareWithReturn) {
    view.resize(900, 700);
    view.show();
    view.activateWindow();
    // Key handling such as shortcuts depends on an active window, so the test ends here if the
    // view does not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    dialogs->answers = {file("a.txt", 1), file("b.txt", 2)};

    view.slot(Side::original)->button()->click();
    EXPECT_FALSE(view.compareButton()->isEnabled());
    // With one side filled, Return has to do nothing; the state below still shows no comparison.
    QTest::keyClick(view.slot(Side::original), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(state(), "documents a.txt - -");
    EXPECT_EQ(view.slot(Side::original)->button()->text(), "Replace…");
    EXPECT_EQ(view.slot(Side::revised)->button()->text(), "Choose…");

    view.slot(Side::revised)->button()->click();
    EXPECT_TRUE(view.compareButton()->isEnabled());
    // A pair can be compared as soon as its second side is filled, so that result is removed;
    // "compared" below can then come only from Return.
    model.setComparison(nullptr);
    QTest::keyClick(view.slot(Side::original), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(state(), "documents a.txt b.txt compared");
    // One panel for each click on a button; Return on a slot opened none.
    EXPECT_EQ(dialogs->opened.size(), 2);
}

TEST_F(StartPageTest, TheLinkSwitchesToSpreadsheetsKeepingTheDocuments) {
    model.handleDrop({file("a.txt", 1), file("b.txt", 2)});
    view.switchButton()->click();
    EXPECT_EQ(state(), "spreadsheets a.txt b.txt compared");
}

// The page scrolls only when the window is shorter than the page.
TEST_F(StartPageTest, ScrollBarOnlyWhenThePageDoesNotFit) {
    view.resize(1240, 800);
    view.show();
    // Lets the layout catch up with the new size before the scroll bar is asked. The width stays
    // the same in both steps, so only the height decides.
    QApplication::processEvents();
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    view.resize(1240, 300);
    QApplication::processEvents();
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
}

} // namespace
