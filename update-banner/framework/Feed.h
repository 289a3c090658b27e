#pragma once

// The update feed: JSON of our own design, decoded strictly (an unknown key,
// a wrong type, a malformed version, hash or signature refuses the whole
// feed), and the choice of the release to offer. Pure; callable from any
// thread. The feed names its packages; it never vouches for them: a package
// is trusted only through its signature (Signature.h).
//
// {"schema": 1,
//  "releases": [{"version": "1.3.0", "displayVersion": "1.3",
//                "critical": false, "informationOnly": false,
//                "notes": "<ul><li>Faster.</li></ul>", "notesFormat": "html",
//                "notesURL": "https://…", "fullNotesURL": "https://…",
//                "download": {"url": "https://…/vellumet_1.3.0_amd64.deb",
//                             "length": 12345678, "sha256": "<64 hex digits>",
//                             "signature": "<base64 of 64 bytes>"}}]}
//
// Only "version" is required of a release, and "download" unless it is
// information-only (which must have none).

#include "update-banner/framework/UserDriver.h"

#include <QList>
#include <stdexcept>

namespace vellumet::upd {

namespace FeedLimits {
// A feed lists a few dozen releases with their notes in a few kilobytes;
// anything past this is not a feed, and it is refused while it arrives.
inline constexpr qint64 maxFeedBytes = 1 << 20;
// A package larger than this is not ours (the application is tens of
// megabytes); the download would only fill the disk.
inline constexpr quint64 maxPackageBytes = 1ull << 30;
inline constexpr int schema = 1;
} // namespace FeedLimits

struct FeedError : std::runtime_error {
    using std::runtime_error::runtime_error;
    QString sentence() const { return QString::fromUtf8(what()); }
};

struct Feed {
    QList<UpdateItem> releases;
};

// Throws FeedError with one sentence for the user.
Feed decodeFeed(const QByteArray& json);

// The newest release above `running` that is also above `skipped`: a skipped
// version stays skipped, with everything before it, while later ones are
// offered.
std::optional<UpdateItem> newestEligible(const Feed& feed, const QString& running,
                                         const std::optional<QString>& skipped);

// Whether the framework may fetch `url`: https always; file: and http: to a
// loopback address only where local addresses are allowed (tests).
bool isAllowedAddress(const QUrl& url, bool allowsLocalAddresses);

} // namespace vellumet::upd
