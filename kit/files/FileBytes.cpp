#include "files/FileBytes.h"

#include "base/Errors.h"

#include <QFile>

namespace vellumet {

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(file.errorString());
    return bytes;
}

} // namespace vellumet
