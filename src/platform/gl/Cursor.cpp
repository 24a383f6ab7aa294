/*
 * Turns caller-owned RGBA pixels into an SDL colour cursor and shows it, keeping the cursor in use
 * in a file-local pointer so the one it replaces can be freed.
 */
#include "platform/gl/Cursor.h"

#include <SDL.h>

namespace platform {

namespace {
// The cursor SDL shows; freed when it is replaced.
SDL_Cursor* currentCursor = nullptr;
} // namespace

bool setColourCursor(const uint8_t* rgba, int width, int height, int hotSpotX, int hotSpotY) {
    if (rgba == nullptr || width <= 0 || height <= 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return false;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotSpotX, hotSpotY);
    SDL_FreeSurface(surface);
    if (cursor == nullptr)
        return false;
    // SDL is switched to the new cursor before the old one is freed, so the cursor SDL shows is
    // never a freed one.
    SDL_SetCursor(cursor);
    if (currentCursor != nullptr)
        SDL_FreeCursor(currentCursor);
    currentCursor = cursor;
    return true;
}

} // namespace platform
