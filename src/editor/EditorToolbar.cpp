// The toolbar row. For now its background, the Exit button (and Esc) and, during a multiple
// selection, the group buttons; the map commands and the other buttons come later.
#include <string>

#include "editor/Editor.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"

namespace {

constexpr uint32_t kToolbarFill = 0xFF323232u;
constexpr uint32_t kToolbarButtonFill = 0xFFB4B4B4u;
constexpr float kToolbarFirstButtonPixels = 5.0f;

} // namespace

bool Editor::runToolbar(float dt) {
    if (!view) return false;
    View& v = *view;
    const float w = static_cast<float>(v.width() > 0 ? v.width() : 1);
    const float h = static_cast<float>(v.height() > 0 ? v.height() : 1);
    v.drawRect(-0.001f, -0.001f, 1.001f, rowHeight, 0, kToolbarFill);

    // Buttons are squares of the row's height less 3 pixels, from y 1 pixel, 2 pixels apart.
    const float size = rowHeight * h - 3.0f;
    float x = kToolbarFirstButtonPixels;
    const auto button = [&](EditorIcon icon, const std::string& tooltip) {
        const bool clicked = v.iconButton(x / w, 1.0f / h, (x + size) / w, (1.0f + size) / h, icons[icon],
                                          kToolbarButtonFill, false, tooltip);
        x += size + 2.0f;
        return clicked;
    };

    bool exitAsked = button(kIconExit, "Exit");
    if (v.isKeyPressed(keys::kEscape)) {
        v.clearKey(keys::kEscape);
        exitAsked = true;
    }
    if (exitAsked && v.messageBox("Exit", "Exit editor and lose all changes?", false)) {
        // The engine stops the game and enters the title once this frame has returned.
        deselectAll();
        leaveRequest = EditorLeave::ToTitle;
        return true;
    }

    if (!multiSelection.empty()) showGroupButtons(x / w, dt);
    return false;
}
