// The minimap: the map's picture uncovered in soft circles around the player.
//
// What the player has explored lives on the device, in a render target of the picture's
// size: each revealed circle paints the picture into it through the round reveal mask.
// The target is default-pool memory, so it goes with every device reset; the GUI keeps
// what rebuilds it exactly: a system-memory copy of the image the map stored (what was
// explored before) and every circle revealed since, in order. Leaving or saving a map
// reads the target back (grabMinimap) and the map writer stores that picture.
//
// The round corner map draws a part of the target around the player through a round
// alpha mask, then the frame, the sun and the moon by the time of day. A click on it opens
// the area map (AreaMap.cpp), unless another window took the mouse this frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "graphics/LoadedTexture.h"
#include "graphics/MinimapImage.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

using platform::RenderState;
using platform::TextureArg;
using platform::TextureHandle;
using platform::TextureStageState;
using platform::TransformKind;
using platform::rs;

namespace minimap {
namespace {

constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr uint32_t kOpaqueWhite = 0xffffffffu;
constexpr int32_t kRevealVariable = 25; // the player's "minimapreveal"
constexpr float kMinimapPixels = 220.0f;
constexpr float kZoomButtonsBottom = 212.0f; // the lower zoom button's bottom edge, px

// Position, colour and two texture coordinate sets.
struct MaskedVertex {
    float x, y, z;
    uint32_t colour;
    float u0, v0, u1, v1;
};
constexpr uint32_t kMaskedFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex2;
// The same in screen pixels, untransformed.
struct ScreenMaskedVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u0, v0, u1, v1;
};
constexpr uint32_t kScreenMaskedFvf = platform::Fvf::XyzRhw | platform::Fvf::Diffuse | platform::Fvf::Tex2;

vmath::Matrix4 orthographic(float sx, float sy, float sz) {
    vmath::Matrix4 m = vmath::identity();
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    m.m[2][2] = sz;
    return m;
}

} // namespace
} // namespace minimap

MinimapFit minimapFitOf(const World* world) {
    MinimapFit fit;
    if (!world || !world->minimapFitsBorders) return fit;
    const double size = world->getMapSize();
    const double bottom = world->borders[0], right = world->borders[1], top = world->borders[2],
                 left = world->borders[3];
    const double extent = std::max(right - left, top - bottom);
    if (!(size > 0.0) || !std::isfinite(size) || !std::isfinite(extent) || !(extent > 0.0)) return fit;
    const double cx = (left + right) * 0.5, cy = (bottom + top) * 0.5;
    fit.on = true;
    fit.scale = 2.0 * size / extent;
    fit.offX = (size + cx - extent * 0.5) / (2.0 * size);
    fit.offY = (size + cy - extent * 0.5) / (2.0 * size);
    return fit;
}

void FerrowsGUI::loadMinimap(const std::string& picturePath) {
    if (device) {
        device->release(minimapTarget);
        device->release(minimapPicture);
        device->release(minimapSource);
    }
    minimapTarget = {};
    minimapPicture = {};
    minimapSource = {};
    revealedCircles.clear();
    minimapPicturePath = picturePath;
    if (picturePath.empty() || !view || !device) return;
    LoadedTexture* first = view->lookForTexture(picturePath, false, kGuiFallbackTexture);
    LoadedTexture* second = view->lookForTexture(picturePath, false, kGuiFallbackTexture);
    if (second) {
        minimapPicture = second->getD3DTexture(true);
        // The GUI alone owns the picture now; the record reads its file again when asked.
        second->texture = {};
    }
    if (first) first->release();
}

void FerrowsGUI::createMinimapTarget(const MinimapImage* storedMinimap) {
    if (!storedMinimap || storedMinimap->empty() || !device) return;
    device->release(minimapSource);
    device->release(minimapTarget);
    if (!minimapPicture) return;
    platform::TextureDesc desc;
    if (device->getTextureDesc(minimapPicture, 0, desc) < 0 || desc.width == 0 || desc.height == 0) return;
    // The stored image in a system-memory texture of the target's size (a stored image of
    // another size keeps its top left part; the rest stays black).
    int32_t result = device->createTexture(desc.width, desc.height, 1, 0, platform::PixelFormat::X8R8G8B8,
                                           platform::Pool::SystemMem, minimapSource);
    if (result < 0) {
        reportDirectXError(result, "FerrowsGUI", 208);
        return;
    }
    platform::LockedRect locked;
    if (device->lockTexture(minimapSource, 0, locked, 0) >= 0 && locked.bits) {
        const int32_t rows = std::min<int32_t>(storedMinimap->height, static_cast<int32_t>(desc.height));
        const size_t rowBytes = static_cast<size_t>(std::min<int32_t>(storedMinimap->width,
                                                                      static_cast<int32_t>(desc.width))) * 4;
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memset(locked.bits + static_cast<size_t>(locked.pitch) * y, 0, size_t(desc.width) * 4);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(locked.bits + static_cast<size_t>(locked.pitch) * static_cast<size_t>(y),
                        storedMinimap->bgra.data() + static_cast<size_t>(y) * size_t(storedMinimap->width) * 4,
                        rowBytes);
        device->unlockTexture(minimapSource, 0);
    }
    result = device->createTexture(desc.width, desc.height, 1, platform::UsageRenderTarget,
                                   platform::PixelFormat::X8R8G8B8, platform::Pool::Default, minimapTarget);
    if (result < 0) {
        reportDirectXError(result, "FerrowsGUI", 208);
        return;
    }
    device->updateSurface(minimapSource, 0, minimapTarget, 0);
}

void FerrowsGUI::revealMinimap(float u, float v, float radius) {
    if (!minimapPicture) return;
    const RevealedCircle circle{u, v, radius};
    revealedCircles.push_back(circle);
    drawRevealedCircles({circle});
}

namespace minimap {
namespace {

// The device's state the circle painting changes, to be put back afterwards.
struct CirclePaintState {
    platform::DepthSurfaceHandle oldDepth;
    TextureHandle oldTarget;
    vmath::Matrix4 oldWorld, oldView, oldProjection;
    uint32_t oldAlphaArg1 = 0, oldStage1Alpha = 0;
};

// No depth, no lighting, no depth surface; answers what was there.
CirclePaintState beginCirclePaint(platform::RenderDevice& device) {
    CirclePaintState saved;
    device.setRenderState(RenderState::ZEnable, 0);
    device.setRenderState(RenderState::ZWriteEnable, 0);
    device.setRenderState(RenderState::Lighting, 0);
    saved.oldDepth = device.getDepthStencilSurface();
    device.setDepthStencilSurface({});
    saved.oldTarget = device.getRenderTarget();
    return saved;
}

// A missing target starts black: nothing explored.
void makeBlackMinimapTarget(FerrowsGUI& gui, const platform::TextureDesc& desc, const CirclePaintState& saved) {
    if (gui.minimapTarget) return;
    platform::RenderDevice& device = *gui.device;
    const int32_t result = device.createTexture(desc.width, desc.height, 1, platform::UsageRenderTarget,
                                                platform::PixelFormat::X8R8G8B8, platform::Pool::Default,
                                                gui.minimapTarget);
    if (result < 0) {
        reportDirectXError(result, "FerrowsGUI", 816);
        return;
    }
    device.setRenderTarget(gui.minimapTarget);
    device.clear({}, platform::ClearTarget, kOpaqueBlack, 1.0f, 0);
    device.setRenderTarget(saved.oldTarget);
}

// Pixels of the target straight to clip space, then the picture through the mask's alpha.
void setMaskedPaint(FerrowsGUI& gui, CirclePaintState& saved, float w, float h) {
    platform::RenderDevice& device = *gui.device;
    saved.oldWorld = device.getTransform(TransformKind::World);
    saved.oldView = device.getTransform(TransformKind::View);
    saved.oldProjection = device.getTransform(TransformKind::Projection);
    device.setTransform(TransformKind::World, vmath::translation(-w * 0.5f, -h * 0.5f, 0.0f));
    device.setTransform(TransformKind::View, vmath::identity());
    device.setTransform(TransformKind::Projection, orthographic(2.0f / w, 2.0f / h, 0.1f));

    saved.oldAlphaArg1 = device.getTextureStageState(0, TextureStageState::AlphaArg1);
    saved.oldStage1Alpha = device.getTextureStageState(1, TextureStageState::AlphaArg1);
    device.setRenderState(RenderState::ShadeMode, rs(platform::ShadeMode::Flat));
    const int32_t result = device.setFVF(kMaskedFvf);
    if (result < 0) reportDirectXError(result, "FerrowsGUI", 858);
    applyFloorTextureStages(&device);
    device.setTexture(0, gui.minimapPicture);
    LoadedTexture* mask = gui.texture(GuiTexture::MinimapReveal);
    device.setTexture(1, mask ? mask->getD3DTexture(false) : TextureHandle{});
}

// One masked square per circle into the target, its size grown by the player's reveal
// variable and placed by the fitted minimap; a script's reveal comes outside the frame's
// scene and then paints in one of its own.
void paintCircles(FerrowsGUI& gui, const std::vector<RevealedCircle>& circles, float w, float h) {
    platform::RenderDevice& device = *gui.device;
    const bool ownScene = device.beginScene() >= 0;
    device.setRenderTarget(gui.minimapTarget);
    const Actor* player = gui.getPlayer();
    const double reveal = player ? player->getVariable(kRevealVariable) : 0.0;
    const MinimapFit fit = minimapFitOf(currentWorld);
    for (const RevealedCircle& c : circles) {
        double r = (reveal + 1.0) * c.radius * 0.05 * w;
        double px = w * c.x, py = h * c.y;
        if (fit.on) {
            r *= fit.scale;
            px = (c.x - fit.offX) * fit.scale * w;
            py = (c.y - fit.offY) * fit.scale * h;
        }
        if (!std::isfinite(r) || !std::isfinite(px) || !std::isfinite(py)) continue;
        const float ri = std::trunc(static_cast<float>(r)), pxi = std::trunc(static_cast<float>(px)),
                    pyi = std::trunc(static_cast<float>(py));
        const float x1 = pxi - ri, x2 = pxi + ri, y1 = pyi - ri, y2 = pyi + ri;
        auto corner = [&](float x, float y, float mu, float mv) {
            return MaskedVertex{x, y, 0.5f, kOpaqueWhite, x / w, (w - y) / w, mu, mv};
        };
        const MaskedVertex quad[6] = {
            corner(x1, y1, 0.0f, 1.0f), corner(x1, y2, 0.0f, 0.0f), corner(x2, y2, 1.0f, 0.0f),
            corner(x1, y1, 0.0f, 1.0f), corner(x2, y2, 1.0f, 0.0f), corner(x2, y1, 1.0f, 1.0f),
        };
        device.drawPrimitiveUP(platform::PrimitiveType::TriangleList, 2, quad, sizeof(MaskedVertex));
    }
    if (ownScene) device.endScene();
}

// Everything back as it was before the painting.
void endCirclePaint(platform::RenderDevice& device, const CirclePaintState& saved) {
    device.setTexture(1, {});
    device.setTransform(TransformKind::World, saved.oldWorld);
    device.setTransform(TransformKind::View, saved.oldView);
    device.setTransform(TransformKind::Projection, saved.oldProjection);
    device.setTextureStageState(0, TextureStageState::AlphaArg1, saved.oldAlphaArg1);
    device.setTextureStageState(1, TextureStageState::AlphaArg1, saved.oldStage1Alpha);
    device.setRenderState(RenderState::ShadeMode, rs(platform::ShadeMode::Gouraud));
    device.setRenderTarget(saved.oldTarget);
    device.setRenderState(RenderState::ZWriteEnable, 1);
    device.setRenderState(RenderState::ZEnable, 1);
    device.setDepthStencilSurface(saved.oldDepth);
}

} // namespace
} // namespace minimap

void FerrowsGUI::drawRevealedCircles(std::vector<RevealedCircle> circles) {
    using namespace minimap;
    // While the device is lost no target may be made (the reset would fail); the circles
    // are kept and painted by the reset.
    if (!device || !minimapPicture || (view && view->deviceLost)) return;
    platform::TextureDesc desc;
    if (device->getTextureDesc(minimapPicture, 0, desc) < 0 || desc.width == 0 || desc.height == 0) return;
    const float w = static_cast<float>(desc.width), h = static_cast<float>(desc.height);

    // No depth, no lighting, no depth surface.
    CirclePaintState saved = beginCirclePaint(*device);
    // A missing target starts black: nothing explored.
    makeBlackMinimapTarget(*this, desc, saved);
    // Pixels straight to clip space; the picture through the mask's alpha.
    setMaskedPaint(*this, saved, w, h);
    // One masked square per circle.
    if (minimapTarget) paintCircles(*this, circles, w, h);
    // Everything back.
    endCirclePaint(*device, saved);
    if (view) view->imageAlphaMode = -1;
}

std::unique_ptr<MinimapImage> FerrowsGUI::grabMinimap() {
    if (!device || !minimapTarget) return nullptr;
    platform::TextureDesc desc;
    if (device->getTextureDesc(minimapTarget, 0, desc) < 0 || desc.width == 0 || desc.height == 0) return nullptr;
    TextureHandle copy;
    if (device->createTexture(desc.width, desc.height, 1, 0, desc.format, platform::Pool::SystemMem, copy) < 0)
        return nullptr;
    std::unique_ptr<MinimapImage> image;
    platform::LockedRect locked;
    if (device->getRenderTargetData(minimapTarget, copy) >= 0 &&
        device->lockTexture(copy, 0, locked, platform::LockReadOnly) >= 0 && locked.bits) {
        image = std::make_unique<MinimapImage>();
        image->width = static_cast<int32_t>(desc.width);
        image->height = static_cast<int32_t>(desc.height);
        image->bgra.resize(size_t(desc.width) * desc.height * 4);
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(image->bgra.data() + size_t(y) * desc.width * 4,
                        locked.bits + static_cast<size_t>(locked.pitch) * y, size_t(desc.width) * 4);
        device->unlockTexture(copy, 0);
    }
    device->release(copy);
    return image;
}

void FerrowsGUI::onDeviceLost() {
    if (device) device->release(minimapTarget);
}

void FerrowsGUI::onDeviceReset() {
    if (!device || !minimapPicture) return;
    if (minimapSource) {
        platform::TextureDesc desc;
        if (device->getTextureDesc(minimapPicture, 0, desc) >= 0 && desc.width && desc.height) {
            const int32_t result =
                device->createTexture(desc.width, desc.height, 1, platform::UsageRenderTarget,
                                      platform::PixelFormat::X8R8G8B8, platform::Pool::Default, minimapTarget);
            if (result < 0)
                reportDirectXError(result, "FerrowsGUI", 208);
            else
                device->updateSurface(minimapSource, 0, minimapTarget, 0);
        }
    }
    device->beginScene();
    drawRevealedCircles(revealedCircles);
    device->endScene();
}

namespace minimap {
namespace {

// The round corner map's square on screen (fractions), its side in pixels and the screen.
struct CornerSquare {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float side = 0.0f;           // px
    float sw = 1.0f, sh = 1.0f;  // the screen in pixels
};

// A click inside the round map opens the area map.
void clickIntoAreaMap(View& view, SinglePlayer& session, const CornerSquare& sq) {
    const float dx = static_cast<float>(view.mouseX) - (sq.sw - 0.45f * sq.side);
    const float dy = static_cast<float>(view.mouseY) - 0.45f * sq.side;
    if (std::sqrt(dx * dx + dy * dy) < 0.425f * sq.side) {
        view.setCursor(0);
        if (view.wasMousePressed()) session.areaMapOpen = 1;
    }
}

// The target's part around (cu, cv), half `zoom` wide, through the round alpha mask; the
// device's state is put back afterwards.
void drawMaskedCorner(FerrowsGUI& gui, View& view, const CornerSquare& sq, double cu, double cv, double zoom) {
    platform::RenderDevice& device = *gui.device;
    const float u1 = static_cast<float>(cu - zoom), u2 = static_cast<float>(cu + zoom);
    const float v1 = static_cast<float>((1.0 - cv) - zoom), v2 = static_cast<float>((1.0 - cv) + zoom);
    const float px1 = sq.x1 * sq.sw, px2 = sq.x2 * sq.sw, py1 = sq.y1 * sq.sh, py2 = sq.y2 * sq.sh;
    const ScreenMaskedVertex quad[4] = {
        {px1, py1, 0.0f, 1.0f, kOpaqueWhite, u1, v1, 0.0f, 0.0f},
        {px2, py1, 0.0f, 1.0f, kOpaqueWhite, u2, v1, 1.0f, 0.0f},
        {px1, py2, 0.0f, 1.0f, kOpaqueWhite, u1, v2, 0.0f, 1.0f},
        {px2, py2, 0.0f, 1.0f, kOpaqueWhite, u2, v2, 1.0f, 1.0f},
    };
    const uint32_t oldZ = device.getRenderState(RenderState::ZEnable);
    const uint32_t oldLighting = device.getRenderState(RenderState::Lighting);
    const uint32_t oldFvf = device.getFVF();
    const uint32_t oldAlphaArg1 = device.getTextureStageState(0, TextureStageState::AlphaArg1);
    device.setRenderState(RenderState::ZEnable, 0);
    device.setRenderState(RenderState::Lighting, 0);
    device.setFVF(kScreenMaskedFvf);
    applyFloorTextureStages(&device);
    device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Texture));
    device.setTexture(0, gui.minimapTarget);
    LoadedTexture* alphaMask = gui.texture(GuiTexture::MinimapAlpha);
    device.setTexture(1, alphaMask ? alphaMask->getD3DTexture(false) : TextureHandle{});
    device.drawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, quad, sizeof(ScreenMaskedVertex));
    device.setTexture(1, {});
    device.setTextureStageState(1, TextureStageState::ColorOp, rs(platform::TextureOp::Disable));
    device.setTextureStageState(1, TextureStageState::AlphaOp, rs(platform::TextureOp::Disable));
    device.setTextureStageState(0, TextureStageState::AlphaArg1, oldAlphaArg1);
    device.setFVF(oldFvf);
    device.setRenderState(RenderState::Lighting, oldLighting);
    device.setRenderState(RenderState::ZEnable, oldZ);
    view.imageAlphaMode = -1;
}

// The sun and, opposite, the moon on a ring around the map by the time of day.
void drawSunAndMoon(FerrowsGUI& gui, View& view, const CornerSquare& sq, float fontScale) {
    const float hours = currentWorld ? currentWorld->getTimeOfDay() : 0.0f;
    const double angle = (hours / 24.0 + 0.25) * 2.0 * 3.14159265358979323846;
    const double ring = 0.82 * sq.side;
    const double cx = (sq.x1 + sq.x2) * 0.5, cy = (sq.y1 + sq.y2) * 0.5;
    const float aspect = sq.sw / sq.sh;
    const struct {
        GuiTexture picture;
        double angle;
        float halfWidth;
    } bodies[2] = {{GuiTexture::Sun, angle, 0.02f * 0.5f * fontScale},
                   {GuiTexture::Moon, angle + 3.14159265358979323846, 0.017f * 0.5f * fontScale}};
    for (const auto& body : bodies) {
        const float bx = static_cast<float>(cx + std::cos(body.angle) * ring * 0.5 / sq.sw);
        const float by = static_cast<float>(cy + std::sin(body.angle) * ring * 0.5 / sq.sh);
        const float hw = body.halfWidth, hh = body.halfWidth / aspect;
        view.drawImageRect(bx - hw, by - hh, bx + hw, by + hh, gui.texture(body.picture), kOpaqueWhite, 1.0f, nullptr,
                           false);
    }
}

} // namespace
} // namespace minimap

void FerrowsGUI::renderMinimap(float u, float v, bool noClick) {
    using namespace minimap;
    if (!view || !device || !minimapPicture || !minimapTarget) return;
    SinglePlayer& session = getSinglePlayer();
    CornerSquare sq;
    sq.sw = static_cast<float>(std::max(1, view->width()));
    sq.sh = static_cast<float>(std::max(1, view->height()));
    const float fontScale = view->getFontScale();
    // The square in the top right corner, 5 % of it beyond the edges.
    sq.side = kMinimapPixels * fontScale;
    const float fx = sq.side / sq.sw, fy = sq.side / sq.sh;
    sq.x1 = 1.0f - 0.95f * fx;
    sq.x2 = 1.0f + 0.05f * fx;
    sq.y1 = -0.05f * fy;
    sq.y2 = 0.95f * fy;
    // Half the shown width in fractions of the picture.
    double zoom = session.minimapZoom * 0.01 + 0.1;
    // The click into the area map.
    if (!noClick) clickIntoAreaMap(*view, session, sq);
    // The target around the player through the round mask.
    double cu = u, cv = v;
    const MinimapFit fit = minimapFitOf(currentWorld);
    if (fit.on) {
        cu = fit.u(u);
        cv = fit.v(v);
        zoom *= fit.scale;
    }
    drawMaskedCorner(*this, *view, sq, cu, cv, zoom);
    // The frame over it.
    view->drawImageRect(sq.x1, sq.y1, sq.x2, sq.y2, texture(GuiTexture::MinimapFrame), kOpaqueWhite, 1.0f, nullptr,
                        true);
    // The sun and, opposite, the moon on a ring by the time of day.
    drawSunAndMoon(*this, *view, sq, fontScale);
    // The frame's tooltip (a hovered item's name) stays out of the corner and its buttons.
    float cornerLeft = 1.0f, cornerBottom = 0.0f;
    if (minimapCorner(cornerLeft, cornerBottom)) view->keepTooltipClearOf(cornerLeft, 0.0f, 1.0f, cornerBottom);
}

bool FerrowsGUI::minimapCorner(float& left, float& bottom) const {
    using namespace minimap;
    if (!view || !minimapPicture || !minimapTarget) return false;
    const float scale = view->getFontScale();
    const float side = kMinimapPixels * scale;
    left = 1.0f - 0.95f * side / static_cast<float>(std::max(1, view->width()));
    bottom = std::max(0.95f * side, kZoomButtonsBottom * scale) / static_cast<float>(std::max(1, view->height()));
    return true;
}
