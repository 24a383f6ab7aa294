// The view's immediate-mode GUI: the frame's draw-command list, text metrics, the mouse
// and the camera projection the overlays use. The renderer draws the list later; until
// then the list is what the frame's GUI asked for.
#include <algorithm>
#include <cstddef>

#include "graphics/View.h"

namespace {

// Screen size as floats, never zero.
float safeSize(int pixels) {
    return pixels > 0 ? static_cast<float>(pixels) : 1.0f;
}

} // namespace

void View::drawRect(float x1, float y1, float x2, float y2, uint32_t fill, uint32_t outline) {
    GuiDrawCommand command;
    command.kind = GuiDrawCommand::Kind::Rect;
    command.layer = drawLayer_;
    command.x1 = x1, command.y1 = y1, command.x2 = x2, command.y2 = y2;
    command.colour = fill;
    command.outline = outline;
    drawCommands_.push_back(std::move(command));
}

void View::drawText(float x, float y, const std::string& text, int font, bool centreX, bool centreY, uint32_t colour,
                    bool background) {
    GuiDrawCommand command;
    command.kind = GuiDrawCommand::Kind::Text;
    command.layer = drawLayer_;
    command.x1 = x, command.y1 = y;
    command.text = text;
    command.font = font;
    command.centreX = centreX;
    command.centreY = centreY;
    command.colour = colour;
    command.background = background;
    drawCommands_.push_back(std::move(command));
}

void View::drawTextBox(float x1, float y1, float x2, float y2, const std::string& text, int font, uint32_t colour,
                       int option) {
    GuiDrawCommand command;
    command.kind = GuiDrawCommand::Kind::TextBox;
    command.layer = drawLayer_;
    command.x1 = x1, command.y1 = y1, command.x2 = x2, command.y2 = y2;
    command.text = text;
    command.font = font;
    command.colour = colour;
    command.option = option;
    drawCommands_.push_back(std::move(command));
}

void View::drawTriangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t fill, uint32_t outline) {
    GuiDrawCommand command;
    command.kind = GuiDrawCommand::Kind::Triangle;
    command.layer = drawLayer_;
    command.x1 = ax, command.y1 = ay, command.x2 = bx, command.y2 = by, command.x3 = cx, command.y3 = cy;
    command.colour = fill;
    command.outline = outline;
    drawCommands_.push_back(std::move(command));
}

void View::drawMeter(float x, float y, double fraction, LoadedTexture* fullImage, LoadedTexture* emptyImage,
                     float scale, const std::string& tooltip) {
    GuiDrawCommand command;
    command.kind = GuiDrawCommand::Kind::Meter;
    command.layer = drawLayer_;
    command.x1 = x, command.y1 = y;
    command.fraction = fraction;
    command.fullImage = fullImage;
    command.emptyImage = emptyImage;
    command.scale = scale;
    command.text = tooltip;
    drawCommands_.push_back(std::move(command));
}

float View::getTextWidth(const std::string& text, int font) const {
    (void)font;
    size_t longest = 0, current = 0;
    for (char c : text) {
        if (c == '\n') {
            current = 0;
            continue;
        }
        longest = std::max(longest, ++current);
    }
    return static_cast<float>(longest) * kGuiCharWidth * fontScale / safeSize(width());
}

float View::getTextHeight(const std::string& text, int font, float wrapWidth) const {
    (void)font;
    const float charWidth = kGuiCharWidth * fontScale / safeSize(width());
    size_t perLine = 0; // 0: no wrapping
    if (wrapWidth > 0.0f) perLine = std::max<size_t>(1, static_cast<size_t>(wrapWidth / charWidth + 1e-4f));
    size_t lines = 1, current = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if (perLine > 0 && current == perLine) {
            ++lines;
            current = 1;
        } else {
            ++current;
        }
    }
    return static_cast<float>(lines) * kGuiLineHeight * fontScale / safeSize(height());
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
