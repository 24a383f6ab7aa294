// The immediate-mode widgets and the plain drawing calls they are built from. A widget is
// a View call made every frame while a screen is laid out: it tests the mouse against its
// rectangle at once, queues its drawing into the current draw layer and answers what
// happened in this frame. Nothing survives the frame but the active slider's number (and
// the edit boxes, ViewEditBox.cpp). Clicks are not consumed: every widget of the frame
// sees the same click; code that must hide one clears the mouse buttons. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/MathHelpers.h"
#include "platform/Clock.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/ViewPixels.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace {

using viewpixels::kHalfPi;
using viewpixels::kWhite;
using viewpixels::safeSize;

// Opaque black, used for the button outlines and the menu text's shadow.
constexpr uint32_t kBlack = 0xFF000000u;
// The most parts one frame's tooltip keeps clear of (the minimap and its buttons take one).
constexpr size_t kMostTooltipClearParts = 4;

// Null means the platform clock; setGuiTickSourceForTests puts a replacement here, and passing
// null again restores the clock.
uint32_t (*tickSource)() = nullptr;

// An empty sound name falls back to the widget's default, so each widget has a click sound even
// when the caller passes none.
void playClick(const std::string& sound, const char* fallback) {
    getSoundEngine().playSound(sound.empty() ? std::string(fallback) : sound, false, 1.0f, 1.0f);
}

} // namespace

uint32_t guiTickCount() { return tickSource ? tickSource() : platform::tickCount(); }
void setGuiTickSourceForTests(uint32_t (*source)()) { tickSource = source; }

// ---- plain drawing ----

void View::drawImage(float x, float y, LoadedTexture* texture, bool centred, float scale, float angle) {
    // Draws nothing for a null texture or one whose device texture is not there, so callers may
    // pass textures that failed to load.
    if (!texture || !texture->getD3DTexture(false)) return;
    const float W = safeSize(width()), H = safeSize(height());
    const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
    // The image's size as fractions of the screen: a 64-pixel-wide texture at scale 1 on a
    // 1280-wide screen gives m = 0.05.
    const float m = scale * w / W, v = scale * h / H;
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Image;
    command.texture = texture;
    command.color = kWhite;
    command.alpha = 1.0f;
    command.uExtent = 1.0f;
    command.pixelSnap = true;
    command.font = 0;
    // The exact comparison sends only an unrotated image down the pixel-snapped, axis-aligned
    // path.
    if (angle == 0.0f) {
        // `o` is measured from the bottom (1 - y); centring moves the left edge left by half the
        // width and the top up by half the height. The points run top-left, top-right,
        // bottom-left, bottom-right.
        float left = x, o = 1.0f - y;
        if (centred) {
            left -= m / 2;
            o += v / 2;
        }
        command.points[0] = {left, o};
        command.points[1] = {left + m, o};
        command.points[2] = {left, o - v};
        command.points[3] = {left + m, o - v};
    } else {
        // A rotated image is always centred on (x, y), whatever `centred` says. Its half extents
        // `u` and `t` are rotated in pixels and only then divided by the screen size, so the image
        // keeps its shape on a screen that is not square.
        const float o = 1.0f - y;
        const float u = scale * w * 0.5f, t = scale * h * 0.5f;
        const float theta = -angle - kHalfPi;
        const float c = std::cos(theta), s = std::sin(theta);
        command.points[0] = {x + (-t * c + u * s) / W, o + (-u * c - t * s) / H};
        command.points[1] = {x + (-t * c - u * s) / W, o + (u * c - t * s) / H};
        command.points[2] = {x + (t * c + u * s) / W, o + (t * s - u * c) / H};
        command.points[3] = {x + (t * c - u * s) / W, o + (u * c + t * s) / H};
    }
    addDrawCommand(command);
}

// The four vertices are copied into the command as given; nothing is checked or converted here.
void View::drawQuad(LoadedTexture* texture, const GuiVertex vertices[4]) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Vertices;
    command.texture = texture;
    for (int i = 0; i < 4; ++i) command.vertices[i] = vertices[i];
    addDrawCommand(command);
}

// The command has no field for a radius, so it rides in points[1].x.
void View::drawCircle(float x, float y, float radius, uint32_t colour) {
    GuiDrawCommand command;
    command.kind = GuiDrawKind::Circle;
    command.points[0] = {x, y};
    command.points[1] = {radius, 0.0f};
    command.color = colour;
    addDrawCommand(command);
}

void View::drawTextLeft(float x, float y, const std::string& text, int font, uint32_t colour) {
    // A shorthand for drawText with the flags false and true and a last argument of 0.
    drawText(x, y, text, font, false, true, colour, 0);
}

void View::setTooltip(const std::string& text) {
    // A tooltip set this way has no control rectangle to keep clear of; the overload below sets
    // one.
    tooltip = expandTextMacros(text, nullptr);
    tooltipHasControl_ = false;
}

void View::setTooltip(const std::string& text, float x1, float y1, float x2, float y2) {
    setTooltip(text);
    tooltipHasControl_ = true;
    // The corners may come in any order; the stored rectangle is normalised.
    tooltipControl_[0] = std::min(x1, x2);
    tooltipControl_[1] = std::min(y1, y2);
    tooltipControl_[2] = std::max(x1, x2);
    tooltipControl_[3] = std::max(y1, y2);
}

void View::keepTooltipClearOf(float x1, float y1, float x2, float y2) {
    // Called every frame. An exactly equal rectangle is kept once; beyond four parts the oldest is
    // dropped, so a fifth distinct part evicts the first.
    const guilayout::PixelRect part{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // Asked once a frame; a frame that ends without its GUI pass must not pile them up.
    for (const guilayout::PixelRect& kept : tooltipClearOf_)
        if (kept.left == part.left && kept.top == part.top && kept.right == part.right && kept.bottom == part.bottom)
            return;
    if (tooltipClearOf_.size() >= kMostTooltipClearParts) tooltipClearOf_.erase(tooltipClearOf_.begin());
    tooltipClearOf_.push_back(part);
}

float View::getImageWidth(LoadedTexture* texture) {
    // Answers the image's width as a fraction of the screen width, or 0 when the texture is
    // missing.
    if (!texture || !texture->getD3DTexture(false)) return 0.0f;
    return static_cast<float>(texture->width) / safeSize(width());
}

float View::getImageHeight(LoadedTexture* texture) {
    // Answers the image's height as a fraction of the screen height, or 0 when the texture is
    // missing.
    if (!texture || !texture->getD3DTexture(false)) return 0.0f;
    return static_cast<float>(texture->height) / safeSize(height());
}

int64_t View::getTextureMemory() const {
    // The sum of byteCount over every non-null entry of the texture map.
    int64_t total = 0;
    for (const auto& [key, texture] : textures)
        if (texture) total += texture->byteCount;
    return total;
}

// ---- input tests ----

bool View::isMouseOverLine(float x1, float y1, float x2, float y2) const {
    // The mouse position as screen fractions, so 0.003 is about 3 pixels on a 1000-pixel-tall
    // screen.
    const vmath::Vector2 mouse{static_cast<float>(mouseX) / safeSize(width()),
                               static_cast<float>(mouseY) / safeSize(height())};
    return pointSegmentDistance(mouse, vmath::Vector2{x1, y1}, vmath::Vector2{x2, y2}) < 0.003f;
}

bool View::isLineClicked(float x1, float y1, float x2, float y2) const {
    // Fires on the left button's release, unless a scroll bar holds that press.
    return inputEnabled && leftReleased && !isPressHeldByScrollBar() && isMouseOverLine(x1, y1, x2, y2);
}

bool View::rectClicked(float x1, float y1, float x2, float y2, bool onRelease, bool doubleClickOnly,
                       const std::string& sound) {
    if (!inputEnabled) return false;
    // A double click ignores `onRelease` and the scroll bar's claim, and its default sound is
    // "floatclick" rather than "click".
    if (doubleClickOnly) {
        if (!doubleClick || !isMouseOver(x1, y1, x2, y2)) return false;
        playClick(sound, "floatclick");
        return true;
    }
    // A release that ends a scroll bar's press (a knob dragged past the track's end onto a
    // button) is the bar's.
    const bool edge = onRelease ? leftReleased && !isPressHeldByScrollBar() : leftPressed;
    if (!edge || !isMouseOver(x1, y1, x2, y2)) return false;
    playClick(sound, "click");
    return true;
}

// ---- clickable regions ----

void View::setRecordingClickRegions(bool on) {
    // Turning recording on or off clears both this frame's and the last frame's regions, so no
    // stale region survives the change.
    recordingRegions_ = on;
    frameRegions_.clear();
    lastFrameRegions_.clear();
    lastFrameImages_.clear();
}

void View::addClickRegion(const std::string& label, float x1, float y1, float x2, float y2) {
    const float W = safeSize(width()), H = safeSize(height());
    ClickRegion region;
    region.label = label;
    // The rectangle is stored in rounded pixels with its corners normalised: 0.25 on a 1280-wide
    // screen gives x1 = 320.
    region.x1 = static_cast<int>(std::lround(std::min(x1, x2) * W));
    region.y1 = static_cast<int>(std::lround(std::min(y1, y2) * H));
    region.x2 = static_cast<int>(std::lround(std::max(x1, x2) * W));
    region.y2 = static_cast<int>(std::lround(std::max(y1, y2) * H));
    // A screen that lays out thousands of cells must not grow this without end.
    if (frameRegions_.size() < 4096) frameRegions_.push_back(std::move(region));
}

// ---- widgets ----

bool View::checkbox(float x1, float y1, float x2, float y2, bool value, const std::string& tooltipText,
                    const std::string& label, int font, uint32_t colour) {
    const float W = safeSize(width()), H = safeSize(height());
    // The region is labelled with the label text, or with the tooltip text when there is no label.
    recordClickRegion(label.empty() ? tooltipText : label, x1, y1, x2, y2);
    const bool hovered = isMouseOver(x1, y1, x2, y2);
    if (hovered) {
        setCursor(0);
        if (!tooltipText.empty()) {
            // The tooltip keeps clear of the box and of the label beside it.
            const float labelHalf = label.empty() ? 0.0f : getFontHeight(font) / 2;
            const float middle = (y1 + y2) / 2;
            const float labelRight = label.empty() ? x2 : x2 + 4 / W + getTextWidth(label, font);
            setTooltip(tooltipText, x1, std::min(y1, middle - labelHalf), labelRight, std::max(y2, middle + labelHalf));
        }
        // `value` is a copy: a release while hovering flips it, and the caller must store what is
        // returned.
        if (inputEnabled && leftReleased && !isPressHeldByScrollBar()) {
            value = !value;
            playClick("", "click");
        }
    }
    // Two rectangles, the second inset by one pixel on each side, so the first shows as a frame
    // that turns white while the mouse is over the box.
    drawRect(x1, y1, x2, y2, 0, hovered ? kWhite : 0xFF17140Fu);
    drawRect(x1 + 1 / W, y1 + 1 / H, x2 - 1 / W, y2 - 1 / H, 0, 0xFF635849u);
    if (value) {
        // The check mark's texture is looked up on first use and then reused, falling back to the
        // default image.
        if (!checkboxTexture_) checkboxTexture_ = lookForTexture("ui/checkbox.png", true, "graphics/default.png");
        drawImage((x1 + x2) / 2, (y1 + y2) / 2, checkboxTexture_, true, 1.0f, 0.0f);
    }
    drawText(x2 + 4 / W, (y1 + y2) / 2, label, font, false, true, colour, 0);
    return value;
}

bool View::imageButton(float x1, float y1, float x2, float y2, LoadedTexture* image, LoadedTexture* hoverImage,
                       const std::string& tooltipText, bool pulse, bool onRelease) {
    if (recordingClickRegions())
        addClickRegion(!tooltipText.empty() ? tooltipText : image ? image->requestedPath : std::string(), x1, y1, x2, y2);
    const bool hovered = isMouseOver(x1, y1, x2, y2);
    if (hovered) {
        setCursor(0);
        if (!tooltipText.empty()) setTooltip(tooltipText, x1, y1, x2, y2);
    }
    // With a hover image, hovering swaps the picture. With `pulse` and no hover, the hover image
    // is blended over the picture with an alpha of (sin(5t)+1)/2, which cycles every 2π/5 ≈ 1.26
    // units of play time.
    if (hoverImage) {
        if (hovered) {
            drawImageRect(x1, y1, x2, y2, hoverImage, kWhite, 1.0f, nullptr, true);
        } else {
            drawImageRect(x1, y1, x2, y2, image, kWhite, 1.0f, nullptr, true);
            if (pulse) {
                const double t = getSinglePlayer().getPlayTime();
                const float alpha = static_cast<float>((std::sin(t * 5.0) + 1.0) * 0.5);
                drawImageRect(x1, y1, x2, y2, hoverImage, kWhite, alpha, nullptr, true);
            }
        }
    } else {
        drawImageRect(x1, y1, x2, y2, image, kWhite, 1.0f, nullptr, true);
        // Without a hover image, hovering draws a white outline over the picture instead.
        if (hovered) drawRect(x1, y1, x2, y2, kWhite, 0);
    }
    return rectClicked(x1, y1, x2, y2, onRelease, false, "click3");
}

bool View::iconButton(float x1, float y1, float x2, float y2, LoadedTexture* icon, uint32_t fill, bool onRelease,
                      const std::string& tooltipText) {
    if (recordingClickRegions())
        addClickRegion(!tooltipText.empty() ? tooltipText : icon ? icon->requestedPath : std::string(), x1, y1, x2, y2);
    const bool hovered = isMouseOver(x1, y1, x2, y2);
    if (hovered) {
        setCursor(0);
        if (!tooltipText.empty()) setTooltip(tooltipText, x1, y1, x2, y2);
    }
    drawRect(x1, y1, x2, y2, hovered ? kWhite : kBlack, fill);
    drawImage((x1 + x2) / 2, (y1 + y2) / 2, icon, true, 1.0f, 0.0f);
    // The empty sound falls back to "click".
    return rectClicked(x1, y1, x2, y2, onRelease, false, "");
}

bool View::textButton(float x1, float y1, float x2, float y2, const std::string& label, int font, bool onRelease,
                      uint32_t fill, bool centred, bool doubleClickOnly, uint32_t textColour,
                      const std::string& tooltipText, uint32_t outline) {
    recordClickRegion(label.empty() ? tooltipText : label, x1, y1, x2, y2);
    const bool hovered = isMouseOver(x1, y1, x2, y2);
    if (hovered) {
        setCursor(0);
        if (!tooltipText.empty()) setTooltip(tooltipText, x1, y1, x2, y2);
    }
    drawRect(x1, y1, x2, y2, hovered ? kWhite : outline, fill);
    // A centred label is drawn at the box's middle; otherwise it is wrapped inside the box, inset
    // by 0.005 across and 0.002 down.
    if (centred) {
        drawText((x1 + x2) / 2, (y1 + y2) / 2, label, font, true, true, textColour, 0);
    } else {
        drawTextBox(x1 + 0.005f, y1 + 0.002f, x2, y2, label, font, textColour);
    }
    return rectClicked(x1, y1, x2, y2, onRelease, doubleClickOnly, "");
}

bool View::textLink(float x1, float y1, float x2, const std::string& text, int font, bool onRelease, uint32_t colour,
                    uint32_t hoverColour, float* height) {
    // The link is as wide as its text but no wider than x2 - x1, and as tall as that text wrapped
    // at that width.
    const float w = std::min(getTextWidth(text, font), x2 - x1);
    const float h = getTextHeight(text, font, w);
    if (height) *height = h;
    recordClickRegion(text, x1, y1, x1 + w, y1 + h);
    // Hover and click test the whole span to x2, while the recorded region covers only the text: a
    // text 0.1 wide with x2 - x1 = 0.3 records 0.1 but reacts across 0.3.
    const bool hovered = isMouseOver(x1, y1, x2, y1 + h);
    if (hovered) setCursor(0);
    drawTextBox(x1, y1, x1 + w, y1 + h, text, font, hovered ? hoverColour : colour);
    return rectClicked(x1, y1, x2, y1 + h, onRelease, false, "");
}

bool View::menuButton(float x1, float y1, float x2, float y2, const std::string& label, int font, uint32_t colour,
                      uint32_t hoverColour, const std::string& sound, const std::string& tooltipText) {
    const float W = safeSize(width()), H = safeSize(height());
    const float labelWidth = getTextWidth(label, font);
    // A label wider than the box widens it evenly: a 0.1-wide box with a 0.16-wide label gains
    // 0.03 on each side.
    if (x2 - x1 < labelWidth) {
        const float extra = (labelWidth - (x2 - x1)) / 2;
        x1 -= extra;
        x2 += extra;
    }
    recordClickRegion(label, x1, y1, x2, y2);
    const bool hovered = isMouseOver(x1, y1, x2, y2);
    if (hovered) {
        setCursor(0);
        if (!tooltipText.empty()) setTooltip(tooltipText, x1, y1, x2, y2);
    }
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    {
        // The shadow is the same text in black, two pixels right and down, queued first under the
        // Shadow role so the label draws over it.
        DrawRoleScope shadow(*this, GuiDrawRole::Shadow);
        drawText(cx + 2 / W, cy + 2 / H, label, font, true, true, kBlack, 0);
    }
    drawText(cx, cy, label, font, true, true, hovered ? hoverColour : colour, 0);
    return rectClicked(x1, y1, x2, y2, true, false, sound);
}

bool View::slider(float& value, float x1, float y1, float x2, float y2, bool vertical, float minimum, float maximum,
                  bool quartic) {
    if (x1 >= x2 || y1 >= y2) return false;
    // A slider is identified only by how many slider calls came before it, so a drag stays with
    // whichever slider holds the same place in the call order.
    const int number = ++sliderCounter;
    const float W = safeSize(width()), H = safeSize(height());
    drawRect(x1, y1, x2, y2, 0, 0xFFB4B4B4u);
    // The knob's place runs from 0 to 1 and is 0 when the range is empty. With `quartic` it is the
    // fourth root: on 0..100, a value of 6.25 puts the knob halfway.
    float t = maximum != minimum ? (value - minimum) / (maximum - minimum) : 0.0f;
    if (quartic) t = std::sqrt(std::sqrt(std::max(t, 0.0f)));
    const float length = vertical ? y2 - y1 : x2 - x1;
    const float knob = std::clamp(t * length, 0.0f, length);
    if (vertical) {
        drawRect(x1, y1 + knob - 1 / H, x2, y1 + knob + 1 / H, 0, kWhite);
    } else {
        drawRect(x1 + knob - 1 / W, y1, x1 + knob + 1 / W, y2, 0, kWhite);
    }
    // Letting the button go frees every slider; a held slider keeps the mouse even after it leaves
    // the track.
    const bool held = isMouseDown();
    if (!held) activeSlider = -1;
    if (activeSlider != number && (!isMouseOver(x1, y1, x2, y2) || !held)) return false;
    activeSlider = number;
    const float mouse = vertical ? static_cast<float>(mouseY) / H : static_cast<float>(mouseX) / W;
    const float u = std::clamp((mouse - (vertical ? y1 : x1)) / length, 0.0f, 1.0f);
    // The inverse of the knob's mapping: u⁴ for quartic, so halfway gives 0.0625 of the range. The
    // clamp also holds when the minimum is above the maximum.
    value = minimum + (maximum - minimum) * (quartic ? u * u * u * u : u);
    value = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    return true;
}

bool View::floatSliderField(float x1, float y1, float x2, float y2, float& value, float minimum, float maximum,
                            bool quartic) {
    const float W = safeSize(width());
    const float entry = value;
    // The slider takes the width less 55 pixels; the edit box fills the last 53.
    slider(value, x1, y1, x2 - 55 / W, y2, false, minimum, maximum, quartic);
    char shown[64];
    // The box shows the value after the slider has moved it, to three decimals.
    std::snprintf(shown, sizeof shown, "%.3f", static_cast<double>(value));
    std::string typed = shown;
    if (textEdit(typed, nullptr, x2 - 53 / W, y1, x2, y2, shown, kBlack, false, false, 0, 0)) {
        // Anything that is not a number gives 0, and so do "inf" and "nan".
        const float typedValue = std::strtof(typed.c_str(), nullptr);
        // A typed number replaces the value unclamped, and may lie outside the slider's range.
        value = std::isfinite(typedValue) ? typedValue : 0.0f;
    }
    // Answers whether the slider or the edit box changed the value in this call.
    return value != entry;
}
