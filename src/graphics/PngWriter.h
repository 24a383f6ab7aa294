#pragma once
// Encodes RGB pictures as PNG (8 bits a channel, no alpha): the editor's minimap capture.
// Stateless: safe on any thread.
#include <cstdint>
#include <string>
#include <vector>

// How hard zlib works: the smallest file (what a map's files keep), or the fastest write,
// its file a seventh to half again larger on the game's frames (the play driver's pictures,
// hundreds of full frames a test run).
enum class PngEffort { Smallest, Fastest };

// Rows top to bottom, 3 bytes per pixel (red, green, blue). False on a bad size or an
// encoder error.
bool encodePng(std::vector<uint8_t>& out, const uint8_t* rgb, int width, int height,
               PngEffort effort = PngEffort::Smallest);
// Encodes and writes the file through the safe write (the old file stays on failure).
bool writePngFile(const std::string& path, const uint8_t* rgb, int width, int height,
                  PngEffort effort = PngEffort::Smallest);
