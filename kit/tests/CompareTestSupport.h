/*
 * Turns blocks, segments, number changes, changes and rows into short text for test output, and
 * builds small blocks and documents to compare. GoogleTest finds the PrintTo overloads by
 * argument-dependent lookup, so they stay in the namespace of the types they print. The overload
 * for a change calls those for its blocks and segments, and the one for a row prints its two
 * blocks the same way. The name helpers return fixed tags and hold no state.
 */
#pragma once

// Readable printing of the comparison values, so a failing expectation
// shows which segment, change or row differs.

#include "TestPrinters.h"
#include "compare/Comparison.h"
#include "document/Document.h"

#include <ostream>

namespace vellumet {

// A block of the given text; its paragraph number follows its id.
inline Block testBlock(int id, const QString& text, int page = 1,
                       BlockKind kind = BlockKind::paragraph()) {
    // Id 4 gives paragraph number 5, so ids counted from 0 go with paragraphs counted from 1.
    return Block{id, kind, text, page, id + 1, false};
}

// A short tag of a block's kind: "p", "h", "li", "T1R2C3", "header", "footer".
inline QString kindTag(const BlockKind& k) {
    switch (k.kind) {
    case BlockKind::Case::paragraph:
        return QStringLiteral("p");
    case BlockKind::Case::heading:
        return QStringLiteral("h");
    case BlockKind::Case::listItem:
        return QStringLiteral("li");
    case BlockKind::Case::tableCell:
        // The numbers are written as stored, with nothing added: table 1, row 2, column 0 gives
        // T1R2C0.
        return QStringLiteral("T%1R%2C%3").arg(k.table).arg(k.row).arg(k.column);
    case BlockKind::Case::header:
        return QStringLiteral("header");
    case BlockKind::Case::footer:
        return QStringLiteral("footer");
    }
    // Reached only by a value outside the enumerators; with no default above, a compiler can warn
    // when a kind is added.
    return {};
}

// A plain-text document of the given paragraphs.
inline ExtractedDocument plainDocument(const QStringList& paragraphs,
                                       const QString& name = QStringLiteral("doc.txt")) {
    // One blank line stands between paragraphs, so "a" and "b" become "a\n\nb"; an empty list
    // gives an empty text.
    return ExtractedDocument::plainText(paragraphs.join(QStringLiteral("\n\n")), name);
}

inline void PrintTo(const Block& b, std::ostream* os) {
    *os << "Block{" << b.id << " " << b.location().toStdString() << " \"" << b.text.toStdString()
        << "\"" << (b.ocr ? " ocr" : "") << "}";
}

inline const char* opName(Segment::Op op) {
    switch (op) {
    case Segment::Op::equal:
        return "=";
    case Segment::Op::inserted:
        return "+";
    case Segment::Op::deleted:
        return "-";
    }
    return "?";
}

inline void PrintTo(const Segment& s, std::ostream* os) {
    *os << opName(s.op) << "\"" << s.text.toStdString() << "\"" << (s.numeric ? "#" : "");
}

inline void PrintTo(const NumberChange& n, std::ostream* os) {
    *os << n.label().toStdString() << " (" << rawValue(n.kind).toStdString() << ")";
}

// An absent side prints as "-", so an inserted change shows old=- and both fields stay in place.
inline void printOptionalBlock(const std::optional<Block>& b, std::ostream* os) {
    if (b)
        PrintTo(*b, os);
    else
        *os << "-";
}

inline void PrintTo(const Change& c, std::ostream* os) {
    *os << "Change{" << c.id << " " << rawValue(c.kind).toStdString() << " old=";
    printOptionalBlock(c.old, os);
    *os << " new=";
    printOptionalBlock(c.new_, os);
    *os << " [";
    for (const Segment& s : c.segments) {
        PrintTo(s, os);
        *os << " ";
    }
    *os << "] numbers=" << c.numberChanges.size() << " row=" << c.row;
    if (c.fromRow)
        *os << " fromRow=" << *c.fromRow;
    *os << "}";
}

inline const char* roleName(Row::Role r) {
    switch (r) {
    case Row::Role::same:
        return "same";
    case Row::Role::changed:
        return "changed";
    case Row::Role::inserted:
        return "inserted";
    case Row::Role::deleted:
        return "deleted";
    case Row::Role::movedFrom:
        return "movedFrom";
    case Row::Role::movedTo:
        return "movedTo";
    }
    return "?";
}

inline void PrintTo(const Row& r, std::ostream* os) {
    *os << "Row{" << r.id << " " << roleName(r.role) << " left=";
    printOptionalBlock(r.left, os);
    *os << " right=";
    printOptionalBlock(r.right, os);
    if (r.change)
        *os << " change=" << *r.change;
    *os << "}";
}

} // namespace vellumet
