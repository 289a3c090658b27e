/*
 * Checks how negating words are found in a text and which words they negate. `scan` lists the cues
 * with the direction they reach, `isNegated` asks whether a phrase or a range of the text lies
 * within such a reach, and `words` is the splitting step, tested on its own. Most cases sit in one
 * table that checks the cues, the negated phrases and `contains` for the same text.
 */
#include "on-device-model/ai/Negation.h"

#include <gtest/gtest.h>
#include <vector>

using namespace vellumet;
using Negation::Scope;

namespace {

// Each cue as its words with ">" for a following reach, "<" for a preceding
// one, and "!" when it closes a sentence.
std::string cues(const QString& text) {
    // The words are cut from the original text by the cue's range, so capitals survive. "Is Friday
    // OK? No." gives "No<!": the cue points back and closes its sentence.
    QStringList out;
    for (const auto& cue : Negation::scan(text))
        out << text.mid(cue.range.begin, cue.range.length()) +
                   (cue.reach == Negation::Reach::following ? ">" : "<") + (cue.closing ? "!" : "");
    return out.join(" ").toStdString();
}

// One question put to a row's text: is this phrase negated within this scope? `before` serves cues
// that point forward, and `after` those that point back.
struct Check {
    QString phrase;
    Scope scope;
};

TEST(Negation, CuesAndWhatTheyNegate) {
    // Several rows differ by one detail on purpose. "No 5" is read as a number but "no 5" as a
    // cue, and "Weekends off" holds a cue while "Turn off the lights" doesn't. The scope decides
    // too: "Mondays" before "don't work" is negated with `after` at 3 and not at 0. A comma ends
    // the reach of "without", so "please" stays free, whereas the full stop after "can't" still
    // lets it reach Paris.
    const struct {
        const char* name;
        QString text;
        const char* cues;
        // May be empty for rows that are only about the cues; the expected text is then empty as
        // well.
        std::vector<Check> checks;
        const char* negated; // one "yes" or "no" per check
    } rows[] = {
        {"butAfterQuantifier", "Anything but Monday.", "but>", {{"Monday", {.before = 3}}}, "yes"},
        {"backwardPredicate",
         "Mondays don't work for me.",
         "don't work<",
         {{"Mondays", {.after = 3}}, {"Mondays", {.after = 0}}},
         "yes no"},
        {"idiom", "No problem at all.", "", {}, ""},
        {"idiomLowerCase", "no problem", "", {}, ""},
        {"answerNo",
         "Is Friday OK? No.",
         "No<!",
         {{"Friday", {.after = 3}}, {"Is", {.after = 3}}},
         "yes no"},
        {"quotedNo", "I said No.", "", {}, ""},
        {"finalNo", "I said no.", "no<!", {{"said", {.after = 3}}}, "yes"},
        {"numberWithPeriod", "No. 5 is fine.", "", {}, ""},
        {"numberCapitalized", "No 5 is fine.", "", {}, ""},
        {"numberLowerCase", "no 5", "no>", {{"5", {.before = 1}}}, "yes"},
        {"timesOff", "Weekends off.", "off<", {{"Weekends", {.after = 3}}}, "yes"},
        {"verbOff", "Turn off the lights.", "", {}, ""},
        {"offRequest", "Christmas off request", "", {}, ""},
        {"saveFor", "save for holidays", "save>", {{"holidays", {.before = 3}}}, "yes"},
        {"notOnly", "not only this", "", {}, ""},
        {"noLater", "no later than noon", "", {}, ""},
        {"noLonger", "no longer Tuesdays", "no longer>", {{"Tuesdays", {.before = 1}}}, "yes"},
        {"wholePhrase",
         "without the blue paint, please",
         "without>",
         {{"paint", {.before = 3, .wholePhrase = true}},
          {"please", {.before = 3, .wholePhrase = true}},
          {"blue", {.before = 0, .wholePhrase = true}},
          {"paint", {.before = 0, .wholePhrase = true}}},
         "yes no yes no"},
        {"acrossSentences",
         "We can't. Paris is great.",
         "can't>",
         {{"Paris", {.before = 3}}},
         "yes"},
        {"properNameRun",
         "except New York City",
         "except>",
         {{"York", {.before = 1}}, {"City", {.before = 1}}},
         "yes yes"},
        {"phrases",
         "apart from Monday, other than Sunday, outside of work",
         "apart from> other than> outside of>",
         {{"Sunday", {.before = 1}}},
         "yes"},
        {"postfix", "Fridays excluded", "excluded<", {{"Fridays", {.after = 1}}}, "yes"},
        {"spanishFolded", "NADA menos", "NADA> menos>", {}, ""},
        {"sinFolded", "Sin café", "Sin>", {{"cafe", {.before = 1}}}, "yes"},
        {"empty", "", "", {{"x", {.before = 3}}}, "no"},
        {"phraseWithoutWords", "never Monday", "never>", {{"...", {.before = 3}}}, "no"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cues(r.text), r.cues) << r.name;
        QStringList negated;
        for (const auto& c : r.checks) {
            // Only a range asks for the whole phrase; a phrase never does.
            const qsizetype at = r.text.indexOf(c.phrase);
            // The range is taken from the first place where the phrase occurs, so a phrase checked
            // this way should appear once in its text.
            const bool yes = c.scope.wholePhrase
                                 ? Negation::isNegated(text::TextRange{at, at + c.phrase.size()},
                                                       r.text, c.scope)
                                 : Negation::isNegated(c.phrase, r.text, c.scope);
            negated << (yes ? "yes" : "no");
        }
        EXPECT_EQ(negated.join(" ").toStdString(), r.negated) << r.name;
        // An empty `cues` text means that no cue is expected, so its first character tells what
        // `contains` must return.
        EXPECT_EQ(Negation::contains(r.text), *r.cues != 0) << r.name;
    }
}

TEST(Negation, WordsAreFoldedAndMarked) {
    // Each word prints as its folded text, its range, the break character after it, "p" for a
    // period and "C" for a capital. Trailing marks are dropped from the word, so "don't'" ends at
    // 23 before the extra quote. "x-." keeps its break but gets no "p", unlike "Fin.".
    QStringList out;
    for (const auto& w : Negation::words("L\u2019\u00e9t\u00e9, e-mail 5-6 don't' x-. Fin."))
        out << QString("%1[%2,%3)%4%5%6")
                   .arg(w.text)
                   .arg(w.range.begin)
                   .arg(w.range.end)
                   .arg(w.breakAfter ? QString(*w.breakAfter) : "")
                   .arg(w.period ? "p" : "")
                   .arg(w.capitalized ? "C" : "");
    EXPECT_EQ(out.join(" ").toStdString(),
              "l'ete[0,5),C e-mail[7,13) 5-6[14,17) don't[18,23) x[25,26). fin[29,32).pC");
    // Accents and the curly apostrophe fold away, so both spellings give the same word to compare.
    EXPECT_EQ(Negation::words("l'ete")[0].text, Negation::words("l\u2019\u00e9t\u00e9")[0].text);
    // A letter with a combining mark is one letter.
    EXPECT_EQ(Negation::words("cafe\u0301 no")[0].range.end, 5);
}

TEST(Negation, RangesOverlappingAnyNegatedWord) {
    const QString text = "Anything but Monday or Friday.";
    // Offsets 13 to 19 cover "Monday". The next range, 10 to 15, starts inside "but" and covers
    // part of it, and touching a negated word is enough. "Friday" at 23 to 29 is not negated, and
    // neither is an empty range, even at the start of "Monday".
    EXPECT_TRUE(Negation::isNegated(text::TextRange{13, 19}, text, {.before = 3}));
    EXPECT_TRUE(Negation::isNegated(text::TextRange{10, 15}, text, {.before = 3}));
    EXPECT_FALSE(Negation::isNegated(text::TextRange{23, 29}, text, {.before = 3}));
    EXPECT_FALSE(Negation::isNegated(text::TextRange{13, 13}, text, {.before = 3}));
}

} // namespace
