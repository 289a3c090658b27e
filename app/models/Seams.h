#pragma once

// Everything the window models reach outside themselves: the library's
// calls, the user defaults, the runner of background jobs, the file panels
// and the print panel. The application passes the real ones; tests pass fakes. Both
// models of one window share one set.

#include "models/FileDialogs.h"
#include "models/Printer.h"
#include "models/Runner.h"
#include "models/Services.h"
#include "models/UserDefaults.h"

#include <memory>

namespace vellumet::models {

struct Seams {
    Services services = Services::standard();
    // None: the user's own INI file, opened only by a model that persists.
    std::shared_ptr<UserDefaults> defaults{};
    // None: QtConcurrent's pool.
    std::shared_ptr<Runner> runner{};
    // None: no panel can be shown, so choosing a file does nothing.
    std::shared_ptr<FileDialogs> dialogs{};
    // None: nothing can be printed, so printing does nothing.
    std::shared_ptr<Printer> printer{};
};

} // namespace vellumet::models
