#pragma once

// What the update bar needs from the desktop, behind small interfaces so the
// model tests without one: the launcher badge, spoken announcements, the
// application's facts, and opening a web address. The real ones talk to the
// desktop; none of them fails loudly: a desktop that does not listen simply
// shows nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace vellumet::UpdateBannerKit {

// The badge on the application's launcher icon.
class DockBadge {
public:
    virtual ~DockBadge() = default;
    virtual std::optional<QString> label() const = 0;
    virtual void setLabel(const std::optional<QString>& label) = 0;
};

// The launcher-entry D-Bus signal (com.canonical.Unity.LauncherEntry) that
// docks and panels listen for, sent when a session bus is there. The signal
// cannot be read back, so the label last set is the label reported.
class LauncherEntryBadge final : public DockBadge {
public:
    // `desktopFile`: the application's desktop entry, "vellumet.desktop".
    explicit LauncherEntryBadge(QString desktopFile);
    std::optional<QString> label() const override { return label_; }
    void setLabel(const std::optional<QString>& label) override;

private:
    QString desktopFile_;
    std::optional<QString> label_;
};

// Speaks a short text through the screen reader.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& text) = 0;
};

// Qt has no announcement event: the text becomes the description of the
// target (the bar) and an alert event is posted on it, which screen readers
// speak. Without a target nothing is posted.
class AccessibleAnnouncer final : public Announcer {
public:
    explicit AccessibleAnnouncer(std::function<QObject*()> target) : target_(std::move(target)) {}
    void announce(const QString& text) override;

private:
    std::function<QObject*()> target_;
};

// The application's facts as the update machinery reads them; each may be
// absent, as an information dictionary's keys may be.
struct AppInfo {
    std::optional<QString> displayName{};
    std::optional<QString> name{};
    std::optional<QString> shortVersion{};
    QString processName;

    // This application: its display name and name as the application object
    // holds them, the version of the build.
    static AppInfo current();
};

// Opens a web address with the desktop's browser.
using URLOpener = std::function<void(const QUrl&)>;
URLOpener desktopURLOpener();

// Only web addresses are ever opened from update notes: a feed naming a
// file or a custom scheme gets no link.
bool isWebAddress(const QUrl& url);

} // namespace vellumet::UpdateBannerKit
