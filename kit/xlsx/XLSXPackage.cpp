#include "xlsx/XLSXPackage.h"

#include "base/Errors.h"
#include "base/Quoted.h"
#include "text/Text.h"
#include "xlsx/PartStreaming.h"
#include "xlsx/XLSXLimits.h"
#include "xlsx/XStringEscapes.h"
#include "zip/CompoundFile.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace vellumet::XLSXReader {

namespace {

// Bytes in the compound-file container an .xls is made of.
ReadError olderExcelBytes(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" isn’t an Excel workbook (.xlsx). Older .xls "
                                                   "files need saving as .xlsx or CSV first."));
}

ReadError notAWorkbook(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" isn’t an Excel workbook (.xlsx)."));
}

ReadError emptyFile(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" is empty."));
}

ReadError damagedPackage(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" is damaged: its zip package can’t be read."));
}

ReadError passwordProtected(const QString& name) {
    return ReadError(quoted(name) +
                     QStringLiteral(" is password-protected. Open it in Excel, enter "
                                    "the password and save an unlocked copy."));
}

// Where a ZIP entry or archive begins (PK 3 4, or PK 5 6 for an empty one).
constexpr QByteArrayView kZipSignature("PK");

// Bytes that are no ZIP package are told apart by what they begin with: a
// workbook protected by a password is kept encrypted in a compound file,
// the container an .xls is made of too; bytes that begin as a ZIP package
// are one that was cut or damaged.
ReadError notAZipPackage(QByteArrayView bytes, const QString& name) {
    if (bytes.isEmpty())
        return emptyFile(name);
    if (CompoundFile::isEncryptedPackage(bytes))
        return passwordProtected(name);
    if (CompoundFile::hasSignature(bytes))
        return olderExcelBytes(name);
    if (bytes.startsWith(kZipSignature))
        return damagedPackage(name);
    return notAWorkbook(name);
}

ReadError noSheets(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" has no sheets."));
}

QString string(std::string_view utf8) {
    return text::utf8String(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// Gives each sheet its part: the one its relationship names, or for a sheet
// without a usable relationship the part where the n-th sheet usually is.
// That part stays with the sheet whose relationship names it, if any:
// taking it too would show that sheet's cells twice, under two names, so
// the sheet without one is missing (its path is left empty).
void placeUnnamedSheets(QList<Sheet>& sheets, const QList<std::optional<QString>>& named) {
    QSet<QString> taken;
    for (const std::optional<QString>& path : named)
        if (path)
            taken.insert(*path);
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        if (named[i]) {
            sheets[i].path = *named[i];
            continue;
        }
        const QString usual = resolveTarget(QStringLiteral("worksheets/sheet%1.xml").arg(i + 1));
        if (!taken.contains(usual))
            sheets[i].path = usual;
    }
}

// The relationship id of a sheet element: the first attribute named "id" or
// "…:id" (r:id as written, whatever the prefix).
std::optional<std::string_view> relationshipId(const XMLElement& e) {
    for (const XMLAttribute a : e.attributes())
        if (a.name == "id" || a.name.ends_with(":id"))
            return a.value;
    return std::nullopt;
}

// Relationship ids to their targets; a later duplicate id replaces an
// earlier one. The relationship types are not looked at.
QHash<QString, QString> readRelationships(QByteArrayView bytes) {
    QHash<QString, QString> targets;
    parseWorkbookPart(
        bytes,
        [&](std::string_view name, const XMLElement& e) {
            if (name != "Relationship")
                return;
            const std::optional<std::string_view> id = e.attribute("Id");
            const std::optional<std::string_view> target = e.attribute("Target");
            if (id && target)
                targets.insert(string(*id), string(*target));
        },
        [](std::string_view, std::string_view) {});
    return targets;
}

// The sheets and the date system of the workbook part.
void readWorkbookPart(QByteArrayView bytes, const QHash<QString, QString>& targets,
                      Package& package) {
    // Each sheet's part as its relationship names it, none without one.
    QList<std::optional<QString>> named;
    parseWorkbookPart(
        bytes,
        [&](std::string_view name, const XMLElement& e) {
            if (name == "workbookPr") {
                if (const std::optional<std::string_view> flag = e.attribute("date1904"))
                    package.dateSystem = *flag == "1" || *flag == "true" ? DateSystem::from1904
                                                                         : DateSystem::from1900;
            } else if (name == "sheet") {
                const std::optional<std::string_view> sheetName = e.attribute("name");
                if (!sheetName)
                    return;
                const std::optional<std::string_view> id = relationshipId(e);
                const auto target = id ? targets.constFind(string(*id)) : targets.cend();
                named.append(target != targets.cend() ? std::optional(resolveTarget(*target))
                                                      : std::nullopt);
                package.sheets.append({.name = string(*sheetName), .path = {}});
            }
        },
        [](std::string_view, std::string_view) {});
    placeUnnamedSheets(package.sheets, named);
}

// The shared strings part's events turned into texts: one per si, the
// text of its t elements joined outside phonetic hints (a t's text being
// the character data since the last tag before its end, its escapes
// decoded), turned into a QString once when the si ends.
class SharedStringsHandler final : public XMLHandler {
public:
    // `partBytes`: the size of the part, which bounds how many entries it
    // can hold.
    explicit SharedStringsHandler(quint64 partBytes) : partBytes_(partBytes) {}

    void startElement(const XMLElement& e) override {
        text_.clear();
        const std::string_view name = e.localName();
        if (name == "si")
            current_.clear();
        else if (name == "rPh")
            ++phoneticDepth_;
        else if (name == "sst")
            reserve(e.attribute("uniqueCount"));
    }

    void characters(std::string_view text) override { text_.assign(text); }

    void endElement(const XMLElement& e) override {
        const std::string_view name = e.localName();
        if (name == "t" && phoneticDepth_ == 0)
            XStringEscapes::appendDecoded(current_, text_);
        else if (name == "rPh")
            --phoneticDepth_;
        else if (name == "si" && strings_.size() < XLSXLimits::maxStoredCells)
            strings_.append(string(current_));
        text_.clear();
    }

    QStringList strings() && { return std::move(strings_); }

private:
    // The list is laid out once for the count the part declares, so that it
    // is not moved (and fresh memory touched for it again) as it grows. The
    // count is only believed as far as the part's bytes and the cap allow.
    void reserve(std::optional<std::string_view> declared) {
        const std::optional<qint64> count = declared ? parseInteger(*declared) : std::nullopt;
        if (!count || *count <= 0 || !strings_.isEmpty())
            return;
        strings_.reserve(qsizetype(std::min({quint64(*count), partBytes_ / kShortestEntryBytes,
                                             quint64(XLSXLimits::maxReservedSharedStrings)})));
    }

    // <si/>: no entry takes fewer bytes of the part.
    static constexpr quint64 kShortestEntryBytes = 5;

    quint64 partBytes_;
    QStringList strings_;
    std::string current_; // UTF-8, decoded once per string
    std::string text_;    // the character data since the last tag
    qsizetype phoneticDepth_ = 0;
};

QStringList sharedStrings(const PartPieces& pieces, quint64 partBytes) {
    std::optional<SharedStringsHandler> handler;
    parseLargePart(pieces, [&]() -> XMLHandler& { return handler.emplace(partBytes); });
    return std::move(*handler).strings();
}

} // namespace

Package openPackage(QByteArrayView bytes, const QString& name) {
    Package package;
    try {
        package.entries = ZipReader::entries(bytes);
    } catch (const ZipReader::Failure&) {
        throw notAZipPackage(bytes, name);
    }
    const auto part = [&](const char* path) {
        return ZipReader::read(QString::fromLatin1(path), bytes, package.entries);
    };
    const std::optional<QByteArray> workbook = part("xl/workbook.xml");
    if (!workbook)
        throw notAWorkbook(name);
    const std::optional<QByteArray> relationships = part("xl/_rels/workbook.xml.rels");
    readWorkbookPart(*workbook,
                     relationships ? readRelationships(*relationships) : QHash<QString, QString>(),
                     package);
    if (const ZipReader::Entry* strings =
            ZipReader::find(QStringLiteral("xl/sharedStrings.xml"), package.entries))
        package.sharedStrings = sharedStrings(entryPieces(*strings, bytes), strings->size);
    if (const std::optional<QByteArray> styles = part("xl/styles.xml"))
        package.styles = readStyles(*styles);
    if (package.sheets.isEmpty())
        throw noSheets(name);
    return package;
}

QStringList readSharedStrings(QByteArrayView bytes) {
    return sharedStrings(wholePart(bytes), quint64(bytes.size()));
}

QString resolveTarget(const QString& target) {
    if (target.startsWith(u'/'))
        return target.sliced(1);
    QStringList pieces{QStringLiteral("xl")};
    for (const QString& piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (!pieces.isEmpty())
                pieces.removeLast();
        } else if (piece != u".") {
            pieces.append(piece);
        }
    }
    return pieces.join(u'/');
}

} // namespace vellumet::XLSXReader
