#pragma once

// The whole content of a file the user chose, read before any reader sees
// it. Throws FileReadError with the platform's own sentence when the file
// cannot be opened or read; the bytes returned are the caller's.

#include <QByteArray>
#include <QString>

namespace vellumet {

QByteArray readFileBytes(const QString& path);

} // namespace vellumet
