#include "platform/gl/Desktop.h"

#include <SDL2/SDL.h>

namespace platform {

DesktopSize desktopSize() {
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

} // namespace platform
