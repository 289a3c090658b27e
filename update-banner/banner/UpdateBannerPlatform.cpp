/*
 * Reaches the desktop through Qt: D-Bus for the badge, accessibility events for speech and the URL
 * handler for links. These calls report no result, and the badge alone keeps a value that changes
 * between calls.
 */
#include "update-banner/banner/UpdateBannerPlatform.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

#ifndef VELLUMET_VERSION
#error "VELLUMET_VERSION names the build's version"
#endif

namespace vellumet::UpdateBannerKit {

LauncherEntryBadge::LauncherEntryBadge(QString desktopFile)
    : desktopFile_(std::move(desktopFile)) {}

// The label is stored before the bus check, so label() reports it even when no signal could be
// sent.
void LauncherEntryBadge::setLabel(const std::optional<QString>& label) {
    label_ = label;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Only a number can be shown: "1" sends count 1, visible; no label, or a text such as "new",
    // sends count 0, hidden.
    bool isNumber = false;
    const qint64 count = label ? label->toLongLong(&isNumber) : 0;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/vellumet"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << QStringLiteral("application://") + desktopFile_
           << QVariantMap{{QStringLiteral("count"), count},
                          {QStringLiteral("count-visible"), label.has_value() && isNumber}};
    bus.send(signal);
}

void AccessibleAnnouncer::announce(const QString& text) {
    QObject* target = target_ ? target_() : nullptr;
    if (!target)
        return;
    // The description is set before the alert, so a reader answering the event finds the new text.
    if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setAccessibleDescription(text);
    QAccessibleEvent event(target, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

AppInfo AppInfo::current() {
    AppInfo info{.shortVersion = QStringLiteral(VELLUMET_VERSION),
                 .processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
    // An empty name stays absent, so a caller can fall back with value_or.
    if (const QString display = QGuiApplication::applicationDisplayName(); !display.isEmpty())
        info.displayName = display;
    if (const QString name = QCoreApplication::applicationName(); !name.isEmpty())
        info.name = name;
    return info;
}

URLOpener desktopURLOpener() {
    return [](const QUrl& url) {
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
    };
}

// QUrl lower-cases the scheme, so "HTTPS" passes too; "https:page" fails for want of a host.
bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace vellumet::UpdateBannerKit
