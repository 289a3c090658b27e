/*
 * Finds and reads the relationships of a package part. partPath gives the place of the
 * relationships file; read parses its XML, resolves each internal target against the source part
 * and keeps those that stay inside the package. Nothing is kept between calls.
 */
#include "docx/Relationships.h"

#include "text/Text.h"
#include "xml/XMLEvents.h"

#include <QStringList>
#include <QUrl>

namespace vellumet::Relationships {

namespace {

// Keeps the slash, so a file name can be appended directly: "word/document.xml" gives "word/", and
// a name without a folder gives "".
QString folderOf(QStringView part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.first(slash + 1).toString();
}

// Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps everything.
QString lastSegment(QStringView uri) {
    return uri.sliced(uri.lastIndexOf(u'/') + 1).toString();
}

QString utf8(std::string_view s) {
    return text::utf8String(QByteArrayView(s.data(), qsizetype(s.size())));
}

} // namespace

QString partPath(QStringView part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return folderOf(part) + QLatin1StringView("_rels/") + part.sliced(slash + 1).toString() +
           QLatin1StringView(".rels");
}

QString resolve(QStringView source, QStringView target) {
    // Decoded before splitting, so "%2E%2E" counts as "..".
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(u'/') ? decoded : folderOf(source) + decoded;
    QStringList segments;
    for (QStringView segment : QStringView(joined).split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        // From "word/document.xml", "../docProps/app.xml" drops "word" and gives
        // "docProps/app.xml"; one more ".." finds the list empty.
        if (segment == u"..") {
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments.append(segment.toString());
    }
    return segments.join(u'/');
}

std::optional<QList<Relationship>> read(QByteArrayView xml, QStringView source) {
    QList<Relationship> found;
    const auto onStart = [&](std::string_view localName, const XMLElement& element) {
        if (localName != "Relationship" || element.attribute("TargetMode") == "External")
            return;
        const std::optional<std::string_view> type = element.attribute("Type");
        const std::optional<std::string_view> target = element.attribute("Target");
        if (!type || !target)
            return;
        QString path = resolve(source, utf8(*target));
        if (!path.isEmpty())
            found.append({.type = lastSegment(utf8(*type)), .target = std::move(path)});
    };
    try {
        parseXML(xml, onStart, [](std::string_view, std::string_view) {});
    } catch (const XMLParseError&) {
        // Relationships found before the error are discarded with it.
        return std::nullopt;
    }
    return found;
}

} // namespace vellumet::Relationships
