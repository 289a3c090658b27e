#pragma once

// Whether the windows animate: scrolls that follow a new selection glide
// when motion is full and jump when the user asked the desktop for reduced
// motion. Views receive a preference; they never read the desktop
// themselves, so tests choose the answer.

#include <QString>

class QScrollBar;

namespace vellumet::views {

enum class Motion { full, reduced };

class MotionPreference {
public:
    virtual ~MotionPreference() = default;
    virtual Motion motion() const = 0;
};

// One answer, whatever the desktop says (tests; a user's own choice).
class FixedMotionPreference final : public MotionPreference {
public:
    explicit FixedMotionPreference(Motion motion) : motion_(motion) {}
    Motion motion() const override { return motion_; }

private:
    Motion motion_;
};

// The desktop's "enable animations" setting as GTK keeps it
// (gtk-enable-animations in gtk-4.0/ or gtk-3.0/settings.ini under the
// configuration folder, the first that says anything); full motion where no
// file says otherwise. Read each time it is asked, so a change applies to
// the next scroll.
class DesktopMotionPreference final : public MotionPreference {
public:
    // `configFolder`: where the settings live; empty for the user's own
    // ($XDG_CONFIG_HOME, else ~/.config).
    explicit DesktopMotionPreference(QString configFolder = {});
    Motion motion() const override;

private:
    QString configFolder_;
};

// How long a following scroll glides.
inline constexpr int kScrollDurationMs = 250;

// Moves the scroll bar to `value`: gliding under full motion (a glide still
// running is replaced), at once under reduced motion.
void scrollTo(QScrollBar* bar, int value, const MotionPreference& preference);

} // namespace vellumet::views
