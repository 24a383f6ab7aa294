// The info box: the tooltip of every game window and of the menu pages. It measures its
// body text in the reading font (at most 200 px wide, or the title's width when that is
// larger), places itself beside the point and keeps on the screen, and queues into draw
// layer 2 so that it lies over whatever the caller draws.
#include <algorithm>
#include <string>

#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"

namespace infobox {
namespace {

constexpr int kInfoBoxLayer = 2;
constexpr float kMaxBodyWidth = 200.0f;  // px
constexpr float kPad = 10.0f;            // px, both ways
constexpr float kRightMargin = 15.0f;    // px
// Opaque: the page under the box never shows through its text.
constexpr uint32_t kBoxFill = 0xff000000u;
constexpr uint32_t kBoxOutline = 0x80ffffffu;
constexpr uint32_t kTitleColour = 0xffa5a62eu;
// Solid: half of it on the opaque box would not be read.
constexpr uint32_t kWarningColour = 0xffff4040u;
constexpr uint32_t kTextColour = 0x80ffffffu;

// The box's content width: the body text's, at most 200 px, or the title's where wider.
float contentWidth(View& view, const std::string& shownTitle, const std::string& shownText, float pxW) {
    const float width = std::min(view.getTextWidth(shownText, kReadingFont), kMaxBodyWidth * pxW);
    return std::max(width, view.getTextWidth(shownTitle, kDisplayFont));
}

} // namespace
} // namespace infobox

void drawInfoBoxLeftOf(const std::string& title, const std::string& text, float right, float y,
                       const std::string& warning) {
    if (!theView) return;
    View& view = *theView;
    const float s = view.getFontScale();
    const float pxW = s / static_cast<float>(std::max(1, view.width()));
    const float pxH = s / static_cast<float>(std::max(1, view.height()));
    const float padX = infobox::kPad * pxW;
    const float w = infobox::contentWidth(view, expandTextMacros(title, nullptr), expandTextMacros(text, nullptr), pxW) +
                    padX;
    // The box reaches a pad left and right of its content; a pad more keeps it off the edge.
    drawInfoBox(title, text, std::max(padX, right - w - 2.0f * padX), y + infobox::kPad * pxH, true, warning);
}

void drawInfoBox(const std::string& title, const std::string& text, float x, float y, bool below,
                 const std::string& warning) {
    if (!theView) return;
    View& view = *theView;
    const std::string shownTitle = expandTextMacros(title, nullptr);
    const std::string shownText = expandTextMacros(text, nullptr);
    const float s = view.getFontScale();
    const float pxW = s / static_cast<float>(std::max(1, view.width()));
    const float pxH = s / static_cast<float>(std::max(1, view.height()));
    const float padX = infobox::kPad * pxW;
    const float padY = infobox::kPad * pxH;

    const float w = infobox::contentWidth(view, shownTitle, shownText, pxW) + padX;
    const float warningHeight = warning.empty() ? 0.0f : view.getTextHeight(warning, kReadingFont, w);
    // The body starts three pads below the title, or below the title's line where the
    // title's font is taller than that.
    const float titleGap = std::max(3.0f * padY, view.getFontHeight(kDisplayFont)) - 3.0f * padY;
    // The body's box reaches down to the tails of its last line (the letters' descenders
    // hang below the line height the font's metrics give): its text is drawn into the box.
    const float tails = view.getFontRowHeight(kReadingFont) - view.getFontHeight(kReadingFont);
    const float h = view.getTextHeight(shownText, kReadingFont, w) + tails + 2.0f * padY + warningHeight + titleGap;

    if (x + w > 1.0f - infobox::kRightMargin * pxW) x = 1.0f - w - infobox::kRightMargin * pxW;
    if (!below) y -= h + padY;
    y = std::max(y, padY);

    const int previousLayer = view.drawLayer;
    view.drawLayer = infobox::kInfoBoxLayer;
    DrawRoleScope tooltip(view, GuiDrawRole::Tooltip);
    view.drawRect(x - padX, y - padY, x + w + padX, y + h + padY, infobox::kBoxOutline, infobox::kBoxFill);
    view.drawText(x, y, shownTitle, kDisplayFont, false, false, infobox::kTitleColour, 0);
    float bodyY = y + 3.0f * padY + titleGap;
    if (!warning.empty()) {
        view.drawTextBox(x, bodyY, x + w, bodyY + warningHeight, warning, kReadingFont, infobox::kWarningColour);
        bodyY += warningHeight;
    }
    view.drawTextBox(x, bodyY, x + w, y + h + padY, shownText, kReadingFont, infobox::kTextColour);
    view.drawLayer = previousLayer;
}
