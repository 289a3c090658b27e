/*
 * Flattens a side-by-side comparison into a list of inline paragraphs, one for each row and in row
 * order. The row's role decides whether its text comes from the segments of its change or straight
 * from one of its blocks, and what label and note go with it. Nothing is kept between calls, and
 * the hash covers the same fields that make two paragraphs equal.
 */
#include "redline/RedlineParagraph.h"

#include <QHashFunctions>

namespace vellumet {

namespace {

std::optional<QString> shortLocation(const std::optional<Block>& block) {
    if (!block)
        return std::nullopt;
    return block->shortLocation();
}

RedlineParagraph paragraph(const Row& row, const QList<Change>& changes) {
    const std::optional<Block>& shown = row.right ? row.right : row.left;
    const Change* change = nullptr;
    // An index outside the list leaves this null, so the paragraph gets no segments or note from a
    // change, though it still carries the index.
    if (row.change && *row.change >= 0 && *row.change < changes.size())
        change = &changes[*row.change];

    RedlineParagraph p;
    p.id = row.id;
    p.role = row.role;
    p.isHeading = shown && shown->kind.kind == BlockKind::Case::heading;
    if (row.role != Row::Role::same)
        p.change = row.change;

    switch (row.role) {
    case Row::Role::same:
        p.segments = {Segment{Segment::Op::equal, row.right ? row.right->text : QString(), false}};
        break;
    case Row::Role::changed:
    case Row::Role::inserted:
    case Row::Role::deleted:
        if (change)
            p.segments = change->segments;
        p.label = shortLocation(shown);
        break;
    case Row::Role::movedFrom:
        // The old place strikes out its whole left text; the word-level edits of a move appear at
        // its new place.
        p.segments = {Segment{Segment::Op::deleted, row.left ? row.left->text : QString(), false}};
        p.label = shortLocation(row.left);
        if (change && change->new_)
            p.note = QStringLiteral("Moved to ") + change->new_->shortLocation();
        break;
    case Row::Role::movedTo:
        if (change)
            p.segments = change->segments;
        p.label = shortLocation(shown);
        if (change && change->old) {
            p.note = QStringLiteral("Moved from ") + change->old->shortLocation();
            if (change->movedAndEdited())
                *p.note += QStringLiteral(", and edited");
        }
        break;
    }
    return p;
}

} // namespace

size_t qHash(const RedlineParagraph& p, size_t seed) {
    // Hashing has_value() beside the fallback keeps an absent change apart from index 0, and an
    // absent label from an empty one.
    seed = qHashMulti(seed, p.id, static_cast<int>(p.role), p.change.has_value(),
                      p.change.value_or(0), p.label.has_value(), p.label.value_or(QString()),
                      p.note.has_value(), p.note.value_or(QString()), p.isHeading);
    for (const Segment& s : p.segments)
        seed = qHash(s, seed);
    return seed;
}

QList<RedlineParagraph> redline(const Comparison& comparison) {
    QList<RedlineParagraph> out;
    out.reserve(comparison.rows().size());
    for (const Row& row : comparison.rows())
        out.append(paragraph(row, comparison.changes()));
    return out;
}

} // namespace vellumet
