// The journey driver: runs seeded random user journeys on the real main
// window, offscreen, and reports key=value figures.
//
//   journeys [-n JOURNEYS] [--seed FIRST] [--steps STEPS] [--shrinks MAX]
//   journeys --replay SEED [--keep 0,3,7] [--steps STEPS]
//
// The first form supervises: it runs the journeys FIRST … FIRST+JOURNEYS-1
// in a worker process, so a crash, a sanitizer report or a hang ends only
// the worker; it then starts a new worker after the journey that failed.
// Each failing journey is shrunk by replaying it in fresh processes with
// steps left out, as long as it still fails, and printed as its seed, the
// steps kept and what they did. The exit status is 0 only when every
// journey held.
//
// --replay runs one journey (only the steps kept, when given) and prints
// its steps; its exit status is 1 when an invariant broke.

#include "Fixtures.h"
#include "Journey.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using namespace vellumet::journeys;

namespace {

// A worker that prints nothing for this long is taken to hang.
constexpr int kHangSeconds = 180;
// Journeys of about this many steps reach deep states and still shrink fast.
constexpr int kDefaultSteps = 40;
// Each failure costs a shrink; after this many, the rest are only listed.
constexpr int kDefaultShrinks = 5;
// Lines of a worker's error output kept for the report of its crash.
constexpr int kKeptErrorLines = 60;

const QRegularExpression
    kSanitizerReport(QStringLiteral("ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:"));

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

struct Options {
    quint64 seed = 1;
    int journeys = 100;
    int steps = kDefaultSteps;
    int shrinks = kDefaultShrinks;
};

// --- Worker: one journey after another, one line each ------------------------

int work(const Options& options) {
    QTemporaryDir folder;
    const Fixtures fixtures = makeFixtures(folder.path());
    for (int i = 0; i < options.journeys; ++i) {
        const quint64 seed = options.seed + quint64(i);
        out() << "begin " << seed << Qt::endl;
        const JourneyResult result =
            runJourney(fixtures, seed, options.steps, allSteps(options.steps));
        if (result.brokenAt)
            out() << "broken " << seed << ' ' << *result.brokenAt << ' '
                  << result.broken.join(" | ") << Qt::endl;
        out() << "end " << seed << ' ' << result.steps.size() << Qt::endl;
    }
    out() << "done" << Qt::endl;
    return 0;
}

int replay(quint64 seed, int steps, const QList<int>& keep) {
    QTemporaryDir folder;
    const Fixtures fixtures = makeFixtures(folder.path());
    out() << "replaying seed " << seed << " steps " << stepList(keep) << Qt::endl;
    const JourneyResult result = runJourney(fixtures, seed, steps, keep, [](const QString& step) {
        out() << "  " << step << Qt::endl;
    });
    if (!result.brokenAt)
        return 0;
    for (const QString& broken : result.broken)
        out() << "BROKEN after step " << *result.brokenAt << ": " << broken << Qt::endl;
    return 1;
}

// --- Supervisor ----------------------------------------------------------------

struct Failure {
    quint64 seed = 0;
    QString kind; // "invariant", "crash", "sanitizer", "hang"
    QString detail;
    std::optional<int> brokenAt;
};

struct Figures {
    int journeys = 0;
    qint64 steps = 0;
    int crashes = 0;
    int sanitizerReports = 0;
    int invariantBreaks = 0;
    int hangs = 0;
    QList<Failure> failures;
};

QStringList selfArguments(const Options& options) {
    return {QStringLiteral("--steps"), QString::number(options.steps)};
}

// Runs workers until every journey of `options` has run once.
void supervise(const Options& options, Figures& figures) {
    quint64 next = options.seed;
    const quint64 end = options.seed + quint64(options.journeys);
    while (next < end) {
        QProcess worker;
        worker.setProgram(QCoreApplication::applicationFilePath());
        worker.setArguments(QStringList{"--worker", "--seed", QString::number(next), "-n",
                                        QString::number(end - next)}
                            << selfArguments(options));
        worker.setStandardInputFile(QProcess::nullDevice());
        worker.start();
        std::optional<quint64> running;
        QStringList errors;
        int sanitizerLines = 0;
        QString pending;
        bool hung = false;
        const auto readErrors = [&] {
            for (const QString& line :
                 QString::fromUtf8(worker.readAllStandardError()).split('\n', Qt::SkipEmptyParts)) {
                if (kSanitizerReport.match(line).hasMatch())
                    ++sanitizerLines;
                errors << line;
                if (errors.size() > kKeptErrorLines)
                    errors.removeFirst();
            }
        };
        while (worker.state() != QProcess::NotRunning) {
            if (!worker.waitForReadyRead(kHangSeconds * 1000) &&
                worker.state() != QProcess::NotRunning) {
                hung = true;
                worker.kill();
                worker.waitForFinished();
                break;
            }
            readErrors();
            pending += QString::fromUtf8(worker.readAllStandardOutput());
            qsizetype newline;
            while ((newline = pending.indexOf('\n')) >= 0) {
                const QStringList words = pending.left(newline).split(' ');
                pending.remove(0, newline + 1);
                if (words[0] == "begin") {
                    running = words.value(1).toULongLong();
                } else if (words[0] == "end") {
                    ++figures.journeys;
                    figures.steps += words.value(2).toLongLong();
                    next = words.value(1).toULongLong() + 1;
                    running.reset();
                } else if (words[0] == "broken") {
                    ++figures.invariantBreaks;
                    figures.failures << Failure{.seed = words.value(1).toULongLong(),
                                                .kind = "invariant",
                                                .detail = words.mid(3).join(' '),
                                                .brokenAt = words.value(2).toInt()};
                }
            }
        }
        worker.waitForFinished();
        readErrors();
        const bool clean = !hung && worker.exitStatus() == QProcess::NormalExit &&
                           worker.exitCode() == 0 && sanitizerLines == 0;
        if (clean)
            continue;
        // The journey that was running failed; with none running the worker
        // failed on its way out (a leak report, say).
        const quint64 seed = running.value_or(next == options.seed ? next : next - 1);
        Failure failure{.seed = seed, .detail = errors.join('\n')};
        if (hung) {
            ++figures.hangs;
            failure.kind = "hang";
        } else if (sanitizerLines > 0) {
            ++figures.sanitizerReports;
            failure.kind = "sanitizer";
        } else {
            ++figures.crashes;
            failure.kind = "crash";
        }
        figures.failures << failure;
        if (running) {
            ++figures.journeys;
            next = *running + 1;
        } else if (next < end) {
            next = end; // the worker ended without a journey to blame
        }
    }
}

// Whether the journey `seed` with only `keep` still fails, in a fresh process.
bool stillFails(const Options& options, quint64 seed, const QList<int>& keep, QString* output) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList{"--replay", QString::number(seed), "--keep", stepList(keep)}
                       << selfArguments(options));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForFinished(kHangSeconds * 1000)) {
        child.kill();
        child.waitForFinished();
    }
    if (output)
        *output = QString::fromUtf8(child.readAll());
    return child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
}

// Drops steps while the journey still fails: halves first, then ever
// smaller runs of steps, down to single steps (delta debugging).
QList<int> shrink(const Options& options, quint64 seed, QList<int> steps) {
    for (qsizetype chunk = std::max<qsizetype>(steps.size() / 2, 1); chunk >= 1;) {
        bool dropped = false;
        for (qsizetype start = 0; start < steps.size();) {
            QList<int> candidate = steps;
            candidate.remove(start, std::min(chunk, steps.size() - start));
            if (stillFails(options, seed, candidate, nullptr)) {
                steps = candidate;
                dropped = true;
            } else {
                start += chunk;
            }
        }
        if (!dropped)
            chunk /= 2;
    }
    return steps;
}

void report(const Options& options, Figures& figures, qint64 milliseconds) {
    int shrunk = 0;
    for (const Failure& failure : figures.failures) {
        out() << "FAILED journey seed=" << failure.seed << " kind=" << failure.kind << Qt::endl;
        out() << failure.detail << Qt::endl;
        if (shrunk++ >= options.shrinks)
            continue;
        // The steps up to the failing one, then as few of those as still fail.
        const int upTo = failure.brokenAt.value_or(options.steps - 1);
        QList<int> steps = allSteps(std::min(upTo + 1, options.steps));
        if (!stillFails(options, failure.seed, steps, nullptr))
            steps = allSteps(options.steps);
        const QList<int> kept = shrink(options, failure.seed, steps);
        QString repro;
        stillFails(options, failure.seed, kept, &repro);
        out() << "shortest failing journey: journeys --replay " << failure.seed << " --keep "
              << stepList(kept) << " --steps " << options.steps << Qt::endl
              << repro << Qt::endl;
    }
    out() << "journeys=" << figures.journeys << Qt::endl
          << "steps=" << figures.steps << Qt::endl
          << "crashes=" << figures.crashes << Qt::endl
          << "sanitizer_reports=" << figures.sanitizerReports << Qt::endl
          << "invariant_breaks=" << figures.invariantBreaks << Qt::endl
          << "hangs=" << figures.hangs << Qt::endl
          << "first_seed=" << options.seed << Qt::endl
          << "seconds=" << milliseconds / 1000 << Qt::endl;
}

} // namespace

int main(int argc, char** argv) {
    // Journeys run offscreen unless told otherwise, with one recognition
    // thread, as the tests do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("OMP_THREAD_LIMIT", "1");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vellumet-journeys"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Random user journeys on the main window."));
    parser.addHelpOption();
    const QCommandLineOption count({"n", "journeys"}, "How many journeys.", "N", "100");
    const QCommandLineOption seed("seed", "The first journey's seed.", "SEED", "1");
    const QCommandLineOption steps("steps", "Steps per journey.", "STEPS",
                                   QString::number(kDefaultSteps));
    const QCommandLineOption shrinks("shrinks", "Failures shrunk at most.", "MAX",
                                     QString::number(kDefaultShrinks));
    const QCommandLineOption worker("worker", "Run the journeys here (used by the supervisor).");
    const QCommandLineOption replaySeed("replay", "Replay one journey.", "SEED");
    const QCommandLineOption keep("keep", "The steps of the replay, as 0,3,7.", "STEPS");
    parser.addOptions({count, seed, steps, shrinks, worker, replaySeed, keep});
    parser.process(app);

    Options options{.seed = parser.value(seed).toULongLong(),
                    .journeys = parser.value(count).toInt(),
                    .steps = parser.value(steps).toInt(),
                    .shrinks = parser.value(shrinks).toInt()};
    if (options.journeys < 0 || options.steps <= 0) {
        QTextStream(stderr) << "journeys: -n and --steps take positive numbers\n";
        return 2;
    }
    if (parser.isSet(replaySeed)) {
        const std::optional<QList<int>> kept =
            parser.isSet(keep) ? parseSteps(parser.value(keep)) : allSteps(options.steps);
        if (!kept) {
            QTextStream(stderr) << "journeys: --keep takes step numbers such as 0,3,7\n";
            return 2;
        }
        return replay(parser.value(replaySeed).toULongLong(), options.steps, *kept);
    }
    if (parser.isSet(worker))
        return work(options);

    QElapsedTimer clock;
    clock.start();
    Figures figures;
    supervise(options, figures);
    report(options, figures, clock.elapsed());
    return figures.failures.isEmpty() ? 0 : 1;
}
