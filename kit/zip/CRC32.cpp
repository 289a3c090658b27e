#include "zip/CRC32.h"

#include <zlib.h>

namespace vellumet {

void crc32Update(QByteArrayView bytes, quint32& crc) {
    crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), size_t(bytes.size())));
}

} // namespace vellumet
