/*
 * Turns the two build settings into a feed address and a raw key; blank text counts as no address,
 * while a malformed address comes back as an invalid QUrl.
 */
#include "update-banner/framework/BuildConfiguration.h"

#include "update-banner/framework/Signature.h"

#ifndef VELLUMET_UPDATE_FEED_URL
#error "VELLUMET_UPDATE_FEED_URL names the update feed (empty for none)"
#endif

namespace vellumet::upd {

std::optional<QUrl> configuredFeedURL() {
    const QString text = QStringLiteral(VELLUMET_UPDATE_FEED_URL).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return QUrl(text, QUrl::StrictMode);
}

QByteArray configuredPublicKey() {
    return decodePublicKey(QStringLiteral(VELLUMET_UPDATE_PUBLIC_KEY));
}

} // namespace vellumet::upd
