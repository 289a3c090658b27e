/*
 * Answers questions about a finished comparison and turns its changes into short English text. The
 * constructor stores the documents, rows and changes, and later calls read them without altering
 * them. A listing goes from the filter test to the search test, which looks at block texts and the
 * location wording. Summaries are worked out on demand from number changes, segments or block
 * text, then cut to a length limit. The raw strings of kinds and filters serve both parsing and
 * hashing, so changing one affects both.
 */
#include "compare/Comparison.h"

#include "base/Quoted.h"
#include "text/Text.h"

#include <QHashFunctions>

namespace vellumet {

namespace {

// Summary limits, in characters: a whole paragraph, one side of an edit,
// and a one-sided edit.
constexpr int kSummaryTextLimit = 90;
// With both sides at the limit an edit shows at most 80 characters of text, close to what a whole
// paragraph gets.
constexpr int kSummaryEditSideLimit = 40;
constexpr int kSummaryOneSidedEditLimit = 60;

const QString kDash = QStringLiteral("\u2014");
const QString kArrow = QStringLiteral(" \u2192 ");

// The texts of the segments of one op, joined with spaces and trimmed.
QString joinedSegments(const QList<Segment>& segments, Segment::Op op) {
    // Edits that lie apart run together: deleted "red", equal "fox", deleted "dog" gives "red
    // dog". Segments holding only spaces or tabs trim to an empty string, which the summary takes
    // as no edit on that side.
    QStringList parts;
    for (const Segment& s : segments)
        if (s.op == op)
            parts.append(s.text);
    return text::trimSpacesAndTabs(parts.join(u' '));
}

bool containsLetter(const QString& s) {
    const QList<qsizetype> bounds = text::characterBoundaries(s);
    // Each boundary but the last starts a character, and only its first scalar is tested, so
    // combining marks after a letter don't matter. An empty string skips the loop.
    for (qsizetype k = 0; k + 1 < bounds.size(); ++k)
        if (text::isAlphabetic(text::firstScalar(QStringView(s).sliced(bounds[k]))))
            return true;
    return false;
}

// Only the haystack is made canonical here. The needle must already be canonical, or equal text in
// another Unicode form would not match; the search does this once before its loop.
bool containsIgnoringCase(const QString& haystack, const QString& needle) {
    return text::canonical(haystack).contains(needle, Qt::CaseInsensitive);
}

} // namespace

size_t qHash(const Segment& s, size_t seed) {
    return qHashMulti(seed, int(s.op), s.text, s.numeric);
}

// A missing side shows as a dash: no old value and a new value of 5 reads "— → 5".
QString NumberChange::label() const {
    return old.value_or(kDash) + kArrow + new_.value_or(kDash);
}

size_t qHash(const NumberChange& n, size_t seed) {
    // The has_value flags keep a missing value apart from one that is present but empty, as both
    // give the same string.
    return qHashMulti(seed, n.old.value_or(QString()), n.old.has_value(),
                      n.new_.value_or(QString()), n.new_.has_value(), rawValue(n.kind));
}

QString rawValue(Change::Kind k) {
    switch (k) {
    case Change::Kind::inserted:
        return QStringLiteral("inserted");
    case Change::Kind::deleted:
        return QStringLiteral("deleted");
    case Change::Kind::modified:
        return QStringLiteral("modified");
    case Change::Kind::moved:
        return QStringLiteral("moved");
    }
    // The switch has no default, so compilers can warn when a kind is added without a string. This
    // return only serves values outside the enum.
    return {};
}

QString label(Change::Kind k) {
    switch (k) {
    case Change::Kind::inserted:
        return QStringLiteral("Inserted");
    case Change::Kind::deleted:
        return QStringLiteral("Deleted");
    case Change::Kind::modified:
        return QStringLiteral("Changed");
    case Change::Kind::moved:
        return QStringLiteral("Moved");
    }
    return {};
}

// The match is exact and case-sensitive: "moved" parses, "Moved" gives nothing. A new kind must be
// added to this list too, or its raw string will not parse.
std::optional<Change::Kind> parseChangeKind(const QString& raw) {
    for (Change::Kind k : {Change::Kind::inserted, Change::Kind::deleted, Change::Kind::modified,
                           Change::Kind::moved})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

size_t qHash(Change::Kind k, size_t seed) {
    return ::qHash(rawValue(k), seed);
}

bool Change::isTable() const {
    const auto isCell = [](const std::optional<Block>& b) { return b && b->kind.isTableCell(); };
    return isCell(old) || isCell(new_);
}

bool Change::isHeaderFooter() const {
    const auto margin = [](const std::optional<Block>& b) { return b && b->kind.isHeaderFooter(); };
    return margin(old) || margin(new_);
}

// Looks for changed words as opposed to changed figures or punctuation: a numeric segment or a
// lone comma doesn't count, an inserted "not" does.
bool Change::hasTextEdits() const {
    for (const Segment& s : segments)
        if (s.op != Segment::Op::equal && !s.numeric && containsLetter(s.text))
            return true;
    return false;
}

bool Change::movedAndEdited() const {
    if (kind != Kind::moved)
        return false;
    for (const Segment& s : segments)
        if (s.op != Segment::Op::equal)
            return true;
    return false;
}

QString Change::location() const {
    if (old && new_) {
        // A block that went from place A to place B reads "B (was A)"; the old place is left out
        // when both are the same.
        const QString now = new_->location();
        const QString was = old->location();
        return now == was ? now : now + QStringLiteral(" (was ") + was + u')';
    }
    if (new_)
        return new_->location();
    if (old)
        return old->location() + QStringLiteral(" of the original");
    return {};
}

QString Change::summary() const {
    // Number changes take precedence over the kind, even for a move. Three of them, the first from
    // 10 to 12, read "10 → 12 and 2 more".
    if (!numberChanges.isEmpty()) {
        QString s = numberChanges.first().label();
        if (numberChanges.size() > 1)
            s += QStringLiteral(" and %1 more").arg(numberChanges.size() - 1);
        return s;
    }
    const auto blockText = [](const std::optional<Block>& b) {
        return b ? truncateText(b->text, kSummaryTextLimit) : QString();
    };
    switch (kind) {
    case Kind::inserted:
        return blockText(new_);
    case Kind::deleted:
        return blockText(old);
    case Kind::modified: {
        const QString ins = joinedSegments(segments, Segment::Op::inserted);
        const QString del = joinedSegments(segments, Segment::Op::deleted);
        if (!ins.isEmpty() && !del.isEmpty())
            return quoted(truncateText(del, kSummaryEditSideLimit)) + kArrow +
                   quoted(truncateText(ins, kSummaryEditSideLimit));
        if (!ins.isEmpty())
            return QStringLiteral("Added ") + quoted(truncateText(ins, kSummaryOneSidedEditLimit));
        return QStringLiteral("Removed ") + quoted(truncateText(del, kSummaryOneSidedEditLimit));
    }
    case Kind::moved:
        if (movedAndEdited())
            return QStringLiteral("Moved and edited: ") + blockText(new_);
        return blockText(new_);
    }
    return {};
}

size_t qHash(const Change& c, size_t seed) {
    // The flags for the two sides go in first, so a block present only as old doesn't hash like
    // the same block present only as new. A field that equality ignores must not be added here, or
    // equal changes could hash differently.
    seed = qHashMulti(seed, c.id, rawValue(c.kind), c.old.has_value(), c.new_.has_value(), c.row,
                      c.fromRow.value_or(-1));
    if (c.old)
        seed = qHash(*c.old, seed);
    if (c.new_)
        seed = qHash(*c.new_, seed);
    return qHashRange(c.segments.begin(), c.segments.end(), seed);
}

size_t qHash(const Row& r, size_t seed) {
    seed = qHashMulti(seed, r.id, int(r.role), r.change.value_or(-1), r.left.has_value(),
                      r.right.has_value());
    if (r.left)
        seed = qHash(*r.left, seed);
    if (r.right)
        seed = qHash(*r.right, seed);
    return seed;
}

size_t qHash(const Counts& c, size_t seed) {
    return qHashMulti(seed, c.inserted, c.deleted, c.modified, c.moved, c.numbers, c.tables,
                      c.headersFooters);
}

QString rawValue(ChangeFilter f) {
    switch (f) {
    case ChangeFilter::all:
        return QStringLiteral("all");
    case ChangeFilter::inserted:
        return QStringLiteral("inserted");
    case ChangeFilter::deleted:
        return QStringLiteral("deleted");
    case ChangeFilter::modified:
        return QStringLiteral("modified");
    case ChangeFilter::moved:
        return QStringLiteral("moved");
    case ChangeFilter::numbers:
        return QStringLiteral("numbers");
    case ChangeFilter::tables:
        return QStringLiteral("tables");
    }
    return {};
}

QString label(ChangeFilter f) {
    switch (f) {
    case ChangeFilter::all:
        return QStringLiteral("All Changes");
    case ChangeFilter::inserted:
        return QStringLiteral("Insertions");
    case ChangeFilter::deleted:
        return QStringLiteral("Deletions");
    case ChangeFilter::modified:
        return QStringLiteral("Edits");
    case ChangeFilter::moved:
        return QStringLiteral("Moves");
    case ChangeFilter::numbers:
        return QStringLiteral("Numbers, Dates & Amounts");
    case ChangeFilter::tables:
        return QStringLiteral("Table Cells");
    }
    return {};
}

// Built on first use and kept until the program ends, so the reference stays valid. Parsing walks
// this list, so a filter left out of it cannot be parsed.
const QList<ChangeFilter>& allChangeFilters() {
    static const QList<ChangeFilter> all = {
        ChangeFilter::all,   ChangeFilter::inserted, ChangeFilter::deleted, ChangeFilter::modified,
        ChangeFilter::moved, ChangeFilter::numbers,  ChangeFilter::tables};
    return all;
}

std::optional<ChangeFilter> parseChangeFilter(const QString& raw) {
    for (ChangeFilter f : allChangeFilters())
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

size_t qHash(ChangeFilter f, size_t seed) {
    return ::qHash(rawValue(f), seed);
}

// Filters overlap: an edited table cell passes as modified and as tables. A moved block that was
// also edited passes as moved, not as modified.
bool matches(ChangeFilter f, const Change& c) {
    switch (f) {
    case ChangeFilter::all:
        return true;
    case ChangeFilter::inserted:
        return c.kind == Change::Kind::inserted;
    case ChangeFilter::deleted:
        return c.kind == Change::Kind::deleted;
    case ChangeFilter::modified:
        return c.kind == Change::Kind::modified;
    case ChangeFilter::moved:
        return c.kind == Change::Kind::moved;
    case ChangeFilter::numbers:
        return c.hasNumbers();
    case ChangeFilter::tables:
        return c.isTable();
    }
    return false;
}

Comparison::Comparison(ExtractedDocument old, ExtractedDocument new_, CompareOptions options,
                       QList<Row> rows, QList<Change> changes, QDateTime date)
    : original_(std::move(old)), revised_(std::move(new_)), options_(options),
      rows_(std::move(rows)), changes_(std::move(changes)), date_(std::move(date)) {}

Counts Comparison::counts() const {
    Counts n;
    for (const Change& c : changes_) {
        switch (c.kind) {
        case Change::Kind::inserted:
            ++n.inserted;
            break;
        case Change::Kind::deleted:
            ++n.deleted;
            break;
        case Change::Kind::modified:
            ++n.modified;
            break;
        case Change::Kind::moved:
            ++n.moved;
            break;
        }
        // Adds the number changes inside each change, so one change with three of them adds 3.
        // This total, tables and headers/footers cut across the four kinds and must not be added
        // to them.
        n.numbers += int(c.numberChanges.size());
        n.tables += c.isTable() ? 1 : 0;
        n.headersFooters += c.isHeaderFooter() ? 1 : 0;
    }
    return n;
}

QList<Change> Comparison::changes(ChangeFilter filter, const QString& search) const {
    const QString q = text::canonical(text::trimmedSpacesAndTabs(search));
    QList<Change> kept;
    for (const Change& c : changes_) {
        if (!matches(filter, c))
            continue;
        // An empty query keeps whatever passed the filter. Since the location wording is searched
        // too, "original" finds each change that has only an old block.
        if (!q.isEmpty() && !(c.old && containsIgnoringCase(c.old->text, q)) &&
            !(c.new_ && containsIgnoringCase(c.new_->text, q)) &&
            !containsIgnoringCase(c.location(), q))
            continue;
        kept.append(c);
    }
    return kept;
}

// The index counts in the full list, not in a filtered one. No index, a negative one or one past
// the end gives nothing.
std::optional<Change> Comparison::change(std::optional<int> index) const {
    if (!index || *index < 0 || *index >= changes_.size())
        return std::nullopt;
    return changes_[*index];
}

QString truncateText(const QString& input, int limit) {
    // Whitespace runs, line breaks included, become single spaces before counting. The ellipsis is
    // part of the limit: with 90, a text of 91 characters keeps 89 plus the ellipsis, while one of
    // 90 stays whole.
    const QString t = text::splitOnWhitespace(input).join(u' ');
    if (text::characterCount(t) <= limit)
        return t;
    return text::characterPrefix(t, limit - 1) + QStringLiteral("\u2026");
}

} // namespace vellumet
