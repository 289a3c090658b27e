/*
 * Picks the language of the module's texts and looks those texts up. chooseLanguage() works only
 * on the inputs it is given, and moduleLanguage() runs it once and keeps the result for the
 * process. ModuleTexts reads its tables when constructed, so later lookups touch no files.
 */
#include "window-utilities/language/ModuleLanguage.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace vellumet::Trevanor {

namespace {

// Compares exactly, so a code has to be in lower case already, as languageCode() returns it.
bool isSupported(const QString& code) {
    return code == QLatin1String("en") || code == QLatin1String("es");
}

// String tables are small resources of our own; anything else reads as empty.
QHash<QString, QString> readTable(const QString& path) {
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // Malformed JSON gives a null document, whose object is empty, so the table is empty as well.
    auto object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}

} // namespace

// Cuts at the first hyphen or underscore: "es-MX" gives "es" and "EN_us" gives "en".
QString languageCode(const QString& identifier) {
    auto end = identifier.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return (end < 0 ? identifier : identifier.left(end)).toLower();
}

QString chooseLanguage(const LanguageInputs& inputs) {
    bool declaresOwn = std::any_of(inputs.localizations.begin(), inputs.localizations.end(),
                                   [](const QString& l) { return l != QLatin1String("Base"); });
    if (declaresOwn || inputs.isApplication) {
        if (inputs.preferredLocalizations.isEmpty())
            return QStringLiteral("en");
        auto code = languageCode(inputs.preferredLocalizations.first());
        return isSupported(code) ? code : QStringLiteral("en");
    }
    // Unsupported languages are passed over here: "fr-FR", "es-MX" gives "es". The branch above
    // looks at the first entry alone.
    for (const auto& language : inputs.userLanguages)
        if (auto code = languageCode(language); isSupported(code))
            return code;
    return QStringLiteral("en");
}

LanguageInputs applicationInputs() {
    return {.localizations = {QStringLiteral("en")},
            .preferredLocalizations = {QStringLiteral("en")},
            .userLanguages = QLocale::system().uiLanguages(),
            .isApplication = true};
}

const QString& moduleLanguage() {
    static const QString language = chooseLanguage(applicationInputs());
    return language;
}

ModuleTexts::ModuleTexts(const QString& resourcePrefix, const QString& language)
    : language_(language),
      table_(readTable(QStringLiteral(":/%1/%2.json").arg(resourcePrefix, language))),
      root_(readTable(QStringLiteral(":/%1/root.json").arg(resourcePrefix))) {}

QString ModuleTexts::text(const QString& key) const {
    // Being present is enough: an empty translation is returned as it is.
    if (auto it = table_.find(key); it != table_.end())
        return *it;
    if (auto it = root_.find(key); it != root_.end())
        return *it;
    return key;
}

QString ModuleTexts::format(const QString& key, const QString& argument) const {
    auto t = text(key);
    // Replaces each "%@"; one inside the argument is not expanded again.
    t.replace(QStringLiteral("%@"), argument);
    return t;
}

} // namespace vellumet::Trevanor
