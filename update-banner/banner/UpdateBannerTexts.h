#pragma once

// The update bar's texts in the module's language ("en" or "es", chosen once
// per process by the window utilities' language rule). Keys are the English
// texts; "{app}", "{version}" and "{current}" stand for the application's
// name, the offered version and the running version. A key a table lacks
// shows as the English text.

#include <QString>

namespace vellumet::UpdateBannerKit::UpdateBannerTexts {

inline constexpr const char* container = "Update available";
inline constexpr const char* headline = "{app} {version} is available";
inline constexpr const char* youHave = "You have version {current}.";
inline constexpr const char* versionOnly = "Version {version}";
inline constexpr const char* whatsNew = "What\u2019s New";
inline constexpr const char* skip = "Skip This Version";
inline constexpr const char* later = "Later";
inline constexpr const char* install = "Install";
inline constexpr const char* restartToUpdate = "Restart to Update";
inline constexpr const char* whatsNewHint = "Shows what changed in version {version}.";
inline constexpr const char* skipHint =
    "Won\u2019t offer version {version} again. Later versions still show here.";
inline constexpr const char* laterHint = "Hides this until the next check.";
// Here the package goes to the desktop's installer and the application
// quits; it never restarts itself.
inline constexpr const char* installHint =
    "Downloads the update, then hands it to the installer and quits {app}.";
inline constexpr const char* notesTitle = "What\u2019s New in {app} {version}";
inline constexpr const char* openReleaseNotes = "Open Release Notes";
inline constexpr const char* close = "Close";
inline constexpr const char* announcement =
    "{app} {version} is available. The update bar is at the top of the window.";

// Every key above, for checking that a table is complete.
const QList<const char*>& allKeys();

struct Values {
    QString app{};
    QString version{};
    QString current{};
};

// The module's language for this process.
const QString& moduleLanguage();
// The text for `key` in `language` with the values in place.
QString text(const QString& language, const char* key, const Values& values = {});
// The same in the module's language.
QString text(const char* key, const Values& values = {});

} // namespace vellumet::UpdateBannerKit::UpdateBannerTexts
