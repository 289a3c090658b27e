#pragma once

// The update framework's values and its user-driver protocol: what an update
// is (UpdateItem), where its session stands (UpdateState), the three replies
// to an offer, and the callbacks through which the framework asks for things
// to be shown. A driver is called on the main thread only, one session at a
// time. Every offer and every ready-to-install question waits for exactly one
// reply: until it comes the session stays open and no other check starts.
// Replies, acknowledgements and cancellations may be called late or more than
// once; only the first call of each counts, and one for a session that ended
// does nothing.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace vellumet::upd {

struct UpdateItem {
    QString version;        // compared with compareVersions
    QString displayVersion; // as users see it
    bool critical = false;
    bool informationOnly = false;                   // nothing to install: the notes say where to go
    std::optional<QString> itemDescription{};       // the release notes
    std::optional<QString> itemDescriptionFormat{}; // "html" or "plain-text"
    std::optional<QUrl> releaseNotesURL{};
    std::optional<QUrl> fullReleaseNotesURL{};
    std::optional<QUrl> downloadURL{}; // absent exactly for information-only items
    quint64 length = 0;                // of the package, in bytes
    QByteArray sha256{};               // 32 bytes
    QByteArray signature{};            // Ed25519, 64 bytes

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

enum class UpdateStage : int { notDownloaded = 0, downloaded = 1, installing = 2 };

struct UpdateState {
    bool userInitiated = false;
    UpdateStage stage = UpdateStage::notDownloaded;
};

// The raw values are the framework's wire values.
enum class UpdateChoice : int { skip = 0, install = 1, dismiss = 2 };

struct UpdateError {
    QString message; // one sentence for the user
    // Set when nothing is wrong, only not possible in this copy (it is
    // updated by other means): the heading shown in place of an error's.
    std::optional<QString> informationHeading{};
};

using Reply = std::function<void(UpdateChoice)>;
using Cancellation = std::function<void()>;
using Acknowledgement = std::function<void()>;

class UserDriver {
public:
    virtual ~UserDriver() = default;

    // An update was found; `reply` ends the offer.
    virtual void showUpdateFound(const UpdateItem& item, const UpdateState& state, Reply reply) = 0;
    // Whether showUpdateInFocus does anything for this driver.
    virtual bool implementsShowUpdateInFocus() const { return true; }
    // The user asked again while a session runs: bring it to the front.
    virtual void showUpdateInFocus() = 0;
    // The session ended; close whatever it showed.
    virtual void dismissUpdateInstallation() = 0;

    virtual void showUserInitiatedUpdateCheck(Cancellation cancel) = 0;
    virtual void showUpdateNotFound(const UpdateError& error, Acknowledgement acknowledge) = 0;
    virtual void showUpdaterError(const UpdateError& error, Acknowledgement acknowledge) = 0;

    virtual void showDownloadInitiated(Cancellation cancel) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(quint64 length) = 0;
    virtual void showDownloadDidReceiveData(quint64 length) = 0;
    // The package is being checked (length, hash, signature).
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double progress) = 0;
    // install opens the package with the desktop's installer and quits.
    virtual void showReadyToInstallAndRelaunch(Reply reply) = 0;
};

// The updater as its owner sees it.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    // The feed address in use; none when this build has none.
    virtual std::optional<QUrl> feedURL() const = 0;
    // Starts the scheduled checks; the reason when it cannot.
    [[nodiscard]] virtual std::optional<UpdateError> start() = 0;
    // A check the user asked for; its outcome is always shown.
    virtual void checkForUpdates() = 0;
};

} // namespace vellumet::upd
