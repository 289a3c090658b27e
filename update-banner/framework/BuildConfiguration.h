#pragma once

// What the build says about updates: the feed address and the key that signs
// packages (CMake options VELLUMET_UPDATE_FEED_URL and
// VELLUMET_UPDATE_PUBLIC_KEY). Both are empty unless a build sets them; an
// empty address means no update checks at all.

#include <QByteArray>
#include <QUrl>
#include <optional>

namespace vellumet::upd {

std::optional<QUrl> configuredFeedURL();
// The raw 32-byte key; empty when none or not a valid one is configured.
QByteArray configuredPublicKey();

} // namespace vellumet::upd
