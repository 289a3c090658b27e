/*
 * Drives the application model through its setters and checks what can be seen from outside: which
 * signals fire and how often, what reaches a settings file, and what the queries and sentences
 * answer. Each fixture test has its own temporary settings file, and its models get their services
 * through injected seams, so the tests decide what the availability probe answers. Models made in
 * one test share that file, so a second model can show what the first one kept. The availability
 * test also replaces the probe runner with a queue it finishes by hand, so every step between
 * asking and answering can be checked. The last test needs no model and checks the mapping from
 * availability to sentence directly.
 */
#include "ModelFakes.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "models/SummaryReason.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

// A summary task that only records that it was cancelled.
struct RecordingTask final : SummaryTask {
    bool cancelled = false;
    // Sets a flag and nothing else, so a test that keeps its own pointer can tell afterwards
    // whether the model cancelled the task.
    void cancel() override { cancelled = true; }
};

// GoogleTest builds a new fixture for each test, so every test starts with no settings file and
// with the availability below.
class AppModelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order. The path is only a name here; no file exists until something writes one.
    QString iniPath = dir.filePath("settings.ini");
    AIAvailability availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);

    // Every call makes a new defaults object and a new runner. Two models from the same test
    // therefore have only the file in common, and what the second one knows of the first has gone
    // through that file.
    Seams seams() {
        Seams s;
        // Captures the fixture and not the value, so a test can assign availability later and the
        // next read answers with the new one.
        s.services.availability = [this](const std::optional<QUrl>&) { return availability; };
        s.defaults = std::make_shared<IniUserDefaults>(iniPath);
        s.runner = std::make_shared<QueuedRunner>();
        return s;
    }
    std::unique_ptr<AppModel> model(bool persist) {
        return std::make_unique<AppModel>(persist, seams());
    }
    // Opens the file through its own QSettings, apart from the model's defaults object, so a test
    // checks what was stored and not what the model remembers.
    QVariant stored(const QString& key) {
        return QSettings(iniPath, QSettings::IniFormat).value(key);
    }
    void store(const QString& key, const QVariant& value) {
        // The temporary ends with the statement, and QSettings syncs in its destructor, so the
        // value is stored before the test goes on to build a model.
        QSettings(iniPath, QSettings::IniFormat).setValue(key, value);
    }
};

// The text is the same for every document; only the name tells two of them apart. Each call
// allocates a new object, so two calls never give equal pointers.
DocumentRef document(const QString& name) {
    return std::make_shared<const ExtractedDocument>(ExtractedDocument::plainText("text", name));
}

// Everything but the date is empty. Two calls with one date give comparisons alike in content and
// differing only in identity, which the serial test relies on.
ComparisonRef comparisonAt(const QDateTime& date) {
    return std::make_shared<const Comparison>(ExtractedDocument{}, ExtractedDocument{},
                                              CompareOptions{}, QList<Row>{}, QList<Change>{},
                                              date);
}

} // namespace

// Holds two kinds of setter apart. Values such as the mode, search, options and the whole URL map
// signal only on a change, while documents, comparisons and single URL entries signal on every
// write, even when nothing differs.
TEST_F(AppModelTest, NotifyRules) {
    struct Case {
        const char* name;
        const char* signal;
        std::function<void(AppModel&)> write;
        int expected;
    };
    // Takes the options by value, so the model's own are untouched and the result differs from
    // them in exactly one member.
    const auto flipped = [](CompareOptions o) {
        o.ignoreCase = !o.ignoreCase;
        return o;
    };
    const DocumentRef doc = document("a.txt");
    const QUrl url = QUrl::fromLocalFile("/tmp/a.txt");
    const std::vector<Case> cases = {
        {"equal mode", SIGNAL(modeChanged()), [](AppModel& m) { m.setMode(ViewMode::sideBySide); },
         0},
        {"other mode", SIGNAL(modeChanged()), [](AppModel& m) { m.setMode(ViewMode::inline_); }, 1},
        {"equal search", SIGNAL(searchChanged()), [](AppModel& m) { m.setSearch(""); }, 0},
        {"other search twice", SIGNAL(searchChanged()),
         [](AppModel& m) {
             // The first write changes the search and signals; the second finds it equal and stays
             // silent, so two writes count 1.
             m.setSearch("fee");
             m.setSearch("fee");
         },
         1},
        {"equal selection", SIGNAL(selectedChanged()), [](AppModel& m) { m.setSelected({}); }, 0},
        {"equal compare mode", SIGNAL(compareModeChanged()),
         [](AppModel& m) { m.setCompareMode(CompareMode::documents); }, 0},
        {"same document twice", SIGNAL(originalChanged()),
         [&](AppModel& m) {
             // The same pointer is written twice and both writes signal, so the count is 2. A
             // document is not compared with the one already held.
             m.setOriginal(doc);
             m.setOriginal(doc);
         },
         2},
        {"none comparison over none", SIGNAL(comparisonChanged()),
         [](AppModel& m) { m.setComparison(nullptr); }, 1},
        {"equal redline", SIGNAL(redlineChanged()), [](AppModel& m) { m.setRedline({}); }, 0},
        {"equal options", SIGNAL(optionsChanged()),
         [](AppModel& m) { m.setOptions(CompareOptions{}); }, 0},
        {"one option flipped", SIGNAL(optionsChanged()),
         [&](AppModel& m) { m.setOptions(flipped(m.options())); }, 1},
        {"equal url map", SIGNAL(urlsChanged()), [](AppModel& m) { m.setURLs({}); }, 0},
        {"url entry in place, twice the same", SIGNAL(urlsChanged()),
         [&](AppModel& m) {
             // Writing one entry counts 2 even though the second write changes nothing, unlike
             // setting the whole map to an equal one, which counts 0.
             m.setURL(Side::original, url);
             m.setURL(Side::original, url);
         },
         2},
        {"absent url entry removed in place", SIGNAL(urlsChanged()),
         [](AppModel& m) { m.setURL(Side::revised, std::nullopt); }, 1},
        {"equal summaryAI", SIGNAL(summaryAIChanged()),
         [](AppModel& m) { m.summaryModel()->setSummaryAI(true); }, 0},
        {"equal error", SIGNAL(errorChanged()), [](AppModel& m) { m.setError({}); }, 0},
        {"model server, then the same with spaces", SIGNAL(modelServerChanged()),
         [](AppModel& m) {
             // The spaces are dropped before the comparison with the current server, so the second
             // write is an equal one and the count stays at 1.
             m.summaryModel()->setModelServer("http://127.0.0.1:8080");
             m.summaryModel()->setModelServer(" http://127.0.0.1:8080 ");
         },
         1},
        {"refused model server", SIGNAL(modelServerChanged()),
         [](AppModel& m) { m.summaryModel()->setModelServer("http://10.0.0.2:8080"); }, 0},
        {"mode-aware queries follow a spreadsheet", SIGNAL(documentStateChanged()),
         [](AppModel& m) { m.sheets()->setRevised(std::make_shared<const Workbook>()); }, 1},
    };
    // Rows are collected as text and compared once at the end, so a failure shows every row that
    // differs and not just the first.
    QStringList got, want;
    for (const Case& c : cases) {
        // A new model for each row: the "equal" rows write the default values and would count a
        // change if an earlier row had left something else behind.
        auto m = model(false);
        // The summary's signals are its model's.
        QObject* sender = m.get();
        // SIGNAL() puts a code character before the signature, and indexOfSignal wants the bare
        // signature, hence the + 1. A negative index means the application model has no such
        // signal, so the spy must listen to the summary model instead.
        if (m->metaObject()->indexOfSignal(c.signal + 1) < 0)
            sender = m->summaryModel();
        // Attached after construction and before the write, so only signals caused by the write
        // are counted.
        QSignalSpy spy(sender, c.signal);
        c.write(*m);
        got << QStringLiteral("%1: %2").arg(c.name).arg(spy.count());
        want << QStringLiteral("%1: %2").arg(c.name).arg(c.expected);
    }
    EXPECT_EQ(got.join('\n').toStdString(), want.join('\n').toStdString());
}

TEST_F(AppModelTest, SettingsPersistInTheIniFile) {
    {
        // The inner block destroys this model before the next one is built, so the values checked
        // at the end come from the file.
        auto m = model(true);
        EXPECT_TRUE(m->summaryModel()->summaryAI());
        EXPECT_EQ(m->options(), CompareOptions{});
        EXPECT_FALSE(QFile::exists(iniPath)) << "construction writes nothing";

        // Written on every write, even unchanged.
        m->summaryModel()->setSummaryAI(true);
        // Compared as text, since the INI format keeps a Boolean as the word "true".
        EXPECT_EQ(stored(kSummaryAIKey).toString(), "true");
        m->summaryModel()->setSummaryAI(false);

        m->setOptions(CompareOptions{.ignoreCase = true, .detectMoves = false});
        m->summaryModel()->setModelServer("http://localhost:11434");
        m->summaryModel()->setModelServer("http://example.com"); // refused: not kept
    }
    // The refused address left the accepted one in place: the file still holds the localhost
    // address written just before it.
    EXPECT_EQ(stored(kModelServerKey).toString(), "http://localhost:11434");
    auto again = model(true);
    EXPECT_FALSE(again->summaryModel()->summaryAI());
    EXPECT_EQ(again->options(), (CompareOptions{.ignoreCase = true, .detectMoves = false}));
    EXPECT_EQ(again->summaryModel()->modelServer(), "http://localhost:11434");
    EXPECT_EQ(again->summaryModel()->modelServerAddress(), QUrl("http://localhost:11434"));
}

// Writes the file by hand instead of through store(), so QSettings has to parse the value from
// text. Keys under [General] are read without a group prefix, which is why the plain key finds it.
TEST_F(AppModelTest, ABooleanReadsBackFromItsText) {
    // What another process finds in the file: the text, not a Boolean.
    QFile file(iniPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nsummaryAI=false\n");
    // QFile buffers its writes; closing it puts the text on disk before the model opens the same
    // path.
    file.close();
    EXPECT_FALSE(model(true)->summaryModel()->summaryAI());
}

TEST_F(AppModelTest, UnreadableSettingsGiveTheDefaults) {
    store(kSummaryAIKey, "maybe");
    // The object names only ignoreCase. It is not merged over the defaults: the options come out
    // equal to a default CompareOptions, as if nothing had been stored.
    store(kCompareOptionsKey, QByteArray(R"({"ignoreCase":true})"));
    auto m = model(true);
    EXPECT_TRUE(m->summaryModel()->summaryAI());
    EXPECT_EQ(m->options(), CompareOptions{});
    // Left as it was until an option changes.
    EXPECT_EQ(stored(kCompareOptionsKey).toByteArray(), R"({"ignoreCase":true})");
}

// Checks both directions: the first half that setters leave no file behind, the second that values
// already in the file are passed over.
TEST_F(AppModelTest, WithoutPersistNothingIsReadOrWritten) {
    {
        auto m = model(false);
        m->summaryModel()->setSummaryAI(false);
        m->setOptions(CompareOptions{.ignoreCase = true});
        m->sheets()->setOptions(SheetCompareOptions{.tolerance = 0.5});
    }
    EXPECT_FALSE(QFile::exists(iniPath));

    store(kSummaryAIKey, false);
    // Encoded in full, so the defaults found below come from persistence being off and not from
    // unreadable data, as in the test before.
    store(kCompareOptionsKey, encodedJSON(CompareOptions{.ignoreCase = true}));
    auto m = model(false);
    EXPECT_TRUE(m->summaryModel()->summaryAI());
    EXPECT_EQ(m->options(), CompareOptions{});
}

TEST_F(AppModelTest, EveryNewComparisonResetsTheSummaryEvenAtTheSameMillisecond) {
    auto m = model(false);
    // One timestamp for both comparisons, so the date cannot be what tells them apart.
    const QDateTime now = QDateTime::currentDateTime();
    const ComparisonRef first = comparisonAt(now);
    const ComparisonRef second = comparisonAt(now);
    const SummaryPoints points = QList<SummaryPoint>{{.text = "Fee 10 → 12", .changes = {0}}};

    // Each row: what is written, then whether the summary survived.
    QStringList got;
    // Each call gives the model a summary and a running task before it writes, so a reset is
    // visible whatever the previous row did. The serial is read just before the write, so "new"
    // means that this write moved it.
    const auto write = [&](const char* what, const ComparisonRef& c) {
        m->summaryModel()->setSummary(points);
        m->summaryModel()->setSummaryProblem(QStringLiteral("Try again"));
        auto task = std::make_shared<RecordingTask>();
        m->summaryModel()->setSummaryTask(task);
        const quint64 before = m->comparisonSerial();
        m->setComparison(c);
        got << QStringLiteral("%1: %2%3, serial %4")
                   .arg(what, m->summaryModel()->summary() ? "kept" : "reset",
                        task->cancelled ? " cancelled" : "",
                        m->comparisonSerial() == before ? "same" : "new");
    };
    // The rows share one model and depend on their order: each starts from the comparison the row
    // before left. Writing none over none keeps the summary and the serial, although the same
    // write does emit comparisonChanged, as NotifyRules shows.
    write("none over none", nullptr);
    write("first", first);
    write("same again", first);
    write("second, equal date", second);
    write("none", nullptr);
    EXPECT_EQ(got.join('\n').toStdString(), "none over none: kept, serial same\n"
                                            "first: reset cancelled, serial new\n"
                                            "same again: kept, serial same\n"
                                            "second, equal date: reset cancelled, serial new\n"
                                            "none: reset cancelled, serial new");
}

// The availability is read on a worker, never on the model's thread: one
// read at a time, its answer standing for a moment, a new server read anew.
TEST_F(AppModelTest, TheAvailabilityIsReadOffTheThreadOneReadAtATime) {
    // A queue separate from the model's other work, so pending() counts availability reads alone.
    // A read counts as pending until finish() completes it.
    auto probes = std::make_shared<QueuedRunner>();
    Seams s = seams();
    s.probes = probes;
    // Far longer than the test can run, so an answer never expires here and a new read can only
    // come from the steps below.
    s.availabilityStands = std::chrono::hours(1);
    AppModel m(false, s);
    // Nothing answered yet: what is known without asking, no server named.
    EXPECT_EQ(m.summaryModel()->aiStatus(),
              AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff));
    EXPECT_EQ(probes->pending(), 1u);
    QSignalSpy status(m.summaryModel(), &SummaryModel::aiStatusChanged);

    // Asks while a read runs get one more read after it, which may see what
    // the running one began too early to see.
    m.summaryModel()->resetSummary();
    // Two asks while one read is running do not queue two more. The count stays 1 until that read
    // finishes, and then a single follow-up read takes its place.
    m.summaryModel()->readAIStatus();
    EXPECT_EQ(probes->pending(), 1u);
    probes->finish(0);
    EXPECT_EQ(m.summaryModel()->aiStatus(), availability);
    EXPECT_EQ(probes->pending(), 1u);
    probes->finish(0);
    EXPECT_EQ(probes->pending(), 0u);
    // Two reads finished but both gave the same answer, so only the change from the initial status
    // to the first answer signalled.
    EXPECT_EQ(status.count(), 1);

    // Changed behind the model's back. The reset that follows asks for no read, so the model keeps
    // the old answer until a new server forces one.
    availability = AIAvailability::available();
    m.summaryModel()->resetSummary(); // the answer still stands
    EXPECT_EQ(probes->pending(), 0u);

    // A new server is read anew, and an answer about the one before is
    // dropped for a read of the new one.
    m.summaryModel()->setModelServer("http://127.0.0.1:8080");
    ASSERT_EQ(probes->pending(), 1u);
    // Arrives while the read for port 8080 is still pending. When that read finishes, its answer
    // is dropped: the signal count stays 1 and one read for port 9090 is queued, whose answer
    // brings the count to 2.
    m.summaryModel()->setModelServer("http://127.0.0.1:9090");
    probes->finish(0);
    EXPECT_EQ(status.count(), 1);
    ASSERT_EQ(probes->pending(), 1u);
    probes->finish(0);
    EXPECT_TRUE(m.summaryModel()->aiStatus().isAvailable());
    EXPECT_EQ(status.count(), 2);
}

TEST_F(AppModelTest, TheModelServerNamedAndItsSentences) {
    // Must come before the model is built, which takes the stored server at construction.
    store(kModelServerKey, "http://127.0.0.1:8080");
    auto m = model(true);
    // Named and not answered yet: not ready, and the sentences name it.
    EXPECT_EQ(m->summaryModel()->aiStatus(),
              AIAvailability::unavailable(AIUnavailableReason::modelNotReady));
    EXPECT_EQ(m->summaryModel()->aiReason(),
              "The on-device model server at 127.0.0.1:8080 isn’t answering.");

    // The variable overrides the stored server, and the model that already exists follows it at
    // once, in both the address and the sentence.
    qputenv(ModelServer::environmentVariable, "http://localhost:11434/");
    EXPECT_EQ(SummaryModel::modelServerFromEnvironment(), "http://localhost:11434/");
    EXPECT_EQ(m->summaryModel()->modelServerAddress(), QUrl("http://localhost:11434/"));
    EXPECT_EQ(m->summaryModel()->aiReason(),
              "The on-device model server at localhost:11434 isn’t answering.");
    qputenv(ModelServer::environmentVariable, "http://192.0.2.1:8080");
    EXPECT_EQ(m->summaryModel()->modelServerAddress(), std::nullopt)
        << "the environment wins, refused or not";
    // The environment belongs to the whole process, so a variable left set would override the
    // server in the steps below and in later tests.
    qunsetenv(ModelServer::environmentVariable);

    m->summaryModel()->setModelServer("");
    EXPECT_EQ(m->summaryModel()->modelServerAddress(), std::nullopt);
    // Sets the status directly, without a probe, so the sentence can be checked for this one
    // reason.
    m->summaryModel()->setAIStatus(
        AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff));
    EXPECT_EQ(m->summaryModel()->aiReason(),
              "No on-device model server is set. Name one under Settings › Compare.");
}

// Fills the fields of one mode and asks in the other, to show that the queries look only at the
// current mode's fields.
TEST_F(AppModelTest, ModeAwareQueriesIgnoreTheOtherMode) {
    // "mode: document fields | sheet fields -> any both comparison"
    struct Case {
        const char* name;
        CompareMode mode;
        bool documents; // both documents and a comparison in document mode
        bool workbooks; // one workbook in spreadsheet mode
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"documents, only documents", CompareMode::documents, true, false, "any both comparison"},
        {"documents, only a workbook", CompareMode::documents, false, true, "-"},
        {"spreadsheets, only documents", CompareMode::spreadsheets, true, false, "-"},
        {"spreadsheets, one workbook", CompareMode::spreadsheets, false, true, "any"},
    };
    for (const Case& c : cases) {
        auto m = model(false);
        if (c.documents) {
            m->setOriginal(document("a.txt"));
            m->setRevised(document("b.txt"));
            m->setComparison(comparisonAt(QDateTime::currentDateTime()));
        }
        if (c.workbooks)
            m->sheets()->setOriginal(std::make_shared<const Workbook>());
        // Attached after the fields are filled, so the signals those writes cause are left out and
        // only the mode switch counts.
        QSignalSpy state(m.get(), &AppModel::documentStateChanged);
        m->setCompareMode(c.mode);
        QStringList answers;
        if (m->hasAnyDocument())
            answers << "any";
        if (m->hasBothDocuments())
            answers << "both";
        if (m->hasComparison())
            answers << "comparison";
        // No positive answer is shown as "-". With one workbook in spreadsheet mode, only
        // hasAnyDocument() holds, so the row reads "any".
        EXPECT_EQ(answers.isEmpty() ? "-" : answers.join(' ').toStdString(), c.expected) << c.name;
        // A model starts in document mode, so choosing documents again is no change and signals 0
        // times, while switching to spreadsheets signals once.
        EXPECT_EQ(state.count(), c.mode == CompareMode::documents ? 0 : 1) << c.name;
    }
}

TEST_F(AppModelTest, DocumentForSide) {
    auto m = model(false);
    m->setOriginal(document("a.txt"));
    m->setRevised(document("b.txt"));
    EXPECT_EQ(m->document(Side::original)->name, "a.txt");
    EXPECT_EQ(m->document(Side::revised)->name, "b.txt");
    // Compares addresses: the sheet model reports the very status object of the application model,
    // not an equal copy.
    EXPECT_EQ(m->sheets()->status(), &m->status());
}

TEST(SummaryReason, OneSentenceForEachUnavailableReason) {
    EXPECT_EQ(summaryReason(AIAvailability::available()), std::nullopt);
    EXPECT_TRUE(summaryInSettings(AIAvailability::available()));
    const QUrl server("http://127.0.0.1:8080");
    // The reason alone picks the sentence, and the server only fills in an address where the
    // sentence has one. With a server passed in, appleIntelligenceOff still says that none is set.
    const struct {
        AIUnavailableReason reason;
        QString sentence; // with a server named
        bool inSettings;
    } cases[] = {
        {AIUnavailableReason::olderMacOS,
         "The summary needs a newer version of the operating system.", false},
        {AIUnavailableReason::deviceNotEligible, "This computer can’t run the on-device model.",
         false},
        {AIUnavailableReason::appleIntelligenceOff,
         "No on-device model server is set. Name one under Settings › Compare.", true},
        {AIUnavailableReason::modelNotReady,
         "The on-device model server at 127.0.0.1:8080 isn’t answering.", true},
        {AIUnavailableReason::turnedOff, "The summary is turned off in Settings › Compare.", true},
        {AIUnavailableReason::unknown, "The on-device model isn’t available right now.", false},
    };
    // Ties the table to the full list of reasons, so a reason added there fails here until it has
    // a row with its sentence.
    ASSERT_EQ(std::size(cases), size_t(allAIUnavailableReasons().size()));
    for (const auto& c : cases) {
        EXPECT_EQ(summaryReason(AIAvailability::unavailable(c.reason), server), c.sentence)
            << rawValue(c.reason).toStdString();
        EXPECT_EQ(summaryInSettings(AIAvailability::unavailable(c.reason)), c.inSettings)
            << rawValue(c.reason).toStdString();
    }
    EXPECT_EQ(summaryReason(AIAvailability::unavailable(AIUnavailableReason::modelNotReady)),
              "The on-device model server isn’t answering.");
    // The switch turns an available model off; it never hides another reason.
    EXPECT_EQ(summaryReason(AIAvailability::available().turnedOn(false)),
              "The summary is turned off in Settings › Compare.");
}
