#include "window-utilities/commands/Texts.h"

namespace vellumet::Trevanor {

namespace {

// The resource prefix of the window utilities' tables.
const QString kPrefix = QStringLiteral("trevanor");

} // namespace

const ModuleTexts& texts(const QString& language) {
    static const ModuleTexts english(kPrefix, QStringLiteral("en"));
    static const ModuleTexts spanish(kPrefix, QStringLiteral("es"));
    return language == QLatin1String("es") ? spanish : english;
}

QString closeWindowTitle() {
    return texts(moduleLanguage()).text(QStringLiteral("Close Window"));
}

} // namespace vellumet::Trevanor
