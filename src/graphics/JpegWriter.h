#pragma once
// Encodes RGB pictures as JPEG (screenshots; later the minimap stored in map files).
// Stateless: safe on any thread.
#include <cstdint>
#include <string>
#include <vector>

// Rows top to bottom, 3 bytes per pixel; quality 1..100. Written through the safe write (a
// link at the name is replaced, never followed); false when the file could not be written
// (an old file at the name stays as it was).
bool writeJpegFile(const std::string& path, const uint8_t* rgb, int width, int height, int quality);
// The same into memory.
bool encodeJpeg(std::vector<uint8_t>& out, const uint8_t* rgb, int width, int height, int quality);
