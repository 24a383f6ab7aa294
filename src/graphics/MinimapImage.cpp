#include "graphics/MinimapImage.h"

#include <utility>

#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"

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
    JpegPicture picture;
    if (readJpeg(bytes, size, kMaxMinimapSide, picture) != JpegReadStatus::Complete) return false;
    // The components come back in the order they were stored, so blue-first stays so.
    MinimapImage decoded;
    decoded.width = picture.width;
    decoded.height = picture.height;
    decoded.bgra.assign(size_t(decoded.width) * size_t(decoded.height) * 4, 0);
    for (size_t i = 0, n = size_t(decoded.width) * size_t(decoded.height); i < n; ++i) {
        decoded.bgra[i * 4 + 0] = picture.rgb[i * 3 + 0];
        decoded.bgra[i * 4 + 1] = picture.rgb[i * 3 + 1];
        decoded.bgra[i * 4 + 2] = picture.rgb[i * 3 + 2];
    }
    image = std::move(decoded);
    return true;
}
