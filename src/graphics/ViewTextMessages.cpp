// The view's on-screen messages: kept in the order they arrived; an equal message that is
// still listed only has its age restarted. Drawing and ageing come with the HUD.
#include "graphics/View.h"

void View::addTextMessage(const std::string& text, int category) {
    for (TextMessage& message : textMessages) {
        if (message.text == text) {
            message.age = 0.0;
            return;
        }
    }
    textMessages.push_back(TextMessage{text, category, 0.0});
}
