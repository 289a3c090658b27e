#pragma once

// The other-apps module's texts in English or Spanish, the colours of the
// icon tiles, the symbols a feed may name, and the see-all link. Texts come
// from the module's string tables; a key a table lacks shows as the English
// text. Everything here is a pure lookup; the tables are read once per
// language and kept for the process.

#include "other-apps/moreapps/MoreAppsFeed.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QUrl>

namespace vellumet::MoreAppsKit::MoreAppsTexts {

// The table keys, in English; "{host}" stands for the maker's host.
inline constexpr const char* title = "More Linux Apps";
inline constexpr const char* menuTitle = "More Linux Apps…";
inline constexpr const char* madeBy =
    "%@ is made by Orrinwold, who also make other small Linux apps.";
inline constexpr const char* seeAll = "See all Linux apps on {host}";
// No App Store application runs here: its links open its web pages in the
// browser, and the texts say so.
inline constexpr const char* footerDirect =
    "App Store apps open on the App Store\u2019s website; the others open on {host}.";
inline constexpr const char* footerAppStore = "Each one opens on the App Store\u2019s website.";
inline constexpr const char* opensInAppStore = "Opens %@ on the App Store\u2019s website";
inline constexpr const char* opensOnMakerSite = "Opens %@ on {host}";
inline constexpr const char* opensInBrowser = "Opens %@ in your browser";

// The module's language for this process: "en" or "es".
const QString& moduleLanguage();

// The text for `key` in `language`, with the maker's host and, where the
// text has one, `argument` in place.
QString text(const QString& language, const char* key, const QString& argument = {});

// The row's spoken label: where the link leads, with the entry's name.
QString rowLabel(const MoreAppsEntry& entry, const QString& language);

// The tile colour of a tint name; every name outside the table is blue.
QColor tintColor(const QString& tint);

// The symbol drawn for a feed's symbol name: ours when we draw that name,
// else "app.fill".
QString symbolFor(const QString& feedSymbol);
// A white-on-nothing symbol (tinted `color`) in a square of `size` pixels.
QPixmap symbolPixmap(const QString& name, int size, const QColor& color, qreal pixelRatio);

// The maker's page of all its apps for Linux, with the campaign query; a source
// that breaks the slug rule becomes "linux-app".
QUrl seeAllLink(const QString& utmSource);

} // namespace vellumet::MoreAppsKit::MoreAppsTexts
