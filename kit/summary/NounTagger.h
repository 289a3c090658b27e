#pragma once

// Whether a word reads as a noun, the test a value's name must pass before a
// summary line may show it. The interface lets tests script the answer; the
// real tagger reads the English word classes of WordNet's index files
// (Debian's wordnet-base). A word is looked up by its lemma (the index's own
// form, an exception file's base form, or a suffix rule's) and is a noun when
// the noun index holds it and its noun senses seen in tagged text number at
// least its verb and its adjective senses. Without the data, or for a word
// WordNet does not hold (other languages, most names), the answer is false,
// and the summary line shows the value by excerpts instead of a name.
//
// The data is loaded once, on the first question, and then shared read-only
// between threads. Loading takes a few seconds: ask from a worker thread,
// never from the user-interface thread.

#include <QString>
#include <memory>
#include <mutex>

namespace vellumet {

class NounTagger {
public:
    virtual ~NounTagger() = default;
    // `word` is normalised (folded, lower case); `before` is the document's
    // text before the value the word names, for taggers that read context.
    virtual bool isNoun(const QString& word, const QString& before) const = 0;
};

class WordNetTagger final : public NounTagger {
public:
    // Where Debian installs the database.
    static inline const QString defaultFolder = QStringLiteral("/usr/share/wordnet");

    explicit WordNetTagger(QString folder = defaultFolder);
    ~WordNetTagger() override;

    // Context is not read: WordNet knows words, not sentences.
    bool isNoun(const QString& word, const QString& before) const override;
    // Whether the index files were found and read (loads them when needed).
    bool hasData() const;

    // One tagger over the default folder for the whole process, so the data
    // is read at most once.
    static std::shared_ptr<const WordNetTagger> shared();

private:
    struct Data;
    const Data& data() const;

    QString folder_;
    mutable std::once_flag loaded_;
    mutable std::unique_ptr<const Data> data_;
};

} // namespace vellumet
