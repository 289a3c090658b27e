#pragma once

// The relationships of a package part (Open Packaging Conventions): which
// parts a part names, by relationship type, as package paths. The Word reader
// finds its main part and that part's headers and footers this way.
//
// Reading never throws: a relationships part that is not well-formed gives
// none, and a target that leaves the package (an external link, a path
// climbing above the root) is left out. What it returns is the caller's.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace vellumet::Relationships {

// One internal relationship.
struct Relationship {
    QString type;   // the type's last path segment: "officeDocument", "header"…
    QString target; // the package path it names, without a leading "/"

    friend bool operator==(const Relationship&, const Relationship&) = default;
};

// Where the relationships of `part` are kept: "_rels/.rels" for the package
// itself (an empty part), "word/_rels/document.xml.rels" for
// "word/document.xml".
QString partPath(QStringView part);

// The package path a relationship of `source` names by `target`: relative to
// the folder of `source` unless it begins with "/", percent-escapes decoded,
// "." and ".." segments applied. Empty when it would climb above the root.
QString resolve(QStringView source, QStringView target);

// The internal relationships in the relationships part `xml` of `source`, in
// document order; none when the part is not well-formed.
std::optional<QList<Relationship>> read(QByteArrayView xml, QStringView source);

} // namespace vellumet::Relationships
