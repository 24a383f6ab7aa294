/*
 * Keeps live particles in one list per particle type, each sorted by z, and ages, moves and
 * expires them on each update. Each type's list is drawn as flat quads at the particle's z,
 * rotated by its angle. The index buffer holds a fixed two-triangle pattern per quad and is filled
 * once for each capacity. The vertex buffer is dynamic and is locked with discard and refilled for
 * every type on every frame. setCapacity grows the capacities and drops the buffers, and
 * makeBuffers remakes whatever is missing just before the lock, so growth and device resets share
 * one lazy path. One state block per blend kind is recorded on first use and dropped along with
 * the buffers.
 */
#include "graphics/scene/ParticleSceneNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "content/ParticleType.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"

namespace {

using namespace platform;

constexpr int32_t kRenderParticlesSection = 45;  // render_particles
constexpr int32_t kUpdateParticlesSection = 46;  // update_particles
constexpr int32_t kRenderParticles1Section = 27; // client_render_scene_render_particles1
constexpr int32_t kRenderParticles2Section = 28; // client_render_scene_render_particles2
constexpr int32_t kRenderParticles3Section = 29; // client_render_scene_render_particles3

// With this start, the constructor sets room for 1600 vertices and 2400 indices, since setCapacity
// doubles what the count needs.
constexpr int32_t kStartCapacity = 200; // particles
constexpr float kViewMargin = 5.0f;
constexpr uint32_t kParticleFvf = Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1;

// Its layout must match kParticleFvf: position, one packed colour, then one texture coordinate
// pair, 24 bytes in all.
struct ParticleVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24);
constexpr uint32_t kVertexBytes = sizeof(ParticleVertex);

void reportParticleResult(int32_t result, int line) {
    if (result < 0) reportDirectXError(result, "ParticleSceneNode", line);
}

// The margin keeps particles just past the camera's edges, so a quad whose centre has left the
// view can still be drawn.
bool outsideView(const Particle& p) {
    return p.x > CameraBounds.maxX + kViewMargin || p.x < CameraBounds.minX - kViewMargin ||
           p.y > CameraBounds.maxY + kViewMargin || p.y < CameraBounds.minY - kViewMargin;
}

// A key component; a key given with fewer than four values reads 0 for the missing ones.
float keyPart(const std::vector<int32_t>& key, size_t i) {
    return i < key.size() ? static_cast<float>(key[i]) : 0.0f;
}

// The type's colour at the particle's age: birth to middle key until the middle fraction m
// of its life, middle to death key after it; the first component goes to the top byte.
uint32_t rampColour(const ParticleType& type, const Particle& p) {
    // Worked example: with a middle fraction of 0.5, a lifetime of 2 and an age of 0.5, middleAge
    // is 1 and t is 0.5, so the colour lies halfway between the birth and middle keys. At age 0, t
    // is 1 and the birth key is used alone.
    const float m = type.fadeInPercent;
    const float middleAge = p.lifetime * m;
    const std::vector<int32_t>* from;
    const std::vector<int32_t>* to;
    float t;
    if (p.age < middleAge) {
        t = 1.0f - p.age / middleAge;
        from = &type.color_min;
        to = &type.color_middle;
    } else {
        const float rest = (1.0f - m) * p.lifetime;
        // No time after the middle key (m 1, or a particle without life): the death key.
        t = rest > 0.0f ? 1.0f - (p.age - middleAge) / rest : 0.0f;
        from = &type.color_middle;
        to = &type.color_max;
    }
    // A zero middleAge with a negative age, or any infinite input, would give a non-finite t, and
    // a non-finite t picks the later key.
    if (!std::isfinite(t)) t = 0.0f;
    uint32_t colour = 0;
    for (size_t i = 0; i < 4; ++i) {
        const float value = keyPart(*from, i) * t + keyPart(*to, i) * (1.0f - t);
        // The integer part, taken as a byte; the clamp only keeps the conversion defined.
        const auto whole = static_cast<int64_t>(std::clamp(value, -1.0e9f, 1.0e9f));
        // Four components are shifted in, so the first key component ends in bits 24 to 31; a
        // value of 255.7 gives the byte 255.
        colour = (colour << 8) | static_cast<uint8_t>(whole);
    }
    return colour;
}

// The texture stage and blend states of one blend kind.
void setBlendStates(RenderDevice& device, int32_t kind) {
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    switch (kind) {
    case 1:
        device.setRenderState(RenderState::SrcBlend, rs(Blend::One));
        device.setRenderState(RenderState::DestBlend, rs(Blend::InvSrcColor));
        device.setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
        device.setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
        device.setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Diffuse));
        device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::SelectArg1));
        device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Diffuse));
        break;
    case 2:
        device.setRenderState(RenderState::SrcBlend, rs(Blend::SrcColor));
        device.setRenderState(RenderState::DestBlend, rs(Blend::InvSrcColor));
        device.setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
        device.setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Diffuse));
        device.setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Texture));
        device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::Modulate));
        device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Texture));
        device.setTextureStageState(0, TextureStageState::AlphaArg2, rs(TextureArg::Diffuse));
        break;
    default:
        device.setRenderState(RenderState::SrcBlend, rs(Blend::SrcAlpha));
        device.setRenderState(RenderState::DestBlend, rs(Blend::InvSrcAlpha));
        device.setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
        device.setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
        device.setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Diffuse));
        device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::Modulate));
        device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Texture));
        device.setTextureStageState(0, TextureStageState::AlphaArg2, rs(TextureArg::Diffuse));
        break;
    }
}

} // namespace

// One list per known type id lets ids index the lists directly; a negative highest id still leaves
// one list.
ParticleSceneNode::ParticleSceneNode(RenderDevice* renderDevice) : LayeringSceneNode(renderDevice) {
    particleLists.resize(static_cast<size_t>(std::max(highestParticleTypeId, 0)) + 1);
    setCapacity(kStartCapacity);
}

ParticleSceneNode::~ParticleSceneNode() {
    releaseBuffersAndStates();
}

// Negative ids are dropped, and ids past the end grow the list vector. Insertion goes before the
// first particle with a greater z, so the list stays sorted and equal depths keep their order of
// arrival. The sine and cosine are cached for the quad corners.
void ParticleSceneNode::addParticle(int32_t typeId, const Particle& particle) {
    if (typeId < 0) return;
    if (static_cast<size_t>(typeId) >= particleLists.size()) particleLists.resize(static_cast<size_t>(typeId) + 1);
    std::vector<Particle>& list = particleLists[static_cast<size_t>(typeId)];
    auto at = std::find_if(list.begin(), list.end(), [&](const Particle& p) { return p.z > particle.z; });
    Particle& added = *list.insert(at, particle);
    added.sine = std::sin(added.angle);
    added.cosine = std::cos(added.angle);
}

// A particle whose age equals its lifetime is still alive; it expires only once its age is
// greater.
bool ParticleSceneNode::isExpired(const Particle& particle) {
    if (particle.age > particle.lifetime) return true;
    return particle.removeOutsideView && outsideView(particle);
}

// Compacts each list in place while moving: survivors are copied forward over expired ones,
// keeping their relative order, and the tail is erased. Expiry is judged after ageing but before
// this step's movement, and velocities are not re-sorted by z.
void ParticleSceneNode::update_particles(float dt) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(kUpdateParticlesSection);
    for (std::vector<Particle>& list : particleLists) {
        auto kept = list.begin();
        for (auto it = list.begin(); it != list.end(); ++it) {
            Particle& p = *it;
            p.age += dt;
            if (isExpired(p)) continue;
            p.vz += p.gravity * dt;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.z += p.vz * dt;
            if (kept != it) *kept = p;
            ++kept;
        }
        list.erase(kept, list.end());
    }
    profiler.endSection();
}

// Grows only, and then to twice what the count needs. For 300 particles, 1200 vertices are needed,
// so the capacity becomes 2400 vertices and 3600 indices. The dropped buffers are remade at the
// new size by makeBuffers.
void ParticleSceneNode::setCapacity(int32_t count) {
    if (count < 0) return;
    const int64_t n = count;
    if (vertexCapacity < 4 * n) {
        vertexCapacity = static_cast<int32_t>(std::min<int64_t>(8 * n, INT32_MAX));
        if (device) device->release(vertexBuffer);
        vertexBuffer = {};
    }
    if (indexCapacity < 6 * n) {
        indexCapacity = static_cast<int32_t>(std::min<int64_t>(12 * n, INT32_MAX));
        indexData.resize(static_cast<size_t>(indexCapacity));
        // Two triangles per quad; past the quads one draw call can reach, the pattern
        // starts again (those quads are drawn by a further call from a later vertex).
        for (int32_t i = 0; i + 5 < indexCapacity; i += 6) {
            // The quad index wraps every kQuadsPerDraw quads so the values stay within 16 bits.
            // Quad 1 gives c = 4 and the triangles 4, 7, 6 and 6, 5, 4.
            const auto c = static_cast<uint16_t>(4 * ((i / 6) % kQuadsPerDraw));
            const uint16_t quad[6] = {c, static_cast<uint16_t>(c + 3), static_cast<uint16_t>(c + 2),
                                      static_cast<uint16_t>(c + 2), static_cast<uint16_t>(c + 1), c};
            std::memcpy(&indexData[static_cast<size_t>(i)], quad, sizeof quad);
        }
        if (device) device->release(indexBuffer);
        indexBuffer = {};
    }
}

// A failed begin leaves the kind's block empty, so the next render tries to record it again.
void ParticleSceneNode::recordBlendState(int32_t kind) {
    if (device->beginStateBlock() < 0) return;
    // The additive kinds draw without fog: the block switches it off when fog is on now.
    if (kind != 0 && theView) theView->suspendFog();
    setBlendStates(*device, kind);
    reportParticleResult(device->endStateBlock(blendStates[kind]), __LINE__);
}

// The 64-bit products catch capacities whose byte sizes would not fit the 32-bit size argument.
bool ParticleSceneNode::makeBuffers() {
    // Sizes past what one buffer can hold are refused rather than wrapped.
    const uint64_t indexBytes = static_cast<uint64_t>(indexCapacity) * 2;
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexCapacity) * kVertexBytes;
    if (indexBytes > UINT32_MAX || vertexBytes > UINT32_MAX) return false;
    // The index buffer is in the managed pool and is filled once from indexData; the vertex buffer
    // is in the default pool and is written on every draw.
    if (!indexBuffer) {
        const auto bytes = static_cast<uint32_t>(indexBytes);
        int32_t result = device->createIndexBuffer(bytes, UsageWriteOnly, IndexFormat::Index16, Pool::Managed,
                                                   indexBuffer);
        if (result < 0) {
            reportParticleResult(result, __LINE__);
            return false;
        }
        void* data = nullptr;
        result = device->lockIndexBuffer(indexBuffer, 0, 0, data, 0);
        if (result < 0 || !data) {
            reportParticleResult(result, __LINE__);
            device->release(indexBuffer);
            return false;
        }
        std::memcpy(data, indexData.data(), bytes);
        reportParticleResult(device->unlockIndexBuffer(indexBuffer), __LINE__);
    }
    if (!vertexBuffer) {
        const int32_t result =
            device->createVertexBuffer(static_cast<uint32_t>(vertexBytes), UsageDynamic | UsageWriteOnly, kParticleFvf, Pool::Default, vertexBuffer);
        if (result < 0) {
            reportParticleResult(result, __LINE__);
            return false;
        }
    }
    return true;
}

// Per-type states are applied from the blend blocks, and only lighting and shade mode are restored
// at the end.
void ParticleSceneNode::render(int32_t, bool, bool, int32_t) {
    if (!visible || !device) return;
    Profiler& profiler = getProfiler();
    profiler.beginSection(kRenderParticlesSection);
    CameraBounds.nodeType = SceneNodeParticle;
    RenderDevice& d = *device;
    d.setRenderState(RenderState::Lighting, 0);
    d.setTransform(TransformKind::World, worldMatrix);
    d.setTextureStageState(1, TextureStageState::ColorOp, rs(TextureOp::Disable));
    d.setTextureStageState(1, TextureStageState::AlphaOp, rs(TextureOp::Disable));
    reportParticleResult(d.setFVF(kParticleFvf), __LINE__);
    d.setRenderState(RenderState::ZEnable, 1);
    d.setRenderState(RenderState::ZWriteEnable, 0);
    d.setRenderState(RenderState::ShadeMode, rs(ShadeMode::Flat));

    for (size_t typeId = 0; typeId < particleLists.size(); ++typeId) {
        const std::vector<Particle>& list = particleLists[typeId];
        if (list.empty()) continue;

        profiler.beginSection(kRenderParticles1Section);
        // Capping at INT32_MAX / 12 keeps 12 × n within int32_t inside setCapacity.
        setCapacity(static_cast<int32_t>(std::min<size_t>(list.size(), INT32_MAX / 12)));
        // A type whose definition went away (the definitions changed under a running
        // world) is not drawn.
        const ParticleType* type = InfoHandler::getParticleType(static_cast<int32_t>(typeId));
        if (type) d.setTexture(0, type->textureHandle ? type->textureHandle->getD3DTexture(true) : TextureHandle{});
        profiler.endSection();
        if (!type) continue;

        // Unknown blend kinds draw as kind 0.
        const int32_t kind = type->blend_type >= 0 && type->blend_type <= 2 ? type->blend_type : 0;
        const bool withoutFog = kind != 0;
        // Blocks are recorded lazily per kind and reused until releaseBuffersAndStates clears
        // them.
        if (!blendStates[kind]) recordBlendState(kind);
        // Also when the block was recorded while fog was off and fog came on since.
        if (withoutFog && theView) theView->suspendFog();
        reportParticleResult(d.applyStateBlock(blendStates[kind]), __LINE__);

        profiler.beginSection(kRenderParticles2Section);
        void* locked = nullptr;
        const bool ready = makeBuffers();
        // A discard lock hands back fresh memory, so the previous type's draw is not disturbed.
        int32_t result = ready ? d.lockVertexBuffer(vertexBuffer, 0, 0, locked, LockDiscard) : E_FAIL;
        if (ready) reportParticleResult(result, __LINE__);
        profiler.endSection();
        if (result >= 0 && !locked) reportParticleResult(d.unlockVertexBuffer(vertexBuffer), __LINE__);
        if (result < 0 || !locked) {
            if (withoutFog && theView) theView->resumeFog();
            // Fog is resumed before leaving so every suspendFog in this loop is paired with a
            // resumeFog.
            break; // nothing more is drawn this frame
        }

        profiler.beginSection(kRenderParticles3Section);
        auto* out = static_cast<ParticleVertex*>(locked);
        uint32_t written = 0;
        // Four vertices per quad, so with 2400 vertices at most 600 particles of this type are
        // written.
        const auto room = static_cast<uint32_t>(vertexCapacity / 4);
        for (const Particle& p : list) {
            if (written == room) break;
            if (!type->removeIfOutsideCamera && outsideView(p)) continue;
            float s = p.size;
            // Fade type 1 shrinks the quad linearly to nothing at the end of life; a lifetime of 0
            // gives size 0.
            if (type->fadeType == 1) s = (1.0f - (p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f)) * p.size;
            // At angle 0 with size 1, c is 1 and sn is 0, so the corners are x±1, y±1: a square
            // whose half-side is the size.
            const float c = p.cosine * s;
            const float sn = p.sine * s;
            const uint32_t colour = rampColour(*type, p);
            ParticleVertex* v = out + 4 * written;
            v[0] = {p.x - c + sn, p.y - c - sn, p.z, colour, 0.0f, 1.0f};
            v[1] = {p.x + c + sn, p.y - c + sn, p.z, colour, 1.0f, 1.0f};
            v[2] = {p.x + c - sn, p.y + c + sn, p.z, colour, 1.0f, 0.0f};
            v[3] = {p.x - c - sn, p.y + c - sn, p.z, colour, 0.0f, 0.0f};
            ++written;
        }
        profiler.endSection();
        reportParticleResult(d.unlockVertexBuffer(vertexBuffer), __LINE__);

        if (written > 0) {
            reportParticleResult(d.setStreamSource(vertexBuffer, 0, kVertexBytes), __LINE__);
            reportParticleResult(d.setIndices(indexBuffer), __LINE__);
            // Each call draws at most kQuadsPerDraw quads, starting at vertex 4 × first. Index
            // data from offset 0 is reused, which matches the wrapped pattern filled in
            // setCapacity.
            for (uint32_t first = 0; first < written; first += kQuadsPerDraw) {
                const uint32_t quads = std::min<uint32_t>(written - first, kQuadsPerDraw);
                reportParticleResult(d.drawIndexedPrimitive(PrimitiveType::TriangleList, static_cast<int32_t>(4 * first), 0,
                                              4 * quads, 0, 2 * quads),
                       __LINE__);
            }
        }
        if (withoutFog && theView) theView->resumeFog();
    }

    d.setRenderState(RenderState::Lighting, 1);
    d.setRenderState(RenderState::ShadeMode, rs(ShadeMode::Gouraud));
    profiler.endSection();
}

// Clearing the handles even without a device makes makeBuffers and render recreate everything on
// next use.
void ParticleSceneNode::releaseBuffersAndStates() {
    if (device) {
        device->release(vertexBuffer);
        device->release(indexBuffer);
        for (StateBlockHandle& block : blendStates) device->release(block);
    }
    vertexBuffer = {};
    indexBuffer = {};
    for (StateBlockHandle& block : blendStates) block = {};
}

void ParticleSceneNode::releaseDeviceObjects() {
    LayeringSceneNode::releaseDeviceObjects();
    releaseBuffersAndStates();
}

// Nothing is made here: makeBuffers and recordBlendState build the buffers and blocks again when
// the node is next drawn.
void ParticleSceneNode::restoreDeviceObjects() {
    // The buffers and blocks are made again when next drawn.
    LayeringSceneNode::restoreDeviceObjects();
}

int32_t ParticleSceneNode::getType() const {
    return SceneNodeParticle;
}
