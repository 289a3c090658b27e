#include "HandPdf.h"
#include "pdf/PDFReader.h"
#include "pdf/RecognizedPage.h"
#include "pdf/TextLayer.h"
#include "text-recognition/ocr/Recognizer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <variant>

using namespace vellumet;
using OCRKit::OCRLine;
using OCRKit::OCRWord;
using OCRKit::Rect;
using PDFReader::Band;
using PDFReader::Group;

namespace {

// A page of 600 by 800 points; lines 12 points high (0.015 of it) set 14
// points apart (0.0175).
const QRectF kPage(0, 0, 600, 800);

// A line recognized at `box` (fractions of the page, y up) in the layout's
// `block`, its words set evenly along it.
OCRLine seen(const char* text, Rect box, int block = -1, float confidence = 0.95f) {
    OCRLine l;
    l.text = QString::fromUtf8(text);
    l.box = box;
    l.block = block;
    l.confidence = confidence;
    const double unit = box.width / double(l.text.size());
    qsizetype at = 0;
    for (const QString& w : l.text.split(u' ')) {
        l.words.append(
            OCRWord{w,
                    {at, at + w.size()},
                    Rect{box.x + double(at) * unit, box.y, double(w.size()) * unit, box.height}});
        at += w.size() + 1;
    }
    return l;
}

// The paragraphs of recognized lines as "band: text".
QStringList paragraphs(const QList<OCRLine>& lines) {
    QStringList out;
    for (const Group& g :
         PDFReader::group(PDFReader::recognizedLines(lines, kPage), kPage.height(), kPage.y())) {
        const char* band = g.band == Band::header   ? "header"
                           : g.band == Band::footer ? "footer"
                                                    : "body";
        out.append(QString::fromLatin1(band) + QStringLiteral(": ") + g.text);
    }
    return out;
}

} // namespace

TEST(RecognizedPage, ColumnsReadOneAfterTheOther) {
    // The columns' rows lie at the same heights, as a two-column page sets
    // them; read row by row, each paragraph would take a line of the other.
    const QList<OCRLine> lines{
        seen("Annual review of suppliers", {0.1, 0.9, 0.8, 0.015}, 0),
        seen("Left column opens here", {0.1, 0.85, 0.38, 0.015}, 1),
        seen("Right column starts", {0.52, 0.85, 0.38, 0.015}, 2),
        seen("and goes on below", {0.1, 0.8325, 0.38, 0.015}, 1),
        seen("beside it and", {0.52, 0.8325, 0.38, 0.015}, 2),
        seen("to its end.", {0.1, 0.815, 0.2, 0.015}, 1),
        seen("finishes here.", {0.52, 0.815, 0.2, 0.015}, 2),
        seen("A closing note across both columns", {0.1, 0.75, 0.8, 0.015}, 3),
        seen("Supplier review 2026", {0.35, 0.02, 0.3, 0.015}, 4),
    };
    EXPECT_EQ(paragraphs(lines), (QStringList{
                                     "body: Annual review of suppliers",
                                     "body: Left column opens here and goes on below to its end.",
                                     "body: Right column starts beside it and finishes here.",
                                     "body: A closing note across both columns",
                                     "footer: Supplier review 2026",
                                 }));
    // The layout's blocks order the page, not the order they come in.
    QList<OCRLine> shuffled = lines;
    std::reverse(shuffled.begin(), shuffled.end());
    EXPECT_EQ(paragraphs(shuffled), paragraphs(lines));
}

TEST(RecognizedPage, TableColumnsRecognizedAsBlocksReadRowByRow) {
    // Narrow blocks side by side whose lines share rows are one table.
    const QList<OCRLine> lines{
        seen("LA-010", {0.1, 0.8, 0.1, 0.015}, 0),      seen("LB-077", {0.1, 0.78, 0.1, 0.015}, 0),
        seen("Lever arch", {0.3, 0.8, 0.15, 0.015}, 1), seen("Labels", {0.3, 0.78, 0.1, 0.015}, 1),
        seen("28.90", {0.6, 0.8, 0.08, 0.015}, 2),      seen("15.25", {0.6, 0.78, 0.08, 0.015}, 2),
    };
    EXPECT_EQ(paragraphs(lines),
              (QStringList{"body: LA-010 Lever arch 28.90", "body: LB-077 Labels 15.25"}));
}

TEST(RecognizedPage, TableRowIsOneParagraphInEveryScan) {
    // Rows of cells 16 points apart, under a paragraph: the gap between
    // rows (4 points) is below the text's paragraph spacing, so the rows
    // would run into one paragraph, or split wherever a scan moved a cell
    // by a pixel. Each scan moves the cells differently.
    struct Scan {
        const char* name;
        double shift[3]; // the rise of each column's cells, in page fractions
    };
    const Scan scans[] = {
        {"as drawn", {0, 0, 0}},
        {"cells a pixel apart", {0.001, -0.001, 0.0005}},
        {"cells the other way", {-0.001, 0.0012, -0.0008}},
    };
    for (const Scan& s : scans) {
        SCOPED_TRACE(s.name);
        QList<OCRLine> lines{seen("Items delivered in May", {0.1, 0.88, 0.4, 0.015})};
        const char* rows[][3] = {{"ST-266", "Stapler heavy duty", "19.75"},
                                 {"LA-010", "Lever arch files", "28.90"},
                                 {"Subtotal", "", "48.65"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (*rows[r][c])
                    lines.append(seen(rows[r][c],
                                      {0.1 + 0.3 * c, 0.84 - 0.02 * r + s.shift[c], 0.2, 0.015}));
        lines.append(seen("Payment is due within thirty days.", {0.1, 0.76, 0.6, 0.015}));
        EXPECT_EQ(paragraphs(lines), (QStringList{
                                         "body: Items delivered in May",
                                         "body: ST-266 Stapler heavy duty 19.75",
                                         "body: LA-010 Lever arch files 28.90",
                                         "body: Subtotal 48.65",
                                         "body: Payment is due within thirty days.",
                                     }));
    }
}

TEST(RecognizedPage, LinesNearABandEdgeGoWithTheirKind) {
    // A line of body text halfway down; the cases add lines at the band
    // edges. Centres are given as shares of the page height.
    struct Case {
        const char* name;
        QList<std::pair<const char*, double>> lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"a footer just above the edge",
         {{"Northfield Supplies Ltd", 0.0607}},
         {"body: Body text halfway", "footer: Northfield Supplies Ltd"}},
        {"the same footer just below it",
         {{"Northfield Supplies Ltd", 0.0602}},
         {"body: Body text halfway", "footer: Northfield Supplies Ltd"}},
        {"a footer of two lines across the edge",
         {{"Northfield Supplies Ltd", 0.0655}, {"VAT GB 123 456 789", 0.048}},
         {"body: Body text halfway", "footer: Northfield Supplies Ltd VAT GB 123 456 789"}},
        {"a header just below the edge",
         {{"Minutes of the committee", 0.9395}},
         {"header: Minutes of the committee", "body: Body text halfway"}},
        // Two scans of one page, a line two pixels higher in the second
        // (at 150 dpi): the band does not flip between them.
        {"a header two pixels above the edge",
         {{"Minutes of the committee", 0.9406}},
         {"header: Minutes of the committee", "body: Body text halfway"}},
        {"a title standing apart below the header band",
         {{"Annual report", 0.9293}, {"The year began", 0.9043}, {"with new orders.", 0.8868}},
         {"body: Annual report", "body: The year began with new orders.",
          "body: Body text halfway"}},
        {"the same title two pixels higher",
         {{"Annual report", 0.9304}, {"The year began", 0.9054}, {"with new orders.", 0.8879}},
         {"body: Annual report", "body: The year began with new orders.",
          "body: Body text halfway"}},
        {"text going on down to the edge",
         {{"the text goes on", 0.0945}, {"down to the foot", 0.077}, {"of the page", 0.0595}},
         {"body: Body text halfway", "body: the text goes on down to the foot of the page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<OCRLine> lines{seen("Body text halfway", {0.1, 0.5, 0.5, 0.015})};
        for (const auto& [text, centre] : c.lines)
            lines.append(seen(text, {0.1, centre - 0.0075, 0.5, 0.015}));
        EXPECT_EQ(paragraphs(lines), c.expected);
    }
}

TEST(RecognizedPage, FiguresSetApartAreReadInTheirRows) {
    // The layout takes a figure far right of its line, or printed in grey,
    // for a block of its own; read block after block it would come after
    // the text it stands beside. A narrow block that heads a column is no
    // such figure.
    struct Case {
        const char* name;
        QList<OCRLine> lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"figures beside two lines",
         {seen("The balance of your account is", {0.1, 0.8, 0.5, 0.015}, 0),
          seen("Deliveries this month:", {0.1, 0.75, 0.3, 0.015}, 1),
          seen("Please keep this statement.", {0.1, 0.7, 0.45, 0.015}, 2),
          seen("42.00 EUR", {0.75, 0.8, 0.1, 0.015}, 3), seen("9", {0.8, 0.75, 0.02, 0.015}, 4)},
         {"body: The balance of your account is 42.00 EUR", "body: Deliveries this month: 9",
          "body: Please keep this statement."}},
        {"a narrow heading over a column",
         {seen("Left column opens here", {0.1, 0.8, 0.38, 0.015}, 0),
          seen("and goes on below", {0.1, 0.7825, 0.38, 0.015}, 0),
          seen("Notes", {0.52, 0.8, 0.1, 0.015}, 1),
          seen("Right column text starts", {0.52, 0.7825, 0.38, 0.015}, 2),
          seen("and ends below.", {0.52, 0.765, 0.38, 0.015}, 2)},
         {"body: Left column opens here and goes on below", "body: Notes",
          "body: Right column text starts and ends below."}},
        {"a footer the layout cut in three",
         {seen("Body text halfway", {0.1, 0.5, 0.5, 0.015}, 0),
          seen("Ridgeway Print & Paper", {0.25, 0.04, 0.18, 0.015}, 1),
          seen("Registered in Linden", {0.45, 0.04, 0.17, 0.015}, 2),
          seen("Page 1 of 1", {0.64, 0.04, 0.08, 0.015}, 3)},
         {"body: Body text halfway",
          "footer: Ridgeway Print & Paper Registered in Linden Page 1 of 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paragraphs(c.lines), c.expected);
    }
}

TEST(RecognizedPage, ARowEndingShortEndsItsParagraph) {
    // A heading followed by its text at the text's own pitch, which a scan
    // puts a hair above or below the paragraph spacing; text fills every
    // line of a paragraph but its last. Lines of like width stay together.
    const QList<OCRLine> lines{
        seen("Item 3", {0.1, 0.8, 0.06, 0.015}),
        seen("Readers looking for a quick overview will find the", {0.1, 0.7825, 0.7, 0.015}),
        seen("summary tables particularly useful.", {0.1, 0.765, 0.5, 0.015}),
        seen("Anna Keller", {0.1, 0.7, 0.15, 0.015}),
        seen("Mill Lane 14", {0.1, 0.6825, 0.14, 0.015}),
    };
    EXPECT_EQ(paragraphs(lines),
              (QStringList{"body: Item 3",
                           "body: Readers looking for a quick overview will find the summary "
                           "tables particularly useful.",
                           "body: Anna Keller Mill Lane 14"}));
}

TEST(RecognizedPage, SpecksAreNoText) {
    // A word made a speck: shrunk to a dot of a third of a point.
    const auto speck = [](OCRLine line, qsizetype word) {
        const Rect& b = line.words[word].box;
        line.words[word].box = Rect{b.x, b.y, 0.0005, 0.0005};
        return line;
    };
    // A word squeezed to a sliver of a point and a half.
    const auto narrow = [](OCRLine line, qsizetype word) {
        Rect& b = line.words[word].box;
        b.width = 0.0025;
        return line;
    };
    const QList<OCRLine> lines{
        seen("Net amount due 48.65", {0.1, 0.8, 0.5, 0.015}),
        seen(".", {0.4, 0.7, 0.004, 0.003}),                        // a speck read as a full stop
        seen("-", {0.1, 0.6, 0.02, 0.015}, -1, 0.3f),               // a smudge read unsurely
        speck(seen("Total 48.65 .", {0.1, 0.5, 0.5, 0.015}), 2),    // a speck after the figure
        speck(seen("Invoice ‘ 22163", {0.1, 0.45, 0.5, 0.015}), 1), // a stray quote mark
        seen("- - -", {0.1, 0.4, 0.3, 0.015}, -1, 0.9f),            // a rule of dashes, read surely
        seen("Page 1 : 2", {0.1, 0.35, 0.3, 0.015}),                // a colon of the text's size
        // A separator dot read as a hyphen, its box as high as the line.
        narrow(seen("Minutes - approved 10.04.2026", {0.1, 0.3, 0.5, 0.015}), 1),
    };
    QStringList texts;
    for (const PDFReader::Line& l : PDFReader::recognizedLines(lines, kPage))
        texts.append(l.text);
    EXPECT_EQ(texts, (QStringList{"Net amount due 48.65", "Total 48.65", "Invoice 22163", "- - -",
                                  "Page 1 : 2", "Minutes approved 10.04.2026"}));
}

// --- Scans with a text layer of their own -----------------------------------

namespace {

// A page of `size` points covered by a scan (a grey picture of a few pixels,
// stretched over it), with `text` drawn over it: content stream operators
// between BT and ET, in Helvetica as /F1. `image` false leaves the scan out.
QByteArray scanWithText(const QByteArray& text, bool image = true) {
    const QByteArray pixels(64, char(0xF0));
    const QByteArray content =
        (image ? QByteArray("q 612 0 0 792 0 0 cm /Im Do Q\n") : QByteArray()) + "BT " + text +
        " ET";
    return handPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
        ">> /XObject << /Im 6 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Length 64 >>\nstream\n" +
            pixels + "\nendstream",
    });
}

// A line of text at `y` points up the page in type of `size` points.
QByteArray textLine(const char* text, int y, int size) {
    return "/F1 " + QByteArray::number(size) + " Tf 1 0 0 1 72 " + QByteArray::number(y) + " Tm (" +
           text + ") Tj ";
}

// "kind: text" for each block, then the notes.
QStringList describe(const ExtractedDocument& doc) {
    QStringList out;
    for (const Block& b : doc.blocks)
        out.append((b.kind == BlockKind::footer()   ? QStringLiteral("footer")
                    : b.kind == BlockKind::header() ? QStringLiteral("header")
                                                    : QStringLiteral("p")) +
                   (b.ocr ? QStringLiteral("*") : QString()) + QStringLiteral(": ") + b.text);
    out += doc.notes;
    return out;
}

// Stands in for the recognizer: reads one line on any whole page.
void readsOneLine(const OCRKit::ImageRequestHandler&, std::vector<OCRKit::OCRRequest>& requests) {
    const Rect box{0.1, 0.5, 0.6, 0.02};
    for (OCRKit::OCRRequest& r : requests) {
        if (auto* text = std::get_if<OCRKit::RecognizeTextRequest>(&r))
            text->results = QList<OCRKit::RecognizedTextObservation>{
                {box, {OCRKit::RecognizedText{QStringLiteral("The page as recognized"), 1, {}}}}};
        else if (auto* rects = std::get_if<OCRKit::DetectTextRectanglesRequest>(&r))
            rects->results = QList<Rect>{box};
    }
}

const QString kTurnOnNote =
    QStringLiteral("This PDF has no text layer (it looks scanned). Turn on OCR to read it.");

} // namespace

TEST(RecognizedPage, InvisibleTextIsARecognizersLayer) {
    const QByteArray line = textLine("The supplier shall keep all", 700, 11);
    for (const auto& [mode, invisible] :
         {std::pair{"3 Tr ", true}, {"7 Tr ", true}, {"0 Tr ", false}}) {
        const QByteArray pdf = scanWithText(mode + line);
        const std::optional<PDFReader::PageWords> page = PDFReader::TextLayer(pdf).page(0);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->invisible, invisible) << mode;
    }
}

TEST(RecognizedPage, ScrambledTextLayerReadsAsParagraphs) {
    // A recognizer places each word on its own, stretched to the width it
    // read, each line in the size of its print; the library takes the
    // stretches between words for columns and reads them down the page.
    const auto piece = [](const char* text, double x, double bottom, double height) {
        return PDFReader::Line{.text = QString::fromUtf8(text),
                               .rect = QRectF(x, bottom, 100, height)};
    };
    const QList<PDFReader::Line> scrambled{
        piece("The supplier shall", 72, 700, 11), piece("information", 72, 686, 10),
        piece("keep all", 180, 700, 11),          piece("this agreement", 72, 672, 12),
        piece("received under", 180, 686, 10),    piece("Payment is due", 72, 640, 10),
        piece("confidential.", 180, 672, 12),     piece("days of the", 72, 626, 11),
        piece("within thirty", 180, 640, 10),     piece("invoice date.", 180, 626, 11),
    };
    QStringList texts;
    for (const Group& g : PDFReader::group(PDFReader::recognizedLayer(scrambled, 792), 792, 0))
        texts.append(g.text);
    EXPECT_EQ(texts,
              (QStringList{"The supplier shall keep all information received under this agreement "
                           "confidential.",
                           "Payment is due within thirty days of the invoice date."}));
    // Read down its columns, a layer keeps the library's lines.
    const QList<PDFReader::Line> inOrder{scrambled[0], scrambled[2], scrambled[1], scrambled[4]};
    EXPECT_EQ(PDFReader::recognizedLayer(inOrder, 792), inOrder);
}

TEST(RecognizedPage, StampedPageLabelLeavesAScanScanned) {
    const QByteArray stamp = textLine("Page 1 of 3", 30, 10);
    const auto read = [](const QByteArray& pdf, bool ocr) {
        return describe(PDFReader::read(pdf, QStringLiteral("s.pdf"), ocr, &readsOneLine, 1));
    };
    EXPECT_EQ(read(scanWithText(stamp), false), QStringList{kTurnOnNote});
    EXPECT_EQ(read(scanWithText(stamp), true),
              (QStringList{"p*: The page as recognized",
                           "OCR: page 1 had no text layer (scanned) and was read with OCR. Check "
                           "changes on those pages against the original; OCR can misread "
                           "characters."}));
    // Without a scan under it, the label is the page's text.
    EXPECT_EQ(read(scanWithText(stamp, false), false), QStringList{"footer: Page 1 of 3"});
}
