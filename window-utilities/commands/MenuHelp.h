#pragma once

// The Help menu's own item: the application's name in its title ("Vellumet
// Help"), an optional shortcut and what it does. page() opens a web page in
// the user's browser; a page that cannot be opened is not reported.

#include <QKeySequence>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace vellumet::Trevanor {

struct MenuHelp {
    QString appName;
    std::optional<QKeySequence> shortcut;
    std::function<void()> action;

    // No shortcut; the action hands `url` to QDesktopServices::openUrl.
    static MenuHelp page(const QUrl& url, const QString& appName);
};

// The help item's title for `appName` in `language` ("en" or "es").
QString helpTitle(const QString& appName, const QString& language);

} // namespace vellumet::Trevanor
