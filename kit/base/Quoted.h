#pragma once

// The one way a name (a file, a part, a changed text) is quoted inside a
// sentence for the user: in curly double quotes, as written.

#include <QString>

namespace vellumet {

inline QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace vellumet
