#include "docx/DocxReader.h"

#include "base/Quoted.h"
#include "docx/DocxParser.h"
#include "docx/Relationships.h"
#include "text/Text.h"
#include "xml/XMLEvents.h"
#include "zip/CompoundFile.h"
#include "zip/ZipReader.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unicode/coll.h>
#include <utility>
#include <vector>

namespace vellumet::DocxReader {

namespace {

// Words on an average page of body text, for documents without page breaks
// or a recorded page count.
constexpr qint64 kWordsPerPage = 450;

ReadError notAPackage(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" isn’t a Word document that can be read "
                                                   "(it isn’t a .docx zip)."));
}

ReadError passwordProtected(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" is password-protected. Open it in Word, enter "
                                                   "the password and save an unlocked copy."));
}

ReadError noDocumentText(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" has no document text (word/document.xml is "
                                                   "missing or damaged)."));
}

ReadError damagedXML(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" couldn’t be read (its XML is damaged)."));
}

// Bytes that are no ZIP package may still be a Word file in the older
// container: a password-protected package is kept encrypted in one, and a
// .doc is one.
ReadError notAZipPackage(QByteArrayView bytes, const QString& name) {
    const std::optional<QStringList> names = CompoundFile::entryNames(bytes);
    if (!names)
        return notAPackage(name);
    if (names->contains(u"EncryptionInfo") && names->contains(u"EncryptedPackage"))
        return passwordProtected(name);
    return olderWordFile(name);
}

QString trackedChangesNote() {
    return QStringLiteral("This document has tracked changes that aren’t accepted yet; it’s "
                          "compared as Word shows it with the markup hidden.");
}

// Streams one part into `handler` straight from inflate. Throws
// ZipReader::Failure or XMLParseError, whichever the part meets first; the
// events before either are not undone.
void parsePart(const ZipReader::Entry& entry, QByteArrayView package, XMLHandler& handler) {
    XMLStreamParser parser(handler, {.scannedAhead = true});
    ZipReader::stream(
        entry, package, [&](QByteArrayView piece) { parser.feed(piece); },
        [&](QByteArrayView piece) { parser.scanAhead(piece); });
    parser.finish();
}

// An optional part's contents, or none when it is absent or cannot be extracted.
std::optional<QByteArray> optionalPart(const QString& path, QByteArrayView package,
                                       const QList<ZipReader::Entry>& entries) {
    try {
        return ZipReader::read(path, package, entries);
    } catch (const ZipReader::Failure&) {
        return std::nullopt;
    }
}

// Decimal digits with an optional sign and nothing else, within int.
std::optional<int> parseInteger(QStringView s) {
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && s[0] == u'-';
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+'))
        ++i;
    if (i == s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// A collation key for the order a file list shows names in the user's
// language: ignoring case, numbers compared by value (header2 before
// header10). Without a collator, the name's own UTF-16 order.
class ShownOrder {
public:
    ShownOrder() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(
            icu::Locale(QLocale().name().toLatin1().constData()), status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        collator_->setStrength(icu::Collator::SECONDARY);
        collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    QByteArray key(const QString& name) const {
        if (!collator_)
            return {};
        const icu::UnicodeString s(false, reinterpret_cast<const UChar*>(name.utf16()),
                                   int32_t(name.size()));
        QByteArray key(64, Qt::Uninitialized);
        int32_t length =
            collator_->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (length > key.size()) {
            key.resize(length);
            length = collator_->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()),
                                           int32_t(key.size()));
        }
        key.resize(length);
        return key;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

// The parts in shown order; names that collate alike keep a fixed order by
// their exact text, and repeated names their directory order.
QList<const ZipReader::Entry*> inShownOrder(const QList<const ZipReader::Entry*>& entries) {
    QList<std::pair<QByteArray, const ZipReader::Entry*>> parts;
    std::optional<ShownOrder> order;
    for (const ZipReader::Entry* entry : entries) {
        if (!order)
            order.emplace();
        parts.append({order->key(entry->path), entry});
    }
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
        const int byKey = a.first.compare(b.first);
        return byKey != 0 ? byKey < 0 : a.second->path < b.second->path;
    });
    QList<const ZipReader::Entry*> sorted;
    sorted.reserve(parts.size());
    for (const auto& part : parts)
        sorted.append(part.second);
    return sorted;
}

// The entries whose path begins with `prefix` and ends in ".xml", in shown
// order.
QList<const ZipReader::Entry*> partsNamed(const QList<ZipReader::Entry>& entries,
                                          QStringView prefix) {
    QList<const ZipReader::Entry*> parts;
    for (const ZipReader::Entry& entry : entries)
        if (entry.path.startsWith(prefix) && entry.path.endsWith(u".xml"))
            parts.append(&entry);
    return inShownOrder(parts);
}

// Entries by path as ZipReader::read finds them: the exact name (canonical
// equivalence counting as equal) first, then ignoring case; the first entry
// of a repeated name wins. Built once, so every target costs one look-up.
class EntryIndex {
public:
    explicit EntryIndex(const QList<ZipReader::Entry>& entries) {
        for (const ZipReader::Entry& entry : entries) {
            addFirst(exact_, text::canonical(entry.path), &entry);
            addFirst(folded_, foldedKey(entry.path), &entry);
        }
    }

    const ZipReader::Entry* find(const QString& path) const {
        if (const ZipReader::Entry* entry = exact_.value(text::canonical(path)))
            return entry;
        return folded_.value(foldedKey(path));
    }

private:
    using Map = QHash<QString, const ZipReader::Entry*>;

    static void addFirst(Map& map, const QString& key, const ZipReader::Entry* entry) {
        if (!map.contains(key))
            map.insert(key, entry);
    }

    static QString foldedKey(const QString& path) {
        return text::canonical(text::lowercased(path));
    }

    Map exact_;
    Map folded_;
};

struct HeaderAndFooterParts {
    QList<const ZipReader::Entry*> headers;
    QList<const ZipReader::Entry*> footers;
};

QString folderOf(const QString& part) {
    return part.first(part.lastIndexOf(u'/') + 1);
}

// The header and footer parts of the main part, each kind in shown order:
// those its relationships name or, when it has no relationships part that
// can be read, every part beside it named header….xml or footer….xml.
HeaderAndFooterParts headerAndFooterParts(QByteArrayView package,
                                          const QList<ZipReader::Entry>& entries,
                                          const QString& mainPart) {
    std::optional<QList<Relationships::Relationship>> named;
    if (const std::optional<QByteArray> rels =
            optionalPart(Relationships::partPath(mainPart), package, entries))
        named = Relationships::read(*rels, mainPart);
    if (!named) {
        const QString folder = folderOf(mainPart);
        return {.headers = partsNamed(entries, folder + QLatin1StringView("header")),
                .footers = partsNamed(entries, folder + QLatin1StringView("footer"))};
    }
    const EntryIndex index(entries);
    HeaderAndFooterParts parts;
    QSet<const ZipReader::Entry*> taken;
    for (const Relationships::Relationship& r : *named) {
        QList<const ZipReader::Entry*>* kind = r.type == u"header"   ? &parts.headers
                                               : r.type == u"footer" ? &parts.footers
                                                                     : nullptr;
        const ZipReader::Entry* entry = kind ? index.find(r.target) : nullptr;
        if (entry && !taken.contains(entry)) {
            taken.insert(entry);
            kind->append(entry);
        }
    }
    return {.headers = inShownOrder(parts.headers), .footers = inShownOrder(parts.footers)};
}

// The main part: the one the package's officeDocument relationship names
// (editors online keep it elsewhere, such as word/document2.xml), or
// word/document.xml when the package names none.
QString mainPart(QByteArrayView package, const QList<ZipReader::Entry>& entries) {
    if (const std::optional<QByteArray> rels =
            optionalPart(Relationships::partPath(u""), package, entries))
        if (const auto named = Relationships::read(*rels, u""))
            for (const Relationships::Relationship& r : *named)
                if (r.type == u"officeDocument")
                    return r.target;
    return QStringLiteral("word/document.xml");
}

// The header or footer parts' blocks, each distinct text once, numbered
// from 1 within their kind; their ids are left to the list they join.
void collectHeadersOrFooters(QList<Block>& blocks, QByteArrayView package,
                             const QList<const ZipReader::Entry*>& parts, DocxParser::Mode mode,
                             BlockKind kind) {
    QSet<QString> seen;
    int counter = 0;
    for (const ZipReader::Entry* entry : parts) {
        // The listed entry itself, not a look-up by its path: a package of
        // many such parts would otherwise cost a scan of the directory each.
        DocxParser parser(mode);
        try {
            parsePart(*entry, package, parser);
        } catch (const ZipReader::Failure&) {
            continue; // a part that cannot be unpacked is skipped whole
        } catch (const XMLParseError&) {
            // The paragraphs finished before the damage still count.
        }
        for (Block& block : parser.takeBlocks()) {
            QString key = text::canonical(block.text);
            if (seen.contains(key))
                continue;
            seen.insert(std::move(key));
            ++counter;
            blocks.append(Block{
                .kind = kind, .text = std::move(block.text), .page = 1, .paragraph = counter});
        }
    }
}

} // namespace

ReadError olderWordFile(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" is an older Word file (.doc). Open it in Word "
                                                   "or Pages and save it as .docx, then compare "
                                                   "that."));
}

std::optional<int> appPageCount(QByteArrayView appXml) {
    const QString text = text::utf8String(appXml);
    const QLatin1StringView open("<Pages>");
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(QLatin1StringView("</Pages>"), from);
    if (end < 0)
        return std::nullopt;
    return parseInteger(text::trimmedSpacesAndTabs(QStringView(text).sliced(from, end - from)));
}

ExtractedDocument read(QByteArrayView bytes, const QString& name) {
    QList<ZipReader::Entry> entries;
    try {
        entries = ZipReader::entries(bytes);
    } catch (const ZipReader::Failure&) {
        throw notAZipPackage(bytes, name);
    }

    const QString main = mainPart(bytes, entries);
    DocxParser body(DocxParser::Mode::body);
    {
        const ZipReader::Entry* entry = ZipReader::find(main, entries);
        if (!entry)
            throw noDocumentText(name);
        try {
            parsePart(*entry, bytes, body);
        } catch (const ZipReader::Failure&) {
            throw noDocumentText(name);
        } catch (const XMLParseError&) {
            throw damagedXML(name);
        }
    }
    // Headers and footers first, so the body's list is made once with room
    // for them.
    QList<Block> trailing;
    const HeaderAndFooterParts parts = headerAndFooterParts(bytes, entries, main);
    collectHeadersOrFooters(trailing, bytes, parts.headers, DocxParser::Mode::header,
                            BlockKind::header());
    collectHeadersOrFooters(trailing, bytes, parts.footers, DocxParser::Mode::footer,
                            BlockKind::footer());
    QList<Block> blocks = body.takeBlocks(trailing.size());

    // Page count: Word's own count when it recorded one, never fewer than the
    // breaks counted; otherwise an estimate from the words. Words are
    // counted only when the count or the spread below needs them.
    std::optional<int> recorded;
    if (const std::optional<QByteArray> app =
            optionalPart(QStringLiteral("docProps/app.xml"), bytes, entries))
        recorded = appPageCount(*app);
    const int breakPages = body.page();
    std::vector<qsizetype> blockWords;
    qint64 words = 0;
    const auto countWords = [&] {
        if (blockWords.size() == size_t(blocks.size()))
            return;
        blockWords.reserve(size_t(blocks.size()));
        for (const Block& block : blocks) {
            blockWords.push_back(text::countWords(block.text));
            words += blockWords.back();
        }
    };
    int pageCount;
    bool estimate;
    if (recorded && *recorded >= 1) {
        pageCount = std::max(*recorded, breakPages);
        estimate = false;
    } else {
        countWords();
        const qint64 estimated = (words + kWordsPerPage - 1) / kWordsPerPage;
        pageCount = int(std::max<qint64>({breakPages, estimated, 1}));
        estimate = true;
    }

    // Without breaks to go by, blocks are spread over the pages by the words
    // before them.
    if (pageCount >= 2 && breakPages == 1) {
        countWords();
        if (words > 0) {
            qint64 before = 0;
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                const double page =
                    std::floor(double(before) / double(words) * double(pageCount)) + 1.0;
                blocks[i].page = int(std::min(page, double(pageCount)));
                before += blockWords[size_t(i)];
            }
        }
    }
    for (Block& block : trailing) {
        block.id = int(blocks.size());
        blocks.append(std::move(block));
    }

    QStringList notes;
    if (body.trackedDeletions() >= 1)
        notes.append(trackedChangesNote());
    return ExtractedDocument(name, SourceFormat::docx, std::move(blocks), pageCount, estimate, {},
                             std::move(notes));
}

} // namespace vellumet::DocxReader
