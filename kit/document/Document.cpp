/*
 * Gives blocks, block kinds and source formats their text, hash and JSON forms, and gathers blocks
 * into the list a document holds. Encoding nests a kind inside its block; decoding goes the same
 * way back through small checks that throw DecodingError at the first value that doesn't fit, so a
 * caller gets a whole Block or none. One table of names serves both directions for kinds. Hashes
 * follow the equality operators of the header, and the two must change together.
 */
#include "document/Document.h"

#include "text/Text.h"

#include <QHashFunctions>
#include <QJsonObject>

namespace vellumet {

QString rawValue(SourceFormat f) {
    switch (f) {
    case SourceFormat::docx:
        return QStringLiteral("docx");
    case SourceFormat::pdf:
        return QStringLiteral("pdf");
    case SourceFormat::text:
        return QStringLiteral("text");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

QString label(SourceFormat f) {
    switch (f) {
    case SourceFormat::docx:
        return QStringLiteral("Word document");
    case SourceFormat::pdf:
        return QStringLiteral("PDF");
    case SourceFormat::text:
        return QStringLiteral("Plain text");
    }
    return {};
}

// Compares through rawValue, so the spelling has one source. The match is exact: "pdf" is found,
// "PDF" gives nullopt.
std::optional<SourceFormat> parseSourceFormat(const QString& raw) {
    // A new format must be added to this list too, or its raw value will not parse.
    for (SourceFormat f : {SourceFormat::docx, SourceFormat::pdf, SourceFormat::text})
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

size_t qHash(SourceFormat f, size_t seed) {
    // The global qHash has to be named with ::, since the overloads in this namespace hide it.
    return ::qHash(rawValue(f), seed);
}

size_t qHash(const BlockKind& k, size_t seed) {
    // Equality ignores table, row and column for other kinds, so hashing them there could give
    // equal kinds different hashes.
    if (k.kind == BlockKind::Case::tableCell)
        return qHashMulti(seed, int(k.kind), k.table, k.row, k.column);
    return qHashMulti(seed, int(k.kind));
}

namespace {

struct CaseName {
    BlockKind::Case kind;
    const char* name;
};

// These names are the JSON keys. A case left out here would encode as an empty object, which
// decodeBlockKind rejects.
constexpr CaseName kCaseNames[] = {
    {BlockKind::Case::paragraph, "paragraph"}, {BlockKind::Case::heading, "heading"},
    {BlockKind::Case::listItem, "listItem"},   {BlockKind::Case::tableCell, "tableCell"},
    {BlockKind::Case::header, "header"},       {BlockKind::Case::footer, "footer"},
};

// Never returns, so callers can use the checked value right after the call without a branch of
// their own.
[[noreturn]] void mismatch(const QString& what) {
    throw DecodingError(what);
}

QJsonObject requireObject(const QJsonValue& v) {
    if (!v.isObject())
        mismatch(
            QStringLiteral("Expected to decode Dictionary<String, Any> but found another type."));
    return v.toObject();
}

// JSON numbers are doubles, so a whole value such as 3.0 passes while 3.5 is refused. A null value
// counts as present and fails as a wrong type, not as a missing key.
int requireInt(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        mismatch(QStringLiteral("No value associated with key \"%1\".").arg(key));
    const double d = v.toDouble(0.5);
    if (!v.isDouble() || d != double(qint64(d)) || d < INT_MIN || d > INT_MAX)
        mismatch(QStringLiteral("Expected to decode Int but found another type."));
    return int(d);
}

} // namespace

// The case name is the single key and its payload the value: a heading gives {"heading": {}}, a
// cell {"tableCell": {"table": 1, "row": 4, "column": 2}}.
QJsonValue encode(const BlockKind& k) {
    QJsonObject payload;
    if (k.isTableCell()) {
        payload.insert(QStringLiteral("table"), k.table);
        payload.insert(QStringLiteral("row"), k.row);
        payload.insert(QStringLiteral("column"), k.column);
    }
    QJsonObject o;
    for (const CaseName& c : kCaseNames)
        if (c.kind == k.kind)
            o.insert(QLatin1String(c.name), payload);
    return o;
}

BlockKind decodeBlockKind(const QJsonValue& v) {
    const QJsonObject o = requireObject(v);
    const CaseName* found = nullptr;
    // Counts known names only: unknown keys beside one are ignored, while "paragraph" together
    // with "header" makes two and is refused.
    int named = 0;
    for (const CaseName& c : kCaseNames) {
        if (o.contains(QLatin1String(c.name))) {
            found = &c;
            ++named;
        }
    }
    if (named != 1)
        mismatch(QStringLiteral("Invalid number of keys found, expected one."));
    // The payload must be an object for every kind, even where nothing is read from it.
    const QJsonObject payload = requireObject(o.value(QLatin1String(found->name)));
    BlockKind k{found->kind};
    if (k.isTableCell()) {
        k.table = requireInt(payload, QStringLiteral("table"));
        k.row = requireInt(payload, QStringLiteral("row"));
        k.column = requireInt(payload, QStringLiteral("column"));
    }
    return k;
}

// Headers and footers show only their running number, without a page.
QString Block::location() const {
    switch (kind.kind) {
    case BlockKind::Case::header:
        return QStringLiteral("Header %1").arg(paragraph);
    case BlockKind::Case::footer:
        return QStringLiteral("Footer %1").arg(paragraph);
    case BlockKind::Case::tableCell:
        return QStringLiteral("Table %1, row %2, column %3 (page %4)")
            .arg(kind.table)
            .arg(kind.row)
            .arg(kind.column)
            .arg(page);
    default:
        return QStringLiteral("Page %1, \u00B6 %2").arg(page).arg(paragraph);
    }
}

QString Block::shortLocation() const {
    switch (kind.kind) {
    case BlockKind::Case::header:
        return QStringLiteral("Header");
    case BlockKind::Case::footer:
        return QStringLiteral("Footer");
    case BlockKind::Case::tableCell:
        return QStringLiteral("p. %1 T%2 R%3 C%4")
            .arg(page)
            .arg(kind.table)
            .arg(kind.row)
            .arg(kind.column);
    default:
        return QStringLiteral("p. %1 \u00B6 %2").arg(page).arg(paragraph);
    }
}

size_t qHash(const Block& b, size_t seed) {
    return qHashMulti(seed, b.id, b.kind, b.text, b.page, b.paragraph, b.ocr);
}

void BlockCollector::append(Block block) {
    // A chunk is filled up to its reserved size and then left alone, so appending never
    // reallocates one: block 1025 opens the second chunk.
    if (chunks_.empty() || chunks_.back().size() == kBlocksPerChunk) {
        chunks_.emplace_back();
        chunks_.back().reserve(kBlocksPerChunk);
    }
    chunks_.back().append(std::move(block));
    ++size_;
}

QList<Block> BlockCollector::take(qsizetype more) {
    QList<Block> blocks;
    blocks.reserve(size_ + more);
    for (QList<Block>& chunk : chunks_) {
        for (Block& block : chunk)
            blocks.append(std::move(block));
        // Frees the chunk's storage as soon as its blocks have moved, so the chunks shrink while
        // the list fills.
        chunk = {};
    }
    chunks_.clear();
    size_ = 0;
    return blocks;
}

QJsonValue encode(const Block& b) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), b.id);
    o.insert(QStringLiteral("kind"), encode(b.kind));
    o.insert(QStringLiteral("text"), b.text);
    o.insert(QStringLiteral("page"), b.page);
    o.insert(QStringLiteral("paragraph"), b.paragraph);
    o.insert(QStringLiteral("ocr"), b.ocr);
    return o;
}

Block decodeBlock(const QJsonValue& v) {
    const QJsonObject o = requireObject(v);
    Block b;
    b.id = requireInt(o, QStringLiteral("id"));
    // Checked first because an absent kind would otherwise be reported by decodeBlockKind as a
    // wrong type.
    if (!o.contains(QStringLiteral("kind")))
        mismatch(QStringLiteral("No value associated with key \"kind\"."));
    b.kind = decodeBlockKind(o.value(QStringLiteral("kind")));
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (text.isUndefined())
        mismatch(QStringLiteral("No value associated with key \"text\"."));
    if (!text.isString())
        mismatch(QStringLiteral("Expected to decode String but found another type."));
    b.text = text.toString();
    b.page = requireInt(o, QStringLiteral("page"));
    b.paragraph = requireInt(o, QStringLiteral("paragraph"));
    const QJsonValue ocr = o.value(QStringLiteral("ocr"));
    if (ocr.isUndefined())
        mismatch(QStringLiteral("No value associated with key \"ocr\"."));
    if (!ocr.isBool())
        mismatch(QStringLiteral("Expected to decode Bool but found another type."));
    b.ocr = ocr.toBool();
    return b;
}

// Raises a page count below 1 to 1, so 0 becomes 1. Block ids are taken as given, so the caller
// must have numbered them by position.
ExtractedDocument::ExtractedDocument(QString name, SourceFormat format, QList<Block> blocks,
                                     int pageCount, bool pageCountIsEstimate, QList<int> ocrPages,
                                     QStringList notes)
    : name(std::move(name)), format(format), blocks(std::move(blocks)),
      pageCount(pageCount < 1 ? 1 : pageCount), pageCountIsEstimate(pageCountIsEstimate),
      ocrPages(std::move(ocrPages)), notes(std::move(notes)) {}

// Returns copies that keep their ids, so an index into this list is not an id: after a leading
// header, the first body block has id 1.
QList<Block> ExtractedDocument::bodyBlocks() const {
    QList<Block> body;
    for (const Block& b : blocks)
        if (!b.kind.isHeaderFooter())
            body.append(b);
    return body;
}

// Counts anew on each call, so the cost grows with the text.
qsizetype ExtractedDocument::wordCount() const {
    qsizetype n = 0;
    for (const Block& b : blocks)
        n += text::countWords(b.text);
    return n;
}

} // namespace vellumet
