// One libFuzzer target; the build names its entry in VELLUMET_FUZZ_TARGET.
// A problem the entry reports aborts, so libFuzzer keeps the input.

#include "FuzzEntries.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vellumet::Fuzz::Target* const target =
        vellumet::Fuzz::target(VELLUMET_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz entry called %s\n", VELLUMET_FUZZ_TARGET);
        std::abort();
    }
    const vellumet::Fuzz::Problem problem =
        target->run(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (problem) {
        std::fprintf(stderr, "%s: %s\n", target->name, problem->c_str());
        std::abort();
    }
    return 0;
}
