#include "HandPdf.h"
#include "TestPrinters.h"
#include "base/Errors.h"
#include "compare/Comparer.h"
#include "pdf/Columns.h"
#include "pdf/DeclaredObjects.h"
#include "pdf/Faces.h"
#include "pdf/Hyphenation.h"
#include "pdf/PDFReader.h"
#include "pdf/RecognizedPage.h"
#include "text-recognition/ocr/Recognizer.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <optional>
#include <tuple>

namespace vellumet::PDFReader {

inline void PrintTo(Band b, std::ostream* os) {
    *os << (b == Band::header ? "header" : b == Band::footer ? "footer" : "body");
}

inline void PrintTo(const Group& g, std::ostream* os) {
    PrintTo(g.band, os);
    *os << ": " << g.text.toStdString();
}

inline void PrintTo(const Line& l, std::ostream* os) {
    *os << "Line(\"" << l.text.toStdString() << "\", " << l.rect.x() << ", " << l.rect.y() << ", "
        << l.rect.width() << ", " << l.rect.height() << ")";
}

} // namespace vellumet::PDFReader

using namespace vellumet;
using PDFReader::Band;
using PDFReader::Face;
using PDFReader::Group;
using PDFReader::Line;

namespace {

using OCRKit::Rect;

const QString kName = QStringLiteral("Scan.pdf");

// --- PDFs drawn for the tests ---------------------------------------------

// Text set at a baseline, in points from the page's top-left corner.
struct Text {
    double x;
    double baseline;
    QString text;
    int size = 10;
    bool bold = false;
};

struct TestPage {
    TestPage(QList<Text> texts = {}, QSizeF size = {612, 792}, QImage image = {})
        : texts(std::move(texts)), size(size), image(std::move(image)) {}

    QList<Text> texts;
    QSizeF size;
    QImage image; // drawn over the whole page when set
};

// `creator` is the application the file names as its maker.
QByteArray drawPdf(const QList<TestPage>& pages, const QString& creator = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(creator);
        writer.setResolution(72); // one unit is one point
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(pages.first().size, QPageSize::Point));
        QPainter painter(&writer);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const TestPage& page = pages[i];
            if (i > 0) {
                writer.setPageSize(QPageSize(page.size, QPageSize::Point));
                writer.newPage();
            }
            if (!page.image.isNull())
                painter.drawImage(QRectF(QPointF(0, 0), page.size), page.image);
            for (const Text& t : page.texts) {
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(t.size);
                font.setBold(t.bold);
                painter.setFont(font);
                painter.drawText(QPointF(t.x, t.baseline), t.text);
            }
        }
    }
    return bytes;
}

// A picture of printed text, as a scanner would deliver it: there is no text
// layer, only pixels.
QImage scannedImage() {
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(QPointF(100, 200), QStringLiteral("A scanned letter"));
    painter.drawText(QPointF(100, 240), QStringLiteral("with two lines of text"));
    return image;
}

TestPage scannedPage(QSizeF size = {612, 792}) {
    return TestPage{{}, size, scannedImage()};
}

// A one-page PDF with the given page box and a line of text on it.
QByteArray pageWithBox(const QByteArray& mediaBox) {
    const QByteArray content = "BT /F1 12 Tf 20 50 Td (Hello) Tj ET";
    return handPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
            " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

// A one-page PDF written by hand: `content` drawn with Helvetica as /F1 on a
// US Letter page whose dictionary also holds `pageEntries`.
QByteArray handPage(const QByteArray& content, const QByteArray& pageEntries = {}) {
    return handPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageEntries +
            " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

// The page of handPage() with its page dictionary compressed inside an
// object stream, as PDF 1.5 writers store objects, where no byte of the file
// spells the dictionary's keys.
QByteArray compressedPage(const QByteArray& content, const QByteArray& pageEntries) {
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageEntries +
                            " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>";
    const QByteArray header = "3 0 ";
    // qCompress gives a zlib stream after a four-byte length.
    const QByteArray packed = qCompress(header + page).mid(4);
    QByteArray out = "%PDF-1.5\n";
    QList<qsizetype> offsets(8, 0);
    const auto object = [&](int number, const QByteArray& body) {
        offsets[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(4, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                  "\nendstream");
    object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    object(6, "<< /Type /ObjStm /N 1 /First " + QByteArray::number(header.size()) +
                  " /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) +
                  " >>\nstream\n" + packed + "\nendstream");
    offsets[7] = out.size();
    // Cross-reference stream rows: type (1 byte), offset or stream (4), index (2).
    QByteArray rows;
    const auto row = [&](int type, qsizetype field, int index) {
        rows += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += char((field >> shift) & 0xFF);
        rows += char((index >> 8) & 0xFF);
        rows += char(index & 0xFF);
    };
    row(0, 0, 0xFFFF);
    row(1, offsets[1], 0);
    row(1, offsets[2], 0);
    row(2, 6, 0);
    for (int number = 4; number <= 7; ++number)
        row(1, offsets[number], 0);
    out += "7 0 obj\n<< /Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R /Length " +
           QByteArray::number(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    out += "startxref\n" + QByteArray::number(offsets[7]) + "\n%%EOF\n";
    return out;
}

// A grey picture placed on a hand-made page by the transformation in
// `placement` (the operands of "cm"), drawn directly or from inside a form.
struct PlacedImage {
    QImage pixels; // 8-bit grey
    QByteArray placement;
    bool inForm = false;
};

// A one-page PDF written by hand whose page of `box` points draws `images`,
// stored uncompressed as scanners' simplest files store them, and `content`.
QByteArray imagesPage(QSizeF box, const QList<PlacedImage>& images,
                      const QByteArray& content = {}) {
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        {}, // the page, once its images are numbered
        {}, // its content
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray drawing;
    QByteArray names;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage& grey = images[i].pixels;
        QByteArray data;
        for (int y = 0; y < grey.height(); ++y)
            data.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
        objects.append("<< /Type /XObject /Subtype /Image /Width " +
                       QByteArray::number(grey.width()) + " /Height " +
                       QByteArray::number(grey.height()) +
                       " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
                       QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
        QByteArray object = QByteArray::number(objects.size());
        if (images[i].inForm) {
            const QByteArray form = "/Im Do";
            objects.append("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << "
                           "/XObject << /Im " +
                           object + " 0 R >> >> /Length " + QByteArray::number(form.size()) +
                           " >>\nstream\n" + form + "\nendstream");
            object = QByteArray::number(objects.size());
        }
        const QByteArray name = "/X" + QByteArray::number(i);
        names += name + " " + object + " 0 R ";
        drawing += "q " + images[i].placement + " cm " + name + " Do Q\n";
    }
    drawing += content;
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(box.width()) +
                 " " + QByteArray::number(box.height()) + "] /Resources << /Font << /F1 5 0 R >> " +
                 "/XObject << " + names + ">> >> /Contents 4 0 R >>";
    objects[3] = "<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing +
                 "\nendstream";
    return handPdf(objects);
}

// A grey picture of `size` pixels that no resampling leaves as it is: each
// pixel differs from its neighbours.
QImage finePattern(QSize size) {
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            row[x] = uchar((x * 37 + y * 101 + (x * y) % 7 * 29) % 256);
    }
    return image;
}

// --- A recognizer for tests ------------------------------------------------

// A line the fake recognizer "sees" on a page image: box as fractions of the
// image, origin bottom-left.
struct Seen {
    QString text;
    Rect box;
    float confidence = 1;
    bool read = true; // false: text is seen there that no reading brings back
};

// What the recognizer was shown of an upright page image.
struct Shown {
    QSize size;
    QImage::Format format;
    QRgb corner; // the top-left pixel
    bool dark;   // some pixel is nearly black: something is drawn on it
    QImage image;
};

// Stands in for the engine: it reads `lines(image)` when asked for the
// whole image shown as `upright` says, sees text exactly there (so nothing is
// re-read), and reads nothing anywhere else; shown otherwise, the page reads
// as `asItLies`. It records what each image looks like as it lies and may
// be called from several threads at once.
class FakeRecognizer {
public:
    std::function<QList<Seen>(const QImage&)> lines = [](const QImage&) { return QList<Seen>{}; };
    // Thrown by every recognition when set.
    std::function<void()> fail;
    // Which way the page reads, what it reads as it lies when that is not
    // up, and which turn the recognizer sees in it.
    OCRKit::ImageOrientation upright = OCRKit::ImageOrientation::up;
    QList<Seen> asItLies;
    std::optional<int> turn;
    // Whether what it records keeps the images themselves.
    bool keepImages = false;

    OCRKit::OCRReader::Perform performer() {
        return [this](const OCRKit::ImageRequestHandler& h, std::vector<OCRKit::OCRRequest>& r) {
            perform(h, r);
        };
    }

    QList<Shown> images() const {
        std::lock_guard lock(mutex_);
        return images_;
    }

private:
    void perform(const OCRKit::ImageRequestHandler& handler,
                 std::vector<OCRKit::OCRRequest>& requests) {
        if (handler.orientation == OCRKit::ImageOrientation::up) {
            const QImage& image = handler.image;
            bool dark = false;
            for (int y = 0; y < image.height() && !dark; y += 2)
                for (int x = 0; x < image.width() && !dark; x += 2)
                    dark = qGray(image.pixel(x, y)) < 100;
            std::lock_guard lock(mutex_);
            images_.append({image.size(), image.format(), image.pixel(0, 0), dark,
                            keepImages ? image : QImage()});
        }
        if (fail)
            fail();
        const QList<Seen> seen = handler.orientation == upright ? lines(handler.image)
                                 : handler.orientation == OCRKit::ImageOrientation::up
                                     ? asItLies
                                     : QList<Seen>{};
        for (OCRKit::OCRRequest& request : requests) {
            if (auto* text = std::get_if<OCRKit::RecognizeTextRequest>(&request)) {
                QList<OCRKit::RecognizedTextObservation> found;
                if (text->regionOfInterest == Rect{0, 0, 1, 1})
                    for (const Seen& s : seen)
                        if (s.read)
                            found.append(
                                {s.box, {OCRKit::RecognizedText{s.text, s.confidence, {}}}});
                text->results = found;
            } else if (auto* rects = std::get_if<OCRKit::DetectTextRectanglesRequest>(&request)) {
                QList<Rect> boxes;
                for (const Seen& s : seen)
                    boxes.append(s.box);
                rects->results = boxes;
            } else if (auto* turned = std::get_if<OCRKit::DetectTextOrientationRequest>(&request)) {
                turned->results = turn;
            }
        }
    }

    mutable std::mutex mutex_;
    QList<Shown> images_;
};

// Reads with the fake recognizer standing in for the engine.
ExtractedDocument readWith(const QByteArray& bytes, FakeRecognizer& fake, bool ocr = true,
                           int threads = 1) {
    return PDFReader::read(bytes, kName, ocr, fake.performer(), threads);
}

// "page kind number: text", with "*" after the page when it was recognized.
QStringList describe(const ExtractedDocument& doc) {
    QStringList out;
    for (qsizetype i = 0; i < doc.blocks.size(); ++i) {
        const Block& b = doc.blocks[i];
        EXPECT_EQ(b.id, i);
        const char* kind = b.kind == BlockKind::header()      ? "header"
                           : b.kind == BlockKind::footer()    ? "footer"
                           : b.kind == BlockKind::paragraph() ? "p"
                                                              : "other";
        out.append(QStringLiteral("%1%2 %3 %4: %5")
                       .arg(b.page)
                       .arg(b.ocr ? "*" : "")
                       .arg(QString::fromLatin1(kind))
                       .arg(b.paragraph)
                       .arg(b.text));
    }
    return out;
}

QString readError(const std::function<void()>& f) {
    try {
        f();
    } catch (const ReadError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

const QString kRecognizedNote1 =
    QStringLiteral("OCR: page 1 had no text layer (scanned) and was read with OCR. Check changes "
                   "on those pages against the original; OCR can misread characters.");
const QString kTurnOnNote =
    QStringLiteral("This PDF has no text layer (it looks scanned). Turn on OCR to read it.");

// The two lines the fake recognizer reads on a scanned page.
QList<Seen> letterLines(const QImage&) {
    return {{"with two lines of text", {0.1, 0.760, 0.5, 0.015}},
            {"A scanned letter", {0.1, 0.778, 0.4, 0.015}}};
}

} // namespace

// --- Grouping lines into paragraphs ----------------------------------------

TEST(PdfGroup, JoinsSplitsAndBands) {
    // A line: text, left, bottom (y up), width and height in points.
    const auto L = [](const char* text, double y, double width = 400, double x = 72,
                      double height = 12) {
        return Line{QString::fromUtf8(text), QRectF(x, y, width, height)};
    };
    struct Case {
        const char* name;
        QList<Line> lines;
        QStringList groups; // "band: text"
        double pageHeight = 792;
    };
    const Case cases[] = {
        {"lines 14 points apart join",
         {L("first line of the paragraph", 700), L("and its second line", 686)},
         {"body: first line of the paragraph and its second line"}},
        {"a blank line between them splits",
         {L("first line of the paragraph", 700), L("after a blank line", 676)},
         {"body: first line of the paragraph", "body: after a blank line"}},
        {"a hyphenated word is mended",
         {L("a line ending in an exam-", 700), L("ple of joining", 686)},
         {"body: a line ending in an example of joining"}},
        {"a hyphen before a capital stays",
         {L("a line that names Jean-", 700), L("Luc as the author", 686)},
         {"body: a line that names Jean-Luc as the author"}},
        {"a hyphen after a digit belongs to the text",
         {L("a line about the year 2020-", 700), L("end of that year", 686)},
         {"body: a line about the year 2020-end of that year"}},
        {"a hyphen after a non-Latin letter before a lower-case one is mended",
         {L("une ligne coupée au mot \xC3\xA9-", 700), L("\xC3\xA9t\xC3\xA9 ici", 686)},
         {"body: une ligne coupée au mot \xC3\xA9\xC3\xA9t\xC3\xA9 ici"}},
        {"a lone hyphen is no word", {L("-", 700), L("dash", 686)}, {"body: - dash"}},
        {"a bullet begins an item",
         {L("Items:", 700, 100), L("\u2022 First item", 686, 200),
          L("\u2022 Second item", 672, 200)},
         {"body: Items:", "body: \u2022 First item", "body: \u2022 Second item"}},
        {"a letter begins an item after a short line",
         {L("a) The work must carry notices; or", 700, 250), L("b) Requiring preservation", 686)},
         {"body: a) The work must carry notices; or", "body: b) Requiring preservation"}},
        {"a dash goes on a line of running text",
         {L("the rule applies to all of the parties here", 700),
          L("\u2013 as noted \u2013 to heirs", 686)},
         {"body: the rule applies to all of the parties here \u2013 as noted \u2013 to heirs"}},
        {"markers read apart from their text join it",
         {L("First item text", 700, 300, 90), L("Second item text", 686, 300, 90),
          L("\u2013", 700, 8, 72), L("\u2013", 686, 8, 72)},
         {"body: \u2013\tFirst item text", "body: \u2013\tSecond item text"}},
        {"a marker alone on its line stays in its place",
         {L("what the program does. Copyright", 700), L("(C)", 686, 20)},
         {"body: what the program does. Copyright (C)"}},
        {"an initial after a full line that closes a sentence goes on",
         {L("The samples were taken on Monday and tested at once.", 700),
          L("E. coli was found in every sample.", 686)},
         {"body: The samples were taken on Monday and tested at once. E. coli was found in "
          "every sample."}},
        {"a number-dot opening that no list goes on is running text",
         {L("Der Termin ist verschoben worden, wie alle wissen.", 700),
          L("3. Oktober ist der neue Stichtag.", 686)},
         {"body: Der Termin ist verschoben worden, wie alle wissen. 3. Oktober ist der neue "
          "Stichtag."}},
        {"items whose list goes on begin after full lines",
         {L("1. The tenant pays the rent on the first day of the month.", 700),
          L("2. The landlord keeps the building in good repair.", 686)},
         {"body: 1. The tenant pays the rent on the first day of the month.",
          "body: 2. The landlord keeps the building in good repair."}},
        {"lines of a box drawn in asterisks are no items",
         {L("*  Covered Software is provided under this License on an  *", 700),
          L("*  as is basis, without warranty of any kind, either       *", 686),
          L("*  expressed or implied.                                   *", 672)},
         {"body: *  Covered Software is provided under this License on an  * *  as is basis, "
          "without warranty of any kind, either       * *  expressed or implied.                "
          "                   *"}},
        {"nor is a box's rule, wrapped after the side's last asterisk",
         {L("*  as is basis, without warranty of any kind, either       *", 700),
          L("*  expressed or implied.       * *", 686, 200), L("* *********************", 672)},
         {"body: *  as is basis, without warranty of any kind, either       * *  expressed or "
          "implied.       * * * *********************"}},
        {"a dash list goes on",
         {L("- the first item of the list.", 700, 200), L("- the second item.", 686, 150)},
         {"body: - the first item of the list.", "body: - the second item."}},
        {"a short line that closes a sentence ends the paragraph",
         {L("A full line of body text", 700), L("ends here.", 686, 100),
          L("The next paragraph starts", 672)},
         {"body: A full line of body text ends here.", "body: The next paragraph starts"}},
        {"a short line without closing punctuation does not",
         {L("A full line of body text", 700), L("ends here", 686, 100), L("and goes on", 672)},
         {"body: A full line of body text ends here and goes on"}},
        {"pieces of one line join",
         {L("left piece", 700, 100), L("right piece", 702, 100, 300)},
         {"body: left piece right piece"}},
        {"a jump back up the page starts a column",
         {L("bottom of the first column", 100), L("top of the second column", 700)},
         {"body: bottom of the first column", "body: top of the second column"}},
        {"a small step up joins",
         {L("a line of the paragraph", 700), L("set a little higher", 715)},
         {"body: a line of the paragraph set a little higher"}},
        {"header and footer bands",
         {L("Report title", 760), L("Body text", 400), L("Printed copy", 20)},
         {"header: Report title", "body: Body text", "footer: Printed copy"}},
        {"page numbers in the bands are left out",
         {L("iv", 760, 20), L("Body text", 400), L("Page 3 of 10", 20), L("- 3 -", 10)},
         {"body: Body text"}},
        {"a page number in the body stays",
         {L("Body text", 400), L("12", 386, 20)},
         {"body: Body text 12"}},
        {"running lines are headers and footers wherever they sit",
         {Line{.text = "Chapter 1", .rect = QRectF(72, 700, 100, 12), .running = true},
          L("Body text", 400),
          Line{.text = "Draft", .rect = QRectF(72, 100, 100, 12), .running = true}},
         {"header: Chapter 1", "body: Body text", "footer: Draft"}},
        {"a short line in another face ends the paragraph when the text goes on in its own",
         {Line{.text = "Heading",
               .rect = QRectF(72, 700, 100, 12),
               .face = Face::other,
               .lead = Face::other},
          Line{.text = "body text after",
               .rect = QRectF(72, 686, 400, 12),
               .face = Face::body,
               .lead = Face::body},
          Line{.text = "and more", .rect = QRectF(72, 672, 100, 12), .lead = Face::body}},
         {"body: Heading", "body: body text after and more"}},
        {"a short line in the text's face goes on",
         {Line{.text = "a last line",
               .rect = QRectF(72, 700, 100, 12),
               .face = Face::body,
               .lead = Face::body},
          Line{.text = "that goes on",
               .rect = QRectF(72, 686, 400, 12),
               .face = Face::body,
               .lead = Face::body}},
         {"body: a last line that goes on"}},
        {"a full line in another face goes on",
         {Line{.text = "A full line in another face",
               .rect = QRectF(72, 700, 400, 12),
               .face = Face::other,
               .lead = Face::other},
          Line{.text = "goes on",
               .rect = QRectF(72, 686, 400, 12),
               .face = Face::body,
               .lead = Face::body}},
         {"body: A full line in another face goes on"}},
        {"a short line in the text's face ends the paragraph before a line in a bold face",
         {Line{.text = "a last line",
               .rect = QRectF(72, 700, 100, 12),
               .face = Face::body,
               .lead = Face::body},
          Line{.text = "Heading",
               .rect = QRectF(72, 686, 100, 12),
               .face = Face::bold,
               .lead = Face::bold},
          Line{.text = "a last line",
               .rect = QRectF(72, 672, 100, 12),
               .face = Face::body,
               .lead = Face::body},
          Line{.text = "and code in it", .rect = QRectF(72, 658, 400, 12), .lead = Face::other}},
         {"body: a last line", "body: Heading", "body: a last line and code in it"}},
        {"a short line in another face goes on in another face",
         {Line{.text = "A short line",
               .rect = QRectF(72, 700, 100, 12),
               .face = Face::other,
               .lead = Face::other},
          Line{.text = "before code",
               .rect = QRectF(72, 686, 400, 12),
               .face = Face::other,
               .lead = Face::other}},
         {"body: A short line before code"}},
        {"a larger type ends the paragraph before and after it",
         {Line{.text = "body text before", .rect = QRectF(72, 718, 400, 12), .typeHeight = 12},
          Line{.text = "Heading", .rect = QRectF(72, 700, 100, 16), .typeHeight = 16},
          Line{.text = "body text after", .rect = QRectF(72, 686, 400, 12), .typeHeight = 12},
          Line{.text = "and more of it", .rect = QRectF(72, 672, 400, 12), .typeHeight = 12}},
         {"body: body text before", "body: Heading", "body: body text after and more of it"}},
        {"a header in the reading order splits the body around it",
         {L("body line one", 700), L("Running head", 760), L("body line two", 686)},
         {"body: body line one", "header: Running head", "body: body line two"}},
        {"lines without height take 12 points as the line height",
         {L("first", 700, 400, 72, 0), L("second", 690, 400, 72, 0), L("third", 685, 400, 72, 0)},
         {"body: first", "body: second third"}},
        {"a page without height measures the bands in points",
         {L("anything", 700)},
         {"header: anything"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const Group& g : PDFReader::group(c.lines, c.pageHeight, 0))
            got.append((g.band == Band::header   ? QStringLiteral("header: ")
                        : g.band == Band::footer ? QStringLiteral("footer: ")
                                                 : QStringLiteral("body: ")) +
                       g.text);
        EXPECT_EQ(got, c.groups);
    }
    EXPECT_TRUE(PDFReader::group({}, 792, 0).isEmpty());
}

// The groups of `lines` on a Letter page, one "band: text" each.
QStringList groupTexts(const QList<Line>& lines) {
    QStringList got;
    for (const Group& g : PDFReader::group(lines, 792, 0))
        got.append((g.band == Band::header   ? QStringLiteral("header: ")
                    : g.band == Band::footer ? QStringLiteral("footer: ")
                                             : QStringLiteral("body: ")) +
                   g.text);
    return got;
}

TEST(PdfGroup, FacesEndParagraphsOnlyAroundHeadingsAndBlocks) {
    // A line at `top` (y up, its box 14 points high, 14 apart at the text's
    // pitch as a word processor's boxes touch), `width` wide, wholly in
    // `face`.
    const auto L = [](const char* text, double top, double width, Face face) {
        return Line{.text = QString::fromUtf8(text),
                    .rect = QRectF(72, top - 14, width, 14),
                    .face = face,
                    .lead = face};
    };
    const Face B = Face::body, C = Face::fixed, Bold = Face::bold;
    struct Case {
        const char* name;
        QList<Line> lines;
        QStringList groups;
    };
    const Case cases[] = {
        {"a code word filling a line after a short line of text goes on",
         {L("The writer now reads tables and footnotes set by", 700, 400, B),
          L("others. This improves support for", 686, 200, B), L("multimarkdown.", 672, 100, C),
          L("Another paragraph starts here.", 658, 250, B)},
         {"body: The writer now reads tables and footnotes set by others. This improves support "
          "for multimarkdown.",
          "body: Another paragraph starts here."}},
        {"a code word alone on its line in the middle of a sentence goes on",
         {L("The engine is chosen with the option", 700, 260, B), L("--pdf-engine", 686, 90, C),
          L("for every run of the program.", 672, 400, B)},
         {"body: The engine is chosen with the option --pdf-engine for every run of the "
          "program."}},
        // Lines 14 points apart at the text's pitch, 20 around the blocks.
        {"a block of code set apart by space is a paragraph of its own",
         {L("Formats are given by options on the command line of the program.", 714, 400, B),
          L("Thus, to convert the file to another format, you could type:", 700, 400, B),
          L("pandoc -f markdown -t latex hello.txt", 680, 250, C),
          L("To convert it back, type the same with the formats swapped, as", 660, 400, B),
          L("the program reads either format and writes the other one back", 646, 400, B),
          L("again.", 632, 40, B)},
         {"body: Formats are given by options on the command line of the program. Thus, to "
          "convert the file to another format, you could type:",
          "body: pandoc -f markdown -t latex hello.txt",
          "body: To convert it back, type the same with the formats swapped, as the program "
          "reads either format and writes the other one back again."}},
        {"a term in code set apart by space ends before its description",
         {L("The extensions of a format are listed, with a sign for each saying", 714, 400, B),
          L("whether it is on; defaults are given.", 700, 330, B),
          L("--list-highlight-languages", 680, 170, C),
          L("List the supported languages for highlighting, one per line, as", 666, 400, B),
          L("the program knows them.", 652, 300, B)},
         {"body: The extensions of a format are listed, with a sign for each saying whether it "
          "is on; defaults are given.",
          "body: --list-highlight-languages",
          "body: List the supported languages for highlighting, one per line, as the program "
          "knows them."}},
        {"a term in code ends before its sentence, even one opening with code",
         {L("Otherwise file names are made from the hash of the contents.", 714, 400, B),
          L("--natbib", 692, 60, C),
          Line{.text = "Use natbib for citations in LaTeX output. This option is",
               .rect = QRectF(72, 664, 400, 14),
               .face = B,
               .lead = C},
          L("not for use with the citation processor.", 664, 280, B)},
         {"body: Otherwise file names are made from the hash of the contents.", "body: --natbib",
          "body: Use natbib for citations in LaTeX output. This option is not for use with the "
          "citation processor."}},
        {"a bold heading at the text's size after a short line stands apart",
         {L("the last line of a paragraph", 700, 200, B), L("Definitions", 686, 80, Bold),
          L("The terms used here are defined as follows.", 672, 400, B)},
         {"body: the last line of a paragraph", "body: Definitions",
          "body: The terms used here are defined as follows."}},
        {"a bold heading set apart by space after a full line stands apart",
         {L("The writers now read the man format, as the readers have done for", 714, 400, B),
          L("some years; the format is chosen with the option from now on.", 700, 400, B),
          L("Behavior changes", 680, 120, Bold),
          L("The option is now implemented in the writers, not the program.", 666, 400, B)},
         {"body: The writers now read the man format, as the readers have done for some years; "
          "the format is chosen with the option from now on.",
          "body: Behavior changes",
          "body: The option is now implemented in the writers, not the program."}},
        {"a bold heading set apart by space after a line in another face stands apart",
         {L("This layout is used for the first slide, which is made of", 714, 400, B),
          L("the metadata fields date, author and title, if they are there.", 700, 400,
            Face::other),
          L("Section Header", 680, 100, Bold),
          L("This layout is used for what the program calls the title slides.", 666, 400, B)},
         {"body: This layout is used for the first slide, which is made of the metadata fields "
          "date, author and title, if they are there.",
          "body: Section Header",
          "body: This layout is used for what the program calls the title slides."}},
        // Paragraphs three points further apart than the lines of one, under
        // the gap that ends a paragraph by itself: the pitch is the lines'.
        {"a bold heading spaced a little on a page of short paragraphs stands apart",
         {L("A paragraph of the page fills its line with the words it has and", 714, 400, B),
          L("ends on a short line.", 700, 150, B), L("Another short paragraph.", 683, 160, B),
          L("A third one, short too.", 666, 150, B),
          L("A last paragraph fills the width of the text as the first one does", 649, 400, B),
          L("Nesting", 629, 60, Bold),
          L("To ensure that content is nested, use the directive that nests it.", 615, 400, B)},
         {"body: A paragraph of the page fills its line with the words it has and ends on a "
          "short line.",
          "body: Another short paragraph.", "body: A third one, short too.",
          "body: A last paragraph fills the width of the text as the first one does",
          "body: Nesting",
          "body: To ensure that content is nested, use the directive that nests it."}},
        {"lines of code at the leading are one block, whatever they end or begin with",
         {L("Set these fields in your metadata, and the writer uses them", 714, 400, B),
          L("in the book:", 700, 90, B), L("ibooks:", 680, 50, C),
          L("- version: 1.3.4", 666, 110, C), L("- binding: true", 652, 100, C),
          L("The reader keeps them as they are given in the metadata of", 632, 400, B),
          L("the file.", 618, 60, B)},
         {"body: Set these fields in your metadata, and the writer uses them in the book:",
          "body: ibooks: - version: 1.3.4 - binding: true",
          "body: The reader keeps them as they are given in the metadata of the file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groupTexts(c.lines), c.groups);
    }
}

// --- Columns ----------------------------------------------------------------

TEST(PdfColumns, GutterThroughTheTextSplitsItTablesReadByRowsAndRaggedTextStays) {
    // A line of text at `left`, with its top at `top` (y up, 12 high).
    const auto L = [](QString text, double left, double top, double width = 220) {
        return Line{.text = std::move(text), .rect = QRectF(left, top - 12, width, 12)};
    };
    // Rows 14 points apart from the top down, read across both sides as the
    // library reads a page set in two columns at one leading: "a1 b1 a2 b2".
    const auto sideBySide = [&](int rows, double leftWidth = 220, double rightLeft = 320,
                                int rightRows = -1) {
        QList<Line> lines;
        for (int r = 0; r < rows; ++r) {
            lines.append(L(QStringLiteral("a%1").arg(r + 1), 72, 700 - 14.0 * r, leftWidth));
            if (rightRows < 0 || r < rightRows)
                lines.append(L(QStringLiteral("b%1").arg(r + 1), rightLeft, 700 - 14.0 * r));
        }
        return lines;
    };
    // A table of two columns whose cells start their rows together, `rows`
    // rows with a blank line between: the left cells `leftLines` lines, named
    // `left` and numbered on, the right ones likewise; the line numbered
    // `shortAt` of each cell is short.
    const auto twoColumns = [&](const char* left, int leftLines, const char* right, int rightLines,
                                int shortAt, int rows = 4) {
        QList<Line> lines;
        const int most = std::max(leftLines, rightLines);
        double top = 700;
        for (int row = 0; row < rows; ++row, top -= (most + 1) * 14.0)
            for (int k = 0; k < most; ++k)
                for (const auto& [name, count, x] :
                     {std::tuple{left, leftLines, 72.0}, std::tuple{right, rightLines, 320.0}})
                    if (k < count)
                        lines.append(
                            L(QString::fromUtf8(name) + QString::number(row * count + k + 1), x,
                              top - 14.0 * k, k == std::min(shortAt, count - 1) ? 120 : 220));
        return lines;
    };
    // Cells of two lines beside cells of three, each ending short.
    const QList<Line> table = twoColumns("c", 2, "d", 3, 2);
    // Such a table under the end of a left cell carried over from the page
    // before, its right cell ended there.
    QList<Line> carriedOver = twoColumns("c", 2, "d", 3, 2, 6);
    carriedOver.prepend(L(QStringLiteral("x1"), 72, 720, 120));
    // Cells that open with a short line, level on both sides.
    const QList<Line> shortOpenings = twoColumns("e", 3, "f", 3, 0);
    // The same with a right column of a word a cell, as wide as the left.
    const QList<Line> wordTable = [&] {
        QList<Line> lines;
        double top = 700;
        for (int row = 0; row < 5; ++row, top -= 2 * 14 + 14) {
            lines.append(L(QStringLiteral("c%1").arg(row * 2 + 1), 72, top));
            lines.append(L(QStringLiteral("c%1").arg(row * 2 + 2), 72, top - 14, 120));
            lines.append(L(QStringLiteral("w%1").arg(row + 1), 480, top, 60));
        }
        return lines;
    }();
    // Ragged text in one column: a gutter nowhere.
    const QList<Line> ragged = [&] {
        QList<Line> lines;
        const double widths[] = {468, 300, 440, 150, 460, 410, 200, 468, 380, 250};
        for (int r = 0; r < 10; ++r)
            lines.append(L(QStringLiteral("t%1").arg(r + 1), 72, 700 - 14.0 * r, widths[r]));
        return lines;
    }();
    // Terms beside their descriptions: a few narrow lines to the left.
    const QList<Line> terms = [&] {
        QList<Line> lines;
        for (int r = 0; r < 12; ++r) {
            if (r % 3 == 0)
                lines.append(L(QStringLiteral("term%1").arg(r / 3 + 1), 72, 700 - 14.0 * r, 60));
            lines.append(L(QStringLiteral("d%1").arg(r + 1), 160, 700 - 14.0 * r, 380));
        }
        return lines;
    }();
    QList<Line> titled = sideBySide(8);
    titled.prepend(L(QStringLiteral("Title over both"), 72, 740, 468));
    titled.append(L(QStringLiteral("Closing line under both"), 72, 560, 468));
    QList<Line> interrupted = sideBySide(8);
    interrupted.insert(8, L(QStringLiteral("A line across the middle"), 72, 650, 468));

    struct Case {
        const char* name;
        QList<Line> lines;
        PDFReader::Direction direction;
        // The texts in reading order, "+" before a line that begins a table's
        // cell, or "none" when no columns were found.
        QString order;
    };
    using PDFReader::Direction;
    const Case cases[] = {
        {"two columns read one after the other", sideBySide(6), Direction::leftToRight,
         "a1 a2 a3 a4 a5 a6 b1 b2 b3 b4 b5 b6"},
        {"a right-to-left page reads the right column first", sideBySide(6), Direction::rightToLeft,
         "b1 b2 b3 b4 b5 b6 a1 a2 a3 a4 a5 a6"},
        {"a shorter last column", sideBySide(8, 220, 320, 5), Direction::leftToRight,
         "a1 a2 a3 a4 a5 a6 a7 a8 b1 b2 b3 b4 b5"},
        {"a title above and a closing line below stay there", titled, Direction::leftToRight,
         "Title over both a1 a2 a3 a4 a5 a6 a7 a8 b1 b2 b3 b4 b5 b6 b7 b8 Closing line under "
         "both"},
        {"a line across the middle leaves no columns", interrupted, Direction::leftToRight, "none"},
        {"too few lines a side", sideBySide(3), Direction::leftToRight, "none"},
        {"a gutter narrower than a word space", sideBySide(6, 220, 294), Direction::leftToRight,
         "none"},
        // 10 points apart, over the 9.6 a gutter needs at these heights, but
        // edges set mid-step of the search, which alone finds 8.4.
        {"a gutter just wide enough, measured at the lines' edges", sideBySide(6, 220.5, 302.5),
         Direction::leftToRight, "a1 a2 a3 a4 a5 a6 b1 b2 b3 b4 b5 b6"},
        {"a table's cells start their rows together and read row by row", table,
         Direction::leftToRight,
         "+c1 c2 +d1 d2 d3 +c3 c4 +d4 d5 d6 +c5 c6 +d7 d8 d9 +c7 c8 +d10 d11 d12"},
        {"a right-to-left page reads a table's columns in their order", table,
         Direction::rightToLeft,
         "+c1 c2 +d1 d2 d3 +c3 c4 +d4 d5 d6 +c5 c6 +d7 d8 d9 +c7 c8 +d10 d11 d12"},
        {"a short line level with one beside it begins no row", shortOpenings,
         Direction::leftToRight,
         "+e1 e2 e3 +f1 f2 f3 +e4 e5 e6 +f4 f5 f6 +e7 e8 e9 +f7 f8 f9 +e10 e11 e12 +f10 f11 f12"},
        {"a table's column may hold a word a cell", wordTable, Direction::leftToRight,
         "+c1 c2 +w1 +c3 c4 +w2 +c5 c6 +w3 +c7 c8 +w4 +c9 c10 +w5"},
        {"a cell alone at the top is a row of its own", carriedOver, Direction::leftToRight,
         "+x1 +c1 c2 +d1 d2 d3 +c3 c4 +d4 d5 d6 +c5 c6 +d7 d8 d9 +c7 c8 +d10 d11 d12 +c9 c10 "
         "+d13 d14 d15 +c11 c12 +d16 d17 d18"},
        {"ragged text in one column", ragged, Direction::leftToRight, "none"},
        {"terms beside their descriptions", terms, Direction::leftToRight, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<Line>> ordered = PDFReader::inColumns(c.lines, 792, c.direction);
        QStringList texts;
        for (const Line& l : ordered.value_or(QList<Line>{}))
            texts.append((l.opens.value_or(false) ? QStringLiteral("+") : QString()) + l.text);
        EXPECT_EQ(ordered ? texts.join(u' ') : QStringLiteral("none"), c.order);
    }
}

TEST(PdfGroup, AParagraphGoesOnInTheNextColumnWhereItsSentenceDoes) {
    // The foot of a left column and the top of the right one, in reading order.
    const auto L = [](const char* text, double left, double top, double width = 220) {
        return Line{.text = QString::fromUtf8(text), .rect = QRectF(left, top - 12, width, 12)};
    };
    struct Case {
        const char* name;
        QList<Line> lines;
        QStringList groups;
    };
    const Case cases[] = {
        {"a full line without a stop goes on",
         {L("The fleet added seven vans in the", 72, 114),
          L("spring, replacing the oldest of", 72, 100),
          L("Diesel units on the city routes.", 320, 700, 100),
          L("Pallet traffic rose.", 320, 686, 120)},
         {"body: The fleet added seven vans in the spring, replacing the oldest of Diesel units "
          "on the city routes.",
          "body: Pallet traffic rose."}},
        {"a lower-case line goes on after a short line",
         {L("The fleet added seven vans in the", 72, 114), L("spring and", 72, 100, 80),
          L("replaced the oldest units.", 320, 700, 200)},
         {"body: The fleet added seven vans in the spring and replaced the oldest units."}},
        {"a closed sentence on a short line ends the paragraph",
         {L("The fleet added seven vans in the", 72, 114), L("spring.", 72, 100, 60),
          L("Pallet traffic rose in the autumn", 320, 700),
          L("as the grocery contract began.", 320, 686)},
         {"body: The fleet added seven vans in the spring.",
          "body: Pallet traffic rose in the autumn as the grocery contract began."}},
        {"an indented line starts a paragraph",
         {L("The fleet added seven vans in the", 72, 114),
          L("spring, replacing the oldest of", 72, 100),
          L("Pallet traffic rose in the autumn", 340, 700, 200),
          L("as the grocery contract began.", 320, 686)},
         {"body: The fleet added seven vans in the spring, replacing the oldest of",
          "body: Pallet traffic rose in the autumn as the grocery contract began."}},
        {"a jump back up the same column starts a new region",
         {L("bottom of the first region without a stop", 72, 100, 400),
          L("Top of the page again", 72, 700, 400)},
         {"body: bottom of the first region without a stop", "body: Top of the page again"}},
        {"a table's next cell starts beside the last line of the cell before",
         {L("The first cell runs over", 72, 700, 200), L("two lines", 72, 686, 80),
          L("The next cell", 320, 700, 120)},
         {"body: The first cell runs over two lines", "body: The next cell"}},
        // Rows at the leading: the second row cannot be told from a second
        // line of the first.
        {"cells of a word or two read on together",
         {L("Ryan Braun", 72, 700, 70), L("Russell Wilson", 72, 686, 80),
          L("Baseball", 200, 700, 60), L("Football", 200, 686, 60)},
         {"body: Ryan Braun Russell Wilson Baseball Football"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groupTexts(c.lines), c.groups);
    }
}

enum class Language { english, slovenian };

// A document of `count` words of running text in `language`, to stand
// around the lines a test joins.
QStringList runningText(Language language, int count) {
    const QStringList words =
        QString::fromUtf8(language == Language::english
                              ? "the tenant may ask for it and we shall agree to that with the "
                                "landlord from this day which is"
                              : "ob nastanku pogodbe je najemnik dolžan plačati najemnino in "
                                "stroške ki nastanejo zaradi uporabe stanovanja")
            .split(u' ');
    QStringList lines;
    QString line;
    for (int i = 0; i < count; ++i) {
        line += words[i % words.size()] + u' ';
        if (line.size() > 60)
            lines.append(std::exchange(line, QString()));
    }
    lines.append(line);
    return lines;
}

TEST(PdfDocumentWords, CountedAwayFromLineEndHyphens) {
    PDFReader::DocumentWords words;
    for (const char* line :
         {"An up-to-date Package, the package-", "manager's pack-", "age and a soft hyphen\u00AD",
          "ated word; Überall ex-", "ample, e-mail -- a-"})
        words.add(QString::fromUtf8(line));
    struct Case {
        const char* word;
        int count;
    };
    const Case cases[] = {
        {"package", 1},
        {"up", 1},
        {"to", 1},
        {"date", 1},
        {"up-to", 1},
        {"to-date", 1},
        {"up-to-date", 0}, // pairs only: a line-end hyphen breaks two words
        {"überall", 1},
        {"mail", 1},
        {"e-mail", 1},
        {"e", 1},
        // The pieces on either side of a line-end hyphen.
        {"manager", 0},
        {"age", 0},
        {"hyphen", 0},
        {"ated", 0},
        {"ex", 0},
        {"ample", 0},
        {"package-manager", 0},
        {"pack", 0},
        {"a", 1},
    };
    QStringList got;
    QStringList expected;
    for (const Case& c : cases) {
        got.append(QStringLiteral("%1 %2")
                       .arg(QString::fromUtf8(c.word))
                       .arg(words.count(QString::fromUtf8(c.word))));
        expected.append(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.word)).arg(c.count));
    }
    EXPECT_EQ(got, expected);
}

TEST(PdfDocumentWords, EnglishTextToldFromOtherLanguages) {
    const auto english = [](const QStringList& lines) {
        PDFReader::DocumentWords words;
        for (const QString& l : lines)
            words.add(l);
        return words.english();
    };
    EXPECT_TRUE(english(runningText(Language::english, 300)));
    EXPECT_FALSE(english(runningText(Language::slovenian, 300)));
    // Too few words to tell.
    EXPECT_TRUE(english(runningText(Language::slovenian, 100)));
    EXPECT_TRUE(english({}));
}

TEST(PdfGroup, HyphensAtLineEndsJudgedByTheDocumentFirst) {
    struct Case {
        const char* name;
        const char* line;
        const char* next;
        QStringList document; // the document's other lines
        const char* joined;
        PDFReader::Typesetter typesetter = PDFReader::Typesetter::unknown;
    };
    const QStringList english = runningText(Language::english, 300);
    const QStringList slovenian = runningText(Language::slovenian, 300);
    const auto with = [](QStringList lines, const QStringList& more) { return lines + more; };
    const Case cases[] = {
        // What the document says of its own words.
        {"a break of a word the document writes whole", "the pack-", "age is here",
         with(english, {"the package was sent"}), "the package is here"},
        {"a hyphen the document writes elsewhere", "in the pre-", "war years",
         with(english, {"the pre-war houses"}), "in the pre-war years"},
        {"the form the document writes more often wins", "send an e-", "mail to her",
         with(english, {"an email, an email and an e-mail"}), "send an email to her"},
        {"a compound inside a longer one", "up to the to-", "date list",
         with(english, {"an up-to-date copy"}), "up to the to-date list"},
        {"a break in text of another language", "ob na-", "stanku pogodbe",
         with(slovenian, {"je ob nastanku"}), "ob nastanku pogodbe"},
        {"a hyphen in text of another language", "za e-", "pošto", with(slovenian, {"po e-pošto"}),
         "za e-pošto"},
        // Nothing in the document: the lexicon, for English text only (a
        // compound it lists is below).
        {"the lexicon is not asked in another language", "a well-", "known fact", slovenian,
         "a wellknown fact"},
        {"a compound neither lists is read as a break", "in the pre-", "war years", english,
         "in the prewar years"},
        {"a prefix the lexicon lists as a noun", "the re-", "turn value", english,
         "the return value"},
        {"another", "the de-", "fault value", english, "the default value"},
        {"a fragment the lexicon would inflect", "the ver-", "sion number", english,
         "the version number"},
        {"a word no lexicon knows", "a zorb-", "quux value", english, "a zorbquux value"},
        {"a compound broken at one of its hyphens", "side-", "by-side layout", english,
         "side-by-side layout"},
        {"the same, its first hyphen on the line", "an up-to-", "date copy", english,
         "an up-to-date copy"},
        // The document's habit, where its words say nothing of this one.
        {"a print whose line-end hyphens are real keeps them", "the non-", "exclusive licence",
         with(english, {"a read-", "only copy", "the read-only flag", "an HTML-", "based page",
                        "HTML-based output"}),
         "the non-exclusive licence"},
        {"a typesetter that breaks words joins them", "the non-", "exclusive licence",
         with(english, {"the pack-", "age here", "the package", "a de-", "fault value",
                        "the default", "a read-", "only copy", "the read-only flag"}),
         "the nonexclusive licence"},
        {"an office suite's print keeps them unless it breaks a word", "the non-",
         "exclusive licence", english, "the non-exclusive licence",
         PDFReader::Typesetter::officeSuite},
        {"an office suite's print that breaks words joins them", "the non-", "exclusive licence",
         with(english, {"the docu-", "ment here", "the document"}), "the nonexclusive licence",
         PDFReader::Typesetter::officeSuite},
        // An office suite's print that breaks no word: its line-end hyphens
        // are its own, though it writes the words closed up elsewhere.
        {"an office suite's print writing a word both ways", "only read-", "only files",
         with(english, {"the non-", "breaking space", "the first-", "row style", "line-",
                        "numbering on", "a readonly copy", "a nonbreaking space",
                        "the firstrow style", "linenumbering off"}),
         "only read-only files", PDFReader::Typesetter::officeSuite},
        {"a break into two words shows no word broken", "the read-", "only flag",
         with(english, {"the pack-", "age here", "the package", "a readonly copy"}),
         "the read-only flag", PDFReader::Typesetter::officeSuite},
        {"an office suite's print that breaks words: its usage decides", "the read-", "only flag",
         with(english, {"the docu-", "ment here", "the document", "a readonly copy"}),
         "the readonly flag", PDFReader::Typesetter::officeSuite},
        // Hyphens no typesetter adds.
        {"a hyphen after digits", "a 32-", "bit value", english, "a 32-bit value"},
        {"a hyphen before digits", "in ISO-", "8859 text", english, "in ISO-8859 text"},
        {"a hyphen before a capital", "Jean-", "Luc wrote", english, "Jean-Luc wrote"},
        {"a suspended hyphen", "sub-", "and superscripts", english, "sub- and superscripts"},
        {"a dash", "a dash -", "then more", english, "a dash - then more"},
        {"a soft hyphen", "a com\u00AD", "pany", english, "a company"},
        {"a soft hyphen in a compound the document writes", "the pdf\u00AD", "engine",
         with(english, {"the pdf-engine option"}), "the pdfengine"},
    };
    const auto joined = [](const char* line, const char* next, const QStringList& document,
                           PDFReader::Typesetter typesetter = PDFReader::Typesetter::unknown) {
        // The document as the reader gathers it: every line, these two
        // among them.
        PDFReader::DocumentWords words;
        for (const QString& l : document + QStringList{line, next})
            words.add(l);
        words.settle(typesetter);
        const auto L = [](const char* text, double y) {
            return Line{QString::fromUtf8(text), QRectF(72, y, 400, 12)};
        };
        const QList<Group> groups = PDFReader::group({L(line, 700), L(next, 686)}, 792, 0,
                                                     PDFReader::PageNumbers::leftOut, words);
        return groups.size() == 1 ? groups[0].text : QStringLiteral("(not one paragraph)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joined(c.line, c.next, c.document, c.typesetter), QString::fromUtf8(c.joined));
    }
    if (!PDFReader::Lexicon::shared().isEmpty()) {
        EXPECT_EQ(joined("a well-", "known fact", english), "a well-known fact");
    }
    // Pieces of one line stand a space apart: a hyphen between them is
    // never a break.
    const QList<Group> pieces =
        PDFReader::group({Line{"sub-", QRectF(72, 700, 30, 12)},
                          Line{"and superscripts", QRectF(110, 701, 100, 12)}},
                         792, 0);
    EXPECT_EQ(pieces, (QList<Group>{{"sub- and superscripts", Band::body}}));
}

TEST(PdfGroup, ChineseAndJapaneseLinesGoOnWithNothingBetween) {
    // Chinese and Japanese break their lines between any two characters
    // and put no space between words; Korean spaces its words, but a word
    // processor may break a Korean word between syllables: the pieces
    // joined are then a word the document writes elsewhere. A Latin word at
    // either side of the break keeps the space.
    struct Case {
        const char* name;
        const char* line;
        const char* next;
        const char* joined;
    };
    const Case cases[] = {
        {"Japanese kana", "オプションのいずれかを使用", "します",
         "オプションのいずれかを使用します"},
        {"Chinese ideographs", "无法打开文件", "进行读取", "无法打开文件进行读取"},
        {"full-width punctuation", "再度実行してください。", "「導入」",
         "再度実行してください。「導入」"},
        {"a Latin word before the break", "インストール済みで upgrade", "がセット",
         "インストール済みで upgrade がセット"},
        {"Korean words", "패키지를 설치할", "수 없습니다", "패키지를 설치할 수 없습니다"},
        {"a Korean word the document writes whole", "옵션을 써야 합니", "다", "옵션을 써야 합니다"},
    };
    PDFReader::DocumentWords words;
    words.add(QString::fromUtf8("설정할 것이 없습니다. 다시 실행해야 합니다."));
    words.settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Group> groups =
            PDFReader::group({Line{QString::fromUtf8(c.line), QRectF(72, 700, 400, 12)},
                              Line{QString::fromUtf8(c.next), QRectF(72, 686, 400, 12)}},
                             792, 0, PDFReader::PageNumbers::leftOut, words);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].text, QString::fromUtf8(c.joined));
    }
}

TEST(PdfGroup, BandsAreMeasuredFromThePageBottom) {
    // The same line sits in the footer band of a page starting at 0 and in
    // the body of one whose box starts 100 points lower.
    const QList<Line> lines{{QStringLiteral("text"), QRectF(72, 20, 100, 12)}};
    EXPECT_EQ(PDFReader::group(lines, 792, 0),
              (QList<Group>{{QStringLiteral("text"), Band::footer}}));
    EXPECT_EQ(PDFReader::group(lines, 792, -100),
              (QList<Group>{{QStringLiteral("text"), Band::body}}));
}

TEST(PdfFaces, LinesMeasuredAgainstTheWidthsMostLettersHave) {
    // Text set at 0.5 type heights a letter; a bold face 10 % wider.
    using Letters = std::vector<PDFReader::LetterWidth>;
    const auto letters = [](const char* text, float width, Letters before = {}) {
        for (const char* c = text; *c; ++c)
            if (*c != ' ')
                before.push_back({.letter = char16_t(*c), .width = width});
        return before;
    };
    const auto line = [](Letters measured) {
        return Line{.text = QStringLiteral("-"), .letters = std::move(measured)};
    };
    const Letters kerned = [&] {
        auto l = letters("toward sources", 0.5f);
        l[0].width = 0.45f; // "To": one kerned letter among eight
        return l;
    }();
    QList<Line> lines{
        line(letters("the sources of a document are read", 0.5f)),
        line(letters("and their sources are read one after another", 0.5f)),
        line(letters("headings", 0.55f)),
        line(letters("read one after another at the text width", 0.5f, letters("sources", 0.55f))),
        line(kerned),
        line(letters("ah", 0.55f)),
        line(letters("xyz", 0.9f)),
        Line{.text = QStringLiteral("recognized")},
    };
    PDFReader::assignFaces({&lines});
    const std::pair<Face, Face> expected[] = {
        {Face::body, Face::body},       {Face::body, Face::body},
        {Face::bold, Face::bold},       {Face::unknown, Face::bold},
        {Face::body, Face::body},       {Face::unknown, Face::unknown},
        {Face::unknown, Face::unknown}, {Face::unknown, Face::unknown},
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::pair(lines[i].face, lines[i].lead), expected[i]) << "line " << i;
        EXPECT_TRUE(lines[i].letters.empty());
    }
}

TEST(PdfFaces, BoldWidensEveryLetterFixedPitchAndItalicDoNot) {
    // A text face's widths, in type heights, and the same letters set bold
    // (each 10 % wider), in a fixed pitch (all 0.6) and in italic (narrower).
    const std::pair<char16_t, float> text[] = {{u'i', 0.25f}, {u'l', 0.25f}, {u'm', 0.8f},
                                               {u'n', 0.5f},  {u'o', 0.5f},  {u'e', 0.45f},
                                               {u't', 0.3f},  {u'r', 0.35f}};
    const auto line = [&](const std::function<float(float)>& width) {
        Line l{.text = QStringLiteral("-")};
        for (const auto& [letter, w] : text)
            l.letters.push_back({.letter = letter, .width = width(w)});
        return l;
    };
    QList<Line> lines;
    for (int k = 0; k < 6; ++k)
        lines.append(line([](float w) { return w; }));
    lines.append(line([](float w) { return w * 1.1f; }));
    lines.append(line([](float) { return 0.6f; }));
    lines.append(line([](float w) { return w * 0.9f; }));
    PDFReader::assignFaces({&lines});
    EXPECT_EQ(lines[0].face, Face::body);
    EXPECT_EQ(lines[6].face, Face::bold);
    EXPECT_EQ(lines[7].face, Face::fixed) << "fixed pitch";
    EXPECT_EQ(lines[8].face, Face::other) << "italic";
}

// --- Recognized lines -------------------------------------------------------

TEST(PdfRecognizedLines, TopToBottomRowsJoinedLeftToRightInPagePoints) {
    const auto line = [](const char* text, Rect box) {
        OCRKit::OCRLine l;
        l.text = QString::fromUtf8(text);
        l.box = box;
        return l;
    };
    const QList<OCRKit::OCRLine> found{
        line("row two right", {0.6, 0.505, 0.3, 0.02}), // centre 0.005 above "row two left"
        line("row two left", {0.1, 0.500, 0.3, 0.02}),  line("top", {0.1, 0.800, 0.3, 0.02}),
        line("bottom", {0.5, 0.100, 0.2, 0.02}),        line("", {0.1, 0.900, 0.3, 0.02}),
        line("row three", {0.1, 0.480, 0.3, 0.02}), // 0.02 lower: a row of its own
    };
    const QList<Line> lines = PDFReader::recognizedLines(found, QRectF(0, 0, 600, 800));
    QStringList order;
    for (const Line& l : lines)
        order.append(l.text);
    EXPECT_EQ(order, (QStringList{"top", "row two left row two right", "row three", "bottom"}));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].rect, QRectF(60, 640, 180, 16));
    // A page box away from the origin shifts every line with it.
    EXPECT_EQ(PDFReader::recognizedLines({found[2]}, QRectF(10, 20, 600, 800)).first().rect,
              QRectF(70, 660, 180, 16));
}

TEST(PdfRecognizedLines, RowRuleThatIsNotTransitiveKeepsEveryLine) {
    // Each centre is within the row tolerance of its neighbours but not of
    // lines further away, so "same row" does not chain; the sort must still
    // return every line exactly once.
    QList<OCRKit::OCRLine> found;
    for (int i = 0; i < 200; ++i) {
        OCRKit::OCRLine l;
        l.text = QString::number(i);
        l.box = Rect{double((i * 37) % 101) / 101, 0.5 + 0.005 * ((i * 13) % 17), 0.01, 0.01};
        found.append(l);
    }
    const QList<Line> lines = PDFReader::recognizedLines(found, QRectF(0, 0, 100, 100));
    QStringList texts;
    for (const Line& l : lines)
        texts += l.text.split(u' ');
    texts.sort();
    QStringList want;
    for (int i = 0; i < 200; ++i)
        want.append(QString::number(i));
    want.sort();
    EXPECT_EQ(texts, want);
}

// --- Reading PDFs -----------------------------------------------------------

TEST(PdfReader, TextLayerBecomesHeadersParagraphsAndFooters) {
    const QByteArray bytes = drawPdf({
        {{
            {72, 30, "Quarterly report"},
            {72, 100, "The quarterly numbers below show an exam-"},
            {72, 114, "ple of the layout we expect to read back"},
            {72, 128, "in full."},
            {72, 142, "Next paragraph written by Jean-"},
            {72, 156, "Luc Picard for the period of 2020-"},
            {72, 170, "end and the year after that one too"},
            {72, 198, "After a blank line comes the third paragraph"},
            {72, 780, "Page 1"},
        }},
        {{
            {72, 30, "Quarterly report"},
            {72, 100, "Second page body text continues the numbering"},
            {72, 780, "Page 2"},
        }},
    });
    for (bool ocr : {false, true}) {
        SCOPED_TRACE(ocr ? "recognition on" : "recognition off");
        FakeRecognizer fake;
        const ExtractedDocument doc = readWith(bytes, fake, ocr);
        EXPECT_EQ(describe(doc),
                  (QStringList{
                      "1 header 1: Quarterly report",
                      "1 p 1: The quarterly numbers below show an example of the layout we "
                      "expect to read back in full.",
                      "1 p 2: Next paragraph written by Jean-Luc Picard for the period of "
                      "2020-end and the year after that one too",
                      "1 p 3: After a blank line comes the third paragraph",
                      "2 p 4: Second page body text continues the numbering",
                  }));
        EXPECT_EQ(doc.name, kName);
        EXPECT_EQ(doc.format, SourceFormat::pdf);
        EXPECT_EQ(doc.pageCount, 2);
        EXPECT_FALSE(doc.pageCountIsEstimate);
        EXPECT_TRUE(doc.ocrPages.isEmpty());
        EXPECT_TRUE(doc.notes.isEmpty());
        // Pages with a text layer are never drawn.
        EXPECT_TRUE(fake.images().isEmpty());
    }
}

// The blocks of `pages` read with recognition off, as describe() gives them.
QStringList textBlocks(const QList<TestPage>& pages) {
    FakeRecognizer fake;
    return describe(readWith(drawPdf(pages), fake, false));
}

TEST(PdfReader, LinesReadAsTheyWereTyped) {
    // Right-to-left lines are drawn in visual order and read back in
    // logical order, the typed text being the oracle: pdftotext gives the
    // same order of words but leaves mirrored brackets and "%99" as drawn.
    struct Case {
        const char* name;
        QList<Text> texts;
        QStringList blocks;
    };
    const Case cases[] = {
        {"Arabic, drawn in contextual forms",
         {{72, 100, "مرحبا بالعالم"}},
         {"1 p 1: مرحبا بالعالم"}},
        {"Hebrew", {{72, 100, "שלום עולם"}}, {"1 p 1: שלום עולם"}},
        {"Arabic with numbers and a Latin word",
         {{72, 100, "السعر 25 دولار PDF و 99%"}},
         {"1 p 1: السعر 25 دولار PDF و 99%"}},
        {"brackets around right-to-left words",
         {{72, 100, "(مرحبا) [שלום]"}},
         {"1 p 1: (مرحبا) [שלום]"}},
        {"a Hebrew word in a Latin line",
         {{72, 100, "The word שלום means peace"}},
         {"1 p 1: The word שלום means peace"}},
        {"marks on Arabic letters, some set apart as words of their own",
         {{72, 100, "الخيار %s يتطلّب مُعطى."}, {72, 130, "قصير جداً"}},
         {"1 p 1: الخيار %s يتطلّب مُعطى.", "1 p 2: قصير جداً"}},
        {"brackets around a placeholder among Arabic words",
         {{72, 100, "جلب %sب في %s (%sب/ث)"}},
         {"1 p 1: جلب %sب في %s (%sب/ث)"}},
        {"ligatures in the text",
         {{72, 100, "The \uFB01rst o\uFB00er \uFB02ows \uFB03 \uFB04 \uFB06"}},
         {"1 p 1: The first offer flows ffi ffl st"}},
        {"ligatures the font makes",
         {{72, 100, "office workflow fluffy"}},
         {"1 p 1: office workflow fluffy"}},
        {"a heading in larger type ends its paragraph",
         {{72, 100, "Scope of the work", 16},
          {72, 116, "The work covers the delivery of all goods", 10},
          {72, 128, "and their installation on the site.", 10}},
         {"1 p 1: Scope of the work",
          "1 p 2: The work covers the delivery of all goods and their installation on the site."}},
        {"a bold heading at the size of the text ends its paragraph",
         {{72, 100, "Delimiters", 10, true},
          {72, 112, "To mark variables and control structures in the template, either", 10},
          {72, 124, "dollar signs or curly braces", 10},
          {72, 136, "Templates", 10, true},
          {72, 148, "The templates set the structure of a standalone document, with", 10},
          {72, 160, "their delimiters, their variables and their control structures.", 10}},
         {"1 p 1: Delimiters",
          "1 p 2: To mark variables and control structures in the template, either dollar signs "
          "or curly braces",
          "1 p 3: Templates",
          "1 p 4: The templates set the structure of a standalone document, with their "
          "delimiters, their variables and their control structures."}},
        {"a raised note mark keeps its paragraph",
         {{72, 100, "A sentence with a note mark at its", 10},
          {245, 95, "12", 6},
          {72, 112, "end goes on in the next line", 10}},
         {"1 p 1: A sentence with a note mark at its 12 end goes on in the next line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textBlocks({TestPage{c.texts}}), c.blocks);
    }
}

// A glyph drawn by hand: the text its font maps it to, its advance, and how
// far it is shifted right of the pen and raised (marks are set over the
// letter drawn after them, with no advance of their own).
struct Glyph {
    QString text;
    double advance = 6;
    double shift = 0;
    double rise = 0;
};

Glyph mark(const char* text) {
    return Glyph{.text = QString::fromUtf8(text), .advance = 0, .shift = 1, .rise = 2};
}

// A one-page PDF drawing `content` in Helvetica whose glyphs read through
// the Unicode map `map`; `fontEntries` adds to the font's dictionary.
QByteArray helveticaPage(const QByteArray& content, const QByteArray& map,
                         const QByteArray& fontEntries = {}) {
    return handPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
        ">> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" + fontEntries +
            " /ToUnicode 6 0 R >>",
        "<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map + "\nendstream",
    });
}

// One page whose lines (30 points apart) are drawn glyph by glyph, left to
// right, in a font whose Unicode map gives each glyph its text: as
// LibreOffice writes right-to-left text, the characters typed, drawn in the
// order they show.
QByteArray glyphsPage(const QList<QList<Glyph>>& lines) {
    QStringList texts; // code 0x21 + i maps to texts[i]
    QByteArray content = "BT /F1 12 Tf\n";
    double y = 700;
    for (const QList<Glyph>& line : lines) {
        double x = 72;
        for (const Glyph& g : line) {
            qsizetype code = texts.indexOf(g.text);
            if (code < 0) {
                code = texts.size();
                texts.append(g.text);
            }
            content += "1 0 0 1 " + QByteArray::number(x + g.shift) + " " +
                       QByteArray::number(y + g.rise) + " Tm <" +
                       QByteArray::number(0x21 + code, 16) + "> Tj\n";
            x += g.advance;
        }
        y -= 30;
    }
    content += "ET";
    QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName "
                     "/Glyphs def 1 begincodespacerange <00> <FF> endcodespacerange " +
                     QByteArray::number(texts.size()) + " beginbfchar";
    QByteArray widths;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& t = texts[i];
        map += " <" + QByteArray::number(0x21 + i, 16) + "> <";
        for (const QChar c : t)
            map += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
        map += ">";
        double advance = 6;
        for (const QList<Glyph>& line : lines)
            for (const Glyph& g : line)
                if (g.text == t)
                    advance = g.advance;
        widths += " " + QByteArray::number(advance / 12 * 1000);
    }
    map += " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    return helveticaPage(content, map,
                         " /FirstChar 33 /LastChar " + QByteArray::number(0x20 + texts.size()) +
                             " /Widths [" + widths + " ]");
}

// The glyphs of `shown`, one per character, spaces a little narrower.
QList<Glyph> glyphs(const char* shown) {
    QList<Glyph> out;
    for (const QChar c : QString::fromUtf8(shown))
        out.append(Glyph{.text = c, .advance = c == u' ' ? 3.0 : 6.0});
    return out;
}

TEST(PdfReader, LatinSetAgainstHangulKeepsNoSpaceItsFontsLeaveBetween) {
    // A word processor sets a placeholder or a Latin word against the
    // Korean syllables after it, and the two fonts' side bearings leave
    // two thirds of a word space between them; a space typed there
    // measures a whole one, and a stop is followed by one whatever its
    // width. Lines are drawn glyph by glyph; "|" marks a gap of 2.3 points,
    // a space one of 3.5.
    const auto line = [](const char* shown) {
        QList<Glyph> out;
        double shift = 0;
        for (const QChar c : QString::fromUtf8(shown)) {
            if (c == u' ' || c == u'|') {
                shift += c == u' ' ? 3.5 : 2.3;
                continue;
            }
            out.append(Glyph{.text = c, .shift = shift});
        }
        return out;
    };
    FakeRecognizer fake;
    EXPECT_EQ(describe(readWith(glyphsPage({line("이 작업 후 %s|바이트의 디스크 공간이"),
                                            line("gnupg|를 설치했습니다.|다시 apt 에 대해")}),
                                fake, false)),
              (QStringList{"1 p 1: 이 작업 후 %s바이트의 디스크 공간이",
                           "1 p 2: gnupg를 설치했습니다. 다시 apt 에 대해"}));
}

TEST(PdfReader, LinesDrawnWithTheirTypedCharactersReadAsTyped) {
    // LibreOffice's PDFs hold, for each glyph of a right-to-left line drawn
    // left to right, the characters typed: brackets as typed though they
    // show mirrored, a lam-alef ligature as its two letters in reading
    // order, and a mark drawn before its letter, raised onto it. Lines
    // measured in such a file (Arabic messages of a package manager). A
    // paragraph's closing stop shows at the left of a right-to-left one,
    // and at the right of right-to-left words set in a left-to-right one.
    QList<Glyph> ligature = glyphs("رم");
    ligature.append(Glyph{.text = QString::fromUtf8("لأ")});
    ligature.append(glyphs("ا"));
    QList<Glyph> marked{mark("ً")};
    marked.append(glyphs("ادج ريصق"));
    QList<Glyph> tie{mark("ّ")};
    tie.append(glyphs("مت …c%s%"));
    const QList<QList<Glyph>> lines{
        glyphs("]لمعي["),
        ligature,
        marked,
        glyphs(")ث/بs%( s% يف بs% بلج"),
        // As many letters each way: the page's direction decides.
        tie,
        glyphs("םילקש 150 אוה ריחמה ,םלוע םולש."),
        glyphs("رالود 150 رعسلا ،ملاعلاب ابحرم."),
        glyphs(".םלוע םולש"),
        glyphs("the fee is 300 USD שדוחל."),
    };
    FakeRecognizer fake;
    EXPECT_EQ(describe(readWith(glyphsPage(lines), fake, false)),
              (QStringList{
                  "1 p 1: [يعمل]",
                  "1 p 2: الأمر",
                  "1 p 3: قصير جداً",
                  "1 p 4: جلب %sب في %s (%sب/ث)",
                  "1 p 5: %c%s… تمّ",
                  "1 p 6: שלום עולם, המחיר הוא 150 שקלים.",
                  "1 p 7: مرحبا بالعالم، السعر 150 دولار.",
                  "1 p 8: שלום עולם.",
                  "1 p 9: the fee is 300 USD לחודש.",
              }));
}

// A text layer may hold a soft hyphen where none was drawn inside a line:
// no letter there. (Where a line breaks at one it was the broken word's
// hyphen, mended as the line goes on.)
TEST(PdfReader, SoftHyphensInsideALineAreNoLetters) {
    FakeRecognizer fake;
    EXPECT_EQ(
        describe(readWith(glyphsPage({glyphs("Die Ver\u00ADsamm\u00ADlung tagt.")}), fake, false)),
        (QStringList{"1 p 1: Die Versammlung tagt."}));
}

// A one-page PDF drawing `content` in Helvetica whose Unicode map gives
// codes 1 to 4 to DEL (U+007F) and the C1 controls U+0080, U+0085 and U+009F,
// as fonts that map glyphs to control codes do.
QByteArray pageWithControlsMapped(const QByteArray& content) {
    const QByteArray map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Controls def "
        "1 begincodespacerange <00> <FF> endcodespacerange 4 beginbfchar <01> <007F> "
        "<02> <0080> <03> <0085> <04> <009F> endbfchar endcmap CMapName currentdict /CMap "
        "defineresource pop end end";
    return helveticaPage(content, map);
}

TEST(PdfReader, TextThatCannotBeSeenIsDropped) {
    // Helvetica maps no character to codes 1 to 8, as a font without a
    // Unicode map does: nothing readable is there.
    const QList<std::pair<const char*, QByteArray>> cases{
        {"control characters only",
         handPage("BT /F1 12 Tf 72 700 Td (\\001\\002\\003\\004\\010) Tj ET")},
        {"control characters among words",
         handPage("BT /F1 12 Tf 72 700 Td (Visible\\001\\002 words\\003 here) Tj ET")},
        {"DEL and C1 controls only",
         pageWithControlsMapped("BT /F1 12 Tf 72 700 Td (\\001\\002\\003\\004\\001\\002) Tj ET")},
        {"DEL and C1 controls among words",
         pageWithControlsMapped(
             "BT /F1 12 Tf 72 700 Td (Visible\\001\\002 words\\004 here) Tj ET")},
    };
    const QStringList expected[] = {
        {}, {"1 p 1: Visible words here"}, {}, {"1 p 1: Visible words here"}};
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        FakeRecognizer fake;
        EXPECT_EQ(describe(readWith(cases[i].second, fake, false)), expected[i]);
    }
}

TEST(PdfReader, CropBoxOutsideTheMediaBoxReadsTheMediaBox) {
    const QByteArray content = "BT /F1 12 Tf 72 700 Td (Text inside the media box) Tj ET";
    // The page's own words name the crop box: they are read as they stand.
    const QByteArray naming =
        "BT /F1 12 Tf 72 700 Td (Empty /CropBox and /MediaBox intersection) Tj ET";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text = QStringLiteral("Text inside the media box");
    };
    const Case cases[] = {
        {"crop box beside the page", handPage(content, "/CropBox [1000 1000 1200 1200]")},
        {"crop box on the page's page tree",
         QByteArray(handPage(content))
             .replace("/Count 1 >>", "/Count 1 /CropBox [-900 -900 -800 -800] >>")},
        {"crop box inside the media box", handPage(content, "/CropBox [0 0 612 792]")},
        {"crop box of no area", handPage(content, "/CropBox [100 100 100 100]")},
        {"text that names the crop box", handPage(naming, "/CropBox [1000 1000 1200 1200]"),
         QStringLiteral("Empty /CropBox and /MediaBox intersection")},
        {"page in a compressed object stream",
         compressedPage(content, "/CropBox [1000 1000 1200 1200]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        EXPECT_EQ(describe(readWith(c.bytes, fake, false)), QStringList{"1 p 1: " + c.text});
    }
}

TEST(PdfReader, RunningHeadsAndPageNumbersAreFolded) {
    // Pages of a manual: a head at 7 % from the top with the page number far
    // to its right, the chapter changing after four pages; a page number
    // alone at 7 % from the bottom; the same notice in the footer band.
    QList<TestPage> pages;
    QStringList expected;
    for (int p = 1; p <= 8; ++p) {
        const QString head = p <= 4 ? QStringLiteral("Chapter 1: Creating packages")
                                    : QStringLiteral("Chapter 2: Writing documentation");
        const QString body =
            QStringLiteral("Body text of the manual on page %1 goes here.").arg(QChar(u'a' + p));
        pages.append(TestPage{{{72, 60, head},
                               {520, 60, QString::number(p)},
                               {72, 150, body},
                               {300, 740, QString::number(p)},
                               {72, 780, "Company confidential"}}});
        if (p == 1 || p == 5)
            expected.append(
                QStringLiteral("%1 header %2: %3").arg(p).arg(p == 1 ? 1 : 2).arg(head));
        expected.append(QStringLiteral("%1 p %1: %2").arg(p).arg(body));
        if (p == 1)
            expected.append(QStringLiteral("1 footer 1: Company confidential"));
    }
    EXPECT_EQ(textBlocks(pages), expected);
}

TEST(PdfReader, RepeatsThatAreNoRunningHead) {
    // Chapters that open on a page of their own, lower than the other pages'
    // first lines, repeat "Chapter N" at one height on fewer than a quarter
    // of the pages; the first lines of the other pages start at one height
    // but do not repeat.
    QList<TestPage> pages;
    QStringList expected;
    for (int p = 1; p <= 13; ++p) {
        const bool opening = p % 5 == 1;
        const QString text =
            opening ? QStringLiteral("Chapter %1").arg(p / 5 + 1)
                    : QStringLiteral("Words of page %1 in the body.").arg(QChar(u'a' + p));
        pages.append(TestPage{{{72, opening ? 200.0 : 100.0, text}}});
        expected.append(QStringLiteral("%1 p %1: %2").arg(p).arg(text));
    }
    EXPECT_EQ(textBlocks(pages), expected);
}

TEST(PdfReader, RunningLinesStandApartFromTheText) {
    // Eight pages that differ only by a number somewhere. A running head
    // repeats and stands off the text, its page number or date changing; a
    // chapter heading opening every page repeats only with its number
    // ignored and sits below the margin; numbered lines of the text that
    // open each page in the margin change other numbers, or read as the
    // lines under them do; a page's only line is no head of anything; the
    // last line of a paragraph at each page's foot, above a "Page N"
    // footer, goes on from the line before it.
    const QString full = QStringLiteral("Body text of the chapter fills the line to its end");
    // A paragraph of two lines from `baseline` on, the second one the page's own.
    const auto paragraph = [&](int page, double baseline) {
        return QList<Text>{
            {72, baseline, full},
            {72, baseline + 14,
             QStringLiteral("and page %1 has words of its own.").arg(QChar(u'a' + page))}};
    };
    const auto paragraphText = [&](int page) {
        return full + QStringLiteral(" and page %1 has words of its own.").arg(QChar(u'a' + page));
    };
    const auto clause = [](int n) {
        return QStringLiteral("Clause %1: the supplier delivers %2 boxes each week.")
            .arg(n)
            .arg(n * 7 % 50 + 1);
    };
    const auto step = [](int page, int k) {
        return QStringLiteral("Step %1.%2: check the goods delivered that day.").arg(page).arg(k);
    };
    struct Case {
        const char* name;
        std::function<QList<Text>(int page)> texts;
        std::function<QStringList(int page)> blocks;
    };
    const Case cases[] = {
        {"a head in the margin with the page's number",
         [&](int p) {
             return QList<Text>{{72, 62, QStringLiteral("Draft %1 of the annual report").arg(p)}} +
                    paragraph(p, 100);
         },
         [&](int p) {
             return QStringList{
                 QStringLiteral("%1 header %1: Draft %1 of the annual report").arg(p),
                 QStringLiteral("%1 p %1: ").arg(p) + paragraphText(p)};
         }},
        {"a head in the margin with the day it was printed",
         [&](int p) {
             return QList<Text>{
                        {72, 62, QStringLiteral("Minutes of %1 March 2021").arg(2 * p + 1)}} +
                    paragraph(p, 100);
         },
         [&](int p) {
             return QStringList{
                 QStringLiteral("%1 header %1: Minutes of %2 March 2021").arg(p).arg(2 * p + 1),
                 QStringLiteral("%1 p %1: ").arg(p) + paragraphText(p)};
         }},
        {"a chapter heading opening every page",
         [&](int p) {
             return QList<Text>{{72, 90, QStringLiteral("Chapter %1").arg(p), 16}} +
                    paragraph(p, 130);
         },
         [&](int p) {
             return QStringList{QStringLiteral("%1 p %2: Chapter %1").arg(p).arg(2 * p - 1),
                                QStringLiteral("%1 p %2: ").arg(p).arg(2 * p) + paragraphText(p)};
         }},
        {"one line on every page",
         [](int p) {
             return QList<Text>{{72, 72, QStringLiteral("Potato %1").arg(p), 18}};
         },
         [](int p) { return QStringList{QStringLiteral("%1 p %1: Potato %1").arg(p)}; }},
        {"steps numbered by their page, the first of each page in the margin",
         [&](int p) {
             QList<Text> texts;
             for (int k = 1; k <= 5; ++k)
                 texts.append({72, 28 + 34.0 * k, step(p, k)});
             return texts;
         },
         [&](int p) {
             QStringList blocks;
             for (int k = 1; k <= 5; ++k)
                 blocks.append(QStringLiteral("%1 p %2: ").arg(p).arg(5 * (p - 1) + k) +
                               step(p, k));
             return blocks;
         }},
        {"numbered lines of the text, the first of each page in the margin",
         [&](int p) {
             QList<Text> texts;
             for (int k = 0; k < 20; ++k)
                 texts.append({72, 62 + 34.0 * k, clause(20 * (p - 1) + k)});
             return texts;
         },
         [&](int p) {
             QStringList blocks;
             for (int k = 0; k < 20; ++k)
                 blocks.append(QStringLiteral("%1 p %2: ").arg(p).arg(20 * (p - 1) + k + 1) +
                               clause(20 * (p - 1) + k));
             return blocks;
         }},
        {"a paragraph's last line above the footer",
         [&](int p) {
             return paragraph(p, 100) +
                    QList<Text>{
                        {72, 712, full},
                        {72, 726, full},
                        {72, 740, QStringLiteral("and item %1 of the list ends here.").arg(p)},
                        {280, 770, QStringLiteral("Page %1").arg(p)}};
         },
         [&](int p) {
             return QStringList{QStringLiteral("%1 p %2: ").arg(p).arg(2 * p - 1) +
                                    paragraphText(p),
                                QStringLiteral("%1 p %2: %3 %3 and item %1 of the list ends here.")
                                    .arg(p)
                                    .arg(2 * p)
                                    .arg(full)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TestPage> pages;
        QStringList expected;
        for (int p = 1; p <= 8; ++p) {
            pages.append(TestPage{c.texts(p)});
            expected += c.blocks(p);
        }
        EXPECT_EQ(textBlocks(pages), expected);
    }
}

TEST(PdfReader, ListMarkersKeptInParagraphs) {
    // Markers are text; an item at the top of a page never goes on the one
    // before, a label-like opening that begins no next item does.
    EXPECT_EQ(textBlocks({
                  TestPage{{{72, 100, "The conditions are these:"},
                            {72, 114, "\u2022 the first item"},
                            {72, 128, "\u2022 the second item"},
                            {72, 142, "1. A numbered item"},
                            {72, 700, "The last item runs to the foot of the page and"}}},
                  TestPage{{{72, 100, "\u2022 the item on the next page"}}},
              }),
              (QStringList{
                  "1 p 1: The conditions are these:",
                  "1 p 2: \u2022 the first item",
                  "1 p 3: \u2022 the second item",
                  "1 p 4: 1. A numbered item",
                  "1 p 5: The last item runs to the foot of the page and",
                  "2 p 6: \u2022 the item on the next page",
              }));
}

TEST(PdfReader, ParagraphsRunOverPageBreaks) {
    // The first page opens with a paragraph whose line sets the full width;
    // the rows of the paragraph at its foot and of the next page's first
    // follow, 14 points apart.
    const QString opening =
        QStringLiteral("An opening paragraph sets the width that full lines reach here.");
    const QString fullRows[] = {
        QStringLiteral("The licence is granted to every user of the work, whatever the"),
        QStringLiteral("form in which the work is held and shared by those who received it.")};
    const QString overleaf[] = {
        QStringLiteral("See the licence for the specific language governing permissions and"),
        QStringLiteral("limitations under it.")};
    struct Case {
        const char* name;
        QStringList endOfPage;
        QStringList nextPage;
        QStringList blocks; // after the opening paragraph
    };
    const Case cases[] = {
        {"a lower-case line goes on",
         {"The paragraph runs over the"},
         {"page break and ends here."},
         {"1 p 2: The paragraph runs over the page break and ends here."}},
        {"a word hyphenated at the break is mended",
         {"The paragraph gives an exam-"},
         {"ple of a word cut in two."},
         {"1 p 2: The paragraph gives an example of a word cut in two."}},
        {"a label-like opening at the top of the page goes on",
         {"The fee for the work set out in this schedule is due under Section 12"},
         {"(b) of the lease, as the parties agreed."},
         {"1 p 2: The fee for the work set out in this schedule is due under Section 12 (b) of "
          "the lease, as the parties agreed."}},
        {"the next item at the top of the page begins a paragraph",
         {"(a) the fee for the work set out in this schedule, which is due under"},
         {"(b) the deposit held by the agent."},
         {"1 p 2: (a) the fee for the work set out in this schedule, which is due under",
          "2 p 3: (b) the deposit held by the agent."}},
        {"a full line goes on in a number or a name",
         {"The fee for the work set out in this schedule is due under Section"},
         {"12.4 of the agreement."},
         {"1 p 2: The fee for the work set out in this schedule is due under Section 12.4 of the "
          "agreement."}},
        {"a closed sentence ends the paragraph",
         {"The paragraph ends here."},
         {"then another starts."},
         {"1 p 2: The paragraph ends here.", "2 p 3: then another starts."}},
        {"a capital after a short line starts a new paragraph",
         {"A title without a stop"},
         {"Next paragraph starts."},
         {"1 p 2: A title without a stop", "2 p 3: Next paragraph starts."}},
        {"a line that fills the width goes on whatever it ends in",
         {fullRows[0], fullRows[1]},
         {overleaf[0], overleaf[1]},
         {"1 p 2: " + fullRows[0] + ' ' + fullRows[1] + ' ' + overleaf[0] + ' ' + overleaf[1]}},
        {"a line with room left for the next word ends its paragraph",
         {fullRows[0], "form in which the work is held and shared by its users."},
         {overleaf[0], overleaf[1]},
         {"1 p 2: " + fullRows[0] + " form in which the work is held and shared by its users.",
          "2 p 3: " + overleaf[0] + ' ' + overleaf[1]}},
        {"a full row alone at the foot is a paragraph of its own",
         {fullRows[1]},
         {overleaf[0], overleaf[1]},
         {"1 p 2: " + fullRows[1], "2 p 3: " + overleaf[0] + ' ' + overleaf[1]}},
        {"a line indented overleaf starts a paragraph after a full line",
         {"The fee for the work set out in this schedule is due under Section"},
         {"	12.4 of the agreement, which the parties signed together", "on the first day."},
         {"1 p 2: The fee for the work set out in this schedule is due under Section",
          "2 p 3: 12.4 of the agreement, which the parties signed together on the first day."}},
        {"a single row overleaf is a paragraph of its own",
         {fullRows[0], fullRows[1]},
         {"See the notes that follow.", "", "", "Another paragraph starts on the page."},
         {"1 p 2: " + fullRows[0] + ' ' + fullRows[1], "2 p 3: See the notes that follow.",
          "2 p 4: Another paragraph starts on the page."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Text> first{{72, 660, opening}};
        for (qsizetype i = 0; i < c.endOfPage.size(); ++i)
            first.append({72, 700 - 14.0 * double(c.endOfPage.size() - 1 - i), c.endOfPage[i]});
        // A tab indents a line by a third of an inch.
        QList<Text> second;
        for (qsizetype i = 0; i < c.nextPage.size(); ++i)
            if (!c.nextPage[i].isEmpty()) {
                const bool indented = c.nextPage[i].startsWith(u'\t');
                second.append({indented ? 96.0 : 72.0, 100 + 14.0 * double(i),
                               indented ? c.nextPage[i].mid(1) : c.nextPage[i]});
            }
        EXPECT_EQ(textBlocks({TestPage{first}, TestPage{second}}),
                  QStringList{"1 p 1: " + opening} + c.blocks);
    }
}

TEST(PdfReader, AWordCarriedOverAPageIsMeasuredInItsOwnType) {
    // A line of capitals at a page's foot leaves a little less room than
    // the capital word that opens the next page takes: that word did not
    // fit, though the line's average character, spaces and commas among
    // them, would make room for as many letters.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    const QString full =
        QStringLiteral("APPLICABLE LAW. EXCEPT WHEN OTHERWISE STATED IN WRITING THE");
    const QString last = QStringLiteral("IMPLIED, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED");
    const QString overleaf[] = {QStringLiteral("WARRANTIES OF MERCHANTABILITY AND FITNESS"),
                                QStringLiteral("FOR A PURPOSE. THE RISK IS WITH YOU.")};
    const double right = 72 + metrics.horizontalAdvance(last) +
                         metrics.horizontalAdvance(QStringLiteral("WARRANTIES")) - 1;
    const QList<Text> foot{{right - metrics.horizontalAdvance(full), 672, full},
                           {right - metrics.horizontalAdvance(full), 686, full},
                           {72, 700, last}};
    const QList<Text> next{{72, 100, overleaf[0]}, {72, 114, overleaf[1]}};
    EXPECT_EQ(textBlocks({TestPage{foot}, TestPage{next}}),
              QStringList{"1 p 1: " + full + ' ' + full + ' ' + last + ' ' + overleaf[0] + ' ' +
                          overleaf[1]});
}

// A line set flush right at 540 points, as a right-to-left paragraph is.
Text flushRight(double baseline, const char* text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    const QString typed = QString::fromUtf8(text);
    return Text{540 - QFontMetricsF(font).horizontalAdvance(typed), baseline, typed};
}

TEST(PdfReader, RightToLeftParagraphsEndAtTheirLeft) {
    // Arabic lines set flush right at 540 points, as a right-to-left
    // paragraph is: short one-line paragraphs fill no measure however far
    // right they reach, so none runs on over the page break, while a full
    // line without a stop does.
    // No letters with a hamza: the text layer holds them decomposed.
    const char* full = "تعذر جلب بعض الملفات، ربما يمكنك محاولة تنفيذ التحديث او زيادة الخيار ثم";
    const char* shortOne = "فشل جلب الملف";
    const char* next = "فشل في الكتابة الى الملف";
    struct Case {
        const char* name;
        QList<Text> foot;
        QStringList blocks;
    };
    const QString F = QString::fromUtf8(full), S = QString::fromUtf8(shortOne),
                  N = QString::fromUtf8(next);
    // The next page opens with two rows of a paragraph, and a paragraph of
    // full lines further down sets the measure.
    const QList<Text> overleaf{flushRight(100, next), flushRight(114, next), flushRight(200, full),
                               flushRight(214, full)};
    const Case cases[] = {
        {"short paragraphs flush right at the foot stay",
         {flushRight(658, shortOne), flushRight(672, shortOne), flushRight(686, shortOne),
          flushRight(700, shortOne)},
         {"1 p 1: " + S + ' ' + S + ' ' + S + ' ' + S, "2 p 2: " + N + ' ' + N,
          "2 p 3: " + F + ' ' + F}},
        {"a full line at the foot goes on",
         {flushRight(686, full), flushRight(700, full)},
         {"1 p 1: " + F + ' ' + F + ' ' + N + ' ' + N, "2 p 2: " + F + ' ' + F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textBlocks({TestPage{c.foot}, TestPage{overleaf}}), c.blocks);
    }
}

TEST(PdfReader, AShortRightToLeftParagraphReadsFromTheRightWhateverItsLetters) {
    // Short Arabic messages naming Latin identifiers, each a paragraph set
    // flush right on a right-to-left page: most letters of some are Latin,
    // yet they read from their right end, their stops with them. The last,
    // a full line, sets the text's left edge.
    const char* lines[] = {
        "فشل في الكتابة الى الملف المطلوب",
        "تعذر بتر GBufferedInputStream.",
        "لا يمكن عمل قراءة خام في g_io_channel_read_line_string",
        "تعذر جلب بعض الملفات، ربما يمكنك محاولة تنفيذ التحديث او زيادة الخيار ثم إعادة "
        "المحاولة",
    };
    QList<Text> page;
    QStringList blocks;
    double baseline = 100;
    for (const char* line : lines) {
        page << flushRight(baseline, line);
        blocks << QStringLiteral("1 p %1: %2").arg(blocks.size() + 1).arg(QString::fromUtf8(line));
        baseline += 28;
    }
    EXPECT_EQ(textBlocks({TestPage{page}}), blocks);
}

TEST(PdfReader, MarksThatShowButAreNotInTheTextLayerAreReadBack) {
    // Writers of right-to-left messages set a right-to-left mark or an
    // isolate so that the punctuation among Latin placeholders shows where
    // it belongs; the text layer holds what shows, not the marks. Each
    // message is a paragraph set flush right, as a right-to-left paragraph
    // is; the last, a full line, sets the text's left edge. Lines whose
    // punctuation sits right without marks keep their reading.
    // No letters with a hamza: the text layer holds them decomposed.
    const char* full = "تعذر جلب بعض الملفات، ربما يمكنك محاولة تنفيذ التحديث او زيادة الخيار ثم "
                       "المحاولة";
    struct Case {
        const char* name;
        const char* typed;
        const char* read;
    };
    const Case cases[] = {
        {"a mark after a quoted placeholder", "فشل عند فتح الملف '%s'\u200f: %s",
         "فشل عند فتح الملف '%s': %s"},
        {"a mark before a bracketed placeholder", "فشلت القراءة من الانبوب الابن \u200f(%s)",
         "فشلت القراءة من الانبوب الابن (%s)"},
        {"an isolate around Latin punctuation", "محرف غير صالح بعد \u2066'</'; '%s'\u2069 ربما",
         "محرف غير صالح بعد '</'; '%s' ربما"},
        {"no marks: a placeholder and its colon", "فشل عند فتح الملف %s: %s",
         "فشل عند فتح الملف %s: %s"},
        {"no marks: a Latin name in brackets", "ترويسة (Content-Length) غير صالحة",
         "ترويسة (Content-Length) غير صالحة"},
    };
    QList<Text> page;
    QStringList blocks;
    double baseline = 100;
    for (const Case& c : cases) {
        page << flushRight(baseline, c.typed);
        blocks
            << QStringLiteral("1 p %1: %2").arg(blocks.size() + 1).arg(QString::fromUtf8(c.read));
        baseline += 28;
    }
    page << flushRight(baseline, full);
    blocks << QStringLiteral("1 p %1: %2").arg(blocks.size() + 1).arg(QString::fromUtf8(full));
    EXPECT_EQ(textBlocks({TestPage{page}}), blocks);
}

TEST(PdfReader, LatinLinesSetAsRightToLeftParagraphsReadFromTheRight) {
    // A right-to-left document's untranslated messages: right-to-left
    // paragraphs of Latin letters only, set flush right, drawn as a word
    // processor lays them out (the neutrals at their ends follow the
    // paragraph). They read from the right where that sets their
    // punctuation right; a line whose reading is sound either way stays as
    // drawn. A single flush-right line under left-aligned text (a contents
    // entry's leaders) is left-to-right text.
    const char* full = "A full line of the text that sets the left edge of the page text.";
    const QList<Text> messages{
        flushRight(100, "s> already specified%<"),
        flushRight(128, ".strict was specified; exiting--"),
        flushRight(156, "The key within the schema"),
        flushRight(184, "s requires an argument%"),
        {72, 212, full},
    };
    const QStringList read{"1 p 1: <%s> already specified",
                           "1 p 2: --strict was specified; exiting.",
                           "1 p 3: The key within the schema", "1 p 4: s requires an argument%",
                           QStringLiteral("1 p 5: ") + full};
    EXPECT_EQ(textBlocks({TestPage{messages}}), read);

    QList<Text> contents;
    for (int k = 0; k < 4; ++k)
        contents.append({72, 100 + 14.0 * k, full});
    contents.append(flushRight(156, ". . . . . . . . 16"));
    EXPECT_EQ(textBlocks({TestPage{contents}}).last(),
              "1 p 1: " + QStringList(4, full).join(u' ') + " . . . . . . . . 16");
}

TEST(PdfReader, APlaceholderWrappedOntoARowOfItsOwnReadsWithItsParagraph) {
    // A right-to-left paragraph whose last row holds only a quoted
    // placeholder: a word processor draws it "'s%'" at the right (its
    // neutrals follow the paragraph), and it reads "'%s'" as the end of its
    // paragraph. A Latin line under a right-to-left one, begun at the left,
    // reads as drawn.
    const char* first = "يحتوي ملف المفتاح على ترميز غير مدعوم في السطر الاول من الملف";
    const QList<Text> page{flushRight(100, first), flushRight(114, "'s%'"), flushRight(200, first),
                           Text{72, 214, "Transliteration:"}};
    const QString F = QString::fromUtf8(first);
    EXPECT_EQ(textBlocks({TestPage{page}}),
              QStringList({"1 p 1: " + F + " '%s'", "1 p 2: " + F + " Transliteration:"}));
}

// The lines a typesetter makes of `paragraph` at `width` characters: each
// word that does not fit is broken where it fits, after one of its break
// marks ("|", printed as a hyphen) or after one of its own hyphens.
QStringList typeset(const QString& paragraph, qsizetype width, int& breaks) {
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(u' ')) {
        const QString plain = QString(word).remove(u'|');
        const QString space = line.isEmpty() ? QString() : QStringLiteral(" ");
        if (line.size() + space.size() + plain.size() <= width) {
            line += space + plain;
            continue;
        }
        QString head;
        QString rest = plain;
        for (qsizetype k = 0; k < word.size(); ++k) {
            if (word[k] != u'|' && word[k] != u'-')
                continue;
            const QString before = word.left(k + 1).remove(u'|');
            const QString piece = word[k] == u'|' ? before + u'-' : before;
            if (line.size() + space.size() + piece.size() > width)
                break;
            head = piece;
            rest = word.mid(k + 1).remove(u'|');
        }
        if (!head.isEmpty()) {
            lines.append(line + space + head);
            ++breaks;
        } else {
            lines.append(line);
        }
        line = rest;
    }
    lines.append(line);
    return lines;
}

TEST(PdfReader, ParagraphsSetAtTwoWidthsReadAlike) {
    // The same paragraphs printed at two widths break different words at
    // line ends; both read as the text was written, typesetters' hyphens
    // mended and the text's own kept, whichever words break.
    const QStringList filler =
        QStringLiteral("the tenant may ask for it and we shall agree to that soon").split(u' ');
    const QStringList broken = {"in|for|ma|tion", "pack|age",    "de|fault", "re|turn",
                                "ver|sion",       "char|ac|ter", "meth|ods", "ex|am|ple",
                                "pre-war",        "well-known",  "32-bit",   "up-to-date"};
    QStringList paragraphs;
    unsigned seed = 7;
    for (int p = 0; p < 16; ++p) {
        QStringList words;
        for (int w = 0; w < 30; ++w) {
            seed = seed * 1103515245 + 12345;
            const unsigned pick = seed >> 16;
            words.append(pick % 5 < 2 ? filler[pick % filler.size()]
                                      : broken[pick % broken.size()]);
        }
        paragraphs.append(words.join(u' ') + u'.');
    }
    // Pages end in their upper half, so no paragraph runs on over a page
    // break: the words of one page still decide the hyphens of another.
    const double pageEnd = 380;
    const auto read = [&](qsizetype width, int& breaks) {
        QList<TestPage> pages{TestPage{}};
        double y = 72;
        for (const QString& paragraph : paragraphs) {
            const QStringList lines = typeset(paragraph, width, breaks);
            if (y + 14.0 * double(lines.size()) > pageEnd) {
                pages.append(TestPage{});
                y = 72;
            }
            for (const QString& line : lines) {
                pages.last().texts.append({72, y, line});
                y += 14;
            }
            y += 14;
        }
        FakeRecognizer fake;
        QStringList texts;
        for (const Block& b : readWith(drawPdf(pages), fake, false).blocks)
            texts.append(b.text);
        return texts;
    };
    QStringList written;
    for (const QString& paragraph : paragraphs)
        written.append(QString(paragraph).remove(u'|'));
    int narrowBreaks = 0;
    int wideBreaks = 0;
    EXPECT_EQ(read(47, narrowBreaks), written);
    EXPECT_EQ(read(62, wideBreaks), written);
    // Enough words broken either way for the reading to show.
    EXPECT_GE(narrowBreaks, 10);
    EXPECT_GE(wideBreaks, 10);
}

TEST(PdfReader, ATablesCellsReadRowByRowEachAParagraph) {
    // A table of messages and their translations, as a word processor
    // prints it: cells of one or two lines, the rows apart, the right
    // column's cells often a single line level with the left one's first,
    // and a cell of two sentences on lines of their own.
    const QStringList left[] = {
        {"Invalid working directory: %s"},
        {"Key file contains escape character", "at end of line"},
        {"Key file does not have group '%s'"},
        {"Key file contains invalid escape", "sequence '%s'"},
        {"The operation was cancelled"},
        {"-?, --help Show this help message.", "--version Show the version."},
    };
    const QStringList right[] = {
        {"Dossier de travail non valide : %s"},
        {"Le fichier de clés contient un caractère", "d’échappement en fin de ligne"},
        {"Le fichier de clés n’a pas de groupe '%s'"},
        {"Le fichier de clés contient une séquence", "d’échappement non valide '%s'"},
        {"L’opération a été annulée"},
        {"-?, --help Afficher cette aide.", "--version Afficher la version."},
    };
    QList<Text> texts;
    QStringList expected;
    double top = 100;
    for (int row = 0; row < 6; ++row) {
        for (qsizetype k = 0; k < left[row].size(); ++k)
            texts.append({72, top + 14.0 * double(k), left[row][k]});
        for (qsizetype k = 0; k < right[row].size(); ++k)
            texts.append({320, top + 14.0 * double(k), right[row][k]});
        expected.append(QStringLiteral("1 p %1: %2").arg(2 * row + 1).arg(left[row].join(u' ')));
        expected.append(QStringLiteral("1 p %1: %2").arg(2 * row + 2).arg(right[row].join(u' ')));
        top += 14.0 * double(std::max(left[row].size(), right[row].size())) + 12;
    }
    EXPECT_EQ(textBlocks({TestPage{texts}}), expected);
}

TEST(PdfReader, ATablesRowCutByThePageBreakGoesOnCellByCell) {
    // A table of messages and their translations over two pages, each cell
    // two full lines and a short one, the last row on the first page cut by
    // its foot as a word processor cuts it: the cells that go on overleaf
    // had no room for their next word, and one that ended leaves nothing
    // there.
    const auto cell = [](bool english, int row) {
        return english ? QStringList{QStringLiteral("Message number %1 is long enough").arg(row),
                                     QStringLiteral("that it runs on over the whole width of"),
                                     QStringLiteral("its cell.")}
                       : QStringList{QStringLiteral("Le message numéro %1 est assez long").arg(row),
                                     QStringLiteral("pour courir sur toute la largeur de sa"),
                                     QStringLiteral("cellule.")};
    };
    struct Case {
        const char* name;
        // How many lines of the last row's left and right cells the first
        // page holds.
        int leftOnFirst;
        int rightOnFirst;
    };
    const Case cases[] = {
        {"both cells cut go on", 2, 2},
        {"a left cell cut goes on, the right one ended", 1, 3},
        {"a row that ended at the foot leaves the next one be", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Text> pages[2];
        QStringList expected;
        int page = 0;
        double top = 100;
        for (int row = 1; row <= 20; ++row) {
            const QStringList en = cell(true, row), fr = cell(false, row);
            const bool cut = row == 12;
            for (int k = 0; k < 3; ++k) {
                for (const auto& [lines, x, onFirst] :
                     {std::tuple{en, 72.0, c.leftOnFirst}, std::tuple{fr, 320.0, c.rightOnFirst}}) {
                    if (cut && k >= onFirst)
                        pages[1].append({x, 80 + 14.0 * (k - onFirst), lines[k]});
                    else
                        pages[page].append({x, top + 14.0 * k, lines[k]});
                }
            }
            for (const QStringList& text : {en, fr})
                expected.append(QStringLiteral("%1 p %2: %3")
                                    .arg(page + 1)
                                    .arg(expected.size() + 1)
                                    .arg(text.join(u' ')));
            top += 3 * 14 + 12;
            if (cut) {
                // Overleaf, the rest of the cut row at the top of the page.
                page = 1;
                top = 80 + 14.0 * (3 - std::min(c.leftOnFirst, c.rightOnFirst)) + 12;
            }
        }
        EXPECT_EQ(textBlocks({TestPage{pages[0]}, TestPage{pages[1]}}), expected);
    }
}

TEST(PdfReader, AnOfficeSuitesPrintKeepsItsLineEndHyphens) {
    // An office suite breaks no word unless a paragraph asks it to: where
    // the document says nothing of a line-end hyphen, its print keeps it.
    const QList<TestPage> page{TestPage{{
        {72, 100, "Each contributor grants you a world-wide, royalty-free, non-"},
        {72, 114, "exclusive licence to use, copy and share the work as it is."},
    }}};
    const auto read = [&](const char* creator) {
        FakeRecognizer fake;
        const QList<Block> blocks =
            readWith(drawPdf(page, QString::fromUtf8(creator)), fake, false).blocks;
        return blocks.size() == 1 ? blocks[0].text : QStringLiteral("(not one paragraph)");
    };
    const QString kept = "Each contributor grants you a world-wide, royalty-free, non-exclusive "
                         "licence to use, copy and share the work as it is.";
    EXPECT_EQ(read("LibreOffice 7.4"), kept);
    EXPECT_EQ(read("Microsoft® Word for Microsoft 365"), kept);
    EXPECT_EQ(read("LaTeX with hyperref"), QString(kept).replace("non-exclusive", "nonexclusive"));
}

TEST(PdfDeclaredObjects, ReadFromTheRawBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 count;
    };
    const Case cases[] = {
        {"a trailer's /Size", "trailer\n<< /Size 12 /Root 1 0 R >>", 12},
        {"the end of the last table section",
         "xref\n0 2\n0000000000 65535 f \n0000000010 00000 n \n7 2\n0000000030 00000 n \n"
         "0000000040 00000 n \ntrailer",
         9},
        {"the end of the last /Index range", "<< /Type /XRef /Index [0 4 10 5] /Size 12 >>", 15},
        {"a name spelt with an escape", "<< /S#69ze 77 >>", 77},
        {"startxref gives an offset, not a count", "startxref\n999999999\n%%EOF", 0},
        {"longer names are other keys", "<< /SizeX 99 /Sizes 98 >>", 0},
        {"a count past 64 bits", "<< /Size 99999999999999999999999 >>",
         std::numeric_limits<qint64>::max()},
        {"no count at all", "%PDF-1.4\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFReader::declaredObjects(c.bytes), c.count) << c.name;
}

TEST(PdfReader, FilesDeclaringMoreObjectsThanTheyHoldAreRefused) {
    // Each would make the PDF library set aside room for millions of
    // objects before reading any.
    const QByteArray good = handPage("BT /F1 12 Tf 72 700 Td (A line of readable text) Tj ET");
    const QString refused = QStringLiteral("“Scan.pdf” isn’t a PDF that can be read.");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* result;
    };
    const Case cases[] = {
        {"an honest file", good, "1 p 1: A line of readable text"},
        {"a trailer's /Size", QByteArray(good).replace("/Size 6", "/Size 23019348"), nullptr},
        {"a /Size spelt with an escape", QByteArray(good).replace("/Size 6", "/S#69ze 23019348"),
         nullptr},
        {"a cross-reference section", QByteArray(good).replace("xref\n0 6", "xref\n0 20000000"),
         nullptr},
        {"a cross-reference stream's /Index",
         QByteArray(good).replace("/Size 6", "/Size 6 /Index [0 6 100 30000000]"), nullptr},
        {"a /Size just within a small file's floor",
         QByteArray(good).replace("/Size 6", "/Size 65536"), "1 p 1: A line of readable text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        if (c.result)
            EXPECT_EQ(describe(readWith(c.bytes, fake, false)), QStringList{c.result});
        else
            EXPECT_EQ(readError([&] { readWith(c.bytes, fake, false); }), refused);
    }
}

TEST(PdfReader, RefusesWhatItCannotOpen) {
    const QString notPdf = QStringLiteral("“Scan.pdf” isn’t a PDF that can be read.");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"no bytes", QByteArray()},
        {"plain text", QByteArray("Just some text, not a PDF at all.")},
        {"a header and nothing else", QByteArray("%PDF-1.7\n")},
        {"a zip archive", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(100, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool ocr : {false, true})
            EXPECT_EQ(readError([&] { PDFReader::read(c.bytes, kName, ocr); }), notPdf);
    }
}

TEST(PdfReader, LockedDocumentAsksForAnUnlockedCopy) {
    // locked.pdf: a hand-written one-page PDF showing "Locked text", encrypted
    // with qpdf 11.3: `qpdf --encrypt secret owner-secret 256 -- plain.pdf
    // locked.pdf` (user password "secret", AES-256).
    QFile file(QStringLiteral(VELLUMET_FIXTURES "/locked.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (bool ocr : {false, true}) {
        FakeRecognizer fake;
        EXPECT_EQ(readError([&] { readWith(bytes, fake, ocr); }),
                  QStringLiteral("“Scan.pdf” is password-protected. Open it in a PDF viewer, "
                                 "enter the password and export an unlocked copy."));
        EXPECT_TRUE(fake.images().isEmpty());
    }
}

TEST(PdfReader, DamagedFilesGiveADocumentOrTheSentence) {
    const QByteArray good = drawPdf({{{{72, 100, "A line of text that is long enough"}}}});
    const QList<std::pair<const char*, QByteArray>> cases{
        {"cut in half", good.left(good.size() / 2)},
        {"cut before the trailer", good.left(good.lastIndexOf("trailer"))},
        {"cross-reference table overwritten",
         QByteArray(good).replace(good.lastIndexOf("xref"), 40, QByteArray(40, '#'))},
        {"page tree that claims two billion pages",
         handPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"})},
        {"page tree that contains itself",
         handPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"})},
        {"catalog without pages", handPdf({"<< /Type /Catalog >>"})},
        {"content stream that lies about its length",
         pageWithBox("[0 0 612 792]").replace("/Length 35", "/Length 99999")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        for (bool ocr : {false, true}) {
            FakeRecognizer fake;
            try {
                const ExtractedDocument doc = readWith(bytes, fake, ocr);
                EXPECT_GE(doc.pageCount, 1);
                EXPECT_LE(doc.blocks.size(), 1);
            } catch (const ReadError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("“Scan.pdf” isn’t a PDF that can be read."));
            }
        }
    }
}

// A PDF written by hand whose objects follow a trailer of their own, as the
// first page's section of a linearized file does: a reader that rebuilds
// the file from what is left of it finds the catalog there.
QByteArray trailerFirstPdf(const QList<QByteArray>& objects) {
    const QByteArray trailer =
        "<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>";
    QByteArray out = "%PDF-1.4\ntrailer\n" + trailer + "\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    return out + "trailer\n" + trailer + "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

TEST(PdfReader, ADamagedFileKeepsThePagesItCouldReadAndSaysSo) {
    // Six scanned pages, each a dark box on a page of its own height (so the
    // recognizer knows which page it sees), with the pages tree first or
    // last, and each page's dictionary before what it shows.
    const auto scan = [](bool treeFirst) {
        QList<QByteArray> pages;
        QByteArray kids;
        for (int k = 0; k < 6; ++k) {
            const int page = (treeFirst ? 3 : 2) + 2 * k;
            const QByteArray content = "0 g 40 40 200 200 re f";
            kids += QByteArray::number(page) + " 0 R ";
            pages.append("<< /Type /Page /Parent " + QByteArray(treeFirst ? "2" : "14") +
                         " 0 R /MediaBox [0 0 300 " + QByteArray::number(300 + 10 * k) +
                         "] /Contents " + QByteArray::number(page + 1) + " 0 R >>");
            pages.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                         content + "\nendstream");
        }
        const QByteArray tree = "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>";
        return treeFirst ? trailerFirstPdf(
                               QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R >>", tree} + pages)
                         : trailerFirstPdf(QList<QByteArray>{"<< /Type /Catalog /Pages 14 0 R >>"} +
                                           pages + QList<QByteArray>{tree});
    };
    const QByteArray treeFirst = scan(true);
    const QByteArray treeLast = scan(false);
    const QString refused = QStringLiteral("“Scan.pdf” isn’t a PDF that can be read.");
    const QString threeOfSix = QStringLiteral(
        "“Scan.pdf” is damaged: only pages 1–3 of 6 could be read, so the rest is not part of "
        "the comparison.");
    const auto recognized = [](const char* pages) {
        return QStringLiteral("OCR: pages %1 had no text layer (scanned) and were read with OCR. "
                              "Check changes on those pages against the original; OCR can "
                              "misread characters.")
            .arg(QString::fromUtf8(pages));
    };
    QStringList firstThree, allSix;
    for (int p = 1; p <= 6; ++p)
        (p <= 3 ? firstThree : allSix) << QStringLiteral("%1* p %1: Scanned page %1").arg(p);
    allSix = firstThree + allSix;
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList read; // blocks, then notes; empty when refused
    };
    const Case cases[] = {
        {"whole", treeFirst, allSix + QStringList{recognized("1, 2, 3, 4, 5, 6")}},
        {"cut where the fourth page begins", treeFirst.left(treeFirst.indexOf("9 0 obj")),
         firstThree + QStringList{threeOfSix, recognized("1, 2, 3")}},
        {"cut between the fourth page and what it shows",
         treeFirst.left(treeFirst.indexOf("10 0 obj")),
         firstThree + QStringList{threeOfSix, recognized("1, 2, 3")}},
        {"cut in half, the pages tree lost", treeLast.left(treeLast.size() / 2), {}},
        {"cross-reference table overwritten",
         QByteArray(treeFirst).replace(treeFirst.lastIndexOf("xref"), 40, QByteArray(40, '#')),
         allSix + QStringList{QStringLiteral("“Scan.pdf” is damaged: pages 1–6 were read, but "
                                             "some of their text may be missing."),
                              recognized("1, 2, 3, 4, 5, 6")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        fake.lines = [](const QImage& image) {
            const int page = (image.height() / 2 - 300) / 10 + 1;
            const bool drawn = qGray(image.pixel(image.width() / 2, image.height() / 2)) < 100;
            return drawn ? QList<Seen>{{QStringLiteral("Scanned page %1").arg(page),
                                        {0.1, 0.5, 0.5, 0.05}}}
                         : QList<Seen>{};
        };
        if (c.read.isEmpty()) {
            EXPECT_EQ(readError([&] { readWith(c.bytes, fake); }), refused);
            continue;
        }
        const ExtractedDocument doc = readWith(c.bytes, fake);
        EXPECT_EQ(describe(doc) + doc.notes, c.read);
        EXPECT_EQ(doc.pageCount, 6);
    }
}

TEST(PdfReader, OddPageBoxesAreNeverDrawnLarge) {
    struct Case {
        const char* name;
        QByteArray mediaBox;
        QSize drawn; // empty: not drawn
    };
    const Case cases[] = {
        // Poppler reads an empty box as US Letter.
        {"empty box", "[0 0 0 0]", {1224, 1584}},
        {"upside-down box", "[0 792 612 0]", {1224, 1584}},
        {"box away from the origin", "[100 100 712 892]", {1224, 1584}},
        {"poster", "[0 0 3000 3000]", {5000, 5000}},
        {"enormous", "[0 0 1000000000 1000000000]", {5000, 5000}},
        {"long strip", "[0 0 10 10000000]", {5, 5000000}},
        {"hair-thin and enormous", "[0 0 0.001 1000000000]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        // The page's "Hello" has fewer than 8 characters, so the page counts as scanned.
        const ExtractedDocument doc = readWith(pageWithBox(c.mediaBox), fake);
        const QList<Shown> images = fake.images();
        EXPECT_EQ(images.isEmpty() ? QSize() : images.first().size, c.drawn);
        for (const Shown& image : images) {
            EXPECT_LE(double(image.size.width()) * image.size.height(),
                      PDFReader::limits::maxRenderPixels);
            EXPECT_EQ(image.format, QImage::Format_RGB32);
        }
        EXPECT_TRUE(doc.ocrPages.isEmpty());
        EXPECT_TRUE(doc.notes.isEmpty());
    }
}

TEST(PdfReader, PosterPageIsScaledDownToThePixelCap) {
    FakeRecognizer fake;
    fake.lines = letterLines;
    const ExtractedDocument doc = readWith(drawPdf({scannedPage({3000, 3000})}), fake);
    const QList<Shown> images = fake.images();
    ASSERT_FALSE(images.isEmpty());
    // Twice the size would be 6000 × 6000; the cap allows 5000 × 5000.
    EXPECT_EQ(images.first().size, QSize(5000, 5000));
    EXPECT_TRUE(images.first().dark);
    // Boxes are fractions, so the lines land where they would at full size.
    EXPECT_EQ(describe(doc), (QStringList{"1* p 1: A scanned letter with two lines of text"}));
    EXPECT_EQ(doc.ocrPages, QList<int>{1});
}

TEST(PdfReader, ScannedPageIsDrawnAtItsScansResolution) {
    // Pages two inches by one: a scan at 200 dpi fills one with 400 × 200
    // pixels.
    const QSizeF page{144, 72};
    const QByteArray filling = "144 0 0 72 0 0";
    const auto blank = [](int width, int height) {
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(255);
        return image;
    };
    struct Case {
        const char* name;
        QSizeF box;
        QList<PlacedImage> images;
        QByteArray content;
        QSize drawn;
    };
    const Case cases[] = {
        // Pixel for pixel, the scan's last half pixel each way falls off the
        // page image (see the next test).
        {"200 dpi, pixel for pixel", page, {{blank(400, 200), filling}}, {}, {399, 199}},
        {"turned a quarter on the page",
         page,
         {{blank(200, 400), "0 72 -144 0 144 0"}},
         {},
         {399, 199}},
        {"inside a form", page, {{blank(400, 200), filling, true}}, {}, {399, 199}},
        {"set in from the corner, at 200 dpi",
         page,
         {{blank(360, 160), "129.6 0 0 57.6 7.2 7.2"}},
         {},
         {400, 200}},
        {"300 dpi, at 200", page, {{blank(600, 300), filling}}, {}, {400, 200}},
        {"204 × 98 dpi fax, at 200 by its finer side",
         page,
         {{blank(408, 98), filling}},
         {},
         {400, 200}},
        {"150 dpi, at twice the page's size", page, {{blank(300, 150), filling}}, {}, {288, 144}},
        {"a 600-dpi stamp on a 150-dpi scan, as the scan",
         page,
         {{blank(60, 60), "7.2 0 0 7.2 10 10"}, {blank(300, 150), filling}},
         {},
         {288, 144}},
        {"no image, at twice the page's size",
         page,
         {},
         "BT /F1 12 Tf 20 30 Td (Hello) Tj ET",
         {288, 144}},
        {"image of no area", page, {{blank(400, 200), "0 0 0 0 0 0"}}, {}, {288, 144}},
        {"poster of a 300-dpi scan, within the pixel cap",
         {3000, 3000},
         {{blank(12500, 1), "3000 0 0 3000 0 0"}},
         {},
         {5000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        readWith(imagesPage(c.box, c.images, c.content), fake);
        const QList<Shown> images = fake.images();
        EXPECT_EQ(images.isEmpty() ? QSize() : images.first().size, c.drawn);
    }
}

TEST(PdfReader, ScanReachesRecognitionPixelForPixel) {
    // Drawn at its own size, a scan would be stretched by one pixel and every
    // pixel blended with its neighbour, which blurs small print.
    const QImage scan = finePattern({400, 200});
    struct Case {
        const char* name;
        PlacedImage stored;
    };
    const Case cases[] = {
        {"upright", {scan, "144 0 0 72 0 0"}},
        {"stored turned a quarter",
         {scan.transformed(QTransform().rotate(90)), "0 72 -144 0 144 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        fake.keepImages = true;
        readWith(imagesPage({144, 72}, {c.stored}), fake);
        const QList<Shown> images = fake.images();
        ASSERT_FALSE(images.isEmpty());
        const QImage& drawn = images.first().image;
        ASSERT_EQ(drawn.size(), QSize(399, 199));
        QStringList differing;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) != qGray(scan.pixel(x, y)) && differing.size() < 5)
                    differing.append(QStringLiteral("(%1, %2)").arg(x).arg(y));
        EXPECT_EQ(differing, QStringList{});
    }
}

TEST(PdfReader, ScannedPageNeedsRecognitionTurnedOn) {
    const QByteArray bytes = drawPdf({scannedPage()});

    FakeRecognizer off;
    off.lines = letterLines;
    const ExtractedDocument unread = readWith(bytes, off, false);
    EXPECT_TRUE(unread.blocks.isEmpty());
    EXPECT_EQ(unread.pageCount, 1);
    EXPECT_TRUE(unread.ocrPages.isEmpty());
    EXPECT_EQ(unread.notes, QStringList{kTurnOnNote});
    EXPECT_TRUE(off.images().isEmpty());

    FakeRecognizer on;
    on.lines = [](const QImage& image) {
        QList<Seen> seen = letterLines(image);
        seen.append({"Letterhead", {0.1, 0.96, 0.3, 0.015}});
        return seen;
    };
    const ExtractedDocument read = readWith(bytes, on);
    EXPECT_EQ(describe(read), (QStringList{"1* header 1: Letterhead",
                                           "1* p 1: A scanned letter with two lines of text"}));
    EXPECT_EQ(read.ocrPages, QList<int>{1});
    EXPECT_EQ(read.notes, QStringList{kRecognizedNote1});
    // The page is drawn at twice its size, white and without alpha, and the
    // scan is on it.
    const QList<Shown> images = on.images();
    ASSERT_FALSE(images.isEmpty());
    EXPECT_EQ(images.first().size, QSize(1224, 1584));
    EXPECT_EQ(images.first().format, QImage::Format_RGB32);
    EXPECT_EQ(images.first().corner, qRgb(255, 255, 255));
    EXPECT_TRUE(images.first().dark);
}

TEST(PdfReader, PageNumberAloneCountsAsScanned) {
    const QByteArray bytes = drawPdf({{{{300, 780, "12"}}}});

    FakeRecognizer finds;
    finds.lines = [](const QImage&) {
        return QList<Seen>{{"The recognized page text", {0.1, 0.5, 0.5, 0.015}}};
    };
    const ExtractedDocument read = readWith(bytes, finds);
    EXPECT_EQ(describe(read), QStringList{"1* p 1: The recognized page text"});
    EXPECT_EQ(read.ocrPages, QList<int>{1});

    // Recognition that finds nothing leaves the text layer, unmarked; with
    // recognition off the text layer is read as it is. A page number that
    // is all the text there is stays.
    FakeRecognizer empty;
    const ExtractedDocument kept = readWith(bytes, empty);
    EXPECT_EQ(describe(kept), QStringList{"1 footer 1: 12"});
    EXPECT_TRUE(kept.ocrPages.isEmpty());
    EXPECT_TRUE(kept.notes.isEmpty());
    EXPECT_FALSE(empty.images().isEmpty());

    FakeRecognizer off;
    const ExtractedDocument plain = readWith(bytes, off, false);
    EXPECT_EQ(describe(plain), QStringList{"1 footer 1: 12"});
    EXPECT_TRUE(plain.notes.isEmpty());
}

TEST(PdfReader, ATextLayerOfPageLabelsIsKept) {
    // Pages whose only text is their label, as test files have: near the
    // top of the page, or in the header band. Each label is its page's text;
    // none goes on over the page break.
    for (const double baseline : {72.0, 30.0}) {
        SCOPED_TRACE(baseline);
        QList<TestPage> pages;
        QStringList expected;
        for (int p = 1; p <= 4; ++p) {
            pages.append(TestPage{{{72, baseline, QStringLiteral("page %1").arg(p), 18}}});
            expected.append(
                QStringLiteral("%1 %2 %1: page %1").arg(p).arg(baseline < 50 ? "header" : "p"));
        }
        for (bool ocr : {false, true}) {
            FakeRecognizer nothingSeen;
            const ExtractedDocument doc = readWith(drawPdf(pages), nothingSeen, ocr);
            EXPECT_EQ(describe(doc), expected);
            EXPECT_TRUE(doc.notes.isEmpty());
        }
    }
}

TEST(PdfReader, NoteNamesTheRecognizedPages) {
    const TestPage text{{{30, 100, "A text page with enough characters"}}, {300, 300}};
    const TestPage blank{{}, {300, 300}};
    struct Case {
        const char* name;
        QList<TestPage> pages;
        const char* note;
    };
    const Case cases[] = {
        {"one page",
         {text, text, text, blank},
         "OCR: page 4 had no text layer (scanned) and was read with OCR."},
        {"three pages",
         {blank, blank, blank, text},
         "OCR: pages 1, 2, 3 had no text layer (scanned) and were read with OCR."},
        {"six pages",
         {blank, text, blank, blank, blank, blank, blank},
         "OCR: pages 1, 3, 4, 5, 6, 7 had no text layer (scanned) and were read with OCR."},
        {"seven pages",
         {blank, blank, blank, blank, blank, blank, blank},
         "OCR: 7 pages had no text layer (scanned) and were read with OCR."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecognizer fake;
        fake.lines = [](const QImage&) {
            return QList<Seen>{{"Recognized text", {0.1, 0.5, 0.5, 0.05}}};
        };
        const ExtractedDocument doc = readWith(drawPdf(c.pages), fake);
        EXPECT_EQ(doc.notes, QStringList{QString::fromUtf8(c.note) +
                                         QStringLiteral(" Check changes on those pages against the "
                                                        "original; OCR can misread characters.")});
        EXPECT_EQ(doc.pageCount, c.pages.size());

        // With recognition off, text pages among scanned ones get no note.
        FakeRecognizer off;
        const ExtractedDocument unread = readWith(drawPdf(c.pages), off, false);
        const bool anyText = !unread.blocks.isEmpty();
        EXPECT_EQ(unread.notes, anyText ? QStringList{} : QStringList{kTurnOnNote});
    }
}

TEST(PdfReader, PagesThatCannotBeRecognizedAreNamed) {
    const TestPage text{{{30, 100, "A text page with enough characters"}}, {300, 300}};
    const TestPage blank{{}, {300, 300}};
    const QByteArray bytes = drawPdf({blank, text, blank});

    FakeRecognizer missing;
    missing.fail = [] {
        throw OCRKit::RecognitionFailure(QStringLiteral("Text recognition is not available."));
    };
    const ExtractedDocument doc = readWith(bytes, missing);
    EXPECT_EQ(describe(doc), QStringList{"2 p 1: A text page with enough characters"});
    EXPECT_TRUE(doc.ocrPages.isEmpty());
    EXPECT_EQ(doc.notes,
              QStringList{QStringLiteral(
                  "OCR: pages 1, 3 had no text layer (scanned) and could not be read with OCR, "
                  "so their text is not part of the comparison. Text recognition is not "
                  "available.")});

    // A failure without a sentence of its own still names the page.
    FakeRecognizer stopped;
    stopped.fail = [] { throw OCRKit::OCRError::stopped(); };
    EXPECT_EQ(readWith(drawPdf({blank}), stopped).notes,
              QStringList{QStringLiteral(
                  "OCR: page 1 had no text layer (scanned) and could not be read with OCR, so "
                  "its text is not part of the comparison.")});

    // Recognition that runs and finds nothing is no failure: a blank page is blank.
    FakeRecognizer nothing;
    EXPECT_TRUE(readWith(drawPdf({blank}), nothing).notes.isEmpty());
}

TEST(PdfReader, ScannedPagesRecognizedTogetherKeepPageOrder) {
    // Each scanned page has its own height, so the fake knows which page an
    // image shows; the pages are recognized several at a time.
    QList<TestPage> pages;
    for (int i = 0; i < 9; ++i)
        pages.append(i == 4
                         ? TestPage{{{30, 100, "Text page in the middle of the scans"}}, {300, 300}}
                         : TestPage{{}, {300, 300.0 + 10 * i}});
    FakeRecognizer fake;
    fake.lines = [](const QImage& image) {
        const int page = (image.height() / 2 - 300) / 10 + 1;
        return QList<Seen>{{QStringLiteral("Scanned page %1").arg(page), {0.1, 0.5, 0.5, 0.05}}};
    };
    const ExtractedDocument doc = readWith(drawPdf(pages), fake, true, 4);
    EXPECT_EQ(describe(doc), (QStringList{
                                 "1* p 1: Scanned page 1",
                                 "2* p 2: Scanned page 2",
                                 "3* p 3: Scanned page 3",
                                 "4* p 4: Scanned page 4",
                                 "5 p 5: Text page in the middle of the scans",
                                 "6* p 6: Scanned page 6",
                                 "7* p 7: Scanned page 7",
                                 "8* p 8: Scanned page 8",
                                 "9* p 9: Scanned page 9",
                             }));
    EXPECT_EQ(doc.ocrPages, (QList<int>{1, 2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(doc.notes.size(), 1);
    EXPECT_TRUE(doc.notes.first().startsWith(QStringLiteral("OCR: 8 pages had no text layer")));
}

TEST(PdfReader, AStoppedReadEndsAtItsNextPageOrRecognitionWithNoResult) {
    // Recognition stops the read from inside a call, as a caller on another
    // thread would while the call runs; every later call counts as work
    // done after the stop.
    struct Case {
        const char* name;
        int threads;
        int stopAtCall; // 0: stopped before the read starts
        bool ocr;
    };
    const QList<Case> cases = {
        {"before the text layers", 1, 0, false},
        {"before the first recognition", 1, 0, true},
        {"during a recognition, one thread", 1, 2, true},
        {"during a recognition, four threads", 4, 3, true},
    };
    QList<TestPage> pages;
    for (int i = 0; i < 12; ++i)
        pages.append(i % 3 == 0 ? TestPage{{{30, 100, "A page with a text layer"}}, {300, 300}}
                                : scannedPage({300, 300}));
    const QByteArray bytes = drawPdf(pages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source source;
        if (c.stopAtCall == 0)
            source.request_stop();
        std::atomic<int> calls{0};
        std::atomic<int> callsAfterStop{0};
        const OCRKit::OCRReader::Perform perform = [&](const OCRKit::ImageRequestHandler&,
                                                       std::vector<OCRKit::OCRRequest>&) {
            if (source.stop_requested())
                ++callsAfterStop;
            if (++calls == c.stopAtCall)
                source.request_stop();
        };
        EXPECT_THROW(PDFReader::read(bytes, kName, c.ocr, perform, c.threads, source.get_token()),
                     Stopped);
        // Calls already under way on the other threads may finish; none starts.
        EXPECT_LE(callsAfterStop, c.threads - 1);
        EXPECT_LE(calls, std::max(c.stopAtCall, 0) + c.threads - 1);
    }

    // A stop source that is never used changes nothing.
    FakeRecognizer fake;
    fake.lines = letterLines;
    std::stop_source unused;
    FakeRecognizer plain;
    plain.lines = letterLines;
    EXPECT_EQ(
        describe(PDFReader::read(bytes, kName, true, fake.performer(), 2, unused.get_token())),
        describe(readWith(bytes, plain, true, 2)));
}

TEST(PdfReader, LongDocumentReadOnSeveralThreadsMatchesOneThread) {
    // Each page's text differs in its letters, not only its number, so it
    // is no running foot; the head above it is.
    const auto body = [](int page) {
        return QStringLiteral("Body text %1%2 of a long document")
            .arg(QChar(u'a' + page % 26))
            .arg(QChar(u'a' + page / 26));
    };
    QList<TestPage> pages;
    for (int i = 1; i <= 40; ++i)
        pages.append(TestPage{{{72, 30, "Running head"}, {72, 100, body(i)}}, {300, 400}});
    pages[6] = TestPage{{}, {300, 400}}; // a scanned page among them
    const QByteArray bytes = drawPdf(pages);

    FakeRecognizer one;
    one.lines = letterLines;
    const ExtractedDocument single = readWith(bytes, one, true, 1);
    ASSERT_EQ(single.blocks.size(), 1 + 39 + 1);
    EXPECT_EQ(single.blocks[0].text, QStringLiteral("Running head"));
    EXPECT_EQ(single.blocks[7].text, QStringLiteral("A scanned letter with two lines of text"));
    EXPECT_EQ(single.blocks.last().text, body(40));
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        FakeRecognizer fake;
        fake.lines = letterLines;
        const ExtractedDocument several = readWith(bytes, fake, true, threads);
        EXPECT_EQ(describe(several), describe(single));
        EXPECT_EQ(several.ocrPages, QList<int>{7});
        EXPECT_EQ(several.notes, single.notes);
    }
}

TEST(PdfReader, ScannedPageReadByTheSystemRecognizer) {
    // The one read through the real engine: the drawn page image must suit it.
    // The scan's lines are set wider apart than their height, so they are two
    // paragraphs.
    const ExtractedDocument doc = PDFReader::read(drawPdf({scannedPage()}), kName, true);
    EXPECT_EQ(describe(doc),
              (QStringList{"1* p 1: A scanned letter", "1* p 2: with two lines of text"}));
    EXPECT_EQ(doc.ocrPages, QList<int>{1});
    EXPECT_EQ(doc.notes, QStringList{kRecognizedNote1});
}

TEST(PdfReader, FinePrintOfA300DpiScanKeepsItsFigures) {
    // Three rows of 5 pt print scanned at 300 dpi: drawn at 144 dpi for
    // recognition, "746.01" read as "745.01".
    const QStringList rows{"Code 777 Size 3 Price 746.01", "Item 712 Size 8 Price 77.77",
                           "Item 319 Size 1 Price 45.90"};
    QImage scan(1200, 250, QImage::Format_Grayscale8);
    scan.fill(255);
    {
        QPainter p(&scan);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(21); // 5 pt at 300 dpi
        p.setFont(font);
        for (qsizetype r = 0; r < rows.size(); ++r)
            p.drawText(QPointF(75, 75 + 33.3 * double(r + 1)), rows[r]);
    }
    const ExtractedDocument doc =
        PDFReader::read(drawPdf({TestPage{{}, {288, 60}, scan}}), kName, true);
    QStringList texts;
    for (const Block& b : doc.blocks)
        texts.append(b.text);
    EXPECT_EQ(texts.join(u' '), rows.join(u' '));
}

TEST(PdfReader, ScannedTextThatReadsBadlyIsNamedNotCompared) {
    const TestPage blank{{}, {300, 300}};

    // Text is seen where no reading brings any back: the page is read, and
    // the note says what is missing from it.
    FakeRecognizer partly;
    partly.lines = [](const QImage&) {
        return QList<Seen>{{"Recognized text", {0.1, 0.5, 0.5, 0.05}},
                           {"7", {0.8, 0.2, 0.03, 0.05}, 1, false}};
    };
    const ExtractedDocument doc = readWith(drawPdf({blank, blank}), partly);
    EXPECT_EQ(describe(doc), (QStringList{"1* p 1: Recognized text", "2* p 2: Recognized text"}));
    EXPECT_EQ(doc.notes.value(1),
              QStringLiteral("OCR: some text on pages 1, 2 could not be read with OCR, so it is "
                             "not part of the comparison. Check those pages against the "
                             "original."));

    // Letters the recognizer is unsure of every way up are no text: the
    // page is named as unread instead of compared as guesses.
    FakeRecognizer garbled;
    garbled.lines = [](const QImage&) {
        return QList<Seen>{{"LNAWHAaHOV ASVAT", {0.1, 0.5, 0.5, 0.05}, 0.3f}};
    };
    const ExtractedDocument unread = readWith(drawPdf({blank}), garbled);
    EXPECT_TRUE(unread.blocks.isEmpty());
    EXPECT_TRUE(unread.ocrPages.isEmpty());
    EXPECT_EQ(unread.notes, QStringList{QStringLiteral(
                                "OCR: page 1 had no text layer (scanned) and could not be read "
                                "with OCR, so its text is not part of the comparison.")});
}

TEST(PdfReader, ScannedPageLyingSidewaysIsReadTheRightWayUp) {
    // As it lies, the page's lines run down the image; read turned a quarter
    // they run across, and they are what the document holds.
    FakeRecognizer fake;
    fake.upright = OCRKit::ImageOrientation::left;
    fake.turn = 90;
    fake.asItLies = {{"Quarterly report of the harbour office", {0.1, 0.1, 0.04, 0.8}}};
    fake.lines = [](const QImage&) {
        return QList<Seen>{{"Quarterly report", {0.1, 0.8, 0.5, 0.02}},
                           {"Due on 1 May", {0.1, 0.55, 0.3, 0.02}},
                           {"Registered office", {0.1, 0.02, 0.4, 0.015}}};
    };
    const ExtractedDocument doc = readWith(drawPdf({TestPage{{}, {792, 612}}}), fake);
    EXPECT_EQ(describe(doc), (QStringList{"1* p 1: Quarterly report", "1* p 2: Due on 1 May",
                                          "1* footer 1: Registered office"}));
}

namespace {

// A scanned invoice at 150 dpi: quantities alone in the first column of a
// ruled table, small print in light grey and a page number, all of which
// recognition used to lose.
QImage scannedInvoice(int firstQuantity, int days) {
    QImage image(1275, 1650, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(23); // 11 pt
    p.setFont(font);
    p.drawText(QPointF(150, 200), QStringLiteral("Invoice 58213"));
    const QList<QStringList> rows{{"Qty", "Unit", "Total"},
                                  {QString::number(firstQuantity), "12.40", "86.80"},
                                  {"3", "4.15", "12.45"}};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const double baseline = 330 + 70 * r;
        p.drawText(QPointF(180, baseline), rows[r][0]);
        p.drawText(QPointF(700, baseline), rows[r][1]);
        p.drawText(QPointF(950, baseline), rows[r][2]);
        p.drawLine(QLineF(150, baseline + 25, 1125, baseline + 25));
    }
    p.drawLine(QLineF(150, 280, 1125, 280));
    for (double x : {150.0, 300.0, 1125.0})
        p.drawLine(QLineF(x, 280, x, 445));
    font.setPixelSize(15); // 7 pt
    p.setFont(font);
    p.setPen(QColor(191, 191, 191));
    p.drawText(
        QPointF(150, 560),
        QStringLiteral("Light small print: payment due within %1 days of this invoice.").arg(days));
    font.setPixelSize(23);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(610, 1550), QStringLiteral("p. 4"));
    return image;
}

} // namespace

TEST(PdfReader, ScannedInvoiceComparesAsItsChangedFigures) {
    // Read by the system's recognizer: the quantities and the grey line are
    // text of the page, and a copy with 7 → 8 and 30 → 60 days differs in
    // exactly those two.
    const ExtractedDocument original =
        PDFReader::read(drawPdf({TestPage{{}, {612, 792}, scannedInvoice(7, 30)}}), kName, true);
    const ExtractedDocument revised =
        PDFReader::read(drawPdf({TestPage{{}, {612, 792}, scannedInvoice(8, 60)}}), kName, true);
    QStringList texts;
    for (const Block& b : original.blocks)
        texts.append(b.text);
    const QString all = texts.join(u'\n');
    for (const char* expected :
         {"Qty Unit Total", "7 12.40 86.80", "3 4.15 12.45",
          "Light small print: payment due within 30 days of this invoice", "p. 4"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                               << all.toStdString();

    const Comparison c = Comparer::compare(original, revised, CompareOptions{});
    QStringList numbers;
    for (const Change& change : c.changes())
        for (const NumberChange& n : change.numberChanges)
            numbers.append(n.label());
    EXPECT_EQ(c.changes().size(), 2);
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("7 → 8"), QStringLiteral("30 → 60")}));

    // Scanned 2 degrees askew, its rules no longer level, it reads the same.
    QImage askew(1275, 1650, QImage::Format_RGB32);
    askew.fill(Qt::white);
    {
        QPainter p(&askew);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(askew.width() / 2.0, askew.height() / 2.0);
        p.rotate(2);
        p.translate(-askew.width() / 2.0, -askew.height() / 2.0);
        p.drawImage(0, 0, scannedInvoice(7, 30));
    }
    const ExtractedDocument skewed =
        PDFReader::read(drawPdf({TestPage{{}, {612, 792}, askew}}), kName, true);
    EXPECT_EQ(describe(skewed), describe(original));
}

namespace {

// A scanned statement at 150 dpi in a serif face: a date in light grey, an
// amount in grey at a line's end, a figure alone far right and a date in a
// ruled table cell, which recognition used to drop or run together.
QImage scannedStatement() {
    QImage image(1275, 1650, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Serif"));
    const auto write = [&](double x, double baseline, const char* text, int pixels = 21,
                           QColor ink = Qt::black) { // 21 pixels: 10 pt
        font.setPixelSize(pixels);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPointF(x, baseline), QString::fromUtf8(text));
    };
    const QColor grey40(153, 153, 153), grey25(191, 191, 191);
    write(150, 200, "Harbour Supply Account Statement", 29); // 14 pt
    write(150, 260, "12 March 2026", 21, grey25);
    write(150, 340, "The balance of your account after the last delivery is");
    write(950, 340, "42.00 EUR", 21, grey40);
    write(150, 400, "Deliveries this month:");
    write(1000, 400, "9");
    write(150, 470, "Due");
    write(400, 470, "1 May");
    write(700, 470, "Paid");
    p.setPen(Qt::black);
    for (double y : {440.0, 485.0})
        p.drawLine(QLineF(140, y, 900, y));
    for (double x : {380.0, 680.0})
        p.drawLine(QLineF(x, 440, x, 485));
    write(150, 560, "Please keep this statement with your records for the year.");
    return image;
}

} // namespace

TEST(PdfReader, ScannedStatementKeepsItsGreyAndLoneFiguresEitherWayUp) {
    // Scanned upright or upside down, the page reads as the same text, with
    // the space of "1 May" kept.
    const QImage upright = scannedStatement();
    const QStringList expected{
        "1* p 1: Harbour Supply Account Statement",
        "1* p 2: 12 March 2026",
        "1* p 3: The balance of your account after the last delivery is 42.00 EUR",
        "1* p 4: Deliveries this month: 9",
        "1* p 5: Due 1 May Paid",
        "1* p 6: Please keep this statement with your records for the year."};
    for (int turn : {0, 180}) {
        const QImage scan = upright.transformed(QTransform().rotate(turn));
        const ExtractedDocument doc =
            PDFReader::read(drawPdf({TestPage{{}, {612, 792}, scan}}), kName, true);
        EXPECT_EQ(describe(doc), expected) << turn;
        EXPECT_EQ(doc.notes, QStringList{kRecognizedNote1}) << turn;
    }
}
