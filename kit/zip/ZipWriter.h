#pragma once

// Writing ZIP archives in memory. Equal input gives byte-identical archives:
// every entry carries the same fixed date and no extra fields.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace vellumet::ZipWriter {

// The complete archive of the given (path, contents) entries, in order. Each
// entry is deflated only where that makes it smaller. Never fails: an entry
// the format cannot hold without ZIP64 (past 65,535 entries, a name over
// 65,535 bytes, sizes or offsets of 4 GiB) is left out, so the archive is
// never damaged.
QByteArray archive(const QList<std::pair<QString, QByteArray>>& files);

// Raw DEFLATE of `bytes`; none for empty input or when the encoder does not
// finish its stream.
std::optional<QByteArray> deflate(QByteArrayView bytes);

} // namespace vellumet::ZipWriter
