// The windows around trading and stealing: the trading window the session shows while the
// player trades with a bot, the modal question how many items to sell, buy, move or drop
// (with the price), the coin display, and the modal question before the player takes an
// item that belongs to someone else.
//
// The two questions run loops of their own, as the View's message boxes do: each pass
// pumps the window, lays out and draws the box over the last scene, runs the feedback
// form, presents, closes the input frame and updates the sound engine; the world, its
// scripts and physics stand still until the player answers. A quit message ends the loop
// after its pass. Nothing survives a question but its answer: the quantity slider is made
// on the first pass and unregistered and deleted on leaving.
//
// Where the View's boxes answer at once (no window, dialogs off, a scripted view that does
// not run the boxes) the questions never wait either: they go through View::messageBox as
// a yes/no question, which logs them and answers no (or lets a test answer). A "yes" to
// the quantity question takes the quantity the dialog starts with, 1, and only when "OK"
// would be offered for it.
//
// Lengths are designed in px at font scale 1 (n x font scale over the screen's width or
// height). Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/ItemType.h"
#include "engine/Options.h"
#include "engine/Timer.h"
#include "frontend/FeedbackForm.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace tradedialogs {
namespace {

constexpr uint32_t kBoxFill = 0xFF1A0F04u;
constexpr uint32_t kBoxOutline = 0xFF685745u;
constexpr uint32_t kTitleColour = 0xFFA5A62Eu;
constexpr uint32_t kMessageColour = 0x80FFFFFFu;
constexpr uint32_t kButtonColour = 0xFFD6CDBCu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kPassClearColour = 0xFF008000u;
constexpr const char* kButtonSound = "click2";
constexpr int kTitleFont = 5;
constexpr int kMessageFont = kReadingFont;
constexpr int kDialogLayer = 2;
constexpr float kMargin = 10.0f;       // px
constexpr float kIconSize = 64.0f;     // px
constexpr float kSliderHeight = 24.0f; // px
constexpr float kMinColumnWidth = 0.2f; // of the screen's width

float screenWidth(const View& view) { return static_cast<float>(std::max(1, view.width())); }
float screenHeight(const View& view) { return static_cast<float>(std::max(1, view.height())); }

// A number shown without fraction (truncated toward zero); 0 for one that is not finite.
std::string wholeNumber(double value) {
    if (!std::isfinite(value)) return "0";
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(value, -9.0e15, 9.0e15))));
}

// "1 apple" or "3 apples".
std::string quantityText(const ItemType* itemType, int32_t quantity) {
    if (quantity == 1) return "1 " + (itemType ? itemType->visibleName : std::string());
    return std::to_string(quantity) + " " + (itemType ? itemType->visibleNamePlural : std::string());
}

// How many items at `unit` each the money pays for, at most `limit`.
int32_t affordable(double money, double unit, int32_t limit) {
    if (!(unit > 0.0)) return limit;
    const double count = money / unit;
    if (!(count >= 0.0)) return 0;  // no money, or not a number
    if (count >= static_cast<double>(limit)) return limit;
    return static_cast<int32_t>(count);
}

// Where the parts of a question box lie this pass (screen fractions).
struct DialogBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    float textLeft = 0, textRight = 0;
    float sliderTop = 0, sliderBottom = 0;
    float buttonTop = 0, buttonBottom = 0;
    float marginX = 0;
};

// Lays out the box centred on the screen and draws it with the icon, the title and the
// message; `messageHeight` is the tallest the message gets, so the box keeps its size
// while the quantity changes.
DialogBox drawDialogBox(View& view, LoadedTexture* icon, const std::string& title, const std::string& message,
                        float messageHeight, bool withSlider) {
    const float W = screenWidth(view), H = screenHeight(view), s = view.getFontScale();
    const float mx = kMargin * s / W, my = kMargin * s / H;
    const float iconW = kIconSize * s / W, iconH = kIconSize * s / H;
    const float columnW = std::max(kMinColumnWidth, view.getTextWidth(title, kTitleFont));
    const float line = view.getFontHeight(kTitleFont);
    const float sliderH = withSlider ? kSliderHeight * s / H + my : 0.0f;
    const float contentH = std::max(iconH, line + messageHeight + sliderH + my + line);
    DialogBox box;
    box.marginX = mx;
    const float boxW = mx + iconW + mx + columnW + mx;
    const float boxH = my + contentH + my;
    box.left = 0.5f - boxW / 2;
    box.right = box.left + boxW;
    box.top = 0.5f - boxH / 2;
    box.bottom = box.top + boxH;
    box.textLeft = box.left + mx + iconW + mx;
    box.textRight = box.textLeft + columnW;
    const float messageTop = box.top + my + line;
    box.sliderTop = messageTop + messageHeight + my;
    box.sliderBottom = box.sliderTop + kSliderHeight * s / H;
    box.buttonBottom = box.bottom - my;
    box.buttonTop = box.buttonBottom - line;

    view.drawRect(box.left, box.top, box.right, box.bottom, kBoxOutline, kBoxFill);
    if (icon) view.drawImageRect(box.left + mx, box.top + my, box.left + mx + iconW, box.top + my + iconH, icon, kWhite,
                                 1.0f, nullptr, true);
    view.drawText(box.textLeft, box.top + my, title, kTitleFont, false, false, kTitleColour, 0);
    view.drawTextBox(box.textLeft, messageTop, box.textRight, messageTop + messageHeight, message, kMessageFont,
                     kMessageColour);
    return box;
}

// A button of the box's row ending at `right`; its left edge goes to `left`.
bool dialogButton(View& view, const DialogBox& box, float right, const char* label, float& left) {
    left = right - view.getTextWidth(label, kTitleFont);
    return view.menuButton(left, box.buttonTop, right, box.buttonBottom, label, kTitleFont, kButtonColour, kWhite,
                           kButtonSound, "");
}

// The rest of a pass after the controls: the feedback form's turn, the last scene with the
// GUI over it, the cursor, the present, the input frame closed, and the sounds moved on
// (heard from the screen centre). The world does not advance.
void finishPass(View& view, float seconds) {
    runFeedbackForm(&view);
    if (view.device && !view.deviceLost) {
        view.device->clear({}, platform::ClearTarget | platform::ClearZBuffer, kPassClearColour, 1.0f, 0);
        view.device->beginScene();
        if (currentWorld && currentWorld->view == &view) view.renderScene(seconds);
        view.renderGui();
        view.applyCursor();
        view.device->endScene();
        view.device->present();
        ++view.framesPresented;
    } else {
        view.clearDrawLayers();
        view.tooltip.clear();
    }
    view.endInputFrame();
    getSoundEngine().update(seconds, view.getCenterWorldX(), view.getCenterWorldY());
}

} // namespace
} // namespace tradedialogs

namespace tradedialogs {
namespace {

// What the quantity question asks: the verb, the item, the price of one (when priced) and
// the most that may be chosen.
struct QuantityQuestion {
    std::string verb;
    ItemType* itemType = nullptr;
    bool priced = false;
    bool selling = false;
    float unit = 0.0f;
    double playerMoney = 0.0;
    int32_t largest = 0;
    std::string messageFor(int32_t quantity) const {
        std::string message = verb + " " + quantityText(itemType, quantity);
        if (priced) message += " for " + wholeNumber(static_cast<double>(quantity) * unit) + " gold pieces?";
        return message;
    }
    // OK is offered while the player can pay (a sale always).
    bool okOffered(int32_t quantity) const { return selling || playerMoney >= static_cast<double>(quantity) * unit; }
};

// The dialog's Cancel button (or Esc) and, where offered, its OK button (or Enter). True
// when one answered: `answer` is then 0 or the quantity.
bool answerQuantityButtons(View& view, const DialogBox& box, const QuantityQuestion& q, int32_t quantity,
                           int32_t& answer) {
    float cancelLeft = box.right;
    if (dialogButton(view, box, box.textRight, "Cancel", cancelLeft) || view.isKeyPressed(keys::kEscape)) {
        view.clearKeys();
        view.clearMouseButtons();
        answer = 0;
        return true;
    }
    if (!q.okOffered(quantity)) return false;
    float okLeft = cancelLeft;
    if (!(dialogButton(view, box, cancelLeft - 3 * box.marginX, "OK", okLeft) || view.isKeyPressed(keys::kEnter)))
        return false;
    view.clearKeys();
    view.clearMouseButtons();
    answer = quantity;
    return true;
}

// The question as a loop of its own until answered (a slider from 1 to the most when more
// than one may be chosen; the player's money beside a priced question). A closing window
// takes the quantity chosen so far.
int32_t runQuantityQuestion(FerrowsGUI& gui, View& view, const QuantityQuestion& q) {
    const bool withSlider = q.largest > 1;
    const float columnWidth = std::max(kMinColumnWidth, view.getTextWidth(q.verb, kTitleFont));
    const float messageHeight = std::max(view.getTextHeight(q.messageFor(1), kMessageFont, columnWidth),
                                         view.getTextHeight(q.messageFor(std::max(1, q.largest)), kMessageFont,
                                                            columnWidth));
    const int savedLayer = view.drawLayer;
    view.endInputFrame();
    Timer timer;
    timer.start();
    int32_t quantity = 1;
    int32_t answer = 0;
    std::unique_ptr<ScrollBar> slider;
    for (bool done = false; !done;) {
        const float seconds = static_cast<float>(timer.getDelta());
        const bool quit = !view.pumpMessages();
        view.drawLayer = kDialogLayer;
        if (slider) quantity = std::clamp(slider->getPosition(), 1, q.largest);
        const DialogBox box = drawDialogBox(view, q.itemType ? q.itemType->getIcon() : nullptr, q.verb,
                                            q.messageFor(quantity), messageHeight, withSlider);
        if (withSlider && !slider) {
            slider = std::make_unique<ScrollBar>(&view, true, 1, 1, 1, q.largest, box.textLeft, box.sliderTop,
                                                 box.textRight, box.sliderBottom, nullptr);
            view.addScrollBar(slider.get(), kDialogLayer);
        }
        if (q.priced) gui.drawCoins(q.playerMoney, box.right, box.top);
        done = answerQuantityButtons(view, box, q, quantity, answer);
        finishPass(view, seconds);
        if (quit && !done) {
            // The window is closing: the quantity chosen so far stands.
            answer = quantity;
            done = true;
        }
    }
    if (slider) view.removeScrollBar(slider.get());
    slider.reset();
    view.clearKeys();
    view.clearMouseButtons();
    view.drawLayer = savedLayer;
    return answer;
}

} // namespace
} // namespace tradedialogs

int32_t FerrowsGUI::askTradeQuantity(const Actor* other, const std::string& verb, const InventorySlot& slot,
                                     bool selling, bool free) {
    using namespace tradedialogs;
    if (!view || slot.count <= 0) return 0;
    const Actor* player = getPlayer();
    QuantityQuestion q;
    q.verb = verb;
    q.itemType = InfoHandler::getItemType(slot.itemTypeId);
    q.selling = selling;
    q.priced = !free && other;
    if (q.priced) q.unit = selling ? getSellPrice(slot.itemTypeId, *other) : getBuyPrice(slot.itemTypeId, *other);
    q.playerMoney = player ? player->getVariable(VarMoney) : 0.0;
    q.largest = slot.count;
    if (q.priced) {
        const Actor* payer = selling ? other : player;
        q.largest = affordable(payer ? payer->getVariable(VarMoney) : 0.0, q.unit, q.largest);
    }
    if (view->boxesHeadless()) {
        const bool yes = view->messageBox(verb, q.messageFor(1), false);
        return yes && q.okOffered(1) ? 1 : 0;
    }
    return runQuantityQuestion(*this, *view, q);
}

bool FerrowsGUI::askSteal(const Actor& itemActor, const Actor& owner) {
    using namespace tradedialogs;
    if (!view) return false;
    ItemType* itemType = InfoHandler::getItemType(itemActor.itemTypeId);
    const std::string title = "Steal?";
    const std::string message = "Are you sure you want to steal " + quantityText(itemType, itemActor.itemCount) +
                                " from " + owner.getDisplayName(true) + "?";
    if (view->boxesHeadless()) return view->messageBox(title, message, false);

    const float messageHeight = view->getTextHeight(
        message, kMessageFont, std::max(kMinColumnWidth, view->getTextWidth(title, kTitleFont)));
    const int savedLayer = view->drawLayer;
    view->setCursor(0);
    view->endInputFrame();
    Timer timer;
    timer.start();
    bool answer = false;
    for (bool done = false; !done;) {
        const float seconds = static_cast<float>(timer.getDelta());
        const bool quit = !view->pumpMessages();
        view->drawLayer = kDialogLayer;
        const DialogBox box =
            drawDialogBox(*view, itemType ? itemType->getIcon() : nullptr, title, message, messageHeight, false);
        float noLeft = box.right;
        if (dialogButton(*view, box, box.textRight, "No", noLeft) || view->isKeyPressed(keys::kEscape)) {
            view->clearKeys();
            view->clearMouseButtons();
            answer = false;
            done = true;
        }
        float yesLeft = noLeft;
        if (!done &&
            (dialogButton(*view, box, noLeft - 3 * box.marginX, "Yes", yesLeft) || view->isKeyPressed(keys::kEnter))) {
            view->clearKeys();
            view->clearMouseButtons();
            answer = true;
            done = true;
        }
        finishPass(*view, seconds);
        if (quit && !done) {
            answer = false;
            done = true;
        }
    }
    view->clearKeys();
    view->clearMouseButtons();
    view->drawLayer = savedLayer;
    return answer;
}

void FerrowsGUI::drawCoins(double amount, float x, float y) {
    using namespace tradedialogs;
    if (!view) return;
    LoadedTexture* coins = texture(GuiTexture::InventoryCoins);
    const float s = view->getFontScale();
    const float w = view->getImageWidth(coins) * s;
    const float h = view->getImageHeight(coins) * s;
    view->drawImageRect(x - w, y - h, x, y, coins, kWhite, 1.0f, nullptr, true);
    view->drawText(x - 0.62f * w, y - 0.38f * h - view->getFontHeight(kTitleFont) / 2, wholeNumber(amount), kTitleFont,
                   true, false, kWhite, 0);
}

bool FerrowsGUI::renderLootWindow(float frameSeconds, int32_t partnerId) {
    if (view) {
        view->drawLayer = 0;
        const int inventoryKey = getOptions().keyBindings[static_cast<size_t>(kBindOpenInventory)];
        if (view->isKeyPressed(keys::kEscape) || view->isKeyPressed(inventoryKey)) {
            view->clearKey(keys::kEscape);
            view->clearKey(inventoryKey);
            closeTradeWindow();
            return false;
        }
    }
    removeConversationScrollBar();
    const SinglePlayer& session = getSinglePlayer();
    return renderInventory(session.tutorialItemType, partnerId, false, false, -1, frameSeconds, false, true, false);
}

void FerrowsGUI::closeTradeWindow() {
    if (tradeScrollBar) {
        if (view) view->removeScrollBar(tradeScrollBar.get());
        tradeScrollBar.reset();
    }
    getSinglePlayer().conversationPartner = -1;
}
