// One frame of the scene on the GL device (under a display, e.g. xvfb-run -a, 1280 x 720,
// no vertical sync): 1,000 sprites of about 32 pixels and 200 small models in the actors'
// layering layer, drawn through View::renderScene (depth sort, culling, light refresh,
// state blocks) and presented. Against it: a plain loop through the same device that
// issues one draw call per sprite and per model with the same textures, blend and depth
// states, without sorting, and presents. Reported: the median frame of each.
// "scene_vs_plain" runs, in every iteration, a frame of the scene in fast mode and a frame
// of the plain loop drawing the same passes (for every node the opaque texels first with
// depth writes, then the whole node without), so a loaded machine slows both alike; its
// counter "ratio" is the scene's median over the plain loop's (target at most 1.2).
// "scene_vs_raw_gl" puts the same frame beside a raw OpenGL loop: a context of its own in a
// window of the same size, one vertex buffer and one index buffer holding the quad and the
// cube, one small program (transform, texture, alpha test), the same textures and the same two
// passes per node, drawn straight into the window and swapped. It is the floor of what the
// driver (llvmpipe here) can do with these draws; its counter "ratio" is the scene's median
// over the raw loop's, "plain_ratio" the plain device loop's over the raw loop's.
// A benchmark may call OpenGL and SDL itself; the game's code above platform/ never does.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "content/ObjectCache.h"
#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/View.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"

namespace {

// Nodes are created sprites first, so in setup.nodes every index below kSprites is a sprite and
// the rest are models; the plain loop and the raw loop both rely on that order, and all three
// paths pick the texture as index % kTextures.
constexpr int kSprites = 1000;
constexpr int kModels = 200;
constexpr int kTextures = 4;

// Takes the vector by value so sorting leaves the caller's samples in order. For an even count it
// returns the upper of the two middle values: with 100 frames that is index 50. An empty vector
// gives 0, which the ratio counters then treat as no result.
double frameMedian(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A unit cube of 12 triangles.
void makeCube(PreloadedModel& cube) {
    // The eight corners at plus or minus 1 on each axis. u and v map x and y from -1..1 onto 0..1,
    // so corner (-1, -1, -1) gets (0, 0) and (1, 1, 1) gets (1, 1). The bounding sphere grows from
    // each corner.
    const float p[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& c : p) {
        ModelVertex v;
        v.x = c[0];
        v.y = c[1];
        v.z = c[2];
        v.u = (c[0] + 1) / 2;
        v.v = (c[1] + 1) / 2;
        cube.vertices.push_back(v);
        cube.boundingSphere.addPoint(c[0], c[1], c[2]);
    }
    // Thirty-six indices into the eight corners above, two triangles per face. The raw loop
    // narrows them to 16 bits, which the eight vertices allow.
    cube.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
}

// Owns everything one frame needs: the view with its device, the textures, the shared cube, the
// nodes and the plain loop's quad. start must succeed before any frame is drawn, and stop releases
// these again.
struct SceneSetup {
    std::unique_ptr<View> view;
    std::vector<std::unique_ptr<LoadedTexture>> textures;
    PreloadedModel cube;
    std::vector<std::unique_ptr<LayeringSceneNode>> nodes;
    platform::VertexBufferHandle quad;  // the plain loop's own unit quad

    bool start() {
        // Without a display no View is made and the benchmark skips.
        if (!std::getenv("DISPLAY")) return false;
        // Clears any scripted view left behind, as the script editor benchmark sets one, before
        // this View is built.
        useScriptedViewForTests(std::nullopt);
        Options& options = getOptions();
        // Set before the View is made: 1280 x 720 is the size that the pixel span below and the
        // raw loop's viewport assume.
        options.windowed = true;
        options.fullscreenWindowed = false;
        options.vsync = false;
        options.screenWidth = 1280;
        options.screenHeight = 720;
        view = std::make_unique<View>();
        if (!view->ready) return false;
        // The global view points at this one until stop clears it before the view is destroyed.
        theView = view.get();
        platform::RenderDevice& device = *view->device;
        view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

        for (int t = 0; t < kTextures; ++t) {
            auto record = std::make_unique<LoadedTexture>();
            // Each texture is 32 x 32 with one level in A8R8G8B8.
            device.createTexture(32, 32, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                 record->texture);
            platform::LockedRect rect;
            // A lock that returns non-zero leaves the texture unfilled but still recorded. The
            // bytes go blue, green, red, alpha, the memory order of A8R8G8B8. Texels where (x + y)
            // % 7 == 0, such as (0, 0) or (3, 4), get alpha 0, so every texture has cut-out texels
            // for the alpha passes.
            if (device.lockTexture(record->texture, 0, rect, 0) == 0) {
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        // Rows are stepped by the locked pitch, which may exceed 32 * 4 bytes.
                        uint8_t* px = rect.bits + y * rect.pitch + x * 4;
                        px[0] = static_cast<uint8_t>(60 * t);
                        px[1] = static_cast<uint8_t>(8 * x);
                        px[2] = static_cast<uint8_t>(8 * y);
                        px[3] = (x + y) % 7 == 0 ? 0 : 255;
                    }
                device.unlockTexture(record->texture, 0);
            }
            record->width = record->height = 32;
            record->hasAlpha = true;
            textures.push_back(std::move(record));
        }
        makeCube(cube);

        // About 32 pixels: the world units one pixel spans at z = 0.
        const ScreenPoint a = view->worldToScreen(vmath::Vector3{0.0f, 0.0f, 0.0f});
        const ScreenPoint b = view->worldToScreen(vmath::Vector3{1.0f, 0.0f, 0.0f});
        // The change in screen x for one world unit is scaled by the width: if it is 0.02 of the
        // screen, pixelsPerUnit is 25.6. The floor of 1 keeps the divisions below finite and
        // positive.
        const float pixelsPerUnit = std::max(1.0f, (b.x - a.x) * 1280.0f);
        // The quad spans -1..1, so a scale of 16 / pixelsPerUnit makes each node 2 * 16 = 32
        // pixels across.
        const float scale = 16.0f / pixelsPerUnit;
        // Half-spans of 600 and 330 pixels put the grid over 1200 x 660 pixels, centred on the
        // camera's target.
        const float spanX = 600.0f / pixelsPerUnit, spanY = 330.0f / pixelsPerUnit;
        // Layer 1 is the actors' layer that renderScene sorts and culls.
        LayeringSceneNode& layer = view->renderLayers[1];
        for (int i = 0; i < kSprites + kModels; ++i) {
            // The grid has 40 columns and 30 rows, 1200 cells, exactly kSprites + kModels, so each
            // node gets its own cell. For example, i = 41 lands in column 1, row 1. x runs from
            // -spanX to spanX inclusive because of the division by 39.
            const float x = -spanX + 2.0f * spanX * static_cast<float>(i % 40) / 39.0f;
            const float y = -spanY + 2.0f * spanY * static_cast<float>((i / 40) % 30) / 29.0f;
            // A small depth offset that repeats every 97 nodes gives the depth sort unequal keys
            // to order.
            const float z = -0.001f * static_cast<float>(i % 97);
            std::unique_ptr<LayeringSceneNode> node;
            if (i < kSprites) node = std::make_unique<SpriteSceneNode>(&device, false, nullptr, false, false);
            else node = std::make_unique<ModelSceneNode>(&device, nullptr, &cube);
            node->setTexture(textures[i % kTextures].get());
            // Scaling comes before translation in the row-vector order that the raw loop's
            // worldMatrix * viewProjection also uses. The positions therefore stay in world units
            // and only the size shrinks.
            node->setLocalMatrix(vmath::scaling(scale, scale, scale) * vmath::translation(x, y, z));
            // The layer keeps raw pointers while nodes owns the objects, so stop must empty the
            // layer before clearing nodes.
            layer.addChild(node.get());
            nodes.push_back(std::move(node));
        }
        // Four 20-byte vertices (position, then uv) in strip order, the same four that the raw
        // loop puts at the start of its buffer.
        const SpriteSceneNode::QuadVertex unit[4] = {
            {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {-1, 1, 0, 0, 0}};
        device.createVertexBuffer(sizeof unit, platform::UsageWriteOnly, platform::Fvf::Xyz | platform::Fvf::Tex1,
                                  platform::Pool::Managed, quad);
        void* data = nullptr;
        // The quad is filled only if the lock succeeds.
        if (device.lockVertexBuffer(quad, 0, 0, data, 0) == 0) {
            std::copy(reinterpret_cast<const uint8_t*>(unit), reinterpret_cast<const uint8_t*>(unit) + sizeof unit,
                      static_cast<uint8_t*>(data));
            device.unlockVertexBuffer(quad);
        }
        return true;
    }

    void stop() {
        if (!view) return;
        // The layer is emptied before the nodes are destroyed. The quad, the textures and the
        // cube's buffers are released through the device while the view that owns it still exists.
        view->renderLayers[1].removeAllChildren();
        nodes.clear();
        view->device->release(quad);
        for (auto& record : textures) view->device->release(record->texture);
        releaseModelBuffers(cube);
        theView = nullptr;
        view.reset();
    }
};

void frameThroughTheScene(SceneSetup& setup) {
    platform::RenderDevice& device = *setup.view->device;
    // Clear colour 0xff0d0f14 is the same dark colour the raw loop clears to with glClearColor.
    device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
    device.beginScene();
    setup.view->renderScene(0.016f);
    device.endScene();
    device.present();
}

// With samePasses false, each node is drawn once, blended with no depth writes. With samePasses
// true, the opaque texels are drawn first with depth writes, as the scene's fast mode does. Shared
// states are set once per frame and only the per-node ones inside the loop.
void frameThroughThePlainLoop(SceneSetup& setup, bool samePasses = false) {
    platform::RenderDevice& device = *setup.view->device;
    device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
    device.beginScene();
    // The loop bypasses renderScene, so the camera's view and projection must be applied here.
    setup.view->applyCameraTransforms();
    // With lighting on and a fully white emissive material, the texture's colour shows unchanged,
    // with no light sources needed.
    device.setRenderState(platform::RenderState::Lighting, 1);
    setAlphaBlendStates(device);
    device.setRenderState(platform::RenderState::ZEnable, 1);
    // Depth testing stays on, but writes are off for the blended draw. Only the first of the two
    // passes turns them back on.
    device.setRenderState(platform::RenderState::ZWriteEnable, 0);
    device.setRenderState(platform::RenderState::ColorVertex, 0);
    platform::Material material;
    material.emissive = {1, 1, 1, 1};
    device.setMaterial(material);
    for (size_t i = 0; i < setup.nodes.size(); ++i) {
        LayeringSceneNode& node = *setup.nodes[i];
        device.setTransform(platform::TransformKind::World, node.worldMatrix);
        device.setTexture(0, node.texture->texture);
        // Index below kSprites means a sprite, by the creation order in start.
        const bool sprite = static_cast<int>(i) < kSprites;
        if (sprite) {
            device.setFVF(platform::Fvf::Xyz | platform::Fvf::Tex1);
            // Stride 20 is five floats: position and one uv set.
            device.setStreamSource(setup.quad, 0, 20);
        } else {
            device.setFVF(platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Tex1);
            // Stride 32 is eight floats: position, normal and uv, matching the FVF set above.
            device.setStreamSource(setup.cube.vertexBuffer, 0, 32);
            device.setIndices(setup.cube.indexBuffer);
        }
        const auto drawNode = [&] {
            // A strip of 4 vertices gives 2 triangles. The cube gives 36 / 3 = 12 triangles over 8
            // vertices.
            if (sprite)
                device.drawPrimitive(platform::PrimitiveType::TriangleStrip, 0, 2);
            else
                device.drawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, 0,
                                            static_cast<uint32_t>(setup.cube.vertices.size()), 0,
                                            static_cast<uint32_t>(setup.cube.indices.size() / 3));
        };
        if (samePasses) {
            // Opaque pass: only texels with alpha above 200 of 255 write colour and depth. The
            // states then return to AlphaRef 2 without depth writes for the whole-node pass, so
            // the next node starts from the same states.
            device.setRenderState(platform::RenderState::ZWriteEnable, 1);
            device.setRenderState(platform::RenderState::AlphaRef, 200);
            drawNode();
            device.setRenderState(platform::RenderState::AlphaRef, 2);
            device.setRenderState(platform::RenderState::ZWriteEnable, 0);
        }
        drawNode();
    }
    device.endScene();
    device.present();
}

// range(0) selects the run: 0 is the scene in fast mode, 1 the plain loop, 2 the scene without
// fast mode. sceneFastMode is a global, so it is saved here and restored before returning.
void BM_SceneFrame(benchmark::State& state) {
    SceneSetup setup;
    if (!setup.start()) {
        state.SkipWithError("needs a display (run under xvfb-run -a)");
        return;
    }
    const bool plain = state.range(0) == 1;
    const bool savedFastMode = sceneFastMode;
    sceneFastMode = state.range(0) != 2;
    // Three untimed frames first, kept out of the median.
    for (int warm = 0; warm < 3; ++warm) plain ? frameThroughThePlainLoop(setup) : frameThroughTheScene(setup);
    std::vector<double> frames;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        // Wall-clock time including present, so time spent waiting on the driver counts.
        plain ? frameThroughThePlainLoop(setup) : frameThroughTheScene(setup);
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    // The median, rather than the framework's mean, so a few stalled frames do not move the
    // figure.
    state.counters["median_ms"] = frameMedian(frames);
    state.SetLabel(plain ? "plain device loop, one draw per node"
                         : sceneFastMode ? "View::renderScene" : "View::renderScene without fast mode");
    sceneFastMode = savedFastMode;
    setup.stop();
}

// A scene frame and a plain frame alternate in every iteration, so load on the machine hits both
// medians alike.
void BM_SceneVsPlainLoop(benchmark::State& state) {
    SceneSetup setup;
    if (!setup.start()) {
        state.SkipWithError("needs a display (run under xvfb-run -a)");
        return;
    }
    const bool savedFastMode = sceneFastMode;
    sceneFastMode = true;
    for (int warm = 0; warm < 3; ++warm) {
        frameThroughTheScene(setup);
        frameThroughThePlainLoop(setup, true);
    }
    std::vector<double> scene, plain;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto begin = Clock::now();
        frameThroughTheScene(setup);
        const auto middle = Clock::now();
        frameThroughThePlainLoop(setup, true);
        const auto end = Clock::now();
        scene.push_back(std::chrono::duration<double, std::milli>(middle - begin).count());
        plain.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    const double sceneMedian = frameMedian(scene), plainMedian = frameMedian(plain);
    state.counters["scene_ms"] = sceneMedian;
    state.counters["plain_ms"] = plainMedian;
    // Scene over plain: medians of 6.0 and 5.0 ms give 1.2. A zero plain median gives 0 instead of
    // a division by zero.
    state.counters["ratio"] = plainMedian > 0 ? sceneMedian / plainMedian : 0.0;
    sceneFastMode = savedFastMode;
    setup.stop();
}

// The raw OpenGL loop: its own window and context, made current only for its own frame, so
// the device's context and cached states are never touched.
struct RawGlLoop {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The context current before start, which each frame and stop make current again on their way
    // out.
    SDL_Window* deviceWindow = nullptr;
    SDL_GLContext deviceContext = nullptr;
    // GL object names, 0 until created.
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0;
    GLint uMvp = -1, uTexture = -1, uAlphaRef = -1;
    GLuint textures[kTextures] = {};
    GLsizei cubeIndexCount = 0;
    // The cube's vertices follow the quad's 4 in the shared buffer, so this becomes 4.
    GLint cubeBaseVertex = 0;

    // Returns 0 on a failed compile, after deleting the shader.
    static GLuint compile(GLenum kind, const char* source) {
        const GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    bool start(const PreloadedModel& cube) {
        // start must run while the device's context is current, after SceneSetup::start. Otherwise
        // there is nothing to return to and it fails.
        deviceWindow = SDL_GL_GetCurrentWindow();
        deviceContext = SDL_GL_GetCurrentContext();
        if (!deviceWindow || !deviceContext) return false;
        // These attributes apply to contexts created afterwards, so they are set before the window
        // and the context.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("raw OpenGL loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // Every exit, failed or not, goes through backToDevice, so the device's context is current
        // again when start returns.
        if (!window) return backToDevice(false);
        context = SDL_GL_CreateContext(window);  // also makes it current
        if (!context) return backToDevice(false);
        // No vertical sync, like the device's options.vsync = false. It applies to the context
        // made current just above.
        SDL_GL_SetSwapInterval(0);

        const char* vertexSource =
            "#version 330 core\n"
            "layout(location = 0) in vec3 aPosition;\n"
            "layout(location = 1) in vec2 aTexCoord;\n"
            "uniform mat4 uMvp;\n"
            "out vec2 vTexCoord;\n"
            "void main() { vTexCoord = aTexCoord; gl_Position = uMvp * vec4(aPosition, 1.0); }\n";
        // The core profile has no fixed-function alpha test, so the shader discards below
        // uAlphaRef instead.
        const char* fragmentSource =
            "#version 330 core\n"
            "in vec2 vTexCoord;\n"
            "uniform sampler2D uTexture;\n"
            "uniform float uAlphaRef;\n"
            "out vec4 oColour;\n"
            "void main() {\n"
            "    vec4 c = texture(uTexture, vTexCoord);\n"
            "    if (c.a < uAlphaRef) discard;\n"
            "    oColour = c;\n"
            "}\n";
        const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
        if (!vs || !fs) return backToDevice(false);
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // The linked program keeps the compiled code, so the shader objects are no longer needed.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // A failed link returns false, and stop then deletes the program along with the context.
        if (!linked) return backToDevice(false);
        uMvp = glGetUniformLocation(program, "uMvp");
        uTexture = glGetUniformLocation(program, "uTexture");
        uAlphaRef = glGetUniformLocation(program, "uAlphaRef");

        // One buffer: the sprite's quad (a strip of 4) and then the cube's vertices.
        struct Vertex {
            float x, y, z, u, v;
        };
        // The same quad as SceneSetup's, followed by the cube's positions and uvs. Normals are
        // dropped because the shader does no lighting.
        std::vector<Vertex> vertices = {{1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {-1, 1, 0, 0, 0}};
        cubeBaseVertex = static_cast<GLint>(vertices.size());
        for (const ModelVertex& v : cube.vertices) vertices.push_back({v.x, v.y, v.z, v.u, v.v});
        // Narrowed to 16 bits to match GL_UNSIGNED_SHORT in the draw.
        std::vector<uint16_t> indices(cube.indices.begin(), cube.indices.end());
        cubeIndexCount = static_cast<GLsizei>(indices.size());
        // The vertex array is bound first so the element buffer and the attribute layout are
        // recorded in it. Each frame then only rebinds it.
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Position at offset 0 and uv at offset 12, both with a stride of 20 bytes.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(3 * sizeof(float)));

        // The scene's textures: the same texels, stored as the device stores A8R8G8B8.
        glGenTextures(kTextures, textures);
        // Tightly packed at 128 bytes per row. The bytes are the same as SceneSetup's, and GL_BGRA
        // reads px[0] as blue and px[2] as red, as A8R8G8B8 does.
        std::vector<uint8_t> texels(32 * 32 * 4);
        for (int t = 0; t < kTextures; ++t) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    uint8_t* px = texels.data() + (y * 32 + x) * 4;
                    px[0] = static_cast<uint8_t>(60 * t);
                    px[1] = static_cast<uint8_t>(8 * x);
                    px[2] = static_cast<uint8_t>(8 * y);
                    px[3] = (x + y) % 7 == 0 ? 0 : 255;
                }
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // Success also returns to the device's context.
        return backToDevice(true);
    }

    // Restores the device's window and context and passes its argument through, so a failure path
    // can return in one statement.
    bool backToDevice(bool result) {
        SDL_GL_MakeCurrent(deviceWindow, deviceContext);
        return result;
    }

    // One frame: for every node the opaque texels first with depth writes, then the whole
    // node blended without, as the scene's fast mode and the plain loop with the same passes.
    void frame(const SceneSetup& setup) {
        // Every state is set again each frame so the frame depends on nothing left over.
        SDL_GL_MakeCurrent(window, context);
        // Products are in row-vector order (world, then view, then projection). The matrix is
        // uploaded untransposed, so GL's column-major reading yields the transpose that the
        // shader's uMvp * vec4 needs.
        const vmath::Matrix4 viewProjection = setup.view->camera->view * setup.view->camera->projection;
        glViewport(0, 0, 1280, 720);
        // The same colour as the device's clear value 0xff0d0f14.
        glClearColor(0x0d / 255.0f, 0x0f / 255.0f, 0x14 / 255.0f, 1.0f);
        glClearDepth(1.0);
        // glClear honours the depth mask, and the previous frame ended its last pass with writes
        // off, so the mask must be on before clearing.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // LEQUAL lets the second pass draw at the depth the first pass wrote.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glUniform1i(uTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao);
        for (size_t i = 0; i < setup.nodes.size(); ++i) {
            const vmath::Matrix4 mvp = setup.nodes[i]->worldMatrix * viewProjection;
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, &mvp.m[0][0]);
            glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
            const bool sprite = static_cast<int>(i) < kSprites;
            // Pass 0 writes depth and keeps alpha of at least 200/255, matching AlphaRef 200. Pass
            // 1 keeps alpha of at least 2/255 with no depth writes. A texel with alpha 255 draws
            // in both passes, and one with alpha 0 in neither.
            for (int pass = 0; pass < 2; ++pass) {
                glDepthMask(pass == 0 ? GL_TRUE : GL_FALSE);
                glUniform1f(uAlphaRef, pass == 0 ? 200.0f / 255.0f : 2.0f / 255.0f);
                if (sprite)
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                else
                    glDrawElementsBaseVertex(GL_TRIANGLES, cubeIndexCount, GL_UNSIGNED_SHORT, nullptr,
                                             cubeBaseVertex);
            }
        }
        SDL_GL_SwapWindow(window);
        backToDevice(true);
    }

    void stop() {
        // Without a context only the window, if any, is destroyed, so stop also works after a
        // start that failed.
        if (!context) {
            if (window) SDL_DestroyWindow(window);
            window = nullptr;
            return;
        }
        // Objects are deleted with their own context current. Names still 0 are ignored by
        // glDelete*.
        SDL_GL_MakeCurrent(window, context);
        glDeleteTextures(kTextures, textures);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        backToDevice(true);
    }
};

// The raw loop starts after the scene setup because its start needs the device's context current.
// The scene, the plain loop and the raw loop alternate in each iteration.
void BM_SceneVsRawGl(benchmark::State& state) {
    SceneSetup setup;
    if (!setup.start()) {
        state.SkipWithError("needs a display (run under xvfb-run -a)");
        return;
    }
    RawGlLoop raw;
    if (!raw.start(setup.cube)) {
        // Both are stopped before skipping so neither window nor context outlives the benchmark.
        raw.stop();
        setup.stop();
        state.SkipWithError("no OpenGL 3.3 core context for the raw loop");
        return;
    }
    const bool savedFastMode = sceneFastMode;
    sceneFastMode = true;
    for (int warm = 0; warm < 3; ++warm) {
        frameThroughTheScene(setup);
        frameThroughThePlainLoop(setup, true);
        raw.frame(setup);
    }
    std::vector<double> scene, plain, rawFrames;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        frameThroughTheScene(setup);
        const auto t1 = Clock::now();
        frameThroughThePlainLoop(setup, true);
        const auto t2 = Clock::now();
        raw.frame(setup);
        const auto t3 = Clock::now();
        scene.push_back(ms(t1 - t0));
        plain.push_back(ms(t2 - t1));
        rawFrames.push_back(ms(t3 - t2));
    }
    const double sceneMedian = frameMedian(scene), plainMedian = frameMedian(plain),
                 rawMedian = frameMedian(rawFrames);
    state.counters["scene_ms"] = sceneMedian;
    state.counters["plain_ms"] = plainMedian;
    state.counters["raw_gl_ms"] = rawMedian;
    // Scene over raw, and plain over raw, are both 0 when the raw median is 0.
    state.counters["ratio"] = rawMedian > 0 ? sceneMedian / rawMedian : 0.0;
    state.counters["plain_ratio"] = rawMedian > 0 ? plainMedian / rawMedian : 0.0;
    sceneFastMode = savedFastMode;
    // The raw loop is stopped first. Its stop makes the device's context current again, and
    // setup.stop then destroys that device.
    raw.stop();
    setup.stop();
}

} // namespace

// A fixed 100 iterations, so each median is taken over 100 frames at index 50.
BENCHMARK(BM_SceneVsPlainLoop)->Name("scene_vs_plain")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_SceneVsRawGl)->Name("scene_vs_raw_gl")->Unit(benchmark::kMillisecond)->Iterations(100);

// 0: the scene as configured (fast mode: opaque texels first, a second pass per node),
// 1: the plain loop, 2: the scene without fast mode.
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(100);
