#pragma once

// The names inside a compound file (the container of .doc files and of
// password-protected Office packages), read from its directory without
// reading any stream, so a reader can tell the user what the file is
// instead of calling it damaged. Nothing is decrypted or extracted; a
// directory that cannot be followed gives none. The names returned are the
// caller's.

#include <QByteArrayView>
#include <QStringList>
#include <optional>

namespace vellumet::CompoundFile {

// Whether `bytes` begin with the compound-file signature D0 CF 11 E0 A1 B1 1A E1.
bool hasSignature(QByteArrayView bytes);

// The names of the directory's streams and storages, in directory order, at
// most maxEntries of them; none when `bytes` are no compound file or its
// directory leaves the file.
std::optional<QStringList> entryNames(QByteArrayView bytes);

// Whether `bytes` are an Office package kept encrypted under a password: a
// compound file whose directory holds both EncryptionInfo and
// EncryptedPackage, whatever the package inside (.docx or .xlsx).
bool isEncryptedPackage(QByteArrayView bytes);

// Directories of Word files and encrypted packages hold tens of entries; the
// cap bounds what a hostile directory chain can make the reader walk.
inline constexpr int maxEntries = 4096;

} // namespace vellumet::CompoundFile
