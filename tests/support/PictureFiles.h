#pragma once
// PNG and JPEG files made in memory for texture tests (through libpng and libjpeg, so
// every colour type, bit depth and transparency form can be written on the spot).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PngPicture {
    int width = 0;
    int height = 0;
    int colourType = 6;  // libpng's PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // Rows top to bottom as the file stores them (packed samples, 16-bit ones big-endian),
    // without filter bytes.
    std::vector<uint8_t> rows;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> paletteAlpha;    // tRNS of a palette picture
    int transparentGrey = -1;             // tRNS of a grey picture, -1 none
    std::array<int, 3> transparentRgb{-1, -1, -1};  // tRNS of an RGB picture
};

// The file's bytes.
std::string encodePng(const PngPicture& picture);

// A JPEG of 1 (grey) or 3 (RGB) components, rows top to bottom.
std::string encodeJpegPicture(int width, int height, int components, const std::vector<uint8_t>& samples,
                              int quality);

// A progressive grey JPEG (a smooth ramp) of `scans` scans (at least 2), width x height. Up to 64 the scans
// are libjpeg's own (the DC scan, then the AC coefficients in bands); beyond that the last
// scan, with the Huffman table written before it, is repeated (each repeat decodes as the
// first did), so thousands of scans stay a small file.
std::string manyScanJpeg(int width, int height, int scans);

// A progressive RGB JPEG as encoders write one (libjpeg's own progression, colour halved on
// both sides), of smooth colour ramps, width x height; made row by row, so a large one takes
// no picture's worth of samples.
std::string progressiveColourJpeg(int width, int height);

// An 8-bit RGBA PNG of one colour (r, g, b, a).
std::string solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// An RGB JPEG whose left half is one colour and right half another (a mod's list picture).
std::string halvesJpeg(int width, int height, std::array<uint8_t, 3> left, std::array<uint8_t, 3> right);

} // namespace testsupport
