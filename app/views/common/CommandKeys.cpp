/*
 * Builds each shortcut from Qt's portable key codes; on macOS Qt::CTRL means the Command key, so
 * nativeKeys shows the platform's own symbols there.
 */
#include "views/common/CommandKeys.h"

namespace vellumet::views {

QKeySequence previousChangeKeys() {
    return QKeySequence(Qt::CTRL | Qt::Key_BracketLeft);
}

QKeySequence nextChangeKeys() {
    return QKeySequence(Qt::CTRL | Qt::Key_BracketRight);
}

QKeySequence sideBySideKeys() {
    return QKeySequence(Qt::CTRL | Qt::Key_1);
}

QKeySequence inlineRedlineKeys() {
    return QKeySequence(Qt::CTRL | Qt::Key_2);
}

QString nativeKeys(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

} // namespace vellumet::views
