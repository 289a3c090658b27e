#pragma once

// Whether a hyphen at the end of a PDF line breaks a word in two or is part
// of the text. PDFs keep no trace of which hyphens a typesetter added, so
// an office suite's print that breaks no word at a line end anywhere keeps
// every line-end hyphen (such suites break no word unless a paragraph asks
// them to, and a writer may spell a word both ways). Elsewhere the
// document's own words decide first: the two parts joined, or joined by
// the hyphen, found elsewhere in the same document away from line ends (the
// form found more often wins). Where the document says nothing of a word,
// a compound already joined by hyphens is broken at its own hyphen
// ("side-by-" "side"), and otherwise the document's habit decides: a
// document whose decided line-end hyphens are nearly all real keeps the
// others too.
// Otherwise a hyphenated form listed in the English lexicon (WordNet, from
// Debian's wordnet-base, read on first use) is kept, for English text only;
// every other hyphen between letters before a lower-case letter is a
// typesetter's break, as most are. A soft hyphen is always a break; a hyphen
// before a capital never is, nor one beside a digit ("32-bit": typesetters
// break words, not numbers), nor one before "and", "or" or "nor" (a
// suspended hyphen: "sub- and superscripts"), which keeps its space.
// Functions here never fail; the lexicon is loaded once per process, under a
// one-time initialisation, and only read afterwards.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellumet::PDFReader {

// The words of WordNet's index and exception files, in lower case.
class Lexicon {
public:
    // Where Debian installs the database.
    static inline const QString defaultFolder = QStringLiteral("/usr/share/wordnet");

    // Reads the files in `folder` now; an empty lexicon when they are missing.
    explicit Lexicon(const QString& folder);

    // One lexicon over the default folder for the whole process.
    static const Lexicon& shared();

    bool isEmpty() const { return words_.empty(); }
    // Whether `word` (lower case) is a word of the lexicon, as written or
    // by WordNet's detachment rules of inflections (documents, dropped,
    // wider), or one of the function words WordNet leaves out (because).
    bool holds(QStringView word) const;

private:
    bool listed(const std::string& word) const;

    std::vector<std::string> words_; // sorted, UTF-8
};

// Who set the document's lines, as far as its file tells.
enum class Typesetter {
    unknown,
    officeSuite, // a word processor's print: it breaks no word unless a paragraph asks it to
};

// What a document says of its own words, gathered from all its lines before
// any two are joined: how often each word occurs, and each pair of words
// joined by a hyphen ("well-known", and "to-date" in "up-to-date"), leaving
// out the pieces on either side of a hyphen that ends a line (they are what
// is being decided); and whether the text is English. Words are counted in
// lower case; memory stays bounded by a cap on the distinct words kept.
class DocumentWords {
public:
    // Knows no word; its text is taken for English.
    DocumentWords() = default;

    // Adds the next line of the document, in reading order.
    void add(QStringView line);
    // Weighs the line-end hyphens the words decide, once every line is in,
    // with what is known of the document's typesetter; the lexicon tells
    // an English word broken in two from two words.
    void settle(Typesetter typesetter = Typesetter::unknown,
                const Lexicon& lexicon = Lexicon::shared());

    // How often `word` (lower case) occurs.
    int count(QStringView word) const;
    // Whether the text is English: enough of its words are the commonest
    // English words. True while too few words are known to tell.
    bool english() const;
    // Whether the line-end hyphens the words decide are nearly all real
    // hyphens, so that the undecided ones are taken for real too. Known
    // once settled.
    bool keepsLineEndHyphens() const { return keepsLineEndHyphens_; }
    // Whether the document is an office suite's print that breaks no word
    // at a line end: none of its line-end hyphens parts a word the document
    // writes whole into a piece that is no word of its own ("docu-" "ment";
    // "read-" "only" may be either). Its line-end hyphens are all its own,
    // whatever it writes elsewhere. Known once settled.
    bool breaksNoWord() const { return breaksNoWord_; }

private:
    void addWord(QStringView word);
    void addToken(QStringView token);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u16string_view s) const {
            return std::hash<std::u16string_view>()(s);
        }
    };
    std::unordered_map<std::u16string, int, Hash, std::equal_to<>> counts_;
    int64_t words_ = 0;         // every word counted, distinct or not
    int64_t commonEnglish_ = 0; // those among the commonest English words
    bool brokenBefore_ = false; // the last line added ends in a line-end hyphen
    // The two pieces of each line-end hyphen between letters, in lower case;
    // the first waits for the next line.
    std::vector<std::pair<QString, QString>> breaks_;
    QString pendingHead_;
    bool keepsLineEndHyphens_ = false;
    bool breaksNoWord_ = false;
    // Reused between lines: the tokens of the line, the one being read.
    std::vector<std::pair<qsizetype, qsizetype>> spans_;
    QString token_;
};

// How a line goes on into the next one.
enum class LineJoin {
    mended,   // its last hyphen breaks a word: dropped, the parts joined
    kept,     // its last hyphen belongs to the word: kept, nothing between
    spaced,   // a space between, as between any two lines (a suspended
              // hyphen, a dash, a line without a hyphen)
    unspaced, // nothing between: Chinese or Japanese either side, written
              // without spaces between words, or a Korean word broken
              // between syllables
};

// How the line `line` goes on into `next`, the line after it, judged by the
// words of the document they come from and, for English text, the
// lexicon.
LineJoin lineJoin(QStringView line, QStringView next, const DocumentWords& words,
                  const Lexicon& lexicon);

} // namespace vellumet::PDFReader
