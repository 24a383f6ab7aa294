/*
 * Runs a Direct3D 9 style fixed-function device on OpenGL 3.3. Each draw's states reduce to a
 * GlVariantKey, which picks a shader program linked on first use from shared GLSL text plus
 * macros. applyStates then sends only the GL states and uniforms that changed, using GlStateCache
 * and each Program's held values. Textures and buffers live in memory and reach GL only when named
 * (textureName, bufferName, depthName), through dirty levels and ranges. Draws go into an
 * offscreen back framebuffer that trades places with a front one at each present, which blits it
 * to the window flipped. After a context loss, forgetGlObjects zeroes every name so the next reset
 * rebuilds all of it from memory.
 */
#include "platform/gl/GlRenderDevice.h"

// Must come before the GL headers so glext.h declares the post-1.1 entry points (vertex arrays,
// samplers, framebuffers) as plain functions.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/DirectXErrors.h"
#include "platform/gl/GlShaderSources.h"
#include "platform/gl/GlWindow.h"

namespace platform {

// The fixed-function states that decide which code a draw's shaders run, each reduced to
// the cases the shaders tell apart, and those that cannot matter for the others left 0, so
// draws that would compute the same picture share one variant.
struct GlVariantKey {
    // Two effects' variants differ only here, so a released effect's variants must go before its
    // program name can be handed out again (onPixelShaderReleased).
    uint32_t effect = 0;  // the pixel effect's validated program, 0 for none
    uint8_t pretransformed = 0, hasNormal = 0, hasDiffuse = 0, lighting = 0, normalizeNormals = 0,
            colorVertex = 0;
    // Diffuse, ambient and emissive in that order, each 1 when its material source state is 1 and
    // 0 otherwise.
    uint8_t materialSource[3] = {};
    uint8_t lightCount = 0;
    // Packed over the enabled lights in slot order, not indexed by slot: with lights 0 and 5 on
    // and light 5 of type 3, lightCount is 2 and the types are {1, 3, 0, ...}. Every type other
    // than 3 becomes 1.
    uint8_t lightTypes[MaxLights] = {};
    // `stages` counts the stages before the first one whose colour operation disables; the fields
    // of later stages stay 0.
    uint8_t fog = 0, rangeFog = 0, flat = 0, stages = 0, alphaTest = 0, alphaFunc = 0;
    uint8_t colourOp[MaxTextureStages] = {}, colourArg1[MaxTextureStages] = {}, colourArg2[MaxTextureStages] = {};
    uint8_t alphaOp[MaxTextureStages] = {}, alphaArg1[MaxTextureStages] = {}, alphaArg2[MaxTextureStages] = {};
    // 1 when the stage reads coordinate set 1, 0 for set 0 and for any other index.
    uint8_t texCoord[MaxTextureStages] = {};

    // A byte comparison is exact only because the key has no padding, which the assertion below
    // enforces.
    bool operator==(const GlVariantKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
// Padding bytes would hold arbitrary values, so two equal keys could compare or hash differently.
static_assert(std::has_unique_object_representations_v<GlVariantKey>, "the key is compared and hashed as bytes");

// The variant key's hash, over its bytes. Outside the anonymous namespace, as the state
// cache below: the device's GL state (GlRenderDevice::Gl) holds both.
struct GlVariantKeyHash {
    size_t operator()(const GlVariantKey& k) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&k);
        // 64-bit FNV-1a over every byte of the key: the offset basis here, the prime in the loop.
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};


namespace {

// Every colour texture and buffer is asked for with the unsized RGBA format and handed its
// bytes as BGRA: the driver may then store them as BGRA, the window's own order, so uploads,
// copies, read-backs and the present's blit to the window are plain copies (with a sized
// RGBA8, Mesa's software driver stores RGBA and the blit to the window runs a shader over
// every pixel, about a quarter of a play frame's CPU).
constexpr GLint kColourFormat = GL_RGBA;

// The uniforms a variant may keep; the states it is built for are constants in its text.
enum Uniform {
    // Each value indexes Program::loc, held and heldCount; UniformCount sizes those arrays.
    uWorldView, uProjection, uNormalMatrix, uViewport, uPixelOffset, uDepthBias, uMaterialDiffuse, uMaterialAmbient,
    uMaterialEmissive, uGlobalAmbient, uLightPosition, uLightDirection, uLightDiffuse, uLightAmbient,
    uLightAttenuation, uFogStart, uFogEnd, uTextureFactor, uAlphaRef, uFogColour, UniformCount
};
// Must list the names in the enum's order, since locate looks each one up by its enum index.
const char* const uniformNames[UniformCount] = {
    "uWorldView", "uProjection", "uNormalMatrix", "uViewport", "uPixelOffset", "uDepthBias", "uMaterialDiffuse",
    "uMaterialAmbient", "uMaterialEmissive", "uGlobalAmbient", "uLightPosition", "uLightDirection",
    "uLightDiffuse", "uLightAmbient", "uLightAttenuation", "uFogStart", "uFogEnd", "uTextureFactor", "uAlphaRef",
    "uFogColour"};
// The most floats one uniform holds: eight lights of four.
constexpr int kMaxUniformFloats = 32;

// The shaders' operations: 1 disable, 2 select the first argument, 3 the second, anything
// else modulates. Arguments: 0 diffuse, 2 texture, 3 texture factor, anything else current.
uint8_t stageOperation(uint32_t op) { return op == 1 || op == 2 || op == 3 ? static_cast<uint8_t>(op) : 4; }
// Folding unknown values lets states that compute the same thing share one variant: operations 4
// and 13 both become 4 (modulate).
uint8_t stageArgument(uint32_t a) { return a == 0 || a == 2 || a == 3 ? static_cast<uint8_t>(a) : 1; }

// Fields that cannot change the picture stay 0. Lighting fields are filled only for lit,
// untransformed draws, so unlit draws with different light setups share one key.
GlVariantKey variantKey(const DeviceStates& s, uint32_t effect) {
    GlVariantKey k;
    k.effect = effect;
    const uint32_t fvf = s.fvf;
    k.pretransformed = (fvf & Fvf::XyzRhw) != 0;
    k.hasDiffuse = (fvf & Fvf::Diffuse) != 0;
    if (!k.pretransformed && s.get(RenderState::Lighting)) {
        k.lighting = 1;
        k.hasNormal = (fvf & Fvf::Normal) != 0;
        k.normalizeNormals = s.get(RenderState::NormalizeNormals) != 0;
        k.colorVertex = s.get(RenderState::ColorVertex) != 0;
        k.materialSource[0] = s.get(RenderState::DiffuseMaterialSource) == 1;
        k.materialSource[1] = s.get(RenderState::AmbientMaterialSource) == 1;
        k.materialSource[2] = s.get(RenderState::EmissiveMaterialSource) == 1;
        for (int i = 0; i < MaxLights; ++i)
            if (s.lightEnabled[i]) k.lightTypes[k.lightCount++] = static_cast<uint32_t>(s.lights[i].type) == 3 ? 3 : 1;
    }
    // Only linear fog, in either the vertex or the table mode, turns fog on in the variant; any
    // other mode draws without fog.
    k.fog = s.get(RenderState::FogEnable) && (s.get(RenderState::FogVertexMode) == rs(FogMode::Linear) ||
                                              s.get(RenderState::FogTableMode) == rs(FogMode::Linear));
    k.rangeFog = k.fog && s.get(RenderState::RangeFogEnable) != 0;
    k.flat = s.get(RenderState::ShadeMode) == rs(ShadeMode::Flat);
    // Stops at the first stage that disables colour, so a disabled stage ends the chain even when
    // later stages hold states.
    for (int i = 0; i < MaxTextureStages; ++i) {
        const uint8_t op = stageOperation(s.get(i, TextureStageState::ColorOp));
        if (op == 1) break;
        k.stages = static_cast<uint8_t>(i + 1);
        k.colourOp[i] = op;
        // Operation 3 takes only the second argument and 2 only the first, so the unused argument
        // stays 0 and does not split variants.
        if (op != 3) k.colourArg1[i] = stageArgument(s.get(i, TextureStageState::ColorArg1));
        if (op != 2) k.colourArg2[i] = stageArgument(s.get(i, TextureStageState::ColorArg2));
        const uint8_t alphaOp = stageOperation(s.get(i, TextureStageState::AlphaOp));
        k.alphaOp[i] = alphaOp;
        // A disabled alpha operation reads neither argument, so both stay 0.
        if (alphaOp != 1 && alphaOp != 3) k.alphaArg1[i] = stageArgument(s.get(i, TextureStageState::AlphaArg1));
        if (alphaOp != 1 && alphaOp != 2) k.alphaArg2[i] = stageArgument(s.get(i, TextureStageState::AlphaArg2));
        k.texCoord[i] = s.get(i, TextureStageState::TexCoordIndex) == 1;
    }
    if (s.get(RenderState::AlphaTestEnable)) {
        k.alphaTest = 1;
        const uint32_t f = s.get(RenderState::AlphaFunc);
        // Functions 1 to 7 are kept as given; 0, 8 and anything larger become 8, e.g. a function
        // of 12 gives 8.
        k.alphaFunc = static_cast<uint8_t>(f >= 1 && f <= 7 ? f : 8);  // 8 and anything unknown: always
    }
    return k;
}

// Whether a stage's operations take its texture (an argument the operation ignores is left 0).
bool stagesReadTexture(const GlVariantKey& k) {
    // kTexture and kSelectArg1 share the value 2: one is an argument code, the other an operation
    // code.
    constexpr uint8_t kTexture = 2, kDisable = 1, kSelectArg1 = 2, kSelectArg2 = 3;
    for (int i = 0; i < k.stages; ++i) {
        const bool colour = (k.colourOp[i] != kSelectArg2 && k.colourArg1[i] == kTexture) ||
                            (k.colourOp[i] != kSelectArg1 && k.colourArg2[i] == kTexture);
        // A disabled alpha operation reads no texture whatever its arguments hold.
        const bool alpha = k.alphaOp[i] != kDisable && ((k.alphaOp[i] != kSelectArg2 && k.alphaArg1[i] == kTexture) ||
                                                        (k.alphaOp[i] != kSelectArg1 && k.alphaArg2[i] == kTexture));
        if (colour || alpha) return true;
    }
    return false;
}

// The macros that make the shaders' text the variant's.
std::string variantDefines(const GlVariantKey& k) {
    // Turns every key field into one macro, so equal keys give identical shader text.
    std::string d;
    auto flag = [&](const char* name, bool on) { d += std::string("#define ") + name + (on ? " true\n" : " false\n"); };
    // Writes a constructor over `n` values, e.g. COLOUR_OP ivec4(4,2,0,0) for two stages that
    // modulate and then select the first argument.
    auto ints = [&](const char* name, const char* type, const uint8_t* v, int n) {
        d += std::string("#define ") + name + " " + type + "(";
        for (int i = 0; i < n; ++i) d += (i ? "," : "") + std::to_string(v[i]);
        d += ")\n";
    };
    flag("PRETRANSFORMED", k.pretransformed);
    flag("HAS_NORMAL", k.hasNormal);
    flag("HAS_DIFFUSE", k.hasDiffuse);
    flag("LIGHTING", k.lighting);
    flag("NORMALIZE_NORMALS", k.normalizeNormals);
    flag("COLOR_VERTEX", k.colorVertex);
    ints("MATERIAL_SOURCE", "ivec3", k.materialSource, 3);
    d += "#define LIGHT_COUNT " + std::to_string(k.lightCount) + "\n";
    ints("LIGHT_TYPES", "int[8]", k.lightTypes, MaxLights);
    flag("FOG", k.fog);
    flag("RANGE_FOG", k.rangeFog);
    flag("FLAT", k.flat);
    d += "#define STAGES " + std::to_string(k.stages) + "\n";
    // True only without a pixel effect: an effect's own text may sample the textures, so with one
    // the shaders always treat the textures as read.
    flag("READS_NO_TEXTURE", k.effect == 0 && !stagesReadTexture(k));
    // The stage arrays go out as ivec4, matching the four texture samplers that locate binds.
    ints("COLOUR_OP", "ivec4", k.colourOp, 4);
    ints("COLOUR_ARG1", "ivec4", k.colourArg1, 4);
    ints("COLOUR_ARG2", "ivec4", k.colourArg2, 4);
    ints("ALPHA_OP", "ivec4", k.alphaOp, 4);
    ints("ALPHA_ARG1", "ivec4", k.alphaArg1, 4);
    ints("ALPHA_ARG2", "ivec4", k.alphaArg2, 4);
    ints("TEX_COORD_INDEX", "ivec4", k.texCoord, 4);
    flag("ALPHA_TEST", k.alphaTest);
    d += "#define ALPHA_FUNC " + std::to_string(k.alphaFunc) + "\n";
    return d;
}

// Returns the shader's name, or 0 with the driver's log in `log` and the shader deleted. The
// zeroed buffer, filled to at most 2047 characters, always ends in a terminator.
GLuint compileShader(GLenum kind, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetShaderInfoLog(s, sizeof buffer - 1, nullptr, buffer);
        log = buffer;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Links the fixed-function program of a variant, with a pixel effect when `effect` is not
// empty.
GLuint linkProgram(const GlVariantKey& key, const std::string& effect, std::string& log) {
    // Both stages begin with the same version line and defines, so the vertex and fragment code
    // see one set of states.
    const std::string head = std::string(glsl::versionLine()) + variantDefines(key);
    std::string fragment = head + glsl::fragmentHead();
    // The effect's text goes between the fragment head and main, with PIXEL_EFFECT defined so main
    // calls it.
    if (!effect.empty()) fragment += "#define PIXEL_EFFECT 1\n" + effect + "\n";
    fragment += glsl::fragmentMain();
    GLuint vs = compileShader(GL_VERTEX_SHADER, head + glsl::vertexShader(), log);
    if (!vs) return 0;
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL keeps attached shaders until the program is deleted, so deleting them here frees them
    // with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetProgramInfoLog(p, sizeof buffer - 1, nullptr, buffer);
        log = buffer;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Splits a packed ARGB word into RGBA floats from 0 to 1: 0x80FF0000 gives (1, 0, 0, 0.502).
void unpack(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}

// Any factor not listed becomes GL_ONE.
GLenum blendFactor(uint32_t b) {
    switch (static_cast<Blend>(b)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// Any function not listed becomes GL_LEQUAL.
GLenum compareFunc(uint32_t f) {
    switch (static_cast<CompareFunc>(f)) {
    case CompareFunc::Never: return GL_NEVER;
    case CompareFunc::Less: return GL_LESS;
    case CompareFunc::Equal: return GL_EQUAL;
    case CompareFunc::LessEqual: return GL_LEQUAL;
    case CompareFunc::Greater: return GL_GREATER;
    case CompareFunc::NotEqual: return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual: return GL_GEQUAL;
    case CompareFunc::Always: return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

GLenum primitiveMode(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Any mode other than mirror and clamp repeats.
GLenum addressMode(uint32_t a) {
    switch (static_cast<TextureAddress>(a)) {
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// A point or linear mip filter picks a mipmapped minification; any other mip filter samples level
// 0 alone. Example: Linear with a Point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
GLenum minFilter(uint32_t min, uint32_t mip) {
    const bool linear = static_cast<TextureFilter>(min) == TextureFilter::Linear;
    switch (static_cast<TextureFilter>(mip)) {
    case TextureFilter::Point: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case TextureFilter::Linear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

bool hasStencil(PixelFormat f) { return f == PixelFormat::D24S8; }

// D24S8 and any format not listed get packed 24-bit depth with 8 stencil bits.
GLenum depthInternalFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat::D16: return GL_DEPTH_COMPONENT16;
    case PixelFormat::D24X8: return GL_DEPTH_COMPONENT24;
    case PixelFormat::D32: return GL_DEPTH_COMPONENT32F;
    default: return GL_DEPTH24_STENCIL8;
    }
}

void uploadMatrix(GLint location, const vmath::Matrix4& m) {
    // Row-vector matrices handed over as they lie: GLSL reads them transposed, so
    // `M * v` in the shader is v x M.
    glUniformMatrix4fv(location, 1, GL_FALSE, &m.m[0][0]);
}

} // namespace

// A linked variant with the values its uniforms hold, so a value is sent only when it
// changes. A uniform the variant's code does not read has no location and is never sent.
struct GlRenderDevice::Program {
    // 0 marks a variant whose link failed; variantFor keeps such entries so they are not linked
    // again.
    GLuint id = 0;
    // -1 for a uniform the variant's code does not read, which changes() then skips.
    GLint loc[UniformCount] = {};
    float held[UniformCount][kMaxUniformFloats] = {};
    // The count matters as much as the values: light uniforms send three or four floats per
    // enabled light, so their size changes with the light count.
    uint8_t heldCount[UniformCount] = {};  // 0: not sent yet

    // Uses the program (the caller forgets which program GL uses) and finds its uniforms.
    void locate() {
        // Sampler uniforms are set once here, as they never change; glUniform1i acts on the
        // program in use, hence glUseProgram before it.
        for (int i = 0; i < UniformCount; ++i) loc[i] = glGetUniformLocation(id, uniformNames[i]);
        glUseProgram(id);
        static const char* const samplers[MaxTextureStages] = {"uTexture0", "uTexture1", "uTexture2", "uTexture3"};
        for (int i = 0; i < MaxTextureStages; ++i) glUniform1i(glGetUniformLocation(id, samplers[i]), i);
        // A program just linked holds none of the values sent before, so everything is sent again
        // on its first draw.
        for (auto& c : heldCount) c = 0;
    }
    // True when uniform `u` is read and its `n` floats differ from the held ones, which are
    // then taken as sent.
    bool changes(int u, const float* v, int n) {
        if (loc[u] < 0) return false;
        const size_t bytes = static_cast<size_t>(n) * sizeof(float);
        // A different count always sends: after a light goes out, 6 position floats differ from
        // the 9 held even when the first 6 match.
        if (heldCount[u] == n && std::memcmp(held[u], v, bytes) == 0) return false;
        std::memcpy(held[u], v, bytes);
        heldCount[u] = static_cast<uint8_t>(n);
        return true;
    }
};

// What the device last handed GL of the states it sets per draw, so an unchanged state is
// not sent again. `forget` marks everything unknown (after other code touched GL, or a new
// context).
struct GlStateCache {
    // Never a value of the states held here, so the first comparison after forget always differs
    // and sends the state.
    static constexpr GLuint kUnknown = 0xFFFFFFFFu;
    GLuint program = kUnknown;
    GLuint depthTest = kUnknown, depthFunc = kUnknown, depthMask = kUnknown;
    GLuint blend = kUnknown, srcBlend = kUnknown, destBlend = kUnknown;
    GLuint cull = kUnknown, cullFace = kUnknown, polygonMode = kUnknown;
    uint32_t slope = kUnknown;
    // Per stage, the sampler parameters applyStates sets, in the order of its names table.
    GLuint sampler[MaxTextureStages][5] = {};
    // The bias as raw state bits, compared without a float comparison.
    uint32_t lodBias[MaxTextureStages] = {};
    GLuint activeUnit = kUnknown;
    GLuint texture[MaxTextureStages] = {};
    // -1 marks the box as unknown, so bindTarget sends the next viewport.
    GLint viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1.0f, -1.0f};

    // Default construction leaves textures and samplers at 0, a real name, so both sets are marked
    // unknown afterwards. A cache used before forget would take unit 0's texture for bound.
    void forget() { *this = GlStateCache{}; forgetTextures(); forgetSamplers(); }
    void forgetTextures() {
        activeUnit = kUnknown;
        for (GLuint& t : texture) t = kUnknown;
    }
    void forgetSamplers() {
        for (auto& stage : sampler)
            for (GLuint& v : stage) v = kUnknown;
        for (uint32_t& b : lodBias) b = kUnknown;
    }
    void useUnit(GLuint unit) {
        if (activeUnit == unit) return;
        glActiveTexture(GL_TEXTURE0 + unit);
        activeUnit = unit;
    }
    // A texture was bound to the active unit outside the stage binding.
    void boundOutside(GLuint name) {
        // With the active unit unknown, the changed slot cannot be told apart, so every slot is
        // dropped.
        if (activeUnit < MaxTextureStages) texture[activeUnit] = name;
        else forgetTextures();
    }
    // GL unbinds a deleted texture, and may give its name to a new one.
    void deleted(GLuint name) {
        for (GLuint& t : texture)
            if (t == name) t = kUnknown;
    }
    // `held` keeps 0 or 1 once set; kUnknown matches neither, so the first call always reaches GL.
    void enable(GLenum cap, GLuint& held, bool on) {
        if (held == static_cast<GLuint>(on)) return;
        if (on) glEnable(cap);
        else glDisable(cap);
        held = on;
    }
};

// Every GL name and per-context record of the device, kept behind one pointer.
struct GlRenderDevice::Gl {
    explicit Gl(GlWindow& w) : window(w) {}
    GlWindow& window;
    DeviceCaps caps;
    std::string adapter;
    uint64_t textureMemory = 0;
    bool objects = false;      // the GL objects below exist in the current context
    bool contextLost = false;  // the context went away; the next reset rebuilds
    std::string failure;       // why the device's own GL objects could not be made
    GLuint vao = 0, streamVbo = 0, streamEbo = 0, white = 0;
    GLuint samplers[MaxTextureStages] = {};
    // The back and front framebuffers, with their colour textures, exchange names at every
    // present. targetFbo serves render textures and custom depth surfaces; readFbo serves
    // read-backs of render targets.
    GLuint backFbo = 0, backColour = 0, backDepth = 0, frontFbo = 0, frontColour = 0, targetFbo = 0, readFbo = 0;
    int backWidth = 0, backHeight = 0;
    // True once a frame has been shown, so the front buffer holds a picture to read.
    bool presented = false;
    // The variants linked so far, and the last one drawn with (draws in a row mostly
    // share one).
    std::unordered_map<GlVariantKey, Program, GlVariantKeyHash> variants;
    // Valid only while lastProgram is non-null.
    GlVariantKey lastKey;
    // Points into `variants`: insertions leave unordered_map elements where they are, but it must
    // be cleared whenever entries are erased or the map is cleared.
    Program* lastProgram = nullptr;
    // Each pixel effect's program linked for the default states when it was made: it
    // reports the effect's errors, and its name tells the effect's variants apart.
    std::unordered_set<GLuint> effects;
    GlStateCache cache;
    // What the target framebuffer holds.
    GLint boundFbo = -1;
    GLuint targetColour = 0, targetDepth = 0;
    GLint targetLevel = 0;
    bool targetDepthHasStencil = false;
    GLint stencilClearValue = 0;  // what the stencil bits hold after a clear
    // Dynamic buffers locked with discard since their last upload.
    std::unordered_set<const Buffer*> orphaned;
    // The fragment counter: its query, whether it runs and what the last frame counted.
    bool countFragments = false;
    GLuint fragmentQuery = 0;
    bool queryActive = false;
    uint64_t fragmentsLastFrame = 0;
};

GlRenderDevice::GlRenderDevice(GlWindow& window) : gl_(std::make_unique<Gl>(window)) {}

// GL objects are deleted only while the context still exists, that is when objects were made and
// the window is open.
GlRenderDevice::~GlRenderDevice() {
    if (gl_->objects && gl_->window.isOpen()) {
        deleteGlObjects();
        for (auto& [id, t] : textures_)
            if (t.backendName) glDeleteTextures(1, &t.backendName);
        for (auto* m : {&vertexBuffers_, &indexBuffers_})
            for (auto& [id, b] : *m)
                if (b.backendName) glDeleteBuffers(1, &b.backendName);
        for (auto& [id, d] : depthSurfaces_)
            if (d.backendName && id != automaticDepthSurface().id) glDeleteRenderbuffers(1, &d.backendName);
    }
}

const DeviceCaps& GlRenderDevice::caps() const { return gl_->caps; }
std::string GlRenderDevice::adapterDescription() const { return gl_->adapter; }
uint64_t GlRenderDevice::availableTextureMemory() const { return gl_->textureMemory; }

// --- GL objects of the device itself ---

bool GlRenderDevice::makeBackBuffer(const PresentParameters& params) {
    Gl& g = *gl_;
    const int width = params.backBufferWidth, height = params.backBufferHeight;
    if (!g.backFbo) glGenFramebuffers(1, &g.backFbo);
    if (!g.frontFbo) glGenFramebuffers(1, &g.frontFbo);
    if (!g.backColour) glGenTextures(1, &g.backColour);
    if (!g.frontColour) glGenTextures(1, &g.frontColour);
    if (!g.backDepth) glGenRenderbuffers(1, &g.backDepth);
    for (GLuint t : {g.backColour, g.frontColour}) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, kColourFormat, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const PixelFormat depthFormat = params.depthFormat;
    glBindRenderbuffer(GL_RENDERBUFFER, g.backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthInternalFormat(depthFormat), width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, g.backFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.backColour, 0);
    // Detaching at the combined point clears both the depth and stencil attachments, so no stencil
    // attachment from an earlier format stays on.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil(depthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, g.backDepth);
    const GLenum backStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The front buffer holds the depth surface too: the two exchange roles at every present.
    glBindFramebuffer(GL_FRAMEBUFFER, g.frontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.frontColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil(depthFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, g.backDepth);
    const GLenum frontStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool ok = backStatus == GL_FRAMEBUFFER_COMPLETE && frontStatus == GL_FRAMEBUFFER_COMPLETE;
    // The message names the first buffer found incomplete, its size and depth format, and the
    // status and error codes.
    if (!ok) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "glCheckFramebufferStatus: the %s buffer of %d x %d (depth %s) is incomplete (0x%04X, "
                      "glGetError 0x%04X)",
                      backStatus != GL_FRAMEBUFFER_COMPLETE ? "back" : "front", width, height,
                      pixelFormatName(depthFormat),
                      static_cast<unsigned>(backStatus != GL_FRAMEBUFFER_COMPLETE ? backStatus : frontStatus),
                      static_cast<unsigned>(glGetError()));
        g.failure = text;
    }
    // The glBindTexture calls above changed the active unit's binding, and the framebuffers were
    // rebound, so the cache and target records are dropped.
    g.cache.forgetTextures();
    // One element suffices: bindTarget compares all four, so the next viewport is always sent.
    g.cache.viewport[0] = -1;
    g.backWidth = width;
    g.backHeight = height;
    g.presented = false;
    g.boundFbo = -1;
    g.targetColour = g.targetDepth = 0;
    return ok;
}

// Old program names mean nothing in a new context, so the variant table is emptied before anything
// is linked.
bool GlRenderDevice::createGlObjects(const PresentParameters& params) {
    Gl& g = *gl_;
    g.cache.forget();
    g.variants.clear();
    g.lastProgram = nullptr;
    // The variant of the default states shows at once whether the shaders build here.
    std::string log;
    // The empty key is the default states; if it fails, no device objects are made and the failure
    // is reported.
    if (!variantFor(GlVariantKey{}, "", log)) {
        std::fprintf(stderr, "GL device: fixed-function shaders failed: %s\n", log.c_str());
        g.failure = "the fixed-function shaders failed: " + log;
        return false;
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.streamVbo);
    glGenBuffers(1, &g.streamEbo);
    glGenFramebuffers(1, &g.targetFbo);
    glGenFramebuffers(1, &g.readFbo);
    glGenSamplers(MaxTextureStages, g.samplers);
    // Sampler objects stay bound to units 0 to 3; afterwards only their parameters change, so
    // applyStates never binds a sampler.
    for (int i = 0; i < MaxTextureStages; ++i) glBindSampler(static_cast<GLuint>(i), g.samplers[i]);
    // A stage without texture samples opaque white, as the fixed function does.
    glGenTextures(1, &g.white);
    glBindTexture(GL_TEXTURE_2D, g.white);
    const uint32_t white = 0xFFFFFFFFu;
    // A 1x1 texture whose four 0xFF bytes read as opaque white in any byte order.
    glTexImage2D(GL_TEXTURE_2D, 0, kColourFormat, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Flat shading takes the first vertex's colour, as Direct3D 9 does, not GL's default last
    // vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    g.objects = true;
    // variantFor and the texture upload above changed the program and bindings, so the cache
    // starts unknown once more.
    g.cache.forget();
    return makeBackBuffer(params);
}

// Needs the context current; it deletes but leaves the names in place, and forgetGlObjects zeroes
// them.
void GlRenderDevice::deleteGlObjects() {
    Gl& g = *gl_;
    if (!g.objects) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    for (auto& [key, p] : g.variants) glDeleteProgram(p.id);
    for (GLuint id : g.effects) glDeleteProgram(id);
    glDeleteVertexArrays(1, &g.vao);
    GLuint buffers[] = {g.streamVbo, g.streamEbo};
    glDeleteBuffers(2, buffers);
    GLuint fbos[] = {g.backFbo, g.frontFbo, g.targetFbo, g.readFbo};
    glDeleteFramebuffers(4, fbos);
    GLuint textures[] = {g.backColour, g.frontColour, g.white};
    glDeleteTextures(3, textures);
    glDeleteRenderbuffers(1, &g.backDepth);
    glDeleteSamplers(MaxTextureStages, g.samplers);
    // A query still running is ended before it is deleted.
    if (g.queryActive) glEndQuery(GL_SAMPLES_PASSED);
    if (g.fragmentQuery) glDeleteQueries(1, &g.fragmentQuery);
}

// Makes no GL calls, so it works when the context is already gone. Every texture level and every
// buffer's whole range is marked dirty, so the next name request uploads all of it from memory.
void GlRenderDevice::forgetGlObjects() {
    Gl& g = *gl_;
    g.objects = false;
    g.fragmentQuery = 0;
    g.queryActive = false;
    g.variants.clear();
    g.lastProgram = nullptr;
    g.effects.clear();
    g.cache.forget();
    g.vao = g.streamVbo = g.streamEbo = g.white = 0;
    for (auto& s : g.samplers) s = 0;
    g.backFbo = g.backColour = g.backDepth = g.frontFbo = g.frontColour = g.targetFbo = g.readFbo = 0;
    g.presented = false;
    g.boundFbo = -1;
    g.targetColour = g.targetDepth = 0;
    for (auto& [id, t] : textures_) {
        t.backendName = 0;
        t.dirtyLevels.assign(t.dirtyLevels.size(), true);
    }
    for (auto* m : {&vertexBuffers_, &indexBuffers_})
        for (auto& [id, b] : *m) {
            b.backendName = 0;
            b.dirtyBegin = 0;
            b.dirtyEnd = static_cast<uint32_t>(b.data.size());
        }
    for (auto& [id, d] : depthSurfaces_) d.backendName = 0;
    // A zero name leaves an effect out of programFor until doReset compiles it again.
    for (auto& [id, s] : shaders_) s.backendName = 0;
}

// The old context's names are dropped without deleting them; the next reset then rebuilds, and the
// game sees a lost device.
void GlRenderDevice::contextRecreated() {
    forgetGlObjects();
    gl_->contextLost = true;
    simulateDeviceLoss(1);
}

// Deletes everything in the still-live context first, so nothing leaks, then takes the same path
// as a real context loss.
void GlRenderDevice::simulateContextLoss() {
    if (gl_->objects) {
        deleteGlObjects();
        for (auto& [id, t] : textures_)
            if (t.backendName) glDeleteTextures(1, &t.backendName);
        for (auto* m : {&vertexBuffers_, &indexBuffers_})
            for (auto& [id, b] : *m)
                if (b.backendName) glDeleteBuffers(1, &b.backendName);
        for (auto& [id, d] : depthSurfaces_)
            if (d.backendName && id != automaticDepthSurface().id) glDeleteRenderbuffers(1, &d.backendName);
    }
    contextRecreated();
}

// --- device ---

int32_t GlRenderDevice::doCreate(const PresentParameters& params) {
    Gl& g = *gl_;
    if (!g.window.isOpen()) {
        noteCreateFailure("there is no window to draw into");
        return D3DERR_NOTAVAILABLE;
    }
    // A second create drops the first one's objects before checking the context again.
    if (g.objects) {
        deleteGlObjects();
        forgetGlObjects();
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Sampler objects and glDrawElementsBaseVertex, both used below, need at least 3.3.
    if (major < 3 || (major == 3 && minor < 3)) {
        noteCreateFailure("the context offers OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                          ", 3.3 is needed");
        return D3DERR_NOTAVAILABLE;
    }
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    g.adapter = text(GL_VENDOR) + " " + text(GL_RENDERER) + " " + text(GL_VERSION);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Capabilities start from defaults at every create; only the texture size the driver reports
    // replaces them.
    g.caps = DeviceCaps{};
    if (maxSize > 0) g.caps.maxTextureWidth = g.caps.maxTextureHeight = maxSize;
    // Video memory only where the driver tells it (kilobytes in both extensions).
    g.textureMemory = 0;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // When both memory extensions are listed, the later one in the list sets the figure.
    for (GLint i = 0; i < extensions; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (!e) continue;
        GLint kb[4] = {};
        if (std::strcmp(e, "GL_NVX_gpu_memory_info") == 0) {
            glGetIntegerv(0x9049, kb);  // current available video memory
            g.textureMemory = static_cast<uint64_t>(kb[0]) * 1024;
        } else if (std::strcmp(e, "GL_ATI_meminfo") == 0) {
            glGetIntegerv(0x87FC, kb);  // free texture memory
            g.textureMemory = static_cast<uint64_t>(kb[0]) * 1024;
        }
    }
    // Drains errors left by the queries above (a driver may refuse some), so the checks after
    // draws and read-backs see only their own.
    while (glGetError() != GL_NO_ERROR) {}
    g.failure.clear();
    if (!createGlObjects(params)) {
        noteCreateFailure(g.failure.empty() ? std::string("the device's GL objects could not be made") : g.failure);
        return D3DERR_NOTAVAILABLE;
    }
    g.contextLost = false;
    SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);  // a refused interval is not fatal
    return D3D_OK;
}

// After a context loss everything is rebuilt and effects are compiled again; otherwise only the
// back buffer is remade for the new parameters.
int32_t GlRenderDevice::doReset(const PresentParameters& params) {
    Gl& g = *gl_;
    if (!g.window.isOpen()) return D3DERR_DEVICELOST;
    if (g.contextLost || !g.objects) {
        if (!createGlObjects(params)) return D3DERR_DEVICELOST;
        g.contextLost = false;
        for (auto& [id, s] : shaders_)
            if (compilePixelShader(s) != D3D_OK) s.backendName = 0;
    } else if (!makeBackBuffer(params)) {
        return D3DERR_DEVICELOST;
    }
    g.cache.forget();
    SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
    return D3D_OK;
}

// --- resources ---

// Render targets are drawn by the card and default-pool textures filled by updateSurface,
// so neither needs zeroed levels in memory: a level without bytes is made on the card with
// undefined content (every user clears or fills it before it is read).
bool GlRenderDevice::keepsSystemCopy(const TextureDesc& desc) const {
    // Keeps a copy for every texture except render targets and static default-pool textures.
    // Example: a default-pool dynamic texture keeps one; a render target in any pool does not.
    return !(desc.usage & UsageRenderTarget) && !(desc.pool == Pool::Default && !(desc.usage & UsageDynamic));
}

// Binds the texture on the active unit, so callers choose the unit first. A new name gets every
// level specified, and an existing one gets only its dirty levels uploaded.
uint32_t GlRenderDevice::textureName(Texture& t) {
    const bool fresh = t.backendName == 0;
    if (fresh) glGenTextures(1, &t.backendName);
    glBindTexture(GL_TEXTURE_2D, t.backendName);
    gl_->cache.boundOutside(t.backendName);
    if (fresh) {
        // Without this, GL would expect a full mip chain and treat a texture with fewer levels as
        // incomplete when it samples with mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.desc.levels - 1));
        // X8R8G8B8 samples with alpha 1 whatever its fourth byte holds.
        if (t.desc.format == PixelFormat::X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        for (uint32_t l = 0; l < t.desc.levels; ++l) {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), kColourFormat, static_cast<GLsizei>(levelWidth(t.desc, l)),
                         static_cast<GLsizei>(levelHeight(t.desc, l)), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         t.levels[l].empty() ? nullptr : t.levels[l].data());
            // A level without bytes in memory is created with undefined content and still counts
            // as clean.
            t.dirtyLevels[l] = false;
        }
        return t.backendName;
    }
    for (uint32_t l = 0; l < t.desc.levels; ++l) {
        if (!t.dirtyLevels[l]) continue;
        t.dirtyLevels[l] = false;
        if (t.levels[l].empty()) continue; // nothing in memory: the card's level stands
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), 0, 0, static_cast<GLsizei>(levelWidth(t.desc, l)),
                        static_cast<GLsizei>(levelHeight(t.desc, l)), GL_BGRA, GL_UNSIGNED_BYTE, t.levels[l].data());
    }
    return t.backendName;
}

// Three cases: a new name gets the whole buffer, a buffer locked with discard gets fresh storage
// with all its bytes, and any other gets only its dirty range. Example: a dirty range from 64 to
// 128 uploads 64 bytes at offset 64.
uint32_t GlRenderDevice::bufferName(Buffer& b, uint32_t target) {
    if (b.backendName == 0) {
        glGenBuffers(1, &b.backendName);
        glBindBuffer(target, b.backendName);
        glBufferData(target, static_cast<GLsizeiptr>(b.data.size()), b.data.data(),
                     (b.usage & UsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        ++uploads_.buffers;
        b.dirtyBegin = b.dirtyEnd = 0;
        gl_->orphaned.erase(&b);
        return b.backendName;
    }
    glBindBuffer(target, b.backendName);
    // New storage lets the driver leave memory still used by earlier draws alone rather than wait
    // for them.
    if (gl_->orphaned.erase(&b)) {
        glBufferData(target, static_cast<GLsizeiptr>(b.data.size()), b.data.data(), GL_DYNAMIC_DRAW);
        ++uploads_.buffers;
        b.dirtyBegin = b.dirtyEnd = 0;
        return b.backendName;
    }
    if (b.dirtyBegin < b.dirtyEnd) {
        glBufferSubData(target, b.dirtyBegin, b.dirtyEnd - b.dirtyBegin, b.data.data() + b.dirtyBegin);
        ++uploads_.buffers;
        b.dirtyBegin = b.dirtyEnd = 0;
    }
    return b.backendName;
}

// Storage is made once from the surface's format and size; later calls return the name as it is.
uint32_t GlRenderDevice::depthName(DepthSurface& d) {
    if (d.backendName == 0) {
        glGenRenderbuffers(1, &d.backendName);
        glBindRenderbuffer(GL_RENDERBUFFER, d.backendName);
        glRenderbufferStorage(GL_RENDERBUFFER, depthInternalFormat(d.format), static_cast<GLsizei>(d.width),
                              static_cast<GLsizei>(d.height));
    }
    return d.backendName;
}

// If the texture was the attached render target, the record is cleared so bindTarget attaches
// again. The stage cache drops it, since GL may give its name to a new texture.
void GlRenderDevice::onTextureReleased(Texture& t) {
    if (t.backendName && gl_->objects) {
        if (gl_->targetColour == t.backendName) {
            gl_->targetColour = 0;
            gl_->boundFbo = -1;
        }
        gl_->cache.deleted(t.backendName);
        glDeleteTextures(1, &t.backendName);
    }
    t.backendName = 0;
}

// Only a successful discard lock of a dynamic vertex buffer marks it for new storage.
int32_t GlRenderDevice::lockVertexBuffer(VertexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                                         uint32_t flags) {
    const int32_t result = RenderDeviceBase::lockVertexBuffer(buffer, offset, size, data, flags);
    const Buffer* b = findVertexBuffer(buffer);
    if (result == D3D_OK && b && (flags & LockDiscard) && (b->usage & UsageDynamic)) gl_->orphaned.insert(b);
    return result;
}

void GlRenderDevice::onBufferReleased(Buffer& b) {
    gl_->orphaned.erase(&b);
    if (b.backendName && gl_->objects) glDeleteBuffers(1, &b.backendName);
    b.backendName = 0;
}

void GlRenderDevice::onDepthSurfaceReleased(DepthSurface& d) {
    if (d.backendName && gl_->objects) {
        if (gl_->targetDepth == d.backendName) {
            gl_->targetDepth = 0;
            gl_->boundFbo = -1;
        }
        glDeleteRenderbuffers(1, &d.backendName);
    }
    d.backendName = 0;
}

// Linking the effect with the default states checks it once; its program name then tells its
// variants apart. On failure the shader keeps the name it had.
int32_t GlRenderDevice::compilePixelShader(PixelShader& s) {
    if (!gl_->objects) return D3D_OK;  // compiled when the context is back
    std::string log;
    const GLuint id = linkProgram(GlVariantKey{}, s.source, log);
    if (!id) {
        std::fprintf(stderr, "GL device: pixel effect failed: %s\n", log.c_str());
        return D3DERR_INVALIDCALL;
    }
    gl_->effects.insert(id);
    s.backendName = id;
    return D3D_OK;
}

// The cached program name is dropped too: a new program with the same name would otherwise be
// taken as already in use, and glUseProgram skipped.
void GlRenderDevice::onPixelShaderReleased(PixelShader& s) {
    Gl& g = *gl_;
    if (s.backendName && g.objects) {
        // Its variants go with it: a later effect may be given the same program name.
        for (auto it = g.variants.begin(); it != g.variants.end();) {
            if (it->first.effect != s.backendName) {
                ++it;
                continue;
            }
            if (g.cache.program == it->second.id) g.cache.program = GlStateCache::kUnknown;
            glDeleteProgram(it->second.id);
            it = g.variants.erase(it);
        }
        // lastProgram may point at an erased entry.
        g.lastProgram = nullptr;
        g.effects.erase(s.backendName);
        if (g.cache.program == s.backendName) g.cache.program = GlStateCache::kUnknown;
        glDeleteProgram(s.backendName);
    }
    s.backendName = 0;
}

// Returns a pointer into the variant map, or null when linking fails now or failed before.
GlRenderDevice::Program* GlRenderDevice::variantFor(const GlVariantKey& key, const std::string& effect,
                                                    std::string& log) {
    Gl& g = *gl_;
    auto it = g.variants.find(key);
    if (it != g.variants.end()) return it->second.id ? &it->second : nullptr;
    const GLuint id = linkProgram(key, effect, log);
    Program& p = g.variants[key];  // a failed one is kept as 0, so it is tried once
    if (!id) return nullptr;
    p.id = id;
    p.locate();
    // locate left this program in use, so the cache records it.
    g.cache.program = id;
    return &p;
}

// The fast path compares the whole key with the last one, which catches runs of draws with
// unchanged states without a hash lookup.
GlRenderDevice::Program* GlRenderDevice::programFor(PixelShaderHandle shader) {
    Gl& g = *gl_;
    const PixelShader* effect = findPixelShader(shader);
    // An effect whose name is not in `effects` (it failed to compile, or the context was lost) is
    // drawn as if absent.
    if (effect && !g.effects.count(effect->backendName)) effect = nullptr;  // did not compile
    const GlVariantKey key = variantKey(cur_, effect ? effect->backendName : 0);
    if (g.lastProgram && key == g.lastKey) return g.lastProgram;
    std::string log;
    Program* p = variantFor(key, effect ? effect->source : std::string(), log);
    if (!p) {
        // The default states' variant built, so this is unexpected: said once per variant,
        // and its draws are skipped.
        if (!log.empty()) std::fprintf(stderr, "GL device: a shader variant failed: %s\n", log.c_str());
        return nullptr;
    }
    g.lastKey = key;
    g.lastProgram = p;
    return p;
}

// --- drawing ---

void GlRenderDevice::bindTarget() {
    Gl& g = *gl_;
    Texture* rt = findTexture(cur_.renderTarget);
    const DepthSurfaceHandle ds = cur_.depthSurface;
    if (!rt && ds == automaticDepthSurface()) {
        if (g.boundFbo != static_cast<GLint>(g.backFbo)) {
            glBindFramebuffer(GL_FRAMEBUFFER, g.backFbo);
            g.boundFbo = static_cast<GLint>(g.backFbo);
        }
    } else {
        // A custom depth surface with no render target draws into the back buffer's colour through
        // targetFbo.
        const GLuint colour = rt ? textureName(*rt) : g.backColour;
        GLuint depth = 0;
        bool stencil = false;
        if (ds == automaticDepthSurface()) {
            depth = g.backDepth;
            stencil = hasStencil(params_.depthFormat);
        } else if (DepthSurface* d = findDepthSurface(ds)) {
            depth = depthName(*d);
            stencil = hasStencil(d->format);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, g.targetFbo);
        g.boundFbo = static_cast<GLint>(g.targetFbo);
        // Render textures may be drawn at a chosen level; the back colour always uses level 0.
        const GLint level = rt ? static_cast<GLint>(cur_.renderTargetLevel) : 0;
        if (colour != g.targetColour || level != g.targetLevel) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, level);
            g.targetColour = colour;
            g.targetLevel = level;
        }
        if (depth != g.targetDepth || stencil != g.targetDepthHasStencil) {
            // Both attachment points are cleared before the one that fits is attached, so changing
            // between depth-only and depth-stencil leaves nothing stale.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            if (depth)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                          GL_RENDERBUFFER, depth);
            g.targetDepth = depth;
            g.targetDepthHasStencil = stencil;
        }
    }
    const Viewport& vp = cur_.viewport;
    // Targets are stored top row first, so Direct3D's y counts from the same end.
    GlStateCache& c = g.cache;
    const GLint box[4] = {static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLint>(vp.width),
                          static_cast<GLint>(vp.height)};
    if (std::memcmp(c.viewport, box, sizeof box) != 0) {
        glViewport(box[0], box[1], box[2], box[3]);
        std::memcpy(c.viewport, box, sizeof box);
    }
    // Depth range floats compare exactly: any change in the viewport's minZ or maxZ is sent.
    if (c.depthRange[0] != vp.minZ || c.depthRange[1] != vp.maxZ) {
        glDepthRange(vp.minZ, vp.maxZ);
        c.depthRange[0] = vp.minZ;
        c.depthRange[1] = vp.maxZ;
    }
}

// Order matters: fixed states and samplers first, then the program, whose uniforms can be set only
// while it is in use, then the textures.
void GlRenderDevice::applyStates(Program& p) {
    Gl& g = *gl_;
    GlStateCache& c = g.cache;
    const DeviceStates& s = cur_;
    // With no depth surface the depth test stays off, whatever ZEnable holds.
    c.enable(GL_DEPTH_TEST, c.depthTest, s.get(RenderState::ZEnable) != 0 && static_cast<bool>(s.depthSurface));
    const GLuint depthFunc = compareFunc(s.get(RenderState::ZFunc));
    if (c.depthFunc != depthFunc) glDepthFunc(c.depthFunc = depthFunc);
    const GLuint depthMask = s.get(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE;
    if (c.depthMask != depthMask) glDepthMask(static_cast<GLboolean>(c.depthMask = depthMask));
    const bool blend = s.get(RenderState::AlphaBlendEnable) != 0;
    c.enable(GL_BLEND, c.blend, blend);
    if (blend) {
        const GLuint src = blendFactor(s.get(RenderState::SrcBlend)), dest = blendFactor(s.get(RenderState::DestBlend));
        if (c.srcBlend != src || c.destBlend != dest) glBlendFunc(c.srcBlend = src, c.destBlend = dest);
    }
    // Clockwise culls GL's front faces; counter-clockwise and any other value cull its back faces.
    switch (static_cast<CullMode>(s.get(RenderState::CullMode))) {
    case CullMode::None: c.enable(GL_CULL_FACE, c.cull, false); break;
    case CullMode::Clockwise:
        c.enable(GL_CULL_FACE, c.cull, true);
        if (c.cullFace != GL_FRONT) glCullFace(c.cullFace = GL_FRONT);
        break;
    default:
        // Direct3D's front faces are clockwise on screen; with the y turn they reach GL
        // counter-clockwise, its own front.
        c.enable(GL_CULL_FACE, c.cull, true);
        if (c.cullFace != GL_BACK) glCullFace(c.cullFace = GL_BACK);
        break;
    }
    GLuint polygonMode = GL_FILL;
    switch (static_cast<FillMode>(s.get(RenderState::FillMode))) {
    case FillMode::Point: polygonMode = GL_POINT; break;
    case FillMode::Wireframe: polygonMode = GL_LINE; break;
    default: break;
    }
    if (c.polygonMode != polygonMode) glPolygonMode(GL_FRONT_AND_BACK, c.polygonMode = polygonMode);
    // The slope is compared as raw bits. Only fill and line offsets are enabled, so point-mode
    // polygons get no slope bias.
    const uint32_t slopeBits = s.get(RenderState::SlopeScaleDepthBias);
    if (c.slope != slopeBits) {
        c.slope = slopeBits;
        const float slope = bitsFloat(slopeBits);
        if (slope != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glPolygonOffset(slope, 0.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
        }
    }
    for (int i = 0; i < MaxTextureStages; ++i) {
        const GLuint sm = g.samplers[i];
        // A linear magnification filter maps to GL_LINEAR; any other value maps to GL_NEAREST.
        const GLuint values[5] = {
            addressMode(s.get(i, SamplerState::AddressU)), addressMode(s.get(i, SamplerState::AddressV)),
            static_cast<TextureFilter>(s.get(i, SamplerState::MagFilter)) == TextureFilter::Linear ? GLuint{GL_LINEAR}
                                                                                                   : GLuint{GL_NEAREST},
            minFilter(s.get(i, SamplerState::MinFilter), s.get(i, SamplerState::MipFilter)), 0};
        static const GLenum names[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                                        GL_TEXTURE_MIN_FILTER};
        for (int v = 0; v < 4; ++v)
            if (c.sampler[i][v] != values[v]) glSamplerParameteri(sm, names[v], static_cast<GLint>(c.sampler[i][v] = values[v]));
        const uint32_t bias = s.get(i, SamplerState::MipMapLodBias);
        if (c.lodBias[i] != bias) glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, bitsFloat(c.lodBias[i] = bias));
    }

    if (c.program != p.id) glUseProgram(c.program = p.id);
    const GLint* L = p.loc;
    // World x view is computed only when the variant reads it or the normal matrix derived from
    // it.
    if (L[uWorldView] >= 0 || L[uNormalMatrix] >= 0) {
        const vmath::Matrix4 worldView =
            vmath::multiply(s.transform(TransformKind::World), s.transform(TransformKind::View));
        if (p.changes(uWorldView, &worldView.m[0][0], 16)) uploadMatrix(L[uWorldView], worldView);
        if (L[uNormalMatrix] >= 0) {
            // Normals go through the inverse transpose of world x view.
            const vmath::Matrix4 normal = vmath::transpose(vmath::inverse(worldView));
            if (p.changes(uNormalMatrix, &normal.m[0][0], 16)) uploadMatrix(L[uNormalMatrix], normal);
        }
    }
    const vmath::Matrix4& projection = s.transform(TransformKind::Projection);
    if (p.changes(uProjection, &projection.m[0][0], 16)) uploadMatrix(L[uProjection], projection);
    const Viewport& vp = s.viewport;
    const float viewport[4] = {static_cast<float>(vp.x), static_cast<float>(vp.y), static_cast<float>(vp.width),
                               static_cast<float>(vp.height)};
    if (p.changes(uViewport, viewport, 4)) glUniform4fv(L[uViewport], 1, viewport);
    // Direct3D 9 puts pixel centres on whole coordinates, GL half a pixel further on.
    const float pixelOffset[2] = {1.0f / static_cast<float>(std::max(1u, vp.width)),
                                  1.0f / static_cast<float>(std::max(1u, vp.height))};
    if (p.changes(uPixelOffset, pixelOffset, 2)) glUniform2fv(L[uPixelOffset], 1, pixelOffset);
    const float depthBias = bitsFloat(s.get(RenderState::DepthBias));
    if (p.changes(uDepthBias, &depthBias, 1)) glUniform1f(L[uDepthBias], depthBias);
    if (p.changes(uMaterialDiffuse, &s.material.diffuse.r, 4)) glUniform4fv(L[uMaterialDiffuse], 1, &s.material.diffuse.r);
    if (p.changes(uMaterialAmbient, &s.material.ambient.r, 4)) glUniform4fv(L[uMaterialAmbient], 1, &s.material.ambient.r);
    if (p.changes(uMaterialEmissive, &s.material.emissive.r, 4))
        glUniform4fv(L[uMaterialEmissive], 1, &s.material.emissive.r);
    float colour[4];
    unpack(s.get(RenderState::Ambient), colour);
    if (p.changes(uGlobalAmbient, colour, 4)) glUniform4fv(L[uGlobalAmbient], 1, colour);
    // Enabled lights are packed in slot order, as variantKey packs lightTypes, so entry j here
    // matches type j in the shader.
    if (L[uLightDiffuse] >= 0 || L[uLightAmbient] >= 0) {
        // Lights go to view space, where the shader lights; the variant knows their number
        // and types.
        const vmath::Matrix4& view = s.transform(TransformKind::View);
        float positions[MaxLights][3] = {}, directions[MaxLights][3] = {};
        float diffuse[MaxLights][4] = {}, ambient[MaxLights][4] = {}, attenuation[MaxLights][4] = {};
        int count = 0;
        for (int i = 0; i < MaxLights; ++i) {
            if (!s.lightEnabled[i]) continue;
            const Light& l = s.lights[i];
            const vmath::Vector3 p3 = vmath::transformCoord(l.position, view);
            const vmath::Vector3 d3 = vmath::normalize(vmath::transformNormal(l.direction, view));
            positions[count][0] = p3.x, positions[count][1] = p3.y, positions[count][2] = p3.z;
            directions[count][0] = d3.x, directions[count][1] = d3.y, directions[count][2] = d3.z;
            std::memcpy(diffuse[count], &l.diffuse.r, sizeof diffuse[count]);
            std::memcpy(ambient[count], &l.ambient.r, sizeof ambient[count]);
            attenuation[count][0] = l.attenuation0;
            attenuation[count][1] = l.attenuation1;
            attenuation[count][2] = l.attenuation2;
            // The fourth float carries the light's range next to the three attenuation factors.
            attenuation[count][3] = l.range;
            ++count;
        }
        // With no light enabled nothing is sent and the held values stay.
        if (count > 0) {
            if (p.changes(uLightPosition, &positions[0][0], 3 * count))
                glUniform3fv(L[uLightPosition], count, &positions[0][0]);
            if (p.changes(uLightDirection, &directions[0][0], 3 * count))
                glUniform3fv(L[uLightDirection], count, &directions[0][0]);
            if (p.changes(uLightDiffuse, &diffuse[0][0], 4 * count)) glUniform4fv(L[uLightDiffuse], count, &diffuse[0][0]);
            if (p.changes(uLightAmbient, &ambient[0][0], 4 * count)) glUniform4fv(L[uLightAmbient], count, &ambient[0][0]);
            if (p.changes(uLightAttenuation, &attenuation[0][0], 4 * count))
                glUniform4fv(L[uLightAttenuation], count, &attenuation[0][0]);
        }
    }
    const float fogStart = bitsFloat(s.get(RenderState::FogStart)), fogEnd = bitsFloat(s.get(RenderState::FogEnd));
    if (p.changes(uFogStart, &fogStart, 1)) glUniform1f(L[uFogStart], fogStart);
    if (p.changes(uFogEnd, &fogEnd, 1)) glUniform1f(L[uFogEnd], fogEnd);
    unpack(s.get(RenderState::FogColor), colour);
    // Only red, green and blue go out; the fog colour's alpha is dropped.
    if (p.changes(uFogColour, colour, 3)) glUniform3fv(L[uFogColour], 1, colour);
    unpack(s.get(RenderState::TextureFactor), colour);
    if (p.changes(uTextureFactor, colour, 4)) glUniform4fv(L[uTextureFactor], 1, colour);
    // Only the low byte counts and it stays in the 0 to 255 range: 0x180 gives 128.
    const float alphaRef = static_cast<float>(s.get(RenderState::AlphaRef) & 0xFF);
    if (p.changes(uAlphaRef, &alphaRef, 1)) glUniform1f(L[uAlphaRef], alphaRef);

    for (int i = 0; i < MaxTextureStages; ++i) {
        Texture* t = findTexture(s.textures[i]);
        // A render target being drawn into is not read at the same time.
        if (t && t->backendName && t->backendName == g.targetColour && g.boundFbo == static_cast<GLint>(g.targetFbo))
            t = nullptr;
        const GLuint unit = static_cast<GLuint>(i);
        // An unnamed or dirty texture goes through textureName, which uploads and binds it on the
        // unit just made active.
        if (t && (t->backendName == 0 ||
                  std::find(t->dirtyLevels.begin(), t->dirtyLevels.end(), true) != t->dirtyLevels.end())) {
            c.useUnit(unit);
            textureName(*t);  // uploads, binds and notes the binding
            continue;
        }
        // A stage without a texture, or one reading the target drawn into, samples the opaque
        // white texture.
        const GLuint name = t ? t->backendName : g.white;
        if (c.texture[i] == name) continue;
        c.useUnit(unit);
        glBindTexture(GL_TEXTURE_2D, name);
        c.texture[i] = name;
    }
}

// Binds the target and starts the fragment count before choosing the program. A variant that does
// not build skips the draw but still reports success.
int32_t GlRenderDevice::doDraw(const DrawCall& call) {
    Gl& g = *gl_;
    // With no GL objects (context lost) the draw does nothing and reports success.
    if (!g.objects) return D3D_OK;
    bindTarget();
    // The query begins at the first draw of a frame and is read back at present.
    if (g.countFragments && !g.queryActive) {
        if (!g.fragmentQuery) glGenQueries(1, &g.fragmentQuery);
        glBeginQuery(GL_SAMPLES_PASSED, g.fragmentQuery);
        g.queryActive = true;
    }
    Program* p = programFor(cur_.pixelShader);
    if (!p) return D3D_OK;
    applyStates(*p);
    glBindVertexArray(g.vao);

    // Vertex data.
    size_t base = 0;
    if (call.vertexMemory) {
        // Indexed streamed draws upload the first vertexRange vertices, as the indices count from
        // there. Other draws upload from firstVertex on and draw from 0. Example: first vertex 10,
        // 6 vertices, stride 24 uploads bytes 240 to 384.
        const size_t first = call.indexed ? 0 : static_cast<size_t>(call.firstVertex) * call.stride;
        const size_t bytes = (call.indexed ? call.vertexRange : call.vertexCount) * static_cast<size_t>(call.stride);
        glBindBuffer(GL_ARRAY_BUFFER, g.streamVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), call.vertexMemory + first, GL_STREAM_DRAW);
        ++uploads_.streamed;
    } else {
        Buffer* vb = findVertexBuffer(call.vertexBuffer);
        if (!vb) return D3DERR_INVALIDCALL;
        bufferName(*vb, GL_ARRAY_BUFFER);
        base = call.vertexOffset;
    }
    const uint32_t fvf = cur_.fvf;
    const GLsizei stride = static_cast<GLsizei>(call.stride);
    size_t offset = base;
    // Each attribute starts where the one before ended, in position, normal, diffuse, texture
    // order: for XYZ, diffuse and one set at stride 24, offsets are 0, 12 and 16.
    auto attribute = [&](GLuint index, GLint size, GLenum type, GLboolean normalised, size_t bytes) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, normalised, stride, reinterpret_cast<const void*>(offset));
        offset += bytes;
    };
    if (fvf & Fvf::XyzRhw) attribute(0, 4, GL_FLOAT, GL_FALSE, 16);
    else attribute(0, 3, GL_FLOAT, GL_FALSE, 12);
    if (fvf & Fvf::Normal) attribute(1, 3, GL_FLOAT, GL_FALSE, 12);
    else {
        glDisableVertexAttribArray(1);
        // An attribute the format lacks reads a constant: zero normal, opaque white diffuse, zero
        // coordinates.
        glVertexAttrib3f(1, 0, 0, 0);
    }
    // ARGB as it lies in memory is B, G, R, A: GL reads it so with GL_BGRA.
    if (fvf & Fvf::Diffuse) attribute(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1, 1, 1, 1);
    }
    // Tex2 is checked first; at most two coordinate sets reach the shaders.
    const int sets = (fvf & Fvf::Tex2) ? 2 : (fvf & Fvf::Tex1) ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        if (i < sets) attribute(3 + static_cast<GLuint>(i), 2, GL_FLOAT, GL_FALSE, 8);
        else {
            glDisableVertexAttribArray(3 + static_cast<GLuint>(i));
            glVertexAttrib2f(3 + static_cast<GLuint>(i), 0, 0);
        }
    }

    const GLenum mode = primitiveMode(call.type);
    if (call.indexed) {
        const size_t isz = call.indexFormat == IndexFormat::Index16 ? 2 : 4;
        const GLenum type = call.indexFormat == IndexFormat::Index16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        size_t indexOffset = 0;
        if (call.indexMemory) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.streamEbo);
            // vertexCount counts indices here, each 2 or 4 bytes.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.vertexCount * isz), call.indexMemory,
                         GL_STREAM_DRAW);
            ++uploads_.streamed;
        } else {
            Buffer* ib = findIndexBuffer(call.indexBuffer);
            if (!ib) return D3DERR_INVALIDCALL;
            bufferName(*ib, GL_ELEMENT_ARRAY_BUFFER);
            // firstIndex becomes a byte offset into the bound index buffer.
            indexOffset = call.firstIndex * isz;
        }
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.vertexCount), type,
                                 reinterpret_cast<const void*>(indexOffset), call.baseVertex);
    } else {
        glDrawArrays(mode, call.vertexMemory ? 0 : static_cast<GLint>(call.firstVertex),
                     static_cast<GLsizei>(call.vertexCount));
    }
    glBindVertexArray(0);
    // Arguments were checked before; what the card can still refuse is memory.
    return glGetError() == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
}

// Clears through the scissor, clipped to the viewport. The depth and stencil bits are cleared only
// when a depth surface is set.
int32_t GlRenderDevice::doClear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                                uint32_t stencil) {
    Gl& g = *gl_;
    if (!g.objects) return D3D_OK;
    bindTarget();
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        float c[4];
        unpack(argb, c);
        const Texture* rt = findTexture(cur_.renderTarget);
        // An X8R8G8B8 target gets alpha 1 whatever the clear colour's top byte holds.
        if (rt && rt->desc.format == PixelFormat::X8R8G8B8) c[3] = 1.0f;
        glClearColor(c[0], c[1], c[2], c[3]);
        // Colour and depth masks limit glClear, so both are opened before clearing.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Without a depth surface only the colour is cleared.
    if (cur_.depthSurface) {
        if (flags & ClearZBuffer) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        // This device has no stencil test and nothing reads the stencil back, so its bits are
        // never seen: a depth clear takes them along, at the value the last stencil clear gave.
        // Mesa's software driver clears the depth of a packed depth-stencil buffer alone by
        // reading and masking every pixel, a few milliseconds of a frame at 1280x720.
        if (flags & ClearStencil) g.stencilClearValue = static_cast<GLint>(stencil);
        if (flags & (ClearStencil | ClearZBuffer)) {
            glClearStencil(g.stencilClearValue);
            glStencilMask(0xFF);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
    }
    if (mask == 0) return D3D_OK;
    const Viewport& vp = cur_.viewport;
    glEnable(GL_SCISSOR_TEST);
    // Each box is clipped to the viewport: viewport 0,0,640,480 and rect 600,400,700,500 give a
    // scissor of 600,400 and 40 x 80. A box left empty clears nothing.
    auto clearRect = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        x1 = std::max<int64_t>(x1, vp.x);
        y1 = std::max<int64_t>(y1, vp.y);
        x2 = std::min<int64_t>(x2, static_cast<int64_t>(vp.x) + vp.width);
        y2 = std::min<int64_t>(y2, static_cast<int64_t>(vp.y) + vp.height);
        if (x2 <= x1 || y2 <= y1) return;
        glScissor(static_cast<GLint>(x1), static_cast<GLint>(y1), static_cast<GLsizei>(x2 - x1),
                  static_cast<GLsizei>(y2 - y1));
        glClear(mask);
    };
    // No rectangles means the whole viewport.
    if (rects.empty()) clearRect(vp.x, vp.y, static_cast<int64_t>(vp.x) + vp.width, static_cast<int64_t>(vp.y) + vp.height);
    for (const ClearRect& r : rects) clearRect(r.x1, r.y1, r.x2, r.y2);
    glDisable(GL_SCISSOR_TEST);
    // The depth mask was opened above without the cache, so the next draw sets it again.
    g.cache.depthMask = GlStateCache::kUnknown;  // the depth mask may differ from the states now
    return D3D_OK;
}

// Reading the query's result waits until the GPU has finished counting the frame.
int32_t GlRenderDevice::doPresent() {
    Gl& g = *gl_;
    if (!g.objects || !g.window.isOpen()) return D3DERR_DEVICELOST;
    const int w = g.backWidth, h = g.backHeight;
    if (g.queryActive) {
        glEndQuery(GL_SAMPLES_PASSED);
        g.queryActive = false;
        GLuint64 samples = 0;
        glGetQueryObjectui64v(g.fragmentQuery, GL_QUERY_RESULT, &samples);
        g.fragmentsLastFrame = samples;
    } else if (g.countFragments) {
        g.fragmentsLastFrame = 0;  // nothing was drawn
    }
    glDisable(GL_SCISSOR_TEST);
    // To the window: the stored top row goes to the top.
    const int dw = std::max(1, g.window.width()), dh = std::max(1, g.window.height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.backFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination runs from dh down to 0, turning the image over. Equal sizes copy pixel for
    // pixel; others scale linearly.
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
    g.window.present();
    // The frame just shown stays as the front buffer, read back by captures; the former
    // front buffer is drawn into next. A frame is drawn over a clear, so what the back
    // buffer held before it (an earlier frame) never shows, and no copy of the frame is made.
    std::swap(g.backFbo, g.frontFbo);
    std::swap(g.backColour, g.frontColour);
    // Binding the default framebuffer leaves the bound one unknown for the next bindTarget.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.boundFbo = -1;
    g.presented = true;
    return D3D_OK;
}

// Turning counting on takes effect at the next draw; either way the last count resets to 0.
void GlRenderDevice::countFragments(bool on) {
    Gl& g = *gl_;
    if (!on && g.queryActive) {
        glEndQuery(GL_SAMPLES_PASSED);
        g.queryActive = false;
    }
    g.countFragments = on;
    g.fragmentsLastFrame = 0;
}

bool GlRenderDevice::countingFragments() const { return gl_->countFragments; }
uint64_t GlRenderDevice::fragmentsLastFrame() const { return gl_->fragmentsLastFrame; }

// Reads the front buffer, the frame last shown. BGRA with the reversed 8-8-8-8 type makes each
// word 0xAARRGGBB in any byte order, and alpha is forced opaque.
bool GlRenderDevice::readPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height) {
    Gl& g = *gl_;
    if (!g.objects || !g.presented) return false;
    width = g.backWidth;
    height = g.backHeight;
    argb.assign(static_cast<size_t>(width) * height, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.frontFbo);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.boundFbo = -1;
    for (uint32_t& p : argb) p |= 0xFF000000u;
    return glGetError() == GL_NO_ERROR;
}

// Reads level 0 of the target, or with no texture the back buffer still being drawn into. The
// attachment is removed afterwards, so readFbo keeps no reference to the texture.
bool GlRenderDevice::readRenderTarget(TextureHandle target, std::vector<uint8_t>& bgra) {
    Gl& g = *gl_;
    if (!g.objects) return false;
    int w = g.backWidth, h = g.backHeight;
    bool opaque = true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.readFbo);
    if (Texture* t = findTexture(target)) {
        w = static_cast<int>(t->desc.width);
        h = static_cast<int>(t->desc.height);
        opaque = t->desc.format == PixelFormat::X8R8G8B8;
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName(*t), 0);
    } else {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.backColour, 0);
    }
    bgra.assign(static_cast<size_t>(w) * h * 4, 0);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.boundFbo = -1;
    // The back buffer and X8R8G8B8 targets report opaque alpha whatever their fourth byte holds.
    if (opaque)
        for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 0xFF;
    return glGetError() == GL_NO_ERROR;
}

} // namespace platform
