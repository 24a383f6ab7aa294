#pragma once
// The object-file and model caches: object files (".ob2") and Wavefront OBJ models are
// read once and kept in memory. Entries are named by the content path as asked for, with
// every "\" turned into "/" (not resolved), so both spellings of a path share one entry.
// The load sequence empties both caches and fills them from "objects" and "models".
// Entries live until the next clear; a model's device buffers are made by the model scene
// node on its device and released through that device. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/scene/BoundingSphere.h"
#include "platform/RenderDevice.h"

struct PreloadedObjFile {
    std::string name;
    std::vector<uint8_t> data; // the content after the length field (its layout is the actor's)
    uint32_t size = 0;
};

// 32 bytes: position, normal, texture coordinates.
struct ModelVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = -1;
    float u = 0, v = 0;
};

struct PreloadedModel {
    std::string name;
    std::vector<ModelVertex> vertices;
    std::vector<uint16_t> indices; // three per triangle
    BoundingSphere boundingSphere; // centred at the model's origin, reaching its farthest vertex
    // Shared by every model node of the model; made by the first that needs them.
    platform::VertexBufferHandle vertexBuffer;
    platform::IndexBufferHandle indexBuffer;
    platform::RenderDevice* bufferDevice = nullptr; // the device the buffers were made on
};

// Releases the model's buffers through the device that made them.
void releaseModelBuffers(PreloadedModel& model);

// In load order; entries stay at their address until the cache is cleared.
extern std::vector<std::unique_ptr<PreloadedObjFile>> preloadedObjFiles;
extern std::vector<std::unique_ptr<PreloadedModel>> preloadedModels;

// The cached object file of the path (read on first request), or null when it cannot be
// opened (logged "Could not load file <name>" when `log` is set) or is damaged (its length
// field promises more bytes than the file has: a developer-only report, nothing cached).
PreloadedObjFile* getPreloadedObjFile(const std::string& path, bool log);
// The cached model of the path (read on first request), or null when it cannot be opened
// or read. A file that breaks the reading rules gives the developer-only report
// "Error reading model: <name>" and is not cached.
PreloadedModel* getPreloadedModelFile(const std::string& path, bool log);

void clearPreloadedObjFiles();
// Releases every model's device buffers, then forgets the models.
void clearPreloadedModels();
// Releases every model's device buffers; the models stay (device loss, view destruction).
void releasePreloadedModelBuffers();
// clearAssetCaches (AssetCaches.h) empties both caches.
