#include "summary/NounTagger.h"

#include "summary/SummaryWords.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <array>
#include <optional>

namespace vellumet {

namespace {

// The largest index file (nouns) is under 5 MB; a file far beyond that is
// not the database, and is not read.
constexpr qint64 kMaxIndexFileBytes = 64 * 1024 * 1024;

enum Part { noun, verb, adjective, partCount };

constexpr std::array<const char*, partCount> kIndexFiles = {"index.noun", "index.verb",
                                                            "index.adj"};
constexpr std::array<const char*, partCount> kExceptionFiles = {"noun.exc", "verb.exc", "adj.exc"};

struct Rule {
    const char* ending;
    const char* replacement;
};

// WordNet's own detachment rules, tried in this order.
const QList<Rule>& rules(Part part) {
    static const std::array<QList<Rule>, partCount> all = {
        QList<Rule>{{"s", ""},
                    {"ses", "s"},
                    {"xes", "x"},
                    {"zes", "z"},
                    {"ches", "ch"},
                    {"shes", "sh"},
                    {"men", "man"},
                    {"ies", "y"}},
        QList<Rule>{{"s", ""},
                    {"ies", "y"},
                    {"es", "e"},
                    {"es", ""},
                    {"ed", "e"},
                    {"ed", ""},
                    {"ing", "e"},
                    {"ing", ""}},
        QList<Rule>{{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
    };
    return all[part];
}

// Every line of a text file, or none when it cannot be read or is too large.
std::optional<QList<QByteArray>> lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIndexFileBytes)
        return std::nullopt;
    const QByteArray all = file.read(kMaxIndexFileBytes);
    return all.split('\n');
}

// The words around a noun that say it stands as one. Closed English word
// classes, so short fixed lists serve.
const QSet<QString>& determiners() {
    static const QSet<QString> set = {
        QStringLiteral("the"),   QStringLiteral("a"),       QStringLiteral("an"),
        QStringLiteral("this"),  QStringLiteral("that"),    QStringLiteral("these"),
        QStringLiteral("those"), QStringLiteral("each"),    QStringLiteral("every"),
        QStringLiteral("any"),   QStringLiteral("no"),      QStringLiteral("some"),
        QStringLiteral("all"),   QStringLiteral("another"), QStringLiteral("such"),
        QStringLiteral("my"),    QStringLiteral("your"),    QStringLiteral("his"),
        QStringLiteral("her"),   QStringLiteral("its"),     QStringLiteral("our"),
        QStringLiteral("their"), QStringLiteral("whose"),
    };
    return set;
}

const QSet<QString>& numberWords() {
    static const QSet<QString> set = {
        QStringLiteral("one"),   QStringLiteral("two"),    QStringLiteral("three"),
        QStringLiteral("four"),  QStringLiteral("five"),   QStringLiteral("six"),
        QStringLiteral("seven"), QStringLiteral("eight"),  QStringLiteral("nine"),
        QStringLiteral("ten"),   QStringLiteral("eleven"), QStringLiteral("twelve"),
    };
    return set;
}

// The words after which a word is a verb: subject pronouns, modal and
// auxiliary verbs, and the infinitive's "to".
const QSet<QString>& verbLeaders() {
    static const QSet<QString> set = {
        QStringLiteral("i"),      QStringLiteral("we"),    QStringLiteral("you"),
        QStringLiteral("he"),     QStringLiteral("she"),   QStringLiteral("it"),
        QStringLiteral("they"),   QStringLiteral("will"),  QStringLiteral("shall"),
        QStringLiteral("may"),    QStringLiteral("must"),  QStringLiteral("can"),
        QStringLiteral("should"), QStringLiteral("would"), QStringLiteral("could"),
        QStringLiteral("might"),  QStringLiteral("to"),    QStringLiteral("do"),
        QStringLiteral("does"),   QStringLiteral("did"),   QStringLiteral("is"),
        QStringLiteral("are"),    QStringLiteral("was"),   QStringLiteral("were"),
        QStringLiteral("be"),     QStringLiteral("been"),  QStringLiteral("being"),
        QStringLiteral("has"),    QStringLiteral("have"),  QStringLiteral("had"),
    };
    return set;
}

// A name has at most four words, so at most three modifiers stand between
// a noun and the determiner that opens its phrase.
constexpr int kMaxModifiers = 3;

// One word of the text as the context rules read it.
struct ContextWord {
    QString word;      // normalised, punctuation trimmed from both ends
    bool possessive{}; // ends in 's or s'
    bool number{};     // holds a digit, or is a small number word
    bool endsClause{}; // ends in , ; : . ! or ?: nothing before it belongs to what follows
    bool endsInColon{};
};

QList<ContextWord> contextWords(const QString& text) {
    QList<ContextWord> out;
    for (const QString& raw : SummaryWords::words(text)) {
        const QString normal = SummaryWords::normalised(raw);
        const QString word = SummaryWords::trimmedPunctuation(normal);
        const bool possessive = normal.size() > 2 && (normal.endsWith(QLatin1String("'s")) ||
                                                      normal.endsWith(QLatin1String("s'")));
        const QChar last = normal.isEmpty() ? QChar() : normal.back();
        out.append({.word = word,
                    .possessive = possessive,
                    .number = SummaryWords::hasNumeric(word) || numberWords().contains(word),
                    .endsClause = QStringView(u",;:.!?").contains(last),
                    .endsInColon = last == QLatin1Char(':')});
    }
    return out;
}

} // namespace

struct WordNetTagger::Data {
    bool found = false;
    // Lemma → senses seen in tagged text, one table per part of speech.
    std::array<QHash<QString, int>, partCount> tagged;
    // Inflected form → base form, one table per part of speech.
    std::array<QHash<QString, QString>, partCount> exceptions;

    // The tagged-sense count of the word's lemma in one part of speech; none
    // when WordNet does not hold the word there.
    std::optional<int> senses(const QString& word, Part part) const {
        const QHash<QString, int>& index = tagged[part];
        const auto count = [&](const QString& lemma) -> std::optional<int> {
            const auto it = index.constFind(lemma);
            return it == index.cend() ? std::nullopt : std::optional<int>(*it);
        };
        if (const auto it = exceptions[part].constFind(word); it != exceptions[part].cend())
            if (const auto n = count(*it))
                return n;
        if (const auto n = count(word))
            return n;
        for (const Rule& rule : rules(part)) {
            const QLatin1StringView ending(rule.ending);
            if (word.size() <= ending.size() || !word.endsWith(ending))
                continue;
            if (const auto n =
                    count(word.chopped(ending.size()) + QLatin1StringView(rule.replacement)))
                return n;
        }
        return std::nullopt;
    }

    // Whether words[at] reads as a noun where it stands; none when the words
    // around it do not say.
    std::optional<bool> nounWhereItStands(const QList<ContextWord>& words, qsizetype at) const;
};

std::optional<bool> WordNetTagger::Data::nounWhereItStands(const QList<ContextWord>& words,
                                                           qsizetype at) const {
    const Data& d = *this;
    const ContextWord& self = words[at];
    const ContextWord* previous = at > 0 && !words[at - 1].endsClause ? &words[at - 1] : nullptr;
    const ContextWord* next = at + 1 < words.size() && !self.endsClause ? &words[at + 1] : nullptr;

    // "we deposit", "to pay", "are charged": a verb.
    if (previous && !previous->possessive && verbLeaders().contains(previous->word))
        return false;
    // "deposit of", "Deposit:": a noun naming what follows.
    if ((next && next->word == QLatin1String("of")) || self.endsInColon)
        return true;
    // "the deposit", "a late fee", "the security deposit", "tenant's deposit",
    // "12 monthly payments": a noun phrase opened by a determiner, a
    // possessive or a number, with up to three modifiers between.
    for (qsizetype i = at - 1; previous && i >= 0 && at - i <= kMaxModifiers + 1; --i) {
        const ContextWord& w = words[i];
        if (determiners().contains(w.word) || w.possessive || w.number)
            return true;
        if (verbLeaders().contains(w.word) ||
            (!d.senses(w.word, noun) && !d.senses(w.word, adjective)))
            break;
        if (i > 0 && words[i - 1].endsClause)
            break;
    }
    // "late fee": right after an adjective.
    if (previous && !d.senses(previous->word, noun) && d.senses(previous->word, adjective))
        return true;
    // "deposit the": a verb before its object.
    if (next && determiners().contains(next->word))
        return false;
    return std::nullopt;
}

WordNetTagger::WordNetTagger(QString folder) : folder_(std::move(folder)) {}

WordNetTagger::~WordNetTagger() = default;

const WordNetTagger::Data& WordNetTagger::data() const {
    std::call_once(loaded_, [this] {
        auto data = std::make_unique<Data>();
        bool complete = true;
        for (int part = 0; part < partCount; ++part) {
            const auto index =
                lines(folder_ + QLatin1Char('/') + QLatin1StringView(kIndexFiles[part]));
            if (!index) {
                complete = false;
                continue;
            }
            // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offsets...
            // The licence lines at the top start with spaces and are skipped.
            for (const QByteArray& line : *index) {
                if (line.isEmpty() || line.startsWith(' '))
                    continue;
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() < 4)
                    continue;
                bool ok = false;
                const int pointers = fields[3].toInt(&ok);
                if (!ok || pointers < 0 || fields.size() < 6 + qsizetype(pointers))
                    continue;
                const int taggedSenses = fields[5 + pointers].toInt(&ok);
                if (ok)
                    data->tagged[part].insert(QString::fromUtf8(fields[0]), taggedSenses);
            }
            const auto exceptions =
                lines(folder_ + QLatin1Char('/') + QLatin1StringView(kExceptionFiles[part]));
            for (const QByteArray& line : exceptions.value_or(QList<QByteArray>{})) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() >= 2 && !fields[0].isEmpty())
                    data->exceptions[part].insert(QString::fromUtf8(fields[0]),
                                                  QString::fromUtf8(fields[1]));
            }
        }
        data->found = complete;
        data_ = std::move(data);
    });
    return *data_;
}

bool WordNetTagger::hasData() const {
    return data().found;
}

bool WordNetTagger::isNoun(const QString& word, const QString& before) const {
    const Data& d = data();
    if (!d.found || word.isEmpty())
        return false;
    const auto asNoun = d.senses(word, noun);
    if (!asNoun)
        return false;
    const auto asVerb = d.senses(word, verb);
    const auto asAdjective = d.senses(word, adjective);
    if (!asVerb && !asAdjective)
        return true;
    const QList<ContextWord> words = contextWords(before);
    for (qsizetype at = words.size() - 1; at >= 0; --at)
        if (words[at].word == word) {
            if (const std::optional<bool> there = d.nounWhereItStands(words, at))
                return *there;
            break;
        }
    // Nothing around it decides: the reading seen more often in tagged text.
    return *asNoun >= asVerb.value_or(0) && *asNoun >= asAdjective.value_or(0);
}

std::shared_ptr<const WordNetTagger> WordNetTagger::shared() {
    static const auto tagger = std::make_shared<const WordNetTagger>();
    return tagger;
}

} // namespace vellumet
