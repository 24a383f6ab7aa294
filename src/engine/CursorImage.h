#pragma once
// A Windows cursor file (".cur") decoded to the picture the mouse cursor shows: RGBA
// pixels, top row first, fully transparent black where the cursor's mask is set and the
// colour with alpha 255 elsewhere. Every field of the file is checked against its size.
#include <cstdint>
#include <string>
#include <vector>

struct CursorImage {
    int width = 0;
    int height = 0;
    int hotSpotX = 0;
    int hotSpotY = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes: R, G, B, A
};

// False with `error` for a damaged or unsupported file; `image` is then unchanged.
bool decodeCursorFile(const std::vector<uint8_t>& bytes, CursorImage& image, std::string* error = nullptr);
