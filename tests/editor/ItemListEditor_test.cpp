// The inventory list and its item panel through the map maker's path: the list shown for
// an actor in editor frames on the windowless view, its buttons and icons clicked where the
// last frame drew them, the editor's undo run on what they changed; and the same panel
// without an editor, as the game's debug give-item picker shows it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/LayoutFaults.h"
#include "EditorInputFixture.h"
#include "actor/RecordSections.h"
#include "content/ItemType.h"
#include "editor/ItemListEditor.h"
#include "engine/ByteStream.h"

namespace editortest {
namespace {

constexpr float kItemListTop = 0.2f;
constexpr float kItemPanelTop = 0.3f;

InventorySlot itemListSlot(int32_t type, int32_t count, bool raceItem = false) {
    InventorySlot slot;
    slot.itemTypeId = type;
    slot.count = count;
    slot.amount = 1.0f;
    slot.noDrop = raceItem ? 1 : 0;
    return slot;
}

class ItemList : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        view_->setRecordingClickRegions(true);
        addNamedItemType(1, "sword").visibleName = "Sharp Sword";
        addNamedItemType(2, "axe").visibleName = "Old Axe";
        addNamedItemType(3, "key").visibleName = "Iron Key";
        placed(5, ActorObject, 0.0f, 0.0f);
        panel = [this](Editor& e) {
            // The script list around the list keeps the world's mouse off it.
            if (view_->mouseX < 300) e.pointerFree = false;
            float y = kItemListTop;
            showItemListEditor(*view_, panelOpen, category, withEditor ? &e : nullptr, y, kItemPanelTop,
                               world_->getActor(5), showList);
            endY = y;
        };
    }
    void TearDown() override {
        itemCategories.clear();
        EditorInput::TearDown();
    }

    Actor& actor() const { return *world_->getActor(5); }
    // The actor's slots, numbered as a loaded actor's are.
    void carry(std::vector<InventorySlot> slots) {
        for (size_t i = 0; i < slots.size(); ++i) slots[i].slotIndex = static_cast<int32_t>(i);
        actor().inventory = std::move(slots);
    }
    int32_t carried(int32_t type) const {
        int32_t n = 0;
        for (const InventorySlot& s : actor().inventory)
            if (s.itemTypeId == type && s.count > 0) n += s.count;
        return n;
    }
    std::vector<View::ClickRegion> regionsOf(const std::string& label) const {
        std::vector<View::ClickRegion> out;
        for (const View::ClickRegion& r : view_->lastFrameClickRegions())
            if (r.label == label) out.push_back(r);
        return out;
    }
    void clickOn(const std::string& label, size_t nth = 0) {
        const std::vector<View::ClickRegion> found = regionsOf(label);
        ASSERT_LT(nth, found.size()) << "no widget \"" << label << "\" #" << nth;
        click((found[nth].x1 + found[nth].x2) / 2, (found[nth].y1 + found[nth].y2) / 2);
    }
    std::vector<std::string> frameTexts() const {
        std::vector<std::string> out;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) out.push_back(item.command.text);
        return out;
    }
    // The inventory as an actor record stores it.
    std::vector<uint8_t> inventoryBytes() const {
        ByteStream out;
        actorrecord::encodeInventory(actor(), out);
        return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
    }
    int px(float fraction) const { return static_cast<int>(fraction * static_cast<float>(view_->width())); }

    uint8_t panelOpen = 0;
    int32_t category = 0;
    bool withEditor = true;
    bool showList = true;
    float endY = 0.0f;
};

TEST_F(ItemList, ListsTheActorsOwnStacksInTwoColumnsWithoutRaceItems) {
    carry({itemListSlot(2, 4, true), itemListSlot(1, 10), itemListSlot(3, 0), itemListSlot(2, 2),
           itemListSlot(3, 1)});
    step();
    const std::vector<View::ClickRegion> dels = regionsOf("del");
    ASSERT_EQ(dels.size(), 3u);
    // Two side by side, the third on the left of the next row, 20 pixels lower.
    EXPECT_EQ(dels[0].x1, 10);
    EXPECT_EQ(dels[1].x1, 150);
    EXPECT_EQ(dels[1].y1, dels[0].y1);
    EXPECT_EQ(dels[2].x1, 10);
    EXPECT_NEAR(dels[2].y1 - dels[0].y1, 20, 1);
    std::vector<std::string> stacks;
    for (const std::string& t : frameTexts())
        if (!t.empty() && t[0] == '(') stacks.push_back(t);
    EXPECT_EQ(stacks, (std::vector<std::string>{"(10) sword", "(2) axe", "(1) key"}));

    // A name too long for its column is cut.
    addNamedItemType(4, "a lantern whose name runs on far beyond its column");
    carry({itemListSlot(4, 5)});
    step();
    std::vector<std::string> cut;
    for (const std::string& t : frameTexts())
        if (t.rfind("(5) a lantern", 0) == 0) cut.push_back(t);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].substr(cut[0].size() - 3), "...");
    EXPECT_EQ(regionsOf("Add item").size(), 1u);

    // Race items alone list nothing; the list still ends below "Add item".
    carry({itemListSlot(2, 4, true)});
    step();
    EXPECT_TRUE(regionsOf("del").empty());
    EXPECT_EQ(regionsOf("Add item").size(), 1u);
    EXPECT_GT(endY, kItemListTop + 22.0f / static_cast<float>(view_->height()));
}

TEST_F(ItemList, DelEmptiesTheWholeStackInOneUndoStep) {
    carry({itemListSlot(1, 10), itemListSlot(2, 2)});
    step();
    const std::vector<uint8_t> before = inventoryBytes();
    clickOn("del");
    EXPECT_EQ(actor().inventory[0].count, 0);
    EXPECT_EQ(actor().inventory[0].itemTypeId, 1);
    EXPECT_EQ(actor().inventory[1].count, 2);
    step();
    EXPECT_EQ(regionsOf("del").size(), 1u);
    ASSERT_EQ(editor->undoRecords.size(), 1u);
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(inventoryBytes(), before);
}

TEST_F(ItemList, AddItemOpensThePanelAndBringsACategoryOutOfRangeBackToZero) {
    struct Case {
        const char* name;
        size_t categories;
        int32_t before, after;
    };
    const Case cases[] = {
        {"none defined", 0, 5, 0},  {"below 0", 2, -1, 0},   {"at the count", 2, 2, 0},
        {"in range stays", 2, 1, 1}, {"0 stays", 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemCategories.assign(c.categories, NamedIdList{});
        for (size_t i = 0; i < c.categories; ++i) itemCategories[i] = NamedIdList{"cat" + std::to_string(i), {1}};
        panelOpen = 0;
        category = c.before;
        step();
        clickOn("Add item");
        EXPECT_EQ(panelOpen, 1);
        EXPECT_EQ(category, c.after);
        // Without categories the panel shows no buttons and no icons.
        EXPECT_EQ(regionsOf("cat0").size(), c.categories > 0 ? 1u : 0u);
        EXPECT_EQ(regionsOf("Sharp Sword").size(), c.categories > 0 ? 1u : 0u);
    }
    EXPECT_TRUE(editor->undoRecords.empty());
}

TEST_F(ItemList, CategoryButtonsChooseTheIconsAndAnIconGivesOneItemInOneUndoStep) {
    itemCategories = {NamedIdList{"weapons", {1, 2}}, NamedIdList{"keys", {3, 3, 3, 3, 3, 3, 3, 3, 3}}};
    panelOpen = 1;
    step();
    EXPECT_EQ(regionsOf("Sharp Sword").size(), 1u);
    EXPECT_EQ(regionsOf("Old Axe").size(), 1u);
    EXPECT_TRUE(regionsOf("Iron Key").empty());

    clickOn("keys");
    step();
    EXPECT_EQ(category, 1);
    EXPECT_TRUE(regionsOf("Sharp Sword").empty());
    // Eight 32-pixel icons fill a row of the panel (0.2 of 1280 pixels); the ninth starts
    // the next row at its left edge.
    const std::vector<View::ClickRegion> keys = regionsOf("Iron Key");
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[0].x1, px(0.8f));
    EXPECT_EQ(keys[7].y1, keys[0].y1);
    EXPECT_EQ(keys[8].x1, px(0.8f));
    EXPECT_NEAR(keys[8].y1 - keys[0].y1, 32, 1);

    const std::vector<uint8_t> before = inventoryBytes();
    clickOn("Iron Key", 4);
    EXPECT_EQ(carried(3), 1);
    ASSERT_EQ(editor->undoRecords.size(), 1u);
    step();
    EXPECT_EQ(regionsOf("del").size(), 1u);  // the list shows the gift
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(inventoryBytes(), before);
}

TEST_F(ItemList, ARightClickClosesThePanelAndReachesNothingElse) {
    itemCategories = {NamedIdList{"weapons", {1}}};
    panelOpen = 1;
    editor->selectActor(&actor());
    step();
    // Anywhere, not only over the panel; the selection stays (the click was the panel's).
    click(kRestX, kRestY, 3);
    EXPECT_EQ(panelOpen, 0);
    EXPECT_TRUE(isSelected(&actor()));
    step();
    EXPECT_TRUE(regionsOf("Sharp Sword").empty());
}

TEST_F(ItemList, TheDebugPickerShowsThePanelAloneAndRecordsNoUndo) {
    itemCategories = {NamedIdList{"weapons", {1, 2}}};
    withEditor = false;
    showList = false;
    panelOpen = 1;
    carry({itemListSlot(2, 2)});
    step();
    EXPECT_TRUE(regionsOf("Add item").empty());
    EXPECT_TRUE(regionsOf("del").empty());
    EXPECT_EQ(endY, kItemListTop);
    clickOn("Old Axe");
    EXPECT_EQ(carried(2), 3);
    EXPECT_TRUE(editor->undoRecords.empty());
}


TEST_F(ItemList, TheListAndThePanelPassTheLayoutCheck) {
    carry({itemListSlot(1, 10), itemListSlot(2, 2), itemListSlot(3, 1)});
    step();
    clickOn("Add item");
    step();
    ASSERT_EQ(panelOpen, 1);
    EXPECT_EQ(testsupport::layoutFaults(*view_), "");
}

} // namespace
} // namespace editortest
