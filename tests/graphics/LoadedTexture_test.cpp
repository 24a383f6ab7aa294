// The texture store on the scripted view's recording device: records and their keys, lazy
// loads with formats, levels and bytes, the fallback chain and its retries, failures that
// stay, the wrongly sized picture, references, freeing and the release lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Profiler.h"
#include "graphics/JpegReader.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace {

using platform::PixelFormat;
using platform::TextureDesc;
using platform::TextureHandle;

std::vector<std::string>& reports() {
    static std::vector<std::string> collected;
    return collected;
}

class LoadedTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-textures-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        std::filesystem::create_directories(root_ + "/mainmod/graphics");
        testsupport::activateMainModForTests();
        useScriptedViewForTests(ScriptedView{});
        view_ = new View();
        theView = view_;
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
        reports().clear();
        getGameLog().flush();
    }
    void TearDown() override {
        if (view_) deleteView();
        useScriptedViewForTests(std::nullopt);
        errorhooks::setErrorBoxHandler(nullptr);
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        getGameLog().flush();
    }

    void deleteView() {
        theView = nullptr;
        delete view_;
        view_ = nullptr;
    }

    platform::RecordingRenderDevice& device() { return *static_cast<platform::RecordingRenderDevice*>(view_->device); }

    // Writes a file of the main content and indexes it.
    void write(const std::string& relative, const std::string& bytes) {
        const std::string path = root_ + "/mainmod/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, bytes);
        getModConfig().buildFileIndex();
    }
    void remove(const std::string& relative) {
        std::filesystem::remove(root_ + "/mainmod/" + relative);
        getModConfig().buildFileIndex();
    }

    LoadedTexture* look(const std::string& path, const std::string& fallback = "") {
        return view_->lookForTexture(path, false, fallback);
    }

    // The bytes of one level, read back from the device.
    std::vector<uint8_t> level(TextureHandle texture, uint32_t index) {
        TextureDesc desc;
        EXPECT_EQ(device().getTextureDesc(texture, index, desc), platform::D3D_OK);
        platform::LockedRect rect;
        EXPECT_EQ(device().lockTexture(texture, index, rect, platform::LockReadOnly), platform::D3D_OK);
        std::vector<uint8_t> bytes;
        for (uint32_t y = 0; y < desc.height; ++y)
            bytes.insert(bytes.end(), rect.bits + y * size_t(rect.pitch), rect.bits + y * size_t(rect.pitch) + desc.width * 4);
        device().unlockTexture(texture, index);
        return bytes;
    }
    TextureDesc describe(TextureHandle texture) {
        TextureDesc desc;
        EXPECT_EQ(device().getTextureDesc(texture, 0, desc), platform::D3D_OK);
        return desc;
    }

    std::string logText() const { return getGameLog().text(); }

    std::string root_;
    std::filesystem::path oldCwd_;
    View* view_ = nullptr;
};

std::string rgbPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    testsupport::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colourType = 2;
    for (int i = 0; i < width * height; ++i) picture.rows.insert(picture.rows.end(), {r, g, b});
    return testsupport::encodePng(picture);
}

std::string greyJpeg(int width, int height, uint8_t value) {
    return testsupport::encodeJpegPicture(width, height, 1, std::vector<uint8_t>(size_t(width) * height, value), 100);
}

TEST_F(LoadedTextureTest, RecordsAreSharedByResolvedPathAndFallbackAndReadNothing) {
    const size_t startUpRecords = view_->textures.size();  // the pictures the view holds from its start
    write("graphics/a.png", testsupport::solidPng(4, 4, 1, 2, 3, 4));
    LoadedTexture* first = look("graphics/a.png", "graphics/default.png");
    LoadedTexture* second = look("graphics/a.png", "graphics/default.png");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->referenceCount, 2);
    EXPECT_EQ(first->resolvedPath, "mainmod/graphics/a.png");
    EXPECT_EQ(first->requestedPath, "graphics/a.png");
    EXPECT_EQ(first->fallbackPath, "graphics/default.png");
    EXPECT_FALSE(first->texture);
    EXPECT_EQ(device().textureCount(), 0);
    EXPECT_EQ(first->width, 0);
    EXPECT_EQ(first->byteCount, 0);
    EXPECT_FALSE(first->loadedFromOwnPath || first->failed || first->hasAlpha || first->allTransparent);

    // Another fallback is another record; so are pairs whose texts run together alike.
    EXPECT_NE(look("graphics/a.png", ""), first);
    EXPECT_NE(view_->lookForTexture("ab", false, "c", true), view_->lookForTexture("a", false, "bc", true));
    EXPECT_EQ(view_->textures.size(), startUpRecords + 4u);

    // As is, from the program folder, through the active mod.
    EXPECT_EQ(view_->lookForTexture("/x/y.png", true, "", true)->resolvedPath, "/x/y.png");
    EXPECT_EQ(view_->lookForTexture("ui/b.png", true, "")->resolvedPath, getModConfig().getExePath("ui/b.png"));
    EXPECT_EQ(look("graphics\\a.png")->resolvedPath, getModConfig().resolvePath("graphics\\a.png"));
    EXPECT_EQ(logText(), "");
}

TEST_F(LoadedTextureTest, PngLoadsOnFirstDrawWithItsWholeMipChain) {
    // 4 x 2 RGBA: left block grey steps, right block one opaque red pixel among clear ones.
    testsupport::PngPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.rows = {0, 0, 0, 255, 4, 4, 4, 255, 255, 0, 0, 255, 9, 9, 9, 0,  //
                    8, 8, 8, 255, 12, 12, 12, 255, 7, 7, 7, 0, 5, 5, 5, 0};
    write("graphics/steps.png", testsupport::encodePng(picture));
    LoadedTexture* texture = look("graphics/steps.png", "graphics/default.png");
    const TextureHandle handle = texture->getD3DTexture(false);  // PNGs get the chain anyway
    ASSERT_TRUE(handle);
    EXPECT_EQ(texture->texture, handle);
    EXPECT_EQ(texture->width, 4);
    EXPECT_EQ(texture->height, 2);
    EXPECT_TRUE(texture->hasAlpha);
    EXPECT_FALSE(texture->allTransparent);
    EXPECT_TRUE(texture->loadedFromOwnPath);
    EXPECT_FALSE(texture->failed);
    EXPECT_EQ(texture->loadedPath, "mainmod/graphics/steps.png");
    EXPECT_EQ(texture->byteCount, (8 + 2 + 1) * 4);
    const TextureDesc desc = describe(handle);
    EXPECT_EQ(desc.format, PixelFormat::A8R8G8B8);
    EXPECT_EQ(desc.pool, platform::Pool::Managed);
    EXPECT_EQ(desc.usage, 0u);
    ASSERT_EQ(desc.levels, 3u);
    EXPECT_EQ(level(handle, 0), (std::vector<uint8_t>{0, 0, 0, 255, 4, 4, 4, 255, 0, 0, 255, 255, 9, 9, 9, 0,  //
                                                      8, 8, 8, 255, 12, 12, 12, 255, 7, 7, 7, 0, 5, 5, 5, 0}));
    // Level 1: the grey block averages to 6; the red pixel alone gives red with alpha 63.
    EXPECT_EQ(level(handle, 1), (std::vector<uint8_t>{6, 6, 6, 255, 0, 0, 255, 63}));
    // Level 2 (one row: read twice): alpha sum 636; blue and green 6 x 255 x 2 / 636 = 4,
    // red (6 x 255 + 255 x 63) x 2 / 636 = 55, alpha 636 / 4.
    EXPECT_EQ(level(handle, 2), (std::vector<uint8_t>{4, 4, 55, 159}));

    // Later draws get the same texture without loading again.
    const int textures = device().textureCount();
    EXPECT_EQ(texture->getD3DTexture(true), handle);
    EXPECT_EQ(device().textureCount(), textures);
}

TEST_F(LoadedTextureTest, FormatsAndLevelsByKind) {
    write("graphics/rgb.png", rgbPng(4, 4, 10, 20, 30));
    write("graphics/grey.jpg", greyJpeg(8, 4, 90));
    write("graphics/clear.png", testsupport::solidPng(2, 2, 50, 60, 70, 0));

    LoadedTexture* rgb = look("graphics/rgb.png");
    const TextureHandle rgbHandle = rgb->getD3DTexture(false);
    ASSERT_TRUE(rgbHandle);
    EXPECT_FALSE(rgb->hasAlpha);
    EXPECT_EQ(describe(rgbHandle).format, PixelFormat::X8R8G8B8);
    EXPECT_EQ(describe(rgbHandle).levels, 3u);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 16; ++i) expected.insert(expected.end(), {30, 20, 10, 255});
    EXPECT_EQ(level(rgbHandle, 0), expected);
    EXPECT_EQ(level(rgbHandle, 2), (std::vector<uint8_t>{30, 20, 10, 255}));

    // JPEG: one level unless the caller asks for mipmaps; alpha bytes 0 (the format
    // samples alpha 1).
    LoadedTexture* single = look("graphics/grey.jpg");
    const TextureHandle singleHandle = single->getD3DTexture(false);
    ASSERT_TRUE(singleHandle);
    EXPECT_EQ(describe(singleHandle).format, PixelFormat::X8R8G8B8);
    EXPECT_EQ(describe(singleHandle).levels, 1u);
    EXPECT_EQ(single->byteCount, 8 * 4 * 4);
    const std::vector<uint8_t> jpegBytes = level(singleHandle, 0);
    ASSERT_EQ(jpegBytes.size(), 8u * 4u * 4u);
    for (size_t i = 0; i < jpegBytes.size(); i += 4) {
        EXPECT_NEAR(jpegBytes[i], 90, 2);
        EXPECT_EQ(jpegBytes[i + 1], jpegBytes[i]);
        EXPECT_EQ(jpegBytes[i + 2], jpegBytes[i]);
        EXPECT_EQ(jpegBytes[i + 3], 0);
    }
    LoadedTexture* chained = look("graphics/grey.jpg", "graphics/other.png");
    const TextureHandle chainedHandle = chained->getD3DTexture(true);
    ASSERT_TRUE(chainedHandle);
    EXPECT_EQ(describe(chainedHandle).levels, 4u);
    EXPECT_EQ(chained->byteCount, (32 + 8 + 2 + 1) * 4);
    EXPECT_EQ(level(chainedHandle, 3)[3], 255);  // made levels of an alpha-less picture are opaque
    EXPECT_FALSE(chained->hasAlpha);

    // Every alpha 0: flagged, and the levels are black and clear.
    LoadedTexture* clear = look("graphics/clear.png");
    const TextureHandle clearHandle = clear->getD3DTexture(false);
    ASSERT_TRUE(clearHandle);
    EXPECT_TRUE(clear->allTransparent);
    EXPECT_EQ(level(clearHandle, 0)[0], 70);
    EXPECT_EQ(level(clearHandle, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(LoadedTextureTest, MissingFilesFallBackThenToTheDefaultAndAreTriedAgain) {
    write("graphics/stand.png", rgbPng(2, 2, 1, 1, 1));
    write("graphics/default.png", rgbPng(4, 4, 2, 2, 2));

    LoadedTexture* standIn = look("graphics/gone.png", "graphics/stand.png");
    ASSERT_TRUE(standIn->getD3DTexture(true));
    EXPECT_FALSE(standIn->loadedFromOwnPath);
    EXPECT_EQ(standIn->loadedPath, "mainmod/graphics/stand.png");
    EXPECT_EQ(standIn->width, 2);

    LoadedTexture* byDefault = look("graphics/gone.png", "graphics/also_gone.png");
    ASSERT_TRUE(byDefault->getD3DTexture(true));
    EXPECT_EQ(byDefault->loadedPath, "mainmod/graphics/default.png");
    EXPECT_EQ(byDefault->width, 4);

    // Without a fallback a missing file gives nothing, and is looked for again.
    LoadedTexture* bare = look("graphics/later.png");
    EXPECT_FALSE(bare->getD3DTexture(true));
    EXPECT_FALSE(bare->failed);
    EXPECT_EQ(bare->loadedPath, "mainmod/graphics/later.png");
    write("graphics/later.png", rgbPng(2, 2, 5, 5, 5));
    ASSERT_TRUE(bare->getD3DTexture(true));
    EXPECT_TRUE(bare->loadedFromOwnPath);

    // Nothing at all: null, not failed, and every request opens the three paths again.
    remove("graphics/default.png");
    LoadedTexture* nothing = look("graphics/gone.png", "graphics/gone_too.png");
    EXPECT_FALSE(nothing->getD3DTexture(true));
    EXPECT_FALSE(nothing->getD3DTexture(true));
    EXPECT_FALSE(nothing->failed);
    EXPECT_EQ(nothing->loadedPath, "mainmod/graphics/default.png");
    write("graphics/gone_too.png", rgbPng(2, 2, 3, 3, 3));
    ASSERT_TRUE(nothing->getD3DTexture(true));
    EXPECT_EQ(nothing->loadedPath, "mainmod/graphics/gone_too.png");
    EXPECT_EQ(logText(), "");
    EXPECT_TRUE(reports().empty());
}

TEST_F(LoadedTextureTest, BrokenFilesFailForTheRun) {
    std::string png = testsupport::solidPng(4, 4, 1, 2, 3, 255);
    write("graphics/cut.png", png.substr(0, png.size() / 2));
    write("graphics/default.png", rgbPng(2, 2, 1, 1, 1));
    LoadedTexture* cut = look("graphics/cut.png", "graphics/default.png");
    EXPECT_FALSE(cut->getD3DTexture(true));
    EXPECT_TRUE(cut->failed);
    EXPECT_TRUE(cut->loadedFromOwnPath);  // found, then refused: no fallback for a broken file
    write("graphics/cut.png", png);
    EXPECT_FALSE(cut->getD3DTexture(true));  // never tried again
    EXPECT_EQ(logText(), "");                // PNG failures are quiet

    // A JPEG that cannot be read, a PNG saved under a JPEG name and a "Png" extension all
    // go through the JPEG decoder and log.
    write("graphics/bad.jpg", "not a picture");
    write("graphics/png.jpg", png);
    write("graphics/odd.Png", png);
    for (const std::string name : {"bad.jpg", "png.jpg", "odd.Png"}) {
        getGameLog().flush();
        LoadedTexture* texture = look("graphics/" + name);
        EXPECT_FALSE(texture->getD3DTexture(true)) << name;
        EXPECT_TRUE(texture->failed) << name;
        EXPECT_EQ(logText(), "Error opening JPEG mainmod/graphics/" + name + "!\n");
    }
    write("graphics/upper.PNG", png);
    EXPECT_TRUE(look("graphics/upper.PNG")->getD3DTexture(true));

    // A texture the device refuses to make: failed, nothing left behind.
    const int textures = device().textureCount();
    device().mutableCaps().maxTextureWidth = 16;
    write("graphics/big.png", rgbPng(32, 32, 1, 2, 3));
    LoadedTexture* big = look("graphics/big.png", "graphics/default.png");
    EXPECT_FALSE(big->getD3DTexture(true));
    EXPECT_TRUE(big->failed);
    EXPECT_FALSE(big->texture);
    EXPECT_EQ(device().textureCount(), textures);
}

// A texture over the JPEG scan cap draws nothing, and the log says why, as does the error box
// a modder sees (a player of the mod is shown no box); one at the cap loads.
TEST_F(LoadedTextureTest, AJpegOfMoreScansThanTheGameTakesSaysSo) {
    write("graphics/fine.jpg", testsupport::manyScanJpeg(64, 64, kMaxJpegScans));
    EXPECT_TRUE(look("graphics/fine.jpg")->getD3DTexture(true));
    EXPECT_EQ(logText(), "");
    for (const bool modder : {false, true}) {
        SCOPED_TRACE(modder ? "a modder" : "a player");
        const std::string name = modder ? "graphics/modders.jpg" : "graphics/players.jpg";
        write(name, testsupport::manyScanJpeg(64, 64, kMaxJpegScans + 1));
        getGameLog().flush();
        reports().clear();
        if (modder) errorhooks::setDeveloperModeQuery([] { return true; });
        LoadedTexture* texture = look(name);
        EXPECT_FALSE(texture->getD3DTexture(true));
        EXPECT_TRUE(texture->failed);
        errorhooks::setDeveloperModeQuery(nullptr);
        const std::string said = "Error opening JPEG mainmod/" + name + "! It has more than 100 scans, more than "
                                 "the game takes: save it as a baseline JPEG, or progressive with fewer scans.";
        EXPECT_EQ(logText(), said + "\n");
        EXPECT_EQ(reports(), modder ? std::vector<std::string>{said} : std::vector<std::string>{});
    }
}

TEST_F(LoadedTextureTest, AJpegThatBreaksOffKeepsWhatWasDecoded) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64 * 64; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    const std::string good = testsupport::encodeJpegPicture(64, 64, 3, rgb, 90);
    const size_t sof = good.find("\xFF\xC0");
    const size_t sos = good.find("\xFF\xDA");
    const size_t sofLength = (uint8_t(good[sof + 2]) << 8 | uint8_t(good[sof + 3])) + 2;
    const size_t scanStart = sos + 2 + (uint8_t(good[sos + 2]) << 8 | uint8_t(good[sos + 3]));
    const size_t half = scanStart + (good.size() - 2 - scanStart) / 2;
    write("graphics/broken.jpg", good.substr(0, half) + good.substr(sof, sofLength) + "\xFF\xD9");

    LoadedTexture* broken = look("graphics/broken.jpg");
    const TextureHandle handle = broken->getD3DTexture(true);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(broken->failed);
    EXPECT_EQ(logText(), "Error opening JPEG mainmod/graphics/broken.jpg!\n");
    EXPECT_EQ(describe(handle).levels, 7u);
    EXPECT_EQ(broken->byteCount, (4096 + 1024 + 256 + 64 + 16 + 4 + 1) * 4);
    const std::vector<uint8_t> top = level(handle, 0);
    EXPECT_NEAR(top[0], 50, 4);
    EXPECT_NEAR(top[2], 200, 4);
    // The texture stays in use.
    EXPECT_EQ(broken->getD3DTexture(true), handle);
}

// Ordinary mod pictures (180 x 110, 300 x 200) are drawn by the GUI: they load at their own
// size with one level and are never reported, also as the loading screen's mod logo.
TEST_F(LoadedTextureTest, APictureTheGuiDrawsLoadsAtAnySizeWithoutAReport) {
    write("graphics/entry.jpg", greyJpeg(180, 110, 90));
    write("graphics/banner.png", rgbPng(300, 200, 4, 5, 6));
    write("graphics/default.png", rgbPng(2, 2, 7, 7, 7));
    struct Case {
        const char* path;
        int width, height;
    };
    for (const Case& c : {Case{"graphics/entry.jpg", 180, 110}, Case{"graphics/banner.png", 300, 200}}) {
        SCOPED_TRACE(c.path);
        LoadedTexture* picture = look(c.path, "graphics/default.png");
        EXPECT_GT(view_->getImageWidth(picture), 0.0f);  // as the GUI asks: no mip chain
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_TRUE(picture->loadedFromOwnPath);
        EXPECT_EQ(describe(picture->texture).width, uint32_t(c.width));
        EXPECT_EQ(describe(picture->texture).height, uint32_t(c.height));
        picture->release();
    }
    EXPECT_EQ(reports(), std::vector<std::string>{});

    // A downloaded mod's picture as its logo while the mod starts.
    const std::string logoPath = root_ + "/mainmod/graphics/entry.jpg";
    getModConfig().activeMod.picturePath = logoPath;
    view_->showLoadingMessage("Loading");
    LoadedTexture* logo = view_->lookForTexture(logoPath, false, "", true);
    EXPECT_EQ(logo->width, 180);
    EXPECT_TRUE(logo->texture);
    logo->release();
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(LoadedTextureTest, AWronglySizedPictureIsReportedOnceAndItsFallbackDrawn) {
    write("graphics/odd.png", rgbPng(100, 64, 9, 9, 9));
    write("graphics/stand.png", rgbPng(4, 4, 1, 2, 3));
    write("graphics/default.png", rgbPng(2, 2, 7, 7, 7));
    write("graphics/wide.png", rgbPng(64, 32, 1, 1, 1));
    EXPECT_TRUE(look("graphics/wide.png")->getD3DTexture(true));  // 64 x 32 is fine

    LoadedTexture* odd = look("graphics/odd.png", "graphics/stand.png");
    const TextureHandle handle = odd->getD3DTexture(true);
    ASSERT_TRUE(handle);
    EXPECT_EQ(reports(), std::vector<std::string>{
                             "Texture size not power of two! mainmod/graphics/odd.png width: 100 height: 64"});
    EXPECT_EQ(odd->loadedPath, "mainmod/graphics/stand.png");
    EXPECT_FALSE(odd->loadedFromOwnPath);
    EXPECT_FALSE(odd->failed);
    EXPECT_EQ(odd->width, 4);
    EXPECT_EQ(odd->byteCount, (16 + 4 + 1) * 4);
    EXPECT_EQ(level(handle, 0)[2], 1);

    // Freed and drawn again: the fallback again, without a second report.
    odd->releaseTexture();
    ASSERT_TRUE(odd->getD3DTexture(true));
    EXPECT_EQ(odd->loadedPath, "mainmod/graphics/stand.png");
    EXPECT_EQ(reports().size(), 1u);

    // Without a fallback the default stands in.
    LoadedTexture* bare = look("graphics/odd.png");
    ASSERT_TRUE(bare->getD3DTexture(true));
    EXPECT_EQ(bare->loadedPath, "mainmod/graphics/default.png");
    EXPECT_EQ(reports().size(), 2u);

    // When even the default is of a wrong size nothing is drawn, and nothing is retried.
    write("graphics/default.png", rgbPng(3, 2, 7, 7, 7));
    LoadedTexture* hopeless = look("graphics/odd.png", "graphics/missing.png");
    EXPECT_FALSE(hopeless->getD3DTexture(true));
    EXPECT_TRUE(hopeless->failed);
    EXPECT_EQ(reports().size(), 3u);
    EXPECT_FALSE(hopeless->getD3DTexture(true));
    EXPECT_EQ(reports().size(), 3u);
}

TEST_F(LoadedTextureTest, ReferencesFreeingAndReleaseLines) {
    const size_t startUpRecords = view_->textures.size();  // the pictures the view holds from its start
    write("graphics/held.png", testsupport::solidPng(64, 64, 1, 2, 3, 255));
    write("graphics/loose.png", rgbPng(4, 4, 1, 2, 3));
    write("graphics/unused.png", rgbPng(4, 4, 1, 2, 3));
    LoadedTexture* held = look("graphics/held.png");
    LoadedTexture* loose = look("graphics/loose.png");
    LoadedTexture* unused = look("graphics/unused.png");
    ASSERT_TRUE(held->getD3DTexture(true));
    ASSERT_TRUE(loose->getD3DTexture(true));
    loose->release();
    EXPECT_EQ(loose->referenceCount, 0);
    EXPECT_TRUE(loose->texture);  // a release keeps the texture
    EXPECT_EQ(device().textureCount(), 2);

    view_->freeUnreferencedTextures();
    EXPECT_TRUE(held->texture);
    EXPECT_TRUE(held->loadedFromOwnPath);
    EXPECT_FALSE(loose->texture);
    EXPECT_FALSE(loose->loadedFromOwnPath);
    EXPECT_EQ(loose->byteCount, 0);
    EXPECT_EQ(device().textureCount(), 1);
    ASSERT_TRUE(loose->getD3DTexture(true));  // loads again on the next draw
    EXPECT_TRUE(loose->loadedFromOwnPath);
    EXPECT_EQ(loose->byteCount, (16 + 4 + 1) * 4);

    view_->unloadAllTextures();
    EXPECT_EQ(device().textureCount(), 0);
    EXPECT_FALSE(held->texture);
    EXPECT_EQ(held->referenceCount, 1);
    ASSERT_TRUE(held->getD3DTexture(true));
    EXPECT_EQ(held->byteCount, 21844);  // 64 x 64 down to 1 x 1, 4 bytes a pixel
    ASSERT_TRUE(loose->getD3DTexture(true));
    EXPECT_EQ(view_->textures.size(), startUpRecords + 3u);
    EXPECT_FALSE(unused->texture);

    // Only records that are loaded and held say goodbye.
    getGameLog().flush();
    deleteView();
    const std::string log = logText();
    EXPECT_NE(log.find("Releasing textures\nRelease texture mainmod/graphics/held.png 21kB\nReleasing texts\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("loose.png"), std::string::npos);
    EXPECT_EQ(log.find("unused.png"), std::string::npos);
}

TEST_F(LoadedTextureTest, TexturesSurviveALostDevice) {
    write("graphics/kept.png", testsupport::solidPng(2, 2, 10, 20, 30, 255));
    LoadedTexture* kept = look("graphics/kept.png");
    const TextureHandle handle = kept->getD3DTexture(true);
    ASSERT_TRUE(handle);
    const std::vector<uint8_t> before = level(handle, 0);
    const int resets = device().resetCount();
    view_->forceDeviceLoss(1);
    view_->pumpMessages();  // still lost
    view_->pumpMessages();  // reset
    EXPECT_EQ(device().resetCount(), resets + 1);
    EXPECT_EQ(kept->getD3DTexture(true), handle);
    EXPECT_EQ(level(handle, 0), before);
    EXPECT_EQ(level(handle, 1), (std::vector<uint8_t>{30, 20, 10, 255}));
}

TEST_F(LoadedTextureTest, LoadingRunsInsideItsProfilerSections) {
    write("graphics/a.png", rgbPng(2, 2, 1, 1, 1));
    write("graphics/b.jpg", greyJpeg(2, 2, 1));
    getProfiler().reset();
    look("graphics/a.png")->getD3DTexture(true);
    look("graphics/b.jpg")->getD3DTexture(true);
    std::vector<std::string> names;
    const std::function<void(const ProfilerNode&)> walk = [&](const ProfilerNode& node) {
        for (const auto& child : node.children)
            if (child) {
                names.push_back(getProfilerSectionName(child->id));
                walk(*child);
            }
    };
    walk(getProfiler().root());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"loadTexture", "loadTexture_jpg", "loadTexture_mipmaps",
                                               "loadTexture_png", "lookForTexture"}));
}

// A tiny file declaring a huge picture (a JPEG of 8192 x 8192 cut after its first block,
// a PNG header of 8192 x 8192) takes the broken-file path before anything is allocated:
// no texture, failed for the run, the JPEG's one log line.
TEST_F(LoadedTextureTest, TinyFilesDeclaringHugePicturesFailLikeBrokenFiles) {
    const std::string small = testsupport::encodeJpegPicture(16, 16, 1, std::vector<uint8_t>(256, 77), 50);
    std::string jpeg = small;
    const size_t sof = jpeg.find("\xFF\xC0");
    const size_t sos = jpeg.find("\xFF\xDA");
    for (size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = char(0x20);
        jpeg[at + 1] = 0;
    }
    const size_t scanData = sos + 2 + (uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3]));
    write("graphics/huge.jpg", jpeg.substr(0, scanData + 2));
    std::string png = testsupport::solidPng(8, 8, 1, 2, 3, 4);
    for (size_t at : {size_t(18), size_t(22)}) {  // both sides 8192
        png[at] = char(0x20);
        png[at + 1] = 0;
    }
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    write("graphics/huge.png", png.substr(0, 68));
    write("graphics/default.png", rgbPng(2, 2, 1, 1, 1));

    for (const std::string name : {"huge.jpg", "huge.png"}) {
        SCOPED_TRACE(name);
        getGameLog().flush();
        LoadedTexture* texture = look("graphics/" + name, "graphics/default.png");
        EXPECT_FALSE(texture->getD3DTexture(true));
        EXPECT_TRUE(texture->failed);
        EXPECT_EQ(texture->byteCount, 0);
        EXPECT_EQ(logText(), name == "huge.jpg" ? "Error opening JPEG mainmod/graphics/huge.jpg!\n" : "");
        EXPECT_FALSE(texture->getD3DTexture(true));  // never tried again
    }
}

} // namespace
