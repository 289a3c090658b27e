// The hand-written scanner against the tokenizer's expression: at every place
// of many generated texts where a token can begin, the scanner either leaves
// the decision to the expression or gives exactly its match and kind.

#include "TokenPrinters.h"
#include "compare/TokenScanner.h"
#include "compare/Tokenizer.h"
#include "text/Text.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <unicode/regex.h>

using namespace vellumet;

namespace {

struct Reference {
    qsizetype end;
    Token::Kind kind;
};

// The expression's match at every place of one text.
class Expression {
public:
    explicit Expression(const QString& text)
        : input_(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size())) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(Tokenizer::expression().matcher(input_, status));
        EXPECT_TRUE(U_SUCCESS(status));
    }

    Reference at(qsizetype start) {
        UErrorCode status = U_ZERO_ERROR;
        EXPECT_TRUE(matcher_->lookingAt(start, status));
        const Token::Kind kinds[] = {Token::Kind::number(NumberKind::date),
                                     Token::Kind::number(NumberKind::amount),
                                     Token::Kind::number(NumberKind::percent),
                                     Token::Kind::number(NumberKind::number), Token::Kind::word()};
        Reference r{matcher_->end64(status), Token::Kind::punctuation()};
        for (int32_t g = 1; g <= 5; ++g)
            if (matcher_->start64(g, status) >= 0) {
                r.kind = kinds[g - 1];
                break;
            }
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        return r;
    }

private:
    icu::UnicodeString input_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

struct Tally {
    qsizetype places = 0;
    qsizetype decided = 0;
};

// Compares the scanner with the expression at every place of `text` that is
// not white space and not inside a surrogate pair.
void compareEverywhere(const QString& text, Tally& tally) {
    Expression expression(text);
    for (qsizetype start = 0; start < text.size(); ++start) {
        if (text[start].isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate())
            continue;
        qsizetype next = start;
        if (text::isWhiteSpace(text::nextScalar(text, next)))
            continue;
        ++tally.places;
        const std::optional<Tokenizer::Scanned> scanned = Tokenizer::scan(text, start);
        if (!scanned)
            continue;
        ++tally.decided;
        const Reference expected = expression.at(start);
        ASSERT_EQ(scanned->end, expected.end) << "at " << start;
        ASSERT_EQ(scanned->kind, expected.kind) << "at " << start;
    }
}

QString pick(const QStringList& pieces, std::mt19937& random) {
    return pieces[std::uniform_int_distribution<qsizetype>(0, pieces.size() - 1)(random)];
}

// Pieces that begin, continue or break every alternative of the expression.
const QStringList& grammarPieces() {
    static const QStringList pieces =
        QString::fromUtf16(
            u"March|mar|Ma|ju|jan|JANUARY|Feb|APR|may|July|jul|jun|aug|AUGUST|sep|Sept|SEPTEMBER|"
            u"Oct|nov|Dec|made|section|Mayday|june.|seP|days|of|Of|OF|ofjan|st|ND|rd|Th|th|"
            u"3|12|123|2024|20241|0|05|1st|2nd|3RD|4th|, |,|.|-|/|%| |  |   |\n|\t|\u000B|\u000C|"
            u"\u001C|\u001F|$|$ |$  |USD |USD  |\u20AC "
            u"|USD|EUR|GBP|US|EU|GB|USDA|usd|Eur|dollars|Dollars|dollarsX|percent|"
            u"Percent|percents|k|K|m|M|kg|million|Million|billion|BILLION|thousand|thousands|"
            u"1,234|1,23|12,345,678|1234,567|,000|,00|.5|12.5|0.55|9.|1.2.3|12/31|14.03-24|"
            u"2024-12-31|2024-1-2|2024-123-1|5 June 2024|of  |5 of  May 2024|Augu|Decem|ber 5 "
            u"2024|March 3, 2024|3rd of March, 2024|"
            u"'|\u2019|_|x|q|(|)|;|\"|x_1|don't|O'Neil")
            .split(u'|') +
        QStringList{QString(QChar(0))};
    return pieces;
}

// Characters beyond ASCII that could take part in a token: no-break and other
// spaces, the long s and Kelvin sign (case folding), other digits, currency
// signs, marks, letters, ligatures, a zero-width space and lone surrogates.
const QStringList& foreignPieces() {
    static const QStringList pieces =
        QString::fromUtf16(u"\u00A0|\u2007|\u3000|\u0085|\u017F|\u212A|\uFB06|\u0663|\u0664|"
                           u"\u20AC|\u00A3|\u00A5|\u017Ft 5, "
                           u"2024|\u212A|\u0301|\u00E9|\u0130|\u65E5|\u200B|\u200D|"
                           u"\U0001F600|\u2028|\u00AA|\u216B")
            .split(u'|') +
        QStringList{QString(QChar(0xD800)), QString(QChar(0xDC00))};
    return pieces;
}

// Legal text as long documents hold it: dates, amounts, percentages and
// section numbers among words.
QString legalSentence(std::mt19937& random) {
    const auto in = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const QStringList months = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
    const QString month = pick(months, random);
    const QString date =
        QStringList{QString("%1 %2, %3").arg(month).arg(in(1, 31)).arg(in(2000, 2030)),
                    QString("%1-%2-%3")
                        .arg(in(2000, 2030))
                        .arg(in(1, 12), 2, 10, QChar('0'))
                        .arg(in(1, 28), 2, 10, QChar('0')),
                    QString("%1 %2 %3").arg(in(1, 31)).arg(month).arg(in(2000, 2030))}[in(0, 2)];
    QString amount = QLocale(QLocale::English).toString(in(100, 50000000));
    if (in(0, 1))
        amount += QString(".%1").arg(in(0, 99), 2, 10, QChar('0'));
    amount = pick({"$", "$", "EUR ", "USD ", "GBP "}, random) + amount;
    const QString percent = in(0, 2)
                                ? QString("%1.%2%").arg(in(0, 25)).arg(in(0, 99), 2, 10, QChar('0'))
                                : QString("%1 percent").arg(in(1, 90));
    const QString section =
        QString("%1.%2").arg(in(1, 24)).arg(in(1, 12)) + (in(0, 2) ? "" : "(b)");
    return QString(
               "The fee payable under Section %1 shall be %2, plus interest at %3 per annum from "
               "%4 until paid in full; \"Losses\" means the Deliverables within %5 days.")
        .arg(section, amount, percent, date)
        .arg(in(2, 120));
}

} // namespace

// Texts made of grammar pieces, then the same with characters beyond ASCII
// mixed in: the scanner must match the expression wherever it decides.
TEST(TokenScanner, AgreesWithTheExpressionEverywhere) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> length(1, 16);
    std::uniform_int_distribution<int> percent(0, 99);
    Tally ascii;
    Tally mixed;
    // Where folding or other characters decide, the scanner must not guess.
    for (const char16_t* text :
         {u"Augu\u017Ft 5, 2024", u"Septembe\u0280 5 2024", u"5 of\u00A0June 2024",
          u"Mar\u00A05, 2024", u"5 Ma\uFB06 2024", u"5\u00A0percent", u"$\u00A05", u"5 \u212A",
          u"5 dollars\u0301", u"3\u0663 June 2024", u"USD\u20075", u"5 \u017Fth"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        compareEverywhere(QString::fromUtf16(text), mixed);
        if (HasFatalFailure())
            return;
    }
    for (int i = 0; i < 6000; ++i) {
        const bool foreign = i % 2 == 1;
        QString text;
        for (int n = length(random); n > 0; --n)
            text += foreign && percent(random) < 20 ? pick(foreignPieces(), random)
                                                    : pick(grammarPieces(), random);
        SCOPED_TRACE(QString(text).replace(QChar(0), QStringLiteral("\\0")).toStdString());
        compareEverywhere(text, foreign ? mixed : ascii);
        if (HasFatalFailure())
            return;
    }
    // The scanner decides nearly every place of ASCII text, and still most
    // places of text with other characters about.
    EXPECT_GT(double(ascii.decided), 0.98 * double(ascii.places));
    EXPECT_GT(double(mixed.decided), 0.6 * double(mixed.places));
}

// Random characters drawn from what the number alternatives are made of, so
// that runs of digits, separators, spaces and scale letters meet in every
// order.
TEST(TokenScanner, AgreesWithTheExpressionOnCharacterSoup) {
    const QString alphabet = QString::fromUtf16(
        u"0123456789,.-/%$$   \t\nstndrhofkmMKUSDEURGBPdolarpcenJjaybiu_'\u00A0\u0663");
    std::mt19937 random(7);
    std::uniform_int_distribution<qsizetype> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    Tally tally;
    for (int i = 0; i < 6000; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += alphabet[letter(random)];
        SCOPED_TRACE(text.toStdString());
        compareEverywhere(text, tally);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(double(tally.decided), 0.8 * double(tally.places));
}

TEST(TokenScanner, AgreesWithTheExpressionOnLegalText) {
    std::mt19937 random(1);
    Tally tally;
    for (int i = 0; i < 1500; ++i) {
        const QString text = legalSentence(random);
        SCOPED_TRACE(text.toStdString());
        compareEverywhere(text, tally);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(tally.decided, tally.places);
}

// Past the scan limit the expression decides: a run of spaces or digits
// that long is left to it.
TEST(TokenScanner, LeavesLongRunsToTheExpression) {
    EXPECT_FALSE(Tokenizer::scan(QString("5") + QString(5000, ' ') + "June 2024", 0));
    EXPECT_FALSE(Tokenizer::scan(QString(5000, '7') + "%", 0));
    const auto shortRun = Tokenizer::scan(QString("5") + QString(10, ' ') + "June 2024", 0);
    ASSERT_TRUE(shortRun);
    EXPECT_EQ(shortRun->kind, Token::Kind::number(NumberKind::date));
}
