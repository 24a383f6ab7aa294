/*
 * Builds PNG and JPEG files in memory with libpng and libjpeg and returns their bytes as strings.
 * encodePng sends each chunk libpng writes to a callback that appends it to the result string. The
 * JPEG makers use libjpeg's memory destination, then copy the buffer into a string and free it.
 * manyScanJpeg sets its own scan script and, past 64 scans, walks the finished file's markers to
 * repeat the last scan. solidPng and halvesJpeg only build sample buffers and pass them to the two
 * encoders.
 */
#include "support/PictureFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace testsupport {

namespace {

// libpng's write callback: the io pointer is the string given at png_set_write_fn, so every chunk
// lands there in the order libpng writes it.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered outside the string, so a flush has nothing to do.
void flushNothing(png_structp) {}

} // namespace

std::string encodePng(const PngPicture& picture) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any error; the program aborts rather than return a half-written
    // file.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "encodePng: libpng refused the picture\n");
        std::abort();
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bitDepth,
                 picture.colourType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& entry : picture.palette) palette.push_back(png_color{entry[0], entry[1], entry[2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // Zeroed so the unused colour fields of the tRNS entry are 0; only one transparency form is
    // written, taken in the order palette alpha, then grey (when >= 0), then RGB (when its first
    // value is >= 0).
    png_color_16 transparent{};
    if (!picture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, picture.paletteAlpha.data(), int(picture.paletteAlpha.size()), nullptr);
    } else if (picture.transparentGrey >= 0) {
        transparent.gray = png_uint_16(picture.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    } else if (picture.transparentRgb[0] >= 0) {
        transparent.red = png_uint_16(picture.transparentRgb[0]);
        transparent.green = png_uint_16(picture.transparentRgb[1]);
        transparent.blue = png_uint_16(picture.transparentRgb[2]);
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    png_write_info(png, info);
    // The row length is derived, not computed from width and depth: a 4 x 2 RGBA 8-bit picture has
    // 32 bytes, so 16 per row; rows must hold height equal rows.
    const size_t rowBytes = picture.rows.size() / size_t(picture.height);
    std::vector<png_bytep> rows(size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(picture.rows.data() + size_t(y) * rowBytes);
    // png_write_image does the Adam7 passes itself when IHDR asked for interlacing.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeJpegPicture(int width, int height, int components, const std::vector<uint8_t>& samples,
                              int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);  // a failure here ends the test program
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg grows its own buffer here and sets size when compression finishes; the bytes are
    // copied out before std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow in_color_space, since the defaults are chosen from it.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    // next_scanline advances by one per write, so rows are taken top to bottom at width *
    // components bytes each.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::string manyScanJpeg(int width, int height, int scans) {
    constexpr int kOwnScans = 64; // DC, then each AC coefficient in a scan of its own
    // At least 2 (DC plus one AC band), at most 64 (one scan per coefficient); a request of 1
    // still gives 2.
    const int written = std::max(2, std::min(scans, kOwnScans));
    std::vector<jpeg_scan_info> script;
    // A DC-only scan of component 0 (Ss = Se = 0) with no successive approximation.
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    const int bands = written - 1;
    for (int band = 0; band < bands; ++band) {
        // Splits coefficients 1..63 into equal bands: for 4 scans, bands are 1-21, 22-42 and
        // 43-63; for 64, band b covers only b + 1.
        const int first = 1 + band * 63 / bands;
        const int last = (band + 1) * 63 / bands;
        script.push_back({1, {0, 0, 0, 0}, first, last, 0, 0});
    }
    // A diagonal ramp, (x + y) * 255 / (width + height), always below 255.
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey[size_t(y) * size_t(width) + size_t(x)] = uint8_t((x + y) * 255 / (width + height));

    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Set after jpeg_set_defaults, which would otherwise reset the script; a script makes the
    // output progressive.
    info.scan_info = script.data();
    info.num_scans = int(script.size());
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = grey.data() + size_t(info.next_scanline) * size_t(width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    // Nothing to repeat when the request fit in libjpeg's own scans.
    if (scans <= written) return out;

    // Where each scan's coded data ends: the marker segments are walked from the start.
    std::vector<size_t> scanEnds;
    // Starts after SOI; each segment length is big-endian and counts its own two bytes, so `at`
    // moves 2 + length; the walk stops at EOI (0xD9) or a byte that is no marker.
    size_t at = 2;
    while (at + 4 <= out.size() && uint8_t(out[at]) == 0xFF && uint8_t(out[at + 1]) != 0xD9) {
        const uint8_t marker = uint8_t(out[at + 1]);
        at += 2 + (size_t(uint8_t(out[at + 2])) << 8 | uint8_t(out[at + 3]));
        // Only a start-of-scan (0xDA) has coded data after its header.
        if (marker != 0xDA) continue;
        // Coded data runs to the next marker that is no stuffed 0xFF and no restart marker.
        while (at + 1 < out.size() && !(uint8_t(out[at]) == 0xFF && uint8_t(out[at + 1]) != 0 &&
                                         (uint8_t(out[at + 1]) < 0xD0 || uint8_t(out[at + 1]) > 0xD7)))
            ++at;
        // The end of this scan's data is where the next marker segment (or EOI) starts.
        scanEnds.push_back(at);
    }
    if (scanEnds.size() < 2) return out;
    const size_t lastStart = scanEnds[scanEnds.size() - 2];
    // Everything between the ends of the last two scans: the marker segments before the last scan,
    // its header and its data, so each copy decodes on its own.
    const std::string last = out.substr(lastStart, scanEnds.back() - lastStart);
    std::string longer = out.substr(0, scanEnds.back());
    // The copies go between the last scan and the tail (EOI): asking 100 scans appends 36 copies
    // to the 64 written.
    longer.reserve(longer.size() + last.size() * size_t(scans - written) + 2);
    for (int i = written; i < scans; ++i) longer += last;
    return longer + out.substr(scanEnds.back());
}

// jpeg_simple_progression after the defaults gives libjpeg's standard script; one row buffer is
// refilled per scanline, red rising with x, green with y, blue along the diagonal.
std::string progressiveColourJpeg(int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3 + 0] = uint8_t(x * 255 / width);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / height);
            row[size_t(x) * 3 + 2] = uint8_t((x + y) * 255 / (width + height));
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// A default PngPicture is 8-bit RGBA, so each pixel adds four bytes and encodePng finds width * 4
// bytes per row.
std::string solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    for (int i = 0; i < width * height; ++i) picture.rows.insert(picture.rows.end(), {r, g, b, a});
    return encodePng(picture);
}

std::string halvesJpeg(int width, int height, std::array<uint8_t, 3> left, std::array<uint8_t, 3> right) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Columns below width / 2 take the left colour: for width 5, columns 0 and 1 are left,
            // 2 to 4 right.
            const std::array<uint8_t, 3>& c = x < width / 2 ? left : right;
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    return encodeJpegPicture(width, height, 3, rgb, 90);
}

} // namespace testsupport
