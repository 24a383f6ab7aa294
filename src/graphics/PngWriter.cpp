/*
 * Encodes an RGB buffer as an 8-bit PNG into a growing byte vector through libpng's custom write
 * callbacks, and writePngFile hands that vector to the platform's safe write. A libpng error jumps
 * back to encodePng's setjmp point, which frees the libpng structures and leaves the output empty.
 */
#include "graphics/PngWriter.h"

#include <csetjmp>

#include <png.h>

#include "platform/SafeWrite.h"

namespace {

// Write callback that appends each chunk libpng emits to the vector registered as the I/O pointer,
// so the whole stream ends up in memory.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// libpng reports a fatal error by longjmp back into encodePng; no C++ exception passes
// through the C library.
void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

} // namespace

bool encodePng(std::vector<uint8_t>& out, const uint8_t* rgb, int width, int height, PngEffort effort) {
    out.clear();
    if (!rgb || width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Reached again through onPngError's longjmp; clearing out drops any partly written stream, so
    // a failure never leaves bytes behind.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Smallest keeps zlib's default level; Fastest drops it to level 1.
    if (effort == PngEffort::Fastest) png_set_compression_level(png, 1);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 3;
    // Rows are read stride = width * 3 bytes apart, so the buffer must hold height * stride bytes.
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePngFile(const std::string& path, const uint8_t* rgb, int width, int height, PngEffort effort) {
    std::vector<uint8_t> bytes;
    if (!encodePng(bytes, rgb, width, height, effort)) return false;
    return platform::safeWriteFile(path, bytes.data(), bytes.size());
}
