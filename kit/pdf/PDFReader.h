#pragma once

// Reading PDF files. A PDF holds positioned lines, not paragraphs, so the
// reader takes each page's text layer line by line (in reading order, with
// ligatures spelt out), sorts the lines into a header, body or footer band by
// their height on the page or by their repeating at the page's edge, and
// joins neighbouring lines into paragraphs by their spacing and type size,
// mending words hyphenated across a line break or a page break while
// keeping the hyphens that belong to the text (see Hyphenation.h). A line
// that begins a list item begins a paragraph, marker and all (see
// ListMarkers.h); a label-like opening whose list does not go on is running
// text. Running heads and feet
// that repeat become one block each, and page numbers alone are left out. Pages with next to no
// text layer are scanned pages: when asked, the reader draws them and reads the image with text
// recognition instead. Nothing read lives beyond the call. A caller that no longer wants the result
// can stop a read between pages and between recognitions.

#include "document/Document.h"
#include "pdf/Hyphenation.h"
#include "text-recognition/ocr/OCRReader.h"

#include <QByteArrayView>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <stop_token>
#include <vector>

namespace vellumet::PDFReader {

namespace limits {
// A text layer with fewer characters than this is a scanned page: a lone
// page number or stray mark is not the page's text.
inline constexpr qsizetype scannedPageCharacters = 8;
// Pixels per point of a page image: recognition reads body-size print well
// at twice the page size (144 dpi).
inline constexpr double renderScale = 2.0;
// An image that covers this share of a page's width and height is a scan of
// the whole page: scanners crop a little, or add a margin.
inline constexpr double scanCoverShare = 0.9;
// A page whose largest image is a scan at least this fine is drawn at this
// resolution instead, pixel for pixel when the scan has it. Tuned on the scan
// bench through the PDF reader: of about 2,900 figures on its 300-dpi scans,
// 8 were lost drawn at 200 dpi, 33 at 144 and 22 pixel for pixel at 300, in
// 1.2 and 1.6 times the time of 144; of 1,000 on 150-dpi scans, 3 at 144, 5
// pixel for pixel and 7 at 200.
inline constexpr double fineScanResolution = 200;
// A scan's own resolution is taken as the page image's when the two differ
// by at most this share both ways: a page's size in whole points makes an A4
// scan's 200 dpi 200.05 one way.
inline constexpr double samePixelShare = 0.01;
// A scan lies at the page's corner when its own corner is nearer than this,
// in points: well within half a pixel at 200 dpi (0.18 pt).
inline constexpr double cornerPoints = 0.01;
// The largest page image, in pixels: a poster-size page would otherwise ask
// for gigabytes. Boxes come back as fractions, so a smaller image changes
// nothing downstream.
inline constexpr double maxRenderPixels = 25'000'000;
// Re-reads of missed regions allowed per page: a full page of text rarely
// has more missed rows, and each costs a recognition.
inline constexpr int maxRereads = 40;
// Lines found only by re-reading stay from this confidence on: below it
// they are mostly noise read from pictures and rules.
inline constexpr float recoveredConfidenceFloor = 0.5f;
// The line height, in points, taken when no line has a height: a common
// body size.
inline constexpr double defaultLineHeight = 12;
// The width full lines of a page reach is this percentile of the line
// widths: short last lines and the odd wide heading fall outside it.
inline constexpr double commonWidthPercentile = 0.8;
// Lines whose centres differ by less than this many line heights are one
// line of text set in pieces.
inline constexpr double sameLineHeights = 0.5;
// A gap wider than this many line heights is a paragraph break: ordinary
// leading stays below it, a blank line goes well past it.
inline constexpr double paragraphGapHeights = 0.55;
// Consecutive lines whose type sizes differ by more than this ratio are a
// heading and its text. Poppler measures words by their size alone (1.3 em
// in LibreOffice's PDFs, whatever the font): Word's Heading 2 over body text
// (13 pt over 11) measures 1.18 there, Heading 1 1.27, while body text one
// point larger (12 pt over 11) stays at 1.09.
inline constexpr double headingHeightRatio = 1.12;
// A line that starts further in than the next line of its paragraph by
// more than this many line heights is indented as a paragraph's first: word
// processors indent by a quarter or half an inch (1.3 to 2.6 heights at 11
// points), while the lines of a paragraph start together.
inline constexpr double indentHeights = 0.8;
// The pitch of a page's lines (foot to foot) is the one that this share of
// the lines within a paragraph's spacing of each other stay within: on a
// page of short paragraphs most such lines are a paragraph apart, and the
// median would take that for the pitch.
inline constexpr double leadingPercentile = 0.25;
// A line further from its neighbour than the page's pitch plus this many
// line heights is set apart by space: pandoc's code blocks in LibreOffice's
// prints stand 0.5 heights further off, lines of a paragraph within 0.1.
inline constexpr double spacedHeights = 0.4;
// A word space is about this share of the width of a letter: a quarter
// of an em against half an em, so a line's width is shared among its
// letters and spaces in these proportions to estimate a word's width.
inline constexpr double spaceLetters = 0.5;
// A line more than this many line heights above the previous one starts a
// new column or region of the page, unless its sentence goes on there.
inline constexpr double backwardsGapHeights = 3.0;
// A line narrower than this share of the common width is short; a short line
// that closes a sentence ends its paragraph, and so does a short line set in
// another face than the text that follows it, as a heading at the text's
// size is.
inline constexpr double shortLineShare = 0.7;
// A letter whose width, in type heights, differs from the width most of the
// page's occurrences of it have by more than this share is set in another
// face: a bold face widens many letters by 4 to 25 % (Liberation, Noto,
// DejaVu, Carlito), while kerning moves only the odd letter.
inline constexpr double faceWidthTolerance = 0.03;
// A line is set in another face than the text when at least this share of
// its measured letters differ, and in the text's face when at most the
// second share do. Tuned on LibreOffice's prints of pandoc's manual, as
// pandoc writes it and with its headings set bold at the text's size
// (Noto, Liberation Serif, Carlito), against their .docx: 99 % of those
// headings differ by 20 % or more, and 0.2 % of the text lines; 2 % of the
// text lines differ by more than 15 %, mostly for the code in them.
inline constexpr double faceOtherShare = 0.2;
inline constexpr double faceBodyShare = 0.15;
// Another face is bold when at least this share of its differing letters
// are wider than the text's: a bold face widens nearly all, an italic one
// narrows most, and a fixed pitch widens the narrow letters only.
inline constexpr double boldWiderShare = 0.8;
// Letters of a run set at one width, where the text's widths of the same
// letters spread by more than this share, are in a fixed pitch: "i" and "m"
// differ by half their width or more in any text face.
inline constexpr double fixedPitchSpread = 0.2;
// The face a line opens in is measured on its first words, up to this many
// letters: one kerned capital among them still reads as the text.
inline constexpr int faceLeadLetters = 8;
// A line's face is measured on at most this many of its first letters:
// plenty to tell, and it bounds what a long document keeps of its letters
// until all its pages are read.
inline constexpr int faceLettersPerLine = 64;
// Fewer measured letters than this say too little of their face.
inline constexpr int faceMinLetters = 3;
// A letter's width on a page is known from this many occurrences of it: a
// heading's capitals, seen once, are not the text's.
inline constexpr int faceLetterOccurrences = 4;
// Lines centred above this share of the page height form the header band.
inline constexpr double headerBand = 0.94;
// Lines centred below this share of the page height form the footer band.
inline constexpr double footerBand = 0.06;
// Rows at the top or bottom edge of pages, at about the same height, are a
// running head or foot when there are at least this many of them...
inline constexpr int runningMinPages = 3;
// ...on at least this share of the pages, more than the chapter openings
// of a book, which repeat "Chapter 1", "Chapter 2" at one height...
inline constexpr double runningPageShare = 0.25;
// ...and at least this share of them repeat the text of another (page
// numbers left out, or digits ignored in the margin band): chapter heads
// repeat page after page, while the first lines of body text, which also
// start at one height on every page, rarely do.
inline constexpr double runningRepeatShare = 0.5;
// A page number at either end of a line, further than this many type heights
// from the next word, is a line of its own: word spaces, even justified,
// stay within one.
inline constexpr double pageNumberGapHeights = 2.0;
// A line on a right-to-left page whose end is within this many of its
// heights of the text's right edge, and whose start is further than
// `rightStartGapHeights` from its left edge, began at the right: a short
// right-to-left paragraph, whatever script most of its letters are in.
inline constexpr double rightEdgeHeights = 0.5;
inline constexpr double rightStartGapHeights = 2.0;
// A page without right-to-left letters at least this share of whose lines
// begin at the right so, fewer than this share of those level with each
// other, is set in right-to-left paragraphs (a right-to-left document's
// untranslated messages): left-to-right text sets only its odd date,
// signature or page number flush right, and an indented block of justified
// text starts its lines level.
inline constexpr double rightAlignedShare = 0.5;
// Rows whose distances from the page edge differ by less than this many of
// their heights are at the same height: a head keeps its place to the point.
inline constexpr double runningDriftHeights = 0.5;
// A running head or foot stands off the text by more than the text's line
// spacing plus this many line heights on at least this share of its pages:
// LibreOffice's 0.1-inch header spacing adds a third of a line, while the
// last line of a paragraph at a page's foot adds nothing.
inline constexpr double runningApartHeights = 0.2;
inline constexpr double runningApartShare = 0.5;
// Rows centred nearer a page edge than this share of the page height are in
// its margin: heads inside LibreOffice's 2 cm margins sit at up to 8 % of a
// Letter page, while a page's first line below a one-inch margin is centred
// at 10 % or more.
inline constexpr double runningMarginBand = 0.09;
// A file may declare at most this many objects per byte of its length in
// its cross-reference sections, or...
inline constexpr qsizetype declaredObjectsPerByte = 1;
// ...this many, whichever is more. The PDF library sets aside about 40
// bytes for every object declared before reading any (23 million declared
// by a 15 KB file took 1.8 GB); real files declare one object for several
// hundred bytes (LibreOffice, TeX and pandoc output measured 0.001 to 0.005).
inline constexpr qsizetype declaredObjectsFloor = qsizetype(1) << 16;
// A page whose last full line of body text ends below this share of its
// height is filled to its end, so its last paragraph may go on overleaf in a
// capital or a number: one-inch margins end the text at 9 %, a footer above
// them at about 15 %.
inline constexpr double filledPageBottom = 0.2;
// The edges of a document's measure are those that this share of its body
// lines stay within: the odd line set into the margin is left out.
inline constexpr double measureShare = 0.95;
// A paragraph goes on over a page break only from a page whose text reaches
// below this share of its height: text that stops higher up stops there, as
// a page's label or a chapter's last lines do.
inline constexpr double runOnPageBottom = 0.5;
// A list marker read apart from its text looks for it among this many
// pieces of its row: a row holds a few, and the look stays bounded on a page
// of thousands of marks.
inline constexpr int rowPieces = 64;
// A line below the last of a column that is wider than it by more than
// this ratio spans the columns (a closing paragraph); a column's own lines
// are at most as wide as its measure.
inline constexpr double columnSpanShare = 1.5;
// A paragraph broken by a page or column break leaves at least this many
// rows on each side: Word and LibreOffice keep widows and orphans off a page
// by default, so a single row before or after the break is a paragraph of
// its own.
inline constexpr int rowsAroundBreak = 2;
// Notes list up to this many pages by number; beyond it a count reads better.
inline constexpr qsizetype listedPages = 6;
// UTF-16 units searched for the word before a line-end hyphen and the one
// after it: as long as WordNet's longest words (31 letters), and it keeps
// joining long paragraphs linear.
inline constexpr qsizetype hyphenLookBehind = 32;
// Text layers are read on several threads from this many pages per thread
// on: each thread opens the document again, which a few pages do not repay.
inline constexpr int pagesPerThread = 8;
} // namespace limits

// The typeface of a word or line as its letters' widths tell it: the face
// most of the page's text is set in, a bold face (its letters wider than the
// text's, each in proportion, as a heading at the size of the text is set),
// a fixed pitch (code), another face (an italic title), or unknown (too few
// letters, a mix, or no widths).
enum class Face { unknown, body, bold, fixed, other };

// One letter of a line and its advance, in the heights of its word's box.
struct LetterWidth {
    char16_t letter = 0;
    float width = 0;

    friend bool operator==(const LetterWidth&, const LetterWidth&) = default;
};

enum class Band { header, body, footer };

// One line of a page: its text and its rectangle in points, y growing upward
// from the page's bottom edge (so rect.y() is the line's bottom).
// The column of a two-column table a cell lies in (see Columns.h).
enum class CellSide { none, left, right };

struct Line {
    QString text;
    QRectF rect;
    // The height most of its words have, which follows their type size; 0
    // when unknown (recognized lines). The rectangle also takes in raised
    // footnote marks and taller symbols.
    double typeHeight = 0;
    // Repeats at the page's edge across pages: a header in the upper half of
    // the page, a footer in the lower, wherever its band would put it.
    bool running = false;
    // The face its measured letters are set in, and the face of its first
    // words.
    Face face = Face::unknown;
    Face lead = Face::unknown;
    // Its first letters with their widths, kept until the faces of the
    // document's lines are known.
    std::vector<LetterWidth> letters;
    // Where the layout of a scanned page puts it, when it decides (see
    // RecognizedPage.h): its band, and whether it begins a paragraph (or
    // goes on with the row before it). A table's cell found on a page of
    // text opens a paragraph too (see Columns.h).
    std::optional<Band> band;
    std::optional<bool> opens;
    // It goes on with the line before it in one cell of a table: a cell is
    // one paragraph, as a word processor's file holds it.
    bool continuesCell = false;
    CellSide cell = CellSide::none;
    // Set right to left by its place rather than its letters: a short line
    // that begins at the right edge of a right-to-left page.
    bool startsRight = false;
    // Its text where it goes on a right-to-left paragraph, when that differs:
    // a line without right-to-left letters on a page with some (a
    // placeholder wrapped onto a row of its own), whose neutrals then follow
    // the paragraph.
    std::optional<QString> inRightToLeftParagraph;

    friend bool operator==(const Line&, const Line&) = default;
};

// One paragraph of a page before numbering.
struct Group {
    QString text;
    Band band = Band::body;
    // The rows of text it was joined from; pieces of one row count once.
    int rows = 1;
    // A table's cell: its column, the room its last row leaves before the
    // column's edge where its text runs on (the left for right-to-left
    // text), in points, and that row's letter width. A cell cut by the end
    // of its page has no room there for the word that goes on overleaf.
    CellSide cell = CellSide::none;
    double room = 0;
    double letterWidth = 0;

    friend bool operator==(const Group&, const Group&) = default;
};

// The document in the PDF `bytes`; `name` is the document's name and the file
// name its messages quote. With `ocr` on, scanned pages are read by the
// system's text recognition. Long documents and scanned pages are read on
// several threads; the call returns when all is read. Throws ReadError when
// the bytes are not a PDF that can be read or the document is locked by a
// password. Once `stop` is requested the read throws Stopped before its
// next page or recognition: what runs then (one page's text layer or one
// recognition per thread) is the most it finishes.
ExtractedDocument read(QByteArrayView bytes, const QString& name, bool ocr,
                       std::stop_token stop = {});

// The same, on up to `threads` threads, with every recognition run through
// `perform`; `perform` is then called from that many threads at once.
ExtractedDocument read(QByteArrayView bytes, const QString& name, bool ocr,
                       const OCRKit::OCRReader::Perform& perform, int threads,
                       std::stop_token stop = {});

// Whether page numbers standing alone in the header and footer bands are
// left out of the paragraphs: they are, unless they are all the text there is.
enum class PageNumbers { leftOut, kept };

// The paragraphs of a page's lines, in the order of the lines, for a page of
// height `pageHeight` whose box starts at `pageBottom`; hyphens at line ends
// are judged by `words`, the words of the whole document.
QList<Group> group(const QList<Line>& lines, double pageHeight, double pageBottom,
                   PageNumbers pageNumbers = PageNumbers::leftOut, const DocumentWords& words = {});

} // namespace vellumet::PDFReader
