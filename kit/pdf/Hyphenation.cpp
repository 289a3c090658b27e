#include "pdf/Hyphenation.h"

#include "pdf/LineText.h"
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

// Korean spaces its words, but a word processor may break its lines
// between any two syllables: a Hangul line goes on into the next inside a
// word where the two pieces joined are a word the document writes
// elsewhere ("합니" "다").
bool brokenWord(QStringView line, QStringView next, const DocumentWords& words) {
    const QStringView head = lettersAtEnd(line);
    const QStringView tail = lettersAtStart(next);
    return !head.isEmpty() && !tail.isEmpty() &&
           words.count(text::lowercased(head) + text::lowercased(tail)) > 0;
}

bool isSuspending(QStringView word) {
    return word == u"and" || word == u"or" || word == u"nor";
}

// The commonest English words of running text, none of them common in the
// other languages of Latin script (sorted): they make about a tenth of an
// English text's words, even a manual's.
constexpr std::array<std::u16string_view, 8> kCommonEnglish = {
    u"and", u"are", u"from", u"that", u"the", u"this", u"which", u"with",
};

bool isCommonEnglish(QStringView word) {
    return std::binary_search(kCommonEnglish.begin(), kCommonEnglish.end(),
                              std::u16string_view(word.utf16(), size_t(word.size())));
}

// A document keeps at most this many distinct words for its hyphens: a
// 300-page manual has about 20,000, and 250,000 keys stay within about 25 MB
// however long and varied the document.
constexpr qsizetype kDistinctWords = 250'000;

// English text has at least this share of its words among the commonest
// English words, judged once it has this many words: English manuals and
// licences measure 8 to 15 %, text in other Latin-script languages under 1 %.
constexpr double kCommonEnglishShare = 0.04;
constexpr int64_t kWordsToTellEnglish = 200;

// A word looked up is at most two pieces of a line-end hyphen's look-behind
// and the hyphen between them; longer ones need not be counted.
constexpr qsizetype kLongestCounted = 2 * limits::hyphenLookBehind + 1;
// Line-end hyphens weighed for the document's habit, at most: far more than
// a document needs to show it.
constexpr size_t kBreaksWeighed = 20'000;
// The habit of real hyphens: at least this many decided real, and this many
// times as many as decided breaks (a hyphenating typesetter's documents
// show about one real hyphen to twenty breaks, an office suite's prints the
// other way round).
constexpr int kRealHyphensShown = 2;
constexpr int kRealHyphensPerBreak = 3;

std::u16string_view viewOf(QStringView s) {
    return {s.utf16(), size_t(s.size())};
}

// A letter of a word counted: as around a line-end hyphen, with ASCII
// letters told apart without the character database.
bool isTokenLetter(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return isWordCharacter(c);
}

// Whether a line ends in a hyphen that may break a word: a soft hyphen, or
// a hyphen right after a letter.
bool endsInBreak(QStringView line) {
    if (line.endsWith(u'\u00AD'))
        return true;
    return line.endsWith(u'-') && !lettersAtEnd(line.chopped(1)).isEmpty();
}

// Whether the word broken at a line end is already a compound joined by
// hyphens ("side-by-" "side", "up-to-" "date"): typesetters break such a
// word only at its own hyphens.
bool inCompound(QStringView line, QStringView before, QStringView next, QStringView after) {
    const qsizetype hyphenBefore = line.size() - before.size() - 1;
    const bool joinedBefore =
        hyphenBefore > 0 && line[hyphenBefore] == u'-' && line[hyphenBefore - 1].isLetter();
    const bool joinedAfter = after.size() + 1 < next.size() && next[after.size()] == u'-' &&
                             next[after.size() + 1].isLetter();
    return joinedBefore || joinedAfter;
}

// Typesetters break words, not numbers: a hyphen with a digit on one side
// and a letter or digit on the other belongs to the text ("32-bit",
// "ISO-8859", "12-15").
bool besideDigit(QStringView before, QStringView next) {
    if (before.isEmpty() || next.isEmpty())
        return false;
    const char32_t last = text::lastScalar(before);
    const char32_t first = text::firstScalar(next);
    const auto letterOrDigit = [](char32_t c) {
        return text::isDecimalDigit(c) || isWordCharacter(c);
    };
    return (text::isDecimalDigit(last) && letterOrDigit(first)) ||
           (isWordCharacter(last) && text::isDecimalDigit(first));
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

void DocumentWords::add(QStringView line) {
    // The tokens of the line: runs of letters, with single hyphens (and
    // soft hyphens) inside them.
    spans_.clear();
    qsizetype start = -1;
    qsizetype end = -1;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype at = i;
        const char32_t c = text::nextScalar(line, i);
        if (isTokenLetter(c) || (c == 0xAD && start >= 0)) {
            if (start < 0)
                start = at;
            end = i;
            continue;
        }
        if (c == u'-' && start >= 0 && end == at && i < line.size()) {
            qsizetype j = i;
            if (isTokenLetter(text::nextScalar(line, j)))
                continue;
        }
        if (start >= 0)
            spans_.push_back({start, end});
        start = -1;
    }
    if (start >= 0)
        spans_.push_back({start, end});

    // The pieces on either side of a line-end hyphen are left out, and kept
    // as a pair for the document's habit.
    const bool brokenAfter = endsInBreak(line);
    if (brokenBefore_ && !pendingHead_.isEmpty() && breaks_.size() < kBreaksWeighed) {
        const QStringView tail = lettersAtStart(line);
        if (!tail.isEmpty() && text::isLowercase(text::firstScalar(tail)))
            breaks_.emplace_back(std::move(pendingHead_), text::lowercased(tail));
    }
    pendingHead_ = brokenAfter ? text::lowercased(lettersAtEnd(line.chopped(1))) : QString();
    const size_t from = brokenBefore_ && !spans_.empty() ? 1 : 0;
    const size_t to = brokenAfter && spans_.size() > from ? spans_.size() - 1 : spans_.size();
    brokenBefore_ = brokenAfter;
    for (size_t k = from; k < to; ++k) {
        token_.resize(0);
        bool ascii = true;
        for (const QChar ch : line.sliced(spans_[k].first, spans_[k].second - spans_[k].first)) {
            const char16_t u = ch.unicode();
            if (u == 0xAD)
                continue;
            ascii = ascii && u < 0x80;
            token_ += u >= u'A' && u <= u'Z' ? QChar(u + 32) : ch;
        }
        if (!ascii)
            token_ = text::lowercased(token_);
        addToken(token_);
    }
}

// Each word of a token, and each pair of neighbours with their hyphen.
void DocumentWords::addToken(QStringView token) {
    qsizetype partStart = 0;
    qsizetype previousStart = -1;
    for (qsizetype k = 0; k <= token.size(); ++k) {
        if (k < token.size() && token[k] != u'-')
            continue;
        const QStringView part = token.sliced(partStart, k - partStart);
        ++words_;
        commonEnglish_ += isCommonEnglish(part);
        addWord(part);
        if (previousStart >= 0)
            addWord(token.sliced(previousStart, k - previousStart));
        previousStart = partStart;
        partStart = k + 1;
    }
}

void DocumentWords::addWord(QStringView word) {
    if (word.isEmpty() || word.size() > kLongestCounted)
        return;
    const auto found = counts_.find(viewOf(word));
    if (found != counts_.end())
        ++found->second;
    else if (qsizetype(counts_.size()) < kDistinctWords)
        counts_.emplace(std::u16string(viewOf(word)), 1);
}

void DocumentWords::settle(Typesetter typesetter, const Lexicon& lexicon) {
    // A piece of a broken word is a word of its own when the document
    // writes it so, or, in English, the lexicon lists it.
    const bool askLexicon = english();
    const auto isWord = [&](const QString& piece) {
        return count(piece) > 0 ||
               (askLexicon && std::all_of(piece.cbegin(), piece.cend(), isLatinLetter) &&
                lexicon.holds(piece));
    };
    int real = 0;
    int broken = 0;
    int wordsBroken = 0;
    for (const auto& [head, tail] : breaks_) {
        const int asOne = count(head + tail);
        const int asTwo = count(head + u'-' + tail);
        real += asTwo > asOne;
        broken += asOne > asTwo;
        wordsBroken += asOne > asTwo && !(isWord(head) && isWord(tail));
    }
    keepsLineEndHyphens_ = real >= kRealHyphensShown && real >= kRealHyphensPerBreak * broken;
    breaksNoWord_ = typesetter == Typesetter::officeSuite && wordsBroken == 0;
    breaks_ = {};
}

int DocumentWords::count(QStringView word) const {
    const auto found = counts_.find(viewOf(word));
    return found == counts_.end() ? 0 : found->second;
}

bool DocumentWords::english() const {
    return words_ < kWordsToTellEnglish ||
           double(commonEnglish_) >= kCommonEnglishShare * double(words_);
}

LineJoin lineJoin(QStringView line, QStringView next, const DocumentWords& words,
                  const Lexicon& lexicon) {
    // A soft hyphen shows only where it breaks a word.
    if (line.endsWith(u'\u00AD'))
        return LineJoin::mended;
    const char32_t last = text::lastScalar(line);
    const char32_t first = text::firstScalar(next);
    if ((writtenWithoutSpaces(last) && writtenWithoutSpaces(first)) ||
        (isHangul(last) && isHangul(first) && brokenWord(line, next, words)))
        return LineJoin::unspaced;
    if (!line.endsWith(u'-') || next.isEmpty())
        return LineJoin::spaced;
    if (besideDigit(line.chopped(1), next))
        return LineJoin::kept;
    const QStringView before = lettersAtEnd(line.chopped(1));
    const QStringView after = lettersAtStart(next);
    // A dash, or a line going on with no word.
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
    if (words.breaksNoWord())
        return LineJoin::kept;
    const QString joined = head + tail;
    const QString hyphenated = head + u'-' + tail;
    const int asOne = words.count(joined);
    const int asTwo = words.count(hyphenated);
    if (asOne != asTwo)
        return asTwo > asOne ? LineJoin::kept : LineJoin::mended;
    if (inCompound(line.chopped(1), before, next, after) || words.keepsLineEndHyphens())
        return LineJoin::kept;
    const bool latin = std::all_of(head.cbegin(), head.cend(), isLatinLetter) &&
                       std::all_of(tail.cbegin(), tail.cend(), isLatinLetter);
    if (latin && words.english() && lexicon.holds(hyphenated))
        return LineJoin::kept;
    return LineJoin::mended;
}

} // namespace vellumet::PDFReader
