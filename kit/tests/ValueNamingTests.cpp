/*
 * Checks how a changed value gets a readable name: ChangeSummarizer turns a Change into prompt
 * text and a schema, parses the names that come back, locates each value in its paragraph and
 * accepts a name as a label if it stands just before the value. Most tests are tables whose first
 * field identifies the row in a failure message. The label tests take their noun test from a fixed
 * helper, while the last three tests use WordNetTagger and are skipped when its database is not
 * installed. The final test runs the whole chain, from reading two sample documents to the
 * finished label.
 */
#include "SummaryTestSupport.h"
#include "compare/Comparer.h"
#include "docx/DocxReader.h"
#include "samples/Samples.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

using CS = ChangeSummarizer;

// The two texts differ only in the percentage, so a name that stands before 5% in the first also
// stands before 6% in the second. Rows that need a mismatch replace one or both of them.
const QString kLateFeeOld = QStringLiteral("A late fee of 5% applies");
const QString kLateFeeNew = QStringLiteral("A late fee of 6% applies");

struct LabelCase {
    const char* row;
    QString name;
    NumberChange value;
    QString oldText;
    QString newText;
    // No value means that the name is refused and the change gets no label.
    std::optional<QString> label;
};

// A label needs the name directly before the value, with filler such as "of" skipped, in each
// version that has the value. The result is lower case with one "the" in front, so "Late Fee" and
// "The late fee" both give "the late fee". Names with a digit, with five words, with nothing but
// an article or with a last word that is not a noun are refused. The label copies the document's
// spelling: "penalizacion" matches "Penalización" and comes out as "the penalización".
TEST(ValueNaming, LabelsTakeOnlyNamesThatStandBeforeTheirValues) {
    // Both sides are set, so both texts are tested. A change with only one side, as in the added
    // and removed rows, leaves the other text out of the decision.
    const NumberChange fiveToSix = value(QStringLiteral("5%"), QStringLiteral("6%"));
    const QList<LabelCase> cases = {
        {"words before the value, filler skipped", "Late Fee", fiveToSix, kLateFeeOld, kLateFeeNew,
         "the late fee"},
        {"leading article dropped", "The late fee", fiveToSix, kLateFeeOld, kLateFeeNew,
         "the late fee"},
        {"lower case as given", "late fee", fiveToSix, kLateFeeOld, kLateFeeNew, "the late fee"},
        {"one word", "a fee", fiveToSix, kLateFeeOld, kLateFeeNew, "the fee"},
        {"a digit in the name", "fee 5", fiveToSix, kLateFeeOld, kLateFeeNew, std::nullopt},
        {"five words", "very late unpaid rent fee", fiveToSix, "A very late unpaid rent fee of 5%",
         "A very late unpaid rent fee of 6%", std::nullopt},
        {"only articles", "the", fiveToSix, kLateFeeOld, kLateFeeNew, std::nullopt},
        {"words elsewhere in the text", "late fee", fiveToSix, "5% applies as a late fee",
         "6% applies as a late fee", std::nullopt},
        {"matches the new text only", "late fee", fiveToSix, "A charge of 5% applies", kLateFeeNew,
         std::nullopt},
        {"added value: the new text alone is tested", "late fee",
         value(std::nullopt, QStringLiteral("6%")), "A charge applies", kLateFeeNew,
         "the late fee"},
        {"removed value: the old text alone is tested", "late fee",
         value(QStringLiteral("5%"), std::nullopt), kLateFeeOld, "No charge applies",
         "the late fee"},
        {"last word not a noun", "interest accrues", fiveToSix, "Interest accrues 5% yearly",
         "Interest accrues 6% yearly", std::nullopt},
        {"value missing from the text", "late fee", fiveToSix, "A late fee applies", kLateFeeNew,
         std::nullopt},
        {"the document's accents, not the folded name", "penalizacion", fiveToSix,
         "The Penalización: 5% applies", "The Penalización: 6% applies", "the penalización"},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(CS::label(c.name, c.value, c.oldText, c.newText, testNouns()), c.label) << c.row;
}

struct LocateCase {
    const char* row;
    QString value;
    QString text;
    // The first field is the zero-based index of the word that holds the value, the second the
    // text before the match. In "15 days, then 5 days" the words before the match are 15, days and
    // then, which gives index 3.
    std::optional<LocatedValue> found;
};

// A whole match of the value is tried first, and comparing number keys is the fallback. The two
// differ in where the preceding text ends: "5" in "Pay $5 now" matches directly and leaves "Pay
// $", while "$5.00" matches the word "$5" by key and leaves "Pay ". A digit inside a longer number
// is no match, so "5" is not found in "5.5", nor "1" in "1,000".
TEST(ValueNaming, LocateFindsWholeValuesThenNumberKeys) {
    const QList<LocateCase> cases = {
        {"second occurrence, the first inside 15", "5", "15 days, then 5 days",
         LocatedValue{3, "15 days, then "}},
        {"only inside a decimal", "5", "5.5", std::nullopt},
        {"inside a word: found by its number key", "5", "A5", LocatedValue{0, ""}},
        {"written shorter: found by its number key", "$5.00", "Pay $5 now",
         LocatedValue{1, "Pay "}},
        {"sharing its word with a sign", "5", "Pay $5 now", LocatedValue{1, "Pay $"}},
        {"a full stop after it ends the sentence", "$5", "It costs $5.",
         LocatedValue{2, "It costs "}},
        {"a thousands group after it", "1", "1,000 units", std::nullopt},
        {"absent", "7", "no numbers here", std::nullopt},
    };
    for (const LocateCase& c : cases)
        EXPECT_EQ(CS::locate(c.value, c.text), c.found) << c.row;
}

// A key is the bare number as text: currency signs, percent signs and grouping commas go, and so
// does a fraction made only of zeros. That is why "$1,250.00" gives "1250" while "5.50%" keeps its
// last zero. A full stop that ends a sentence is not part of the number, so "45." gives "45".
TEST(ValueNaming, NumberKeys) {
    EXPECT_EQ(CS::numberKeys("$1,250.00"), QStringList{"1250"});
    EXPECT_EQ(CS::numberKeys("5.50%"), QStringList{"5.50"});
    EXPECT_EQ(CS::numberKeys("from 30 to 45."), (QStringList{"30", "45"}));
    EXPECT_EQ(CS::numberKeys("1.000"), QStringList{"1"});
    EXPECT_EQ(CS::numberKeys("no digits, ok."), QStringList{});
}

// Gives the words w1, w2 and so on with single spaces between them and none at the ends, so
// expected windows can be written as ranges. Both bounds are included.
QString numbered(int from, int to) {
    QStringList words;
    for (int i = from; i <= to; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    return words.join(' ');
}

// The window keeps eight words on each side of the change. After the edit that is w8 to w15, the
// new word and w16 to w23, 17 in all. The old text has no changed word, so its window runs from w8
// to w24, also 17. An ellipsis marks each side where words were cut.
TEST(ValueNaming, OneInsertedWordGivesWindowsOfSeventeenWords) {
    const QString oldText = numbered(1, 30);
    const QString newText = numbered(1, 15) + " new " + numbered(16, 30);
    // The space before a word belongs to the segment that starts with that word. The equal and
    // added segments must join to exactly the new text, and the equal ones alone to the old text.
    const Change c = edited(0, oldText, newText,
                            {same(numbered(1, 15)), added(" new"), same(" " + numbered(16, 30))});
    const SentText shown = CS::sent(c);
    EXPECT_EQ(shown.before, "\u2026 " + numbered(8, 24) + " \u2026");
    EXPECT_EQ(shown.after, "\u2026 " + numbered(8, 15) + " new " + numbered(16, 23) + " \u2026");
}

// An insertion has no earlier version, so the text before is empty and the limit is 80 words
// instead of a window. Of 85 words the last five are replaced by an ellipsis. The short paragraph
// shows the clean-up: a run of three quotation marks becomes one and a line break becomes a space.
TEST(ValueNaming, InsertedParagraphShowsItsWholeTextUpToEightyWords) {
    const SentText shown = CS::sent(insertedParagraph(0, numbered(1, 85)));
    EXPECT_EQ(shown.before, "");
    EXPECT_EQ(shown.after, numbered(1, 80) + " \u2026");
    EXPECT_EQ(CS::sent(insertedParagraph(0, "Short \"\"\"quoted\"\"\"\ntext")).after,
              "Short \"quoted\" text");
}

TEST(ValueNaming, PromptAndSchemaListAtMostThreeValues) {
    EXPECT_EQ(CS::namePrompt(lateFee()), "Before: \u201CA late fee of 5% applies.\u201D\n"
                                         "After: \u201CA late fee of 6% applies.\u201D\n"
                                         "Values that changed:\n"
                                         "1. 5% \u2192 6%");
    // Five changes are given, but the prompt must end after the third, which is why the end of the
    // text is compared. A missing side is written as a dash, so a removed 3 reads as 3 to dash and
    // an added 4 as dash to 4.
    Change five = lateFee();
    five.numberChanges = {value("1", "2"), value("3", std::nullopt), value(std::nullopt, "4"),
                          value("5", "6"), value("7", "8")};
    EXPECT_TRUE(CS::namePrompt(five).endsWith("Values that changed:\n"
                                              "1. 1 \u2192 2\n"
                                              "2. 3 \u2192 \u2014\n"
                                              "3. \u2014 \u2192 4"));
    // The array limit follows the number of changes up to three: five changes give 3, two give 2.
    // It has to match the number of values the prompt lists, since the names are answered in that
    // order.
    const AISchema expected{AISchema::Object{{AIField{
        .name = "names",
        .schema = AISchema{AISchema::Array{.element = AISchema{AISchema::String{}}, .max = 3}},
        .description = "what each value is, in order, the words just before it"}}}};
    EXPECT_EQ(CS::nameSchema(5), expected);
    EXPECT_EQ(std::get<AISchema::Array>(
                  std::get<AISchema::Object>(CS::nameSchema(2).value).fields[0].schema->value)
                  .max,
              2);
}

TEST(ValueNaming, InstructionsAndAnswer) {
    // The length is pinned in UTF-8 bytes, so any edit to the instructions that changes their size
    // has to update this number too.
    EXPECT_EQ(CS::nameInstructions.toUtf8().size(), 297);
    EXPECT_EQ(CS::Names::fromJson(QJsonObject{{"names", QJsonArray{"late fee", "rent"}}}).names,
              (QStringList{"late fee", "rent"}));
    // An answer without the "names" key throws instead of giving an empty list, and so does an
    // element that is not a string.
    EXPECT_THROW(CS::Names::fromJson(QJsonObject{{"name", QJsonArray{}}}), std::exception);
    EXPECT_THROW(CS::Names::fromJson(QJsonObject{{"names", QJsonArray{1}}}), std::exception);
}

TEST(WordNetTagger, ReadsWordClassesFromTheSystemDatabase) {
    const WordNetTagger tagger;
    if (!tagger.hasData())
        GTEST_SKIP() << "wordnet-base is not installed";
    // The words are read with no surrounding text. Inflected forms count as well, both regular
    // ("fees") and irregular ("children"). The unaccented foreign word and the empty string are
    // not nouns.
    const QList<std::pair<QString, bool>> words = {
        {"fee", true},           {"fees", true},  {"penalty", true},  {"children", true},
        {"notice", true},        {"late", false}, {"applies", false}, {"accrues", false},
        {"penalizacion", false}, {"", false},
    };
    for (const auto& [word, noun] : words)
        EXPECT_EQ(tagger.isNoun(word, {}), noun) << word.toStdString();

    // A tagger without its files can still be constructed and asked. It answers false even for
    // "fee", so callers that care must check hasData first.
    const WordNetTagger missing(QStringLiteral("/nonexistent/wordnet"));
    EXPECT_FALSE(missing.hasData());
    EXPECT_FALSE(missing.isNoun("fee", {}));
}

// Words that are nouns and verbs alike (deposit, charge, fine, pay) are read
// where they stand: counted alone, most of them are verbs.
TEST(WordNetTagger, ReadsAWordWhereItStands) {
    const WordNetTagger tagger;
    if (!tagger.hasData())
        GTEST_SKIP() << "wordnet-base is not installed";
    // Several rows ask about the same word in different places: "deposit" is a noun after
    // "security" and before a colon, but a verb after "we" or after the plural subject "Tenants".
    const struct {
        const char* text;
        const char* word;
        bool noun;
    } rows[] = {
        {"the security deposit of $2,900", "deposit", true},
        {"A security deposit of", "deposit", true},
        {"we deposit the cheque", "deposit", false},
        {"Tenants deposit the cheque", "deposit", false},
        {"Deposit: $500", "deposit", true},
        {"a late fee", "fee", true},
        {"fees are charged", "fees", true},
        {"fees are charged", "charged", false},
        {"at no extra charge", "charge", true},
        {"a fine of $100", "fine", true},
        {"the tenant\u2019s balance", "balance", true},
        {"the tenants' balance", "balance", true},
        {"pay an advance of $200", "pay", false},
        {"pay an advance of $200", "advance", true},
        {"the Tenant pays rent of", "rent", true},
        {"they will delay the move", "delay", false},
        {"a delay of 5 days", "delay", true},
        {"her share of 20%", "share", true},
        {"12 shares", "shares", true},
        {"to share", "share", false},
        // Clause punctuation cuts the context: "the" does not open "pay".
        {"after the move, pay", "pay", false},
    };
    // Misread rows are gathered and compared once, so a single failure lists all of them together.
    QStringList wrong;
    for (const auto& r : rows)
        if (tagger.isNoun(r.word, r.text) != r.noun)
            wrong << QStringLiteral("%1 in \u201C%2\u201D").arg(r.word, r.text);
    EXPECT_EQ(wrong.join('\n').toStdString(), "");
}

// The sample agreement invites these names for its changed values; each
// must label its value in both versions.
TEST(WordNetTagger, NamesTheSampleAgreementsValues) {
    const WordNetTagger tagger;
    if (!tagger.hasData())
        GTEST_SKIP() << "wordnet-base is not installed";
    const Comparison comparison =
        Comparer::compare(DocxReader::read(Samples::oldDocx(), Samples::oldName()),
                          DocxReader::read(Samples::newDocx(), Samples::newName()), {});
    const struct {
        QString name;
        QString oldValue;
        const char* label;
    } rows[] = {
        {"security deposit", "$2,900.00", "the security deposit"},
        {"late fee", "3%", "the late fee"},
        {"rent", "$1,450.00", "the rent"},
    };
    // Takes the first change that went from the expected old value, has both an old and a new
    // paragraph, and mentions the name in the old one. The name has to be checked because the same
    // amount may occur in other paragraphs, and both sides are needed because label is given both
    // texts.
    for (const auto& r : rows) {
        std::optional<QString> label;
        bool found = false;
        for (const Change& c : comparison.changes())
            for (const NumberChange& n : c.numberChanges)
                if (!found && n.old == r.oldValue && c.old && c.new_ &&
                    c.old->text.contains(r.name, Qt::CaseInsensitive)) {
                    found = true;
                    label = CS::label(r.name, n, c.old->text, c.new_->text, tagger);
                }
        // Tells a value that was not found in the comparison apart from one that was found but
        // whose label was refused, which shows as "-" in the next check.
        EXPECT_TRUE(found) << r.name.toStdString();
        EXPECT_EQ(label.value_or("-").toStdString(), r.label) << r.name.toStdString();
    }
}

} // namespace
