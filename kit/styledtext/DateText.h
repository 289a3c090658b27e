#pragma once

// The date line of reports: the long date style and the short time style of
// a locale, as the platform formats them. Pure; never fails.

#include <QDateTime>
#include <QString>

namespace vellumet {

// In the user's locale and time zone.
QString dateText(const QDateTime& date);
// In a given ICU locale ("en_US") and time zone ("UTC").
QString dateText(const QDateTime& date, const QString& locale, const QString& timeZone);

} // namespace vellumet
