#include "graphics/LoadedTexture.h"

#include <map>
#include <memory>

#include "engine/ModConfig.h"
#include "graphics/View.h"

namespace {

std::map<std::string, std::unique_ptr<LoadedTexture>>& textureStore() {
    static std::map<std::string, std::unique_ptr<LoadedTexture>> store;
    return store;
}

} // namespace

LoadedTexture::LoadedTexture(std::string path, std::string fallbackPath)
    : path_(std::move(path)), fallbackPath_(std::move(fallbackPath)) {}

void LoadedTexture::release() {
    if (references_ > 0) --references_;
}

size_t loadedTextureCount() {
    return textureStore().size();
}

int32_t loadedTextureReferences() {
    int32_t sum = 0;
    for (const auto& entry : textureStore()) sum += entry.second->references();
    return sum;
}

void freeUnreferencedTextures() {
    auto& store = textureStore();
    for (auto it = store.begin(); it != store.end();) {
        if (it->second->references() <= 0)
            it = store.erase(it);
        else
            ++it;
    }
}

LoadedTexture* View::lookForTexture(const std::string& path, bool resolve, const std::string& fallback) {
    ModConfig& config = getModConfig();
    const std::string resolved = resolve ? config.resolvePath(path) : path;
    const std::string fallbackResolved = config.resolvePath(fallback);
    const bool present = !config.contentFilePath(resolved).empty();
    if (!present && config.contentFilePath(fallbackResolved).empty()) return nullptr;

    auto& slot = textureStore()[resolved];
    if (!slot) slot = std::make_unique<LoadedTexture>(resolved, fallbackResolved);
    slot->usesFallback_ = !present;
    slot->addReference();
    return slot.get();
}
