/*
 * Turns PNG and JPEG files into blue-green-red-alpha pictures for textures within size and memory
 * limits, and builds mip levels from them. PNG goes through libpng with custom read and error
 * callbacks; errors longjmp back to decodePngTexture, so everything that must be freed sits behind
 * the heap-allocated PngWork. JPEG goes through readJpegRows with a receiver: TextureReceiver
 * decodes at full size, while FittedReceiver picks the coarsest libjpeg scale that still covers
 * the size fitPictureSize computes, and decodeJpegFitted area-averages the rest with
 * shrinkPicture. makeMipLevel halves a level by 2x2 averaging.
 */
#include "graphics/TextureDecoder.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <utility>

#include <png.h>

#include "graphics/JpegReader.h"

// Only an exact "png" or "PNG" after the last dot counts; "Png" or a path without a dot does not.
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

// Position never passes size, so the subtraction cannot wrap; a request past the end raises a
// libpng error, which jumps back to decodePngTexture's setjmp instead of reading beyond the
// buffer.
void readPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "file ends early");
    std::memcpy(out, source->bytes + source->position, count);
    source->position += count;
}

// libpng error handlers must not return; the longjmp lands at the setjmp in decodePngTexture.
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

namespace {

// Deflate turns at most 1032 bytes into one (a 258-byte match in two bits).
constexpr uint64_t kMostDeflateRatio = 1032;

// What the picture's declared size needs: the stored pixel bytes must fit the file's bytes
// at deflate's best ratio, and the decoded picture the store's memory.
bool pngSizeIsPlausible(png_structp png, png_infop info, size_t fileBytes) {
    // Example: a 4000 x 4000 8-bit RGB picture stores 48,000,000 bytes, so the file must hold at
    // least 46,512 bytes (48,000,000 / 1032 rounded up) before that size is believed; 64-bit
    // arithmetic keeps the products from overflowing.
    const uint64_t width = png_get_image_width(png, info);
    const uint64_t height = png_get_image_height(png, info);
    const uint64_t bitsPerPixel = uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const uint64_t storedBytes = height * ((width * bitsPerPixel + 7) / 8);
    if (storedBytes > uint64_t(fileBytes) * kMostDeflateRatio) return false;
    return width * height * 4 <= kMaxTextureBytes;
}

} // namespace

DecodeStatus decodePngTexture(const uint8_t* bytes, size_t size, DecodedPicture& picture) {
    // The 8-byte signature check turns non-PNG data away before any libpng structure is made.
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return DecodeStatus::Failed;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return DecodeStatus::Failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeStatus::Failed;
    }
    PngSource source{bytes, size, 0};
    // Locals changed after setjmp are indeterminate after the longjmp, so the vectors live behind
    // this pointer, which is set once before setjmp and freed on both paths.
    PngWork* const work = new PngWork();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete work;
        return DecodeStatus::Failed;
    }
    png_set_read_fn(png, &source, readPngBytes);
    // Set before png_read_info so libpng itself rejects a header wider or taller than
    // kMaxTextureSide.
    png_set_user_limits(png, kMaxTextureSide, kMaxTextureSide);
    png_read_info(png, info);
    if (!pngSizeIsPlausible(png, info, size)) png_error(png, "size beyond the file or the store");
    // Four channels in the file, or a transparency chunk that becomes the fourth.
    const int colourType = png_get_color_type(png, info);
    // Decided from the file's own colour type and chunks before the transforms below change what
    // libpng reports.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);        // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);      // 16-bit channels to 8 bits
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // With these transforms every format arrives as four bytes a pixel in blue, green, red, alpha
    // order; the rowBytes check below confirms it.
    if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER); // decoded straight to 4 bytes a pixel
    // Lets png_read_image run every interlace pass, so the rows come out complete.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Anything other than exactly width * 4 bytes a row means the layout is not the expected one;
    // png_error takes the cleanup path.
    if (width == 0 || height == 0 || rowBytes != size_t(width) * 4) png_error(png, "unexpected layout");
    work->pixels.assign(rowBytes * height, 0);
    work->rows.resize(height);
    for (uint32_t y = 0; y < height; ++y) work->rows[y] = work->pixels.data() + size_t(y) * rowBytes;
    png_read_image(png, work->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    DecodedPicture& out = work->picture;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.hasAlpha = alpha;
    out.bgra = std::move(work->pixels);
    if (alpha) {
        const size_t count = size_t(width) * size_t(height);
        uint64_t alphaSum = 0;
        for (size_t i = 0; i < count; ++i) alphaSum += out.bgra[i * 4 + 3];
        // A picture whose every alpha byte is 0 is marked all transparent; the sum fits 64 bits
        // for any allowed size.
        out.allTransparent = alphaSum == 0;
    }
    picture = std::move(out);
    delete work;
    return DecodeStatus::Complete;
}

namespace {

// One decoded row of red, green, blue into the picture's row y as blue, green, red, alpha 0.
void writeBgraRow(DecodedPicture& picture, int32_t y, const uint8_t* rgb) {
    uint8_t* out = picture.bgra.data() + size_t(y) * size_t(picture.width) * 4;
    for (int32_t x = 0; x < picture.width; ++x) {
        out[x * 4 + 0] = rgb[x * 3 + 2];
        out[x * 4 + 1] = rgb[x * 3 + 1];
        out[x * 4 + 2] = rgb[x * 3 + 0];
    }
}

// Sizes the picture for a decode of width x height, zeroed (alpha 0).
void startPicture(DecodedPicture& picture, int32_t width, int32_t height, uint64_t bytes) {
    picture.width = width;
    picture.height = height;
    picture.bgra.assign(size_t(bytes), 0);
}

// Decodes straight into the texture's byte order: blue, green, red, alpha 0.
class TextureReceiver final : public JpegRowReceiver {
public:
    // The picture's bytes plus the memory the decoder reports must fit kMaxTextureBytes, or the
    // read stops.
    bool start(int32_t width, int32_t height, uint64_t decoderBytes) override {
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
        if (bytes + decoderBytes > kMaxTextureBytes) return false;
        startPicture(picture, width, height, bytes);
        return true;
    }
    void row(int32_t y, const uint8_t* rgb) override { writeBgraRow(picture, y, rgb); }
    DecodedPicture picture;
};

// Decodes at libjpeg's smallest scale that still covers the fitted size.
class FittedReceiver final : public JpegRowReceiver {
public:
    FittedReceiver(int32_t fitWidth, int32_t fitHeight, uint64_t maxBytes, const std::atomic<bool>* cancel,
                   uint64_t maxBlockPasses)
        : fitWidth_(fitWidth), fitHeight_(fitHeight), maxBytes_(maxBytes), cancel_(cancel),
          maxBlockPasses_(maxBlockPasses) {}
    bool cancelled() override { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    uint64_t maxBlockPasses() override { return maxBlockPasses_; }
    // Tries 8, 4 and 2 in turn, so the first that covers is the smallest decode. Example: 1000 x
    // 500 fitted into 200 x 100 fails at 8 (125 x 63) and takes 4 (250 x 125). It also sets
    // fittedWidth and fittedHeight, which start and decodeJpegFitted read.
    int scaleDenominator(int32_t width, int32_t height) override {
        fitPictureSize(width, height, fitWidth_, fitHeight_, fittedWidth, fittedHeight);
        for (int denominator : {8, 4, 2}) {
            const int32_t scaledWidth = (width + denominator - 1) / denominator;
            const int32_t scaledHeight = (height + denominator - 1) / denominator;
            if (scaledWidth >= fittedWidth && scaledHeight >= fittedHeight) return denominator;
        }
        return 1;
    }
    bool start(int32_t width, int32_t height, uint64_t decoderBytes) override {
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
        const uint64_t fitted = uint64_t(fittedWidth) * uint64_t(fittedHeight) * 4;
        // The budget counts the scaled decode, the fitted picture shrinkPicture makes from it, and
        // the decoder's own memory.
        if (bytes + fitted + decoderBytes > maxBytes_) return false;
        startPicture(scaled, width, height, bytes);
        return true;
    }
    void row(int32_t y, const uint8_t* rgb) override { writeBgraRow(scaled, y, rgb); }
    DecodedPicture scaled;
    int32_t fittedWidth = 0, fittedHeight = 0;

private:
    int32_t fitWidth_, fitHeight_;
    uint64_t maxBytes_;
    const std::atomic<bool>* cancel_;
    uint64_t maxBlockPasses_;
};

// The area average of `source` at width x height (each target pixel the mean of the source
// pixels its rectangle covers; the source is at least as large on both sides).
void shrinkPicture(const DecodedPicture& source, int32_t width, int32_t height, DecodedPicture& out) {
    out.width = width;
    out.height = height;
    out.hasAlpha = false;
    out.allTransparent = false;
    out.bgra.assign(size_t(width) * size_t(height) * 4, 0);
    std::vector<uint32_t> sums(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        // Source rows y0 to y1 - 1 fall to target row y, and the max keeps at least one. For
        // columns, 250 source columns into 200 give column 2 alone for x = 2 and columns 3 and 4
        // for x = 3.
        const int32_t y0 = int32_t(int64_t(y) * source.height / height);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * source.height / height));
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t sy = y0; sy < y1; ++sy) {
            const uint8_t* row = source.bgra.data() + size_t(sy) * size_t(source.width) * 4;
            for (int32_t x = 0; x < width; ++x) {
                const int32_t x0 = int32_t(int64_t(x) * source.width / width);
                const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * source.width / width));
                for (int32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sums[size_t(x) * 3 + size_t(c)] += row[size_t(sx) * 4 + size_t(c)];
            }
        }
        uint8_t* out_row = out.bgra.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = int32_t(int64_t(x) * source.width / width);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * source.width / width));
            // Count is the number of source pixels summed into this target pixel; byte 3 stays 0
            // from the assign.
            const uint32_t count = uint32_t(x1 - x0) * uint32_t(y1 - y0);
            for (int c = 0; c < 3; ++c) out_row[size_t(x) * 4 + size_t(c)] = uint8_t(sums[size_t(x) * 3 + size_t(c)] / count);
        }
    }
}

} // namespace

void fitPictureSize(int32_t width, int32_t height, int32_t fitWidth, int32_t fitHeight, int32_t& fittedWidth,
                    int32_t& fittedHeight) {
    fittedWidth = std::max(width, 1);
    fittedHeight = std::max(height, 1);
    // A fit below 1 on either side becomes 1 x 1.
    if (fitWidth < 1 || fitHeight < 1) fitWidth = fitHeight = 1;
    if (fittedWidth <= fitWidth && fittedHeight <= fitHeight) return;
    // The side that needs the larger reduction decides; the other follows, rounded.
    if (int64_t(fittedWidth) * fitHeight >= int64_t(fittedHeight) * fitWidth) {
        fittedHeight = int32_t(std::max<int64_t>(1, (int64_t(fittedHeight) * fitWidth * 2 + fittedWidth) / (2 * int64_t(fittedWidth))));
        fittedWidth = fitWidth;
    } else {
        fittedWidth = int32_t(std::max<int64_t>(1, (int64_t(fittedWidth) * fitHeight * 2 + fittedHeight) / (2 * int64_t(fittedHeight))));
        fittedHeight = fitHeight;
    }
}

DecodeStatus decodeJpegFitted(const uint8_t* bytes, size_t size, int32_t fitWidth, int32_t fitHeight,
                              uint64_t maxBytes, DecodedPicture& picture, const std::atomic<bool>* cancel,
                              uint64_t maxBlockPasses, int* errorCode) {
    FittedReceiver receiver(fitWidth, fitHeight, maxBytes, cancel, maxBlockPasses);
    if (readJpegRows(bytes, size, kMaxTextureSide, receiver, errorCode) != JpegReadStatus::Complete)
        return DecodeStatus::Failed;
    // The min keeps the target no larger than the decode, as shrinkPicture needs; when the libjpeg
    // scale already hits the fitted size, the picture is moved as is.
    const int32_t width = std::min(receiver.fittedWidth, receiver.scaled.width);
    const int32_t height = std::min(receiver.fittedHeight, receiver.scaled.height);
    if (width == receiver.scaled.width && height == receiver.scaled.height) {
        picture = std::move(receiver.scaled);
    } else {
        shrinkPicture(receiver.scaled, width, height, picture);
    }
    return DecodeStatus::Complete;
}

DecodeStatus decodeJpegTexture(const uint8_t* bytes, size_t size, DecodedPicture& picture, int* errorCode) {
    TextureReceiver receiver;
    const JpegReadStatus status = readJpegRows(bytes, size, kMaxTextureSide, receiver, errorCode);
    // A partial read still hands over the receiver's picture, reported as Partial.
    if (status == JpegReadStatus::Failed) return DecodeStatus::Failed;
    picture = std::move(receiver.picture);
    return status == JpegReadStatus::Partial ? DecodeStatus::Partial : DecodeStatus::Complete;
}

void makeMipLevel(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t pitch, bool hasAlpha) {
    for (int32_t y = 0; y < height; ++y) {
        // Source rows and columns are clamped to the last one, so an odd side repeats its edge
        // pixel.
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
                // Colour is weighted by alpha so clear texels lend no colour: one opaque texel of
                // 255 beside three clear ones gives 255 * 255 / 255 = 255, and alpha 255 / 4 = 63.
                const uint32_t alphaSum = uint32_t(p[0][3]) + p[1][3] + p[2][3] + p[3][3];
                for (int c = 0; c < 3; ++c) {
                    const uint32_t weighted = uint32_t(p[0][c]) * p[0][3] + uint32_t(p[1][c]) * p[1][3] +
                                              uint32_t(p[2][c]) * p[2][3] + uint32_t(p[3][c]) * p[3][3];
                    // When all four texels are clear, the colour is 0.
                    pixel[c] = alphaSum ? uint8_t(weighted / alphaSum) : 0;
                }
                pixel[3] = uint8_t(alphaSum / 4);
            } else {
                // Without alpha the four texels are plain-averaged and the result is fully opaque.
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t((uint32_t(p[0][c]) + p[1][c] + p[2][c] + p[3][c]) / 4);
                pixel[3] = 255;
            }
        }
    }
}
