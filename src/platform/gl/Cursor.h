#pragma once
// The mouse cursor picture: an SDL colour cursor made from RGBA pixels.
#include <cstdint>

namespace platform {

// Makes the picture (width * height RGBA pixels, top row first) the mouse cursor with its
// hot spot. False when the window system offers no colour cursors (no video, or a driver
// without cursors) or the picture is refused; the old cursor then stays.
bool setColourCursor(const uint8_t* rgba, int width, int height, int hotSpotX, int hotSpotY);

} // namespace platform
