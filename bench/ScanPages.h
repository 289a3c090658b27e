#pragma once

// Scanned pages made from known text, for measuring text recognition: a
// letter, an invoice or a price list is laid out at a resolution, in a font,
// size and shade of ink, then turned, skewed, speckled and saved as JPEG as
// a scanner might deliver it, with the true text beside it. Deterministic:
// the same spec makes the same page on the same fonts. Nothing here reads
// text; the recognition bench and the recognition tests use the pages.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vellumet::bench::scans {

enum class Layout {
    letter,    // a heading, a date, paragraphs with figures, a page number
    invoice,   // a table with quantities alone in their cells, grey small print
    priceList, // a ruled table of codes, sizes and prices
};

// Shades of ink as grey levels (0 black, 255 white).
namespace ink {
inline constexpr int black = 0;
inline constexpr int grey40 = 153; // 40 % of full ink
inline constexpr int grey25 = 191; // 25 % of full ink
} // namespace ink

struct PageSpec {
    Layout layout = Layout::letter;
    int dpi = 300;
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 11; // body text; headings are larger, small print smaller
    int ink = ink::black;  // grey level of the body text
    int turn = 0;          // degrees clockwise the page lies turned in the scan: 0, 90, 180, 270
    double skew = 0;       // degrees, either way
    bool noisy = false;    // light noise, specks and JPEG artefacts
    double widthInches = 8.5;
    double heightInches = 11;
    int number = 1;    // the page number printed on the page
    unsigned seed = 1; // chooses the words, figures and noise
};

// One planted difference: the word or figure `before` replaced by `after`
// on a revised copy of a page.
struct Edit {
    QString before;
    QString after;
};

struct ScanPage {
    QImage image;      // the scan, 8-bit grey, with its resolution set
    QStringList lines; // the true text, line by line as laid out
    QList<Edit> edits; // for a revised page: what was planted
};

// The page a spec describes.
ScanPage makePage(const PageSpec& spec);

// The page with `changes` figures and words replaced, each in a paragraph or
// table row of its own, so that a comparison sees each as one change.
ScanPage makeRevisedPage(const PageSpec& spec, int changes);

// Every word of the lines: runs between white space.
QStringList wordsOf(const QStringList& lines);

// Whether a word holds a figure: a number, date part, amount or percentage.
bool isFigure(const QString& word);

// The word as it is compared: without the punctuation that closes or opens a
// sentence or clause around it ("days." and "days" are one word).
QString comparableWord(const QString& word);

// How a reading compares with the truth, word by word, every word counted
// as often as it occurs.
struct WordScore {
    int truthWords = 0;
    int foundWords = 0; // of truthWords
    int truthFigures = 0;
    int foundFigures = 0; // of truthFigures
    int readWords = 0;
    int rightWords = 0;        // of readWords: the read words that the truth holds
    QStringList missedFigures; // the figures of the truth that the reading lacks
    QStringList wrongWords;    // the read words that the truth lacks, sorted

    WordScore& operator+=(const WordScore& other);
    double recall() const;
    double figureRecall() const;
    double precision() const;
};

WordScore score(const QStringList& truthWords, const QStringList& readWords);

} // namespace vellumet::bench::scans
