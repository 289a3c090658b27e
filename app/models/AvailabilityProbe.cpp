/*
 * Runs one availability read at a time through the runner and passes its result to the answer
 * callback. request() and renew() either start a read or leave a mark that finished() acts on when
 * the running one ends. The state is shared so that a finishing read can tell whether the probe
 * still exists.
 */
#include "models/AvailabilityProbe.h"

#include <QElapsedTimer>
#include <utility>

namespace vellumet::models {

struct AvailabilityProbe::State : std::enable_shared_from_this<State> {
    std::shared_ptr<Runner> runner;
    std::chrono::milliseconds stands{};
    Read read;
    Server server;
    Answer answer;
    bool reading = false;
    bool again = false;     // asked for while reading: read once more
    quint64 generation = 0; // bumped by renew(): older answers are dropped
    QElapsedTimer answered; // invalid until the first answer, and after renew()

    // The server is asked for here, before the runner takes over, and the generation is copied so
    // finished() can tell whether renew() came in between. The weak pointer keeps a running read
    // from prolonging the state's life.
    void start() {
        reading = true;
        runner->start([read = read, server = server(), weak = weak_from_this(),
                       generation = generation]() -> Runner::Finish {
            AIAvailability availability = AIAvailability::unavailable(AIUnavailableReason::unknown);
            try {
                if (read)
                    availability = read(server);
            } catch (...) {
                // A read that fails says nothing about the model: unknown.
            }
            return [weak, generation, availability] {
                if (const auto state = weak.lock())
                    state->finished(generation, availability);
            };
        });
    }

    // A read started at generation 0 that ends after renew() made it 1 gives no answer; it sets
    // again, and the next read starts at generation 1.
    void finished(quint64 startedAt, const AIAvailability& availability) {
        reading = false;
        if (startedAt == generation) {
            // Started before the callback, so a request() made inside it finds the answer fresh.
            answered.start();
            answer(availability);
        } else {
            again = true;
        }
        // The callback may itself have called renew() and started a read; testing reading keeps a
        // second one from running beside it.
        if (std::exchange(again, false) && !reading)
            start();
    }

    bool fresh() const { return answered.isValid() && answered.elapsed() < stands.count(); }
};

AvailabilityProbe::AvailabilityProbe(std::shared_ptr<Runner> runner,
                                     std::chrono::milliseconds stands, Read read, Server server,
                                     Answer answer)
    : state_(std::make_shared<State>()) {
    state_->runner = std::move(runner);
    state_->stands = stands;
    state_->read = std::move(read);
    state_->server = std::move(server);
    state_->answer = std::move(answer);
}

AvailabilityProbe::~AvailabilityProbe() = default;

void AvailabilityProbe::request() {
    if (state_->reading)
        state_->again = true;
    else if (!state_->fresh())
        state_->start();
}

void AvailabilityProbe::renew() {
    ++state_->generation;
    state_->answered.invalidate();
    if (!state_->reading)
        state_->start();
}

bool AvailabilityProbe::reading() const {
    return state_->reading;
}

} // namespace vellumet::models
