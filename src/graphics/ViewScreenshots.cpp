// Screenshots (the last presented picture as JPEG in the documents folder) and the
// editor's minimap capture (the whole map from above into a 1024 x 1024 PNG). Main thread
// only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "graphics/JpegWriter.h"
#include "graphics/PngWriter.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/UserFolders.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

// Screen capture runs in two steps: take_screen_shot wraps captureScreen's pixels in a heap
// ScreenCapture, or returns null when nothing could be read, and save_screen_shot takes that
// pointer, checks it, turns its bytes into RGB and names the file from the local time, which tests
// can pin through setScreenShotClockForTests. createMinimap swaps the device's render target,
// depth surface, transforms and the global CameraBounds for its own, draws the scene once, puts
// everything back, then copies the target into system memory and writes it out. Each of the three
// public steps ends its profiler section on every return made after the section begins.
constexpr int kProfileCreateMinimap = 258;
constexpr int kProfileSaveScreenShot = 281;
constexpr int kProfileTakeScreenShot = 282;

// A function-local static, so it is built on first use; while it is empty the real local clock is
// used.
std::function<std::tm()>& screenShotClock() {
    static std::function<std::tm()> clock;
    return clock;
}

// std::localtime can return null; a zeroed std::tm is then used, so a name is still produced.
std::tm localTimeNow() {
    if (screenShotClock()) return screenShotClock()();
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

} // namespace

void setScreenShotClockForTests(std::function<std::tm()> clock) { screenShotClock() = std::move(clock); }

std::string screenShotPath(const std::string& documents, const std::string& suffix, const std::tm& local) {
    char name[64];
    // Year and month are shifted from their std::tm bases (years since 1900, months from 0), and
    // every other field is padded to two digits, so names sort in time order.
    std::snprintf(name, sizeof name, "screen%d.%.2d.%.2d_%.2d.%.2d.%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // The suffix sits between the time stamp and the extension, so shots taken in the same second
    // differ only by it.
    return documents + "/Tallowfen/" + name + suffix + ".jpg";
}

ScreenCapture View::captureScreen() const {
    ScreenCapture capture;
    if (!device) return capture;
    std::vector<uint32_t> argb;
    // A failed read, a non-positive size or a pixel count other than width times height all give
    // an empty capture with both sizes set to 0.
    if (!device->readPresentedFrame(argb, capture.width, capture.height) || capture.width <= 0 ||
        capture.height <= 0 || argb.size() != static_cast<size_t>(capture.width) * capture.height) {
        capture.width = capture.height = 0;
        return capture;
    }
    // As an A8R8G8B8 surface lays a pixel out in memory: blue, green, red, alpha.
    capture.pixels.resize(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        // The low byte of each ARGB value is blue, so shifts of 0, 8, 16 and 24 give blue, green,
        // red and alpha.
        capture.pixels[i * 4] = static_cast<uint8_t>(argb[i]);
        capture.pixels[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        capture.pixels[i * 4 + 2] = static_cast<uint8_t>(argb[i] >> 16);
        capture.pixels[i * 4 + 3] = static_cast<uint8_t>(argb[i] >> 24);
    }
    return capture;
}

ScreenCapture* take_screen_shot() {
    Profiler& profiler = getProfiler();
    profiler.beginSection(kProfileTakeScreenShot);
    auto* capture = new ScreenCapture(theView ? theView->captureScreen() : ScreenCapture{});
    // An empty capture is deleted here, so a non-null result always has a positive size.
    if (capture->width <= 0 || capture->height <= 0) {
        getGameLog().writeText("Graphics: could not capture the screen\n");
        delete capture;
        capture = nullptr;
    }
    profiler.endSection();
    return capture;
}

std::string save_screen_shot(ScreenCapture* capture, const std::string& suffix, int quality) {
    GameLog& log = getGameLog();
    // The size check guarantees the conversion loop below reads exactly width times height times 4
    // bytes.
    if (!capture || capture->width <= 0 || capture->height <= 0 ||
        capture->pixels.size() != static_cast<size_t>(capture->width) * capture->height * 4) {
        log.writeText("Graphics: no screenshot to save\n");
        return {};
    }
    const auto documents = platform::documentsFolder();
    if (!documents) {
        log.writeText("Graphics: no documents folder for the screenshot\n");
        return {};
    }
    Profiler& profiler = getProfiler();
    profiler.beginSection(kProfileSaveScreenShot);
    // The path is built before the folder is made so that a failure message can name it.
    const std::string path = screenShotPath(*documents, suffix, localTimeNow());
    std::string result;
    if (!platform::createFolders(*documents + "/Tallowfen")) {
        log.writeText("Graphics: could not make the folder for the screenshot ").writeText(path).writeText("\n");
    } else {
        // Red, green and blue are bytes 2, 1 and 0 of each pixel.
        std::vector<uint8_t> rgb(static_cast<size_t>(capture->width) * capture->height * 3);
        for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
            rgb[i * 3] = capture->pixels[i * 4 + 2];
            rgb[i * 3 + 1] = capture->pixels[i * 4 + 1];
            rgb[i * 3 + 2] = capture->pixels[i * 4];
        }
        // The result stays empty unless the JPEG write succeeds, so an empty string means nothing
        // was saved.
        if (writeJpegFile(path, rgb.data(), capture->width, capture->height, quality))
            result = path;
        else
            log.writeText("Graphics: could not save the screenshot ").writeText(path).writeText("\n");
    }
    profiler.endSection();
    return result;
}

namespace {

constexpr int32_t kMinimapSide = 1024;

// Drawn on the minimap: chosen for it, no item or bot, not hidden, not floor-attached, and
// no spawner, random or tutorial picture.
bool showsOnMinimap(const Actor& actor) {
    if (!actor.onMinimap || actor.type == ActorItem || actor.type == ActorBot || actor.isHidden()) return false;
    // Roofs are left out here but are attached to the floor further down when they are marked for
    // the minimap.
    if (actor.type == ActorTerrain && actor.isRoof()) return false;
    for (const char* text : {"spawner2", "spawner3", "random", "tutorial"})
        if (actor.usesTexture(text)) return false;
    return true;
}

int32_t clampToSide(double v) {
    // The negated test also sends NaN to 0; for example 512.7 gives 512 and 2000 gives 1024.
    if (!(v > 0.0)) return 0;
    return v >= kMinimapSide ? kMinimapSide : static_cast<int32_t>(v);
}

} // namespace

bool View::createMinimap(const std::string& pngPath) {
    using namespace platform;
    GameLog& log = getGameLog();
    World* world = currentWorld;
    if (!device || !world) {
        log.writeText("Graphics: no world to capture for the minimap\n");
        return false;
    }
    Profiler& profiler = getProfiler();
    profiler.beginSection(kProfileCreateMinimap);
    const uint32_t side = kMinimapSide;

    // The offscreen target and its depth surface; what they replace is kept.
    TextureHandle target;
    DepthSurfaceHandle depth;
    // The depth surface is only made if the texture succeeded, and both handles are released on
    // failure.
    int32_t result = device->createTexture(side, side, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target);
    if (result == D3D_OK) result = device->createDepthStencilSurface(side, side, PixelFormat::D16, depth);
    if (result != D3D_OK) {
        reportDirectXError(result, "view", __LINE__);
        log.writeText("Graphics: could not make the minimap's render target\n");
        device->release(target);
        device->release(depth);
        profiler.endSection();
        return false;
    }
    // The current target, depth surface, viewport, transforms and bounds are saved before anything
    // is switched, so they can all be restored after the draw.
    const DepthSurfaceHandle oldDepth = device->getDepthStencilSurface();
    const TextureHandle oldTarget = device->getRenderTarget();
    const Viewport oldViewport = device->getViewport();
    const vmath::Matrix4 oldWorld = device->getTransform(TransformKind::World);
    const vmath::Matrix4 oldView = device->getTransform(TransformKind::View);
    const vmath::Matrix4 oldProjection = device->getTransform(TransformKind::Projection);
    const CameraRect oldBounds = CameraBounds;
    device->setDepthStencilSurface(depth);
    device->setRenderTarget(target);

    // Straight down over the whole map, or over the borders scaled by their longer side.
    const float size = world->mapSize > 0.0f ? world->mapSize : 1.0f;
    const double bottom = world->borders[0], right = world->borders[1], top = world->borders[2],
                 left = world->borders[3];
    // With left -100, right 300, bottom -50 and top 150, extent is 400; the fitted scale is 2/400,
    // which maps that 400-unit square onto clip space around its centre (100, 50).
    const double extent = std::max(right - left, top - bottom);
    const bool fit = world->minimapFitsBorders && std::isfinite(extent) && extent > 0.0;
    vmath::Matrix4 projection;
    // 2/(2*size) maps world -size..size onto clip -1..1, with the map's origin at the picture's
    // centre and the identity view.
    projection.m[0][0] = projection.m[1][1] = 2.0f / (2.0f * size);
    projection.m[2][2] = 0.005f;
    projection.m[3][2] = 0.5f;
    vmath::Matrix4 view = vmath::identity();
    if (fit) {
        projection.m[0][0] = projection.m[1][1] = static_cast<float>(2.0 / extent);
        const float cx = static_cast<float>((left + right) * 0.5), cy = static_cast<float>((bottom + top) * 0.5);
        // The camera sits one unit in front of the centre on z, looks along +z and keeps y up.
        view = vmath::lookAtLH({cx, cy, -1.0f}, {cx, cy, 0.0f}, {0.0f, 1.0f, 0.0f});
    }
    device->setTransform(TransformKind::World, vmath::identity());
    device->setTransform(TransformKind::View, view);
    device->setTransform(TransformKind::Projection, projection);

    // Nothing is culled by the visible rectangle.
    CameraBounds.minX = CameraBounds.minY = -2147483648.0f;
    CameraBounds.maxX = CameraBounds.maxY = 2147483648.0f;
    device->clear({}, ClearTarget | ClearZBuffer, 0xff000000u, 1.0f, 0);

    // Everything highlighted (so nothing is culled), the floor evenly lit.
    FloorSceneNode* floor = world->floor;
    // The floor's own setting is kept so it can be put back after the draw.
    const bool floorUniform = floor ? floor->getUniformLighting() : false;
    rootNode.highlightOn();
    if (floor) floor->setUniformLighting(true);
    world->applyAmbientLight();

    // The minimap's actors in their layers, every other root node out of the scene; the
    // world's visibility pass puts back what the camera sees in the next frames.
    for (Actor* actor : world->actors) {
        if (!actor) continue;
        LayeringSceneNode* root = actor->getRootNode();
        if (root) root->highlightOn();
        if (showsOnMinimap(*actor)) {
            // An actor whose root already hangs in a layer is not added a second time.
            if (!root || !root->getParent()) actor->addToRenderLayer();
        } else if (root) {
            root->detachFromParent();
        }
    }
    // Roofs marked for the minimap go onto the floor, although showsOnMinimap rejected them above.
    if (floor)
        for (Actor* actor : world->actors)
            if (actor && actor->onMinimap && actor->type == ActorTerrain && actor->isRoof())
                floor->attachTerrainActor(actor);

    // The scene drawn once into the target.
    device->beginScene();
    rootNode.updateTransforms();
    // A tick of 0 is passed instead of the clock, unlike the per-frame render.
    rootNode.render(0, false, false, 0);
    device->endScene();

    // Black outside the borders.
    if (!fit) {
        // P turns a world coordinate into a pixel column: with size 500, v = -250 gives 250 * 1024
        // / 1000 = 256. Bottom and top are taken from 1024 because pixel rows run downward while
        // world y runs upward.
        const auto P = [&](double v) { return clampToSide((size + v) * kMinimapSide / (2.0 * size)); };
        const std::vector<ClearRect> bands = {
            {0, 0, P(left), kMinimapSide},
            {P(right), 0, kMinimapSide, kMinimapSide},
            {0, kMinimapSide - P(bottom), kMinimapSide, kMinimapSide},
            {0, 0, kMinimapSide, kMinimapSide - P(top)},
        };
        // The clear is limited to the four bands, leaving the drawn map inside the borders.
        device->clear(bands, ClearTarget, 0xff000000u, 1.0f, 0);
    }

    // Highlights, floor lighting, transforms, target and depth surface as they were.
    for (Actor* actor : world->actors)
        if (actor)
            if (LayeringSceneNode* root = actor->getRootNode()) root->highlightOff();
    rootNode.highlightOff();
    if (floor) floor->setUniformLighting(floorUniform);
    device->setTransform(TransformKind::World, oldWorld);
    device->setTransform(TransformKind::View, oldView);
    device->setTransform(TransformKind::Projection, oldProjection);
    device->setRenderTarget(oldTarget);
    device->setDepthStencilSurface(oldDepth);
    device->setViewport(oldViewport);
    CameraBounds = oldBounds;
    // Only the depth surface is freed now; the target is still needed for the read-back.
    device->release(depth);

    // Read back (rows top to bottom) and written as PNG.
    TextureHandle copy;
    bool written = false;
    // The target is copied into a system-memory texture, which is the texture that gets locked and
    // read.
    result = device->createTexture(side, side, 1, 0, PixelFormat::X8R8G8B8, Pool::SystemMem, copy);
    if (result == D3D_OK) result = device->getRenderTargetData(target, copy);
    LockedRect locked;
    if (result == D3D_OK) result = device->lockTexture(copy, 0, locked, LockReadOnly);
    if (result == D3D_OK) {
        std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
        for (uint32_t y = 0; y < side; ++y) {
            // Rows are stepped by the locked pitch, which can be wider than side times 4 bytes.
            const uint8_t* row = locked.bits + static_cast<size_t>(y) * locked.pitch;
            uint8_t* out = rgb.data() + static_cast<size_t>(y) * side * 3;
            for (uint32_t x = 0; x < side; ++x) {
                // The texture stores each pixel as blue, green, red, unused, so bytes 2, 1 and 0
                // give RGB.
                out[x * 3] = row[x * 4 + 2];
                out[x * 3 + 1] = row[x * 4 + 1];
                out[x * 3 + 2] = row[x * 4];
            }
        }
        device->unlockTexture(copy, 0);
        // written stays false on every failure above, so the caller only sees true once the PNG is
        // on disk.
        written = writePngFile(pngPath, rgb.data(), kMinimapSide, kMinimapSide);
        if (!written) log.writeText("Graphics: could not write the minimap picture ").writeText(pngPath).writeText("\n");
    } else {
        reportDirectXError(result, "view", __LINE__);
        log.writeText("Graphics: could not read the minimap picture back\n");
    }
    // Both textures are released on every path past the draw, whether or not the read-back worked.
    device->release(copy);
    device->release(target);
    profiler.endSection();
    return written;
}
