#pragma once
// The size of the primary display, for the default screen size of the options.
#include <cstdint>

namespace platform {

struct DesktopSize {
    int32_t width = 1280;
    int32_t height = 720;
};

// The primary display's mode when first asked; 1280 x 720 when there is no display.
// Main thread. The first call starts the SDL video subsystem and keeps it for the run.
DesktopSize desktopSize();

} // namespace platform
