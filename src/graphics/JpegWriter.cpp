/*
 * Compresses a packed RGB picture to JPEG in memory with libjpeg, and saves that result to a file.
 * Any fatal libjpeg error jumps back to encodeJpeg's setjmp point, which destroys the compressor,
 * frees the output buffer and returns false. writeJpegFile encodes completely before it touches
 * the file.
 */
#include "graphics/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/SafeWrite.h"

namespace {

struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

} // namespace

bool encodeJpeg(std::vector<uint8_t>& out, const uint8_t* rgb, int width, int height, int quality) {
    out.clear();
    if (!rgb || width <= 0 || height <= 0) return false;
    jpeg_compress_struct info{};
    ErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Reached a second time through onJpegError. It tears down the compressor and the memory
    // buffer libjpeg may have made, and refuses the picture.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality is clamped, so 0 becomes 1 and 150 becomes 100; TRUE keeps the quantization tables
    // baseline.
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // After jpeg_finish_compress, size counts the bytes in buffer. They are copied out before the
    // malloc'd buffer is freed.
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

bool writeJpegFile(const std::string& path, const uint8_t* rgb, int width, int height, int quality) {
    std::vector<uint8_t> bytes;
    if (!encodeJpeg(bytes, rgb, width, height, quality)) return false;
    // Through the safe write: a link placed at the (predictable) name is replaced, never
    // written through.
    return platform::safeWriteFile(path, bytes.data(), bytes.size());
}
