#include "text/Text.h"

#include "text/TextEncoding.h"
#include "text/UTF8.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

namespace vellumet::text {

namespace {

// Code units below U+0300 are never combined with their neighbours (except
// CR LF), are always in NFC and begin no multi-scalar sequence: a text made
// only of them takes the fast paths.
constexpr char16_t kFirstCombiningUnit = 0x0300;

const UChar* icu(QStringView s) {
    return reinterpret_cast<const UChar*>(s.utf16());
}

bool belowCombining(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= kFirstCombiningUnit)
            return false;
    return true;
}

// A scalar that continues the grapheme cluster before it.
bool extendsCluster(char32_t c) {
    const auto gcb = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

icu::BreakIterator* characterIterator() {
    // A break iterator is stateful, so each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

template <typename Visit> void forEachBoundary(QStringView s, Visit visit) {
    if (belowCombining(s)) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (i > 0 && s[i] == u'\n' && s[i - 1] == u'\r')
                continue;
            visit(i);
        }
        return;
    }
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUChars(nullptr, icu(s), s.size(), &status);
    if (!it || U_FAILURE(status)) {
        utext_close(ut);
        for (qsizetype i = 0; i < s.size(); ++i)
            visit(i);
        return;
    }
    it->setText(ut, status);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE && b < s.size(); b = it->next())
        visit(qsizetype(b));
    // Detach the iterator from the text before the text goes away.
    static const icu::UnicodeString kNothing;
    it->setText(kNothing);
    utext_close(ut);
}

template <typename Mapper> QString mapCase(QStringView s, Mapper mapper) {
    if (s.isEmpty())
        return {};
    QString out(s.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = mapper(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), icu(s),
                       int32_t(s.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(n);
        status = U_ZERO_ERROR;
        n = mapper(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), icu(s),
                   int32_t(s.size()), "", &status);
    }
    if (U_FAILURE(status))
        return s.toString();
    out.resize(n);
    return out;
}

template <typename Pred> QStringView trimmed(QStringView s, Pred pred) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end) {
        qsizetype i = begin;
        if (!pred(nextScalar(s, i)))
            break;
        begin = i;
    }
    while (end > begin) {
        qsizetype start = end - 1;
        if (start > begin && s[start].isLowSurrogate() && s[start - 1].isHighSurrogate())
            --start;
        qsizetype i = start;
        if (!pred(nextScalar(s, i)))
            break;
        end = start;
    }
    return s.sliced(begin, end - begin);
}

// Walks the words of a text: calls visit(begin, end) for each maximal run of
// characters that are not white space. ASCII is told apart without a
// property look-up, and only a unit that may combine is asked whether it
// extends the white-space character before it.
template <typename Visit> void forEachWord(QStringView s, Visit visit) {
    const char16_t* units = s.utf16();
    const qsizetype size = s.size();
    qsizetype i = 0;
    qsizetype wordStart = -1;
    while (i < size) {
        const qsizetype at = i;
        const char16_t unit = units[i];
        bool white;
        if (unit < 0x80) {
            white = unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
            ++i;
        } else {
            white = isWhiteSpace(nextScalar(s, i));
        }
        if (white) {
            if (wordStart >= 0) {
                visit(wordStart, at);
                wordStart = -1;
            }
            // Marks after a white-space character belong to it.
            while (i < size && units[i] >= kFirstCombiningUnit) {
                qsizetype j = i;
                if (!extendsCluster(nextScalar(s, j)))
                    break;
                i = j;
            }
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    if (wordStart >= 0)
        visit(wordStart, size);
}

} // namespace

char32_t nextScalar(QStringView s, qsizetype& i) {
    const char16_t c = s[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(c) && i < s.size() && s[i].isLowSurrogate()) {
        const char32_t scalar = QChar::surrogateToUcs4(c, s[i].unicode());
        ++i;
        return scalar;
    }
    return c;
}

char32_t firstScalar(QStringView s) {
    if (s.isEmpty())
        return 0;
    qsizetype i = 0;
    return nextScalar(s, i);
}

char32_t lastScalar(QStringView s) {
    if (s.isEmpty())
        return 0;
    qsizetype i = s.size() - 1;
    if (i > 0 && s[i].isLowSurrogate() && s[i - 1].isHighSurrogate())
        --i;
    return nextScalar(s, i);
}

bool isSpaceOrTab(char32_t c) {
    return c == u'\t' || c == u' ' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isWhiteSpace(char32_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(UChar32(c));
}

bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

bool isLowercase(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_LOWERCASE);
}

bool isNumeric(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigit(char32_t c) {
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isCurrencySymbol(char32_t c) {
    return u_charType(UChar32(c)) == U_CURRENCY_SYMBOL;
}

bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK) != 0;
}

bool isLetterOrNumber(char32_t c) {
    return isAlphabetic(c) || isNumeric(c);
}

bool isBidiControl(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_BIDI_CONTROL);
}

namespace {

// The NFC form of a text, or none when the text is already in NFC (or cannot
// be normalised, in which case it stands for itself).
std::optional<QString> normalizedIfChanged(QStringView s) {
    if (belowCombining(s))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString source(false, icu(s), int32_t(s.size()));
    const int32_t normalPrefix = nfc->spanQuickCheckYes(source, status);
    if (U_FAILURE(status) || normalPrefix == source.length())
        return std::nullopt;
    icu::UnicodeString normal = source.tempSubString(0, normalPrefix);
    nfc->normalizeSecondAndAppend(normal, source.tempSubString(normalPrefix), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(normal.getBuffer()), normal.length());
}

} // namespace

QString canonical(QStringView s) {
    std::optional<QString> normal = normalizedIfChanged(s);
    return normal ? std::move(*normal) : s.toString();
}

QString canonical(const QString& s) {
    std::optional<QString> normal = normalizedIfChanged(s);
    return normal ? std::move(*normal) : s;
}

bool canonicallyEqual(QStringView a, QStringView b) {
    if (a == b)
        return true;
    if (belowCombining(a) && belowCombining(b))
        return false;
    return canonical(a) == canonical(b);
}

QStringView trimmedSpacesAndTabs(QStringView s) {
    return trimmed(s, isSpaceOrTab);
}
QString trimSpacesAndTabs(QStringView s) {
    return trimmedSpacesAndTabs(s).toString();
}

QStringView trimmedWhitespaceAndNewlines(QStringView s) {
    return trimmed(s, isWhiteSpace);
}
QString trimWhitespaceAndNewlines(QStringView s) {
    return trimmedWhitespaceAndNewlines(s).toString();
}

QStringList splitOnWhitespace(QStringView s) {
    QStringList words;
    forEachWord(s, [&](qsizetype b, qsizetype e) { words.append(s.sliced(b, e - b).toString()); });
    return words;
}

// The same count as forEachWord gives, kept apart from it because documents
// count the words of every paragraph: ASCII is counted without a branch per
// unit, a word beginning wherever a unit that is not white space follows
// one that is.
qsizetype countWords(QStringView s) {
    const char16_t* units = s.utf16();
    const qsizetype size = s.size();
    qsizetype words = 0;
    bool inWord = false;
    bool afterWhite = false; // the last scalar was white space or a mark it kept
    qsizetype i = 0;
    while (i < size) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            const bool white = unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
            words += qsizetype(!inWord & !white);
            inWord = !white;
            afterWhite = white;
            ++i;
            continue;
        }
        const char32_t c = nextScalar(s, i);
        // Marks after a white-space character belong to it.
        if (afterWhite && unit >= kFirstCombiningUnit && extendsCluster(c))
            continue;
        const bool white = isWhiteSpace(c);
        words += qsizetype(!inWord & !white);
        inWord = !white;
        afterWhite = white;
    }
    return words;
}

qsizetype characterCount(QStringView s) {
    qsizetype n = 0;
    forEachBoundary(s, [&](qsizetype) { ++n; });
    return n;
}

QString characterPrefix(QStringView s, qsizetype n) {
    if (n <= 0)
        return {};
    qsizetype seen = 0;
    qsizetype cut = s.size();
    forEachBoundary(s, [&](qsizetype b) {
        if (seen == n && cut == s.size())
            cut = b;
        ++seen;
    });
    return s.first(cut).toString();
}

QList<qsizetype> characterBoundaries(QStringView s) {
    QList<qsizetype> bounds;
    forEachBoundary(s, [&](qsizetype b) { bounds.append(b); });
    bounds.append(s.size());
    return bounds;
}

QList<CharacterRun> wordRuns(QStringView s, const QList<qsizetype>& bounds) {
    QList<CharacterRun> runs;
    const qsizetype count = bounds.size() - 1;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= count; ++i) {
        const bool white = i == count || isWhiteSpace(firstScalar(s.sliced(bounds[i])));
        if (!white && start < 0)
            start = i;
        if (!white || start < 0)
            continue;
        runs.append(CharacterRun{.first = start, .end = i});
        start = -1;
    }
    return runs;
}

QString lowercased(QStringView s) {
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        QString out = s.toString();
        for (QChar& c : out)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return out;
    }
    return mapCase(s, u_strToLower);
}

QString uppercased(QStringView s) {
    return mapCase(s, u_strToUpper);
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes UTF-8, replacing each maximal ill-formed subsequence by U+FFFD;
// counts what it met beyond ASCII into `tally`. Every byte gives at most one
// UTF-16 unit, so the units are written straight into a string of the
// bytes' length, cut to what was written; ASCII goes eight bytes at a time.
QString decodeUTF8(QByteArrayView bytes, UTF8Tally& tally) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    QString out(n, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* w = begin;
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen ASCII bytes at a time, widened to sixteen units at once.
        while (i + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(chunk) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(chunk, zero));
            w += 16;
            i += 16;
        }
#endif
        while (i + 8 <= n) {
            quint64 chunk;
            std::memcpy(&chunk, p + i, sizeof chunk);
            if (chunk & kHighBits)
                break;
            for (int k = 0; k < 8; ++k)
                w[k] = char16_t(p[i + k]);
            w += 8;
            i += 8;
        }
        if (i == n)
            break;
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            *w++ = char16_t(b0);
            ++i;
            continue;
        }
        const UTF8Sequence sequence = utf8Sequence(p, i, n);
        i += sequence.length;
        if (!sequence.wellFormed) {
            *w++ = kReplacement;
            ++tally.illFormed;
            continue;
        }
        ++tally.multiByte;
        if (sequence.scalar >= 0x10000) {
            *w++ = QChar::highSurrogate(sequence.scalar);
            *w++ = QChar::lowSurrogate(sequence.scalar);
        } else {
            *w++ = char16_t(sequence.scalar);
        }
    }
    out.truncate(w - begin);
    return out;
}

} // namespace

QString utf8String(QByteArrayView bytes) {
    UTF8Tally tally;
    return decodeUTF8(bytes, tally);
}

QString utf8String(QByteArrayView bytes, UTF8Tally& tally) {
    return decodeUTF8(bytes, tally);
}

std::optional<QString> strictUTF8String(QByteArrayView bytes) {
    UTF8Tally tally;
    QString s = decodeUTF8(bytes, tally);
    if (tally.illFormed > 0)
        return std::nullopt;
    return s;
}

} // namespace vellumet::text
