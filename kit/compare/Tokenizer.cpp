#include "compare/Tokenizer.h"

#include "base/Errors.h"
#include "compare/TokenScanner.h"
#include "text/Text.h"

#include <QHashFunctions>
#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace vellumet {

QString rawValue(NumberKind k) {
    switch (k) {
    case NumberKind::amount:
        return QStringLiteral("amount");
    case NumberKind::date:
        return QStringLiteral("date");
    case NumberKind::percent:
        return QStringLiteral("percent");
    case NumberKind::number:
        return QStringLiteral("number");
    }
    return {};
}

QString label(NumberKind k) {
    switch (k) {
    case NumberKind::amount:
        return QStringLiteral("Amount");
    case NumberKind::date:
        return QStringLiteral("Date");
    case NumberKind::percent:
        return QStringLiteral("Percent");
    case NumberKind::number:
        return QStringLiteral("Number");
    }
    return {};
}

std::optional<NumberKind> parseNumberKind(QStringView raw) {
    for (NumberKind k : allNumberKinds())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

size_t qHash(NumberKind k, size_t seed) {
    return ::qHash(rawValue(k), seed);
}

QJsonValue encode(NumberKind k) {
    return rawValue(k);
}

NumberKind decodeNumberKind(const QJsonValue& v) {
    if (!v.isString())
        throw DecodingError(QStringLiteral("Expected to decode String but found another type."));
    const std::optional<NumberKind> k = parseNumberKind(v.toString());
    if (!k)
        throw DecodingError(
            QStringLiteral("Cannot initialize NumberKind from invalid String value %1")
                .arg(v.toString()));
    return *k;
}

bool operator==(const Token& a, const Token& b) {
    return a.kind == b.kind && text::canonicallyEqual(a.text, b.text) &&
           text::canonicallyEqual(a.lead, b.lead);
}

size_t qHash(const Token::Kind& k, size_t seed) {
    if (k.isNumber())
        return qHashMulti(seed, int(k.kind), k.numberKind);
    return qHashMulti(seed, int(k.kind));
}

size_t qHash(const Token& t, size_t seed) {
    return qHashMulti(seed, text::canonical(t.text), text::canonical(t.lead), t.kind);
}

namespace Tokenizer {

namespace {

const icu::UnicodeString& wordPiece() {
    static const icu::UnicodeString word = uR"re([\p{L}\p{M}\p{N}_]+(?:['’][\p{L}\p{M}]+)*)re";
    return word;
}

// The pieces of the expression. The first alternative that matches wins, so
// dates come before amounts, amounts before percentages, and those before
// plain numbers and words.
icu::UnicodeString pattern() {
    const icu::UnicodeString months =
        uR"re(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)re";
    const icu::UnicodeString named1 =
        uR"re()\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4}|\d{1,2}(?:st|nd|rd|th)?\s+(?:of\s+)?(?:)re";
    const icu::UnicodeString named2 = uR"re()\.?,?\s+\d{4}))re";
    const icu::UnicodeString numericDates =
        uR"re(|\d{4}-\d{1,2}-\d{1,2}|\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4})re";
    const icu::UnicodeString currency = uR"re((?:[$€£¥]|USD\s?|EUR\s?|GBP\s?)\s?)re";
    const icu::UnicodeString num = uR"re((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?)re";
    const icu::UnicodeString scale = uR"re((?:\s?(?i:million|billion|thousand|k|m)\b)?)re";
    const icu::UnicodeString codeAfter =
        uR"re(|(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?\s?(?:USD|EUR|GBP|dollars)\b)re";
    const icu::UnicodeString percent =
        uR"re((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?\s?(?:%|percent\b))re";
    const icu::UnicodeString number =
        uR"re((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?(?:st|nd|rd|th)?)re";

    const icu::UnicodeString date = u"(?i:(?:" + months + named1 + months + named2 + numericDates;
    const icu::UnicodeString amount = currency + num + scale + codeAfter;
    return u"(" + date + u")|(" + amount + u")|(" + percent + u")|(" + number + u")|(" +
           wordPiece() + u")|(\\S)";
}

// The capture groups of the expression, in the order they are tried.
enum Group : int32_t { dateGroup = 1, amountGroup, percentGroup, numberGroup, wordGroup };

icu::RegexPattern* compile(const icu::UnicodeString& source) {
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexPattern* compiled = icu::RegexPattern::compile(source, 0, where, status);
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    if (U_FAILURE(status) || !compiled)
        qFatal("A tokenizer expression does not compile (%s at offset %d).", u_errorName(status),
               where.offset);
    return compiled;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiSpace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// Whether a date with a month name may begin at `i`, which holds an ASCII
// letter: the letters there must spell a month or its abbreviation (in any
// letter case), followed by an optional full stop, white space and a digit.
// Words that merely start like a month ("made", "section", "may not") are
// thereby left to the word alternative. Anything beyond ASCII counts as
// possible: case-insensitive matching lets ſ or K stand in a month, and \s
// and \d take more than ASCII.
bool mayBeginMonthDate(QStringView text, qsizetype i) {
    constexpr qsizetype kLongestMonth = 9;
    qsizetype end = i;
    while (end < text.size() && isAsciiLetter(text[end].unicode()) && end - i <= kLongestMonth)
        ++end;
    const qsizetype length = end - i;
    if (length > kLongestMonth)
        return false;
    const auto isMonth = [&](std::u16string_view month) {
        if (qsizetype(month.size()) != length)
            return false;
        for (qsizetype k = 0; k < length; ++k)
            if ((text[i + k].unicode() | 0x20) != month[size_t(k)])
                return false;
        return true;
    };
    qsizetype at = end;
    if (at < text.size() && text[at] == u'.')
        ++at;
    if (at == text.size())
        return false;
    if (text[at].unicode() >= 0x80)
        return true;
    if (!isAsciiSpace(text[at].unicode()) ||
        !std::any_of(std::begin(kMonthSpellings), std::end(kMonthSpellings), isMonth))
        return false;
    while (at < text.size() && isAsciiSpace(text[at].unicode()))
        ++at;
    if (at == text.size())
        return false;
    const char16_t digit = text[at].unicode();
    return digit >= 0x80 || (digit >= u'0' && digit <= u'9');
}

// Whether a date, amount, percentage or number may begin at `i`: at a digit,
// a currency sign, "US", "EU" or "GB" of a currency code, or a month name
// followed by what a date needs. Anything beyond ASCII counts as possible,
// since \d takes every decimal digit.
bool mayBeginNumber(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
    if (c >= 0x80 || next >= 0x80 || (c >= u'0' && c <= u'9') || c == u'$')
        return true;
    if ((c == u'U' && next == u'S') || (c == u'E' && next == u'U') || (c == u'G' && next == u'B'))
        return true;
    return isAsciiLetter(c) && mayBeginMonthDate(text, i);
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The end of a plain number at `start` when the digits there can be nothing
// else: no date, amount, percentage, thousands group, decimals or ordinal
// can follow them. Returns `start` whenever the full expression must decide
// (anything beyond ASCII included).
qsizetype plainNumberEnd(QStringView text, qsizetype start) {
    qsizetype end = start;
    while (end < text.size() && isAsciiDigit(text[end].unicode()))
        ++end;
    if (end == start || end == text.size())
        return end;
    const char16_t after = text[end].unicode();
    const char16_t next = end + 1 < text.size() ? text[end + 1].unicode() : u' ';
    if (after >= 0x80 || isAsciiLetter(after) || after == u'-' || after == u'/' || after == u'%')
        return start;
    if (after == u',' || after == u'.')
        return next >= 0x80 || isAsciiDigit(next) ? start : end;
    if (!isAsciiSpace(after))
        return end;
    // After white space only a month, "of", a currency code, "dollars",
    // "percent" or "%" continue the token.
    qsizetype word = end;
    while (word < text.size() && isAsciiSpace(text[word].unicode()))
        ++word;
    if (word == text.size())
        return end;
    if (text[word].unicode() >= 0x80 || text[word] == u'%')
        return start;
    qsizetype wordEnd = word;
    while (wordEnd < text.size() && isAsciiLetter(text[wordEnd].unicode()))
        ++wordEnd;
    if (wordEnd < text.size() && text[wordEnd].unicode() >= 0x80)
        return start;
    const QStringView w = text.sliced(word, wordEnd - word);
    static constexpr std::u16string_view kContinuations[] = {u"of",  u"percent", u"dollars",
                                                             u"usd", u"eur",     u"gbp"};
    const auto is = [&](std::u16string_view s) {
        return w.compare(QStringView(s.data(), qsizetype(s.size())), Qt::CaseInsensitive) == 0;
    };
    if (std::any_of(std::begin(kContinuations), std::end(kContinuations), is) ||
        std::any_of(std::begin(kMonthSpellings), std::end(kMonthSpellings), is))
        return start;
    return end;
}

// ICU's backtracking stack (8 MB by default) runs out on runs of about
// 100,000 digits or spaces. Past that the match is tried in a window of this
// many code units, small enough that the stack always suffices; only a token
// longer than the window is cut at its edge.
constexpr qsizetype kFallbackWindow = 16384;

std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> made(pattern.matcher(status));
    if (U_FAILURE(status) || !made)
        throw std::bad_alloc();
    // Windows are cut for want of stack, not meaning: \b looks past them.
    made->useTransparentBounds(true);
    made->useAnchoringBounds(false);
    return made;
}

// Each thread keeps its own matchers: a matcher holds match state.
struct Matchers {
    std::unique_ptr<icu::RegexMatcher> full = makeMatcher(expression());
};

Matchers& matchers() {
    thread_local Matchers perThread;
    return perThread;
}

// The end of a window of at most `window` code units from `start` that does
// not split a surrogate pair.
qsizetype windowLimit(QStringView text, qsizetype start, qsizetype window) {
    qsizetype limit = std::min(text.size(), start + window);
    if (limit < text.size() && limit - 1 > start && text[limit - 1].isHighSurrogate() &&
        text[limit].isLowSurrogate())
        --limit;
    return limit;
}

// Matches at `start`, which is not white space, so the last alternative (any
// non-space character) always matches at least.
bool matchAt(icu::RegexMatcher& m, QStringView text, qsizetype start) {
    UErrorCode status = U_ZERO_ERROR;
    if (m.lookingAt(start, status))
        return true;
    for (qsizetype window = kFallbackWindow;; window = std::max<qsizetype>(window / 2, 2)) {
        if (status == U_MEMORY_ALLOCATION_ERROR)
            throw std::bad_alloc();
        status = U_ZERO_ERROR;
        m.region(start, windowLimit(text, start, window), status);
        if (m.lookingAt(status))
            return true;
        if (window == 2)
            return false;
    }
}

Token::Kind kindOfMatch(const icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    if (m.start64(dateGroup, status) >= 0)
        return Token::Kind::number(NumberKind::date);
    if (m.start64(amountGroup, status) >= 0)
        return Token::Kind::number(NumberKind::amount);
    if (m.start64(percentGroup, status) >= 0)
        return Token::Kind::number(NumberKind::percent);
    if (m.start64(numberGroup, status) >= 0)
        return Token::Kind::number(NumberKind::number);
    if (m.start64(wordGroup, status) >= 0)
        return Token::Kind::word();
    return Token::Kind::punctuation();
}

QString leadText(QStringView lead) {
    // Most leads are empty or one space: neither allocates.
    if (lead.isEmpty())
        return {};
    if (lead.size() == 1 && lead.front() == u' ')
        return QStringLiteral(" ");
    return lead.toString();
}

// Points a thread's matcher at a text for one call and detaches it again, so
// no matcher outlives the text it read.
class MatcherInput {
public:
    MatcherInput(icu::RegexMatcher& m, QStringView text) : m_(m) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&text_, reinterpret_cast<const UChar*>(text.utf16()), text.size(),
                         &status);
        if (U_FAILURE(status))
            throw std::bad_alloc();
        m_.reset(&text_);
    }
    ~MatcherInput() {
        static const icu::UnicodeString nothing;
        m_.reset(nothing);
        utext_close(&text_);
    }
    MatcherInput(const MatcherInput&) = delete;
    MatcherInput& operator=(const MatcherInput&) = delete;

private:
    icu::RegexMatcher& m_;
    UText text_ = UTEXT_INITIALIZER;
};

} // namespace

const icu::RegexPattern& expression() {
    static const std::unique_ptr<icu::RegexPattern> compiled(compile(pattern()));
    return *compiled;
}

void spans(QStringView text, std::vector<TokenSpan>& out) {
    out.clear();
    if (text.isEmpty())
        return;
    // The expression reads the text only when the scanner cannot tell, so it
    // is pointed at the text on first need (and compiled then, the first
    // time any thread needs it: ASCII text never does).
    Matchers* m = nullptr;
    std::optional<MatcherInput> full;
    qsizetype previousEnd = 0;
    for (;;) {
        // A match begins at the first character that is not white space: no
        // alternative begins with white space and the last takes any other.
        qsizetype start = previousEnd;
        while (start < text.size()) {
            const char16_t c = text[start].unicode();
            if (c < 0x80) {
                if (c != u' ' && (c < 0x09 || c > 0x0D))
                    break;
                ++start;
                continue;
            }
            qsizetype next = start;
            if (!text::isWhiteSpace(text::nextScalar(text, next)))
                break;
            start = next;
        }
        if (start == text.size())
            break;
        if (const std::optional<Scanned> scanned = scan(text, start)) {
            out.push_back({start, scanned->end, scanned->kind});
            previousEnd = scanned->end;
            continue;
        }
        qsizetype end = start;
        Token::Kind kind = Token::Kind::punctuation();
        UErrorCode status = U_ZERO_ERROR;
        if (!mayBeginNumber(text, start)) {
            // Neither a date, an amount, a percentage nor a number: a word or
            // a single character.
            end = matchWord(text, start);
            if (end > start)
                kind = Token::Kind::word();
            else
                text::nextScalar(text, end);
        } else if (const qsizetype plain = plainNumberEnd(text, start); plain > start) {
            end = plain;
            kind = Token::Kind::number(NumberKind::number);
        } else {
            if (!full) {
                m = &matchers();
                full.emplace(*m->full, text);
            }
            if (matchAt(*m->full, text, start)) {
                end = m->full->end64(status);
                kind = kindOfMatch(*m->full);
            }
        }
        // Never reached in practice; keeps the walk moving whatever ICU says.
        if (U_FAILURE(status) || end <= start) {
            end = start;
            text::nextScalar(text, end);
            kind = Token::Kind::punctuation();
        }
        out.push_back({start, end, kind});
        previousEnd = end;
    }
}

QList<Token> tokens(QStringView text) {
    std::vector<TokenSpan> found;
    spans(text, found);
    QList<Token> out;
    out.reserve(qsizetype(found.size()));
    qsizetype previousEnd = 0;
    for (const TokenSpan& t : found) {
        out.append(Token{text.sliced(t.start, t.end - t.start).toString(),
                         leadText(text.sliced(previousEnd, t.start - previousEnd)), t.kind});
        previousEnd = t.end;
    }
    return out;
}

} // namespace Tokenizer

namespace {

// The straight quote a typographic quote or prime folds to, or 0.
char16_t foldedQuote(char16_t c) {
    switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
        return u'\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
        return u'"';
    default:
        return 0;
    }
}

} // namespace

QString foldQuotes(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !foldedQuote(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    // A quote folds only when it is a character of its own: one that carries
    // a combining mark (or follows a prepended mark) is another character.
    QString folded = text;
    const QList<qsizetype> bounds = text::characterBoundaries(text);
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        if (bounds[i + 1] - bounds[i] != 1 || bounds[i] < first)
            continue;
        if (const char16_t straight = foldedQuote(text[bounds[i]].unicode()))
            folded[bounds[i]] = QChar(straight);
    }
    return folded;
}

QString comparisonKey(const Token& token, const CompareOptions& options) {
    if (options.ignorePunctuation && token.kind.isPunctuation())
        return {};
    QString key = foldQuotes(token.text);
    if (options.ignoreCase)
        key = text::lowercased(key);
    if (!options.ignoreWhitespace && !token.lead.isEmpty()) {
        QString lead = token.lead;
        lead.replace(QChar(0x00A0), QChar(u' '));
        key.prepend(lead);
    }
    return text::canonical(key);
}

} // namespace vellumet
