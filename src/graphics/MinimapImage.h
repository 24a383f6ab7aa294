#pragma once
// The explored minimap as a picture in main memory: width × height pixels of four bytes
// each (blue, green, red, unused), rows top to bottom without padding. Maps store it as a
// JPEG stream whose first component is the blue byte; it comes back in the same order.
// Plain value; any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

struct MinimapImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra; // width * height * 4 bytes
    bool empty() const { return width <= 0 || height <= 0; }
};

// Largest picture side the map reader accepts.
constexpr int32_t kMaxMinimapSide = 8192;

// The JPEG stream of the picture (3 components: bytes 0, 1, 2 of each pixel; quality 80).
// False for an empty picture or when the encoder fails.
bool encodeMinimapJpeg(const MinimapImage& image, std::vector<uint8_t>& out);
// Decodes a JPEG stream into a picture: with 3 or more components, components 0, 1, 2 go
// to bytes 0, 1, 2 of each pixel; with fewer the first goes to all three; byte 3 is 0.
// A damaged stream or one with a side above kMaxMinimapSide answers false and leaves
// `image` untouched.
bool decodeMinimapJpeg(const uint8_t* bytes, size_t size, MinimapImage& image);
