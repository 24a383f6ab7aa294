// What the inventory window's third panel adds when it shows another actor's items: a
// container opened by the session, or a trader while the player trades. Its header and
// the trader's karma line, the Take All and Close buttons, the trader's list (its order,
// its scroll bar beyond ten goods, the cells it shows), the trader's goods lying on the
// ground, the price marks of the cells, buying and selling by click and by drag, and the
// price-tuning aid for games started from the editor. The inventory window
// (InventoryWindow.cpp, InventoryDragDrop.cpp) builds the panels and calls these hooks.
//
// The trader's ground stock: at the start of a trading frame every item actor the trader
// owns is added to its inventory, so goods on its tables can be bought from the list; at
// the end of the frame (or when Close ends it) exactly those item actors are settled
// against what the trader still holds: an item actor keeps at most the trader's count of
// its type, that much is taken back out of the inventory, and an item actor of which the
// trader holds nothing any more was bought and leaves the world.
//
// The trader's slots are sorted every trading frame (goods first, no-stack slots after the
// others, dearer first) unless a price was just tuned; the sort is stable, so goods of one
// price keep their order. Lengths are designed in px at font scale 1; a few offsets are
// plain screen pixels. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/TextHelpers.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace otherpanel {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGold = 0xFFFFD100u;
// The trader's goods stand on the light parchment strips of the shop's picture: dark brown
// ink there, in the body font, where gold and white would fade into the paper.
constexpr uint32_t kGoodsInk = 0xFF3A2812u;
constexpr int kGoodsNameFont = 3;
constexpr uint32_t kNotAffordable = 0x46FF1E0Au;
constexpr int kHeaderFont = 5;
constexpr int kKarmaFont = 3;
constexpr int kLabelFont = 6;
constexpr float kButtonSize = 32.0f;      // px
constexpr float kScrollBarWidth = 20.0f;  // px
constexpr int32_t kListCells = 10;
constexpr int kKeypadPlus = 0x6B;
constexpr int kKeypadMinus = 0x6D;
constexpr float kSortDelayAfterTuning = 10.0f;  // seconds

float screenWidth(const View& view) { return static_cast<float>(std::max(1, view.width())); }
float screenHeight(const View& view) { return static_cast<float>(std::max(1, view.height())); }

std::string wholeNumber(double value) {
    if (!std::isfinite(value)) return "0";
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(value, -9.0e15, 9.0e15))));
}

double moneyOf(const Actor& actor) {
    const double money = actor.getVariable(VarMoney);
    return std::isfinite(money) ? money : 0.0;
}

bool listedInTradersList(const InventorySlot& slot) { return slot.count > 0 && slot.noDrop == 0; }

// "Karma: 50 (40% off!)": the player's karma and the share of the trader's margin it
// takes off (or puts on).
std::string karmaLine(const Actor& trader) {
    const ModConfig& mod = getModConfig();
    const double karma = getSinglePlayer().getGlobalFlag(mod.shopKarma);
    const Race* race = InfoHandler::getRace(trader.getRaceId(), true);
    const float profit = race ? race->merchantProfit : 1.0f;
    double share = mod.karmaShopEffect * karma;
    share = std::isnan(share) ? 0.0 : std::clamp(share, -1.0, 1.0);
    const double margin = 100.0 - std::trunc(profit * 100.0f);
    const double percent = std::trunc(margin * share);
    const long long n = std::isfinite(percent) ? static_cast<long long>(std::clamp(percent, -1.0e9, 1.0e9)) : 0;
    std::string text = mod.shopKarma + ": " + wholeNumber(karma);
    if (n >= 1) text += " (" + std::to_string(n) + "% off!)";
    if (n < 0) text += " (" + std::to_string(n) + "% extra!)";
    return text;
}

// The trader will buy the player's item: it costs something, may leave the player, and
// the trader can pay for one.
bool traderWillBuy(const InventorySlot& slot, const Actor& trader) {
    const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
    return itemType && itemType->cost >= 1 && itemType->droppable &&
           moneyOf(trader) >= getSellPrice(slot.itemTypeId, trader);
}

bool isPlayersPanel(const InventoryPanel& panel, int32_t playerId) {
    return panel.actorId == playerId && (panel.kind == PanelQuickBar || panel.kind == PanelBag);
}

// The sum of the prices of a list of item names (separated by ","), each bought from the
// trader (ingredients) or sold to it (results); an unknown name is reported.
double sumOfPrices(const std::string& list, bool buying, const Actor& trader, const ItemType& owner,
                   const char* listName) {
    std::vector<std::string> names;
    splitString(names, list, ",");
    double sum = 0.0;
    for (const std::string& raw : names) {
        const std::string name = trim(raw, " \t");
        if (name.empty()) continue;
        const int32_t id = InfoHandler::getItemTypeIdByName(name);
        if (id < 0) {
            view_showerror("Error: " + owner.name + " " + listName + ", item not found: " + name);
            continue;
        }
        sum += buying ? getBuyPrice(id, trader) : getSellPrice(id, trader);
    }
    return sum;
}

} // namespace
} // namespace otherpanel

namespace otherpanel {
namespace {

// The row of buttons at the panel's top right, above its first row of cells.
struct PanelButtons {
    float right = 0.0f;   // the panel's right edge
    float top = 0.0f, bottom = 0.0f;
    float width = 0.0f;   // one button
};

PanelButtons panelButtonsOf(const View& v, const InventoryPanel& panel) {
    const float W = screenWidth(v), H = screenHeight(v), s = v.getFontScale();
    PanelButtons buttons;
    buttons.right = panel.x + panel.width;
    buttons.bottom = panel.y + panel.offsetY - 0.05f * kButtonSize * s / H;
    buttons.top = buttons.bottom - kButtonSize * s / H;
    buttons.width = kButtonSize * s / W;
    return buttons;
}

// The other actor's name, ending before the panel's buttons on its line (and, for a
// trader, before its coins' amount), shortened when longer; while trading the karma line
// above it.
void drawOtherPanelHeader(FerrowsGUI& gui, View& v, const InventoryPanel& panel, Actor& other, bool trading,
                          bool ownerEquips) {
    const float W = screenWidth(v), H = screenHeight(v), s = v.getFontScale();
    const float buttonsLeft = panel.x + panel.width - (panel.kind == PanelContainer && !ownerEquips && other.hasAnyItem()
                                                           ? 2.5f
                                                           : 1.1f) * kButtonSize * s / W;
    // In the middle of the room above the first row of cells, clear of the frame's top edge;
    // where the header's line is taller than that room (a trader's panel) the name takes
    // the smaller font, whose line fits, so the frame's edge never runs through it. The
    // karma line keeps 21 pixels above it, or its own line's height.
    const float nameLeft = panel.x + 5 * s / W;
    const int nameFont = v.getFontHeight(kHeaderFont) <= panel.offsetY ? kHeaderFont : kKarmaFont;
    const float spare = panel.offsetY - v.getFontHeight(nameFont);
    const float nameTop = std::min(panel.y + std::max(0.0f, spare * 0.5f), panel.y + spare);
    float nameRight = buttonsLeft;
    if (panel.kind == PanelTrader) {
        // The trader's coins stand at the panel's top right (drawCoins, as the inventory
        // window places them), their amount centred over the coin picture's left part.
        const float coinsW = v.getImageWidth(gui.texture(GuiTexture::InventoryCoins)) * s;
        const float amountLeft = panel.x + panel.width + 7.0f * s / W - 0.62f * coinsW -
                                 v.getTextWidth(wholeNumber(moneyOf(other)), kHeaderFont) / 2;
        nameRight = std::min(nameRight, amountLeft);
    }
    v.drawText(nameLeft, nameTop, v.fitText(other.getDisplayName(true), nameFont, nameRight - nameLeft - 4 * s / W),
               nameFont, false, false, kWhite, 0);
    if (trading)
        v.drawText(panel.x + 5 * s / W, std::min(panel.y - 21 * s / H, nameTop - v.getFontHeight(kKarmaFont)),
                   karmaLine(other), kKarmaFont, false, false, kWhite, 0);
}

// A container's Take All button (or the pause-combat key): every stack that is no part of
// another moves into the player's inventory. True when it acted (the frame then ends).
bool takeAllButton(FerrowsGUI& gui, View& v, const PanelButtons& buttons, Actor& other, bool& over) {
    const int pauseKey = getOptions().keyBindings[static_cast<size_t>(kBindPauseCombat)];
    const float left = buttons.right - 2.5f * buttons.width;
    over |= v.isMouseOver(left, buttons.top, left + buttons.width, buttons.bottom);
    const std::string tooltip = "Take All (Quick key: " + getKeyName(pauseKey) + ")";
    if (!(v.imageButton(left, buttons.top, left + buttons.width, buttons.bottom, gui.texture(GuiTexture::TakeAll0),
                        gui.texture(GuiTexture::TakeAll1), tooltip, false, true) ||
          v.isKeyPressed(pauseKey)))
        return false;
    v.clearMouseButtons();
    v.clearKey(pauseKey);
    Actor* player = gui.getPlayer();
    for (int32_t i = 0; player && i < other.getInventorySize(); ++i) {
        const InventorySlot slot = other.inventory[static_cast<size_t>(i)];
        if (slot.count <= 0 || slot.linkedSlot >= 0) continue;
        ActorGiveItem(player, slot.itemTypeId, slot.count, -1, true, slot.noDrop != 0, -1, slot.amount, slot.value);
        // Looked up again: giving may have run scripts.
        if (i < other.getInventorySize()) {
            InventorySlot& source = other.inventory[static_cast<size_t>(i)];
            if (source.count > 0) other.removeItemsFromSlot(&source, source.count, source.amount);
        }
    }
    return true;
}

// The Close button: a trade gives the ground stock back and closes, a container closes.
// True when it acted (the frame then ends).
bool closeOtherPanelButton(FerrowsGUI& gui, View& v, const PanelButtons& buttons, Actor& other, bool tradeMode,
                           bool& over) {
    const float left = buttons.right - 1.1f * buttons.width;
    over |= v.isMouseOver(left, buttons.top, left + buttons.width, buttons.bottom);
    if (!v.imageButton(left, buttons.top, left + buttons.width, buttons.bottom, gui.texture(GuiTexture::Exit0),
                       gui.texture(GuiTexture::Exit1), "Close", false, true))
        return false;
    v.clearMouseButtons();
    if (tradeMode) {
        gui.settleGroundStock(other);
        gui.closeTradeWindow();
    } else {
        getSinglePlayer().closeContainer();
    }
    return true;
}

// The trader's scroll bar while more goods are listed than the list has cells (made, or
// its range brought up to date), else none; true while the mouse is over it.
bool updateTraderScrollBar(FerrowsGUI& gui, View& v, const InventoryPanel& panel, const Actor& trader) {
    const float W = screenWidth(v), H = screenHeight(v), s = v.getFontScale();
    const float right = panel.x + panel.width;
    int32_t visible = 0;
    for (const InventorySlot& slot : trader.inventory)
        if (listedInTradersList(slot)) ++visible;
    if (visible <= kListCells) {
        if (gui.tradeScrollBar) {
            v.removeScrollBar(gui.tradeScrollBar.get());
            gui.tradeScrollBar.reset();
        }
    } else if (!gui.tradeScrollBar) {
        const float top = panel.y + panel.offsetY + panel.cellGap / H;
        const float bottom = panel.y + panel.height - 5 * s / H;
        gui.tradeScrollBar = std::make_unique<ScrollBar>(&v, false, 0, kListCells, 0, visible - 1,
                                                         right - kScrollBarWidth * s / W, top, right, bottom, nullptr);
        v.addScrollBar(gui.tradeScrollBar.get(), v.drawLayer);
    } else {
        gui.tradeScrollBar->setRange(visible - 1, 0, gui.tradeScrollBar->getPosition(), kListCells);
    }
    return gui.tradeScrollBar && gui.tradeScrollBar->isHovered();
}

} // namespace
} // namespace otherpanel

bool FerrowsGUI::renderOtherPanelControls(const InventoryPanel& panel, bool tradeMode, bool ownerEquips,
                                          bool& frameEnded) {
    using namespace otherpanel;
    frameEnded = false;
    if (!view || !currentWorld) return false;
    if (panel.kind != PanelTrader && panel.kind != PanelContainer) return false;
    Actor* other = currentWorld->getActor(panel.actorId);
    if (!other) return false;
    View& v = *view;
    const bool trading = tradeMode && panel.kind == PanelTrader;
    drawOtherPanelHeader(*this, v, panel, *other, trading, ownerEquips);

    bool over = false;
    const PanelButtons buttons = panelButtonsOf(v, panel);
    if (panel.kind == PanelContainer && !ownerEquips && other->hasAnyItem() &&
        takeAllButton(*this, v, buttons, *other, over)) {
        frameEnded = true;
        return true;
    }
    if (closeOtherPanelButton(*this, v, buttons, *other, tradeMode, over)) {
        frameEnded = true;
        return true;
    }
    if (trading && updateTraderScrollBar(*this, v, panel, *other)) over = true;
    return over;
}

int32_t FerrowsGUI::traderSlotForCell(const Actor& trader, int32_t cellIndex) const {
    using namespace otherpanel;
    if (cellIndex < 0) return -1;
    int32_t skip = tradeScrollBar ? std::max(0, tradeScrollBar->getPosition()) : 0;
    const int32_t last = std::min(kFirstQuickSlot, trader.getInventorySize());
    int32_t wanted = cellIndex;
    for (int32_t i = 0; i < last; ++i) {
        if (!listedInTradersList(trader.inventory[static_cast<size_t>(i)])) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (wanted == 0) return i;
        --wanted;
    }
    return -1;
}

void FerrowsGUI::beginTradeFrame(Actor& trader, float frameSeconds) {
    groundStockIds.clear();
    if (World* world = currentWorld) {
        // The list of actors may grow while goods are given (scripts): by index.
        for (size_t i = 0; i < world->actors.size(); ++i) {
            const Actor* item = world->actors[i];
            if (!item || item->type != ActorItem || item->ownerId != trader.id || item->removeRequested) continue;
            if (item->itemCount <= 0) continue;
            groundStockIds.push_back(item->id);
            ActorGiveItem(&trader, item->itemTypeId, item->itemCount, -1, false, false, -1, item->itemAmount,
                          item->itemValue);
        }
    }
    if (tradeSortDelay > 0.0f) {
        tradeSortDelay -= frameSeconds;
        return;
    }
    // A stable insertion sort: the slots are nearly in order from the frame before.
    std::vector<InventorySlot>& slots = trader.inventory;
    for (size_t i = 1; i < slots.size(); ++i) {
        if (!compareTraderSlots(slots[i], slots[i - 1])) continue;
        InventorySlot moving = slots[i];
        size_t j = i;
        while (j > 0 && compareTraderSlots(moving, slots[j - 1])) {
            slots[j] = slots[j - 1];
            --j;
        }
        slots[j] = moving;
    }
    for (size_t i = 0; i < slots.size(); ++i) slots[i].slotIndex = static_cast<int32_t>(i);
}

void FerrowsGUI::settleGroundStock(Actor& trader) {
    const std::vector<int32_t> ids = std::move(groundStockIds);
    groundStockIds.clear();
    World* world = currentWorld;
    if (!world) return;
    for (int32_t id : ids) {
        Actor* item = world->getActor(id);
        if (!item || item->type != ActorItem || item->ownerId != trader.id) continue;
        const int32_t held = trader.countItems(item->itemTypeId);
        if (held <= 0) {
            item->markForRemoval();
            continue;
        }
        if (held < item->itemCount) {
            item->itemCount = held;
            world->setupItemActor(item);
        }
        const int32_t count = item->itemCount;
        trader.removeItemsOfType(item->itemTypeId, count, static_cast<double>(count));
    }
}

void FerrowsGUI::drawTradeCellMarks(const InventoryPanel& panel, int32_t slot, const CellRect& cell, bool hovered) {
    using namespace otherpanel;
    if (!view || !currentWorld) return;
    SinglePlayer& session = getSinglePlayer();
    Actor* trader = currentWorld->getActor(session.conversationPartner);
    Actor* owner = currentWorld->getActor(panel.actorId);
    Actor* player = getPlayer();
    if (!trader || !owner || !player) return;
    const InventorySlot* found = owner->getInventorySlot(slot);
    if (!found) return;
    ItemType* itemType = InfoHandler::getItemType(found->itemTypeId);
    if (!itemType) return;
    const float W = screenWidth(*view), H = screenHeight(*view), s = view->getFontScale();
    LoadedTexture* coin = texture(GuiTexture::Coin);

    if (isPlayersPanel(panel, playerId)) {
        const float price = getSellPrice(found->itemTypeId, *trader);
        if (itemType->cost >= 1 && moneyOf(*trader) < price)
            view->drawRect(cell.left, cell.top, cell.right, cell.bottom, kNotAffordable, 0);
        view->drawImage(cell.left, cell.top, coin, false, 0.5f * s, 0.0f);
        const float x = cell.left + view->getImageWidth(coin) * 0.5f * s;
        const std::string text = wholeNumber(price);
        {
            DrawRoleScope shadow(*view, GuiDrawRole::Shadow);
            view->drawText(x + 1 / W, cell.top + 1 / H, text, kLabelFont, false, false, kBlack, 0);
        }
        view->drawText(x, cell.top, text, kLabelFont, false, false, kGold, 0);
        return;
    }
    if (panel.kind != PanelTrader) return;

    const float price = getBuyPrice(found->itemTypeId, *trader);
    if (itemType->cost >= 1 && price > moneyOf(*player))
        view->drawRect(cell.left, cell.top, cell.right, cell.bottom, kNotAffordable, 0);
    const float x = cell.right + 6 / W;
    const float nameTop = cell.top + 4 / H;
    view->drawText(x, nameTop, itemType->visibleName, kGoodsNameFont, false, false, kGoodsInk, 0);
    const float coinTop = nameTop + view->getFontHeight(kGoodsNameFont);
    const float coinW = view->getImageWidth(coin) * s, coinH = view->getImageHeight(coin) * s;
    view->drawImage(x, coinTop, coin, false, s, 0.0f);

    const bool tuning = hovered && session.startedFromEditor;
    std::string label = wholeNumber(price);
    if (tuning) {
        label += " Change with +/-";
        const double ingredients = sumOfPrices(itemType->ingredientsForCostCheck, true, *trader, *itemType,
                                               "ingredientsForCostCheck");
        const double results =
            sumOfPrices(itemType->resultsForCostCheck, false, *trader, *itemType, "resultsForCostCheck");
        if (ingredients > 0.0 && results > 0.0)
            view->setTooltip("Ingredients cost: " + floatToString(static_cast<float>(ingredients)) +
                             " results cost: " + floatToString(static_cast<float>(results)) +
                             " percent: " + floatToString(static_cast<float>(results / ingredients)));
        int32_t newCost = itemType->cost;
        if (view->isKeyPressed(kKeypadPlus)) {
            view->clearKey(kKeypadPlus);
            if (newCost < INT32_MAX) ++newCost;
        } else if (view->isKeyPressed(kKeypadMinus)) {
            view->clearKey(kKeypadMinus);
            if (newCost >= 2) --newCost;
        }
        if (newCost != itemType->cost) {
            const std::string path = getModConfig().getModFilePath("script/items.ini");
            if (writeIniInt(path, itemType->sectionName, "cost", newCost)) {
                itemType->cost = newCost;
                tradeSortDelay = kSortDelayAfterTuning;
            } else {
                getGameLog().writeLine("Could not write the cost of " + itemType->sectionName + " to " + path);
            }
        }
    }
    view->drawText(x + coinW, coinTop + coinH / 2, label, kLabelFont, false, true, kGoodsInk, 0);
}

void FerrowsGUI::activateTradeCell(const InventoryPanel& panel, int32_t slot, Actor& trader) {
    using namespace otherpanel;
    Actor* player = getPlayer();
    if (!player) return;
    if (panel.kind == PanelTrader) {
        const InventorySlot* found = trader.getInventorySlot(slot);
        if (!found || moneyOf(*player) < getBuyPrice(found->itemTypeId, trader)) return;
        const InventorySlot offered = *found;
        buyItem(slot, askTradeQuantity(&trader, "Buy", offered, false, false), trader);
        return;
    }
    if (!isPlayersPanel(panel, playerId)) return;
    const InventorySlot* found = player->getInventorySlot(slot);
    if (!found || !traderWillBuy(*found, trader)) return;
    const InventorySlot offered = *found;
    sellItem(slot, askTradeQuantity(&trader, "Sell", offered, true, false), trader);
}

void FerrowsGUI::tradeDrop(const InventoryPanel& fromPanel, int32_t fromSlot, const InventoryPanel* toPanel,
                           int32_t toSlot, Actor& trader) {
    using namespace otherpanel;
    Actor* player = getPlayer();
    if (player && toPanel) {
        if (fromPanel.kind == PanelTrader && isPlayersPanel(*toPanel, playerId)) {
            if (const InventorySlot* found = trader.getInventorySlot(fromSlot)) {
                const InventorySlot offered = *found;
                buyItem(fromSlot, askTradeQuantity(&trader, "Buy", offered, false, false), trader, toSlot);
            }
        } else if (isPlayersPanel(fromPanel, playerId) && toPanel->kind == PanelTrader) {
            const InventorySlot* found = player->getInventorySlot(fromSlot);
            if (found && traderWillBuy(*found, trader)) {
                const InventorySlot offered = *found;
                sellItem(fromSlot, askTradeQuantity(&trader, "Sell", offered, true, false), trader);
            }
        }
    }
    dragSlot = -1;
}
