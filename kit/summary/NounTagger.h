#pragma once

// Whether a word reads as a noun where it stands, the test a value's name
// must pass before a summary line may show it. The interface lets tests
// script the answer; the real tagger reads the English word classes of
// WordNet's index files (Debian's wordnet-base). A word is looked up by its
// lemma (the index's own form, an exception file's base form, or a suffix
// rule's). Without a noun sense it is no noun; with only noun senses it is
// one. A word that can also be a verb or an adjective (deposit, charge, fine,
// pay) is read at its last place in the text: after a subject pronoun, a
// modal or auxiliary verb or "to" it is a verb ("we deposit"); followed by
// "of" or ending in a colon it is a noun ("deposit of", "Deposit:"); opened
// by a determiner, a possessive or a number, with up to three modifiers
// between ("the security deposit"), or right after an adjective ("late fee"),
// it is a noun; followed by a determiner it is a verb ("deposit the").
// Clause punctuation (, ; : . ! ?) cuts the context. Where nothing decides,
// or the word is not in the text, the reading seen more often in tagged text
// wins. Without the data, or for a word WordNet does not hold (other
// languages, most names), the answer is false, and the summary line shows
// the value by excerpts instead of a name.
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
