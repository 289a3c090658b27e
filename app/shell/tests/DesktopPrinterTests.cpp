/*
 * Prints a styled report through DesktopPrinter and reads the resulting PDF back with Poppler. A
 * callback takes the place of the print panel: it sets the QPrinter up and returns true to print
 * or false to cancel. Printing ends in the finished signal, which a spy waits for before the file
 * is opened. The other test checks that a cancelled panel leads neither to that signal nor to a
 * failure message.
 */
#include "shell/DesktopPrinter.h"
#include "styledtext/PdfPages.h"

#include <QPageLayout>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace vellumet;
using namespace vellumet::shell;

TEST(DesktopPrinter, PrintsOnThePaperChosenInThePanel) {
    // The panel's answer: A4, printed to a PDF file.
    QTemporaryDir dir;
    const QString path = dir.filePath("printed.pdf");
    int asked = 0;
    QString failure;
    DesktopPrinter printer(
        nullptr, [&](const QString& message) { failure = message; },
        [&](QPrinter& p, QWidget*) {
            // The resolution is checked before anything is changed here, so the printer must
            // already have it when the panel is asked. The page size set below must then reach the
            // printed pages.
            ++asked;
            EXPECT_EQ(p.resolution(), PdfPages::kResolution);
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(path);
            p.setPageSize(QPageSize(QPageSize::A4));
            return true;
        });
    StyledText report;
    constexpr int kLines = 150;
    for (int i = 1; i <= kLines; ++i)
        report.append(QStringLiteral("Report line %1.\n").arg(i, 3, 10, QChar(u'0')));
    // Printed to a file, the text layer names ideographs, not the radicals
    // the CJK fonts draw with the same glyphs, and letters, not ligatures.
    report.append(QStringLiteral("日本語 見る\n"));
    report.append(QStringLiteral("Confidential office waffle\n"));
    // The spy must exist before print() is called, and wait() counts a signal that arrives while
    // it waits, so finished has to come after print() has returned.
    QSignalSpy finished(&printer, &DesktopPrinter::finished);
    printer.print(report, "Vellumet change report: b.docx");
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(failure, QString());

    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    ASSERT_TRUE(pdf);
    ASSERT_GT(pdf->numPages(), 1);
    QString all;
    for (int i = 0; i < pdf->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(i);
        // Poppler gives sizes in points, 72 to the inch: A4 is 210 by 297 mm, and 210 / 25.4 * 72
        // is about 595.3, 297 / 25.4 * 72 about 841.9.
        EXPECT_NEAR(page->pageSizeF().width(), 595.3, 1);
        EXPECT_NEAR(page->pageSizeF().height(), 841.9, 1);
        // An empty rectangle asks for the whole page's text. simplified() turns line breaks and
        // runs of spaces into single spaces, so the layout does not affect the comparison.
        const QString text = page->text(QRectF()).simplified();
        const QString footer = QStringLiteral("Vellumet change report: b.docx \u00B7 page %1 of %2")
                                   .arg(i + 1)
                                   .arg(pdf->numPages());
        // The footer must be the last text on the page. It is then cut off, which leaves the
        // report's body alone in the joined text.
        ASSERT_TRUE(text.endsWith(footer)) << text.toStdString();
        all += text.chopped(footer.size()) + u' ';
    }
    // A count of exactly one catches both a line lost at a page break and a line printed on two
    // pages.
    for (int i = 1; i <= kLines; ++i)
        EXPECT_EQ(all.count(QStringLiteral("Report line %1.").arg(i, 3, 10, QChar(u'0'))), 1) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("日本語 見る"))) << all.right(80).toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Confidential office waffle")))
        << all.right(80).toStdString();
}

TEST(DesktopPrinter, ACancelledPanelPrintsNothing) {
    bool failed = false;
    DesktopPrinter printer(
        nullptr, [&](const QString&) { failed = true; }, [](QPrinter&, QWidget*) { return false; });
    QSignalSpy finished(&printer, &DesktopPrinter::finished);
    printer.print(StyledText("Some report."), "Title");
    // Here the wait is meant to time out: 200 ms of running event loop without the signal is the
    // passing result.
    EXPECT_FALSE(finished.wait(200));
    EXPECT_FALSE(failed);
}
