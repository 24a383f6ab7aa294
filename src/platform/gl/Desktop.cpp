#include "platform/gl/Desktop.h"

#include <string>

#include "platform/gl/GlWindow.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {

DesktopSize askDisplay() {
    DesktopSize size;
    // The video subsystem started here stays up for the run: stopping it closes the game's
    // only connection to the display, and an X server that resets when its last client
    // leaves (Xvfb as xvfb-run starts it) then refuses the view's own start a moment later.
    std::string error;
    if (!startVideo(error)) return size;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        size.width = mode.w;
        size.height = mode.h;
    }
    return size;
}

} // namespace

DesktopSize desktopSize() {
    // Asked once: starting the video subsystem costs time, and the desktop mode does not
    // change the game's default screen size during a run.
    static const DesktopSize size = askDisplay();
    return size;
}

} // namespace platform
