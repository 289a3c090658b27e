#pragma once

// The change lists' filter and search, fast at tens of thousands of changes.
//
// A ChangeIndex is built once per comparison (in the comparison's background
// job) and holds, per change, the filters it passes as bits and the texts the
// search looks at, each folded once: the NFC text with every code point
// replaced by its simple case folding, as QString's case-insensitive
// comparison folds ("ß" stays, "ſ" and "S" both give "s"). Plain containment
// in those folded texts then answers exactly what the library's
// Comparison::changes(filter, search) and SheetComparison::changes(filter,
// search, sheet) answer, without folding a text per keystroke. Each text is
// searched on its own, so no match spans two of them.
//
// A ChangeQuery remembers its last search: a search that extends it (the new
// key contains the old) looks only at the previous hits, and a new filter
// over the same search is one pass over the hits' bits.
//
// Both are plain values with no threads of their own: an index is immutable
// once built and may be read from any thread; a query belongs to one thread.

#include "compare/Comparison.h"
#include "sheet/SheetComparison.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace vellumet::models {

// The search text as the library reads it: trimmed of spaces and tabs, in
// NFC, then folded. Empty when the search keeps everything.
QString searchKey(const QString& search);

class ChangeIndex {
public:
    // One bit per filter an item passes.
    using Mask = quint32;

    // The filters of the document list and of the spreadsheet list as bits.
    static Mask bit(ChangeFilter filter) { return Mask(1) << int(filter); }
    static Mask bit(SheetFilter filter) { return Mask(1) << int(filter); }

    static ChangeIndex of(const Comparison& comparison);
    static ChangeIndex of(const SheetComparison& comparison);

    // Appends the next item: its filter bits and its texts (folded here).
    void append(Mask mask, std::initializer_list<QStringView> texts);
    // Room for `items` items whose texts hold about `units` UTF-16 units.
    void reserve(qsizetype items, qsizetype units);

    int size() const { return int(masks_.size()); }
    Mask mask(int item) const { return masks_[item]; }

    // The items of [begin, end) whose bits include `filter`.
    QList<int> passing(Mask filter, int begin, int end) const;
    // The items of `among` whose bits include `filter`, in their order.
    QList<int> passing(Mask filter, const QList<int>& among) const;
    // The items of [begin, end) with a text containing the folded `key`.
    QList<int> containing(QStringView key, int begin, int end) const;
    // The items of `among` (ascending) with a text containing `key`.
    QList<int> containing(QStringView key, const QList<int>& among) const;

private:
    qsizetype itemStart(int item) const { return textStart_[firstText_[item]]; }
    // The text holding folded position `at`.
    int textAt(qsizetype at) const;
    // Appends to `hits` the item of every match in [from, to).
    void scan(QStringView key, qsizetype from, qsizetype to, QList<int>& hits) const;

    QList<Mask> masks_;
    QString folded_;                // the folded texts of all items, one after the other
    QList<qsizetype> textStart_{0}; // text t spans [textStart_[t], textStart_[t + 1])
    QList<int> textItem_;           // the item of text t
    QList<int> firstText_{0};       // item i owns texts [firstText_[i], firstText_[i + 1])
};

using ChangeIndexRef = std::shared_ptr<const ChangeIndex>;

class ChangeQuery {
public:
    explicit ChangeQuery(ChangeIndexRef index = {}) : index_(std::move(index)) {}

    const ChangeIndexRef& index() const { return index_; }

    // The items of [begin, end) (all items without a range) that pass
    // `filter` and contain the search text, ascending.
    QList<int> ids(ChangeIndex::Mask filter, const QString& search,
                   std::optional<std::pair<int, int>> range = std::nullopt);

private:
    // The items of every filter that contain `key`.
    const QList<int>& hits(const QString& key);

    ChangeIndexRef index_;
    std::optional<QString> lastKey_;
    QList<int> lastHits_;
};

// Whether the query would match differently from the library: a search with
// an unpaired surrogate, which QString's one-unit search folds without its
// neighbour. Such a search is answered by the library itself.
bool needsLibrarySearch(const QString& search);

} // namespace vellumet::models
