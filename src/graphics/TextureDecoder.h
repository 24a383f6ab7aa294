#pragma once
// Pictures for the texture store, decoded from file bytes, and the store's mip filter.
// Pure functions on memory (no device): safe on any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Largest side of a picture the store decodes (the device's usual limit).
constexpr int32_t kMaxTextureSide = 8192;
// Most memory one picture may take while it is decoded (its 4 bytes a pixel and the
// decoder's own buffers): an 8192 x 8192 picture.
constexpr uint64_t kMaxTextureBytes = 256ull * 1024 * 1024;

// A decoded picture: rows top to bottom, no padding, 4 bytes per pixel in the order a
// texture holds them (blue, green, red, alpha).
struct DecodedPicture {
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;        // four channels in the file (alpha as stored)
    bool allTransparent = false;  // four channels, every alpha 0
    std::vector<uint8_t> bgra;
};

enum class DecodeStatus {
    Failed,   // no picture
    Partial,  // a JPEG that broke off after its size was known: the rows so far, the rest 0
    Complete,
};

// True when the text after the last "." of the path is exactly "png" or "PNG"; every other
// file is read as JPEG.
bool isPngPath(const std::string& path);

// PNG: palette, grey and low bit depths are expanded to 8-bit channels, transparency
// chunks to an alpha channel, 16-bit channels scaled to 8 bits. Three channels get
// alpha 255. Any decoder error, a side of 0 or above kMaxTextureSide is Failed, and so is a
// declared size that the file's bytes cannot hold (the stored pixels at deflate's best
// ratio of 1032 to 1) or that needs more than kMaxTextureBytes; both are checked before
// the picture is allocated.
DecodeStatus decodePngTexture(const uint8_t* bytes, size_t size, DecodedPicture& picture);

// JPEG: blue, green, red from the decoder's red, green, blue (grey repeated) and alpha 0,
// decoded straight into the picture. The size checks of readJpegRows apply, and the picture
// with the decoder's buffers must fit kMaxTextureBytes.
// `errorCode` receives libjpeg's message code of a fatal error (0 without one).
DecodeStatus decodeJpegTexture(const uint8_t* bytes, size_t size, DecodedPicture& picture, int* errorCode = nullptr);

// The size of a width x height picture fitted inside fitWidth x fitHeight: its aspect kept
// (rounded, each side at least 1), never enlarged.
void fitPictureSize(int32_t width, int32_t height, int32_t fitWidth, int32_t fitHeight, int32_t& fittedWidth,
                    int32_t& fittedHeight);

// A JPEG decoded straight to its size fitted inside fitWidth x fitHeight (fitPictureSize;
// bytes as decodeJpegTexture gives them): libjpeg decodes at the smallest of its scales 1,
// 1/2, 1/4, 1/8 that still covers the fitted size, then an area average takes it the rest of
// the way. Failed (before anything is allocated) when the scaled picture, the fitted one and
// the decoder's own buffers would take more than `maxBytes`, and for a stream that broke off.
// A set `cancel` ends the decode at its next row of blocks (Failed), and so does a scan that
// would take the blocks passed over past `maxBlockPasses` (JpegRowReceiver; 0: no bound).
// `errorCode`, when given, receives readJpegRows' error code (kJpegTooMuchWork and
// kJpegTooManyScans tell a stream refused by the work bounds, kJpegTooLarge one refused
// for its size, `maxBytes` or the largest side; 0 also after a cancel).
DecodeStatus decodeJpegFitted(const uint8_t* bytes, size_t size, int32_t fitWidth, int32_t fitHeight,
                              uint64_t maxBytes, DecodedPicture& picture, const std::atomic<bool>* cancel = nullptr,
                              uint64_t maxBlockPasses = 0, int* errorCode = nullptr);

// One mip level from the level above, 4 bytes per pixel with the given row pitches. Each
// destination pixel (x, y) sums the source pixels (2x, 2y), (2x+1, 2y), (2x, 2y+1),
// (2x+1, 2y+1), clamped to the source. With alpha: each colour is the alpha-weighted sum
// divided by the alpha sum S (0 when S is 0), alpha S / 4. Without: each colour the plain
// sum / 4, alpha 255.
void makeMipLevel(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t pitch, bool hasAlpha);
