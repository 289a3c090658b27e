/*
 * Finds negation and exception cues in a text by fixed rules and works out which words they
 * negate. words() cuts the text into folded words that also keep case and punctuation; step() then
 * walks them from left to right, and the first rule that fits records a cue or skips on. scan()
 * and contains() stop at the cues, while isNegated() goes on through negatedWords(), which spreads
 * each cue backward or forward within the scope's limits. Cues and flags refer to words by index,
 * so they mean something only beside the word list they were made from.
 */
#include "on-device-model/ai/Negation.h"

#include "text/Text.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace vellumet::Negation {

namespace {

using Words = QSet<QString>;

Words wordSet(std::initializer_list<const char*> list) {
    Words set;
    for (const char* w : list)
        set.insert(QString::fromUtf8(w));
    return set;
}

// Entries are compared with Word::text, so they must be in folded form: lower case, no accents,
// straight apostrophes. A word may sit in several lists: "nor" is both a cue and a filler, so it
// opens a scope of its own and is passed over in another cue's.
struct Lists {
    Words standaloneCues =
        wordSet({"never",   "except",  "excluding", "without", "unless",  "nor",     "neither",
                 "besides", "outside", "nothing",   "nobody",  "none",    "excepto", "salvo",
                 "sin",     "nada",    "nadie",     "ninguno", "ninguna", "tampoco"});
    Words postfixCues = wordSet({"excluded", "skipped", "excepted"});
    // After no, not or a word in n't these turn the cue backward: "Monday is not an option"
    // matches on "an" and, with two words of scope, negates Monday.
    Words backwardPredicates =
        wordSet({"work",    "works",  "possible", "included",  "available",  "ok",
                 "okay",    "good",   "suitable", "doable",    "convenient", "an",
                 "allowed", "wanted", "needed",   "necessary", "suit",       "suits",
                 "fit",     "fits",   "go",       "option"});
    Words noIdioms = wordSet({"rush", "problem", "problems", "worries", "worry", "hurry",
                              "pressure", "matter", "doubt", "idea", "prisa", "problema", "pasa"});
    Words butQuantifiers =
        wordSet({"anything", "anywhere", "anyone", "anybody", "everything", "everywhere",
                 "everyone", "all", "any", "every", "nothing", "nowhere"});
    Words menosQuantifiers =
        wordSet({"todos", "todo", "todas", "toda", "cualquier", "cualquiera", "nada", "nadie"});
    Words saveTargets =
        wordSet({"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
                 "mondays", "tuesdays", "wednesdays", "thursdays", "fridays", "saturdays",
                 "sundays", "weekends", "weekend", "weekdays", "holidays", "for"});
    Words offTimes = wordSet(
        {"mondays",    "tuesdays", "wednesdays", "thursdays", "fridays",  "saturdays", "sundays",
         "monday",     "tuesday",  "wednesday",  "thursday",  "friday",   "saturday",  "sunday",
         "weekends",   "weekend",  "weekdays",   "holidays",  "mornings", "evenings",  "nights",
         "afternoons", "noon",     "midnight",   "am",        "pm"});
    Words offVerbs =
        wordSet({"drop", "dropped", "kick", "kicked", "log",     "logged", "sign", "signed",
                 "turn", "turned",  "take", "took",   "switch",  "cut",    "pay",  "paid",
                 "show", "set",     "back", "write",  "written", "day",    "time", "fall",
                 "fell", "come",    "send", "sent",   "head",    "tip",    "top",  "clock"});
    Words offBlockers = wordSet({"request", "requests", "requested"});
    Words phraseStops = wordSet({"but", "pero", "sino", "instead", "rather"});
    // Passed over when looking for the one word a cue negates, though each still uses up a word of
    // the scope.
    Words fillerWords = wordSet(
        {"in",      "on",        "at",    "from",    "by",   "the",     "a",      "an",     "my",
         "our",     "your",      "their", "for",     "to",   "of",      "any",    "do",     "does",
         "did",     "run",       "use",   "it",      "that", "this",    "these",  "those",  "sent",
         "during",  "before",    "after", "until",   "with", "via",     "inside", "using",  "be",
         "is",      "are",       "was",   "were",    "will", "would",   "been",   "being",  "also",
         "too",     "all",       "work",  "or",      "and",  "nor",     "even",   "ever",   "done",
         "deliver", "delivered", "start", "started", "it's", "there's", "i",      "we",     "me",
         "us",      "see",       "saw",   "seen",    "look", "find",    "come",   "came",   "can",
         "could",   "have",      "had",   "has",     "get",  "got",     "open",   "opened", "need",
         "want",    "go",        "went",  "son",     "es",   "el",      "la",     "los",    "las",
         "de",      "del",       "para",  "que",     "un",   "una",     "en",     "por"});
};

const Lists& lists() {
    static const Lists built;
    return built;
}

bool isSentenceEnd(std::optional<QChar> c) {
    return c && (*c == u'.' || *c == u'?' || *c == u'!');
}

bool isClauseEnd(std::optional<QChar> c) {
    return c && (*c == u',' || *c == u';' || isSentenceEnd(c));
}

// A colon is recorded as a break but ends neither a sentence nor a clause, so a negated phrase
// runs on past it.
bool isBreakMark(QChar c) {
    return c == u',' || c == u';' || c == u':' || c == u'.' || c == u'?' || c == u'!';
}

// An optional sign and decimal digits that fit a signed 64-bit integer.
bool parsesAsInteger(const QString& s) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // The comma operator runs the conversion for `ok` and drops its value; a number too long for
    // 64 bits passes the pattern but leaves `ok` false.
    return pattern.match(s).hasMatch() && (s.toLongLong(&ok), ok);
}

bool isJoiner(QStringView c) {
    return c == u"'" || c == u"\u2019" || c == u"-";
}

// Turning ’ into ' lets "don’t" pass the n't test and match list entries such as "it's".
QString fold(QStringView word) {
    return text::lowercased(text::searchFold(word).text).replace(u'\u2019', u'\'');
}

// The scanner works on characters (grapheme clusters), as a reader sees
// them: a letter with combining marks is one letter.
struct Characters {
    QStringView text;
    QList<qsizetype> bounds; // character starts, then the text's length

    qsizetype count() const { return bounds.size() - 1; }
    QStringView at(qsizetype k) const { return text.mid(bounds[k], bounds[k + 1] - bounds[k]); }
    bool isLetterOrNumber(qsizetype k) const {
        return text::isLetterOrNumber(text::firstScalar(at(k)));
    }
};

// `w` is a reference, so the list must outlive the walk. Each rule must move `i` forward, through
// cue(), closingCue() or skip(), or the loops in scan() and negatedWords() would not end.
struct Walk {
    const QList<Word>& w;
    QList<Cue> cues;
    int i = 0;

    qsizetype n() const { return w.size(); }
    // Indexes out of range give a null string, which equals no list entry, so rules can look at i
    // - 1 and i + 1 without checking the ends.
    QString textAt(qsizetype k) const { return k >= 0 && k < n() ? w[k].text : QString(); }
    // A cue over words a..b; the walk goes on after b.
    void cue(int a, int b, Reach reach) {
        cues.append(
            {.range = {w[a].range.begin, w[b].range.end}, .reach = reach, .first = a, .last = b});
        i = b + 1;
    }
    // A sentence-final no or not at word a, looking back.
    void closingCue(int a) {
        cues.append({.range = w[a].range,
                     .reach = Reach::preceding,
                     .first = a,
                     .last = a,
                     .closing = true});
        i = a + 1;
    }
    void skip(int count) { i += count; }
};

void ruleNo(Walk& walk) {
    const auto& L = lists();
    const int i = walk.i;
    const Word& word = walk.w[i];
    const QString next = walk.textAt(i + 1);
    if (next == u"longer")
        return walk.cue(i, i + 1, Reach::following);
    const bool last = i == walk.n() - 1;
    // "No. 5" has a full stop after "No" yet does not end a sentence: the number test keeps it out
    // of this branch, and the next one skips it.
    if ((last || isSentenceEnd(word.breakAfter)) && !(word.period && parsesAsInteger(next))) {
        // "I said No." quotes an answer; "Is it OK? No." gives one.
        if (i > 0 && word.capitalized && !walk.w[i - 1].breakAfter)
            return walk.skip(1);
        return walk.closingCue(i);
    }
    if (parsesAsInteger(next) && (word.period || word.capitalized)) // No. 5, No 5
        return walk.skip(1);
    // Only the "no" is skipped; the idiom word still gets a step of its own.
    if (L.noIdioms.contains(next))
        return walk.skip(1);
    if (L.backwardPredicates.contains(next))
        return walk.cue(i, i + 1, Reach::preceding);
    walk.cue(i, i, Reach::following);
}

void ruleNot(Walk& walk) {
    const int i = walk.i;
    const Word& word = walk.w[i];
    if (word.text == u"not" && (i == walk.n() - 1 || isSentenceEnd(word.breakAfter)))
        return walk.closingCue(i);
    if (lists().backwardPredicates.contains(walk.textAt(i + 1)))
        return walk.cue(i, i + 1, Reach::preceding);
    walk.cue(i, i, Reach::following);
}

// Decides whether "off" after this word marks time off: "Mondays off", "24 off" and a capitalised
// name pass, while "Turn off" fails, since a verb may be capitalised just for opening the
// sentence.
bool licensesOff(const Word& previous) {
    const auto& L = lists();
    return L.offTimes.contains(previous.text) || parsesAsInteger(previous.text) ||
           (previous.capitalized && !L.offVerbs.contains(previous.text));
}

// One step of the walk: the first rule that applies handles word i.
void step(Walk& walk) {
    const auto& L = lists();
    const int i = walk.i;
    const QString t = walk.textAt(i);
    const QString next = walk.textAt(i + 1);
    const QString prev = walk.textAt(i - 1);
    // These set a limit or add something rather than negate, and must be caught before the no and
    // not rules, which would make "later" or "only" the negated word.
    if (((t == u"no" || t == u"not") && (next == u"later" || next == u"sooner")) ||
        (t == u"not" && next == u"only"))
        return walk.skip(2);
    if (t == u"no")
        return ruleNo(walk);
    if (t == u"not" || t == u"cannot" || t.endsWith(u"n't"))
        return ruleNot(walk);
    if (t == u"excl" || L.standaloneCues.contains(t)) {
        if (t == u"outside" && next == u"of")
            return walk.cue(i, i + 1, Reach::following);
        return walk.cue(i, i, Reach::following);
    }
    if (t == u"menos" && L.menosQuantifiers.contains(prev))
        return walk.cue(i, i, Reach::following);
    if (L.postfixCues.contains(t))
        return walk.cue(i, i, Reach::preceding);
    if (t == u"off" && i > 0) {
        if (licensesOff(walk.w[i - 1]) && !L.offBlockers.contains(next))
            return walk.cue(i, i, Reach::preceding);
        return walk.skip(1);
    }
    if ((t == u"other" || t == u"rather") && next == u"than")
        return walk.cue(i, i + 1, Reach::following);
    if (t == u"apart" && next == u"from")
        return walk.cue(i, i + 1, Reach::following);
    // For "but not" the cue covers "but" alone, and the next step handles "not" as a cue of its
    // own.
    if (t == u"but" && (L.butQuantifiers.contains(prev) || next == u"not"))
        return walk.cue(i, i, Reach::following);
    if (t == u"save" && L.saveTargets.contains(next))
        return walk.cue(i, i, Reach::following);
    walk.skip(1);
}

// Looks back for the nearest word that is not a filler, at most `after` words away, and negates
// it. In "Is it OK? No." the closing cue ignores the question mark and marks "ok"; a cue of
// another kind would stop at that sentence end.
void addPreceding(const QList<Word>& w, const Cue& cue, int after, std::vector<bool>& negated) {
    const auto& filler = lists().fillerWords;
    for (int j = cue.first - 1; j >= 0 && cue.first - j <= after; --j) {
        const bool sentenceEnds = !cue.closing && isSentenceEnd(w[j].breakAfter);
        if (filler.contains(w[j].text)) {
            if (sentenceEnds || j == 0)
                return;
            continue;
        }
        if (sentenceEnds)
            return;
        negated[j] = true;
        // A capitalised word takes up to two capitalised neighbours before it along, even beyond
        // the `after` limit: "New York City excluded" with after = 1 marks all three names. A
        // break mark between them ends the run.
        for (int k = j - 1; k >= std::max(0, j - 2); --k) {
            if (!(w[j].capitalized && w[k].capitalized && !filler.contains(w[k].text) &&
                  !w[k].breakAfter))
                break;
            negated[k] = true;
        }
        return;
    }
}

// Negates the first word after the cue that is not a filler, within `before` words. In "not on
// Friday", before = 1 is used up by "on" and marks nothing; before = 2 reaches Friday.
void addFollowingWord(const QList<Word>& w, const Cue& cue, int before,
                      std::vector<bool>& negated) {
    const auto& filler = lists().fillerWords;
    const int n = int(w.size());
    for (int k = cue.last + 1; k < n && k - cue.last <= before; ++k) {
        if (filler.contains(w[k].text))
            continue;
        negated[k] = true;
        // Up to two capitalised words that follow join in, outside the limit, so "not New York
        // City" is marked whole with before = 1.
        for (int m = k + 1; m <= std::min(n - 1, k + 2); ++m) {
            if (!(w[m].capitalized && !filler.contains(w[m].text)))
                break;
            negated[m] = true;
        }
        return;
    }
}

// Marks each word after the cue, fillers included, until a clause end, a stop word or before + 2
// words. With before = 1, "not on Friday, Monday is fine" marks "on" and "Friday" and stops at the
// comma.
void addFollowingPhrase(const QList<Word>& w, const Cue& cue, int before,
                        std::vector<bool>& negated) {
    const int n = int(w.size());
    if (isClauseEnd(w[cue.last].breakAfter) || cue.last == n - 1)
        return;
    for (int k = cue.last + 1, taken = 0; k < n && taken < before + 2; ++k, ++taken) {
        if (lists().phraseStops.contains(w[k].text))
            return;
        negated[k] = true;
        if (isClauseEnd(w[k].breakAfter) || k == n - 1)
            return;
    }
}

// Which words the cues of a text negate, by word index.
std::vector<bool> negatedWords(const QList<Word>& w, Scope scope) {
    // Flags run parallel to `w` and are set but not cleared, so overlapping scopes add up and the
    // order of the cues does not matter.
    std::vector<bool> negated(w.size(), false);
    Walk walk{.w = w};
    while (walk.i < walk.n())
        step(walk);
    for (const Cue& cue : walk.cues) {
        if (cue.reach == Reach::preceding)
            addPreceding(w, cue, scope.after, negated);
        else if (scope.wholePhrase)
            addFollowingPhrase(w, cue, scope.before, negated);
        else
            addFollowingWord(w, cue, scope.before, negated);
    }
    return negated;
}

// Ranges are half-open: 0 to 3 and 3 to 5 touch but share nothing.
bool overlaps(TextRange a, TextRange b) {
    return a.length() > 0 && b.length() > 0 && a.begin < b.end && b.begin < a.end;
}

} // namespace

QList<Word> words(const QString& text) {
    const Characters c{.text = text, .bounds = text::characterBoundaries(text)};
    QList<Word> out;
    qsizetype k = 0;
    while (k < c.count()) {
        if (!c.isLetterOrNumber(k)) {
            ++k;
            continue;
        }
        const qsizetype start = k;
        ++k;
        while (k < c.count()) {
            // A joiner counts only between two letters or digits and is taken together with the
            // one after it, so "don't" is one word while the last apostrophe of "Mondays'" stays
            // out.
            if (c.isLetterOrNumber(k))
                ++k;
            else if (isJoiner(c.at(k)) && k + 1 < c.count() && c.isLetterOrNumber(k + 1))
                k += 2;
            else
                break;
        }
        Word word{.range = {c.bounds[start], c.bounds[k]}};
        // Looks ahead to the next word without moving `k` and keeps the first mark it meets:
        // "Friday), or" gives the comma.
        for (qsizetype m = k; m < c.count() && !c.isLetterOrNumber(m); ++m)
            if (c.at(m).size() == 1 && isBreakMark(c.at(m).front())) {
                word.breakAfter = c.at(m).front();
                break;
            }
        const QStringView raw = QStringView(text).mid(word.range.begin, word.range.length());
        word.text = fold(raw);
        word.period = k < c.count() && c.at(k) == u".";
        // Read from the raw text, because folding has removed the case.
        word.capitalized = QChar::isUpper(text::firstScalar(raw));
        out.append(std::move(word));
    }
    return out;
}

QList<Cue> scan(const QString& text) {
    const QList<Word> w = words(text);
    Walk walk{.w = w};
    while (walk.i < walk.n())
        step(walk);
    return walk.cues;
}

// A cue counts even when it negates no word, as a lone "No" does.
bool contains(const QString& text) {
    return !scan(text).isEmpty();
}

// One negated word among those the range overlaps is enough; a range over no word at all, such as
// one covering spaces, gives false.
bool isNegated(TextRange range, const QString& text, Scope scope) {
    const QList<Word> w = words(text);
    int first = -1, last = -1;
    for (int k = 0; k < w.size(); ++k)
        if (overlaps(w[k].range, range)) {
            if (first < 0)
                first = k;
            last = k;
        }
    if (first < 0)
        return false;
    const std::vector<bool> negated = negatedWords(w, scope);
    for (int k = first; k <= last; ++k)
        if (negated[k])
            return true;
    return false;
}

bool isNegated(const QString& phrase, const QString& text, Scope scope) {
    const QList<Word> wanted = words(phrase);
    const QList<Word> w = words(text);
    if (wanted.isEmpty() || w.size() < wanted.size())
        return false;
    for (qsizetype p = 0; p + wanted.size() <= w.size(); ++p) {
        bool same = true;
        for (qsizetype q = 0; q < wanted.size() && same; ++q)
            same = w[p + q].text == wanted[q].text;
        // The search ends at the first match, whatever the answer: in "Friday, not Friday" the
        // phrase "Friday" is judged by its first place and is not negated.
        if (same)
            return isNegated(TextRange{w[p].range.begin, w[p + wanted.size() - 1].range.end}, text,
                             {.before = scope.before, .after = scope.after});
    }
    return false;
}

} // namespace vellumet::Negation
