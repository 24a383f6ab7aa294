// The view's on-screen messages: kept in the order they arrived, each in the colour of its
// category; an equal message that is still listed only has its age restarted. The in-game
// GUI draws and ages them.
#include "graphics/View.h"

namespace {

// Categories 0..14; 6, 7 and anything outside the table are white.
uint32_t categoryColour(int category) {
    static constexpr uint32_t kColours[15] = {
        0xFF4C6EFFu, 0xFF00DEFFu, 0xFF8AFF00u, 0xFF00FFBAu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
        0xFFFF0000u, 0xFFFF00CCu, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF80u, 0xFFFFFFFFu, 0xFF00FFDEu,
    };
    return category >= 0 && category < 15 ? kColours[category] : 0xFFFFFFFFu;
}

} // namespace

void View::addTextMessage(const std::string& text, int category) {
    for (TextMessage& message : textMessages) {
        if (message.text == text) {
            message.age = 0.0f;
            return;
        }
    }
    textMessages.push_back(TextMessage{text, categoryColour(category), 0.0f});
}
