#pragma once

// Little-endian bytes for hand-made archives the writer would never make.
// `Self` is the deriving type, so calls chain into its own record makers.

#include <QByteArray>
#include <QByteArrayView>

template <typename Self> struct LittleEndianWriter {
    QByteArray data;

    Self& u16(quint16 v) {
        data.append(char(v & 0xFF)).append(char(v >> 8));
        return self();
    }
    Self& u32(quint32 v) { return u16(quint16(v)).u16(quint16(v >> 16)); }
    Self& u64(quint64 v) { return u32(quint32(v)).u32(quint32(v >> 32)); }
    Self& raw(QByteArrayView b) {
        data.append(b);
        return self();
    }
    quint32 size() const { return quint32(data.size()); }

private:
    Self& self() { return static_cast<Self&>(*this); }
};
