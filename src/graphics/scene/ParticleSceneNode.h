#pragma once
// The node that draws every particle of the world (scene layer 3). The world's particle
// effects hand single particles to it (addParticle); once per physics tick it ages and
// moves them (update_particles); each frame it draws them as flat, turned, coloured quads
// on the world plane, one batch, one blend state and one draw call per particle type.
// Colours follow the type's three keys over each particle's life. The vertex buffer is
// dynamic in the default pool (released before a reset, made again at the next draw); the
// index buffer is managed. Main thread only.
#include <cstdint>
#include <vector>

#include "graphics/scene/LayeringSceneNode.h"
#include "platform/RenderDevice.h"

// One particle, as the node keeps it.
struct Particle {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f; // per second
    float age = 0.0f;                      // seconds since birth
    float lifetime = 0.0f;                 // seconds
    float sine = 0.0f, cosine = 0.0f;      // of the angle, set by addParticle
    float angle = 0.0f;                    // turn of the quad (radians), fixed for its life
    float size = 0.0f;                     // half the side of the quad
    float gravity = 0.0f;                  // added to vz per second
    bool removeOutsideView = false;        // dies when it leaves the visible area
};

class ParticleSceneNode : public LayeringSceneNode {
public:
    // One empty list per particle type id 0..highestParticleTypeId, room for 200 particles.
    explicit ParticleSceneNode(platform::RenderDevice* device);
    ~ParticleSceneNode() override;

    // Sets the particle's sine and cosine and puts it into its type's list after every
    // particle whose z is not greater than its own. A type id beyond the lists grows them;
    // a negative one is ignored.
    void addParticle(int32_t typeId, const Particle& particle);
    // Ages every particle by dt, erases the expired ones and moves the others (velocity
    // first, then position). The lists are not sorted again.
    void update_particles(float dt);
    // Makes room for `count` particles of one type: the buffers grow to twice that and are
    // made anew at the next draw.
    void setCapacity(int32_t count);
    // Older than its lifetime, or (when it dies outside the view) more than 5 units outside
    // CameraBounds.
    static bool isExpired(const Particle& particle);

    void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) override;
    void releaseDeviceObjects() override;
    void restoreDeviceObjects() override;
    int32_t getType() const override;

    // Quads one draw call takes at most: their indices must fit 16 bits.
    static constexpr int32_t kQuadsPerDraw = 16384;

    std::vector<std::vector<Particle>> particleLists; // by type id, z ascending at insertion
    int32_t vertexCapacity = 0;
    std::vector<uint16_t> indexData;
    int32_t indexCapacity = 0;
    platform::StateBlockHandle blendStates[3]; // by blend kind, recorded on first use
    platform::VertexBufferHandle vertexBuffer;
    platform::IndexBufferHandle indexBuffer;

private:
    void recordBlendState(int32_t kind);
    // Makes the missing buffers; false when one cannot be made.
    bool makeBuffers();
    void releaseBuffersAndStates();
};
