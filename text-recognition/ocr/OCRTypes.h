#pragma once

// What the recognizer is asked to do and what comes back.
//
// Every box is normalized to the oriented page image: x from 0 at the left
// edge to 1 at the right, y from 0 at the bottom edge to 1 at the top. Word
// offsets and text positions count characters (extended grapheme clusters).

#include "text-recognition/ocr/Geometry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace vellumet::OCRKit {

struct RecognizeTextRequest;

struct OCRSettings {
    enum class Level { accurate, fast };

    Level level = Level::accurate;
    std::optional<QStringList> languages;             // absent: the recognizer's default
    std::optional<bool> automaticallyDetectsLanguage; // absent: the recognizer's default
    bool languageCorrection = true;                   //
    std::optional<float> minimumTextHeight;           // a fraction of the image height
    std::optional<int> revision;                      // absent: the recognizer's default
    QStringList customWords;                          // extra words for language correction
    int candidates = 1;                               // readings kept per line

    // The readings kept per line: fewer than one means one.
    int candidateCount() const;

    // A new text request configured from these settings, restricted to a
    // normalized region when one is given.
    RecognizeTextRequest request(std::optional<Rect> region = std::nullopt) const;

    friend bool operator==(const OCRSettings&, const OCRSettings&) = default;
};

size_t qHash(OCRSettings::Level level, size_t seed = 0);
size_t qHash(const OCRSettings& s, size_t seed = 0);

// A half-open range of character positions.
struct CharacterRange {
    qsizetype lowerBound = 0;
    qsizetype upperBound = 0;

    friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

struct OCRWord {
    QString text;           // one run of non-white-space characters
    CharacterRange offsets; // in the line's best reading as recognized (before trimming)
    Rect box;

    friend bool operator==(const OCRWord&, const OCRWord&) = default;
};

size_t qHash(const OCRWord& w, size_t seed = 0);

struct OCRLine {
    QString text;           // the best reading, trimmed; never empty
    QStringList candidates; // readings as recognized, best first
    float confidence = 0;   // of the best reading, 0 to 1
    Rect box;
    QList<OCRWord> words; // in reading order
    bool recovered = false;
    // The block of the recognizer's page layout it lies in, from 0; -1 when
    // unknown, as for lines found by re-reading.
    int block = -1;

    // The box with the origin at the top-left corner and y growing downward.
    Rect topLeftBox() const;
    // The box of the words that the UTF-16 range [begin, end) of `text`
    // touches: their union, or the line's box when it touches none.
    Rect boxFor(qsizetype begin, qsizetype end) const;

    friend bool operator==(const OCRLine&, const OCRLine&) = default;
};

size_t qHash(const OCRLine& l, size_t seed = 0);

struct OCRResult {
    QList<OCRLine> lines;
    QList<Rect> unread; // regions where text was seen but no line covers it
    int rereads = 0;    // extra recognitions the re-reading ran
    bool complete = true;

    qsizetype recoveredCount() const;
};

// Offered to perform functions that want to stop a recognition.
class OCRError : public std::exception {
public:
    enum class Case { stopped };

    explicit OCRError(Case value = Case::stopped) : value(value) {}
    static OCRError stopped() { return OCRError(Case::stopped); }

    Case value;

    const char* what() const noexcept override;
    friend bool operator==(const OCRError& a, const OCRError& b) { return a.value == b.value; }
};

size_t qHash(const OCRError& e, size_t seed = 0);

} // namespace vellumet::OCRKit
