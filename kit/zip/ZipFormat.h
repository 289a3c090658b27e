#pragma once

// The record signatures, fixed lengths and field values of the ZIP format,
// shared by the reader and the writer.

#include <QtGlobal>

namespace vellumet::ZipFormat {

inline constexpr quint32 localSignature = 0x04034B50;
inline constexpr quint32 centralSignature = 0x02014B50;
inline constexpr quint32 endSignature = 0x06054B50;
inline constexpr quint32 zip64LocatorSignature = 0x07064B50;
inline constexpr quint32 zip64EndSignature = 0x06064B50;

inline constexpr quint64 localHeaderLength = 30;
inline constexpr quint64 centralHeaderLength = 46;
inline constexpr quint64 endRecordLength = 22;
inline constexpr quint64 zip64LocatorLength = 20;
inline constexpr quint64 zip64EndLength = 56;

inline constexpr quint16 utf8NameFlag = 0x0800;
inline constexpr quint16 zip64ExtraId = 0x0001;
inline constexpr quint64 zip64Marker = 0xFFFFFFFF;
inline constexpr quint16 methodStored = 0;
inline constexpr quint16 methodDeflate = 8;

} // namespace vellumet::ZipFormat
