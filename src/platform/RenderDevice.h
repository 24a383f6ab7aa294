#pragma once
// The rendering device the graphics code draws through. It keeps the Direct3D 9 model the
// game was written against: resources made in pools (managed ones survive a reset, default
// ones and render targets do not), state blocks, the fixed-function states (lighting over
// eight light slots, materials, fog, texture stages, alpha test and blending), row-vector
// transforms with a left-handed projection and depth 0..1, and D3D-style result codes
// (DirectXErrors.h). The OpenGL device (gl/GlRenderDevice) converts to GL at its boundary;
// the recording device (RecordingRenderDevice) keeps everything in memory for tests.
//
// Handles name resources; 0 is "none". A handle stays valid until its owner releases it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/VectorMath.h"

namespace platform {

template <int Kind>
struct DeviceHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(DeviceHandle a, DeviceHandle b) { return a.id == b.id; }
    friend bool operator!=(DeviceHandle a, DeviceHandle b) { return a.id != b.id; }
};
using TextureHandle = DeviceHandle<1>;
using VertexBufferHandle = DeviceHandle<2>;
using IndexBufferHandle = DeviceHandle<3>;
using DepthSurfaceHandle = DeviceHandle<4>;
using StateBlockHandle = DeviceHandle<5>;
using PixelShaderHandle = DeviceHandle<6>;

enum class PixelFormat : uint32_t {
    Unknown = 0,
    A8R8G8B8,  // bytes B, G, R, A per pixel
    X8R8G8B8,  // bytes B, G, R, x: samples with alpha 1
    D16,
    D24X8,
    D24S8,
    D32,
};
// One full-screen mode a display lists: its size, its colour depth (bits a pixel takes in
// memory, so 32 for X8R8G8B8) and refresh rate (0 unknown).
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int refreshRate = 0;
};

enum class IndexFormat : uint32_t { Index16, Index32 };
enum class Pool : uint32_t { Default, Managed, SystemMem, Scratch };

// Usage bits.
constexpr uint32_t UsageRenderTarget = 1;
constexpr uint32_t UsageDepthStencil = 2;
constexpr uint32_t UsageWriteOnly = 4;
constexpr uint32_t UsageDynamic = 8;

// Lock flags.
constexpr uint32_t LockDiscard = 1;
constexpr uint32_t LockReadOnly = 2;
constexpr uint32_t LockNoOverwrite = 4;

// Vertex format bits; components lie in this order in a vertex, floats except the colour
// (one 32-bit ARGB value).
namespace Fvf {
constexpr uint32_t Xyz = 0x002;     // x, y, z
constexpr uint32_t XyzRhw = 0x004;  // screen x, y in pixels, z 0..1, 1/w: no transforms, no lighting
constexpr uint32_t Normal = 0x010;  // nx, ny, nz
constexpr uint32_t Diffuse = 0x040; // ARGB
constexpr uint32_t Tex1 = 0x100;    // u, v
constexpr uint32_t Tex2 = 0x200;    // u0, v0, u1, v1
} // namespace Fvf
// Bytes per vertex of a format; 0 for a format without position.
uint32_t vertexStride(uint32_t fvf);

enum class PrimitiveType : uint32_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };
// Vertices used by `count` primitives of a type.
uint32_t verticesForPrimitives(PrimitiveType type, uint32_t count);

enum class RenderState : uint32_t {
    ZEnable,                // bool
    ZWriteEnable,           // bool
    ZFunc,                  // CompareFunc
    FillMode,               // FillMode
    ShadeMode,              // ShadeMode (flat: the first vertex of a primitive gives its colour)
    CullMode,               // CullMode (which screen winding is dropped)
    AlphaTestEnable,        // bool
    AlphaRef,               // 0..255
    AlphaFunc,              // CompareFunc
    AlphaBlendEnable,       // bool
    SrcBlend,               // Blend
    DestBlend,              // Blend
    FogEnable,              // bool
    FogColor,               // ARGB
    FogVertexMode,          // FogMode
    FogTableMode,           // FogMode
    FogStart,               // float bits (floatBits)
    FogEnd,                 // float bits
    RangeFogEnable,         // bool
    TextureFactor,          // ARGB
    Lighting,               // bool
    Ambient,                // ARGB, the global ambient light
    SpecularEnable,         // bool (specular light is not modelled)
    ColorVertex,            // bool: vertex colours feed the material sources
    NormalizeNormals,       // bool
    DiffuseMaterialSource,  // MaterialSource
    AmbientMaterialSource,  // MaterialSource
    EmissiveMaterialSource, // MaterialSource
    DepthBias,              // float bits: added to the depth (0..1 scale)
    SlopeScaleDepthBias,    // float bits
    Count
};

enum class CompareFunc : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Blend : uint32_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor
};
enum class CullMode : uint32_t { None = 1, Clockwise, CounterClockwise };
enum class FillMode : uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud };
enum class FogMode : uint32_t { None = 0, Linear = 3 };
enum class MaterialSource : uint32_t { Material = 0, Color1 };

constexpr int MaxTextureStages = 4;
enum class TextureStageState : uint32_t {
    ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2,
    TexCoordIndex,  // which texture coordinate set the stage reads
    Constant,       // ARGB, kept for the stage
    Count
};
enum class TextureOp : uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate };
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2, TFactor = 3 };

enum class SamplerState : uint32_t { AddressU, AddressV, MagFilter, MinFilter, MipFilter, MipMapLodBias /* float bits */, Count };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp };
enum class TextureFilter : uint32_t { None = 0, Point, Linear };

enum class TransformKind : uint32_t { World, View, Projection };

constexpr int MaxLights = 8;  // the device's `maxActiveLights`

struct Color4 {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color4&, const Color4&) = default;
};

enum class LightType : uint32_t { Point = 1, Directional = 3 };

// A light slot. Specular colours are kept but do not light anything.
struct Light {
    LightType type = LightType::Directional;
    Color4 diffuse, specular, ambient;
    vmath::Vector3 position;
    vmath::Vector3 direction{0, 0, 1};
    float range = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
};

struct Material {
    Color4 diffuse, ambient, specular, emissive;
    float power = 0;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

struct PresentParameters {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    PixelFormat backBufferFormat = PixelFormat::Unknown;  // Unknown: the desktop's
    bool windowed = true;
    bool vsync = false;
    PixelFormat depthFormat = PixelFormat::D24S8;
};
// "D24S8", "X8R8G8B8", ...; "Unknown" for the desktop's format.
const char* pixelFormatName(PixelFormat format);
// "1280 x 720 full screen, back buffer X8R8G8B8, depth D24S8": what a create asks for.
std::string describePresentParameters(const PresentParameters& params);

struct DeviceCaps {
    int maxActiveLights = MaxLights;
    int maxTextureWidth = 8192;
    int maxTextureHeight = 8192;
    int pixelShaderMajor = 2;  // the two pixel effects need 2.0
    bool hardwareTransformAndLight = true;
};

struct TextureDesc {
    uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::Unknown;
    uint32_t usage = 0;
    Pool pool = Pool::Managed;
    uint32_t levels = 0;
};

struct LockedRect {
    uint8_t* bits = nullptr;
    int pitch = 0;  // bytes per row
};

// Clear flags.
constexpr uint32_t ClearTarget = 1;
constexpr uint32_t ClearZBuffer = 2;
constexpr uint32_t ClearStencil = 4;

struct ClearRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels, x2/y2 exclusive
};

inline uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
inline float bitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
template <class E>
constexpr uint32_t rs(E value) { return static_cast<uint32_t>(value); }

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // --- device ---
    // Makes the device ready with these parameters; D3D_OK, or D3DERR_DEVICELOST when the
    // device exists but needs a reset first, or a failure code.
    virtual int32_t create(const PresentParameters& params) = 0;
    // Why the last create failed, in words: the call that refused and what it said, with
    // the size and formats asked for. Empty after a create that succeeded.
    virtual std::string createFailureReason() const = 0;
    virtual const DeviceCaps& caps() const = 0;
    // "vendor renderer version" of the adapter (one line, no line break).
    virtual std::string adapterDescription() const = 0;
    // Bytes of texture memory; 0 when the driver does not tell.
    virtual uint64_t availableTextureMemory() const = 0;
    // D3D_OK, D3DERR_DEVICELOST (frames are dropped) or D3DERR_DEVICENOTRESET (reset now).
    virtual int32_t testCooperativeLevel() = 0;
    // Fails with D3DERR_INVALIDCALL while default-pool resources or render targets are
    // alive. On success every state is back at its default; managed resources are kept.
    virtual int32_t reset(const PresentParameters& params) = 0;
    virtual const PresentParameters& presentParameters() const = 0;

    // Test hooks: the device reports "lost" for `lostAnswers` cooperative-level tests, then
    // "needs reset"; the next `failures` resets fail with D3DERR_DEVICELOST.
    virtual void simulateDeviceLoss(int lostAnswers = 1) = 0;
    virtual void simulateResetFailures(int failures) = 0;

    // --- resources ---
    // `levels` 0 makes a full mip chain.
    virtual int32_t createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, PixelFormat format,
                                  Pool pool, TextureHandle& out) = 0;
    virtual int32_t getTextureDesc(TextureHandle texture, uint32_t level, TextureDesc& out) const = 0;
    virtual int32_t lockTexture(TextureHandle texture, uint32_t level, LockedRect& out, uint32_t flags) = 0;
    virtual int32_t unlockTexture(TextureHandle texture, uint32_t level) = 0;
    // Copies a system-memory level into a default-pool texture of the same size and format.
    virtual int32_t updateSurface(TextureHandle source, uint32_t sourceLevel, TextureHandle destination,
                                  uint32_t destinationLevel) = 0;
    // Copies a render target into a system-memory texture of the same size and format.
    virtual int32_t getRenderTargetData(TextureHandle renderTarget, TextureHandle destination) = 0;
    // Copies the last presented picture into a system-memory or scratch A8R8G8B8 texture,
    // top-left aligned; what lies outside either is left alone.
    virtual int32_t getFrontBufferData(TextureHandle destination) = 0;

    virtual int32_t createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                       VertexBufferHandle& out) = 0;
    // `size` 0 locks to the end.
    virtual int32_t lockVertexBuffer(VertexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                                     uint32_t flags) = 0;
    virtual int32_t unlockVertexBuffer(VertexBufferHandle buffer) = 0;
    virtual int32_t createIndexBuffer(uint32_t bytes, uint32_t usage, IndexFormat format, Pool pool,
                                      IndexBufferHandle& out) = 0;
    virtual int32_t lockIndexBuffer(IndexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                                    uint32_t flags) = 0;
    virtual int32_t unlockIndexBuffer(IndexBufferHandle buffer) = 0;

    virtual int32_t createDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                              DepthSurfaceHandle& out) = 0;
    // The pixel effect: our own GLSL source of `vec4 pixelEffect(vec4 colour)`, run on the
    // colour of the texture stages.
    virtual int32_t createPixelShader(const std::string& source, PixelShaderHandle& out) = 0;

    // Releasing sets the handle to none; releasing none does nothing.
    virtual void release(TextureHandle& texture) = 0;
    virtual void release(VertexBufferHandle& buffer) = 0;
    virtual void release(IndexBufferHandle& buffer) = 0;
    virtual void release(DepthSurfaceHandle& surface) = 0;
    virtual void release(StateBlockHandle& block) = 0;
    virtual void release(PixelShaderHandle& shader) = 0;

    // --- render target and depth surface ---
    // None is the back buffer; otherwise the given level of a render-target texture (a level
    // past its chain is refused). Resets the viewport to the whole target.
    virtual int32_t setRenderTarget(TextureHandle target, uint32_t level = 0) = 0;
    virtual TextureHandle getRenderTarget() const = 0;
    // None switches depth testing and writing off until a surface is set again.
    virtual int32_t setDepthStencilSurface(DepthSurfaceHandle surface) = 0;
    // The current surface; after creation and reset the automatic one that goes with the
    // back buffer.
    virtual DepthSurfaceHandle getDepthStencilSurface() const = 0;
    virtual int32_t setViewport(const Viewport& viewport) = 0;
    virtual Viewport getViewport() const = 0;

    // --- states ---
    virtual int32_t setRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t getRenderState(RenderState state) const = 0;
    virtual int32_t setTextureStageState(int stage, TextureStageState state, uint32_t value) = 0;
    virtual uint32_t getTextureStageState(int stage, TextureStageState state) const = 0;
    virtual int32_t setSamplerState(int sampler, SamplerState state, uint32_t value) = 0;
    virtual uint32_t getSamplerState(int sampler, SamplerState state) const = 0;
    virtual int32_t setTexture(int stage, TextureHandle texture) = 0;
    virtual TextureHandle getTexture(int stage) const = 0;
    virtual int32_t setTransform(TransformKind kind, const vmath::Matrix4& matrix) = 0;
    virtual vmath::Matrix4 getTransform(TransformKind kind) const = 0;
    virtual int32_t setLight(int index, const Light& light) = 0;
    virtual int32_t getLight(int index, Light& out) const = 0;
    virtual int32_t lightEnable(int index, bool enable) = 0;
    virtual bool isLightEnabled(int index) const = 0;
    virtual int32_t setMaterial(const Material& material) = 0;
    virtual Material getMaterial() const = 0;
    virtual int32_t setPixelShader(PixelShaderHandle shader) = 0;
    virtual PixelShaderHandle getPixelShader() const = 0;
    virtual int32_t setFVF(uint32_t fvf) = 0;
    virtual uint32_t getFVF() const = 0;
    virtual int32_t setStreamSource(VertexBufferHandle buffer, uint32_t offsetBytes, uint32_t stride) = 0;
    virtual int32_t setIndices(IndexBufferHandle buffer) = 0;

    // State blocks are plain records of states. Between begin and end, state calls
    // (render, stage and sampler states, textures, transforms, lights, material, vertex
    // format, pixel shader) are recorded instead of applied.
    virtual int32_t beginStateBlock() = 0;
    virtual int32_t endStateBlock(StateBlockHandle& out) = 0;
    virtual int32_t applyStateBlock(StateBlockHandle block) = 0;
    // Refreshes the block's recorded states from the current ones.
    virtual int32_t captureStateBlock(StateBlockHandle block) = 0;

    // --- frame ---
    // No rectangles clears the whole viewport.
    virtual int32_t clear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                          uint32_t stencil) = 0;
    virtual int32_t beginScene() = 0;
    virtual int32_t endScene() = 0;
    // Shows the back buffer; D3DERR_DEVICELOST while the device is lost.
    virtual int32_t present() = 0;

    virtual int32_t drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual int32_t drawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) = 0;
    // From memory: `vertices` holds the primitives' vertices at `stride` bytes each.
    virtual int32_t drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;
    virtual int32_t drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                           uint32_t primitiveCount, const void* indices, IndexFormat indexFormat,
                                           const void* vertices, uint32_t stride) = 0;

    // The readable copy of the last presented picture: ARGB per pixel, rows top to bottom.
    // False before the first present.
    virtual bool readPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height) = 0;
};

} // namespace platform
