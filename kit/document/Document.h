#pragma once

// The document model every reader produces: a read file becomes an
// ExtractedDocument of blocks, or a ReadError with one sentence for the user.

#include "base/Errors.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vellumet {

enum class SourceFormat { docx, pdf, text };

QString rawValue(SourceFormat f);
QString label(SourceFormat f);
std::optional<SourceFormat> parseSourceFormat(const QString& raw);
size_t qHash(SourceFormat f, size_t seed = 0);

// What a block is. Table cells carry their table, row and column, counted
// from 1 in reading order; two table cells are the same kind only when all
// three agree.
struct BlockKind {
    enum class Case { paragraph, heading, listItem, tableCell, header, footer };

    Case kind = Case::paragraph;
    int table = 0;
    int row = 0;
    int column = 0;

    static BlockKind paragraph() { return {Case::paragraph}; }
    static BlockKind heading() { return {Case::heading}; }
    static BlockKind listItem() { return {Case::listItem}; }
    static BlockKind tableCell(int table, int row, int column) {
        return {Case::tableCell, table, row, column};
    }
    static BlockKind header() { return {Case::header}; }
    static BlockKind footer() { return {Case::footer}; }

    bool isTableCell() const { return kind == Case::tableCell; }
    bool isHeaderFooter() const { return kind == Case::header || kind == Case::footer; }

    friend bool operator==(const BlockKind& a, const BlockKind& b) {
        if (a.kind != b.kind)
            return false;
        return a.kind != Case::tableCell ||
               (a.table == b.table && a.row == b.row && a.column == b.column);
    }
};

size_t qHash(const BlockKind& k, size_t seed = 0);
QJsonValue encode(const BlockKind& k);
// Throws DecodingError.
BlockKind decodeBlockKind(const QJsonValue& v);

// One unit of document text: a paragraph, heading, list item, table cell,
// header or footer.
struct Block {
    int id = 0;        // position in the document's block list
    BlockKind kind;    //
    QString text;      // one paragraph on one line, never empty
    int page = 1;      // counted from 1
    int paragraph = 1; // running number shown in locations
    bool ocr = false;  // read by text recognition

    // "Page 3, ¶ 12", "Header 2", "Table 1, row 4, column 2 (page 3)".
    QString location() const;
    // "p. 3 ¶ 12", "Header", "p. 3 T1 R4 C2".
    QString shortLocation() const;

    friend bool operator==(const Block&, const Block&) = default;
};

size_t qHash(const Block& b, size_t seed = 0);

// Blocks collected one at a time when their number is known only at the
// end: kept in chunks of a fixed size and moved once into one list of their
// exact size, so a long document's list is never copied as it grows and
// leaves no larger lists behind.
class BlockCollector {
public:
    void append(Block block);
    qsizetype size() const { return size_; }
    // The blocks in the order appended, in a list with room for `more`
    // blocks after them; the collector is left empty.
    QList<Block> take(qsizetype more = 0);

private:
    // 64 KB of blocks: below the size the allocator maps on its own, so
    // chunks come from the heap and go back to it.
    static constexpr qsizetype kBlocksPerChunk = 1024;

    std::vector<QList<Block>> chunks_;
    qsizetype size_ = 0;
};
QJsonValue encode(const Block& b);
// Throws DecodingError.
Block decodeBlock(const QJsonValue& v);

// A read document.
struct ExtractedDocument {
    QString name;
    SourceFormat format = SourceFormat::text;
    QList<Block> blocks; // block i has id i
    int pageCount = 1;   // at least 1
    bool pageCountIsEstimate = false;
    QList<int> ocrPages; // pages read by text recognition, from 1
    QStringList notes;   // for the user about this read

    ExtractedDocument() = default;
    ExtractedDocument(QString name, SourceFormat format, QList<Block> blocks, int pageCount,
                      bool pageCountIsEstimate, QList<int> ocrPages, QStringList notes);

    // The blocks that are not headers or footers (table cells included).
    QList<Block> bodyBlocks() const;
    // Words over all blocks, headers and footers included.
    qsizetype wordCount() const;

    // The document of a plain text: paragraphs at blank lines, pages at form
    // feeds. Never fails.
    static ExtractedDocument plainText(const QString& text, const QString& name);
};

} // namespace vellumet
