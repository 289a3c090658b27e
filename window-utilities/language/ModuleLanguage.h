#pragma once

// The text language of the modules that carry their own string tables (the
// window utilities, the update bar, the other-apps list): "en" or "es",
// chosen once per process from the application's declared localizations and
// the user's languages, and the lookup of a module's texts in that language.
//
// The choice is pure over its inputs, so tests reach Spanish without
// changing the process; moduleLanguage() reads the inputs once and keeps the
// answer for the process. Tables are JSON objects of English key -> text in
// the Qt resources; a missing table or key falls back to the English key.

#include <QHash>
#include <QString>
#include <QStringList>

namespace vellumet::Trevanor {

struct LanguageInputs {
    // The localizations the application declares ("Base" counts as none).
    QStringList localizations;
    // The application's own choice among them for this user, best first.
    QStringList preferredLocalizations;
    // The user's preferred languages, best first.
    QStringList userLanguages;
    // Whether the program runs as an installed application rather than a
    // test runner or command-line host.
    bool isApplication = false;
};

// The language part of a locale identifier, lower case: "es-MX" -> "es",
// "en_GB" -> "en"; an identifier without a separator comes back lower-cased.
// Done by hand because QLocale turns identifiers it does not know into "C".
QString languageCode(const QString& identifier);

// "en" or "es" from the inputs, by the application's declared localizations
// when it has any (or is installed), else by the user's languages.
QString chooseLanguage(const LanguageInputs& inputs);

// What this application declares: English only, installed. Its modules
// therefore speak English whatever the user's languages are.
LanguageInputs applicationInputs();

// chooseLanguage(applicationInputs()), computed once per process.
const QString& moduleLanguage();

// One module's texts in one language: ":/<prefix>/<language>.json", then
// ":/<prefix>/root.json", then the English key itself.
class ModuleTexts {
public:
    ModuleTexts(const QString& resourcePrefix, const QString& language);

    QString text(const QString& key) const;
    // The text with "%@" replaced by `argument`.
    QString format(const QString& key, const QString& argument) const;
    const QString& language() const { return language_; }

private:
    QString language_;
    QHash<QString, QString> table_;
    QHash<QString, QString> root_;
};

} // namespace vellumet::Trevanor
