#include "pdf/TextLayer.h"

#include "pdf/DrawingSetup.h"
#include "pdf/LineText.h"

// The library's core headers sit in its own include folder and name global
// classes (Page, Object, TextWord); only the files that read through the core
// include them.
#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <XRef.h>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unicode/uchar.h>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// The library reports what it finds wrong with a damaged file; a read that
// fails says so in its own sentence instead.
void silent(ErrorCategory, Goffset, const char*) {}

// Text is laid out at one unit per point, as the boxes are measured.
constexpr double kPointsPerInch = 72;

// The space poppler itself sees between two words, in type sizes: pieces of
// a line set further apart than this are two words.
constexpr double kWordSpaceSizes = 0.1;
// Pieces of one line the library split are joined again only across a gap
// narrower than this many type sizes: word spaces are a third of it, the
// gap between columns or table cells wider.
constexpr double kLinePieceGapSizes = 1.0;
// Pieces whose centres lie closer than this share of their height are on
// one line.
constexpr double kSameLineShare = 0.5;
// A mark finds its letter within this many type sizes of its origin: fonts
// shift marks off their letter's origin by a sixth of a size or less
// (LibreOffice's Arabic measured 0.07 to 0.17), while the next letter over
// starts half a size or more away.
constexpr double kMarkReachSizes = 0.3;
// A mark set apart by the library is looked for among this many words
// before and after it: the words of its line, which come together.
constexpr size_t kMarkLookAround = 32;

// A gap where Hangul meets another script is no word space when it is under
// this share of the line's typical space: the fonts' side bearings leave
// two thirds of one (LibreOffice's Korean measured 2.3 points against word
// spaces of 3.5); a space typed there measures nearly a whole one, even on
// a justified line (TeX's measured three quarters). The typical
// space is taken on lines with at least this many...
constexpr double kScriptGapShare = 0.7;
constexpr size_t kLineSpacesMeasured = 3;
// ...and the gap is under this many type sizes too: a word space is about
// a third of one, and a line of contents, its leaders wide apart, would
// measure its own spaces too wide.
constexpr double kScriptGapSizes = 0.25;

// A page whose text is drawn invisibly but for this share of it carries a
// recognizer's text layer: a stamp or label may be drawn visibly on top.
constexpr double kInvisibleShare = 0.9;

bool isRightToLeft(char32_t c) {
    const UCharDirection d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

bool isMark(char32_t c) {
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Lays text out as the library does, with what it draws for a right-to-left
// letter kept together in the order it is drawn, so that the whole line can
// later be put back into reading order at once:
// - a glyph that stands for several letters (Arabic lam-alef, for one) maps
//   to them in reading order, while the line around it is drawn left to
//   right: its letters are turned to drawing order;
// - a mark drawn just before the right-to-left letter it sits on, as
//   LibreOffice draws them (left to right, the mark shifted or raised onto
//   the letter that follows), would be a word of its own off the line: it
//   joins the letter's glyph instead. Marks drawn after their letter (Qt
//   draws right-to-left text from its first letter) are left for
//   keepMarksWithTheirLetters below.
class DrawnOrderText final : public TextOutputDev {
public:
    using TextOutputDev::TextOutputDev;

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int nBytes, const Unicode* u, int uLen) override {
        ++drawnChars_;
        // Render modes 3 and 7 draw nothing.
        if ((state->getRender() & 3) == 3)
            ++invisibleChars_;
        double deviceX = 0, deviceY = 0;
        state->transform(x, y, &deviceX, &deviceY);
        const Unicode* const end = u + std::max(0, uLen);
        if (uLen > 0 && std::all_of(u, end, [](Unicode c) { return isMark(c); })) {
            pending_.push_back(Held{x, y, dx, dy, originX, originY, code, nBytes,
                                    std::vector<Unicode>(u, end), deviceX});
            return;
        }
        // Letters and their marks read right to left, one glyph or several.
        const bool rightToLeft =
            std::any_of(u, end, [](Unicode c) { return isRightToLeft(c); }) &&
            std::all_of(u, end, [](Unicode c) { return isRightToLeft(c) || isMark(c); });
        const double reach = kMarkReachSizes * state->getTransformedFontSize();
        if (!rightToLeft || std::any_of(pending_.begin(), pending_.end(), [&](const Held& mark) {
                return !(std::abs(mark.deviceX - deviceX) < reach);
            })) {
            flushMarks(state);
            TextOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
            return;
        }
        std::vector<Unicode> drawn;
        for (const Held& mark : pending_)
            drawn.insert(drawn.end(), mark.u.begin(), mark.u.end());
        pending_.clear();
        drawn.insert(drawn.end(), std::make_reverse_iterator(end), std::make_reverse_iterator(u));
        TextOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, drawn.data(),
                                int(drawn.size()));
    }

    // Marks that no right-to-left letter follows are drawn where they are,
    // before anything that changes where they would be drawn. A change of
    // font does not count: producers set the font again for the letter after
    // its mark.
    void restoreState(GfxState* state) override {
        flushMarks(state);
        TextOutputDev::restoreState(state);
    }
    void endTextObject(GfxState* state) override {
        flushMarks(state);
        TextOutputDev::endTextObject(state);
    }
    void beginActualText(GfxState* state, const GooString* text) override {
        flushMarks(state);
        TextOutputDev::beginActualText(state, text);
    }
    void endActualText(GfxState* state) override {
        flushMarks(state);
        TextOutputDev::endActualText(state);
    }
    void endPage() override {
        pending_.clear(); // a text object left open: its state is gone
        TextOutputDev::endPage();
    }

    // Whether most of the page's characters were drawn invisibly: a few
    // visible ones (a stamped page number) do not make the rest visible.
    bool mostlyInvisible() const {
        return drawnChars_ > 0 && double(invisibleChars_) >= kInvisibleShare * double(drawnChars_);
    }

private:
    // A mark held back, drawn with the state current when it is let go: the
    // state it was drawn with may be gone by then.
    struct Held {
        double x, y, dx, dy, originX, originY;
        CharCode code;
        int nBytes;
        std::vector<Unicode> u;
        double deviceX; // where the mark is drawn on the page
    };

    void flushMarks(GfxState* state) {
        for (const Held& m : pending_)
            TextOutputDev::drawChar(state, m.x, m.y, m.dx, m.dy, m.originX, m.originY, m.code,
                                    m.nBytes, m.u.data(), int(m.u.size()));
        pending_.clear();
    }

    std::vector<Held> pending_;
    long long drawnChars_ = 0;
    long long invisibleChars_ = 0;
};

// A word on its way out: its characters, and their boxes when a mark the
// library set apart looks for its letter among them.
struct Glyphs {
    const TextWord* word = nullptr;
    std::vector<char32_t> chars;
    std::vector<QRectF> boxes; // one per character once asked for
    QRectF box;
    double size = 0; // type size
    bool horizontal = true;
    bool spaceAfter = false;
    bool startsLine = false;

    bool marksOnly() const {
        return !chars.empty() && std::all_of(chars.begin(), chars.end(), isMark);
    }
    bool rightToLeft() const { return std::any_of(chars.begin(), chars.end(), isRightToLeft); }

    const std::vector<QRectF>& charBoxes() {
        if (boxes.empty())
            for (int i = 0; i < int(chars.size()); ++i) {
                double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                word->getCharBBox(i, &x0, &y0, &x1, &y1);
                boxes.emplace_back(x0, y0, x1 - x0, y1 - y0);
            }
        return boxes;
    }
};

Glyphs glyphsOf(const TextWord& word) {
    Glyphs g;
    g.word = &word;
    const int n = word.getLength();
    g.chars.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        g.chars.push_back(char32_t(*word.getChar(i)));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    word.getBBox(&x0, &y0, &x1, &y1);
    g.box = QRectF(x0, y0, x1 - x0, y1 - y0);
    g.size = word.getFontSize();
    g.horizontal = word.getRotation() == 0;
    g.spaceAfter = word.hasSpaceAfter();
    return g;
}

// Where a mark at `x` belongs among the letters of `word`: the letter it is
// drawn over, found by the edge a mark's origin sits near (the left edge of a
// right-to-left letter, whose marks come before it in drawing order, the
// right edge of a left-to-right one). The distance, and the place to insert
// the mark.
struct MarkPlace {
    double distance = INFINITY;
    size_t insertAt = 0;
};

MarkPlace markPlace(Glyphs& word, double x) {
    MarkPlace best;
    const std::vector<QRectF>& boxes = word.charBoxes();
    for (size_t i = 0; i < word.chars.size(); ++i) {
        if (isMark(word.chars[i]))
            continue;
        const bool rtl = isRightToLeft(word.chars[i]);
        const double distance = std::abs((rtl ? boxes[i].left() : boxes[i].right()) - x);
        if (distance >= best.distance)
            continue;
        best.distance = distance;
        size_t at = i;
        if (!rtl) // after the letter and the marks it already has
            for (at = i + 1; at < word.chars.size() && isMark(word.chars[at]); ++at) {
            }
        best.insertAt = at;
    }
    return best;
}

// Marks the library set apart as words of their own, because fonts raise or
// shift them off their letter's baseline, join the letter they are drawn
// over: a word of marks alone is no word, and apart from its letter it would
// be put in reading order on its own.
void keepMarksWithTheirLetters(std::vector<Glyphs>& words) {
    for (size_t m = 0; m < words.size(); ++m) {
        Glyphs& mark = words[m];
        if (!mark.horizontal || !mark.marksOnly())
            continue;
        const double x = mark.box.left();
        const double reach = kMarkReachSizes * std::max(mark.size, mark.box.height());
        size_t target = words.size();
        MarkPlace place;
        // The letter is on the mark's line, a few words away in the library's
        // order at most; a bounded look keeps a page of marks linear.
        const size_t first = m > kMarkLookAround ? m - kMarkLookAround : 0;
        const size_t end = std::min(words.size(), m + kMarkLookAround + 1);
        for (size_t w = first; w < end; ++w) {
            Glyphs& word = words[w];
            if (w == m || !word.horizontal || word.marksOnly() ||
                std::abs(word.box.center().y() - mark.box.center().y()) >
                    kSameLineShare * std::max(word.box.height(), mark.box.height()) ||
                word.box.left() - reach > x || word.box.right() + reach < x)
                continue;
            const MarkPlace here = markPlace(word, x);
            if (here.distance < place.distance) {
                place = here;
                target = w;
            }
        }
        if (target == words.size() || place.distance > reach)
            continue;
        Glyphs& letter = words[target];
        const auto at = qsizetype(place.insertAt);
        letter.chars.insert(letter.chars.begin() + at, mark.chars.begin(), mark.chars.end());
        letter.boxes.insert(letter.boxes.begin() + at, mark.chars.size(),
                            QRectF(x, mark.box.top(), 0, mark.box.height()));
        // The word after the mark starts the line where the mark did.
        if (mark.startsLine && m + 1 < words.size() && !words[m + 1].startsLine)
            words[m + 1].startsLine = true;
        mark.chars.clear(); // dropped below
    }
    std::erase_if(words, [](const Glyphs& g) { return g.chars.empty(); });
}

// A right-to-left line the library split in two where a raised mark or a
// change of type broke its baseline comes back as two lines on one row, side
// by side; each would be put in reading order on its own and the halves read
// in the wrong order. Such pieces are chained into one line again.
void joinRightToLeftPieces(std::vector<Glyphs>& words) {
    bool lineRightToLeft = !words.empty() && words[0].rightToLeft(); // the line so far
    for (size_t k = 1; k < words.size(); ++k) {
        Glyphs& next = words[k];
        const bool rightToLeft = next.rightToLeft();
        if (!next.startsLine) {
            lineRightToLeft = lineRightToLeft || rightToLeft;
            continue;
        }
        Glyphs& last = words[k - 1];
        const double gap = next.box.left() - last.box.right();
        const double size = std::max(last.size, next.size);
        if (last.horizontal && next.horizontal && (lineRightToLeft || rightToLeft) &&
            std::abs(last.box.center().y() - next.box.center().y()) <
                kSameLineShare * std::min(last.box.height(), next.box.height()) &&
            gap > -kWordSpaceSizes * size && gap < kLinePieceGapSizes * size) {
            next.startsLine = false;
            last.spaceAfter = gap > kWordSpaceSizes * size;
            lineRightToLeft = true;
        } else {
            lineRightToLeft = rightToLeft;
        }
    }
}

// A stop or comma is followed by a space whatever comes next.
bool closesClause(char32_t c) {
    return c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?';
}

// Korean sets Latin words, placeholders and numbers against its syllables
// ("%s바이트", "gnupg를"), and the two scripts' fonts leave a gap between
// them that the library takes for a word space. Where a line's Hangul meets
// another script across a gap well under the line's own word spaces, there
// is no space.
void closeGapsBesideHangul(std::vector<Glyphs>& words) {
    for (size_t first = 0; first < words.size();) {
        size_t end = first + 1;
        while (end < words.size() && !words[end].startsLine)
            ++end;
        const bool hangul = std::any_of(
            words.begin() + qsizetype(first), words.begin() + qsizetype(end),
            [](const Glyphs& w) { return std::any_of(w.chars.begin(), w.chars.end(), isHangul); });
        if (!hangul) {
            first = end;
            continue;
        }
        std::vector<double> spaces;
        for (size_t k = first; k + 1 < end; ++k)
            if (words[k].spaceAfter && words[k].horizontal && words[k + 1].horizontal)
                spaces.push_back(words[k + 1].box.left() - words[k].box.right());
        if (spaces.size() >= kLineSpacesMeasured) {
            std::nth_element(spaces.begin(), spaces.begin() + qsizetype(spaces.size() / 2),
                             spaces.end());
            const double space = spaces[spaces.size() / 2];
            for (size_t k = first; k + 1 < end; ++k) {
                Glyphs& word = words[k];
                const Glyphs& next = words[k + 1];
                if (!word.spaceAfter || word.chars.empty() || next.chars.empty() ||
                    !word.horizontal || !next.horizontal ||
                    isHangul(word.chars.back()) == isHangul(next.chars.front()) ||
                    closesClause(word.chars.back()))
                    continue;
                const double gap = next.box.left() - word.box.right();
                if (gap < kScriptGapShare * space &&
                    gap < kScriptGapSizes * std::max(word.size, next.size))
                    word.spaceAfter = false;
            }
        }
        first = end;
    }
}

QString textOf(const std::vector<char32_t>& chars) {
    return QString::fromUcs4(chars.data(), qsizetype(chars.size()));
}

// Whether `page` names content streams that the file does not hold.
bool contentLost(PDFDoc& doc, Page& page) {
    XRef* xref = doc.getXRef();
    const Object dict = xref->fetch(page.getRef());
    if (!dict.isDict())
        return false;
    const auto missing = [&](const Object& named) {
        return named.isRef() && named.fetch(xref).isNull();
    };
    const Object& contents = dict.dictLookupNF("Contents");
    if (missing(contents))
        return true;
    const Object list = contents.fetch(xref);
    if (list.isArray())
        for (int i = 0; i < list.arrayGetLength(); ++i)
            if (missing(list.arrayGetNF(i)))
                return true;
    return false;
}

} // namespace

struct TextLayer::Core {
    explicit Core(const QByteArray& bytes)
        : params(silent),
          doc(new MemStream(bytes.constData(), 0, Goffset(bytes.size()), Object(objNull)), {}, {},
              nullptr, [this] { rebuilt = true; }) {}

    // Keeps the library's process-wide settings alive while the document is.
    GlobalParamsIniter params;
    bool rebuilt = false; // set by the document, so made before it
    PDFDoc doc;
};

TextLayer::TextLayer(const QByteArray& bytes) : core_(std::make_unique<Core>(bytes)) {
    prepareDrawing();
}

TextLayer::~TextLayer() = default;

bool TextLayer::isOpen() const {
    return core_->doc.isOk();
}

int TextLayer::pageCount() const {
    return isOpen() ? core_->doc.getNumPages() : 0;
}

bool TextLayer::rebuilt() const {
    return core_->rebuilt;
}

std::optional<PageWords> TextLayer::page(int index) const {
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    PDFDoc& doc = core_->doc;
    const int number = index + 1;
    Page* const drawn = doc.getPage(number);
    if (!drawn)
        return std::nullopt;
    // A crop box that shares no area with the media box is clipped to an
    // empty one: the page shows nothing, yet all of its text is there.
    const bool useMediaBox =
        !(doc.getPageCropWidth(number) > 0 && doc.getPageCropHeight(number) > 0);
    QSizeF size = useMediaBox
                      ? QSizeF(doc.getPageMediaWidth(number), doc.getPageMediaHeight(number))
                      : QSizeF(doc.getPageCropWidth(number), doc.getPageCropHeight(number));
    const int turn = doc.getPageRotate(number);
    if (turn == 90 || turn == 270)
        size.transpose();

    // Laid out as the library's Qt interface lays out its text lists.
    const char* const noFile = nullptr;
    constexpr bool physicalLayout = false;
    constexpr double fixedPitch = 0;
    constexpr bool rawOrder = false;
    constexpr bool append = false;
    DrawnOrderText device(noFile, physicalLayout, fixedPitch, rawOrder, append);
    if (!device.isOk())
        return std::nullopt;
    constexpr int extraTurn = 0; // the page's own turn still applies
    constexpr bool crop = false;
    constexpr bool printing = false;
    doc.displayPageSlice(&device, number, kPointsPerInch, kPointsPerInch, extraTurn, useMediaBox,
                         crop, printing, -1, -1, -1, -1);
    const std::unique_ptr<TextWordList> list = device.makeWordList();

    const int count = list ? list->getLength() : 0;
    std::vector<Glyphs> words;
    words.reserve(size_t(count));
    const TextWord* expected = nullptr;
    for (int i = 0; i < count; ++i) {
        const TextWord* word = list->get(i);
        words.push_back(glyphsOf(*word));
        words.back().startsLine = word != expected;
        expected = word->nextWord();
    }
    keepMarksWithTheirLetters(words);
    joinRightToLeftPieces(words);
    closeGapsBesideHangul(words);

    PageWords page{.size = size,
                   .words = {},
                   .invisible = device.mostlyInvisible(),
                   .contentLost = contentLost(doc, *drawn)};
    page.words.reserve(words.size());
    for (Glyphs& g : words) {
        std::vector<double> widths;
        widths.reserve(g.chars.size());
        for (const QRectF& box : g.charBoxes())
            widths.push_back(box.width());
        page.words.push_back(PageWord{.text = textOf(g.chars),
                                      .box = g.box,
                                      .widths = std::move(widths),
                                      .spaceAfter = g.spaceAfter,
                                      .startsLine = g.startsLine});
    }
    return page;
}

} // namespace vellumet::PDFReader
