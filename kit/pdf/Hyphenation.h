#pragma once

// Whether a hyphen at the end of a PDF line breaks a word in two or is part
// of the text. PDFs keep no trace of which hyphens a typesetter added, so
// the words on either side decide: a hyphen is a break when the two parts
// joined make a word of the English lexicon (WordNet, from Debian's
// wordnet-base, read on first use) while the parts do not both stand as
// words and the hyphenated form is not itself an entry. A soft hyphen is
// always a break; a hyphen before a capital never is, nor one before "and"
// or "or" (a suspended hyphen: "sub- and superscripts"). The lexicon
// judges Latin letters only: other words, and every word when the lexicon
// is missing, count a hyphen between letters before a lower-case letter as
// a break, as typesetters' hyphens mostly are.
// Functions here never fail; the lexicon is loaded once per process, under
// a one-time initialisation, and only read afterwards.

#include <QString>
#include <QStringView>
#include <memory>
#include <string>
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

// How a line goes on into the next one.
enum class LineJoin {
    mended, // its last hyphen breaks a word: dropped, the parts joined
    kept,   // its last hyphen belongs to the word: kept, nothing between
    spaced, // a space between, as between any two lines (a suspended
            // hyphen, a dash, a line without a hyphen)
};

// How the line `line` goes on into `next`, the line after it, with words
// looked up in `lexicon`.
LineJoin lineJoin(QStringView line, QStringView next, const Lexicon& lexicon);

} // namespace vellumet::PDFReader
