#pragma once

// Reads the on-device model's availability for SummaryModel without the
// user-interface thread ever waiting for it. The read may wait on a model
// server for its whole time-out, so it runs through a runner, one read at a
// time, and its answer is handed to `answer` on the main thread. An answer
// stands for a moment, so the places that ask at once (a new comparison, the
// summary strip coming on screen, the window turning active, the settings
// tab) cost one read. Asks while a read runs are followed by one more read
// when it has answered: it may have begun before what they want to see (a
// server started meanwhile). A read of what has since changed (renew())
// gives no answer; a read of the new state follows it.
//
// Main thread only. A probe destroyed while a read runs drops the answer;
// the read itself ends on its worker.

#include "models/Runner.h"
#include "on-device-model/ai/AIAvailability.h"

#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vellumet::models {

class AvailabilityProbe {
public:
    // Blocking; runs on a worker with the server named when it started.
    // One that throws answers `unknown`.
    using Read = std::function<AIAvailability(const std::optional<QUrl>& server)>;
    // The server named now; asked on the main thread as each read starts.
    using Server = std::function<std::optional<QUrl>()>;
    using Answer = std::function<void(const AIAvailability&)>;

    // Long enough for the asks of one user action to share a read; short
    // enough that a server started a moment ago is seen at the next look.
    static constexpr std::chrono::milliseconds kAnswerStands{2000};

    // An answer stands for `stands` after it came.
    AvailabilityProbe(std::shared_ptr<Runner> runner, std::chrono::milliseconds stands, Read read,
                      Server server, Answer answer);
    ~AvailabilityProbe();
    AvailabilityProbe(const AvailabilityProbe&) = delete;
    AvailabilityProbe& operator=(const AvailabilityProbe&) = delete;

    // Reads again, unless an answer still stands; while a read runs, once
    // more after it.
    void request();
    // What the read depends on changed (the server named): reads anew now,
    // or, while a read runs, drops its answer and reads anew after it.
    void renew();
    bool reading() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace vellumet::models
