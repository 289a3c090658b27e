#pragma once

// A scripted model for tests: it answers every request from a script, may
// pretend to be unavailable, may take its time (honouring a stop or not), and
// logs every request it receives. One instance may serve several threads at once.
//
// The request gate beside it is a one-slot ticket holder: only the latest
// ticket begun is accepted, until it ends or the gate is cancelled.

#include "on-device-model/ai/AIModel.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace vellumet {

class FakeModel final : public AIModel {
public:
    using Outcome = std::variant<QString, AIFailure>;
    // Called from the model-call threads; must be safe there.
    using Reply = std::function<Outcome(const AIRequest&)>;

    struct Script {
        AIAvailability availability = AIAvailability::available();
        int contextSize = 4096;
        std::optional<std::chrono::milliseconds> delay{}; // none: at once
        bool ignoresCancellation = false;                 // the delay runs to its end regardless
        Reply reply;
    };

    explicit FakeModel(Script script) : script_(std::move(script)) {}

    // Replies with the same answer, or the same failure, to every request.
    static Reply answer(QString text);
    static Reply failure(AIFailure failure);
    // Compact JSON with sorted keys; "null" for a value JSON cannot hold.
    static QString json(const QJsonValue& value);

    // A copy of the log, in order of arrival.
    QList<AIRequest> requests() const;

    AIAvailability availability() const override { return script_.availability; }
    int contextSize() const override { return script_.contextSize; }
    QString respond(const AIRequest& request, std::stop_token stop) const override;

private:
    const Script script_;
    mutable std::mutex mutex_;
    mutable QList<AIRequest> log_; // guarded by mutex_
};

struct AIRequestGate {
    std::optional<QUuid> current{};

    // A fresh ticket, replacing any earlier one.
    QUuid begin();
    bool accepts(const QUuid& ticket) const { return current == ticket; }
    // Clears the gate when `ticket` is the current one; says whether it was.
    bool end(const QUuid& ticket);
    bool busy() const { return current.has_value(); }
    void cancel() { current.reset(); }

    friend bool operator==(const AIRequestGate&, const AIRequestGate&) = default;
};

} // namespace vellumet
