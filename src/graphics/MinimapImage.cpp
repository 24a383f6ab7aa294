#include "graphics/MinimapImage.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "graphics/JpegWriter.h"

namespace {

struct DecodeErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onDecodeError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeErrorExit*>(info->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

} // namespace

bool encodeMinimapJpeg(const MinimapImage& image, std::vector<uint8_t>& out) {
    out.clear();
    if (image.empty() || image.bgra.size() < size_t(image.width) * size_t(image.height) * 4) return false;
    // The encoder takes three bytes per pixel; they are the pixel's first three bytes in
    // memory order, so the stream's first component holds blue.
    std::vector<uint8_t> rows(size_t(image.width) * size_t(image.height) * 3);
    for (size_t i = 0, n = size_t(image.width) * size_t(image.height); i < n; ++i) {
        rows[i * 3 + 0] = image.bgra[i * 4 + 0];
        rows[i * 3 + 1] = image.bgra[i * 4 + 1];
        rows[i * 3 + 2] = image.bgra[i * 4 + 2];
    }
    return encodeJpeg(out, rows.data(), image.width, image.height, 80);
}

bool decodeMinimapJpeg(const uint8_t* bytes, size_t size, MinimapImage& image) {
    if (!bytes || size == 0) return false;
    jpeg_decompress_struct info{};
    DecodeErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onDecodeError;
    error.manager.output_message = ignoreMessage;
    // Kept outside the jump's reach: filled only after the header checks.
    MinimapImage* decoded = new MinimapImage();
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete decoded;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > JDIMENSION(kMaxMinimapSide) || info.image_height > JDIMENSION(kMaxMinimapSide)) {
        jpeg_destroy_decompress(&info);
        delete decoded;
        return false;
    }
    // The components stay as stored: no colour conversion, so blue-first comes back as is.
    if (info.num_components >= 3) info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    decoded->width = int32_t(info.output_width);
    decoded->height = int32_t(info.output_height);
    decoded->bgra.assign(size_t(decoded->width) * size_t(decoded->height) * 4, 0);
    std::vector<uint8_t> row(size_t(decoded->width) * size_t(components));
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        JSAMPROW rowPointer = row.data();
        if (jpeg_read_scanlines(&info, &rowPointer, 1) != 1) break;
        uint8_t* out = decoded->bgra.data() + y * size_t(decoded->width) * 4;
        for (int32_t x = 0; x < decoded->width; ++x) {
            const uint8_t* in = row.data() + size_t(x) * size_t(components);
            out[x * 4 + 0] = in[0];
            out[x * 4 + 1] = components >= 3 ? in[1] : in[0];
            out[x * 4 + 2] = components >= 3 ? in[2] : in[0];
            out[x * 4 + 3] = 0;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image = std::move(*decoded);
    delete decoded;
    return true;
}
