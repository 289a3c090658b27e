#include "text-recognition/ocr/TesseractRecognizer.h"

#include "text-recognition/ocr/LeptonicaImages.h"
#include "text-recognition/ocr/TextFinder.h"
#include "text/Text.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <QTransform>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <leptonica/allheaders.h>
#include <map>
#include <memory>
#include <optional>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>
#include <vector>

namespace vellumet::OCRKit {

namespace {

namespace limits {
// Tesseract keeps image coordinates in 16 bits and refuses larger pages, but
// only after thresholding them, so they are turned away before any work.
constexpr int largestSide = 32767;
// Tesseract distrusts resolutions outside this range and guesses instead.
constexpr int lowestResolution = 70;
constexpr int highestResolution = 2400;
// Inches per metre, to read a QImage's resolution in dots per inch.
constexpr double inchesPerMetre = 1 / 0.0254;
// Words the engine is less sure of than this are read again on their own:
// a lone figure misread in a table row scored 0, and read alone 0.76, on
// the scan bench, while sound words score above 0.85.
constexpr float doubtfulWord = 0.5f;
// At most this many words per recognition are read again, so that a page of
// noise or upside-down print costs little more than a page of text.
constexpr int secondLooks = 16;
// The margin around a word read on its own: this share of its height, and
// at least these many pixels.
constexpr double aloneMarginShare = 0.15;
constexpr int aloneMarginPixels = 2;
// Regions and doubtful words are read at no less than this resolution...
constexpr int regionResolution = 300;
// ...enlarged at most this much, so that a page of no recorded resolution
// taken for 70 dpi is not blown up past what the engine gains from.
constexpr double largestEnlargement = 3;
// A gap inside one word of the engine's at least this share of the word's
// height is a space it left out between a number and a word: "1 May" and
// "p. 4" leave half a height, "1st" and "No.5" a tenth.
constexpr double missedSpaceHeights = 0.3;
// Words of one line of the engine's further apart than this many word
// heights stand in different columns: word spaces, even justified, stay
// within about one, while the tables on the scan bench keep three or more.
constexpr double widestWordGapHeights = 2.5;
// A block of the engine's layout whose lines stand in stretches side by
// side, each at least this share of the page wide, holds text columns the
// layout ran together (it does so on a short page): the columns of a table
// are narrower, or some of them are.
constexpr double textColumnShare = 0.2;
// Which way text lies is judged on the page at this resolution at most: the
// judgement looks at the shapes of whole characters, which keep at half of
// 300 dpi, and takes half the time there.
constexpr int orientationResolution = 150;
// The orientation detector's answers below this confidence are left out;
// it calls 15 "reasonably confident", and the answers the reading then
// confirms reached 2.5 on 7 pt print.
constexpr float leastOrientationConfidence = 1.0f;
// A page without a recorded resolution is taken for this many inches across
// its shorter side, the width of a letter-size page.
constexpr double assumedPageInches = 8.5;
// The skew of a page is measured on the pixels darker than this, and
// straightened from this many degrees, below which rows stay within a few
// pixels of level across a page, when Leptonica is at least this sure of
// it (its measure of how much better the angle fits than none).
constexpr int skewInkLevel = 160;
constexpr float smallestSkewDegrees = 0.25f;
constexpr float leastSkewConfidence = 3.0f;
} // namespace limits

// The language data used when none asked for is installed.
QString english() {
    return QStringLiteral("eng");
}

QString notAvailable() {
    return QStringLiteral("Text recognition is not available.");
}

// What one engine is started with; a change means a new start.
struct EngineSetup {
    QString dataFolder;
    QString languages; // traineddata names joined by "+"
    bool dictionaries = true;
    QStringList userWords;

    friend bool operator==(const EngineSetup&, const EngineSetup&) = default;
};

struct Engine {
    EngineSetup setup;
    tesseract::TessBaseAPI api;
};

// Done once, before the first engine starts and while none runs, since each
// step changes state the whole process shares. Tesseract reads numbers from
// its data with the C library, which must not expect a decimal comma (the
// application object sets the user's locale when it starts); its messages
// and Leptonica's would go to standard error, while a problem either meets is
// reported as a failed recognition.
void prepareLibraries() {
    static const bool prepared = [] {
        std::setlocale(LC_NUMERIC, "C");
        setMsgSeverity(L_SEVERITY_NONE);
        // Tesseract names the file for its messages in a process-wide setting,
        // which only an engine object can reach; set before any start, it
        // also takes the messages of a start that fails.
        tesseract::TessBaseAPI settings;
        settings.SetVariable("debug_file", QProcess::nullDevice().toStdString().c_str());
        return true;
    }();
    Q_UNUSED(prepared);
}

std::unique_ptr<Engine> startEngine(const EngineSetup& setup) {
    prepareLibraries();
    auto engine = std::make_unique<Engine>();
    engine->setup = setup;

    std::vector<std::string> names;
    std::vector<std::string> values;
    if (!setup.dictionaries) {
        // The LSTM engine loads its word lists only with this on.
        for (const char* name :
             {"lstm_use_matrix", "load_system_dawg", "load_freq_dawg", "load_punc_dawg",
              "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"}) {
            names.emplace_back(name);
            values.emplace_back("0");
        }
    }
    // Custom words reach Tesseract only as a file, read while it starts.
    QTemporaryFile words;
    if (!setup.userWords.isEmpty()) {
        if (!words.open())
            throw RecognitionFailure(notAvailable());
        words.write(setup.userWords.join(u'\n').toUtf8() + '\n');
        words.flush();
        names.emplace_back("user_words_file");
        values.emplace_back(QDir::toNativeSeparators(words.fileName()).toStdString());
    }

    const std::string folder = QDir::toNativeSeparators(setup.dataFolder).toStdString();
    const std::string languages = setup.languages.toStdString();
    if (engine->api.Init(folder.empty() ? nullptr : folder.c_str(), languages.c_str(),
                         tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        throw RecognitionFailure(notAvailable());
    return engine;
}

// The calling thread's engine, started with `setup` unless it already was.
tesseract::TessBaseAPI& engineFor(const EngineSetup& setup) {
    thread_local std::unique_ptr<Engine> engine;
    if (!engine || !(engine->setup == setup)) {
        engine.reset();
        engine = startEngine(setup);
    }
    return engine->api;
}

// The calling thread's orientation detector, which runs on Tesseract's
// orientation data ("osd"); none when that data is not installed.
tesseract::TessBaseAPI* orientationEngine(const QString& dataFolder) {
    struct Detector {
        QString dataFolder;
        std::unique_ptr<tesseract::TessBaseAPI> api; // null: the data is missing
    };
    thread_local std::optional<Detector> detector;
    if (!detector || detector->dataFolder != dataFolder) {
        prepareLibraries();
        detector = Detector{dataFolder, std::make_unique<tesseract::TessBaseAPI>()};
        const std::string folder = QDir::toNativeSeparators(dataFolder).toStdString();
        if (detector->api->Init(folder.empty() ? nullptr : folder.c_str(), "osd",
                                tesseract::OEM_TESSERACT_ONLY) != 0)
            detector->api.reset();
        else
            detector->api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    }
    return detector->api.get();
}

// The degrees by which the text on `page` is turned clockwise, when the
// detector can tell.
std::optional<int> textTurn(const QString& dataFolder, const QImage& page, int dpi) {
    tesseract::TessBaseAPI* api = orientationEngine(dataFolder);
    if (!api)
        return std::nullopt;
    QImage small = page;
    if (dpi > limits::orientationResolution) {
        const double scale = double(limits::orientationResolution) / dpi;
        small = page.scaled(std::max(1, int(page.width() * scale)),
                            std::max(1, int(page.height() * scale)), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }
    api->SetImage(small.constBits(), small.width(), small.height(), 1, int(small.bytesPerLine()));
    api->SetSourceResolution(std::min(dpi, limits::orientationResolution));
    int degrees = 0;
    float confidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    const bool found =
        api->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    api->Clear();
    if (!found || !(confidence >= limits::leastOrientationConfidence) || degrees % 90 != 0)
        return std::nullopt;
    return ((degrees % 360) + 360) % 360;
}

// Custom words one to a line, as Tesseract's word list wants them.
QStringList userWords(const QStringList& customWords) {
    QStringList out;
    for (const QString& w : customWords)
        for (const QString& part : text::splitOnWhitespace(w))
            if (!out.contains(part))
                out.append(part);
    return out;
}

int resolution(const QImage& image) {
    double dpi = image.dotsPerMeterX() / limits::inchesPerMetre;
    // Qt records 72 dpi, its default, when a file holds none.
    if (image.dotsPerMeterX() == QImage(1, 1, QImage::Format_Mono).dotsPerMeterX())
        dpi = std::min(image.width(), image.height()) / limits::assumedPageInches;
    if (!(dpi >= limits::lowestResolution))
        return limits::lowestResolution;
    return int(std::lround(std::min<double>(dpi, limits::highestResolution)));
}

QImage imageOf(PIX* pix, const QImage& like) {
    QImage out(pixGetWidth(pix), pixGetHeight(pix), QImage::Format_Grayscale8);
    const l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < out.height(); ++y) {
        const l_uint32* line = data + qsizetype(y) * wpl;
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = uchar(GET_DATA_BYTE(line, x));
    }
    out.setDotsPerMeterX(like.dotsPerMeterX());
    out.setDotsPerMeterY(like.dotsPerMeterY());
    return out;
}

// A page as the engine reads it, and as the text finder looks at it: the
// same pixels turned as its orientation says, in grey and straightened, but
// straightened for the engine by interpolation, which keeps a turned rule
// smooth enough for its layout analysis to take out, and for the finder
// pixel by pixel, which does not grey thin light print a second time.
struct PreparedPage {
    QImage read;
    QImage look;
};

// The 8-bit grey page turned straight when it was scanned a little askew:
// a skewed table's rules break into pieces that read as letters, and its
// rows into steps that no region holds whole. Unchanged when the skew is
// too small to matter or cannot be told.
PreparedPage straightened(const QImage& grey) {
    const PreparedPage unchanged{grey, grey};
    const Pix pix = pixOf(grey);
    const Pix ink(pix ? pixThresholdToBinary(pix.get(), limits::skewInkLevel) : nullptr);
    l_float32 degrees = 0;
    l_float32 confidence = 0;
    if (!ink || pixFindSkew(ink.get(), &degrees, &confidence) != 0 ||
        !(confidence >= limits::leastSkewConfidence) ||
        !(std::abs(degrees) >= limits::smallestSkewDegrees))
        return unchanged;
    // Turned within the page's own size, so that a box of the straightened
    // page lies in the frame of the page the caller gave (the corners lost
    // are margin). Turned onto a larger canvas that kept the corners, a
    // price list scanned 2 degrees askew and drawn at 144 dpi read with its
    // prices cut short: 17 of its figures lost.
    const float radians = degrees * float(M_PI / 180);
    const int sameSize = 0; // Leptonica's width and height for "do not enlarge"
    const Pix smooth(
        pixRotate(pix.get(), radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, sameSize, sameSize));
    const Pix sharp(
        pixRotate(pix.get(), radians, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, sameSize, sameSize));
    if (!smooth || !sharp || pixGetDepth(smooth.get()) != 8 || pixGetDepth(sharp.get()) != 8)
        return unchanged;
    return {imageOf(smooth.get(), grey), imageOf(sharp.get(), grey)};
}

// A page's regions are read one recognition at a time, so the thread keeps
// the last page it prepared rather than turn and straighten it for each.
PreparedPage preparedPage(const QImage& image, ImageOrientation orientation) {
    struct Prepared {
        qint64 key;
        ImageOrientation orientation;
        PreparedPage page;
    };
    thread_local std::optional<Prepared> last;
    if (!last || last->key != image.cacheKey() || last->orientation != orientation)
        last = Prepared{image.cacheKey(), orientation,
                        straightened(TesseractRecognizer::orientedPage(image, orientation))};
    return last->page;
}

// A pixel rectangle (top-left origin) as a box normalized to `region`
// (itself normalized to the page, bottom-left origin).
Rect relativeBox(int left, int top, int right, int bottom, const QImage& page, const Rect& region) {
    const double w = page.width();
    const double h = page.height();
    const Rect box{left / w, 1 - bottom / h, (right - left) / w, (bottom - top) / h};
    return {(box.x - region.x) / region.width, (box.y - region.y) / region.height,
            box.width / region.width, box.height / region.height};
}

// Where text lies on the page, normalized with the origin at the bottom-left.
QList<Rect> textRectangles(const QImage& page, int dpi) {
    QList<Rect> out;
    const Rect whole{0, 0, 1, 1};
    for (const QRect& r : TextFinder::textBoxes(page, dpi))
        out.append(relativeBox(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), page,
                               whole));
    return out;
}

// One character, word and line as the engine reads them, in pixels of the
// page with the origin at the top-left.
struct EngineSymbol {
    QString text;
    QRect box;
};

struct EngineWord {
    QList<EngineSymbol> symbols;
    QRect box;
    float confidence = 0; // 0 to 1

    QString text() const {
        QString t;
        for (const EngineSymbol& s : symbols)
            t += s.text;
        return t;
    }
};

struct EngineLine {
    QRect box;
    float confidence = 0; // 0 to 1
    QList<EngineWord> words;
    int block = -1; // of the engine's page layout, from 0
};

float confidence(float percent) {
    return std::clamp(percent / 100.0f, 0.0f, 1.0f);
}

QRect boxOf(const tesseract::PageIterator& it, tesseract::PageIteratorLevel level) {
    int l = 0, t = 0, r = 0, b = 0;
    if (!it.BoundingBox(level, &l, &t, &r, &b))
        return {};
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// The engine's words split where it ran a number and a word together
// across a gap as wide as a space ("1May" for "1 May", "p.4" for "p. 4").
// Only a digit meeting a letter, or a letter's full stop meeting a digit,
// is split: the gaps inside numbers and words vary too much with the font.
QList<EngineWord> withMissedSpaces(const EngineWord& word) {
    const auto isDigit = [](const QString& s) {
        return text::isDecimalDigit(text::firstScalar(s));
    };
    const auto isLetter = [](const QString& s) { return text::isAlphabetic(text::firstScalar(s)); };
    QList<EngineWord> pieces{EngineWord{{}, {}, word.confidence}};
    const double widest = limits::missedSpaceHeights * word.box.height();
    for (qsizetype i = 0; i < word.symbols.size(); ++i) {
        const EngineSymbol& s = word.symbols[i];
        if (i > 0) {
            const EngineSymbol& before = word.symbols[i - 1];
            const int gap = s.box.left() - (before.box.right() + 1);
            const bool numberMeetsWord = (isDigit(before.text) && isLetter(s.text)) ||
                                         (isLetter(before.text) && isDigit(s.text)) ||
                                         (before.text == u"." && i >= 2 &&
                                          isLetter(word.symbols[i - 2].text) && isDigit(s.text));
            if (numberMeetsWord && gap >= widest && !before.box.isEmpty() && !s.box.isEmpty())
                pieces.append(EngineWord{{}, {}, word.confidence});
        }
        EngineWord& piece = pieces.last();
        piece.symbols.append(s);
        piece.box = piece.box.isNull() ? s.box : piece.box.united(s.box);
    }
    if (pieces.size() == 1)
        return {word};
    return pieces;
}

// One recognition on one engine: the engine is handed the page, or an
// enlarged copy of a part of it, and pointed at a part and a segmentation
// mode, only when they change.
class PageRun {
public:
    PageRun(const QImage& page, int dpi) : page_(page), dpi_(dpi) {}

    ~PageRun() {
        // The engine keeps the page until the next one otherwise.
        if (api_)
            api_->Clear();
    }

    void use(const EngineSetup& setup) {
        if (api_ && setup == setup_)
            return;
        // Another setup replaces the thread's engine, and may fail to start.
        api_ = nullptr;
        api_ = &engineFor(setup);
        setup_ = setup;
        shown_.reset();
        // The engine learns words from what it reads into a dictionary of
        // the document; what a thread read before must not change how this
        // image reads, so each recognition starts without it.
        api_->ClearAdaptiveClassifier();
    }

    void focusWholePage() {
        show(page_.rect(), 1);
        focusOn(page_.rect(), tesseract::PSM_AUTO);
    }

    // Points the engine at `area` of the page, read in `mode`. Print set
    // at a low resolution is read from an enlarged copy of the area: the
    // engine tells "1" from "l" and keeps small print whole far better at
    // 300 dpi than at the 144 of a drawn PDF page.
    void focus(const QRect& area, tesseract::PageSegMode mode) {
        const double scale =
            std::min(limits::largestEnlargement, double(limits::regionResolution) / dpi_);
        if (scale <= 1) {
            show(page_.rect(), 1);
            focusOn(area, mode);
        } else {
            show(area, scale);
            focusOn(QRect(QPoint(0, 0), shownImage_.size()), mode);
        }
    }

    QList<RecognizedTextObservation> recognize(const RecognizeTextRequest& request) {
        const Rect region = request.regionOfInterest.standardized();
        const double w = page_.width();
        const double h = page_.height();
        if (!std::isfinite(region.x) || !std::isfinite(region.y) || !std::isfinite(region.width) ||
            !std::isfinite(region.height) || !(region.width > 0) || !(region.height > 0))
            return {};
        const int left = int(std::clamp(std::floor(region.minX() * w), 0.0, w));
        const int right = int(std::clamp(std::ceil(region.maxX() * w), 0.0, w));
        const int top = int(std::clamp(std::floor((1 - region.maxY()) * h), 0.0, h));
        const int bottom = int(std::clamp(std::ceil((1 - region.minY()) * h), 0.0, h));
        if (right <= left || bottom <= top)
            return {};
        const bool whole =
            left == 0 && top == 0 && right == page_.width() && bottom == page_.height();
        // A region holds a row or two: reading it as one block keeps the
        // lone figures that the page layout would take for specks.
        if (whole)
            focusWholePage();
        else
            focus(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                  tesseract::PSM_SINGLE_BLOCK);

        const int lowest =
            request.minimumTextHeight ? int(std::ceil(*request.minimumTextHeight * h)) : 0;
        QList<EngineLine> lines = readFocus(lowest);
        secondLooks(lines);
        QList<EngineLine> pieces;
        for (const EngineLine& line : lines)
            pieces += columnsOf(line);
        columnsParted(pieces, page_.width());
        QList<RecognizedTextObservation> out;
        for (const EngineLine& piece : pieces)
            out.append(observation(piece, region));
        return out;
    }

private:
    // Hands the engine `area` of the page enlarged by `scale`, unless it
    // holds it already.
    void show(const QRect& area, double scale) {
        const Shown wanted{area, scale};
        if (shown_ && *shown_ == wanted)
            return;
        if (scale == 1 && area == page_.rect()) {
            shownImage_ = QImage();
            api_->SetImage(page_.constBits(), page_.width(), page_.height(), 1,
                           int(page_.bytesPerLine()));
            api_->SetSourceResolution(dpi_);
        } else {
            const QImage part = page_.copy(area);
            shownImage_ = part.scaled(std::max(1, int(std::lround(area.width() * scale))),
                                      std::max(1, int(std::lround(area.height() * scale))),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            api_->SetImage(shownImage_.constBits(), shownImage_.width(), shownImage_.height(), 1,
                           int(shownImage_.bytesPerLine()));
            api_->SetSourceResolution(int(std::lround(dpi_ * scale)));
        }
        shown_ = wanted;
        focused_ = false;
    }

    void focusOn(const QRect& area, tesseract::PageSegMode mode) {
        const Focus f{area, mode};
        if (focused_ && f == focus_)
            return;
        api_->SetPageSegMode(mode);
        api_->SetRectangle(area.x(), area.y(), area.width(), area.height());
        focus_ = f;
        focused_ = true;
    }

    // A box the engine reports, in pixels of the page.
    QRect onPage(const QRect& box) const {
        if (!shown_)
            return box;
        const double s = shown_->scale;
        const int left = int(std::floor(box.left() / s));
        const int top = int(std::floor(box.top() / s));
        const int right = int(std::ceil((box.right() + 1) / s));
        const int bottom = int(std::ceil((box.bottom() + 1) / s));
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
            .translated(shown_->area.topLeft());
    }

    // The lines the engine reads where it is focused, lower ones than
    // `lowest` pixels left out.
    QList<EngineLine> readFocus(int lowest) {
        if (api_->Recognize(nullptr) != 0)
            throw RecognitionFailure(QStringLiteral("Text recognition failed on this page."));
        QList<EngineLine> lines;
        std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        if (!it)
            return lines;
        std::optional<EngineLine> line;
        std::optional<EngineWord> word;
        int block = -1;
        const auto finishWord = [&] {
            if (line && word && !word->symbols.isEmpty())
                line->words.append(*word);
            word.reset();
        };
        const auto finishLine = [&] {
            finishWord();
            if (line && !line->words.isEmpty() && line->box.height() >= lowest)
                lines.append(*line);
            line.reset();
        };
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK))
                ++block;
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                finishLine();
                line = EngineLine{onPage(boxOf(*it, tesseract::RIL_TEXTLINE)),
                                  confidence(it->Confidence(tesseract::RIL_TEXTLINE)),
                                  {},
                                  block};
            }
            if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
                finishWord();
                word = EngineWord{{},
                                  onPage(boxOf(*it, tesseract::RIL_WORD)),
                                  confidence(it->Confidence(tesseract::RIL_WORD))};
            }
            if (!word || it->Empty(tesseract::RIL_SYMBOL))
                continue;
            const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            const QString symbol =
                utf8 ? text::trimWhitespaceAndNewlines(QString::fromUtf8(utf8.get())) : QString();
            if (!symbol.isEmpty())
                word->symbols.append({symbol, onPage(boxOf(*it, tesseract::RIL_SYMBOL))});
        } while (it->Next(tesseract::RIL_SYMBOL));
        finishLine();
        return lines;
    }

    // Reads again, on their own, the words the engine doubts most. Read in
    // the flow of a page, a figure alone in a table cell can come out as
    // punctuation ("fs)" for "5"); read alone it rarely does. The better
    // reading stays.
    void secondLooks(QList<EngineLine>& lines) {
        int looks = 0;
        for (EngineLine& line : lines) {
            bool changed = false;
            for (EngineWord& word : line.words) {
                if (!(word.confidence < limits::doubtfulWord) || looks >= limits::secondLooks)
                    continue;
                ++looks;
                const std::optional<EngineWord> again = readAlone(word.box);
                if (again && again->confidence > word.confidence) {
                    word = *again;
                    changed = true;
                }
            }
            if (changed) {
                float sum = 0;
                for (const EngineWord& w : line.words)
                    sum += w.confidence;
                line.confidence = sum / float(line.words.size());
            }
        }
    }

    // The word in `box` read on its own, with a narrow margin: a lone glyph
    // with much paper around it reads worse.
    std::optional<EngineWord> readAlone(const QRect& box) {
        const int margin = std::max(limits::aloneMarginPixels,
                                    int(std::lround(limits::aloneMarginShare * box.height())));
        const QRect around =
            box.adjusted(-margin, -margin, margin, margin).intersected(page_.rect());
        if (around.isEmpty())
            return std::nullopt;
        focus(around, tesseract::PSM_SINGLE_WORD);
        const QList<EngineLine> read = readFocus(0);
        if (read.isEmpty())
            return std::nullopt;
        EngineWord word{{}, {}, 1};
        for (const EngineLine& l : read)
            for (const EngineWord& w : l.words) {
                word.symbols += w.symbols;
                word.box = word.box.isNull() ? w.box : word.box.united(w.box);
                word.confidence = std::min(word.confidence, w.confidence);
            }
        if (word.symbols.isEmpty())
            return std::nullopt;
        return word;
    }

    // The engine's line cut where its words stand further apart than text
    // does: across a table's columns, or before a figure set apart at the
    // line's end. Each piece is reported as a line of its own, so that what
    // the engine left out between them shows as unread.
    static QList<EngineLine> columnsOf(const EngineLine& line) {
        std::vector<int> heights;
        for (const EngineWord& w : line.words)
            heights.push_back(w.box.height());
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        const double widest = limits::widestWordGapHeights * heights[heights.size() / 2];
        QList<EngineLine> pieces;
        for (const EngineWord& w : line.words) {
            if (pieces.isEmpty() ||
                w.box.left() - (pieces.last().words.last().box.right() + 1) > widest)
                pieces.append(EngineLine{{}, line.confidence, {}, line.block});
            pieces.last().words.append(w);
        }
        return pieces;
    }

    // The blocks of `pieces` that hold text columns side by side parted into
    // a block per column: the pieces of a block fall into stretches across
    // the page that no piece crosses, each wide and of two lines or more.
    // Blocks are numbered again in order, a parted block's columns left to
    // right.
    static void columnsParted(QList<EngineLine>& pieces, int pageWidth) {
        struct Stretch {
            int left = 0;
            int right = 0;
            int pieces = 0;
        };
        // A piece's box is its words'.
        const auto stretchOf = [](const EngineLine& p) {
            Stretch s{p.words.first().box.left(), p.words.first().box.right(), 1};
            for (const EngineWord& w : p.words)
                s.right = std::max(s.right, w.box.right());
            return s;
        };
        std::map<int, std::vector<Stretch>> stretches;
        for (const EngineLine& p : pieces)
            if (p.block >= 0 && !p.words.isEmpty())
                stretches[p.block].push_back(stretchOf(p));
        std::map<int, bool> parted;
        for (auto& [block, list] : stretches) {
            std::sort(list.begin(), list.end(),
                      [](const Stretch& a, const Stretch& b) { return a.left < b.left; });
            std::vector<Stretch> merged;
            for (const Stretch& s : list) {
                if (!merged.empty() && s.left <= merged.back().right) {
                    merged.back().right = std::max(merged.back().right, s.right);
                    ++merged.back().pieces;
                } else {
                    merged.push_back(s);
                }
            }
            parted[block] = merged.size() >= 2 &&
                            std::all_of(merged.begin(), merged.end(), [&](const Stretch& s) {
                                return s.pieces >= 2 &&
                                       s.right - s.left + 1 >= limits::textColumnShare * pageWidth;
                            });
            list = std::move(merged);
        }
        // (block, column) in order of the engine's blocks, columns left to right.
        std::map<std::pair<int, int>, int> numbers;
        const auto columnOf = [&](const EngineLine& p) {
            if (p.block < 0 || p.words.isEmpty() || !parted[p.block])
                return 0;
            const std::vector<Stretch>& list = stretches[p.block];
            int c = 0;
            while (c + 1 < int(list.size()) && stretchOf(p).left > list[size_t(c)].right)
                ++c;
            return c;
        };
        for (const EngineLine& p : pieces)
            if (p.block >= 0)
                numbers[{p.block, columnOf(p)}] = 0;
        int next = 0;
        for (auto& [key, number] : numbers)
            number = next++;
        for (EngineLine& p : pieces)
            if (p.block >= 0)
                p.block = numbers[{p.block, columnOf(p)}];
    }

    // A line as the seam reports it, normalized to `region`: its words
    // joined by single spaces, each word placed where the engine saw it.
    RecognizedTextObservation observation(const EngineLine& line, const Rect& region) const {
        struct WordBox {
            qsizetype begin;
            qsizetype end;
            Rect box;
        };
        QString reading;
        QList<WordBox> words;
        for (const EngineWord& engineWord : line.words)
            for (const EngineWord& w : withMissedSpaces(engineWord)) {
                if (!reading.isEmpty())
                    reading += u' ';
                const qsizetype begin = reading.size();
                reading += w.text();
                words.append({begin, reading.size(),
                              relativeBox(w.box.left(), w.box.top(), w.box.right() + 1,
                                          w.box.bottom() + 1, page_, region)});
            }
        RecognizedText best{reading, line.confidence, {}};
        // Tesseract places words, not arbitrary parts of a line: a range
        // gets the union of the words it touches.
        best.boundingBox = [words](qsizetype begin, qsizetype end) -> std::optional<Rect> {
            std::optional<Rect> box;
            for (const WordBox& word : words)
                if (word.begin < end && begin < word.end)
                    box = box ? box->united(word.box) : word.box;
            return box;
        };
        // The line's box is where its words are: the engine's own line box
        // also takes in marks it segmented with the line but did not read
        // (a figure alone in a table column), which would hide them.
        Rect box = words.first().box;
        for (const WordBox& w : words)
            box = box.united(w.box);
        return RecognizedTextObservation{box, {best}, line.block};
    }

    struct Focus {
        QRect area;
        tesseract::PageSegMode mode;
        friend bool operator==(const Focus&, const Focus&) = default;
    };
    struct Shown {
        QRect area; // of the page
        double scale = 1;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    const QImage& page_;
    int dpi_;
    tesseract::TessBaseAPI* api_ = nullptr;
    EngineSetup setup_;
    std::optional<Shown> shown_; // what the engine holds
    QImage shownImage_;          // the enlarged part it holds, kept while it does
    Focus focus_{};
    bool focused_ = false;
};

// The ISO 639 codes that name a language other than by its data's name.
const QHash<QString, QString>& dataNamesByCode() {
    static const QHash<QString, QString> names{
        {"ar", "ara"}, {"ars", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "ces"}, {"da", "dan"},
        {"de", "deu"}, {"el", "ell"},  {"en", "eng"}, {"es", "spa"}, {"et", "est"}, {"fi", "fin"},
        {"fr", "fra"}, {"he", "heb"},  {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"id", "ind"},
        {"it", "ita"}, {"ja", "jpn"},  {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"ms", "msa"},
        {"nb", "nor"}, {"nl", "nld"},  {"nn", "nor"}, {"no", "nor"}, {"pl", "pol"}, {"pt", "por"},
        {"ro", "ron"}, {"ru", "rus"},  {"sk", "slk"}, {"sl", "slv"}, {"sv", "swe"}, {"th", "tha"},
        {"tr", "tur"}, {"uk", "ukr"},  {"vi", "vie"},
    };
    return names;
}

QString dataName(const QString& code, const QStringList& installed) {
    if (installed.contains(code))
        return code;
    const QStringList parts = code.trimmed().toLower().replace(u'_', u'-').split(u'-');
    const QString language = parts.value(0);
    if (language == u"zh" || language == u"yue") {
        const bool traditional = parts.contains(u"hant") || parts.contains(u"tw") ||
                                 parts.contains(u"hk") || parts.contains(u"mo");
        return traditional ? QStringLiteral("chi_tra") : QStringLiteral("chi_sim");
    }
    return dataNamesByCode().value(language, language);
}

} // namespace

TesseractRecognizer::TesseractRecognizer(QString dataFolder) : dataFolder_(std::move(dataFolder)) {
    if (!dataFolder_.isEmpty()) {
        for (const QString& file :
             QDir(dataFolder_).entryList({QStringLiteral("*.traineddata")}, QDir::Files))
            installed_.append(file.chopped(int(qstrlen(".traineddata"))));
    }
}

QString TesseractRecognizer::defaultDataFolder() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral(VELLUMET_TESSDATA_DIR) : prefix;
}

QImage TesseractRecognizer::orientedPage(const QImage& image, ImageOrientation orientation) {
    QImage grey;
    if (image.hasAlphaChannel()) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        grey = QImage(argb.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            uchar* out = grey.scanLine(y);
            for (int x = 0; x < argb.width(); ++x)
                out[x] = uchar(qGray(in[x]) + 255 - qAlpha(in[x]));
        }
    } else {
        grey = image.convertToFormat(QImage::Format_Grayscale8);
    }
    const auto turned = [&](qreal degrees) {
        return grey.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case ImageOrientation::up:
        return grey;
    case ImageOrientation::upMirrored:
        return grey.mirrored(true, false);
    case ImageOrientation::down:
        return grey.mirrored(true, true);
    case ImageOrientation::downMirrored:
        return grey.mirrored(false, true);
    case ImageOrientation::leftMirrored:
        return turned(90).mirrored(true, false);
    case ImageOrientation::right:
        return turned(90);
    case ImageOrientation::rightMirrored:
        return turned(90).mirrored(false, true);
    case ImageOrientation::left:
        return turned(270);
    }
    return grey;
}

QStringList TesseractRecognizer::languageData(const std::optional<QStringList>& languages,
                                              const QStringList& installed) {
    QStringList names;
    if (languages) {
        for (const QString& code : *languages) {
            const QString name = dataName(code, installed);
            if (installed.contains(name) && !names.contains(name))
                names.append(name);
        }
    }
    if (names.isEmpty())
        names.append(english());
    return names;
}

void TesseractRecognizer::perform(const ImageRequestHandler& handler,
                                  std::vector<OCRRequest>& requests) {
    if (requests.empty())
        return;
    const QImage& image = handler.image;
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw RecognitionFailure(QStringLiteral("The page image is empty."));
    if (image.width() > limits::largestSide || image.height() > limits::largestSide)
        throw RecognitionFailure(
            QStringLiteral("The page image is too large for text recognition."));

    const auto setupFor = [&](const RecognizeTextRequest& r) {
        // Custom words serve the language correction, so they go with it.
        return EngineSetup{dataFolder_, languageData(r.recognitionLanguages, installed_).join(u'+'),
                           r.usesLanguageCorrection,
                           r.usesLanguageCorrection ? userWords(r.customWords) : QStringList{}};
    };
    const PreparedPage page = preparedPage(image, handler.orientation);
    const int dpi = resolution(image);
    PageRun run(page.read, dpi);
    // Text is found apart from the engine's layout analysis, so that what
    // the engine's reading leaves out still shows.
    for (OCRRequest& r : requests) {
        if (auto* rectangles = std::get_if<DetectTextRectanglesRequest>(&r))
            rectangles->results = textRectangles(page.look, dpi);
        if (auto* orientation = std::get_if<DetectTextOrientationRequest>(&r))
            orientation->results = textTurn(dataFolder_, page.read, dpi);
    }
    for (OCRRequest& r : requests)
        if (auto* text = std::get_if<RecognizeTextRequest>(&r)) {
            run.use(setupFor(*text));
            text->results = run.recognize(*text);
        }
}

Recognizer& systemRecognizer() {
    static TesseractRecognizer engine(TesseractRecognizer::defaultDataFolder());
    return engine;
}

} // namespace vellumet::OCRKit
