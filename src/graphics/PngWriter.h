#pragma once
// Encodes RGB pictures as PNG (8 bits a channel, no alpha): the editor's minimap capture.
// Stateless: safe on any thread.
#include <cstdint>
#include <string>
#include <vector>

// Rows top to bottom, 3 bytes per pixel (red, green, blue). False on a bad size or an
// encoder error.
bool encodePng(std::vector<uint8_t>& out, const uint8_t* rgb, int width, int height);
// Encodes and writes the file through the safe write (the old file stays on failure).
bool writePngFile(const std::string& path, const uint8_t* rgb, int width, int height);
