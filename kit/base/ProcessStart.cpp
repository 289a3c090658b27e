#include "base/ProcessStart.h"

#include "base/ProcessHeap.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vellumet::ProcessStart {

namespace {

// Sets `name` when the environment lacks it; whether it did.
bool setIfMissing(const char* name, const char* value) {
    if (std::getenv(name))
        return false;
    return setenv(name, value, /*overwrite=*/1) == 0;
}

} // namespace

void prepare(char** argv) {
    bool restart = setIfMissing("OMP_THREAD_LIMIT", "1");
    const std::string tunables = ProcessHeap::tunables();
    if (!tunables.empty())
        restart = setIfMissing("GLIBC_TUNABLES", tunables.c_str()) || restart;
    if (restart) {
#ifdef __linux__
        execv("/proc/self/exe", argv);
#else
        execvp(argv[0], argv);
#endif
    }
    // Settings made from within on top of the tunables cost time: Tesseract
    // read scanned pages a quarter slower with both.
    const char* inEffect = std::getenv("GLIBC_TUNABLES");
    if (tunables.empty() || !inEffect || inEffect != tunables)
        ProcessHeap::prepareForLargeDocuments();
}

} // namespace vellumet::ProcessStart
