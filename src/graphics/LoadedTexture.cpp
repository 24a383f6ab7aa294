/*
 * Turns picture files into device textures on first use, and keeps the view's shared cache of
 * texture records. getD3DTexture tries candidates in turn (the own file, the fallback, the default
 * picture) and hands each one to loadFrom. loadFrom reads and decodes the file, checks
 * power-of-two sides when a mip chain is wanted, creates a managed texture, fills level 0 and
 * builds each further level from the one above. View::lookForTexture finds or makes one record per
 * resolved path and fallback and counts its holders. The free and unload calls drop device
 * textures but keep the records; deleteAllTextures deletes the records themselves.
 */
#include "graphics/LoadedTexture.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "graphics/JpegReader.h"
#include "graphics/TextureDecoder.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/WholeFile.h"

namespace {

constexpr int32_t kSectionLoadTexture = 197;
constexpr int32_t kSectionLookForTexture = 198;
constexpr int32_t kSectionLoadTextureMipmaps = 261;
constexpr int32_t kSectionLoadTextureJpg = 262;
constexpr int32_t kSectionLoadTexturePng = 263;

const char* const kDefaultTexture = "graphics/default.png";
// The file that serves a path, or empty when it is missing.
std::string findFile(const std::string& path) {
    return getModConfig().contentFilePath(path);
}

// A file named by the program itself (its own folder, or a path taken as it is stored):
// read straight, never through the content lookup, and never through a ".." step.
std::string findOwnFile(const std::string& path) {
    // Each component between slashes or backslashes is compared whole. For "a/../b" the component
    // at 2 is ".." and the path is refused, while "a..b" passes. After the last component, start
    // goes one past the end, which ends the loop.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    // The file's existence is tested by opening it for reading. The handle is closed at once and
    // only the path is returned.
    std::FILE* handle = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!handle) return {};
    std::fclose(handle);
    return path;
}

// 0 and negative numbers are refused before nextPowerOfTwo is asked; otherwise n qualifies when
// its next power of two is n itself.
bool isPowerOfTwo(int32_t n) {
    return n > 0 && nextPowerOfTwo(uint32_t(n)) == uint32_t(n);
}

// previousLocked is false when the chain stopped because level 0 could not be locked.
void logMipmapError(const std::string& loadedPath, uint32_t level, bool previousLocked) {
    GameLog& log = getGameLog();
    log.writeText("error generating mipmap for ").writeText(loadedPath).writeText(" ").writeUnsigned(level);
    log.writeText(previousLocked ? "\n" : " pLockedRectPrev is NULL\n");
}

// A picture the decoder refused for its scans (each one passes over the whole picture, so
// their number is capped): the log says so, and so does the modder's error box.
void reportTooManyScans(const std::string& loadedPath) {
    const std::string message = "Error opening JPEG " + loadedPath + "! It has more than " +
                                std::to_string(kMaxJpegScans) + " scans, more than the game takes: save it as a " +
                                "baseline JPEG, or progressive with fewer scans.";
    // When ownModRuleHolds, reportError shows and logs the message, so only the line end is added
    // here. Otherwise the message goes to the log alone.
    if (ownModRuleHolds()) {
        reportError(message, true); // logs it too
        getGameLog().writeText("\n");
    } else {
        getGameLog().writeText(message).writeText("\n");
    }
}

} // namespace

// A texture already made is returned at once. A failed record, or a view without a device, returns
// null without reading anything.
platform::TextureHandle LoadedTexture::getD3DTexture(bool withMipmaps) {
    if (texture) return texture;
    if (failed || !theView || !theView->device) return {};
    ProfilerScope section(kSectionLoadTexture);
    ModConfig& config = getModConfig();
    byteCount = 0;
    allTransparent = false;

    // The own file, unless its size was found wrong; then the fallback, then the default.
    // A candidate of a wrong size moves on to the next one.
    int stage = wrongSizeReported ? 1 : 0;
    // Stage 0 is the own file, 1 the fallback and 2 the default. WrongSize moves to the next
    // stage, so a 300 x 200 own file with a fallback goes on to stage 1, and to the default if
    // that one is wrong too.
    while (stage <= 2) {
        std::string file;
        if (stage == 0) {
            loadedPath = resolvedPath;
            // An ownFile record skips the content lookup. loadedFromOwnPath then records whether
            // that file exists.
            file = ownFile ? findOwnFile(loadedPath) : findFile(loadedPath);
            loadedFromOwnPath = !file.empty();
            if (file.empty()) {
                // Nothing to fall back on: tried again at the next use.
                if (fallbackPath.empty()) return {};
                stage = 1;
                continue;
            }
        } else if (stage == 1) {
            loadedFromOwnPath = false;
            if (fallbackPath.empty()) {
                stage = 2;
                continue;
            }
            // The fallback resolves like any content path. loadedPath names it from here on, so
            // reports name the file actually tried.
            loadedPath = config.resolvePath(fallbackPath);
            file = findFile(loadedPath);
            if (file.empty()) {
                stage = 2;
                continue;
            }
        } else {
            loadedFromOwnPath = false;
            loadedPath = config.resolvePath(kDefaultTexture);
            file = findFile(loadedPath);
            if (file.empty()) return {};
        }
        // Failed marks the record so that no later call reads again. WrongSize leaves failed clear
        // so the next candidate gets its turn.
        switch (loadFrom(file, withMipmaps)) {
        case LoadResult::Loaded:
            return texture;
        case LoadResult::Failed:
            failed = true;
            return {};
        case LoadResult::WrongSize:
            if (stage == 2) {
                // Not even the default fits: nothing is drawn for the rest of the run.
                failed = true;
                return {};
            }
            ++stage;
            break;
        }
    }
    return {};
}

// Loads one candidate file. The PNG or JPEG decoder is chosen by loadedPath, not by file.
LoadedTexture::LoadResult LoadedTexture::loadFrom(const std::string& file, bool withMipmaps) {
    platform::RenderDevice* device = theView->device;
    byteCount = 0;
    allTransparent = false;
    std::vector<uint8_t> bytes;
    DecodedPicture picture;
    const bool png = isPngPath(loadedPath);
    DecodeStatus status = DecodeStatus::Failed;
    // An unreadable file, or one over kMaxPictureFileBytes, leaves read false and status Failed,
    // so it fails just like a damaged picture.
    const bool read =
        platform::readWholeFile(file, platform::kMaxPictureFileBytes, bytes) == platform::WholeFileRead::Read;
    if (png) {
        ProfilerScope section(kSectionLoadTexturePng);
        if (read) status = decodePngTexture(bytes.data(), bytes.size(), picture);
        if (status == DecodeStatus::Failed) return LoadResult::Failed;
    } else {
        ProfilerScope section(kSectionLoadTextureJpg);
        int errorCode = 0;
        if (read) status = decodeJpegTexture(bytes.data(), bytes.size(), picture, &errorCode);
        // The too-many-scans code gets its own message, and any other incomplete JPEG gets a plain
        // log line. A Partial JPEG still goes on to become a texture.
        if (errorCode == kJpegTooManyScans)
            reportTooManyScans(loadedPath);
        else if (status != DecodeStatus::Complete)
            getGameLog().writeText("Error opening JPEG ").writeText(loadedPath).writeText("!").writeText("\n");
        if (status == DecodeStatus::Failed) return LoadResult::Failed;
    }

    // byteCount starts at 0 and grows by 4 bytes a pixel here and for each mip level below; 256 x
    // 256 adds 262144 at level 0.
    byteCount += picture.width * picture.height * 4;
    width = picture.width;
    height = picture.height;
    // The world's textures (asked for with their mip chain: ground, scenery, sprites) keep
    // the content rule of power-of-two sides; a picture the GUI draws loads at any size.
    if (withMipmaps && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        // Only the first wrong size is reported. Once wrongSizeReported is set, later calls start
        // at the fallback.
        if (!wrongSizeReported) {
            wrongSizeReported = true;
            reportError("Texture size not power of two! " + loadedPath + " width: " + std::to_string(width) +
                            " height: " + std::to_string(height),
                        false);
        }
        return LoadResult::WrongSize;
    }

    // Every PNG and every mipmapped request asks for 0 levels, anything else for 1. The chain
    // actually made is read back from getTextureDesc below.
    const uint32_t levels = png || withMipmaps ? 0 : 1;
    const platform::PixelFormat format =
        picture.hasAlpha ? platform::PixelFormat::A8R8G8B8 : platform::PixelFormat::X8R8G8B8;
    platform::TextureHandle made;
    int32_t result = device->createTexture(uint32_t(width), uint32_t(height), levels, 0, format,
                                           platform::Pool::Managed, made);
    if (result < 0 || !made) {
        reportDirectXError(result < 0 ? result : platform::D3DERR_INVALIDCALL, "LoadedTexture", __LINE__);
        return LoadResult::Failed;
    }
    texture = made;
    device_ = device;
    hasAlpha = picture.hasAlpha;
    allTransparent = picture.allTransparent;
    if (status == DecodeStatus::Partial) failed = true; // what was decoded stays, and is never retried

    platform::LockedRect previous;
    // Level 0 is copied row by row because the device's pitch may exceed width * 4. On a failed
    // lock previous.bits is cleared, so the mip loop stops at once and the final unlock is
    // skipped.
    result = device->lockTexture(texture, 0, previous, 0);
    if (result < 0) {
        reportDirectXError(result, "LoadedTexture", __LINE__);
        previous.bits = nullptr;
    } else {
        const size_t rowBytes = size_t(width) * 4;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(previous.bits + size_t(y) * size_t(previous.pitch), picture.bgra.data() + size_t(y) * rowBytes,
                        rowBytes);
    }

    platform::TextureDesc description;
    result = device->getTextureDesc(texture, 0, description);
    if (result < 0) reportDirectXError(result, "LoadedTexture", __LINE__);
    uint32_t lastLocked = 0;
    // Each level is locked, filled from the still-locked level above, and then the level above is
    // unlocked. This keeps exactly one level locked in previous, and lastLocked names it for the
    // unlock after the loop, even when a step breaks off.
    if (result >= 0 && description.levels > 1) {
        ProfilerScope section(kSectionLoadTextureMipmaps);
        int32_t previousWidth = width, previousHeight = height;
        for (uint32_t level = 1; level < description.levels; ++level) {
            if (!previous.bits) {
                logMipmapError(loadedPath, level, false);
                break;
            }
            platform::TextureDesc levelDescription;
            platform::LockedRect current;
            result = device->getTextureDesc(texture, level, levelDescription);
            if (result >= 0) result = device->lockTexture(texture, level, current, 0);
            if (result < 0) {
                reportDirectXError(result, "LoadedTexture", __LINE__);
                logMipmapError(loadedPath, level, true);
                break;
            }
            const int32_t levelWidth = int32_t(levelDescription.width);
            const int32_t levelHeight = int32_t(levelDescription.height);
            // The level's size comes from the device's own description of it, and byteCount adds
            // it as well.
            byteCount += levelWidth * levelHeight * 4;
            makeMipLevel(previous.bits, previousWidth, previousHeight, previous.pitch, current.bits, levelWidth,
                         levelHeight, current.pitch, hasAlpha);
            result = device->unlockTexture(texture, level - 1);
            previous = current;
            lastLocked = level;
            previousWidth = levelWidth;
            previousHeight = levelHeight;
            if (result < 0) {
                reportDirectXError(result, "LoadedTexture", __LINE__);
                logMipmapError(loadedPath, level, true);
                break;
            }
        }
    }
    if (previous.bits) {
        result = device->unlockTexture(texture, lastLocked);
        if (result < 0) reportDirectXError(result, "LoadedTexture", __LINE__);
    }
    // Loaded is returned even when the chain stopped early; the levels already filled stay.
    return LoadResult::Loaded;
}

// Any earlier texture is released first. failed is set before the checks, so even a refused
// picture never makes getD3DTexture read a file.
bool LoadedTexture::makeFromPicture(const DecodedPicture& picture) {
    releaseTexture();
    failed = true; // never loaded from a file
    // The buffer must hold exactly width x height x 4 bytes; a 10 x 10 picture needs 400.
    if (!theView || !theView->device || picture.width <= 0 || picture.height <= 0 ||
        picture.bgra.size() != size_t(picture.width) * size_t(picture.height) * 4)
        return false;
    platform::RenderDevice* device = theView->device;
    const platform::PixelFormat format =
        picture.hasAlpha ? platform::PixelFormat::A8R8G8B8 : platform::PixelFormat::X8R8G8B8;
    platform::TextureHandle made;
    int32_t result = device->createTexture(uint32_t(picture.width), uint32_t(picture.height), 1, 0, format,
                                           platform::Pool::Managed, made);
    if (result < 0 || !made) {
        reportDirectXError(result < 0 ? result : platform::D3DERR_INVALIDCALL, "LoadedTexture", __LINE__);
        return false;
    }
    platform::LockedRect rect;
    result = device->lockTexture(made, 0, rect, 0);
    if (result < 0) {
        reportDirectXError(result, "LoadedTexture", __LINE__);
        // A texture that cannot be filled is given back, so the record keeps none.
        device->release(made);
        return false;
    }
    const size_t rowBytes = size_t(picture.width) * 4;
    for (int32_t y = 0; y < picture.height; ++y)
        std::memcpy(rect.bits + size_t(y) * size_t(rect.pitch), picture.bgra.data() + size_t(y) * rowBytes, rowBytes);
    device->unlockTexture(made, 0);
    texture = made;
    device_ = device;
    width = picture.width;
    height = picture.height;
    byteCount = picture.width * picture.height * 4;
    hasAlpha = picture.hasAlpha;
    allTransparent = picture.allTransparent;
    return true;
}

void LoadedTexture::addRef() {
    ++referenceCount;
}

void LoadedTexture::release() {
    // The count may reach zero or go below it. Nothing is freed here; only releaseIfUnreferenced
    // drops the texture.
    --referenceCount;
}

void LoadedTexture::releaseIfUnreferenced() {
    if (referenceCount <= 0 && texture) releaseTexture();
}

// The texture goes back through device_, the device that made it, not theView's current device.
void LoadedTexture::releaseTexture() {
    if (!texture) return;
    if (device_) device_->release(texture);
    texture = {};
    device_ = nullptr;
    // width, height, hasAlpha and allTransparent keep their values; only the texture, its device,
    // byteCount and loadedFromOwnPath are cleared.
    loadedFromOwnPath = false;
    byteCount = 0;
}

// The kB figure truncates: a byteCount of 262144 logs 256kB.
void LoadedTexture::logRelease() {
    if (!texture || referenceCount <= 0) return;
    getGameLog()
        .writeText("Release texture ")
        .writeText(loadedPath)
        .writeText(" ")
        .writeInt(byteCount / 1024)
        .writeText("kB\n");
}

// The second hash is mixed with a fixed constant and shifts of the first hash before the xor, so
// the order of the pair matters.
size_t View::TextureKeyHash::operator()(const std::pair<std::string, std::string>& key) const {
    const size_t first = std::hash<std::string>()(key.first);
    const size_t second = std::hash<std::string>()(key.second);
    return first ^ (second + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
}

LoadedTexture* View::lookForTexture(const std::string& path, bool fromProgramFolder, const std::string& fallback,
                                    bool asIs) {
    ProfilerScope section(kSectionLookForTexture);
    ModConfig& config = getModConfig();
    // asIs takes the path as given and fromProgramFolder puts it in the program's folder; anything
    // else resolves as content. The key pairs it with the fallback, so one path with two fallbacks
    // makes two records.
    const std::string resolved = asIs ? path : fromProgramFolder ? config.getExePath(path) : config.resolvePath(path);
    // A new key gets an empty slot, which is filled just below.
    LoadedTexture*& slot = textures[{resolved, fallback}];
    if (!slot) {
        slot = new LoadedTexture();
        slot->resolvedPath = resolved;
        slot->fallbackPath = fallback;
        slot->requestedPath = path;
    }
    // ownFile is only ever switched on, never off, for a record shared by several callers.
    if (asIs || fromProgramFolder) slot->ownFile = true;
    // Every lookup adds a holder, whether or not the record is new.
    slot->addRef();
    return slot;
}

void View::freeUnreferencedTextures() {
    // Records stay in the map; only the textures of unheld records are dropped.
    for (auto& entry : textures) entry.second->releaseIfUnreferenced();
}

void View::unloadAllTextures() {
    for (auto& entry : textures) entry.second->releaseTexture();
}

void View::deleteAllTextures() {
    // logRelease runs while byteCount is still set. The records are deleted afterwards, so any
    // pointer handed out by lookForTexture is no longer valid.
    for (auto& entry : textures) {
        entry.second->logRelease();
        entry.second->releaseTexture();
        delete entry.second;
    }
    textures.clear();
}
