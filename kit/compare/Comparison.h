#pragma once

// The result of a document comparison: side-by-side rows, the change list,
// and the texts, counts and filters the windows and exports read from it.

#include "compare/CompareOptions.h"
#include "compare/Tokenizer.h"
#include "document/Document.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace vellumet {

// One run of a word-level difference.
struct Segment {
    enum class Op { equal, inserted, deleted };

    Op op = Op::equal;
    QString text;         // with the white space before its words
    bool numeric = false; // inserted or deleted number tokens

    friend bool operator==(const Segment&, const Segment&) = default;
};

size_t qHash(const Segment& s, size_t seed = 0);

// One changed number, date, amount or percentage.
struct NumberChange {
    std::optional<QString> old;  // absent when only inserted
    std::optional<QString> new_; // absent when only deleted
    NumberKind kind = NumberKind::number;

    // "$1,200 → $1,350", "— → 14".
    QString label() const;

    friend bool operator==(const NumberChange&, const NumberChange&) = default;
};

size_t qHash(const NumberChange& n, size_t seed = 0);

struct Change {
    enum class Kind { inserted, deleted, modified, moved };

    int id = 0;
    Kind kind = Kind::inserted;
    std::optional<Block> old;
    std::optional<Block> new_;
    QList<Segment> segments;
    QList<NumberChange> numberChanges;
    int row = 0;                // the row that shows the change (movedTo for a move)
    std::optional<int> fromRow; // the movedFrom row of a move

    // The block that stands for the change: the revised one when present.
    std::optional<Block> block() const { return new_ ? new_ : old; }
    bool isTable() const;
    bool isHeaderFooter() const;
    bool hasNumbers() const { return !numberChanges.isEmpty(); }
    // Some edit that is neither a number nor free of letters.
    bool hasTextEdits() const;
    bool movedAndEdited() const;
    // "Page 4, ¶ 9 (was Page 3, ¶ 8)", "Page 2, ¶ 5 of the original".
    QString location() const;
    // The one-line summary shown in the change list.
    QString summary() const;

    friend bool operator==(const Change&, const Change&) = default;
};

size_t qHash(const Change& c, size_t seed = 0);
QString rawValue(Change::Kind k);
QString label(Change::Kind k);
std::optional<Change::Kind> parseChangeKind(const QString& raw);
size_t qHash(Change::Kind k, size_t seed = 0);

struct Row {
    enum class Role { same, changed, inserted, deleted, movedFrom, movedTo };

    int id = 0;
    std::optional<Block> left;
    std::optional<Block> right;
    Role role = Role::same;
    std::optional<int> change;

    friend bool operator==(const Row&, const Row&) = default;
};

size_t qHash(const Row& r, size_t seed = 0);

struct Counts {
    int inserted = 0;
    int deleted = 0;
    int modified = 0;
    int moved = 0;
    int numbers = 0;        // number changes over all changes
    int tables = 0;         // changes touching a table cell
    int headersFooters = 0; // changes touching a header or footer

    // The changes of all kinds; numbers, tables and headers overlap them.
    int total() const { return inserted + deleted + modified + moved; }

    friend bool operator==(const Counts&, const Counts&) = default;
};

size_t qHash(const Counts& c, size_t seed = 0);

// The filters of the change list, in the picker's order.
enum class ChangeFilter { all, inserted, deleted, modified, moved, numbers, tables };

QString rawValue(ChangeFilter f);
QString label(ChangeFilter f);
std::optional<ChangeFilter> parseChangeFilter(const QString& raw);
size_t qHash(ChangeFilter f, size_t seed = 0);
bool matches(ChangeFilter f, const Change& c);
const QList<ChangeFilter>& allChangeFilters();

// A finished comparison; built only by Comparer::compare, immutable, and
// shared read-only between threads (std::shared_ptr<const Comparison>).
class Comparison {
public:
    Comparison(ExtractedDocument old, ExtractedDocument new_, CompareOptions options,
               QList<Row> rows, QList<Change> changes, QDateTime date);

    const ExtractedDocument& old() const { return original_; }
    const ExtractedDocument& new_() const { return revised_; }
    const CompareOptions& options() const { return options_; }
    const QList<Row>& rows() const { return rows_; }          // row i has id i
    const QList<Change>& changes() const { return changes_; } // change i has id i
    const QDateTime& date() const { return date_; }

    Counts counts() const;
    // The changes that pass the filter and contain the search text in a
    // block's text or the location, letter case ignored.
    QList<Change> changes(ChangeFilter filter, const QString& search) const;
    std::optional<Change> change(std::optional<int> index) const;

private:
    ExtractedDocument original_;
    ExtractedDocument revised_;
    CompareOptions options_;
    QList<Row> rows_;
    QList<Change> changes_;
    QDateTime date_;
};

// White space collapsed and the text cut to at most `limit` characters,
// the last being "…" when cut.
QString truncateText(const QString& text, int limit);

} // namespace vellumet
