#include "pdf/RunningLines.h"

#include "pdf/UpwardRects.h"
#include "text/Text.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <utility>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// Stands where a run of digits was in a key; line texts hold no C0 controls.
constexpr QChar digitsMark = QChar(0x0001);

enum class Edge { top, bottom };

// A run of decimal digits in a row's text, in ASCII digits.
struct DigitRun {
    QString digits;
    // Part of a date, which a running head may change from page to page.
    bool dated = false;
};

// The outermost row of lines at one edge of one page.
struct EdgeRow {
    Edge edge = Edge::top;
    qsizetype page = 0;
    double distance = 0; // of the row's centre from the page edge, in points
    double height = 0;
    QString key;      // digits ignored
    QString exactKey; // page numbers left out, other digits kept
    // Set off from the page's other lines by more than their line spacing.
    bool apart = false;
    // Within the page's margin band.
    bool inMargin = false;
    // Its runs of digits, in order: what rows of one key differ by.
    QList<DigitRun> numbers;
    // Another line of its page reads as it does but for its numbers: it is
    // one of a run of numbered lines of the text ("Clause 20", "Clause 21").
    bool echoesItsPage = false;
    QList<qsizetype> lines;
};

double medianHeight(const QList<Line>& lines) {
    std::vector<double> heights;
    for (const Line& l : lines)
        if (l.rect.height() > 0)
            heights.push_back(l.rect.height());
    if (heights.empty())
        return limits::defaultLineHeight;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// The share of the page height at which a line's centre sits, as the bands
// measure it.
double heightShare(const Line& line, double pageHeight) {
    const double centre = midY(line.rect);
    return pageHeight > 1 ? centre / pageHeight : centre;
}

// The pattern compiled once, or null where ICU refuses it (the callers then
// match nothing).
std::unique_ptr<icu::RegexPattern> compiledPattern(const icu::UnicodeString& source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, 0, error, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

// Dates as running heads print them: "2021-03-04", "4/3/2021", "4 March
// 2021", "March 4, 2021", "March 2021".
const icu::RegexPattern* datePattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        const icu::UnicodeString month =
            u"(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?"
            u"|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\\.?";
        const icu::UnicodeString source =
            icu::UnicodeString(u"(?i)\\b(?:\\d{4}[./-]\\d{1,2}[./-]\\d{1,2}"
                               u"|\\d{1,2}[./-]\\d{1,2}[./-]\\d{4}|\\d{1,2}/\\d{1,2}/\\d{2}"
                               u"|\\d{1,2}(?:st|nd|rd|th)?\\.?\\s+") +
            month + u"(?:,?\\s+\\d{2,4})?|" + month +
            u"\\s+\\d{1,2}(?:st|nd|rd|th)?(?:,?\\s+\\d{4})?|" + month + u"\\s+\\d{4})\\b";
        return compiledPattern(source);
    }();
    return pattern.get();
}

// The spans of `text` that are dates, as [start, end) pairs.
QList<std::pair<qsizetype, qsizetype>> dateSpans(const QString& text) {
    QList<std::pair<qsizetype, qsizetype>> spans;
    const icu::RegexPattern* pattern = datePattern();
    if (!pattern || text.size() > INT32_MAX)
        return spans;
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()),
                                   int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status))
        spans.append({matcher->start(status), matcher->end(status)});
    return spans;
}

// The runs of decimal digits of `text`, in order, each in ASCII digits and
// marked where it lies in a date.
QList<DigitRun> digitRuns(const QString& text) {
    const QList<std::pair<qsizetype, qsizetype>> dates = dateSpans(text);
    QList<DigitRun> runs;
    bool inRun = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextScalar(text, i);
        const bool digit = text::isDecimalDigit(c);
        if (digit && !inRun)
            runs.append(DigitRun{.dated = std::any_of(dates.cbegin(), dates.cend(), [&](auto d) {
                                     return start >= d.first && start < d.second;
                                 })});
        if (digit)
            runs.back().digits += QChar(u'0' + u_charDigitValue(UChar32(c)));
        inRun = digit;
    }
    return runs;
}

// The row of lines whose centres lie within a line height of the line at
// `outer`, left to right, with its text's key.
EdgeRow rowAround(const QList<Line>& lines, const QList<qsizetype>& candidates, qsizetype outer,
                  double lineHeight) {
    EdgeRow row;
    const double centre = midY(lines[outer].rect);
    for (qsizetype i : candidates)
        if (std::abs(midY(lines[i].rect) - centre) < limits::sameLineHeights * lineHeight)
            row.lines.append(i);
    std::sort(row.lines.begin(), row.lines.end(),
              [&](qsizetype a, qsizetype b) { return lines[a].rect.x() < lines[b].rect.x(); });
    QStringList texts;
    QStringList words;
    for (qsizetype i : row.lines) {
        texts.append(lines[i].text);
        if (!isPageNumber(lines[i].text))
            words.append(lines[i].text);
        row.height = std::max(row.height, lines[i].rect.height());
    }
    const QString text = texts.join(u' ');
    row.key = digitsIgnored(text);
    row.exactKey = words.join(u' ');
    row.numbers = digitRuns(text);
    return row;
}

// The gap most lines of the page leave to the next line of their paragraph:
// the median gap between lines that follow one another down the page less
// than two line heights apart; 0 when no line does.
double lineGap(const QList<Line>& lines, double lineHeight) {
    std::vector<double> gaps;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRectF& above = lines[i - 1].rect;
        const QRectF& below = lines[i].rect;
        const double pitch = midY(above) - midY(below);
        if (pitch >= limits::sameLineHeights * lineHeight && pitch < 2 * lineHeight)
            gaps.push_back(above.y() - (below.y() + below.height()));
    }
    if (gaps.empty())
        return 0;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

// Whether the row stands off the nearest line inward of it, toward the page's
// middle, by more than the page's line spacing: a line of a paragraph never
// does, and a row with no line inward of it is the page's only text, no head
// or foot of anything.
bool standsApart(const QList<Line>& lines, const EdgeRow& row, double lineHeight, double gap) {
    double rowInner = 0; // the row's edge toward the page's middle
    double centre = 0;
    for (qsizetype k = 0; k < row.lines.size(); ++k) {
        const QRectF& r = lines[row.lines[k]].rect;
        const double inner = row.edge == Edge::top ? r.y() : r.y() + r.height();
        rowInner = k == 0 ? inner
                          : (row.edge == Edge::top ? std::min(rowInner, inner)
                                                   : std::max(rowInner, inner));
        centre += midY(r) / double(row.lines.size());
    }
    std::optional<double> nearest;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF& r = lines[i].rect;
        const double rise = midY(r) - centre;
        if (row.lines.contains(i) || std::abs(rise) < limits::sameLineHeights * lineHeight ||
            (row.edge == Edge::top) != (rise < 0))
            continue;
        const double facing = row.edge == Edge::top ? r.y() + r.height() : r.y();
        if (!nearest || (row.edge == Edge::top ? facing > *nearest : facing < *nearest))
            nearest = facing;
    }
    if (!nearest)
        return false;
    const double rowGap = row.edge == Edge::top ? rowInner - *nearest : *nearest - rowInner;
    return rowGap > gap + limits::runningApartHeights * lineHeight;
}

// Whether a line of the page outside the row reads as the row does but for
// its numbers.
bool echoesItsPage(const QList<Line>& lines, const EdgeRow& row) {
    if (row.numbers.isEmpty())
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!row.lines.contains(i) && digitsIgnored(lines[i].text) == row.key)
            return true;
    return false;
}

// The outermost rows of a page between its header and footer bands: one at
// the top and one at the bottom, or a single one nearer the edge it is
// closer to.
QList<EdgeRow> edgeRows(const EdgePage& page, qsizetype index) {
    const QList<Line>& lines = *page.lines;
    QList<qsizetype> inside;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double r = heightShare(lines[i], page.height);
        if (r >= limits::footerBand && r <= limits::headerBand)
            inside.append(i);
    }
    if (inside.isEmpty())
        return {};
    const auto [lowest, highest] =
        std::minmax_element(inside.cbegin(), inside.cend(), [&](qsizetype a, qsizetype b) {
            return midY(lines[a].rect) < midY(lines[b].rect);
        });
    const double h = medianHeight(lines);
    QList<EdgeRow> rows;
    EdgeRow top = rowAround(lines, inside, *highest, h);
    top.distance = page.height - midY(lines[*highest].rect);
    EdgeRow bottom = rowAround(lines, inside, *lowest, h);
    bottom.edge = Edge::bottom;
    bottom.distance = midY(lines[*lowest].rect);
    if (top.lines != bottom.lines)
        rows = {top, bottom};
    else
        rows = {top.distance <= bottom.distance ? top : bottom};
    const double gap = lineGap(lines, h);
    for (EdgeRow& row : rows) {
        row.page = index;
        row.apart = standsApart(lines, row, h, gap);
        row.echoesItsPage = echoesItsPage(lines, row);
        const double share = page.height > 1 ? row.distance / page.height : row.distance;
        row.inMargin = share < limits::runningMarginBand;
    }
    return rows;
}

// Whether two digit runs stand for one number.
bool sameNumber(const QString& a, const QString& b) {
    const auto value = [](const QString& digits) {
        qsizetype lead = 0;
        while (lead + 1 < digits.size() && digits[lead] == u'0')
            ++lead;
        return QStringView(digits).sliced(lead);
    };
    return value(a) == value(b);
}

// Whether the number `to` is the number `from` plus `step`: a page number
// set `step` pages on.
bool risesBy(const QString& from, const QString& to, qsizetype step) {
    // Longer runs are no page numbers; their values would overflow.
    constexpr qsizetype longestPageNumber = 9;
    if (from.size() > longestPageNumber || to.size() > longestPageNumber)
        return false;
    return to.toLongLong() - from.toLongLong() == step;
}

// Whether two rows of one key, `later` on a later page, differ only where a
// running head changes from page to page: in a page number that rises with
// the page, or in a date.
bool differOnlyAsPagesDo(const EdgeRow& earlier, const EdgeRow& later) {
    if (earlier.numbers.size() != later.numbers.size())
        return false;
    for (qsizetype k = 0; k < earlier.numbers.size(); ++k) {
        const DigitRun& a = earlier.numbers[k];
        const DigitRun& b = later.numbers[k];
        if (!sameNumber(a.digits, b.digits) && !(a.dated && b.dated) &&
            !risesBy(a.digits, b.digits, later.page - earlier.page))
            return false;
    }
    return true;
}

// Whether the rows of one height, out of `pageCount` pages, are common, set
// off from the text, and repeat enough to be a running head or foot. A row
// that repeats another only with its numbers ignored, as "Draft 1" and
// "Draft 2" do, counts only in the margin band (chapter headings also open
// pages at one height), where the numbers that change are page numbers or
// dates, and where no other line of its page reads as it does: numbered
// lines of the text also repeat their words with other numbers.
bool running(const QList<const EdgeRow*>& rows, qsizetype pageCount) {
    if (rows.size() < limits::runningMinPages ||
        double(rows.size()) < limits::runningPageShare * double(pageCount))
        return false;
    const qsizetype apart =
        std::count_if(rows.cbegin(), rows.cend(), [](const EdgeRow* row) { return row->apart; });
    if (double(apart) < limits::runningApartShare * double(rows.size()))
        return false;
    QHash<QString, QList<const EdgeRow*>> byKey; // each in page order
    QHash<QString, qsizetype> exactCounts;
    for (const EdgeRow* row : rows) {
        byKey[row->key].append(row);
        ++exactCounts[row->exactKey];
    }
    // The rows that repeat the row of their key on the page before or after.
    QSet<const EdgeRow*> repeatNeighbours;
    for (QList<const EdgeRow*>& alike : byKey) {
        std::sort(alike.begin(), alike.end(),
                  [](const EdgeRow* a, const EdgeRow* b) { return a->page < b->page; });
        for (qsizetype k = 1; k < alike.size(); ++k)
            if (differOnlyAsPagesDo(*alike[k - 1], *alike[k]))
                repeatNeighbours << alike[k - 1] << alike[k];
    }
    qsizetype repeated = 0;
    for (const EdgeRow* row : rows)
        repeated += exactCounts.value(row->exactKey) > 1 ||
                    (row->inMargin && !row->echoesItsPage && repeatNeighbours.contains(row));
    return double(repeated) >= limits::runningRepeatShare * double(rows.size());
}

// Groups the rows of one edge by their distance from it, each group
// starting at its nearest row, and marks the lines of the groups that run.
void markEdge(std::vector<const EdgeRow*> rows, const QList<EdgePage>& pages) {
    std::sort(rows.begin(), rows.end(),
              [](const EdgeRow* a, const EdgeRow* b) { return a->distance < b->distance; });
    for (size_t start = 0; start < rows.size();) {
        const EdgeRow& first = *rows[start];
        const double reach = limits::runningDriftHeights *
                             (first.height > 0 ? first.height : limits::defaultLineHeight);
        size_t end = start + 1;
        while (end < rows.size() && rows[end]->distance - first.distance < reach)
            ++end;
        const QList<const EdgeRow*> group(rows.begin() + qsizetype(start),
                                          rows.begin() + qsizetype(end));
        if (running(group, pages.size()))
            for (const EdgeRow* row : group)
                for (qsizetype i : row->lines)
                    (*pages[row->page].lines)[i].running = true;
        start = end;
    }
}

const icu::RegexPattern* pageNumberPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        // Roman numerals in one case, never empty.
        const char16_t* roman = u"(?:(?=[mdclxvi])m{0,4}(?:cm|cd|d?c{0,3})(?:xc|xl|l?x{0,3})"
                                u"(?:ix|iv|v?i{0,3})"
                                u"|(?=[MDCLXVI])M{0,4}(?:CM|CD|D?C{0,3})(?:XC|XL|L?X{0,3})"
                                u"(?:IX|IV|V?I{0,3}))";
        const icu::UnicodeString number = icu::UnicodeString(u"(?:\\d+|") + roman + u")";
        const icu::UnicodeString source = icu::UnicodeString(u"^[\\p{Pd}\\s]*(?:(?i:page)\\s*)?") +
                                          number + u"(?:\\s*(?:(?i:of)|/)\\s*" + number +
                                          u")?[\\p{Pd}\\s]*$";
        return compiledPattern(source);
    }();
    return pattern.get();
}

} // namespace

void markRunningLines(const QList<EdgePage>& pages) {
    QList<EdgeRow> rows;
    for (qsizetype p = 0; p < pages.size(); ++p)
        rows.append(edgeRows(pages[p], p));
    std::vector<const EdgeRow*> top;
    std::vector<const EdgeRow*> bottom;
    for (const EdgeRow& row : rows)
        (row.edge == Edge::top ? top : bottom).push_back(&row);
    markEdge(std::move(top), pages);
    markEdge(std::move(bottom), pages);
}

bool isPageNumber(QStringView text) {
    const icu::RegexPattern* pattern = pageNumberPattern();
    if (!pattern || text.isEmpty() || text.size() > INT32_MAX)
        return false;
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.data()),
                                   int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    return U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
}

QString digitsIgnored(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const bool digit = text::isDecimalDigit(text::nextScalar(text, i));
        if (digit && !inRun)
            out += digitsMark;
        else if (!digit)
            out += text.sliced(start, i - start);
        inRun = digit;
    }
    return out;
}

} // namespace vellumet::PDFReader
