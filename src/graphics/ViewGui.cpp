// The immediate-mode GUI's draw list and renderer. Drawing calls made while the frame's
// GUI is laid out only queue commands (by value) into one of three draw layers; after the
// scene, renderGui sets up a pixel transform (y up from the bottom of the screen), draws
// layers 0, 1 and 2 command by command, then the tooltip over everything, and ages the
// cached text textures. Every failed device call is reported with the source "view"; a
// failed draw also marks the device objects broken so that the next scene render rebuilds
// them, and the pass goes on with the next command. Main thread only.
#include <algorithm>
#include "graphics/ViewPixels.h"
#include <cmath>

#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/Profiler.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"

namespace {

// Profiler sections of the GUI pass.
constexpr int32_t kSectionCircle = 227;  // render_GUI_Circle
constexpr int32_t kSectionLine = 228;    // render_GUI_Line
constexpr int32_t kSectionText = 229;    // render_GUI_Text
constexpr int32_t kSectionRect = 230;    // render_GUI_Rect
constexpr int32_t kSectionImage = 231;   // render_GUI_Image
constexpr int32_t kSectionGui1 = 232;    // render_GUI_1
constexpr int32_t kSectionGui2 = 233;    // render_GUI_2
constexpr int32_t kSectionEditBox = 234; // render_GUI_EditBox
constexpr int32_t kSectionGui3 = 363;    // render_GUI_3

constexpr uint32_t kColorFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse;
constexpr uint32_t kTexturedFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1;
constexpr int kTooltipFont = kReadingFont;
// The tooltip's box: opaque, so the page never shows through its text, and framed.
constexpr uint32_t kTooltipFill = 0xFF000000u;
constexpr uint32_t kTooltipOutline = 0xFF808080u;
constexpr float kTooltipPad = 4.0f;      // pixels between the box's edge and its text
constexpr int kPointerPixels = 20;       // the mouse pointer's height the tooltip keeps below

// Screen size as floats, never zero.
using viewpixels::safeSize;

} // namespace

bool View::guiCall(int32_t result, int line, bool isDraw) {
    if (result >= 0) return true;
    reportDirectXError(result, "view", line);
    if (isDraw) deviceObjectsBroken = true;
    return false;
}

// ---- the draw list ----

DrawRoleScope::DrawRoleScope(View& view, GuiDrawRole role) : view_(view), previous_(view.drawRole) {
    view.drawRole = role;
}

DrawRoleScope::~DrawRoleScope() { view_.drawRole = previous_; }

void View::addDrawCommand(const GuiDrawCommand& command) {
    GuiDrawLayer& layer = drawLayers_[static_cast<size_t>(std::clamp(drawLayer, 0, 2))];
    const size_t needed = static_cast<size_t>(layer.count) + 1;
    if (layer.commands.capacity() < needed) layer.commands.reserve(layer.commands.capacity() + 50);
    while (layer.commands.size() < needed) layer.commands.push_back(command);
    layer.commands[static_cast<size_t>(layer.count)] = command;
    layer.commands[static_cast<size_t>(layer.count)].role = drawRole;
    ++layer.count;
}

void View::drawImageRect(float x1, float y1, float x2, float y2, LoadedTexture* texture, uint32_t tint, float alpha,
                         LoadedTexture* secondTexture, bool pixelSnap) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Image;
    command.points[0] = {x1, 1.0f - y1};
    command.points[1] = {x2, 1.0f - y1};
    command.points[2] = {x1, 1.0f - y2};
    command.points[3] = {x2, 1.0f - y2};
    command.texture = texture;
    command.secondTexture = secondTexture;
    command.color = tint;
    command.alpha = alpha;
    command.uExtent = 1.0f;
    command.pixelSnap = pixelSnap;
    addDrawCommand(command);
}

void View::drawRect(float x1, float y1, float x2, float y2, uint32_t outline, uint32_t fill) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Rect;
    command.points[0] = {std::min(x1, x2), std::min(y1, y2)};
    command.points[1] = {std::max(x1, x2), std::max(y1, y2)};
    command.color = fill;
    command.outlineColor = outline;
    addDrawCommand(command);
}

void View::drawTriangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t outline, uint32_t fill) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Triangle;
    command.points[0] = {ax, ay};
    command.points[1] = {bx, by};
    command.points[2] = {cx, cy};
    command.color = fill;
    command.outlineColor = outline;
    addDrawCommand(command);
}

void View::drawLine(float x1, float y1, float x2, float y2, uint32_t colour, float width) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Line;
    command.points[0] = {x1, y1};
    command.points[1] = {x2, y2};
    command.color = colour;
    command.alpha = width;
    addDrawCommand(command);
}

void View::drawText(float x, float y, const std::string& text, int font, bool centreX, bool centreY, uint32_t colour,
                    uint32_t background) {
    x = std::clamp(x, -3.0f, 3.0f);
    y = std::clamp(y, -3.0f, 3.0f);
    if ((background >> 24) != 0) {
        const float w = getTextWidth(text, font);
        const float h = getTextHeight(text, font, w);
        const float left = centreX ? x - w / 2 : x;
        const float top = centreY ? y - h / 2 : y;
        drawRect(left, top, left + w, top + h, 0, background);
    }
    GuiDrawCommand& command = textCommand_;
    command.kind = GuiDrawKind::Text;
    command.points[0] = {x, y};
    command.points[1] = {x, y};
    command.text = text;
    command.font = font;
    command.centerX = centreX;
    command.centerY = centreY;
    command.outlineColor = colour;
    addDrawCommand(command);
}

void View::drawTextBox(float x1, float y1, float x2, float y2, const std::string& text, int font, uint32_t colour) {
    GuiDrawCommand& command = textCommand_;
    command.kind = GuiDrawKind::Text;
    command.points[0] = {x1, y1};
    command.points[1] = {x2, y2};
    command.text = text;
    command.font = font;
    command.centerX = false;
    command.centerY = false;
    command.outlineColor = colour;
    addDrawCommand(command);
}

void View::drawMeter(float x, float y, LoadedTexture* emptyImage, double fraction, const std::string& tooltipText,
                     float scale, LoadedTexture* fullImage) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (!fullImage) return;
    fullImage->getD3DTexture(false);  // its size is known once it is loaded
    const float m = static_cast<float>(fullImage->width) * scale / safeSize(width());
    const float f = scale * static_cast<float>(fullImage->height) / safeSize(height());
    const float left = x - m / 2;
    const float top = y - f / 2;
    drawImageRect(left, top, left + m, top + f, emptyImage, 0xFFFFFFFFu, 1.0f, nullptr, true);
    const float part = static_cast<float>(fraction);
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Image;
    command.points[0] = {left, 1.0f - top};
    command.points[1] = {left + m * part, 1.0f - top};
    command.points[2] = {left, 1.0f - (top + f)};
    command.points[3] = {left + m * part, 1.0f - (top + f)};
    command.texture = fullImage;
    command.color = 0xFFFFFFFFu;
    command.alpha = 1.0f;
    command.uExtent = part;
    command.pixelSnap = true;
    addDrawCommand(command);
    if (!tooltipText.empty() && isMouseOver(left, top, left + m, top + f)) tooltip = tooltipText;
}

bool View::isMouseOver(float x1, float y1, float x2, float y2) const {
    const float mx = static_cast<float>(mouseX) / safeSize(width());
    const float my = static_cast<float>(mouseY) / safeSize(height());
    return mx >= x1 && mx <= x2 && my >= y1 && my <= y2;
}

void View::setScreenSizeForTests(int newWidth, int newHeight) {
    width_ = newWidth;
    height_ = newHeight;
}

void View::setMouseForTests(int mouseX, int mouseY) {
    this->mouseX = mouseX;
    this->mouseY = mouseY;
}

// ---- states ----

void View::setGuiAlpha(float alpha) {
    if (!device) return;
    if (!guiStateBlock_) {
        device->beginStateBlock();
        setAlphaBlendStates(*device);
        if (device->endStateBlock(guiStateBlock_) != platform::D3D_OK) guiStateBlock_ = {};
    }
    if (guiStateBlock_) {
        device->applyStateBlock(guiStateBlock_);
    } else {
        setAlphaBlendStates(*device);
    }
    if (alpha < 1.0f) {
        // The shader multiplies the texture's alpha by the factor's.
        const float a = std::max(alpha, 0.0f);
        device->setTextureStageState(0, platform::TextureStageState::AlphaArg2, platform::rs(platform::TextureArg::TFactor));
        device->setRenderState(platform::RenderState::TextureFactor, static_cast<uint32_t>(a * 255.0f) << 24);
    }
}

void View::setFogColor(uint32_t colour) {
    if (device) device->setRenderState(platform::RenderState::FogColor, colour);
}

void View::releaseGuiVolatiles() {
    if (!device) return;
    device->release(guiStateBlock_);
    device->release(textStateBlock_);
}

// ---- the pass ----

bool View::coveredFromAbove(float left, float top, float right, float bottom, int layer) const {
    for (int above = std::max(layer + 1, 0); above < static_cast<int>(drawLayers_.size()); ++above) {
        const GuiDrawLayer& queued = drawLayers_[static_cast<size_t>(above)];
        for (int i = 0; i < queued.count; ++i) {
            const GuiDrawCommand& c = queued.commands[static_cast<size_t>(i)];
            if (c.kind != GuiDrawKind::Rect || c.color == 0) continue;
            const float x1 = std::min(c.points[0].x, c.points[1].x), x2 = std::max(c.points[0].x, c.points[1].x);
            const float y1 = std::min(c.points[0].y, c.points[1].y), y2 = std::max(c.points[0].y, c.points[1].y);
            if (x1 < right && left < x2 && y1 < bottom && top < y2) return true;
        }
    }
    return false;
}

void View::renderGui() {
    Profiler& profiler = getProfiler();
    ++guiPasses_;
    wholeFrameUnderNextBox_ = false;
    // The frame's widgets have all been laid out: their regions are the drawn frame's now.
    if (recordingRegions_) {
        lastFrameRegions_.swap(frameRegions_);
        frameRegions_.clear();
        lastFrameImages_.clear();
        for (const GuiDrawLayer& layer : drawLayers_)
            for (int i = 0; i < layer.count; ++i) {
                const GuiDrawCommand& command = layer.commands[static_cast<size_t>(i)];
                if (command.kind == GuiDrawKind::Image && command.texture)
                    lastFrameImages_.push_back(command.texture->requestedPath);
            }
    }
    frameItems_.clear();
    profiler.beginSection(kSectionGui1);
    if (device) device->setRenderState(platform::RenderState::Lighting, 0);
    suspendFog();
    lastDrawKind = static_cast<int>(GuiDrawKind::None);
    // Scroll bars into their own layers, then the floating texts into layer 2, still in
    // the first section. The list is read afresh at every step: a bar's change callback
    // may unregister bars.
    for (size_t i = 0; i < scrollBars.size(); ++i) {
        drawLayer = scrollBars[i]->layer;
        scrollBars[i]->render();
    }
    // The bars' knobs and arrows belong to the frame being drawn.
    if (recordingRegions_) {
        lastFrameRegions_.insert(lastFrameRegions_.end(), frameRegions_.begin(), frameRegions_.end());
        frameRegions_.clear();
    }
    drawLayer = 2;
    renderFloatingTexts();
    profiler.endSection();

    profiler.beginSection(kSectionGui2);
    applyGuiTransform();
    // The live edit boxes, over everything the screen queued.
    if (!editBoxEntries.empty())
        for (EditBoxState& state : editBoxPool)
            if (!state.free && !state.frozen) renderEditBox(state);
    drawLayer = 2;
    executeDrawLayer(0);
    executeDrawLayer(1);
    executeDrawLayer(2);
    profiler.endSection();

    profiler.beginSection(kSectionEditBox);
    sweepEditBoxes();
    profiler.endSection();
    editBoxSequence = 0;
    sliderCounter = 0;

    profiler.beginSection(kSectionGui3);
    queueTooltip();
    executeDrawLayer(2);
    drawLayer = 0;
    drawRole = GuiDrawRole::Page;
    if (recordingRegions_) lastFrameItems_.swap(frameItems_);
    resumeFog();
    purgeTextTextures(500);
    profiler.endSection();
}

// The frame's tooltip on its opaque box: below what it explains (the control with its label,
// else the pointer), above it where the window ends first, inside the window when neither
// fits; then out of every part it keeps clear of, to that part's left, or below it where
// the window leaves no room to the left.
void View::queueTooltip() {
    const float w = safeSize(width()), h = safeSize(height());
    bool hasControl = false;
    guilayout::PixelRect control;
    if (!tooltip.empty()) {
        const float maxWidth = 280.0f * getFontScale() / w;
        const float tw = std::min(getTextWidth(tooltip, kTooltipFont), maxWidth);
        // Down to the tails of the last line, which hang below the font's line height: the
        // text is drawn into its box.
        const float th = getTextHeight(tooltip, kTooltipFont, tw) + getFontRowHeight(kTooltipFont) -
                         getFontHeight(kTooltipFont);
        const float padX = kTooltipPad / w, padY = kTooltipPad / h;
        float clearTop = static_cast<float>(mouseY) / h;
        float clearBottom = static_cast<float>(mouseY + kPointerPixels) / h;
        if (tooltipHasControl_) {
            hasControl = true;
            control = {tooltipControl_[0] * w, tooltipControl_[1] * h, tooltipControl_[2] * w, tooltipControl_[3] * h};
            clearTop = std::min(clearTop, tooltipControl_[1]);
            clearBottom = std::max(clearBottom, tooltipControl_[3]);
        }
        float y = clearBottom + 2 * padY;
        if (y + th + padY > 1.0f) y = clearTop - 2 * padY - th;
        if (y - padY < 0.0f) y = std::max(padY, 1.0f - th - padY);
        float x = static_cast<float>(mouseX) / w + padX;
        if (x + tw + padX > 1.0f) x = 1.0f - tw - padX;
        x = std::max(x, padX);
        for (const guilayout::PixelRect& part : tooltipClearOf_) {
            if (x - padX >= part.right || x + tw + padX <= part.left || y - padY >= part.bottom ||
                y + th + padY <= part.top)
                continue;
            if (part.left - tw - 3 * padX >= 0.0f) x = part.left - tw - 2 * padX;
            else y = std::min(part.bottom + 2 * padY, std::max(padY, 1.0f - th - padY));
        }
        drawRole = GuiDrawRole::Tooltip;
        drawRect(x - padX, y - padY, x + tw + padX, y + th + padY, kTooltipOutline, kTooltipFill);
        drawTextBox(x, y, x + tw, y + th, tooltip, kTooltipFont, 0xFFC8C8C8u);
    }
    tooltipHasControl_ = false;
    if (recordingRegions_) {
        lastHasTooltipControl_ = hasControl;
        lastTooltipControl_ = control;
        lastTooltipClearOf_.clear();
        for (const guilayout::PixelRect& part : tooltipClearOf_)
            lastTooltipClearOf_.push_back({part.left * w, part.top * h, part.right * w, part.bottom * h});
    }
    tooltipClearOf_.clear();
    tooltip.clear();
}

void View::applyGuiTransform() {
    if (!device) return;
    using platform::SamplerState;
    using platform::TextureAddress;
    const float w = safeSize(width()), h = safeSize(height());
    device->setSamplerState(0, SamplerState::AddressU, platform::rs(TextureAddress::Clamp));
    device->setSamplerState(0, SamplerState::AddressV, platform::rs(TextureAddress::Clamp));
    // The window's exact middle: halves cut to whole pixels put every GUI pixel half a pixel
    // off on a side of odd length (a borderless window over an odd work area), where each
    // texel of a text or picture drawn pixel for pixel then blends with its neighbour.
    device->setTransform(platform::TransformKind::World, vmath::translation(-w * 0.5f, -h * 0.5f, 0.0f));
    device->setTransform(platform::TransformKind::View, vmath::identity());
    device->setTransform(platform::TransformKind::Projection, vmath::scaling(2.0f / w, 2.0f / h, 0.1f));
    device->setRenderState(platform::RenderState::ZEnable, 0);
    device->setRenderState(platform::RenderState::ZWriteEnable, 0);
}

void View::executeDrawLayer(int layerIndex) {
    if (layerIndex < 0 || layerIndex > 2) return;
    GuiDrawLayer& layer = drawLayers_[static_cast<size_t>(layerIndex)];
    if (layer.count == 0) return;
    Profiler& profiler = getProfiler();
    for (int i = 0; i < layer.count; ++i) {
        const GuiDrawCommand& command = layer.commands[static_cast<size_t>(i)];
        if (recordingRegions_) frameItems_.push_back({command, layerIndex});
        switch (command.kind) {
        case GuiDrawKind::Image:
            profiler.beginSection(kSectionImage);
            renderImage(command);
            profiler.endSection();
            break;
        case GuiDrawKind::Vertices:
            profiler.beginSection(kSectionImage);
            renderVertices(command);
            profiler.endSection();
            break;
        case GuiDrawKind::Triangle:
            profiler.beginSection(kSectionImage);
            renderTriangle(command);
            profiler.endSection();
            break;
        case GuiDrawKind::Rect:
            profiler.beginSection(kSectionRect);
            renderRect(command);
            profiler.endSection();
            break;
        case GuiDrawKind::Text:
            profiler.beginSection(kSectionText);
            renderTextSingle(command);
            profiler.endSection();
            break;
        case GuiDrawKind::Line:
            profiler.beginSection(kSectionLine);
            renderLine(command);
            profiler.endSection();
            break;
        case GuiDrawKind::Circle:
            profiler.beginSection(kSectionCircle);
            renderCircle(command);
            profiler.endSection();
            break;
        default:
            break;
        }
        lastDrawKind = static_cast<int>(command.kind);
    }
    layer.count = 0;
}

// ---- renderers ----

namespace {

// The pixel of a point given as screen fractions (y down): x right, y up from the bottom.
GuiColorVertex colourVertex(float x, float y, float w, float h, uint32_t colour) {
    GuiColorVertex v;
    v.x = static_cast<float>(static_cast<int>(x * w));
    v.y = static_cast<float>(static_cast<int>((1.0f - y) * h));
    v.colour = colour;
    return v;
}

void setColours(GuiColorVertex* vertices, int count, uint32_t colour) {
    for (int i = 0; i < count; ++i) vertices[i].colour = colour;
}

} // namespace

// A rectangle holds the pixels its clicks answer (viewpixels::pixelSpan): the fill's edges
// lie half a pixel outside the first and last pixel centres of each side, so no
// rasteriser's tie rule decides an edge pixel, and the outline runs through the centres of
// the outermost pixels.
void View::renderRect(const GuiDrawCommand& c) {
    if (!device) return;
    const viewpixels::PixelSpan across = viewpixels::pixelSpan(c.points[0].x, c.points[1].x, width());
    const viewpixels::PixelSpan down = viewpixels::pixelSpan(c.points[0].y, c.points[1].y, height());
    if (across.last < across.first || down.last < down.first) return;
    if (!guiCall(device->setFVF(kColorFvf), __LINE__, false)) return;
    if (!guiCall(device->setTexture(0, {}), __LINE__, false)) return;
    setColorBlendStates(*device);
    // Vertices y up from the bottom, where row r's centre lies at H - r.
    const float h = safeSize(height());
    const auto corners = [this](float left, float top, float right, float bottom, uint32_t colour) {
        const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
        for (int i = 0; i < 4; ++i) colorVertices_[i] = {xs[i], ys[i], 0.0f, colour};
        colorVertices_[4] = colorVertices_[0];
    };
    const float firstX = static_cast<float>(across.first), lastX = static_cast<float>(across.last);
    const float firstY = h - static_cast<float>(down.first), lastY = h - static_cast<float>(down.last);
    if (c.color != 0) {
        corners(firstX - 0.5f, firstY + 0.5f, lastX + 0.5f, lastY - 0.5f, c.color);
        if (!guiCall(device->drawIndexedPrimitiveUP(platform::PrimitiveType::TriangleList, 0, 4, 2, indices_,
                                                    platform::IndexFormat::Index16, colorVertices_,
                                                    sizeof(GuiColorVertex)),
                     __LINE__, true))
            return;
    }
    if (c.outlineColor != 0) {
        corners(firstX, firstY, lastX, lastY, c.outlineColor);
        guiCall(device->drawPrimitiveUP(platform::PrimitiveType::LineStrip, 4, colorVertices_, sizeof(GuiColorVertex)),
                __LINE__, true);
    }
}

void View::renderTriangle(const GuiDrawCommand& c) {
    if (!device) return;
    const float w = safeSize(width()), h = safeSize(height());
    for (int i = 0; i < 3; ++i) colorVertices_[i] = colourVertex(c.points[i].x, c.points[i].y, w, h, c.color);
    colorVertices_[3] = colorVertices_[0];
    if (!guiCall(device->setFVF(kColorFvf), __LINE__, false)) return;
    if (!guiCall(device->setTexture(0, {}), __LINE__, false)) return;
    setColorBlendStates(*device);
    if (c.color != 0) {
        if (!guiCall(device->drawIndexedPrimitiveUP(platform::PrimitiveType::TriangleList, 0, 3, 1, indices_,
                                                    platform::IndexFormat::Index16, colorVertices_,
                                                    sizeof(GuiColorVertex)),
                     __LINE__, true))
            return;
    }
    if (c.outlineColor != 0) {
        setColours(colorVertices_, 4, c.outlineColor);
        guiCall(device->drawPrimitiveUP(platform::PrimitiveType::LineStrip, 3, colorVertices_, sizeof(GuiColorVertex)),
                __LINE__, true);
    }
}

void View::renderLine(const GuiDrawCommand& c) {
    if (!device) return;
    const float w = safeSize(width()), h = safeSize(height());
    setGuiAlpha(1.0f);
    if (!guiCall(device->setFVF(kColorFvf), __LINE__, false)) return;
    if (!guiCall(device->setTexture(0, {}), __LINE__, false)) return;
    const float x0 = c.points[0].x, y0 = c.points[0].y, x1 = c.points[1].x, y1 = c.points[1].y;
    if (c.alpha <= 0.0f) {
        colorVertices_[0] = colourVertex(x0, y0, w, h, c.color);
        colorVertices_[1] = colourVertex(x1, y1, w, h, c.color);
        guiCall(device->drawPrimitiveUP(platform::PrimitiveType::LineList, 1, colorVertices_, sizeof(GuiColorVertex)),
                __LINE__, true);
        return;
    }
    // The quad's half-width vector at right angles to the line, corrected for the aspect so
    // that the thickness is the same in both directions.
    const float aspect = w / h;
    float dy = aspect * (x0 - x1);
    float dx = -(y0 - y1) / aspect;
    setVectorLength(dy, dx, c.alpha);
    colorVertices_[0] = colourVertex(x0 + dx, y0 + dy, w, h, c.color);
    colorVertices_[1] = colourVertex(x1 + dx, y1 + dy, w, h, c.color);
    colorVertices_[2] = colourVertex(x1 - dx, y1 - dy, w, h, c.color);
    colorVertices_[3] = colourVertex(x0 - dx, y0 - dy, w, h, c.color);
    guiCall(device->drawIndexedPrimitiveUP(platform::PrimitiveType::TriangleList, 0, 4, 2, indices_,
                                           platform::IndexFormat::Index16, colorVertices_, sizeof(GuiColorVertex)),
            __LINE__, true);
}

void View::renderCircle(const GuiDrawCommand& c) {
    if (!device) return;
    const float w = safeSize(width()), h = safeSize(height());
    setGuiAlpha(1.0f);
    if (!guiCall(device->setFVF(kColorFvf), __LINE__, false)) return;
    if (!guiCall(device->setTexture(0, {}), __LINE__, false)) return;
    const float aspect = w / h;
    const float r = c.points[1].x;
    for (int i = 0; i < 25; ++i) {
        const float angle = static_cast<float>(i) * 0.2617993950843811f;
        GuiColorVertex& v = circleVertices_[i];
        v.x = static_cast<float>(static_cast<int>((std::cos(angle) * r + c.points[0].x) * w));
        v.y = static_cast<float>(static_cast<int>((aspect * std::sin(angle) * r + (1.0f - c.points[0].y)) * h));
        v.z = 0.0f;
        v.colour = c.color;
    }
    guiCall(device->drawPrimitiveUP(platform::PrimitiveType::LineStrip, 24, circleVertices_, sizeof(GuiColorVertex)),
            __LINE__, true);
}

void View::renderImage(const GuiDrawCommand& c) {
    if (!device) return;
    if (!c.texture) {
        imageAlphaMode = -1;
        return;
    }
    const float w = safeSize(width()), h = safeSize(height());
    const platform::TextureHandle texture = c.texture->getD3DTexture(false);
    const float us[4] = {0.0f, c.uExtent, 0.0f, c.uExtent};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        GuiVertex& v = imageVertices_[i];
        v.x = c.points[i].x * w;
        v.y = c.points[i].y * h;
        if (c.pixelSnap) {
            v.x = static_cast<float>(static_cast<int>(v.x)) + 0.5f;
            v.y = static_cast<float>(static_cast<int>(v.y)) + 0.5f;
        }
        v.z = 0.0f;
        v.colour = c.color;
        v.u = us[i];
        v.v = vs[i];
    }
    if (!guiCall(device->setFVF(kTexturedFvf), __LINE__, false)) return;
    const platform::TextureHandle second =
        texture && c.secondTexture ? c.secondTexture->getD3DTexture(false) : platform::TextureHandle{};
    if (second) {
        // Darken by the second picture, then add the first one over it.
        setDarkenBlendStates(*device);
        if (!guiCall(device->setTexture(0, second), __LINE__, false)) return;
        if (!guiCall(device->drawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, imageVertices_,
                                             sizeof(GuiVertex)),
                     __LINE__, true))
            return;
        setScreenBlendStates(*device);
        if (!guiCall(device->setTexture(0, texture), __LINE__, false)) return;
        guiCall(device->drawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, imageVertices_, sizeof(GuiVertex)),
                __LINE__, true);
        imageAlphaMode = 1;
        return;
    }
    if (lastDrawKind != static_cast<int>(GuiDrawKind::Image)) imageAlphaMode = -1;
    if (c.alpha < 1.0f) {
        setGuiAlpha(c.alpha);
        imageAlphaMode = 0;
    } else {
        if (imageAlphaMode != 2) setGuiAlpha(1.0f);
        imageAlphaMode = 2;
    }
    // A picture that failed to load is drawn as an untextured quad in its tint.
    if (!guiCall(device->setTexture(0, texture), __LINE__, false)) return;
    guiCall(device->drawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, imageVertices_, sizeof(GuiVertex)),
            __LINE__, true);
}

void View::renderVertices(const GuiDrawCommand& c) {
    if (!device) return;
    const platform::TextureHandle texture = c.texture ? c.texture->getD3DTexture(false) : platform::TextureHandle{};
    if (!guiCall(device->setTexture(0, texture), __LINE__, false)) return;
    setGuiAlpha(1.0f);
    if (!guiCall(device->setFVF(kTexturedFvf), __LINE__, false)) return;
    guiCall(device->drawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, c.vertices, sizeof(GuiVertex)), __LINE__,
            true);
}
