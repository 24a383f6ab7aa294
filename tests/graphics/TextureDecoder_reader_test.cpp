// The texture store's decoders over a table of files made here: every PNG colour type and
// depth the game meets, transparency chunks, 16-bit samples, interlacing, colour and grey
// JPEG, and damaged files; the mip filter on small hand-made levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>

#include "graphics/JpegReader.h"
#include "graphics/TextureDecoder.h"
#include "support/PictureFiles.h"

namespace {

using testsupport::PngPicture;

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

DecodeStatus decodePng(const std::string& file, DecodedPicture& picture) {
    const std::vector<uint8_t> bytes = bytesOf(file);
    return decodePngTexture(bytes.data(), bytes.size(), picture);
}

DecodeStatus decodeJpeg(const std::string& file, DecodedPicture& picture, int* code = nullptr) {
    const std::vector<uint8_t> bytes = bytesOf(file);
    return decodeJpegTexture(bytes.data(), bytes.size(), picture, code);
}

PngPicture png(int width, int height, int colourType, int bitDepth, std::vector<uint8_t> rows) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colourType = colourType;
    picture.bitDepth = bitDepth;
    picture.rows = std::move(rows);
    return picture;
}

struct PngCase {
    const char* name;
    PngPicture picture;
    std::vector<uint8_t> bgra;  // expected, 4 bytes per pixel
    bool hasAlpha;
    bool allTransparent;
};

std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    cases.push_back({"rgba", png(2, 1, 6, 8, {10, 20, 30, 40, 50, 60, 70, 0}), {30, 20, 10, 40, 70, 60, 50, 0}, true,
                     false});
    cases.push_back({"rgb", png(2, 1, 2, 8, {10, 20, 30, 200, 100, 0}), {30, 20, 10, 255, 0, 100, 200, 255}, false,
                     false});
    {
        PngPicture p = png(3, 1, 3, 8, {0, 1, 2});
        p.palette = {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}};
        p.paletteAlpha = {128, 0};  // the third entry has no alpha: opaque
        cases.push_back({"palette with tRNS", p, {0, 0, 255, 128, 0, 255, 0, 0, 3, 2, 1, 255}, true, false});
    }
    {
        PngPicture p = png(4, 1, 3, 2, {0b00011011});  // 2-bit indices 0, 1, 2, 3
        p.palette = {{0, 0, 0}, {10, 10, 10}, {20, 30, 40}, {255, 255, 255}};
        cases.push_back({"palette 2-bit", p, {0, 0, 0, 255, 10, 10, 10, 255, 40, 30, 20, 255, 255, 255, 255, 255},
                         false, false});
    }
    cases.push_back({"grey", png(2, 1, 0, 8, {77, 200}), {77, 77, 77, 255, 200, 200, 200, 255}, false, false});
    cases.push_back({"grey 1-bit", png(2, 1, 0, 1, {0b01000000}), {0, 0, 0, 255, 255, 255, 255, 255}, false, false});
    {
        PngPicture p = png(2, 1, 0, 8, {5, 9});
        p.transparentGrey = 9;
        cases.push_back({"grey with tRNS", p, {5, 5, 5, 255, 9, 9, 9, 0}, true, false});
    }
    {
        PngPicture p = png(2, 1, 2, 8, {1, 2, 3, 4, 5, 6});
        p.transparentRgb = {4, 5, 6};
        cases.push_back({"rgb with tRNS", p, {3, 2, 1, 255, 6, 5, 4, 0}, true, false});
    }
    cases.push_back({"grey and alpha", png(2, 1, 4, 8, {90, 0, 10, 0}), {90, 90, 90, 0, 10, 10, 10, 0}, true, true});
    // 16-bit samples are scaled (rounded), not cut: 0xAB00 gives 170 where the high byte is 171.
    cases.push_back({"rgb 16-bit", png(1, 1, 2, 16, {0x12, 0xFF, 0xAB, 0x00, 0xFF, 0xFF}), {255, 170, 19, 255}, false,
                     false});
    cases.push_back({"rgba 16-bit", png(1, 1, 6, 16, {0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0}), {128, 0, 255, 0}, true,
                     true});
    cases.push_back({"all transparent", png(2, 2, 6, 8, std::vector<uint8_t>{9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0, 0, 0, 0, 0}),
                     {7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0, 0, 0, 0, 0}, true, true});
    {
        std::vector<uint8_t> rows, bgra;
        for (int i = 0; i < 16; ++i) {
            rows.insert(rows.end(), {uint8_t(i * 10), uint8_t(i), uint8_t(255 - i)});
            bgra.insert(bgra.end(), {uint8_t(255 - i), uint8_t(i), uint8_t(i * 10), 255});
        }
        PngPicture p = png(4, 4, 2, 8, rows);
        p.interlaced = true;
        cases.push_back({"interlaced rgb", p, bgra, false, false});
    }
    return cases;
}

TEST(TextureDecoder, PngTableDecodesToTextureBytes) {
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        ASSERT_EQ(decodePng(testsupport::encodePng(c.picture), picture), DecodeStatus::Complete);
        EXPECT_EQ(picture.width, c.picture.width);
        EXPECT_EQ(picture.height, c.picture.height);
        EXPECT_EQ(picture.bgra, c.bgra);
        EXPECT_EQ(picture.hasAlpha, c.hasAlpha);
        EXPECT_EQ(picture.allTransparent, c.allTransparent);
    }
}

uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A sentinel picture: a refused file must leave it as it was.
DecodedPicture sentinel() {
    DecodedPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.hasAlpha = true;
    picture.bgra = {1, 2, 3, 4};
    return picture;
}

void expectSentinel(const DecodedPicture& picture) {
    EXPECT_EQ(picture.width, 1);
    EXPECT_EQ(picture.height, 1);
    EXPECT_TRUE(picture.hasAlpha);
    EXPECT_EQ(picture.bgra, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(TextureDecoder, DamagedPngsFailAndLeaveThePicture) {
    const std::string good = testsupport::solidPng(8, 8, 1, 2, 3, 4);
    const size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string badCrc = good;
    badCrc[29] = char(badCrc[29] ^ 0x55);  // the IHDR's CRC
    std::string badData = good;
    badData[idat + 6] = char(badData[idat + 6] ^ 0xFF);  // inside the compressed stream
    // An IHDR whose width is beyond the store's limit, with a correct CRC.
    std::string huge = good;
    huge[17] = 1;  // width 65536 + 8
    const uint32_t crc = crc32Of(huge.substr(12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = char(crc >> (24 - 8 * i));
    const std::vector<std::pair<const char*, std::string>> table = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut before the data", good.substr(0, idat)},
        {"cut in the data", good.substr(0, idat + 10)},
        {"no end", good.substr(0, good.size() - 12)},
        {"bad header CRC", badCrc},
        {"bad data", badData},
        {"too wide", huge},
        {"a JPEG", testsupport::encodeJpegPicture(8, 8, 1, std::vector<uint8_t>(64, 9), 90)},
    };
    for (const auto& [name, file] : table) {
        SCOPED_TRACE(name);
        DecodedPicture picture = sentinel();
        EXPECT_EQ(decodePng(file, picture), DecodeStatus::Failed);
        expectSentinel(picture);
    }
}

TEST(TextureDecoder, JpegGivesBlueGreenRedAndAlphaZero) {
    // Colour: every pixel's bytes are the decoder's own output reordered (bytes 2, 1, 0),
    // and near the colour written.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    const std::string colour = testsupport::encodeJpegPicture(8, 8, 3, rgb, 100);
    JpegPicture raw;
    ASSERT_EQ(readJpeg(reinterpret_cast<const uint8_t*>(colour.data()), colour.size(), 64, raw),
              JpegReadStatus::Complete);
    DecodedPicture picture;
    ASSERT_EQ(decodeJpeg(colour, picture), DecodeStatus::Complete);
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 8);
    EXPECT_FALSE(picture.hasAlpha);
    EXPECT_FALSE(picture.allTransparent);
    ASSERT_EQ(picture.bgra.size(), 8u * 8u * 4u);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(picture.bgra[i * 4 + 0], raw.rgb[i * 3 + 2]);
        EXPECT_EQ(picture.bgra[i * 4 + 1], raw.rgb[i * 3 + 1]);
        EXPECT_EQ(picture.bgra[i * 4 + 2], raw.rgb[i * 3 + 0]);
        EXPECT_EQ(picture.bgra[i * 4 + 3], 0);
        EXPECT_NEAR(picture.bgra[i * 4 + 0], 50, 3);
        EXPECT_NEAR(picture.bgra[i * 4 + 1], 100, 3);
        EXPECT_NEAR(picture.bgra[i * 4 + 2], 200, 3);
    }

    // Grey: the value three times, then 0.
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i < 64 ? 40 : 220);
    ASSERT_EQ(decodeJpeg(testsupport::encodeJpegPicture(16, 8, 1, grey, 100), picture), DecodeStatus::Complete);
    EXPECT_EQ(picture.width, 16);
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(picture.bgra[i * 4 + 0], picture.bgra[i * 4 + 1]);
        EXPECT_EQ(picture.bgra[i * 4 + 1], picture.bgra[i * 4 + 2]);
        EXPECT_EQ(picture.bgra[i * 4 + 3], 0);
        EXPECT_NEAR(picture.bgra[i * 4], i < 64 ? 40 : 220, 3);
    }
}

// A baseline JPEG whose scan breaks off halfway and is followed by a second frame header:
// the decoder knows the size, decodes what it can and then stops where the data runs out.
std::string brokenOffJpeg() {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64 * 64; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    const std::string good = testsupport::encodeJpegPicture(64, 64, 3, rgb, 90);
    const size_t sof = good.find("\xFF\xC0");
    const size_t sos = good.find("\xFF\xDA");
    const size_t sofLength = (uint8_t(good[sof + 2]) << 8 | uint8_t(good[sof + 3])) + 2;
    const size_t scanStart = sos + 2 + (uint8_t(good[sos + 2]) << 8 | uint8_t(good[sos + 3]));
    const size_t half = scanStart + (good.size() - 2 - scanStart) / 2;
    return good.substr(0, half) + good.substr(sof, sofLength) + "\xFF\xD9";
}

TEST(TextureDecoder, DamagedJpegsFailOrKeepWhatWasDecoded) {
    std::vector<uint8_t> rgb(32 * 32 * 3, 128);
    const std::string good = testsupport::encodeJpegPicture(32, 32, 3, rgb, 90);
    const size_t sos = good.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    std::string notJpeg = good;
    notJpeg[1] = 'x';
    const std::vector<std::pair<const char*, std::string>> failing = {
        {"empty", ""},
        {"not a JPEG", notJpeg},
        {"a PNG", testsupport::solidPng(4, 4, 1, 2, 3, 4)},
        {"cut in the header", good.substr(0, 40)},
        {"cut before the scan", good.substr(0, sos)},
    };
    for (const auto& [name, file] : failing) {
        SCOPED_TRACE(name);
        DecodedPicture picture = sentinel();
        EXPECT_EQ(decodeJpeg(file, picture), DecodeStatus::Failed);
        expectSentinel(picture);
    }
    int code = 0;
    DecodedPicture picture = sentinel();
    EXPECT_EQ(decodeJpeg(notJpeg, picture, &code), DecodeStatus::Failed);
    EXPECT_EQ(code, JERR_NO_SOI);

    // A scan cut short (libjpeg only warns and fills in grey) has broken off: the rows
    // decoded before the cut stay, the rest are 0.
    picture = sentinel();
    EXPECT_EQ(decodeJpeg(good.substr(0, sos + (good.size() - sos) / 2), picture, &code), DecodeStatus::Partial);
    EXPECT_EQ(code, JWRN_JPEG_EOF);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.bgra.size(), 32u * 32u * 4u);
    EXPECT_EQ(picture.bgra[picture.bgra.size() - 4], 0);

    // Data that runs out after the size was known keeps the rows decoded so far.
    code = 0;
    picture = sentinel();
    EXPECT_EQ(decodeJpeg(brokenOffJpeg(), picture, &code), DecodeStatus::Partial);
    EXPECT_EQ(code, JWRN_HIT_MARKER);  // the coded data ran into the second frame header
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 64);
    ASSERT_EQ(picture.bgra.size(), 64u * 64u * 4u);
    EXPECT_NEAR(picture.bgra[0], 50, 4);  // the first pixel, from the half that was there
    EXPECT_NEAR(picture.bgra[1], 100, 4);
    EXPECT_NEAR(picture.bgra[2], 200, 4);
}

// Pictures whose header declares a size their bytes cannot hold fail before the picture
// is allocated: a JPEG declaring 8192 x 8192 cut after its first block (baseline and
// progressive), a PNG header declaring 8192 x 8192 with a few bytes of data, and a
// progressive JPEG whose coefficients and picture would need more than the store allows.
TEST(TextureDecoder, DeclaredSizesBeyondTheFileOrTheStoreFail) {
    std::vector<uint8_t> grey(16 * 16, 77);
    const std::string small = testsupport::encodeJpegPicture(16, 16, 1, grey, 50);
    const size_t sof = small.find("\xFF\xC0");
    const size_t sos = small.find("\xFF\xDA");
    ASSERT_NE(sof, std::string::npos);
    ASSERT_NE(sos, std::string::npos);
    std::string huge = small;
    for (size_t at : {sof + 5, sof + 7}) {
        huge[at] = char(0x20);  // 8192, high byte first
        huge[at + 1] = 0;
    }
    const size_t scanData = sos + 2 + (uint8_t(huge[sos + 2]) << 8 | uint8_t(huge[sos + 3]));
    const std::string cut = huge.substr(0, scanData + 2);  // the first block's bits
    std::string progressive = cut;
    progressive[sof + 1] = char(0xC2);
    // Enough bytes for the blocks, but a progressive picture keeps every coefficient.
    std::string heavy = huge;
    heavy[sof + 1] = char(0xC2);
    heavy += std::string(1100000, '\0');

    std::string png = testsupport::solidPng(8, 8, 1, 2, 3, 4);
    for (size_t at : {size_t(16), size_t(20)}) {
        png[at] = 0;
        png[at + 1] = 0;
        png[at + 2] = char(0x20);
        png[at + 3] = 0;
    }
    const uint32_t crc = crc32Of(png.substr(12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    const std::string pngHeader = png.substr(0, 33 + 12 + 23);  // signature, IHDR, a short IDAT

    const std::vector<std::pair<const char*, std::string>> jpegs = {
        {"baseline cut after the first block", cut},
        {"progressive cut after the first block", progressive},
        {"progressive beyond the store", heavy},
    };
    for (const auto& [name, file] : jpegs) {
        SCOPED_TRACE(name);
        DecodedPicture picture = sentinel();
        EXPECT_EQ(decodeJpeg(file, picture), DecodeStatus::Failed);
        expectSentinel(picture);
        JpegPicture raw;
        EXPECT_EQ(readJpeg(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kMaxTextureSide, raw),
                  JpegReadStatus::Failed);
        EXPECT_TRUE(raw.rgb.empty());
    }
    DecodedPicture picture = sentinel();
    EXPECT_EQ(decodePng(pngHeader, picture), DecodeStatus::Failed);
    expectSentinel(picture);
    // The same small files with their own sizes still decode.
    EXPECT_EQ(decodeJpeg(small, picture), DecodeStatus::Complete);
    EXPECT_EQ(decodePng(testsupport::solidPng(8, 8, 1, 2, 3, 4), picture), DecodeStatus::Complete);
}

// The scans the decoder began, as the progress hook last reported them.
std::atomic<int> scansBegun{0};
std::atomic<int> progressCalls{0};
void noteScans(int scans) {
    scansBegun = std::max(scansBegun.load(), scans);
    ++progressCalls;
}

// Every scan passes over the whole picture, so the work of a decode is bounded in scans: a
// stream of up to kMaxJpegScans decodes, one more is refused as soon as that scan begins,
// however many follow (the picture thread of the mod browser once spent a minute on a small
// file of 10,000). A set cancel flag ends a decode at its first look.
TEST(TextureDecoder, AJpegOfMoreScansThanTheCapIsRefusedWhenTheScanBegins) {
    setJpegProgressHookForTests(&noteScans);
    struct Case {
        int scans;
        DecodeStatus status;
    };
    for (const Case& c : {Case{10, DecodeStatus::Complete}, Case{kMaxJpegScans, DecodeStatus::Complete},
                          Case{kMaxJpegScans + 1, DecodeStatus::Failed}, Case{10000, DecodeStatus::Failed}}) {
        SCOPED_TRACE(c.scans);
        const std::vector<uint8_t> file = bytesOf(testsupport::manyScanJpeg(96, 64, c.scans));
        int markers = 0;  // start-of-scan markers (coded data never holds 0xFF 0xDA)
        for (size_t i = 0; i + 1 < file.size(); ++i) markers += file[i] == 0xFF && file[i + 1] == 0xDA;
        ASSERT_EQ(markers, c.scans);
        scansBegun = 0;
        DecodedPicture picture = sentinel();
        EXPECT_EQ(decodeJpegTexture(file.data(), file.size(), picture), c.status);
        EXPECT_EQ(scansBegun.load(), std::min(c.scans, kMaxJpegScans + 1));
        if (c.status == DecodeStatus::Complete) EXPECT_EQ(std::make_pair(picture.width, picture.height), std::make_pair(96, 64));
        else expectSentinel(picture);
        DecodedPicture fitted;
        EXPECT_EQ(decodeJpegFitted(file.data(), file.size(), 48, 32, kMaxTextureBytes, fitted), c.status);
    }
    // Cancelled before it began: the first look ends it.
    const std::vector<uint8_t> file = bytesOf(testsupport::manyScanJpeg(96, 64, 20));
    const std::atomic<bool> cancel{true};
    progressCalls = 0;
    DecodedPicture fitted;
    EXPECT_EQ(decodeJpegFitted(file.data(), file.size(), 48, 32, kMaxTextureBytes, fitted, &cancel), DecodeStatus::Failed);
    EXPECT_EQ(progressCalls.load(), 1);
    setJpegProgressHookForTests(nullptr);
}

// A receiver that keeps nothing and bounds the decode's block passes.
class BoundedWorkReceiver final : public JpegRowReceiver {
public:
    explicit BoundedWorkReceiver(uint64_t maxBlockPasses) : maxBlockPasses_(maxBlockPasses) {}
    bool start(int32_t, int32_t, uint64_t) override { return true; }
    void row(int32_t, const uint8_t*) override {}
    uint64_t maxBlockPasses() override { return maxBlockPasses_; }

private:
    uint64_t maxBlockPasses_;
};

// The work of a decode grows with the picture's blocks times its scans: a receiver's bound on
// the block passes lets a stream decode up to it and ends it when the scan that goes past it
// begins (before its data), whatever the scan cap allows; the fitted decode takes the bound.
TEST(TextureDecoder, AJpegPastItsBlockPassesIsRefusedWhenTheScanBegins) {
    setJpegProgressHookForTests(&noteScans);
    constexpr uint64_t kBlocks = (96 / 8) * (64 / 8); // one grey component: every scan codes all
    struct Case {
        int scans;
        uint64_t bound;
        JpegReadStatus status;
    };
    for (const Case& c : {Case{10, 10 * kBlocks, JpegReadStatus::Complete}, Case{11, 10 * kBlocks, JpegReadStatus::Failed},
                          Case{kMaxJpegScans, 10 * kBlocks, JpegReadStatus::Failed},
                          Case{kMaxJpegScans, 0, JpegReadStatus::Complete}}) {
        SCOPED_TRACE(std::to_string(c.scans) + " scans, bound " + std::to_string(c.bound));
        const std::vector<uint8_t> file = bytesOf(testsupport::manyScanJpeg(96, 64, c.scans));
        scansBegun = 0;
        BoundedWorkReceiver receiver(c.bound);
        int errorCode = 0;
        EXPECT_EQ(readJpegRows(file.data(), file.size(), kMaxTextureSide, receiver, &errorCode), c.status);
        EXPECT_EQ(errorCode, c.status == JpegReadStatus::Complete ? 0 : kJpegTooMuchWork);
        EXPECT_EQ(scansBegun.load(), c.status == JpegReadStatus::Complete ? c.scans : 11);
        DecodedPicture fitted;
        EXPECT_EQ(decodeJpegFitted(file.data(), file.size(), 48, 32, kMaxTextureBytes, fitted, nullptr, c.bound),
                  c.status == JpegReadStatus::Complete ? DecodeStatus::Complete : DecodeStatus::Failed);
    }
    setJpegProgressHookForTests(nullptr);
}

TEST(TextureDecoder, ExtensionPngOrPNGOnly) {
    const std::vector<std::pair<const char*, bool>> table = {
        {"graphics/a.png", true}, {"graphics/a.PNG", true},  {"graphics/a.Png", false}, {"graphics/a.jpg", false},
        {"graphics/a.jpeg", false}, {"graphics/a", false},   {"dir.png/file", false},   {"a.b.png", true},
        {"a.png.jpg", false},
    };
    for (const auto& [path, png] : table) EXPECT_EQ(isPngPath(path), png) << path;
}

std::vector<uint8_t> mip(const std::vector<uint8_t>& source, int width, int height, int pitch, bool alpha,
                         int outWidth, int outHeight) {
    std::vector<uint8_t> out(size_t(outWidth) * size_t(outHeight) * 4, 0xEE);
    makeMipLevel(source.data(), width, height, pitch, out.data(), outWidth, outHeight, outWidth * 4, alpha);
    return out;
}

TEST(TextureDecoder, MipFilterWeighsColourByAlpha) {
    // One opaque pixel among four gives its colour and alpha 63.
    EXPECT_EQ(mip({10, 20, 30, 255, 200, 200, 200, 0, 90, 90, 90, 0, 1, 2, 3, 0}, 2, 2, 8, true, 1, 1),
              (std::vector<uint8_t>{10, 20, 30, 63}));
    // Two weights: (200 x 255 + 100 x 85) / 340 = 175, alpha 340 / 4 = 85.
    EXPECT_EQ(mip({200, 0, 0, 255, 100, 0, 0, 85, 7, 7, 7, 0, 9, 9, 9, 0}, 2, 2, 8, true, 1, 1),
              (std::vector<uint8_t>{175, 0, 0, 85}));
    // Nothing visible: black and clear.
    EXPECT_EQ(mip({50, 60, 70, 0, 50, 60, 70, 0, 50, 60, 70, 0, 50, 60, 70, 0}, 2, 2, 8, true, 1, 1),
              (std::vector<uint8_t>{0, 0, 0, 0}));
    // Without alpha: plain averages (truncated) and alpha 255, whatever the alpha bytes held.
    EXPECT_EQ(mip({0, 1, 255, 0, 1, 1, 255, 0, 2, 1, 255, 0, 2, 2, 254, 0}, 2, 2, 8, false, 1, 1),
              (std::vector<uint8_t>{1, 1, 254, 255}));
    // Rows are read at the source pitch; the padding is never looked at.
    EXPECT_EQ(mip({4, 4, 4, 255, 8, 8, 8, 255, 99, 99, 99, 99, 12, 12, 12, 255, 16, 16, 16, 255, 99, 99, 99, 99}, 2, 2,
                  12, true, 1, 1),
              (std::vector<uint8_t>{10, 10, 10, 255}));
    // A level one pixel high (2 x 1 to 1 x 1) reads its one row twice instead of past it.
    EXPECT_EQ(mip({10, 20, 30, 255, 30, 40, 50, 255}, 2, 1, 8, true, 1, 1), (std::vector<uint8_t>{20, 30, 40, 255}));
    EXPECT_EQ(mip({10, 20, 30, 0, 30, 40, 50, 0}, 1, 2, 4, false, 1, 1), (std::vector<uint8_t>{20, 30, 40, 255}));
    // 4 x 2 to 2 x 1: each output pixel takes its own 2 x 2 block.
    EXPECT_EQ(mip({0, 0, 0, 255, 4, 4, 4, 255, 100, 0, 0, 255, 100, 0, 0, 255,  //
                   8, 8, 8, 255, 12, 12, 12, 255, 100, 0, 0, 255, 100, 0, 0, 255},
                  4, 2, 16, true, 2, 1),
              (std::vector<uint8_t>{6, 6, 6, 255, 100, 0, 0, 255}));
}

} // namespace
