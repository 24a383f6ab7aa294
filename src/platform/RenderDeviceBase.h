#pragma once
// What every RenderDevice shares: the current states and their defaults, state blocks as
// plain records, the memory copy of each resource (managed resources are restored from it),
// argument checks with their result codes, and the loss/reset state machine. The GL device
// and the recording device add drawing on top through the protected hooks.
#include <algorithm>
#include <unordered_map>

#include "platform/RenderDevice.h"

namespace platform {

// Every state a draw depends on.
struct DeviceStates {
    uint32_t render[static_cast<int>(RenderState::Count)] = {};
    uint32_t stage[MaxTextureStages][static_cast<int>(TextureStageState::Count)] = {};
    uint32_t sampler[MaxTextureStages][static_cast<int>(SamplerState::Count)] = {};
    TextureHandle textures[MaxTextureStages];
    vmath::Matrix4 transforms[3];
    Light lights[MaxLights];
    bool lightEnabled[MaxLights] = {};
    Material material;
    PixelShaderHandle pixelShader;
    uint32_t fvf = 0;
    VertexBufferHandle stream;
    uint32_t streamOffset = 0, streamStride = 0;
    IndexBufferHandle indices;
    TextureHandle renderTarget;
    uint32_t renderTargetLevel = 0;  // the level of `renderTarget` drawn into
    DepthSurfaceHandle depthSurface;
    Viewport viewport;

    uint32_t get(RenderState s) const { return render[static_cast<int>(s)]; }
    uint32_t get(int st, TextureStageState s) const { return stage[st][static_cast<int>(s)]; }
    uint32_t get(int sm, SamplerState s) const { return sampler[sm][static_cast<int>(s)]; }
    const vmath::Matrix4& transform(TransformKind k) const { return transforms[static_cast<int>(k)]; }
};

class RenderDeviceBase : public RenderDevice {
public:
    RenderDeviceBase();
    ~RenderDeviceBase() override;

    int32_t create(const PresentParameters& params) override;
    std::string createFailureReason() const override { return createFailureReason_; }
    int32_t testCooperativeLevel() override;
    int32_t reset(const PresentParameters& params) override;
    const PresentParameters& presentParameters() const override { return params_; }
    void simulateDeviceLoss(int lostAnswers = 1) override;
    void simulateResetFailures(int failures) override;

    int32_t createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, PixelFormat format,
                          Pool pool, TextureHandle& out) override;
    int32_t getTextureDesc(TextureHandle texture, uint32_t level, TextureDesc& out) const override;
    int32_t lockTexture(TextureHandle texture, uint32_t level, LockedRect& out, uint32_t flags) override;
    int32_t unlockTexture(TextureHandle texture, uint32_t level) override;
    int32_t updateSurface(TextureHandle source, uint32_t sourceLevel, TextureHandle destination,
                          uint32_t destinationLevel) override;
    int32_t getRenderTargetData(TextureHandle renderTarget, TextureHandle destination) override;
    int32_t getFrontBufferData(TextureHandle destination) override;
    int32_t createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                               VertexBufferHandle& out) override;
    int32_t lockVertexBuffer(VertexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                             uint32_t flags) override;
    int32_t unlockVertexBuffer(VertexBufferHandle buffer) override;
    int32_t createIndexBuffer(uint32_t bytes, uint32_t usage, IndexFormat format, Pool pool,
                              IndexBufferHandle& out) override;
    int32_t lockIndexBuffer(IndexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                            uint32_t flags) override;
    int32_t unlockIndexBuffer(IndexBufferHandle buffer) override;
    int32_t createDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                      DepthSurfaceHandle& out) override;
    int32_t createPixelShader(const std::string& source, PixelShaderHandle& out) override;
    void release(TextureHandle& texture) override;
    void release(VertexBufferHandle& buffer) override;
    void release(IndexBufferHandle& buffer) override;
    void release(DepthSurfaceHandle& surface) override;
    void release(StateBlockHandle& block) override;
    void release(PixelShaderHandle& shader) override;

    int32_t setRenderTarget(TextureHandle target, uint32_t level = 0) override;
    TextureHandle getRenderTarget() const override { return cur_.renderTarget; }
    int32_t setDepthStencilSurface(DepthSurfaceHandle surface) override;
    DepthSurfaceHandle getDepthStencilSurface() const override { return cur_.depthSurface; }
    int32_t setViewport(const Viewport& viewport) override;
    Viewport getViewport() const override { return cur_.viewport; }

    int32_t setRenderState(RenderState state, uint32_t value) override;
    uint32_t getRenderState(RenderState state) const override;
    int32_t setTextureStageState(int stage, TextureStageState state, uint32_t value) override;
    uint32_t getTextureStageState(int stage, TextureStageState state) const override;
    int32_t setSamplerState(int sampler, SamplerState state, uint32_t value) override;
    uint32_t getSamplerState(int sampler, SamplerState state) const override;
    int32_t setTexture(int stage, TextureHandle texture) override;
    TextureHandle getTexture(int stage) const override;
    int32_t setTransform(TransformKind kind, const vmath::Matrix4& matrix) override;
    vmath::Matrix4 getTransform(TransformKind kind) const override;
    int32_t setLight(int index, const Light& light) override;
    int32_t getLight(int index, Light& out) const override;
    int32_t lightEnable(int index, bool enable) override;
    bool isLightEnabled(int index) const override;
    int32_t setMaterial(const Material& material) override;
    Material getMaterial() const override { return cur_.material; }
    int32_t setPixelShader(PixelShaderHandle shader) override;
    PixelShaderHandle getPixelShader() const override { return cur_.pixelShader; }
    int32_t setFVF(uint32_t fvf) override;
    uint32_t getFVF() const override { return cur_.fvf; }
    int32_t setStreamSource(VertexBufferHandle buffer, uint32_t offsetBytes, uint32_t stride) override;
    int32_t setIndices(IndexBufferHandle buffer) override;

    int32_t beginStateBlock() override;
    int32_t endStateBlock(StateBlockHandle& out) override;
    int32_t applyStateBlock(StateBlockHandle block) override;
    int32_t captureStateBlock(StateBlockHandle block) override;

    int32_t clear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                  uint32_t stencil) override;
    int32_t beginScene() override;
    int32_t endScene() override;
    int32_t present() override;
    int32_t drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    int32_t drawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                 uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;
    int32_t drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    int32_t drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices, IndexFormat indexFormat,
                                   const void* vertices, uint32_t stride) override;

    // Inspection.
    const DeviceStates& currentStates() const { return cur_; }
    bool isLost() const { return loss_ != Loss::None; }
    bool inScene() const { return inScene_; }
    // Default-pool textures, buffers and depth surfaces alive (a reset needs none).
    int defaultPoolResourceCount() const;
    int textureCount() const { return static_cast<int>(textures_.size()); }
    int stateBlockCount() const { return static_cast<int>(blocks_.size()); }

    // The automatic depth surface that goes with the back buffer.
    static constexpr DepthSurfaceHandle automaticDepthSurface() { return DepthSurfaceHandle{1}; }

protected:
    struct Texture {
        TextureDesc desc;
        std::vector<std::vector<uint8_t>> levels;  // 4 bytes per pixel, rows top to bottom; empty
                                                   // where the backend keeps no copy
        std::vector<uint8_t> lockedLevels;  // 0, or locked read-write (1) or read-only (2)
        std::vector<bool> dirtyLevels;  // changed in memory since the backend last took it
        uint32_t backendName = 0;
    };
    struct Buffer {
        uint32_t usage = 0;
        Pool pool = Pool::Managed;
        uint32_t fvf = 0;
        IndexFormat indexFormat = IndexFormat::Index16;
        std::vector<uint8_t> data;
        bool locked = false;
        uint32_t lockOffset = 0, lockSize = 0;
        uint32_t dirtyBegin = 0, dirtyEnd = 0;  // byte range changed since the backend took it
        uint32_t backendName = 0;
    };
    struct DepthSurface {
        uint32_t width = 0, height = 0;
        PixelFormat format = PixelFormat::D24S8;
        uint32_t backendName = 0;
    };
    struct PixelShader {
        std::string source;
        uint32_t backendName = 0;
    };
    struct StateEntry {
        enum Kind : uint8_t { Render, Stage, Sampler, TextureBinding, VertexFormat, Shader, LightSwitch };
        Kind kind;
        uint8_t index;
        uint16_t state;
        uint32_t value;
    };
    struct StateBlock {
        std::vector<StateEntry> entries;
        std::vector<std::pair<TransformKind, vmath::Matrix4>> transforms;
        std::vector<std::pair<int, Light>> lights;
        bool hasMaterial = false;
        Material material;
    };
    // One draw after the checks: either buffer ranges or memory pointers.
    struct DrawCall {
        PrimitiveType type = PrimitiveType::TriangleList;
        uint32_t primitiveCount = 0;
        uint32_t vertexCount = 0;  // vertices drawn (non-indexed) or indices drawn (indexed)
        uint32_t stride = 0;
        bool indexed = false;
        // Vertex data: `vertexBuffer` with vertex 0 at `vertexOffset` bytes, or `vertexMemory`.
        VertexBufferHandle vertexBuffer;
        uint32_t vertexOffset = 0;
        const uint8_t* vertexMemory = nullptr;
        uint32_t firstVertex = 0;   // non-indexed: first vertex drawn
        uint32_t vertexRange = 0;   // indexed: vertices 0 .. vertexRange-1 may be read (from memory)
        int32_t baseVertex = 0;     // indexed: added to each index
        IndexBufferHandle indexBuffer;
        const uint8_t* indexMemory = nullptr;
        IndexFormat indexFormat = IndexFormat::Index16;
        uint32_t firstIndex = 0;
    };

    // Hooks for the backends.
    // A failing doCreate says why with noteCreateFailure (else its result code is the reason).
    virtual int32_t doCreate(const PresentParameters& params) = 0;
    virtual int32_t doReset(const PresentParameters& params) = 0;
    virtual int32_t doClear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                            uint32_t stencil) = 0;
    virtual int32_t doDraw(const DrawCall& call) = 0;
    virtual int32_t doPresent() = 0;
    // Reads level 0 of a render target (or the back buffer for none) as 4-byte pixels.
    virtual bool readRenderTarget(TextureHandle target, std::vector<uint8_t>& bgra) = 0;
    virtual int32_t compilePixelShader(PixelShader& shader) = 0;
    // Whether a new texture of this kind gets zeroed system-memory levels. A backend whose
    // render targets and device-filled (default-pool, not dynamic) textures live on the
    // card alone answers false for them: their levels stay empty until `updateSurface`
    // fills one, and nothing locks them.
    virtual bool keepsSystemCopy(const TextureDesc&) const { return true; }
    virtual void onTextureReleased(Texture&) {}
    virtual void onBufferReleased(Buffer&) {}
    virtual void onDepthSurfaceReleased(DepthSurface&) {}
    virtual void onPixelShaderReleased(PixelShader&) {}

    Texture* findTexture(TextureHandle h);
    const Texture* findTexture(TextureHandle h) const;
    Buffer* findVertexBuffer(VertexBufferHandle h);
    Buffer* findIndexBuffer(IndexBufferHandle h);
    DepthSurface* findDepthSurface(DepthSurfaceHandle h);
    PixelShader* findPixelShader(PixelShaderHandle h);
    static uint32_t levelWidth(const TextureDesc& d, uint32_t level) { return std::max(1u, d.width >> level); }
    static uint32_t levelHeight(const TextureDesc& d, uint32_t level) { return std::max(1u, d.height >> level); }
    // The size of the current render target.
    void targetSize(uint32_t& width, uint32_t& height) const;
    void resetStates();
    void noteCreateFailure(std::string reason) { createFailureReason_ = std::move(reason); }

    DeviceStates cur_;
    uint64_t stateSerial_ = 1;  // grows with every state change
    PresentParameters params_;
    std::unordered_map<uint32_t, Texture> textures_;
    std::unordered_map<uint32_t, Buffer> vertexBuffers_;
    std::unordered_map<uint32_t, Buffer> indexBuffers_;
    std::unordered_map<uint32_t, DepthSurface> depthSurfaces_;
    std::unordered_map<uint32_t, PixelShader> shaders_;
    std::unordered_map<uint32_t, StateBlock> blocks_;
    bool created_ = false;

private:
    std::string createFailureReason_;
    enum class Loss { None, Lost, NeedsReset };
    uint32_t newId() { return nextId_++; }
    void record(StateEntry::Kind kind, int index, uint32_t state, uint32_t value);
    int32_t finishDraw(const DrawCall& call);
    int32_t checkDrawStates(uint32_t stride) const;
    // Shared tail of the vertex and index buffer creators: checks, zeroed storage, a new id.
    int32_t addBuffer(std::unordered_map<uint32_t, Buffer>& table, Buffer b, uint32_t bytes, uint32_t usage,
                      Pool pool, uint32_t& outId);
    static int32_t lockBuffer(Buffer* b, uint32_t offset, uint32_t size, void*& data, uint32_t flags);
    static int32_t unlockBuffer(Buffer* b);

    uint32_t nextId_ = 2;  // 1 is the automatic depth surface
    Loss loss_ = Loss::None;
    int lostAnswers_ = 0;
    int resetFailures_ = 0;
    bool inScene_ = false;
    StateBlock* recording_ = nullptr;
    StateBlock recordingBlock_;
};

} // namespace platform
