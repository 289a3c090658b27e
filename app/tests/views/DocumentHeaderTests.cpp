/*
 * Checks what a file badge shows for a document, and how a header sets two badges around a swap
 * button and lists notes beneath them. Documents come from doc() without being read, and
 * describe() and lines() flatten widgets into one string, so a single comparison covers symbol,
 * tint and text. Tests that need a live model use a queued runner: a drop, a swap or an option
 * change only takes effect once finishAll() has run.
 */
#include "TestPrinters.h"
#include "models/AppModel.h"
#include "tests/models/ModelFakes.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/common/SymbolView.h"
#include "views/documents/DocumentHeader.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::Seams;
using models::Side;
using models::testing::QueuedRunner;

namespace {

// Starts from plain text and overwrites the fields a badge or header reads, so a "pdf" here has
// the one-word body "text" and needs no file. The page count and the OCR pages are taken as given
// and not checked against each other.
ExtractedDocument doc(const QString& name, SourceFormat format, int pages, bool estimate,
                      QList<int> ocrPages = {}, QStringList notes = {}) {
    ExtractedDocument d = ExtractedDocument::plainText(QStringLiteral("text"), name);
    d.format = format;
    d.pageCount = pages;
    d.pageCountIsEstimate = estimate;
    d.ocrPages = ocrPages;
    d.notes = notes;
    return d;
}

// Only the tints the tests expect have a name. Another tint becomes "other", which matches no
// expected string and so fails the comparison.
QString tintName(WindowColor c) {
    return c == WindowColor::accent        ? "accent"
           : c == WindowColor::secondary   ? "secondary"
           : c == WindowColor::valueChange ? "orange"
                                           : "other";
}

// The OCR tag is tested for null because a badge without recognised pages has none; "no tag" makes
// its absence part of the expected text.
QString describe(const FileBadge& b) {
    return QStringList{b.icon()->symbolName() + " " + tintName(b.icon()->tint()),
                       b.sideTitle()->text(), b.name()->text(), b.kindAndPages()->text(),
                       b.ocrTag() ? "OCR: " + b.ocrTag()->toolTip() : "no tag"}
        .join(" | ");
}

TEST(FileBadge, DescribesTheDocument) {
    const struct {
        const char* row;
        Side side;
        ExtractedDocument doc;
        QString expected;
    } rows[] = {
        {"onePagePdf", Side::original, doc("a.pdf", SourceFormat::pdf, 1, false),
         "doc.richtext secondary | ORIGINAL | a.pdf | PDF · 1 page | no tag"},
        {"estimatedWord", Side::revised, doc("b.docx", SourceFormat::docx, 12, true),
         "doc.text accent | REVISED | b.docx | Word document · about 12 pages | no tag"},
        {"emptyText", Side::original, doc("c.txt", SourceFormat::text, 0, false),
         "doc.text secondary | ORIGINAL | c.txt | Plain text · 0 pages | no tag"},
        {"recognisedPdf", Side::revised, doc("s.pdf", SourceFormat::pdf, 2, false, {2}),
         "doc.richtext accent | REVISED | s.pdf | PDF · 2 pages | OCR: Some pages were scanned "
         "images and were read with OCR."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(describe(FileBadge(r.side, r.doc)), r.expected) << r.row;
}

TEST(FileBadge, ALongNameStaysOnOneLineShortenedInTheMiddle) {
    const QString name = QStringLiteral("Master services agreement between the parties, "
                                        "execution copy, all schedules.docx");
    FileBadge badge(Side::original, doc(name, SourceFormat::docx, 3, false));
    const QStringList shown = badge.name()->shownLines(180);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Master")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(".docx")) << shown[0].toStdString();
    // U+2026 is the single ellipsis character, so three typed dots would not pass.
    EXPECT_TRUE(shown[0].contains(QChar(0x2026)));
}

TEST(FileBadge, TheSubduedTextsFollowAPaletteChangeWithoutFading) {
    FileBadge badge(Side::original, doc("a.pdf", SourceFormat::pdf, 1, false, {1}));
    // HexArgb keeps the alpha channel in the name, so a colour that became more transparent
    // differs even when its red, green and blue stay the same.
    const auto shown = [&](const QLabel* label) {
        return label->palette().color(QPalette::WindowText).name(QColor::HexArgb);
    };
    const QString subdued = shown(badge.sideTitle());
    // The later checks compare subdued colours, which would prove little if the subdued colour
    // were simply the ordinary text colour.
    EXPECT_NE(subdued, badge.palette().color(QPalette::WindowText).name(QColor::HexArgb));

    // Only the text and window colours are swapped, and the expected value is worked out from this
    // same palette.
    QPalette dark = badge.palette();
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Window, Qt::black);
    badge.setPalette(dark);
    EXPECT_EQ(shown(badge.sideTitle()),
              resolved(WindowColor::secondary, dark).name(QColor::HexArgb));
    EXPECT_EQ(shown(badge.kindAndPages()), shown(badge.sideTitle()));

    // Going back must give exactly the first colour. A colour derived from the label's previous
    // one, and not from the badge's palette, would drift with each change.
    badge.setPalette(QPalette());
    EXPECT_EQ(shown(badge.sideTitle()), subdued);
}

// The header over a model whose jobs wait for the test; the library is real.
class DocumentHeaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared before the model, which is built from it. The test keeps its own reference so that
    // it can let the waiting jobs run.
    std::shared_ptr<QueuedRunner> runner = std::make_shared<QueuedRunner>();
    AppModel model{false, Seams{.runner = runner}};

    // The QFile closes when it goes out of scope on return, so the text is on disk before the URL
    // reaches the model.
    QUrl file(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return QUrl::fromLocalFile(f.fileName());
    }
};

// However long the original's name, it ends short of the swap button, with
// the room the revised side keeps after it.
TEST_F(DocumentHeaderTest, ALongOriginalNameEndsShortOfTheSwapButton) {
    const QString name = QStringLiteral("Master services agreement between the parties, "
                                        "execution copy, all schedules and annexes.docx");
    // Built by hand with no rows or changes, since the layout depends on the two documents' names
    // and not on what differs between them.
    const auto comparison = std::make_shared<const Comparison>(
        doc(name, SourceFormat::docx, 3, false), doc("b.docx", SourceFormat::docx, 3, false),
        CompareOptions{}, QList<Row>{}, QList<Change>{}, QDateTime());
    DocumentHeader header(&model, comparison);
    header.resize(720, header.sizeHint().height());
    header.show();
    // The positions below are only meaningful after the layout has run for the shown size.
    QApplication::processEvents();
    const QWidget* original = header.badge(Side::original);
    const QWidget* swap = header.swapButton();
    const QWidget* revised = header.badge(Side::revised);
    // Both edges are mapped to the header, as the widgets may have different parents. If the badge
    // ended at 300 and the button began at 312, this would be 12.
    const int before = swap->mapTo(&header, QPoint()).x() -
                       original->mapTo(&header, QPoint(original->width(), 0)).x();
    const int after =
        revised->mapTo(&header, QPoint()).x() - swap->mapTo(&header, QPoint(swap->width(), 0)).x();
    // Equal gaps alone would also pass if both were zero or negative, with the badges touching or
    // overlapping the button.
    EXPECT_GT(before, 0);
    EXPECT_EQ(before, after);
    if (const QString out = qEnvironmentVariable("VELLUMET_SNAPSHOT_DIR"); !out.isEmpty())
        header.grab().save(out + "/document-header-long-name.png");
}

QString lines(const DocumentHeader& header) {
    QStringList out;
    // Without notes the loop adds nothing and the result is the empty string, which a later test
    // uses to see that a line has gone.
    for (const auto& [symbol, text] : header.noteLines())
        out << symbol->symbolName() + " " + tintName(symbol->tint()) + " " + text->text();
    return out.join("\n");
}

TEST_F(DocumentHeaderTest, NotesArePrefixedAndMarkedByWhatTheySay) {
    const auto comparison = std::make_shared<const Comparison>(
        doc("a.pdf", SourceFormat::pdf, 2, false, {1}, {"Pages 1 were read with OCR."}),
        doc("b.docx", SourceFormat::docx, 1, false, {},
            {"Tracked changes were accepted.", "Comments were left out."}),
        CompareOptions{}, QList<Row>{}, QList<Change>{}, QDateTime());
    DocumentHeader header(&model, comparison);
    EXPECT_EQ(lines(header), "text.viewfinder orange Original: Pages 1 were read with OCR.\n"
                             "info.circle secondary Revised: Tracked changes were accepted.\n"
                             "info.circle secondary Revised: Comments were left out.");
    EXPECT_TRUE(header.noteLines().front().second->wordWrap());
    EXPECT_EQ(header.swapButton()->toolTip(), "Swap original and revised (Ctrl+Alt+S)");
    EXPECT_EQ(header.swapButton()->accessibleName(), "Swap original and revised");
}

TEST_F(DocumentHeaderTest, TheBadgesChangeWhenTheSwappedComparisonArrives) {
    model.handleDrop({file("a.txt", "One fee.\n"), file("b.txt", "Two fees.\n")});
    runner->finishAll();
    ASSERT_NE(model.comparison(), nullptr);
    DocumentHeader header(&model, model.comparison());
    EXPECT_EQ(header.badge(Side::original)->name()->text(), "a.txt");

    header.swapButton()->click();
    // The click has only queued the swap, so the badges still show the old order until the runner
    // is released.
    EXPECT_EQ(header.badge(Side::original)->name()->text(), "a.txt");
    runner->finishAll();
    EXPECT_EQ(header.badge(Side::original)->name()->text(), "b.txt");
    EXPECT_EQ(header.badge(Side::revised)->name()->text(), "a.txt");
}

// A PDF gone while shown, then text recognition turned: the comparison
// stays as it was read, and a line under the names says why.
TEST_F(DocumentHeaderTest, AFileThatCouldNotBeReadAgainIsNotedUnderTheNames) {
    Seams seams{.runner = runner};
    seams.services.readDocument = [](const QString& path, bool, std::stop_token) {
        const QString name = QFileInfo(path).fileName();
        // Existence is checked at each read, so deleting a file between two reads makes only the
        // later one fail. The recognition flag is ignored, so both settings give the same
        // document.
        if (!QFileInfo::exists(path))
            throw ReadError(QStringLiteral("Couldn’t open “%1”: there is no such file.").arg(name));
        return doc(name, SourceFormat::pdf, 1, false);
    };
    // A second model beside the fixture's own, because the reader has to be replaced before
    // construction. Both share the fixture's runner.
    AppModel pdfs(false, seams);
    pdfs.handleDrop({file("a.pdf", "x"), file("b.pdf", "y")});
    runner->finishAll();
    ASSERT_NE(pdfs.comparison(), nullptr);
    DocumentHeader header(&pdfs, pdfs.comparison());
    const auto turnRecognition = [&] {
        CompareOptions options = pdfs.options();
        options.useOCR = !options.useOCR;
        pdfs.setOptions(options);
        runner->finishAll();
    };
    // Removed only after the first comparison has arrived, so there is something to keep when the
    // second read fails.
    QFile::remove(dir.filePath("b.pdf"));
    turnRecognition();
    EXPECT_EQ(lines(header), "text.viewfinder orange Couldn’t read “b.pdf” again with OCR turned "
                             "off: the comparison shows both files as they were read before.");
    // This returns to the setting the kept comparison was read with, so the note goes although
    // b.pdf is still missing.
    turnRecognition();
    EXPECT_EQ(lines(header), "");
}

} // namespace
