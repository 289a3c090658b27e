#include "pdf/DrawingSetup.h"

#include <GfxState.h>
#include <Page.h>

namespace vellumet::PDFReader {

void prepareDrawing() {
    // A state's constructor makes the profiles; a static's first use is
    // made by one thread while the others wait.
    static const bool prepared = [] {
        const PDFRectangle box(0, 0, 1, 1);
        constexpr double dpi = 72;
        constexpr int turn = 0;
        constexpr bool upsideDown = false;
        const GfxState state(dpi, dpi, &box, turn, upsideDown);
        return true;
    }();
    (void)prepared;
}

} // namespace vellumet::PDFReader
