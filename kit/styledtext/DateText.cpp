/*
 * Formats a date and time through ICU in a long date and a short time style. Both public overloads
 * only choose a locale and a zone for one helper, which takes ownership of the zone and turns
 * ICU's UTF-16 text into a QString.
 */
#include "styledtext/DateText.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace vellumet {

namespace {

QString fromUnicode(const icu::UnicodeString& s) {
    // The length is passed because ICU does not promise a terminated buffer.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

QString formatDate(const QDateTime& date, const icu::Locale& locale, icu::TimeZone* zone) {
    std::unique_ptr<icu::TimeZone> ownedZone(zone);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kLong, icu::DateFormat::kShort, locale));
    if (!format)
        return date.toString(Qt::ISODate);
    // The formatter deletes the zone it adopts, so release() must give it up here or it would be
    // deleted twice.
    if (ownedZone)
        format->adoptTimeZone(ownedZone.release());
    icu::UnicodeString out;
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromUnicode(out);
}

} // namespace

QString dateText(const QDateTime& date) {
    return formatDate(date, icu::Locale::getDefault(), icu::TimeZone::createDefault());
}

QString dateText(const QDateTime& date, const QString& locale, const QString& timeZone) {
    const icu::UnicodeString zone(reinterpret_cast<const UChar*>(timeZone.utf16()),
                                  int32_t(timeZone.size()));
    return formatDate(date, icu::Locale(locale.toUtf8().constData()),
                      icu::TimeZone::createTimeZone(zone));
}

} // namespace vellumet
