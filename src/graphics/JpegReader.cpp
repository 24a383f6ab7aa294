#include "graphics/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>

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

JpegReadStatus readJpeg(const uint8_t* bytes, size_t size, int32_t maxSide, JpegPicture& picture, int* errorCode) {
    if (errorCode) *errorCode = 0;
    if (!bytes || size == 0) return JpegReadStatus::Failed;
    jpeg_decompress_struct info{};
    DecodeErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onDecodeError;
    error.manager.output_message = ignoreMessage;
    // Everything the jump must not lose lives behind these pointers, set before setjmp and
    // never changed after it.
    JpegPicture* const decoded = new JpegPicture();
    std::vector<uint8_t>* const row = new std::vector<uint8_t>();
    if (setjmp(error.jump)) {
        if (errorCode) *errorCode = error.manager.msg_code;
        jpeg_destroy_decompress(&info);
        const bool partial = !decoded->rgb.empty();
        if (partial) picture = std::move(*decoded);
        delete decoded;
        delete row;
        return partial ? JpegReadStatus::Partial : JpegReadStatus::Failed;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > JDIMENSION(maxSide) || info.image_height > JDIMENSION(maxSide)) {
        jpeg_destroy_decompress(&info);
        delete decoded;
        delete row;
        return JpegReadStatus::Failed;
    }
    if (info.num_components >= 3) info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    row->assign(size_t(info.output_width) * size_t(components), 0);
    decoded->width = int32_t(info.output_width);
    decoded->height = int32_t(info.output_height);
    decoded->rgb.assign(size_t(decoded->width) * size_t(decoded->height) * 3, 0);
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        JSAMPROW rowPointer = row->data();
        if (jpeg_read_scanlines(&info, &rowPointer, 1) != 1) break;
        uint8_t* out = decoded->rgb.data() + y * size_t(decoded->width) * 3;
        for (int32_t x = 0; x < decoded->width; ++x) {
            const uint8_t* in = row->data() + size_t(x) * size_t(components);
            out[x * 3 + 0] = in[0];
            out[x * 3 + 1] = components >= 3 ? in[1] : in[0];
            out[x * 3 + 2] = components >= 3 ? in[2] : in[0];
        }
        decoded->rowsDecoded = int32_t(y) + 1;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    picture = std::move(*decoded);
    delete decoded;
    delete row;
    return JpegReadStatus::Complete;
}
