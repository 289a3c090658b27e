/*
 * Builds the help item: its action keeps a copy of the URL, and its title puts the application's
 * name into the translated pattern.
 */
#include "window-utilities/commands/MenuHelp.h"

#include "window-utilities/commands/Texts.h"

#include <QDesktopServices>

namespace vellumet::Trevanor {

MenuHelp MenuHelp::page(const QUrl& url, const QString& appName) {
    return {.appName = appName, .action = [url] { QDesktopServices::openUrl(url); }};
}

QString helpTitle(const QString& appName, const QString& language) {
    return texts(language).format(QStringLiteral("%@ Help"), appName);
}

} // namespace vellumet::Trevanor
