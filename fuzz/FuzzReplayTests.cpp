// Replays the committed corpus and every kept crash input through the fuzz
// entries, in the ordinary test build, so what fuzzing once found stays fixed.

#include "FuzzEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vellumet::Fuzz {

void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

} // namespace vellumet::Fuzz

using namespace vellumet;

namespace {

class Replay : public testing::TestWithParam<Fuzz::Target> {};

// The inputs of a target in one folder under fuzz/, in name order.
QFileInfoList inputs(const char* folder, const char* target) {
    const QDir dir(QStringLiteral(VELLUMET_FUZZ_DIR "/") + QLatin1StringView(folder) + u'/' +
                   QLatin1StringView(target));
    return dir.entryInfoList(QDir::Files, QDir::Name);
}

} // namespace

TEST_P(Replay, CorpusAndRegressionsPass) {
    const Fuzz::Target& target = GetParam();
    const QFileInfoList corpus = inputs("corpus", target.name);
    EXPECT_FALSE(corpus.isEmpty()) << "no corpus for " << target.name;
    for (const QFileInfoList& files : {corpus, inputs("regressions", target.name)}) {
        for (const QFileInfo& info : files) {
            QFile file(info.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
            const Fuzz::Problem problem = target.run(file.readAll());
            EXPECT_FALSE(problem) << info.filePath().toStdString() << ": " << *problem;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay,
                         testing::ValuesIn(Fuzz::targets().begin(), Fuzz::targets().end()),
                         [](const testing::TestParamInfo<Fuzz::Target>& info) {
                             return std::string(info.param.name);
                         });
