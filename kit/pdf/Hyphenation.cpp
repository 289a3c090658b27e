#include "pdf/Hyphenation.h"

#include "pdf/PDFReader.h"
#include "text/Text.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <unicode/uchar.h>

namespace vellumet::PDFReader {

namespace {

// The largest file read (the noun index) is under 5 MB; a file far beyond
// that is not the database.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

constexpr std::array kFiles = {"index.noun", "index.verb", "index.adj", "index.adv",
                               "noun.exc",   "verb.exc",   "adj.exc",   "adv.exc"};

struct Rule {
    std::string_view ending;
    std::string_view replacement;
};

// WordNet's detachment rules for nouns, verbs and adjectives, in one list,
// and adverbs made of adjectives, which its adverb index lists only in part.
constexpr std::array kRules = {
    Rule{"s", ""},      Rule{"ses", "s"},   Rule{"xes", "x"}, Rule{"zes", "z"}, Rule{"ches", "ch"},
    Rule{"shes", "sh"}, Rule{"men", "man"}, Rule{"ies", "y"}, Rule{"es", "e"},  Rule{"es", ""},
    Rule{"ed", "e"},    Rule{"ed", ""},     Rule{"ing", "e"}, Rule{"ing", ""},  Rule{"er", ""},
    Rule{"est", ""},    Rule{"er", "e"},    Rule{"est", "e"}, Rule{"ly", ""},   Rule{"ily", "y"},
};

// Function words WordNet does not list, long enough for a typesetter to
// break (sorted).
constexpr std::array<std::string_view, 36> kFunctionWords = {
    "against", "although",   "among",     "anybody",   "anyone",     "anything",
    "because", "beside",     "everybody", "everyone",  "everything", "herself",
    "himself", "itself",     "myself",    "ourselves", "since",      "something",
    "their",   "themselves", "these",     "those",     "toward",     "towards",
    "unless",  "until",      "upon",      "versus",    "whenever",   "whereas",
    "whereby", "wherein",    "whichever", "whoever",   "yourself",   "yourselves",
};

// The first field of every line: the lemma of an index line (licence lines
// start with a space), the inflected form of an exception line. Collocations
// (joined by underscores) are left out.
void readWords(const QString& path, std::vector<std::string>& words) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return;
    const QByteArray all = file.read(kMaxFileBytes);
    const std::string_view text(all.constData(), size_t(all.size()));
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::string_view word = line.substr(0, line.find(' '));
        if (!word.empty() && line.front() != ' ' && word.find('_') == std::string_view::npos)
            words.emplace_back(word);
    }
}

bool isFunctionWord(const std::string& word) {
    return std::binary_search(kFunctionWords.begin(), kFunctionWords.end(), word);
}

bool isLatinLetter(QChar c) {
    return c.unicode() < 0x80 && c.isLetter();
}

bool isWordCharacter(char32_t c) {
    const int8_t type = u_charType(UChar32(c));
    return text::isAlphabetic(c) || type == U_NON_SPACING_MARK ||
           type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The letters (with their marks) that end `text`, and those that begin it,
// up to the longest word looked for: a paragraph mended line after line
// grows one long run, which is never searched whole.
QStringView lettersAtEnd(QStringView text) {
    const qsizetype stop = std::max<qsizetype>(0, text.size() - limits::hyphenLookBehind);
    qsizetype start = text.size();
    while (start > stop) {
        qsizetype at = start - 1;
        if (at > stop && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
            --at;
        qsizetype i = at;
        if (!isWordCharacter(text::nextScalar(text, i)))
            break;
        start = at;
    }
    return text.sliced(start);
}

QStringView lettersAtStart(QStringView text) {
    const QStringView head = text.first(std::min(text.size(), limits::hyphenLookBehind));
    qsizetype end = 0;
    for (qsizetype i = 0; i < head.size() && isWordCharacter(text::nextScalar(head, i));)
        end = i;
    return text.first(end);
}

bool isSuspending(QStringView word) {
    return word == u"and" || word == u"or" || word == u"nor";
}

} // namespace

Lexicon::Lexicon(const QString& folder) {
    for (const char* name : kFiles)
        readWords(folder + QLatin1Char('/') + QLatin1StringView(name), words_);
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
}

const Lexicon& Lexicon::shared() {
    static const Lexicon lexicon(defaultFolder);
    return lexicon;
}

bool Lexicon::listed(const std::string& word) const {
    return std::binary_search(words_.begin(), words_.end(), word) || isFunctionWord(word);
}

bool Lexicon::holds(QStringView word) const {
    const std::string w = word.toUtf8().toStdString();
    if (w.empty())
        return false;
    if (listed(w))
        return true;
    for (const Rule& rule : kRules) {
        if (w.size() <= rule.ending.size() || !std::string_view(w).ends_with(rule.ending))
            continue;
        if (listed(w.substr(0, w.size() - rule.ending.size()) + std::string(rule.replacement)))
            return true;
    }
    return false;
}

LineJoin lineJoin(QStringView line, QStringView next, const Lexicon& lexicon) {
    // A soft hyphen shows only where it breaks a word.
    if (line.endsWith(u'\u00AD'))
        return LineJoin::mended;
    if (!line.endsWith(u'-') || next.isEmpty())
        return LineJoin::spaced;
    const QStringView before = lettersAtEnd(line.chopped(1));
    const QStringView after = lettersAtStart(next);
    // A dash, a hyphen after a number, or a line going on with no word.
    if (before.isEmpty() || after.isEmpty())
        return LineJoin::spaced;
    if (!text::isLowercase(text::firstScalar(after)))
        return after.front().isUpper() || after.front().isTitleCase()
                   ? LineJoin::kept // Jean-Luc, non-English
                   : LineJoin::spaced;
    const QString head = text::lowercased(before);
    const QString tail = text::lowercased(after);
    if (isSuspending(tail) && (after.size() == next.size() || !next[after.size()].isLetter()))
        return LineJoin::spaced;
    const bool latin = std::all_of(head.cbegin(), head.cend(), isLatinLetter) &&
                       std::all_of(tail.cbegin(), tail.cend(), isLatinLetter);
    if (!latin || lexicon.isEmpty())
        return LineJoin::mended;
    if (lexicon.holds(head + u'-' + tail))
        return LineJoin::kept;
    // Short function words are words too ("be-cause"), whatever the parts.
    const QString joined = head + tail;
    if (isFunctionWord(joined.toStdString()) ||
        (lexicon.holds(joined) && !(lexicon.holds(head) && lexicon.holds(tail))))
        return LineJoin::mended;
    return LineJoin::kept;
}

} // namespace vellumet::PDFReader
