#pragma once
// A profiler section held open for the scope of a scene-node operation.
#include <cstdint>

#include "engine/Profiler.h"

class ScopedSceneSection {
public:
    explicit ScopedSceneSection(int32_t id) { getProfiler().beginSection(id); }
    ~ScopedSceneSection() { getProfiler().endSection(); }
    ScopedSceneSection(const ScopedSceneSection&) = delete;
    ScopedSceneSection& operator=(const ScopedSceneSection&) = delete;
};
