#pragma once

// Everything the window models reach outside themselves: the library's
// calls, the user defaults, the runner of background jobs, the file panels
// and the print panel. The application passes the real ones; tests pass fakes. Both
// models of one window share one set.

#include "models/AvailabilityProbe.h"
#include "models/FileDialogs.h"
#include "models/Printer.h"
#include "models/Runner.h"
#include "models/Services.h"
#include "models/UserDefaults.h"

#include <chrono>
#include <memory>

namespace vellumet::models {

struct Seams {
    Services services = Services::standard();
    // None: the user's own INI file, opened only by a model that persists.
    std::shared_ptr<UserDefaults> defaults{};
    // None: QtConcurrent's pool.
    std::shared_ptr<Runner> runner{};
    // Where the on-device model's availability is read. None: `runner`.
    std::shared_ptr<Runner> probes{};
    // How long one availability answer serves later asks.
    std::chrono::milliseconds availabilityStands = AvailabilityProbe::kAnswerStands;
    // None: no panel can be shown, so choosing a file does nothing.
    std::shared_ptr<FileDialogs> dialogs{};
    // None: nothing can be printed, so printing does nothing.
    std::shared_ptr<Printer> printer{};
};

} // namespace vellumet::models
