#pragma once

// The system's text recognizer: Tesseract 5 with its LSTM engine.
//
// Each thread keeps one engine, started on first use (a start costs about a
// quarter of a second) and started again only when the languages, the
// dictionaries or the custom words change, and one orientation detector on
// Tesseract's orientation data (Debian's tesseract-ocr-osd). Tesseract's own threads are slower
// than one thread per page, so OMP_THREAD_LIMIT=1 belongs in the environment
// of every process that recognizes text; it must be set before the process
// starts, as the OpenMP runtime reads it once.
//
// What Tesseract cannot give is not made up: it reads one candidate per line,
// has no revisions to choose from and does not detect the language itself, so
// those settings change nothing. Both recognition levels use the LSTM engine,
// the only one the installed language data holds.

#include "text-recognition/ocr/Recognizer.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellumet::OCRKit {

class TesseractRecognizer final : public Recognizer {
public:
    // Uses the language data (".traineddata" files) in `dataFolder`.
    explicit TesseractRecognizer(QString dataFolder);

    // Runs text, text-rectangle and orientation requests on the handler's
    // image. A page scanned a few degrees askew is straightened first, and
    // every box is one of the straightened page; the thread keeps the last
    // page it prepared for the next request on the same image. Text
    // rectangles come from the page image itself (TextFinder), not from
    // Tesseract's layout analysis; the orientation from Tesseract's
    // orientation data, left unanswered when that is not installed. Words
    // Tesseract doubts are read again on their own, and a space it left out
    // between a number and a word is put back. An image without a recorded
    // resolution is taken for a page 8.5 inches across its shorter side.
    // Throws RecognitionFailure when the image is empty or too large, when no
    // engine can start, or when Tesseract fails on the image.
    void perform(const ImageRequestHandler& handler, std::vector<OCRRequest>& requests) override;

    // The folder named by TESSDATA_PREFIX when it is set, as for Tesseract's
    // own tools, or else the one found when this system was built.
    static QString defaultDataFolder();

    // The image turned and mirrored as its orientation says, in 8-bit grey,
    // with any transparency laid over white.
    static QImage orientedPage(const QImage& image, ImageOrientation orientation);

    // The language data to load for recognition languages given as language
    // codes ("en-US", "de", "zh-Hant") or as data names ("deu"): those
    // installed, in order, without repeats; English when none is.
    static QStringList languageData(const std::optional<QStringList>& languages,
                                    const QStringList& installed);

private:
    QString dataFolder_;
    QStringList installed_; // the language data in the folder, read once
};

} // namespace vellumet::OCRKit
