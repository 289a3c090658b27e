#pragma once

// Turns a finished document comparison into at most five short summary
// lines. The ranking and grouping of changes are decided here; the on-device
// model is asked for one thing only: short names, such as "late fee", for
// the changed values of a group's leading change. Every name must stand word
// for word just before its value in the document and end in a noun, or it
// is not used; every line is otherwise built from the documents' own words
// and values, so a line never states what the comparison does not hold. A
// line whose naming request fails is still made, without names.
//
// Apart from the one session, everything is static and pure. `summarize`
// blocks on the model: call it on a worker thread, which is also where the
// noun tagger may load its data.

#include "compare/Comparison.h"
#include "on-device-model/ai/AISession.h"
#include "on-device-model/ai/SummaryPoint.h"
#include "summary/NounTagger.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellumet {

// The passages of the old and the new version a naming request shows.
struct SentText {
    QString before; // may be empty
    QString after;  // may be empty

    QString all() const { return before + QLatin1Char(' ') + after; }
    friend bool operator==(const SentText&, const SentText&) = default;
};

size_t qHash(const SentText& s, size_t seed = 0);

// Where a value was found in a text: its word position and the text before.
struct LocatedValue {
    qsizetype word = 0;
    QString before;

    friend bool operator==(const LocatedValue&, const LocatedValue&) = default;
};

class ChangeSummarizer {
public:
    // Most groups, and so most lines, one summary holds.
    static constexpr int maxPoints = 5;
    // A comparison with fewer changes gets no summary.
    static constexpr int minChanges = 2;
    // Up to three names of a few words each, in a JSON object.
    static constexpr int nameAnswerTokens = 60;
    // Values a line shows, and a naming request asks names for.
    static constexpr int valuesShown = 3;
    // A longer name is a phrase, not the name of a value.
    static constexpr int maxNameWords = 4;
    // Words of a whole passage the model is shown.
    static constexpr int passageWords = 80;
    // Words kept on each side of a changed word in a window.
    static constexpr int windowReach = 8;
    // A negation cue is quoted with at most this many characters.
    static constexpr int cueCharacters = 40;

    // The instructions of every naming request.
    static const QString nameInstructions;

    // The answer of a naming request.
    struct Names {
        QStringList names;

        // Requires the key "names" holding a list of texts; throws a
        // std::exception naming what did not fit.
        static Names fromJson(const QJsonValue& value);
        friend bool operator==(const Names&, const Names&) = default;
    };

    // `timeout` bounds each naming request separately. The tagger decides the
    // noun test; by default WordNet's, shared by the process.
    ChangeSummarizer(std::shared_ptr<const AIModel> model, std::chrono::milliseconds timeout,
                     std::shared_ptr<const NounTagger> tagger = WordNetTagger::shared());

    const AISession& names() const { return names_; }

    // The summary lines in group order. Naming requests are made one after
    // another; a `timeout` or `cancelled` failure ends the summary and is
    // thrown (the lines made so far are dropped), every other failure only
    // costs its line the names. Fewer than `minChanges` changes give no
    // lines and no request.
    QList<SummaryPoint> summarize(const Comparison& comparison, std::stop_token stop = {}) const;
    // The same lines, with whether some of them lost their names to a failure.
    Summary summary(const Comparison& comparison, std::stop_token stop = {}) const;

    // --- Choosing the main changes ---------------------------------------

    // The ranking score, higher first: changed characters (at most 9000),
    // 10000 more with a changed value, 20000 less in a header or footer, 500
    // less in a table cell.
    static int importance(const Change& change);
    // At most `maxPoints` groups, lead first: changes ranked by importance
    // (ties in comparison order); a lead with values gathers the unplaced,
    // wording-free changes whose values it also holds.
    static QList<QList<Change>> groups(const QList<Change>& changes);
    // "5% → 6%", "— → 6%": a number change as old → new.
    static QString valueText(const NumberChange& change);

    // --- Value naming -----------------------------------------------------

    // A block text as one line of at most `passageWords` words, then " …".
    static QString passage(const QString& text);
    // The words of one side (deleted: the old wording, inserted: the new)
    // within `windowReach` of its changed words, or of the places where the
    // other side's words were; skipped words shown as "…".
    static QString sideWindow(const Change& change, Segment::Op side);
    // The places in one side's word list where the other side's wording was.
    static QList<qsizetype> otherSidePositions(const Change& change, Segment::Op side);
    // What the model is shown of a change.
    static SentText sent(const Change& change);
    // The naming request's prompt: both passages and the values, numbered.
    static QString namePrompt(const Change& change);
    // The answer schema: "names", at most min(values, valuesShown) texts.
    static AISchema nameSchema(qsizetype values);
    // The label a returned name gives one value, "the late fee", or none
    // when the name is not the words just before the value on every side
    // that holds it, holds a digit, is too long, or does not end in a noun.
    // Words are matched normalised; the label keeps the document's own
    // letters, lower-cased.
    static std::optional<QString> label(const QString& name, const NumberChange& value,
                                        const QString& oldText, const QString& newText,
                                        const NounTagger& tagger);
    // The first acceptable occurrence of a value in a text: not inside a
    // longer number or word; failing that, the first word with the value's
    // first number key.
    static std::optional<LocatedValue> locate(const QString& value, const QString& text);
    // The numbers of a text in a comparable form: "$1,250.00" gives "1250".
    static QStringList numberKeys(const QString& text);

    // --- Line texts -------------------------------------------------------

    // The line of a group whose lead has values: labelled or excerpted
    // values, a count of values beyond `valuesShown`, and a negation or
    // wording note.
    static SummaryPoint valuesPoint(const Change& lead, const QStringList& names,
                                    const QList<Change>& group, const NounTagger& tagger);
    // The line of a group without values: the lead's own summary text.
    static SummaryPoint plainPoint(const QList<Change>& group);
    // The value with a word or two around it, in curly quotes.
    static QString excerpt(const QString& value, const QString& text);
    // Negation words in a text ("not", "never", "don't", …).
    static int negationCount(const QString& text);
    // "“not” added (The tenant shall not pay $600.)", or none when the
    // change adds as many negations as it removes.
    static std::optional<QString> negationNote(const Change& change);

private:
    AISession names_;
    std::shared_ptr<const NounTagger> tagger_;
};

} // namespace vellumet
