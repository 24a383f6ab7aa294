#pragma once
// The game's one JPEG decompressor (textures, minimap pictures in map files). libjpeg's
// fatal-error exit jumps back into the reader, which cleans up and answers; no C++
// exception ever crosses the library. Stateless: safe on any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

// Rows top to bottom, 3 bytes per pixel as the decoder gives them (red, green, blue, or
// the stream's first three components; a grey stream repeats its value three times).
struct JpegPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowsDecoded = 0;
    std::vector<uint8_t> rgb;
};

enum class JpegReadStatus {
    Failed,    // nothing decoded: damaged header, not a JPEG, or a side above the limit
    Partial,   // the decoder stopped after the picture's size was known: the rows so far
               // are in the picture, the rest are 0
    Complete,
};

// Decodes the stream. On Failed `picture` is left as it was. `errorCode`, when given,
// receives libjpeg's message code of a fatal error (0 without one).
JpegReadStatus readJpeg(const uint8_t* bytes, size_t size, int32_t maxSide, JpegPicture& picture,
                        int* errorCode = nullptr);
