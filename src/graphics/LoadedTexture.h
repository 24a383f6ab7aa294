#pragma once
// The view's texture store: one reference-counted record per resolved content path, with
// the stand-by picture shown when the file is missing. For now records only: the pictures
// are loaded with the device layer. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>

class LoadedTexture {
public:
    LoadedTexture(std::string path, std::string fallbackPath);

    // The resolved path asked for, and the resolved stand-by picture.
    const std::string& path() const { return path_; }
    const std::string& fallbackPath() const { return fallbackPath_; }
    // True when the asked file is missing and the stand-by picture serves instead.
    bool usesFallback() const { return usesFallback_; }
    int32_t references() const { return references_; }

    void addReference() { ++references_; }
    // Drops one reference; the record stays until the view frees unreferenced textures.
    void release();

private:
    friend class View;
    std::string path_;
    std::string fallbackPath_;
    bool usesFallback_ = false;
    int32_t references_ = 0;
};

// Records in the store, and the sum of their references (for balance checks).
size_t loadedTextureCount();
int32_t loadedTextureReferences();
// Frees the records nobody references any more.
void freeUnreferencedTextures();
