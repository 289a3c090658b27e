#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace vellumet {

// The CRC-32 of ZIP and zlib, kept running: `crc` is always the finished
// CRC-32 of everything fed so far, starting from 0, so feeding two buffers
// one after the other gives the CRC-32 of their concatenation.
void crc32Update(QByteArrayView bytes, quint32& crc);

} // namespace vellumet
