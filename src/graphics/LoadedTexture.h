#pragma once
// One picture of the view's texture store. The view's cache (View::lookForTexture) makes
// one record per resolved path and fallback, shared by every holder and kept for the whole
// run; the device texture is made only when something first draws it (getD3DTexture):
// the file is decoded (TextureDecoder), put into a managed texture and given our own
// alpha-aware mip chain. A missing file falls back to `fallbackPath`, then to
// "graphics/default.png". A world texture (asked for with its mip chain) whose sides are
// not powers of two is reported once and replaced by the same fallbacks for the rest of the
// run; a picture the GUI draws (no mip chain asked for) loads at any size. Main thread only.
#include <cstdint>
#include <string>

#include "platform/RenderDevice.h"

struct DecodedPicture;

class LoadedTexture {
public:
    bool allTransparent = false;     // an alpha channel whose every value is 0
    bool loadedFromOwnPath = false;  // the last load found the file at resolvedPath
    std::string fallbackPath;        // content path tried when the own file is missing
    std::string resolvedPath;        // the file tried first
    std::string requestedPath;       // the path as the caller asked for it
    int32_t width = 0, height = 0;   // level 0
    platform::TextureHandle texture; // none until loaded, and after a release
    std::string loadedPath;          // the file actually read
    int32_t byteCount = 0;           // 4 bytes per pixel of every level made
    int32_t referenceCount = 0;
    bool failed = false;             // a load failed in a way that is not retried
    bool hasAlpha = false;           // four channels (A8R8G8B8)
    bool ownFile = false;            // resolvedPath is the program's own (its folder, or as
                                     // stored): read straight, not looked up as content

    // The device texture, loaded on first use on theView's device; null when nothing
    // could be loaded (retried next time unless `failed`).
    platform::TextureHandle getD3DTexture(bool withMipmaps);
    // A one-level texture of pixels decoded elsewhere (a record the caller owns, outside the
    // view's store), on theView's device; false when it cannot be made. Nothing is ever read
    // from a file for such a record (`failed` is set), so after a release it draws nothing.
    bool makeFromPicture(const DecodedPicture& picture);
    void addRef();
    // One holder less; the device texture stays.
    void release();
    // Drops the device texture when nobody holds the record.
    void releaseIfUnreferenced();
    // Drops the device texture; the next getD3DTexture loads it again.
    void releaseTexture();
    // "Release texture <loadedPath> <kB>kB" while loaded and held.
    void logRelease();

    // Set once a picture of a wrong size was reported: only the fallbacks load from then on.
    bool wrongSizeReported = false;

private:
    enum class LoadResult { Loaded, Failed, WrongSize };
    LoadResult loadFrom(const std::string& file, bool withMipmaps);
    platform::RenderDevice* device_ = nullptr;  // the device that made `texture`
};
