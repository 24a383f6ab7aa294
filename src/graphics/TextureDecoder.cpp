#include "graphics/TextureDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>

#include <png.h>

#include "graphics/JpegReader.h"

bool isPngPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = path.substr(dot + 1);
    return extension == "png" || extension == "PNG";
}

namespace {

struct PngSource {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "file ends early");
    std::memcpy(out, source->bytes + source->position, count);
    source->position += count;
}

void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// What the jump must not lose: set up before setjmp, reached through a pointer that never
// changes after it.
struct PngWork {
    DecodedPicture picture;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
};

} // namespace

DecodeStatus decodePngTexture(const uint8_t* bytes, size_t size, DecodedPicture& picture) {
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return DecodeStatus::Failed;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return DecodeStatus::Failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeStatus::Failed;
    }
    PngSource source{bytes, size, 0};
    PngWork* const work = new PngWork();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete work;
        return DecodeStatus::Failed;
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_set_user_limits(png, kMaxTextureSide, kMaxTextureSide);
    png_read_info(png, info);
    png_set_expand(png);        // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);      // 16-bit channels to 8 bits
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (width == 0 || height == 0 || (channels != 3 && channels != 4) || rowBytes != size_t(width) * size_t(channels))
        png_error(png, "unexpected layout");
    work->pixels.assign(rowBytes * height, 0);
    work->rows.resize(height);
    for (uint32_t y = 0; y < height; ++y) work->rows[y] = work->pixels.data() + size_t(y) * rowBytes;
    png_read_image(png, work->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    DecodedPicture& out = work->picture;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.hasAlpha = channels == 4;
    const size_t count = size_t(width) * size_t(height);
    if (channels == 4) {
        out.bgra = std::move(work->pixels);
        uint64_t alphaSum = 0;
        for (size_t i = 0; i < count; ++i) alphaSum += out.bgra[i * 4 + 3];
        out.allTransparent = alphaSum == 0;
    } else {
        out.bgra.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            out.bgra[i * 4 + 0] = work->pixels[i * 3 + 0];
            out.bgra[i * 4 + 1] = work->pixels[i * 3 + 1];
            out.bgra[i * 4 + 2] = work->pixels[i * 3 + 2];
            out.bgra[i * 4 + 3] = 255;
        }
    }
    picture = std::move(out);
    delete work;
    return DecodeStatus::Complete;
}

DecodeStatus decodeJpegTexture(const uint8_t* bytes, size_t size, DecodedPicture& picture, int* errorCode) {
    JpegPicture decoded;
    const JpegReadStatus status = readJpeg(bytes, size, kMaxTextureSide, decoded, errorCode);
    if (status == JpegReadStatus::Failed) return DecodeStatus::Failed;
    DecodedPicture out;
    out.width = decoded.width;
    out.height = decoded.height;
    const size_t count = size_t(out.width) * size_t(out.height);
    out.bgra.assign(count * 4, 0);
    for (int32_t y = 0; y < decoded.rowsDecoded; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            const size_t i = size_t(y) * size_t(out.width) + size_t(x);
            out.bgra[i * 4 + 0] = decoded.rgb[i * 3 + 2];
            out.bgra[i * 4 + 1] = decoded.rgb[i * 3 + 1];
            out.bgra[i * 4 + 2] = decoded.rgb[i * 3 + 0];
        }
    picture = std::move(out);
    return status == JpegReadStatus::Partial ? DecodeStatus::Partial : DecodeStatus::Complete;
}

void makeMipLevel(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t pitch, bool hasAlpha) {
    for (int32_t y = 0; y < height; ++y) {
        const int32_t y0 = std::min(2 * y, sourceHeight - 1);
        const int32_t y1 = std::min(2 * y + 1, sourceHeight - 1);
        uint8_t* out = destination + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = std::min(2 * x, sourceWidth - 1);
            const int32_t x1 = std::min(2 * x + 1, sourceWidth - 1);
            const uint8_t* p[4] = {
                source + size_t(y0) * size_t(sourcePitch) + size_t(x0) * 4,
                source + size_t(y0) * size_t(sourcePitch) + size_t(x1) * 4,
                source + size_t(y1) * size_t(sourcePitch) + size_t(x0) * 4,
                source + size_t(y1) * size_t(sourcePitch) + size_t(x1) * 4,
            };
            uint8_t* pixel = out + size_t(x) * 4;
            if (hasAlpha) {
                const uint32_t alphaSum = uint32_t(p[0][3]) + p[1][3] + p[2][3] + p[3][3];
                for (int c = 0; c < 3; ++c) {
                    const uint32_t weighted = uint32_t(p[0][c]) * p[0][3] + uint32_t(p[1][c]) * p[1][3] +
                                              uint32_t(p[2][c]) * p[2][3] + uint32_t(p[3][c]) * p[3][3];
                    pixel[c] = alphaSum ? uint8_t(weighted / alphaSum) : 0;
                }
                pixel[3] = uint8_t(alphaSum / 4);
            } else {
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t((uint32_t(p[0][c]) + p[1][c] + p[2][c] + p[3][c]) / 4);
                pixel[3] = 255;
            }
        }
    }
}
