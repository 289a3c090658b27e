/*
 * Looks up a text by its English key in the table for a language, then fills in the placeholders.
 * The overload without a language uses the one fixed for the process.
 */
#include "update-banner/banner/UpdateBannerTexts.h"

#include "window-utilities/language/ModuleLanguage.h"

#include <QList>

namespace vellumet::UpdateBannerKit::UpdateBannerTexts {

namespace {

// Both tables are built on the first call and kept; any language other than "es" gets the English
// one.
const Trevanor::ModuleTexts& tableFor(const QString& language) {
    static const Trevanor::ModuleTexts english("updatebanner", "en");
    static const Trevanor::ModuleTexts spanish("updatebanner", "es");
    return language == QLatin1String("es") ? spanish : english;
}

} // namespace

const QList<const char*>& allKeys() {
    static const QList<const char*> keys = {
        container,   headline,   youHave,          versionOnly,  whatsNew,     skip,
        later,       install,    restartToUpdate,  whatsNewHint, skipHint,     laterHint,
        installHint, notesTitle, openReleaseNotes, close,        announcement,
    };
    return keys;
}

const QString& moduleLanguage() {
    return Trevanor::moduleLanguage();
}

// With app "Foo" and version "2.1", "{app} {version} is available" becomes "Foo 2.1 is available".
// A value left empty removes its placeholder.
QString text(const QString& language, const char* key, const Values& values) {
    QString t = tableFor(language).text(QString::fromUtf8(key));
    t.replace(QStringLiteral("{app}"), values.app);
    t.replace(QStringLiteral("{version}"), values.version);
    t.replace(QStringLiteral("{current}"), values.current);
    return t;
}

QString text(const char* key, const Values& values) {
    return text(moduleLanguage(), key, values);
}

} // namespace vellumet::UpdateBannerKit::UpdateBannerTexts
