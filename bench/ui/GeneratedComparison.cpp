/*
 * Builds a whole comparison in memory, both documents included, from one seeded word generator.
 * Each pass of the loop adds an unchanged paragraph and then one change whose kind follows from
 * its number. The lambdas append to shared lists, so the id of a row or block is its position
 * there. The order of the word draws and appends decides each text and id, so moving one shifts
 * those after it.
 */
#include "GeneratedComparison.h"

#include <random>

namespace vellumet::uibench {

namespace {

// About 260 characters: the length the row view's speed was judged on.
constexpr int kWordsPerParagraph = 40;
// Tested only where a change starts, so it relies on the rows per cycle: four changes add 2 + 2 +
// 2 + 4 = 10 rows, so a start falls on each multiple of 50, and change 20 opens with the heading
// at row 50.
constexpr int kHeadingEvery = 50;

QString words(std::mt19937& rng, int count) {
    static const QStringList vocabulary = {
        "lease",  "tenant",   "premises",  "shall",  "payment", "term",      "notice",
        "party",  "rent",     "agreement", "within", "days",    "written",   "consent",
        "repair", "landlord", "schedule",  "clause", "deposit", "insurance", "the",
        "of",     "and",      "to",        "any",    "under",   "such",      "for"};
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << vocabulary[int(rng() % vocabulary.size())];
    // Raw generator output modulo the list size, not a standard distribution, whose results may
    // differ between libraries; the sequence of mt19937 is fixed by the standard.
    return out.join(' ');
}

// Ids count from 0, pages and paragraphs from 1: id 11 is on page 1, id 12 on page 2 as paragraph
// 13.
Block block(int id, const QString& text, bool heading) {
    return Block{.id = id,
                 .kind = heading ? BlockKind::heading() : BlockKind::paragraph(),
                 .text = text,
                 .page = 1 + id / 12,
                 .paragraph = id + 1};
}

} // namespace

std::shared_ptr<const Comparison> generatedComparison(int changes) {
    std::mt19937 rng(2024);
    QList<Block> oldBlocks;
    QList<Block> newBlocks;
    QList<Row> rows;
    QList<Change> list;
    auto addRow = [&](Row row) {
        row.id = int(rows.size());
        rows.append(std::move(row));
        return int(rows.size()) - 1;
    };
    // Returns a copy, so the block stays valid when a later append reallocates the list.
    auto oldBlock = [&](const QString& text, bool heading) {
        oldBlocks.append(block(int(oldBlocks.size()), text, heading));
        return oldBlocks.last();
    };
    auto newBlock = [&](const QString& text, bool heading) {
        newBlocks.append(block(int(newBlocks.size()), text, heading));
        return newBlocks.last();
    };
    for (int c = 0; c < changes; ++c) {
        const bool heading = rows.size() % kHeadingEvery == 0;
        const QString same = heading ? words(rng, 4) : words(rng, kWordsPerParagraph);
        addRow(Row{.left = oldBlock(same, heading), .right = newBlock(same, heading)});

        Change change{.id = c};
        const QString head = words(rng, kWordsPerParagraph / 2);
        const QString tail = words(rng, kWordsPerParagraph / 2);
        switch (c % 4) {
        case 0: {
            change.kind = Change::Kind::modified;
            change.segments = {{.op = Segment::Op::equal, .text = head},
                               {.op = Segment::Op::deleted, .text = " 1,200", .numeric = true},
                               {.op = Segment::Op::inserted, .text = " 1,350", .numeric = true},
                               {.op = Segment::Op::equal, .text = " " + tail}};
            // Must equal the segments joined without the inserted one, as the new text must
            // without the deleted one.
            change.old = oldBlock(head + " 1,200 " + tail, false);
            change.new_ = newBlock(head + " 1,350 " + tail, false);
            change.numberChanges = {{.old = "1,200", .new_ = "1,350"}};
            change.row = addRow(Row{
                .left = change.old, .right = change.new_, .role = Row::Role::changed, .change = c});
            break;
        }
        case 1:
            change.kind = Change::Kind::inserted;
            change.new_ = newBlock(head + " " + tail, false);
            change.segments = {{.op = Segment::Op::inserted, .text = change.new_->text}};
            change.row =
                addRow(Row{.right = change.new_, .role = Row::Role::inserted, .change = c});
            break;
        case 2:
            change.kind = Change::Kind::deleted;
            change.old = oldBlock(head + " " + tail, false);
            change.segments = {{.op = Segment::Op::deleted, .text = change.old->text}};
            change.row = addRow(Row{.left = change.old, .role = Row::Role::deleted, .change = c});
            break;
        default:
            // The unchanged paragraph is repeated between origin and landing, so the moved text
            // comes before it in the old document and after it in the new. For change 3 the rows
            // are 6 unchanged, 7 moved from, 8 unchanged and 9 moved to, giving fromRow 7 and row
            // 9.
            change.kind = Change::Kind::moved;
            change.old = oldBlock(head + " " + tail, false);
            change.fromRow =
                addRow(Row{.left = change.old, .role = Row::Role::movedFrom, .change = c});
            addRow(Row{.left = oldBlock(same, false), .right = newBlock(same, false)});
            change.new_ = newBlock(head + " " + tail, false);
            change.segments = {{.op = Segment::Op::equal, .text = change.new_->text}};
            change.row = addRow(Row{.right = change.new_, .role = Row::Role::movedTo, .change = c});
            break;
        }
        list.append(change);
    }
    ExtractedDocument original("Original.docx", SourceFormat::docx, oldBlocks,
                               1 + int(oldBlocks.size()) / 12, false, {}, {});
    ExtractedDocument revised("Revised.docx", SourceFormat::docx, newBlocks,
                              1 + int(newBlocks.size()) / 12, false, {}, {});
    return std::make_shared<const Comparison>(std::move(original), std::move(revised),
                                              CompareOptions{}, std::move(rows), std::move(list),
                                              QDateTime::currentDateTimeUtc());
}

} // namespace vellumet::uibench
