/*
 * Checks the language choice as a pure function of its inputs, then the process-wide answer, then
 * the lookup of texts with and without a table. Spanish is reached by passing inputs or a language
 * directly, because moduleLanguage() is fixed for the process.
 */
#include "window-utilities/language/ModuleLanguage.h"

#include <gtest/gtest.h>

using namespace vellumet::Trevanor;

namespace {

struct LanguageCase {
    // Printed when a row fails, since all rows share one EXPECT.
    const char* name;
    LanguageInputs inputs;
    const char* expected;
};

TEST(ModuleLanguage, ChoosesEnglishOrSpanish) {
    const QStringList none;
    // The two "Base" rows show what isApplication decides. Outside an application the user's list
    // is walked in order: "fr-CA" is passed over and "es-ES" comes before "en", giving "es".
    // Installed, the same declaration ignores the user's "es" and gives "en".
    const LanguageCase cases[] = {
        {"latinAmericanSpanish",
         {.localizations = {"en", "es"}, .preferredLocalizations = {"es-419"}},
         "es"},
        {"mexicanSpanish",
         {.localizations = {"es"}, .preferredLocalizations = {"es_MX", "en"}},
         "es"},
        {"britishEnglish", {.localizations = {"en"}, .preferredLocalizations = {"en_GB"}}, "en"},
        {"brazilianPortuguese",
         {.localizations = {"pt"}, .preferredLocalizations = {"pt-BR"}},
         "en"},
        {"french", {.localizations = {"fr", "es"}, .preferredLocalizations = {"fr"}}, "en"},
        {"installedWithoutPreference", {.isApplication = true}, "en"},
        {"onlyBaseOutsideApplication",
         {.localizations = {"Base"},
          .preferredLocalizations = {"fr"},
          .userLanguages = {"fr-CA", "es-ES", "en"}},
         "es"},
        {"noneOutsideApplication", {.userLanguages = {"de", "pt-BR"}}, "en"},
        {"installedIgnoresUser",
         {.localizations = {"Base"},
          .preferredLocalizations = {"en"},
          .userLanguages = {"es"},
          .isApplication = true},
         "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseLanguage(c.inputs), QString::fromLatin1(c.expected)) << c.name;
    EXPECT_EQ(languageCode("ES-mx"), "es");
    EXPECT_EQ(languageCode("zz"), "zz");
}

TEST(ModuleLanguage, TheApplicationDeclaresEnglishOnly) {
    EXPECT_EQ(moduleLanguage(), "en");
}

TEST(ModuleLanguage, MissingTablesFallBackToTheKey) {
    ModuleTexts texts("no-such-module", "es");
    EXPECT_EQ(texts.text("Close Window"), "Close Window");
    EXPECT_EQ(texts.format("Opens %@ in your browser", "Tally"), "Opens Tally in your browser");
}

} // namespace

namespace {

TEST(ModuleLanguage, CloseWindowInBothLanguages) {
    EXPECT_EQ(ModuleTexts("trevanor", "en").text("Close Window"), "Close Window");
    // This line needs the Spanish table in the resources; the English text equals its key, so the
    // line above holds by fallback too.
    EXPECT_EQ(ModuleTexts("trevanor", "es").text("Close Window"), "Cerrar ventana");
}

} // namespace
