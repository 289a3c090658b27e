// Tokenizer::tokens and comparisonKey over a 20,000-paragraph document, the
// size the builder must tokenize once per side: plain prose, and prose dense
// with dates, amounts, percentages and typographic quotes. Counters: tokens
// per second and the tokens of the document.

#include "compare/Tokenizer.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

using namespace vellumet;

namespace {

constexpr int kParagraphs = 20'000;

// Builds the same document on each run: the seed is fixed, and the remainders of mt19937 do not
// depend on the standard library as its distributions would.
QStringList paragraphs(bool numeric) {
    static const char* const words[] = {
        "the",   "tenant",  "shall",   "pay", "rent",     "under", "this",  "lease",  "agreement",
        "and",   "notice",  "of",      "any", "change",   "to",    "terms", "within", "days",
        "after", "written", "request", "by",  "landlord", "or",    "its",   "agent",  "premises",
    };
    static const char* const figures[] = {
        "$1,200.50",      "March 3, 2024",
        "12.5%",          "2024-12-31",
        "USD 12 million", "3rd",
        "1,234",          "\u201Cquoted\u201D",
        "don\u2019t",     "(see clause 4.2)",
    };
    std::mt19937 rng(7);
    QStringList list;
    list.reserve(kParagraphs);
    for (int p = 0; p < kParagraphs; ++p) {
        QString text;
        // From 20 to 59 picks. A figure counts as one pick even where it holds several words, such
        // as "March 3, 2024".
        const int length = 20 + int(rng() % 40);
        for (int w = 0; w < length; ++w) {
            if (w)
                text += u' ';
            // About one pick in five is a figure. Plain prose skips this draw, so the two
            // documents differ in their words and lengths too. The figures hold curly quotes and
            // need UTF-8 decoding; the words are ASCII.
            if (numeric && rng() % 5 == 0)
                text += QString::fromUtf8(figures[rng() % std::size(figures)]);
            else
                text += QLatin1String(words[rng() % std::size(words)]);
        }
        text += u'.';
        list.append(text);
    }
    return list;
}

void tokenize(benchmark::State& state, const QStringList& document, bool withKeys) {
    const CompareOptions options;
    qsizetype count = 0;
    for (auto _ : state) {
        // Reset on each pass, so the count after the loop is that of one document.
        count = 0;
        for (const QString& paragraph : document) {
            const QList<Token> tokens = Tokenizer::tokens(paragraph);
            count += tokens.size();
            if (withKeys)
                for (const Token& t : tokens)
                    benchmark::DoNotOptimize(comparisonKey(t, options).size());
        }
    }
    state.counters["tokens"] = double(count);
    // The library multiplies the count by the iterations and divides by the time: 1,000,000 tokens
    // at 50 ms a pass show as 20 million per second.
    state.counters["rate"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv) {
    // Built once, outside the timed loops. Both variants run on the same two documents, so the
    // difference between tokens/ and tokensAndKeys/ is the cost of the keys.
    const QStringList prose = paragraphs(false);
    const QStringList figures = paragraphs(true);
    for (bool withKeys : {false, true}) {
        const std::string what = withKeys ? "tokensAndKeys/" : "tokens/";
        benchmark::RegisterBenchmark((what + "prose").c_str(), tokenize, prose, withKeys)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((what + "figures").c_str(), tokenize, figures, withKeys)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left over stops the program before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
