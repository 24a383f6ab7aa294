#include "platform/gl/Desktop.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {

DesktopSize askDisplay() {
    DesktopSize size;
    const bool wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasRunning && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return size;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        size.width = mode.w;
        size.height = mode.h;
    }
    if (!wasRunning) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
