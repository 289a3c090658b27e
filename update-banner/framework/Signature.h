#pragma once

// The check that makes a downloaded package trustworthy: an Ed25519
// signature, by the key built into the application, over the release's
// version, length and SHA-256. The feed's own hash alone only catches
// corruption, since whoever can change the feed can change the hash; the
// version in the signed message stops an old signed package from being
// offered as a new one. Pure; callable from any thread.

#include <QByteArray>
#include <QString>

namespace vellumet::upd {

inline constexpr int ed25519PublicKeyBytes = 32;
inline constexpr int ed25519SignatureBytes = 64;

// "vellumet-update 1\n<version>\n<length>\n<sha256 in lower-case hex>\n"
QByteArray signedMessage(const QString& version, quint64 length, const QByteArray& sha256);

// False for a key or signature of the wrong size and for any failure inside
// the cryptographic library.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature);

// The public key as the build configures it: base64 of the 32 raw bytes.
// Empty when `base64` is not exactly that.
QByteArray decodePublicKey(const QString& base64);

} // namespace vellumet::upd
