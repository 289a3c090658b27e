#pragma once

// The abstract on-device model every caller talks to: its availability, its
// context size, and one blocking request at a time per calling thread. A
// model is shared: several threads may call it at once, so implementations
// keep no per-request state in the object.

#include "on-device-model/ai/AIAvailability.h"
#include "on-device-model/ai/AIFailure.h"
#include "on-device-model/ai/AISchema.h"

#include <QString>
#include <stop_token>

namespace vellumet {

class AIModel {
public:
    virtual ~AIModel() = default;

    // Read afresh on every call; nothing is cached.
    virtual AIAvailability availability() const = 0;
    // Tokens one request can hold: instructions, prompt and answer together.
    virtual int contextSize() const = 0;
    // Sends one request and blocks until the answer text (JSON when the
    // request carries a schema). Throws only AIFailure. A stop requested on
    // `stop` asks the model to give up soon; it then throws `cancelled`.
    virtual QString respond(const AIRequest& request, std::stop_token stop) const = 0;
};

} // namespace vellumet
