#pragma once
// The size of the primary display, for the default screen size of the options.
#include <cstdint>

namespace platform {

struct DesktopSize {
    int32_t width = 1280;
    int32_t height = 720;
};

// The primary display's mode when first asked; 1280 x 720 when there is no display.
// Main thread (it may start and stop the SDL video subsystem).
DesktopSize desktopSize();

} // namespace platform
