/*
 * Opens files for reading and turns each failure it detects into a FileReadError with a readable
 * reason. readFileBytes goes through openForReading, which asks unreadableFile before it touches
 * the file.
 */
#include "files/FileBytes.h"

#include <QFileInfo>

namespace vellumet {

std::optional<FileReadError> unreadableFile(const QString& path, const QString& name) {
    // The order picks the most telling reason: a missing path would also fail the later tests, and
    // a folder is not an ordinary file either.
    const QFileInfo info(path);
    if (!info.exists())
        return FileReadError::opening(name, QStringLiteral("there is no such file"));
    if (info.isDir())
        return FileReadError::opening(name, QStringLiteral("it is a folder, not a file"));
    if (!info.isFile())
        return FileReadError::opening(name, QStringLiteral("it isn\u2019t an ordinary file"));
    if (!info.isReadable())
        return FileReadError::opening(name,
                                      QStringLiteral("you don\u2019t have permission to read it"));
    return std::nullopt;
}

void openForReading(QFile& file, const QString& name, QIODevice::OpenMode extra) {
    if (auto refused = unreadableFile(file.fileName(), name))
        throw *refused;
    // Opening can still fail after the check, for instance when the file has vanished in between.
    if (!file.open(QIODevice::ReadOnly | extra))
        throw FileReadError::opening(name, FileReadError::clause(file.errorString()));
}

QByteArray readFileBytes(const QString& path, const QString& name) {
    const QString shown = name.isEmpty() ? QFileInfo(path).fileName() : name;
    QFile file(path);
    openForReading(file, shown);
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return part of the content, so the error state is
    // checked before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        throw FileReadError::reading(shown, FileReadError::clause(file.errorString()));
    return bytes;
}

} // namespace vellumet
