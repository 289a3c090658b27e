#include "summary/NounTagger.h"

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
};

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
    (void)before;
    const Data& d = data();
    if (!d.found || word.isEmpty())
        return false;
    const auto asNoun = d.senses(word, noun);
    if (!asNoun)
        return false;
    return *asNoun >= d.senses(word, verb).value_or(0) &&
           *asNoun >= d.senses(word, adjective).value_or(0);
}

std::shared_ptr<const WordNetTagger> WordNetTagger::shared() {
    static const auto tagger = std::make_shared<const WordNetTagger>();
    return tagger;
}

} // namespace vellumet
