/*
 * Drives the app model end to end without handing it any substitute services: files written to a
 * temporary directory, or the built-in samples, go in and a finished comparison comes out.
 * Documents and spreadsheets run through the same model, and its compare mode decides which of the
 * two comparisons a test looks at. Each test starts the work, then has to go through compared(),
 * which keeps the event loop turning until the model is idle, before it reads a result.
 */
#include "models/AppModel.h"
#include "models/SheetModel.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;

namespace {

// Each pair ends in a comparison made by the library on worker threads.
class RealServicesTest : public ::testing::Test {
protected:
    // Declared before the model and so destroyed after it: the files exist for as long as the
    // model does.
    QTemporaryDir dir;
    AppModel model{false};

    QUrl textFile(const QString& name, const QByteArray& text) {
        // The destructor of f closes and flushes it on return, so the text is on disk before the
        // caller uses the URL.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return QUrl::fromLocalFile(f.fileName());
    }
    QUrl pdfFile(const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.setFont(QFont("DejaVu Sans", 12));
        // Device units, 1200 to the inch by default: the text starts a third of an inch across,
        // with its baseline two thirds down.
        painter.drawText(QPointF(400, 800), text);
        painter.end();
        return QUrl::fromLocalFile(path);
    }
    // Waits until nothing runs; says whether a comparison of the mode came
    // of it.
    bool compared() {
        // Looks up the mode at every poll, since TwoCSVFiles never sets it and still ends up in
        // spreadsheets mode.
        const auto hasComparison = [&] {
            return model.compareMode() == CompareMode::documents
                       ? model.comparison() != nullptr
                       : model.sheets()->comparison() != nullptr;
        };
        (void)QTest::qWaitFor([&] { return (hasComparison() || model.error()) && !model.busy(); },
                              60000);
        // An error ends the wait early and is reported here; a timeout leaves no error, and the
        // return value then tells whether a comparison exists.
        EXPECT_EQ(model.error(), std::nullopt);
        return hasComparison();
    }
};

} // namespace

TEST_F(RealServicesTest, TwoTextFiles) {
    model.handleDrop({textFile("a.txt", "The fee is 10 dollars.\n"),
                      textFile("b.txt", "The fee is 12 dollars.\n")});
    ASSERT_TRUE(compared());
    EXPECT_EQ(model.comparison()->changes().size(), 1);
    EXPECT_EQ(model.selected(), 0);
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(RealServicesTest, TheSampleDocuments) {
    model.loadSampleDocuments();
    ASSERT_TRUE(compared());
    EXPECT_FALSE(model.comparison()->changes().isEmpty());
    EXPECT_FALSE(model.redline().isEmpty());
    EXPECT_TRUE(model.urls().isEmpty());
}

TEST_F(RealServicesTest, ATextPDFAgainstATextFile) {
    const QUrl revised = textFile("b.txt", "Delivery within 45 days\n");
    // The revised side is loaded from the callback of the first load, and only that second load
    // asks for a comparison. The callback refers to the local URL, which stays alive while
    // compared() waits.
    model.load(pdfFile("a.pdf", "Delivery within 30 days"), Side::original, Then::stop,
               [&] { model.load(revised, Side::revised, Then::compare); });
    ASSERT_TRUE(compared());
    EXPECT_EQ(model.original()->format, SourceFormat::pdf);
    EXPECT_EQ(model.comparison()->changes().size(), 1);
}

TEST_F(RealServicesTest, TwoCSVFiles) {
    // Only the Tea row differs, so the unchanged Coffee row must add nothing to the single change
    // expected.
    model.handleDrop({textFile("prices v1.csv", "Item,Price\nTea,3.50\nCoffee,4.00\n"),
                      textFile("prices v2.csv", "Item,Price\nTea,3.75\nCoffee,4.00\n")});
    ASSERT_TRUE(compared());
    EXPECT_EQ(model.compareMode(), CompareMode::spreadsheets);
    const SheetComparison& comparison = *model.sheets()->comparison();
    ASSERT_EQ(comparison.changes().size(), 1);
    EXPECT_EQ(comparison.changes()[0].summary().toStdString(), "3.50 → 3.75");
    EXPECT_EQ(model.sheets()->selected(), 0);
    EXPECT_EQ(model.sheets()->urls().size(), 2);
}

TEST_F(RealServicesTest, TheSampleWorkbooks) {
    model.setCompareMode(CompareMode::spreadsheets);
    model.loadSamples();
    ASSERT_TRUE(compared());
    EXPECT_FALSE(model.sheets()->comparison()->changes().isEmpty());
    EXPECT_TRUE(model.sheets()->selected());
    EXPECT_TRUE(model.sheets()->urls().isEmpty());
}
