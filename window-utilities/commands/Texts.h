#pragma once

// The window utilities' own string table ("en", "es"), loaded once per
// language and kept for the process.

#include "window-utilities/language/ModuleLanguage.h"

namespace vellumet::Trevanor {

// The table of `language`; the root table and the English key stand in for
// what it lacks.
const ModuleTexts& texts(const QString& language);

// "Close Window" in moduleLanguage().
QString closeWindowTitle();

} // namespace vellumet::Trevanor
