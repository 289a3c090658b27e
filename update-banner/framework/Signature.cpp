/*
 * Builds the message that a package's signature covers, checks the signature with OpenSSL and
 * decodes the public key. The functions keep no state and report failure by false or an empty
 * array instead of throwing.
 */
#include "update-banner/framework/Signature.h"

#include <memory>
#include <openssl/evp.h>

namespace vellumet::upd {

// For version 1.3.0 and 12345678 bytes the message is the fixed first line, “1.3.0”, “12345678”
// and 64 lowercase hexadecimal digits, each ending in a newline. The signer has to sign these very
// bytes.
QByteArray signedMessage(const QString& version, quint64 length, const QByteArray& sha256) {
    return "vellumet-update 1\n" + version.toUtf8() + '\n' + QByteArray::number(length) + '\n' +
           sha256.toHex() + '\n';
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature) {
    if (publicKey.size() != ed25519PublicKeyBytes || signature.size() != ed25519SignatureBytes)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // Ed25519 hashes the message itself: no digest is named.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 0 for a signature that does not match and may return a negative number on
    // other errors, so only 1 counts.
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

QByteArray decodePublicKey(const QString& base64) {
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A 32-byte key is 44 base64 characters. The empty result fails the size checks in
    // FeedUpdater, which then reports a missing key.
    if (!decoded || decoded.decoded.size() != ed25519PublicKeyBytes)
        return {};
    return decoded.decoded;
}

} // namespace vellumet::upd
