/*
 * Moves scroll bars either by a glide or by a jump. scrollTo ends a glide still under way on the
 * bar before it asks the preference, so a new target wins whichever way it is reached. The desktop
 * preference looks through its settings files in array order and takes the first value it can
 * parse, opening them anew at each call.
 */
#include "views/common/MotionPreference.h"

#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

namespace vellumet::views {

namespace {

const QString kSettingsFiles[] = {QStringLiteral("gtk-4.0/settings.ini"),
                                  QStringLiteral("gtk-3.0/settings.ini")};
const QString kAnimationsKey = QStringLiteral("Settings/gtk-enable-animations");
const char* const kGlideName = "vellumetScrollGlide";

// GTK reads its Booleans as "true"/"false", "yes"/"no" or "1"/"0".
std::optional<bool> parseGtkBoolean(const QString& raw) {
    const QString value = raw.trimmed().toLower();
    if (value == "true" || value == "yes" || value == "1")
        return true;
    if (value == "false" || value == "no" || value == "0")
        return false;
    return std::nullopt;
}

} // namespace

DesktopMotionPreference::DesktopMotionPreference(QString configFolder)
    : configFolder_(configFolder.isEmpty()
                        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        : std::move(configFolder)) {}

Motion DesktopMotionPreference::motion() const {
    for (const QString& file : kSettingsFiles) {
        const QString path = QDir(configFolder_).filePath(file);
        if (!QFile::exists(path))
            continue;
        const QSettings settings(path, QSettings::IniFormat);
        // A missing key reads as an empty string and, like an unknown word, parses to nothing; the
        // loop then tries the next file instead of settling on full motion here.
        if (auto enabled = parseGtkBoolean(settings.value(kAnimationsKey).toString()))
            return *enabled ? Motion::full : Motion::reduced;
    }
    return Motion::full;
}

void scrollTo(QScrollBar* bar, int value, const MotionPreference& preference) {
    for (auto* running :
         bar->findChildren<QPropertyAnimation*>(kGlideName, Qt::FindDirectChildrenOnly)) {
        // The stopped animation is deleted later, from the event loop, and stays a child until
        // then. Without its name, a second scrollTo before that point does not find it again.
        running->setObjectName(QString());
        running->stop(); // and it deletes itself
    }
    if (preference.motion() == Motion::reduced || bar->value() == value) {
        bar->setValue(value);
        return;
    }
    auto* glide = new QPropertyAnimation(bar, "value", bar);
    glide->setObjectName(kGlideName);
    glide->setDuration(kScrollDurationMs);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is set, so the glide begins wherever the bar stands, even partway along a
    // glide just stopped.
    glide->setEndValue(value);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace vellumet::views
