/*
 * Paints pages with known text, or fills tiny images with known pixels, and checks what
 * TesseractRecognizer and the reading functions over it make of them. The reading tests go through
 * read, readRow or readUpright with plainPerform, while the others call the recognizer's own
 * functions directly. Boxes are kept as fractions of the page with the origin at the bottom-left,
 * both when drawn and when read, and are compared after scaling to pixels. The reading tests need
 * DejaVu Sans and English language data on the machine.
 */
#include "ScriptedRecognizer.h"
#include "text-recognition/ocr/OCRReader.h"
#include "text-recognition/ocr/ReaderInternals.h"
#include "text-recognition/ocr/TesseractRecognizer.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>
#include <thread>

using namespace vellumet::OCRKit;
using vellumet::OCRKit::testing::accurateSettings;
using vellumet::OCRKit::testing::whitePage;
using namespace vellumet::OCRKit::OCRReader;
using vellumet::OCRKit::testing::near;

namespace {

struct Text {
    // UTF-8, since one test draws Greek.
    const char* text;
    // The left end of the baseline in pixels from the top-left corner, as QPainter takes it:
    // letters stand above this point and only descenders hang below it.
    QPoint baseline;
    int pixelSize = 40;
};

// A white page with each text drawn in DejaVu Sans; `boxes` receives where
// each text's ink lies, normalized with the origin at the bottom-left.
QImage drawnPage(QSize size, const QList<Text>& texts, QList<Rect>* boxes = nullptr) {
    QImage page(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so without the fill the text would lie on noise.
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    for (const Text& t : texts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(t.pixelSize);
        // Qt silently puts another font in place of a missing one. QFontInfo tells the font really
        // used, so a missing DejaVu Sans shows here and not as a puzzling misreading.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
        painter.setFont(font);
        const QString text = QString::fromUtf8(t.text);
        painter.drawText(t.baseline, text);
        if (boxes) {
            // The tight rectangle holds the ink alone, without the side bearings and line spacing
            // that boundingRect would add, and is relative to the baseline point until translated.
            const QRect ink = QFontMetrics(font).tightBoundingRect(text).translated(t.baseline);
            // Turns the y axis over: on a page 600 high, ink from 120 down to 150 gets its lower
            // edge at 1 - 150 / 600 = 0.75 and a height of 0.05. The sum of top and height is used
            // because QRect::bottom() lies one pixel short of it.
            boxes->append(Rect{double(ink.left()) / size.width(),
                               1 - double(ink.top() + ink.height()) / size.height(),
                               double(ink.width()) / size.width(),
                               double(ink.height()) / size.height()});
        }
    }
    return page;
}

// Keeps the order of the lines, so comparing with an expected list checks the reading order too.
QStringList texts(const QList<OCRLine>& lines) {
    QStringList out;
    for (const OCRLine& l : lines)
        out.append(l.text);
    return out;
}

// A box drawn on a page of `size` and the one read agree to a few pixels.
::testing::AssertionResult closeTo(const Rect& read, const Rect& drawn, QSize size) {
    // Applied in turn to x, y, width and height. Scaling to pixels first makes the tolerance equal
    // both ways; on a page of 1200 by 600 the same 4 pixels are 0.0033 across but 0.0067 upwards.
    const double pixels = 4;
    const Rect a = read.scaled(size.width(), size.height());
    const Rect b = drawn.scaled(size.width(), size.height());
    return near(a, b, pixels);
}

} // namespace

TEST(TesseractRecognizer, OrientedPage) {
    // Stored pixels (x, y) hold 10 * x + y + 1; the oriented image shows
    // stored pixel `from(x, y)` at (x, y).
    QImage stored(3, 2, QImage::Format_Grayscale8);
    // Gives the rows 1, 11, 21 and 2, 12, 22: six different values, so a pixel from the wrong
    // place cannot go unnoticed. Rows are reached through scanLine because QImage pads each to
    // four bytes.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            stored.scanLine(y)[x] = uchar(10 * x + y + 1);
    struct Case {
        int orientation;
        QSize size;
        QPoint (*from)(int x, int y);
    };
    // The constants 2 and 1 are the last stored column and row. In orientation 6 the top row shows
    // stored (0, 1) and (0, 0), the values 2 and 1: the left column read upwards, which is a
    // quarter turn clockwise. Orientations 5 to 8 swap the sides, and 0, outside the range of 1 to
    // 8, is shown as stored.
    const Case cases[] = {
        {1, {3, 2}, [](int x, int y) { return QPoint(x, y); }},
        {2, {3, 2}, [](int x, int y) { return QPoint(2 - x, y); }},
        {3, {3, 2}, [](int x, int y) { return QPoint(2 - x, 1 - y); }},
        {4, {3, 2}, [](int x, int y) { return QPoint(x, 1 - y); }},
        {5, {2, 3}, [](int x, int y) { return QPoint(y, x); }},
        {6, {2, 3}, [](int x, int y) { return QPoint(y, 1 - x); }},
        {7, {2, 3}, [](int x, int y) { return QPoint(2 - y, 1 - x); }},
        {8, {2, 3}, [](int x, int y) { return QPoint(2 - y, x); }},
        {0, {3, 2}, [](int x, int y) { return QPoint(x, y); }},
    };
    for (const Case& c : cases) {
        const QImage page =
            TesseractRecognizer::orientedPage(stored, ImageOrientation(c.orientation));
        // Must stop the test on a mismatch, because the loop below uses the page's coordinates to
        // index the stored pixels.
        ASSERT_EQ(page.size(), c.size) << c.orientation;
        EXPECT_EQ(page.format(), QImage::Format_Grayscale8);
        // The size worked out without drawing has to agree with the drawn page; with sides of 3
        // and 2 the width alone tells a swap.
        const Size oriented = orientedSize(stored, ImageOrientation(c.orientation));
        EXPECT_EQ(page.width(), oriented.width) << c.orientation;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QPoint s = c.from(x, y);
                EXPECT_EQ(page.constScanLine(y)[x], stored.constScanLine(s.y())[s.x()])
                    << c.orientation << " at " << x << ", " << y;
            }
    }

    // Transparency lies over white: clear is white, half-clear black is grey.
    QImage clear(2, 1, QImage::Format_ARGB32);
    // Black under zero alpha: dropping the alpha channel would give 0 here, not 255.
    clear.setPixel(0, 0, qRgba(0, 0, 0, 0));
    clear.setPixel(1, 0, qRgba(0, 0, 0, 128));
    const QImage grey = TesseractRecognizer::orientedPage(clear, ImageOrientation::up);
    EXPECT_EQ(grey.constScanLine(0)[0], 255);
    // Black at alpha 128 lets 255 - 128 = 127 of the white through.
    EXPECT_EQ(grey.constScanLine(0)[1], 127);
}

TEST(TesseractRecognizer, TurnedClockwiseAgreesWithTheOrientedPage) {
    // Turning an orientation further shows its oriented page turned so.
    QImage stored(3, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            stored.scanLine(y)[x] = uchar(10 * x + y + 1);
    for (int o = 1; o <= 8; ++o) {
        const QImage shown = TesseractRecognizer::orientedPage(stored, ImageOrientation(o));
        for (int degrees : {0, 90, 180, 270, -90}) {
            const ImageOrientation turned = turnedClockwise(ImageOrientation(o), degrees);
            // QTransform turns clockwise for positive degrees, as y points down in an image, so
            // -90 has to give the same as 270.
            EXPECT_EQ(TesseractRecognizer::orientedPage(stored, turned),
                      shown.transformed(QTransform().rotate(degrees)))
                << o << " turned " << degrees;
        }
        // Whole turns drop out: 450 is 360 + 90.
        EXPECT_EQ(turnedClockwise(ImageOrientation(o), 450),
                  turnedClockwise(ImageOrientation(o), 90));
        // An angle that is no quarter turn leaves the orientation as it was.
        EXPECT_EQ(turnedClockwise(ImageOrientation(o), 45), ImageOrientation(o));
    }
}

TEST(TesseractRecognizer, LanguageData) {
    const QStringList installed = {"eng", "deu", "chi_tra", "osd"};
    struct Case {
        const char* name;
        std::optional<QStringList> languages;
        QStringList data;
    };
    // The data come in the order asked for, each once, whatever the case of the code. English
    // steps in only when nothing else is left: "fr-FR", "de", "xx" gives "deu" alone. Of the
    // Chinese codes, zh-Hans finds no data among those installed, and the two Hant codes share
    // chi_tra.
    const Case cases[] = {
        {"the default", std::nullopt, {"eng"}},
        {"none asked", QStringList{}, {"eng"}},
        {"codes with regions", QStringList{"de-DE", "en_US"}, {"deu", "eng"}},
        {"data names", QStringList{"deu", "chi_tra"}, {"deu", "chi_tra"}},
        {"missing ones dropped", QStringList{"fr-FR", "de", "xx"}, {"deu"}},
        {"English as the last resort", QStringList{"fr-FR", "ja"}, {"eng"}},
        {"scripts of Chinese", QStringList{"zh-Hans", "zh-Hant", "yue-Hant"}, {"chi_tra"}},
        {"repeats", QStringList{"de", "DE-at", "deu"}, {"deu"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TesseractRecognizer::languageData(c.languages, installed), c.data) << c.name;
}

TEST(TesseractRecognition, ReadsDrawnText) {
    const QSize size(1200, 600);
    QList<Rect> drawn;
    const QImage page = drawnPage(size,
                                  {{"Quarterly report 2024", {100, 150}},
                                   {"Net amount due: 1,234.56", {100, 260}},
                                   {"Invoice number 58213", {100, 370}}},
                                  &drawn);
    const QStringList expected = {"Quarterly report 2024", "Net amount due: 1,234.56",
                                  "Invoice number 58213"};

    const OCRResult first = read(page, ImageOrientation::up, accurateSettings(), false, 40, 0.5f,
                                 textGap, &plainPerform);
    // The loop below pairs each line with the drawn box of the same index, so it may run only if
    // the lines and their order are right.
    ASSERT_EQ(texts(first.lines), expected);
    for (qsizetype i = 0; i < first.lines.size(); ++i) {
        const OCRLine& line = first.lines[i];
        EXPECT_TRUE(closeTo(line.box, drawn[i], size)) << i;
        // Confidence is a fraction here, whereas Tesseract itself counts up to 100.
        EXPECT_GT(line.confidence, 0.5f);
        EXPECT_LE(line.confidence, 1.0f);
        EXPECT_EQ(line.candidates, QStringList{line.text});
        ASSERT_EQ(line.words.size(), line.text.split(u' ').size()) << i;
        // Each word must lie within its line, and all words united must fill the line's box to a
        // few pixels; together this catches both stray boxes and missing ones.
        Rect words = line.words.first().box;
        for (const OCRWord& w : line.words) {
            EXPECT_TRUE(line.box.contains(w.box)) << i;
            words = words.united(w.box);
        }
        EXPECT_TRUE(closeTo(words, line.box, size)) << i;
    }
    EXPECT_EQ(first.lines[1].words[2].text, QStringLiteral("due:"));
    // "Net " fills 0 to 3 and "amount " 4 to 10, so "due:" starts at 11; the upper bound 15 is
    // exclusive.
    EXPECT_EQ(first.lines[1].words[2].offsets, (CharacterRange{11, 15}));

    // With re-reading on, the detected rectangles are the lines read, so
    // nothing is read again.
    const OCRResult recovered = read(page, ImageOrientation::up, accurateSettings(), true, 40, 0.5f,
                                     textGap, &plainPerform);
    EXPECT_EQ(texts(recovered.lines), expected);
    EXPECT_EQ(recovered.rereads, 0);
    EXPECT_TRUE(recovered.unread.isEmpty());
    EXPECT_TRUE(recovered.complete);

    // Stored turned a quarter to the left, the page is read upright.
    const QImage stored = page.transformed(QTransform().rotate(-90));
    const OCRResult turned = read(stored, ImageOrientation::right, accurateSettings(), false, 40,
                                  0.5f, textGap, &plainPerform);
    ASSERT_EQ(texts(turned.lines), expected);
    EXPECT_TRUE(closeTo(turned.lines[0].box, drawn[0], size));
}

TEST(TesseractRecognition, ColumnsAreBlocksOfTheLayout) {
    // Two columns of text whose lines lie at the same heights: the engine's
    // layout keeps each column a block of its own.
    const char* left[] = {"The supplier keeps all", "information received", "under this agreement",
                          "strictly confidential."};
    const char* right[] = {"Payment is due within", "thirty days of the date",
                           "of the invoice without", "any deduction at all."};
    QList<Text> texts;
    for (int i = 0; i < 4; ++i) {
        texts.append({left[i], {80, 150 + 50 * i}, 32});
        texts.append({right[i], {860, 150 + 50 * i}, 32});
    }
    // The trailing underscore matters: a variable called read would hide the function within its
    // own initializer.
    const OCRResult read_ = read(drawnPage({1600, 500}, texts), ImageOrientation::up,
                                 accurateSettings(), false, 40, 0.5f, textGap, &plainPerform);
    // QMap hands out its values by ascending key, so the comparison also demands that the left
    // column has the lower block number, and that there are exactly two blocks.
    QMap<int, QStringList> blocks;
    for (const OCRLine& l : read_.lines)
        blocks[l.block].append(l.text);
    EXPECT_EQ(blocks.values(),
              (QList<QStringList>{QStringList(std::begin(left), std::end(left)),
                                  QStringList(std::begin(right), std::end(right))}));
}

TEST(TesseractRecognition, BlankPageHasNoLines) {
    QImage blank(800, 600, QImage::Format_Grayscale8);
    blank.fill(255);
    // Re-reading is on, yet with no text detected there is nothing to try again; an empty page
    // counts as completely read, not as a failure.
    const OCRResult result = read(blank, ImageOrientation::up, accurateSettings(), true, 40, 0.5f,
                                  textGap, &plainPerform);
    EXPECT_TRUE(result.lines.isEmpty());
    EXPECT_TRUE(result.unread.isEmpty());
    EXPECT_EQ(result.rereads, 0);
    EXPECT_TRUE(result.complete);
}

TEST(TesseractRecognition, RegionFindsALoneFigure) {
    // The page layout takes a figure far from any text for a speck.
    const QSize size(1200, 800);
    QList<Rect> drawn;
    const QImage page =
        drawnPage(size, {{"Quarterly report 2024", {100, 150}}, {"7", {900, 600}}}, &drawn);
    const OCRResult whole = read(page, ImageOrientation::up, accurateSettings(), false, 40, 0.5f,
                                 textGap, &plainPerform);
    EXPECT_EQ(texts(whole.lines), QStringList{"Quarterly report 2024"});

    // Measured from the bottom: 180 to 240 there is 560 to 620 from the top of the 800 pixel page,
    // which encloses the figure standing on the baseline at 600.
    const Rect around{880.0 / 1200, 180.0 / 800, 60.0 / 1200, 60.0 / 800};
    const QList<OCRLine> found =
        readRow(around, page, ImageOrientation::up, accurateSettings(), false, &plainPerform);
    ASSERT_EQ(texts(found), QStringList{"7"});
    // The box comes back as a fraction of the whole page, not of the region asked for.
    EXPECT_TRUE(closeTo(found[0].box, drawn[1], size));
    // A row read on request is not marked; the mark belongs to lines that read adds by re-reading,
    // as below.
    EXPECT_FALSE(found[0].recovered);

    // Text is found on the image itself, apart from the page layout, so the
    // re-reading brings the figure back.
    const OCRResult recovered = read(page, ImageOrientation::up, accurateSettings(), true, 40, 0.5f,
                                     textGap, &plainPerform);
    ASSERT_EQ(texts(recovered.lines), (QStringList{"Quarterly report 2024", "7"}));
    EXPECT_TRUE(recovered.lines[1].recovered);
    EXPECT_TRUE(closeTo(recovered.lines[1].box, drawn[1], size));
    EXPECT_GE(recovered.rereads, 1);
    EXPECT_TRUE(recovered.unread.isEmpty());
}

TEST(TesseractRecognition, KeepsTheSpaceBetweenANumberAndAWord) {
    // At this size the engine runs "p. 4" together; the gap on the page
    // shows the space.
    const QSize size(1200, 300);
    // The third text guards the other direction: "No.5" and "1st" have no gap and must not gain a
    // space. The first two share a baseline but lie far enough apart to be separate lines.
    const QImage page = drawnPage(size, {{"p. 4", {100, 100}, 20},
                                         {"Due 1 May", {600, 100}, 20},
                                         {"No.5 and 1st", {100, 220}, 20}});
    const OCRResult result = read(page, ImageOrientation::up, accurateSettings(), false, 40, 0.5f,
                                  textGap, &plainPerform);
    EXPECT_EQ(texts(result.lines), (QStringList{"p. 4", "Due 1 May", "No.5 and 1st"}));
}

TEST(TesseractRecognition, ReadsAPageTheRightWayUp) {
    // Read as it lies, print upside down comes out as unsure letters.
    const QSize size(1200, 600);
    const QImage upright = drawnPage(
        size, {{"Quarterly report 2024", {100, 150}}, {"Net amount due: 1,234.56", {100, 260}}});
    const QStringList expected{"Quarterly report 2024", "Net amount due: 1,234.56"};
    struct Case {
        int turn; // degrees clockwise the page lies turned
        ImageOrientation readAs;
    };
    // The orientation found is the one that undoes the turn: a page lying 90 degrees clockwise
    // needs three more quarters, which is left, and 270 needs one, which is right.
    for (const Case& c : {Case{0, ImageOrientation::up}, Case{180, ImageOrientation::down},
                          Case{90, ImageOrientation::left}, Case{270, ImageOrientation::right}}) {
        const QImage scan = upright.transformed(QTransform().rotate(c.turn));
        const PageReading reading =
            readUpright(scan, accurateSettings(), true, 40, 0.5f, textGap, &plainPerform);
        EXPECT_EQ(reading.orientation, c.readAs) << c.turn;
        EXPECT_TRUE(reading.legible) << c.turn;
        EXPECT_EQ(texts(reading.result.lines), expected) << c.turn;
    }

    // Print in a script the recognizer has no data for reads as unsure
    // letters every way up: no text to pass off as the page's.
    const QImage greek = drawnPage(size, {{"Τιμολόγιο αριθμός πληρωμής", {100, 150}},
                                          {"Ημερομηνία λήξης Μαρτίου", {100, 260}},
                                          {"Σύνολο προς πληρωμή ευρώ", {100, 370}}});
    EXPECT_FALSE(
        readUpright(greek, accurateSettings(), true, 40, 0.5f, textGap, &plainPerform).legible);
}

TEST(TesseractRecognition, Settings) {
    // Text lower than the minimum height is left out. A missing language is
    // dropped, and reading without dictionaries still reads.
    const QSize size(1200, 600);
    const QImage page = drawnPage(size, {{"Large heading 2024", {100, 150}, 48},
                                         {"small print below the heading", {100, 300}, 16}});
    // Shows that both sizes are readable, so the small line missing further down is due to the
    // minimum height alone.
    const OCRResult everything = read(page, ImageOrientation::up, accurateSettings(), false, 40,
                                      0.5f, textGap, &plainPerform);
    EXPECT_EQ(texts(everything.lines),
              (QStringList{"Large heading 2024", "small print below the heading"}));

    // The minimum height is a share of the image height: 0.05 of 600 is 30 pixels, between the
    // print at 16 and the heading at 48.
    const OCRSettings strict{.level = OCRSettings::Level::fast,
                             .languages = QStringList{"xx-YY", "en-US"},
                             .automaticallyDetectsLanguage = true,
                             .languageCorrection = false,
                             .minimumTextHeight = 0.05f,
                             .revision = 3,
                             .customWords = {"Vellumet"},
                             .candidates = 4};
    const OCRResult result =
        read(page, ImageOrientation::up, strict, false, 40, 0.5f, textGap, &plainPerform);
    EXPECT_EQ(texts(result.lines), QStringList{"Large heading 2024"});
    // The number of candidates asked for is an upper limit; four were allowed and one comes back.
    EXPECT_EQ(result.lines[0].candidates.size(), 1);
}

TEST(TesseractRecognition, FailsCleanly) {
    // Returns an empty string if nothing is thrown, so a missing error fails the comparison with
    // the message.
    const auto failure = [](const QImage& image) -> QString {
        try {
            read(image, ImageOrientation::up, accurateSettings(), true, 40, 0.5f, textGap,
                 &plainPerform);
        } catch (const RecognitionFailure& e) {
            return e.message();
        }
        return {};
    };
    EXPECT_EQ(failure(QImage()), QStringLiteral("The page image is empty."));
    // At 40000 pixels in all this is a small image; it is the length of one side that is refused.
    EXPECT_EQ(failure(QImage(40000, 1, QImage::Format_Grayscale8)),
              QStringLiteral("The page image is too large for text recognition."));

    // No language data: the engine cannot start. A thread of its own keeps
    // this thread's engine.
    QTemporaryDir empty;
    // Without a directory the path would be empty, and the recognizer would not be pointed at a
    // folder lacking data.
    ASSERT_TRUE(empty.isValid());
    QString message;
    // The exception has to be caught inside the thread, since one leaving it would end the
    // program. Joining at once keeps the captured locals alive and makes the message readable
    // afterwards.
    std::thread([&] {
        TesseractRecognizer recognizer(empty.path());
        std::vector<OCRRequest> requests{accurateSettings().request()};
        try {
            recognizer.perform(ImageRequestHandler{drawnPage({100, 100}, {}), ImageOrientation::up},
                               requests);
        } catch (const RecognitionFailure& e) {
            message = e.message();
        }
    }).join();
    EXPECT_EQ(message, QStringLiteral("Text recognition is not available."));
}
