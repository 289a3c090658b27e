#pragma once

// Opening a file the user chose, and its whole content read before any
// reader sees it. Every failure is a FileReadError whose sentence names the
// file ("Couldn’t open “a.txt”: there is no such file."), under the name
// the user knows it by, which for an exported copy is not the path's.
//
// Only ordinary files are opened: a folder, a pipe or a device is refused
// from its metadata first, since opening or reading one can block or never
// end. The bytes returned are the caller's.

#include "base/Errors.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace vellumet {

// Why `path` cannot be opened for reading, or none when it can be tried:
// nothing there, a folder, not an ordinary file, not readable by this user.
// Looks at the metadata only.
std::optional<FileReadError> unreadableFile(const QString& path, const QString& name);

// Opens `file` (its path set) read-only, with `extra` modes; throws
// FileReadError naming `name` when it cannot.
void openForReading(QFile& file, const QString& name, QIODevice::OpenMode extra = {});

// The whole file; `name` defaults to the path's last component.
QByteArray readFileBytes(const QString& path, const QString& name = {});

} // namespace vellumet
