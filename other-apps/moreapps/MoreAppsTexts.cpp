/*
 * Supplies what the list puts on screen: texts, tile colours, symbols and the see-all link. Texts
 * go through one function that picks the language's table and fills the placeholders, and the row
 * labels build on it. Colour and symbol names are looked up with a fallback, so an unknown one
 * still gives something to draw.
 */
#include "other-apps/moreapps/MoreAppsTexts.h"

#include "other-apps/moreapps/MoreAppsHosts.h"
#include "window-utilities/language/ModuleLanguage.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace vellumet::MoreAppsKit::MoreAppsTexts {

namespace {

const Trevanor::ModuleTexts& tableFor(const QString& language) {
    // Both tables are built on the first call, whichever language is asked for, and the returned
    // reference stays valid for the rest of the process.
    static const Trevanor::ModuleTexts english("moreapps", "en");
    static const Trevanor::ModuleTexts spanish("moreapps", "es");
    return language == QLatin1String("es") ? spanish : english;
}

} // namespace

const QString& moduleLanguage() {
    return Trevanor::moduleLanguage();
}

QString text(const QString& language, const char* key, const QString& argument) {
    auto t = tableFor(language).text(QString::fromUtf8(key));
    // The host goes in before the argument, so a "{host}" inside an application's name is left as
    // written.
    t.replace(QStringLiteral("{host}"), Hosts::maker());
    t.replace(QStringLiteral("%@"), argument);
    return t;
}

QString rowLabel(const MoreAppsEntry& entry, const QString& language) {
    auto name = entry.nameFor(language);
    if (entry.isAppStore())
        return text(language, opensInAppStore, name);
    if (entry.isMakerSite())
        return text(language, opensOnMakerSite, name);
    return text(language, opensInBrowser, name);
}

QColor tintColor(const QString& tint) {
    // The platform's standard named colours, light appearance.
    static const QHash<QString, QColor> colours{
        {"red", QColor(255, 59, 48)},     {"orange", QColor(255, 149, 0)},
        {"yellow", QColor(255, 204, 0)},  {"green", QColor(52, 199, 89)},
        {"mint", QColor(0, 199, 190)},    {"teal", QColor(48, 176, 199)},
        {"cyan", QColor(50, 173, 230)},   {"indigo", QColor(88, 86, 214)},
        {"purple", QColor(175, 82, 222)}, {"pink", QColor(255, 45, 85)},
        {"brown", QColor(162, 132, 94)},  {"gray", QColor(142, 142, 147)},
    };
    // "blue" has no row of its own and gets its colour from this default.
    return colours.value(tint, QColor(0, 122, 255));
}

QString symbolFor(const QString& feedSymbol) {
    if (!feedSymbol.isEmpty() &&
        QFile::exists(QStringLiteral(":/moreapps/symbols/%1.svg").arg(feedSymbol)))
        return feedSymbol;
    return QStringLiteral("app.fill");
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& color, qreal pixelRatio) {
    QSvgRenderer renderer(QStringLiteral(":/moreapps/symbols/%1.svg").arg(name));
    // Size 16 at ratio 2 gives 32 by 32 device pixels, while the painting below still counts in
    // 16.
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    // An unknown symbol gives a transparent pixmap of the full size.
    if (!renderer.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // The fill now lands only where the symbol was drawn, scaled by its opacity, so the smooth
    // edges survive. It has to follow the rendering.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    return pixmap;
}

QUrl seeAllLink(const QString& utmSource) {
    // The source is joined into the query without escaping, so it must pass the slug rule first.
    auto source = MoreAppsValidator::isSlug(utmSource) ? utmSource : QStringLiteral("linux-app");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Hosts::maker());
    url.setPath(QStringLiteral("/mac"));
    // The platform's campaign medium, as on every link to the maker's pages.
    url.setQuery(QStringLiteral("utm_source=") + source +
                 QStringLiteral("&utm_medium=linux-app&utm_campaign=more-apps&utm_content=all"));
    return url;
}

} // namespace vellumet::MoreAppsKit::MoreAppsTexts
