#pragma once

// The checksum the ZIP reader verifies every entry it inflates against: the
// CRC-32 of ZIP and zlib, fed piece by piece as the entry streams out. Long
// pieces are folded with the processor's carry-less multiply where it has
// one, the rest (and every piece elsewhere) goes to zlib; both give the same
// value. Pure and thread-safe.

#include <QByteArrayView>
#include <QtGlobal>

namespace vellumet {

// The CRC-32 kept running: `crc` is always the finished CRC-32 of everything
// fed so far, starting from 0, so feeding two buffers one after the other
// gives the CRC-32 of their concatenation.
void crc32Update(QByteArrayView bytes, quint32& crc);

} // namespace vellumet
