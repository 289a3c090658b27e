#include "ocr/TesseractRecognizer.h"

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
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>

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
    const double dpi = image.dotsPerMeterX() / limits::inchesPerMetre;
    if (!(dpi >= limits::lowestResolution))
        return limits::lowestResolution;
    return int(std::lround(std::min<double>(dpi, limits::highestResolution)));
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

// One recognition on one engine: the page is handed over once, and the
// engine is pointed at a part of it and a segmentation mode only when they
// change, so that reading the whole page after finding its text rectangles
// reuses the same layout analysis.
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
        api_->SetImage(page_.constBits(), page_.width(), page_.height(), 1,
                       int(page_.bytesPerLine()));
        api_->SetSourceResolution(dpi_);
        focused_ = false;
    }

    void focus(int left, int top, int width, int height, tesseract::PageSegMode mode) {
        const Focus f{left, top, width, height, mode};
        if (focused_ && f == focus_)
            return;
        api_->SetPageSegMode(mode);
        api_->SetRectangle(left, top, width, height);
        focus_ = f;
        focused_ = true;
    }

    void focusWholePage() { focus(0, 0, page_.width(), page_.height(), tesseract::PSM_AUTO); }

    QList<Rect> detect() {
        focusWholePage();
        QList<Rect> boxes;
        std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
        if (!it)
            return boxes;
        const Rect whole{0, 0, 1, 1};
        do {
            int l = 0, t = 0, r = 0, b = 0;
            if (PTIsTextType(it->BlockType()) &&
                it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                boxes.append(relativeBox(l, t, r, b, page_, whole));
        } while (it->Next(tesseract::RIL_TEXTLINE));
        return boxes;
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
            focus(left, top, right - left, bottom - top, tesseract::PSM_SINGLE_BLOCK);
        if (api_->Recognize(nullptr) != 0)
            throw RecognitionFailure(QStringLiteral("Text recognition failed on this page."));

        const double lowest =
            request.minimumTextHeight ? double(*request.minimumTextHeight) * h : 0;
        QList<RecognizedTextObservation> out;
        std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        if (!it)
            return out;

        struct WordBox {
            qsizetype begin;
            qsizetype end;
            Rect box;
        };
        struct Line {
            Rect box;
            float confidence = 0;
            int height = 0;
            QString text;
            QList<WordBox> words;
        };
        std::optional<Line> line;
        const auto finish = [&] {
            if (!line || line->words.isEmpty() || line->height < lowest)
                return;
            RecognizedText best{line->text, line->confidence, {}};
            // Tesseract places words, not arbitrary parts of a line: a range
            // gets the union of the words it touches.
            best.boundingBox = [words = line->words](qsizetype begin,
                                                     qsizetype end) -> std::optional<Rect> {
                std::optional<Rect> box;
                for (const WordBox& word : words)
                    if (word.begin < end && begin < word.end)
                        box = box ? box->united(word.box) : word.box;
                return box;
            };
            out.append(RecognizedTextObservation{line->box, {best}});
        };
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                finish();
                line = Line{};
                int l = 0, t = 0, r = 0, b = 0;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b);
                line->box = relativeBox(l, t, r, b, page_, region);
                line->height = b - t;
                line->confidence =
                    std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
            }
            if (!line || it->Empty(tesseract::RIL_WORD))
                continue;
            const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
            const QString word =
                utf8 ? text::trimWhitespaceAndNewlines(QString::fromUtf8(utf8.get())) : QString();
            int l = 0, t = 0, r = 0, b = 0;
            if (word.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b))
                continue;
            if (!line->text.isEmpty())
                line->text += u' ';
            const qsizetype begin = line->text.size();
            line->text += word;
            line->words.append({begin, line->text.size(), relativeBox(l, t, r, b, page_, region)});
        } while (it->Next(tesseract::RIL_WORD));
        finish();
        return out;
    }

private:
    struct Focus {
        int left, top, width, height;
        tesseract::PageSegMode mode;
        friend bool operator==(const Focus&, const Focus&) = default;
    };

    const QImage& page_;
    int dpi_;
    tesseract::TessBaseAPI* api_ = nullptr;
    EngineSetup setup_;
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
    // Text rectangles are found with the engine the text is read with.
    EngineSetup setup{dataFolder_, english(), true, {}};
    for (const OCRRequest& r : requests)
        if (const auto* text = std::get_if<RecognizeTextRequest>(&r)) {
            setup = setupFor(*text);
            break;
        }

    const QImage page = orientedPage(image, handler.orientation);
    PageRun run(page, resolution(image));
    // Rectangles first: a text request for the whole page then reuses their
    // layout analysis instead of running its own.
    for (OCRRequest& r : requests)
        if (auto* rectangles = std::get_if<DetectTextRectanglesRequest>(&r)) {
            run.use(setup);
            rectangles->results = run.detect();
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
