/*
 * Loads and owns the textures, minimap render resources and scroll bars of the in-game interface
 * for one player, and hands conversation and inventory actions on to the single-player session.
 * The constructor loads every GUI texture except the four Backward/Forward buttons, which
 * lookUpScreenTextButtons loads later on demand. The destructor undoes all of this, taking each
 * scroll bar out of the view before destroying it.
 */
#include "gui/FerrowsGUI.h"

#include <array>
#include <string>

#include "actor/Actor.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace ferrowsgui {
// Paths are listed in GuiTexture order, since each texture is found by using its enum value as an
// index here. A new texture must go in the same place as its enum entry.
constexpr auto kTexturePathList = std::to_array<const char*>({
    "gui/logbutton0.png", "gui/logbutton1.png",
    "gui/weaponsetbutton0.png", "gui/weaponsetbutton1.png",
    "gui/experience.png",
    "gui/healthfull.png", "gui/healthpoisoned.png", "gui/healthempty.png",
    "gui/inventorybutton0.png", "gui/inventorybutton1.png",
    "gui/mapbutton0.png", "gui/mapbutton1.png",
    "gui/newlevel0.png", "gui/newlevel1.png",
    "gui/arrowleft0.png", "gui/arrowleft1.png",
    "gui/arrowright0.png", "gui/arrowright1.png",
    "gui/exit0.png", "gui/exit1.png",
    "gui/takeall0.png", "gui/takeall1.png",
    "gui/quickslots.png",
    "gui/noncombat.png",
    "gui/inventoryback.png", "gui/shop.png", "gui/container.png", "gui/statsback.png",
    "gui/sminus0.png", "gui/sminus1.png", "gui/splus0.png", "gui/splus1.png",
    "gui/minimapplayer.png",
    "gui/food.png",
    "gui/dialogueback.png",
    "mainmap/back.jpg", "mainmap/circle1.png", "mainmap/circle2.png",
    "gui/menubutton0.png", "gui/menubutton1.png",
    "gui/inventorytab_general0.png", "gui/inventorytab_general1.png",
    "gui/inventorytab_paper0.png", "gui/inventorytab_paper1.png",
    "gui/inventorytab_crafting0.png", "gui/inventorytab_crafting1.png",
    "gui/inventorytab_skills0.png", "gui/inventorytab_skills1.png",
    "gui/inventorytab_stats0.png", "gui/inventorytab_stats1.png",
    "gui/inventorytab_talents0.png", "gui/inventorytab_talents1.png",
    "gui/waypoint0.png", "gui/waypoint1.png", "gui/waypoint2.png", "gui/waypoint3.png",
    "gui/backward0.png", "gui/backward1.png", "gui/forward0.png", "gui/forward1.png",
    "gui/inventorycoins.png", "gui/coin.png", "gui/mana.png",
    "gui/quest.png", "gui/questpassed.png",
    "gui/healthmeter.png", "gui/manameter.png", "gui/healthmeterpoisoned.png",
    "gui/inventoryslot0.png", "gui/inventoryslot1.png",
    "mainmap/areacomplete.png",
    "gui/sun.png", "gui/moon.png",
    "gui/minimapreveal.png", "gui/minimap.png", "gui/minimapalpha.png",
    "gui/inventoryflash.png",
});
// Catches an entry added to one side only, though not two entries that are swapped.
static_assert(kTexturePathList.size() == static_cast<size_t>(kGuiTextureCount), "one file per GuiTexture");
} // namespace ferrowsgui

const std::array<const char*, kGuiTextureCount> kGuiTexturePaths = ferrowsgui::kTexturePathList;

namespace ferrowsgui {
namespace {

// True for the four indices Backward0, Backward1, Forward0 and Forward1. These assume the enum
// keeps them next to each other.
bool isScreenTextButton(int32_t index) {
    return index >= static_cast<int32_t>(GuiTexture::Backward0) && index <= static_cast<int32_t>(GuiTexture::Forward1);
}

} // namespace
} // namespace ferrowsgui

FerrowsGUI::FerrowsGUI(View* view_, int32_t playerId_) : view(view_), playerId(playerId_) {
    // With no view, no texture is loaded and device stays unset. The destructor then releases no
    // minimap resources.
    if (!view) return;
    device = view->device;
    for (int32_t i = 0; i < kGuiTextureCount; ++i) {
        // These slots stay null until lookUpScreenTextButtons fills them.
        if (ferrowsgui::isScreenTextButton(i)) continue;
        textures_[static_cast<size_t>(i)] =
            view->lookForTexture(kGuiTexturePaths[static_cast<size_t>(i)], false, kGuiFallbackTexture);
    }
}

FerrowsGUI::~FerrowsGUI() {
    // The minimap resources came from the device, so they are released only when it is known.
    if (device) {
        if (minimapPicture) device->release(minimapPicture);
        if (minimapTarget) device->release(minimapTarget);
        if (minimapSource) device->release(minimapSource);
    }
    // The record only ever lends the target: it must not release it as well.
    minimapTargetRecord.texture = platform::TextureHandle{};
    for (std::unique_ptr<ScrollBar>* bar : {&tradeScrollBar, &questLogScrollBar}) {
        // The view is told first, so it does not keep a pointer to a bar that is about to be
        // destroyed.
        if (*bar && view) view->removeScrollBar(bar->get());
        bar->reset();
    }
    removeConversationScrollBar();
    for (LoadedTexture*& texture : textures_) {
        if (texture) texture->release();
        texture = nullptr;
    }
    // These textures are held outside textures_, so each is released on its own.
    for (LoadedTexture** held : {&portraitTexture, &screenTextPicture, &questLogBackground}) {
        if (*held) (*held)->release();
        *held = nullptr;
    }
}

Actor* FerrowsGUI::getPlayer() const {
    // Returns null when no world is current, so callers must check before they use the player.
    return currentWorld ? currentWorld->getActor(playerId) : nullptr;
}

void FerrowsGUI::lookUpScreenTextButtons() {
    if (!view) return;
    for (int32_t i = static_cast<int32_t>(GuiTexture::Backward0); i <= static_cast<int32_t>(GuiTexture::Forward1); ++i) {
        LoadedTexture*& slot = textures_[static_cast<size_t>(i)];
        // Only empty slots are filled, so repeated calls load nothing twice.
        if (!slot) slot = view->lookForTexture(kGuiTexturePaths[static_cast<size_t>(i)], false, kGuiFallbackTexture);
    }
}

void FerrowsGUI::endConversation() {
    portraitPath.clear();
    if (portraitTexture) portraitTexture->release();
    portraitTexture = nullptr;
    removeConversationScrollBar();
    // The local portrait and scroll bar are cleared before the session ends the conversation.
    getSinglePlayer().endConversation();
}

void FerrowsGUI::removeConversationScrollBar() {
    if (!conversationScrollBar) return;
    if (view) view->removeScrollBar(conversationScrollBar.get());
    conversationScrollBar.reset();
}

// The timer starts at zero for the new flash. A slot marked twice gets two entries.
void FerrowsGUI::markNewItem(int32_t slotIndex) { newItemFlashes.push_back(NewItemFlash{slotIndex, 0.0f}); }

// ---- the inventory window: the session keeps whether it is open ----

void FerrowsGUI::ToggleInventory() {
    SinglePlayer& session = getSinglePlayer();
    session.ToggleInventory();
    // The local flag is copied from the session after the toggle, so it follows the session's
    // state and is never flipped on its own.
    inventoryOpen = session.inventoryOpen != 0;
}
