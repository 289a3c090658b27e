// The change summary against a model server on this machine that accepts
// connections and never answers. Every moment at which the window asks for
// the model's availability is one step: the document model made with the
// server named, a comparison stored, the summary strip shown, the settings
// window's Compare tab shown, "Sum Up the Changes" pressed, and pressed again
// once the strip has said why nothing came. Each step is timed on the
// window's thread, and a 1 ms timer on that thread records the longest
// stretch without running its events over the whole run, the wait for the
// answers included (max_ui_wait_ms, the figure to hold under 50 ms). Beside
// them, in the same run: the same moments with no server named (no network
// at all), and one availability read made on the calling thread, as each of
// those moments used to make it (summary.blocking_read).

#include "FakeModelServer.h"
#include "UiBench.h"
#include "compare/Comparer.h"
#include "models/AppModel.h"
#include "on-device-model/ai/OnDeviceAI.h"
#include "views/documents/SummaryStrip.h"
#include "views/settings/SettingsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace vellumet::uibench {

namespace {

// Long enough for a silent server's read to time out twice over.
constexpr int kAnswerWaitMs = 10'000;

// The longest gap between two ticks of a 1 ms timer on this thread.
class Watch {
public:
    Watch() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.nsecsElapsed() / 1e6);
            since_.restart();
        });
        since_.start();
        timer_.start();
    }
    double longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};

// Runs the event loop until `done` or the wait ends; the milliseconds it took.
double waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < kAnswerWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

std::shared_ptr<const Comparison> smallComparison() {
    return std::make_shared<const Comparison>(Comparer::compare(
        ExtractedDocument::plainText("The fee is 5%.\n\nThe office closes at noon.\n", "a.txt"),
        ExtractedDocument::plainText("The fee is 6%.\n\nThe office closes at one.\n", "b.txt"),
        {}));
}

// The user's moments, one step each, against the server at `address` (none:
// none named); figures named "summary.<prefix>.*".
void moments(const QString& prefix, const std::optional<QString>& address,
             const std::shared_ptr<const Comparison>& comparison) {
    Watch watch;
    std::unique_ptr<models::AppModel> model;
    std::unique_ptr<views::SummaryStrip> strip;
    std::unique_ptr<views::SettingsWindow> settings;
    double longestStep = 0;
    const auto step = [&](const char* name, const std::function<void()>& work) {
        const double ms = millis(work);
        longestStep = std::max(longestStep, ms);
        report(QStringLiteral("summary.%1.%2").arg(prefix, name), {{"ms", ms}});
    };
    const auto sentence = [&] { return strip->problem()->isVisibleTo(strip.get()); };

    step("model_made", [&] {
        model = std::make_unique<models::AppModel>(false);
        if (address)
            model->summaryModel()->setModelServer(*address);
    });
    step("comparison_stored", [&] { model->setComparison(comparison); });
    step("strip_shown", [&] {
        strip = std::make_unique<views::SummaryStrip>(model.get(), comparison);
        strip->resize(kWindowSize.width(), 120);
        strip->show();
    });
    step("settings_compare_tab", [&] {
        settings = std::make_unique<views::SettingsWindow>(model.get(), nullptr);
        settings->show();
    });
    // Pressed whatever the strip shows, as a user may have before its
    // last read: the start reads the availability itself.
    step("sum_up_pressed", [&] { strip->startButton()->click(); });
    const double answeredMs =
        waitFor([&] { return sentence() && !model->summaryModel()->summarizing(); });
    step("sum_up_pressed_again", [&] { strip->startButton()->click(); });
    waitFor([&] { return !model->summaryModel()->summarizing(); });

    report(QStringLiteral("summary.") + prefix, {{"max_ui_wait_ms", watch.longestMs()},
                                                 {"longest_step_ms", longestStep},
                                                 {"sentence_after_ms", answeredMs},
                                                 {"sentence_shown", double(sentence())}});
}

void hungServer() {
    testing::FakeModelServer server([](const QByteArray&) { return std::nullopt; });
    const auto comparison = smallComparison();

    // The widgets' first use (styles, fonts, symbols) is paid here, outside
    // the figures; the run with no server named is then the peer: the same
    // work, no network.
    moments(QStringLiteral("warm_up"), std::nullopt, comparison);
    moments(QStringLiteral("no_server"), std::nullopt, comparison);
    moments(QStringLiteral("hung_server"), server.url().toString(), comparison);

    QElapsedTimer blocking;
    blocking.start();
    const AIAvailability read = OnDeviceAI::availability(server.url());
    report(QStringLiteral("summary.blocking_read"),
           {{"ms", blocking.nsecsElapsed() / 1e6}, {"available", double(read.isAvailable())}});
}

const UiBenchCase hung("summary.hung_server", hungServer);

} // namespace

} // namespace vellumet::uibench
