// The item panel and the light panel through the editor's frame: the amount box, the count
// of others, the owner buttons and the world object picker, the category buttons and the
// icon grid; the light's colour swatches, shadows and minimap buttons; each change one undo
// step, and both panels through the layout check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "editor/ItemLightPanels.h"
#include "engine/TextHelpers.h"
#include "PanelFixture.h"

namespace {

using paneltest::PanelFixture;

// The ASCII control codes for Enter, Backspace and Escape, as handed to pressKey.
constexpr int kItemTestEnter = 0x0D, kItemTestBackspace = 0x08, kItemTestEscape = 0x1B;

// Six item types, ids 0 to 5. The tests below read the part before the bar as the category: Tools
// holds Hook, Net and Eel Trap in that order, Food holds Eel, and the Lure section, with no bar,
// still gets a category of its own.
const char* const kItemTestItems = R"([Template|Thing]
id=0
[Tools|Hook]
id=1
[Tools|Net]
id=2
[Tools|Eel Trap]
id=3
[Food|Eel]
id=4
[Lure]
id=5
)";

// Loads the items file into the global itemTypes and itemCategories before each test and empties
// both afterwards, so no test sees another's types.
class ItemPanelTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // A fatal failure in the base setup leaves no fixture to write into, so the items are not
        // loaded.
        if (HasFatalFailure()) return;
        write("mainmod/script/items.ini", kItemTestItems);
        // The index is rebuilt after the write and before load_items, so the new items file is in
        // it when the items are read.
        getModConfig().buildFileIndex();
        load_items();
    }
    void TearDown() override {
        // These lists are globals filled by load_items. They are cleared before the base teardown
        // so the next SetUp starts from empty lists.
        itemTypes.clear();
        itemCategories.clear();
        PanelFixture::TearDown();
    }

    // Each item starts with a count of 3, so a test can tell whether a change kept the count or
    // reset it.
    Actor* item(int32_t id, int32_t type, float x = 0.0f, float y = 0.0f) {
        Actor* a = world->createActorInSlot(id, ActorItem);
        a->itemTypeId = type;
        a->itemCount = 3;
        a->x = x;
        a->y = y;
        return a;
    }
    Actor* selectedItem(int32_t id, int32_t type) {
        Actor* a = item(id, type);
        // One frame is drawn after selecting, so the panel's widgets and click regions exist for
        // the lookups that follow.
        editor->selectActor(a);
        frame();
        return a;
    }
    // Empties the amount box, types the text and presses Enter.
    void typeAmount(const std::string& text) {
        // The box lies 8 pixels below its label. A y above 8 shows the label was found on screen.
        const int y = textPixelY("Amount") + 8;
        ASSERT_GT(y, 8);
        // A press and release on the box focuses it for typing.
        pressAt(150, y);
        releaseAt(150, y);
        // Twelve Backspaces empty any earlier text of up to twelve characters.
        for (int i = 0; i < 12; ++i) pressKey(kItemTestBackspace);
        typeText(text);
        // A frame is drawn with the typed text in the box before Enter commits it, and another
        // after.
        frame();
        pressKey(kItemTestEnter);
        frame();
    }
    std::vector<std::string> iconLabels() const {
        std::vector<std::string> out;
        // Icons are told apart from the category buttons, which carry names such as "Tools", by
        // their 32-pixel height and by being one of the loaded type names.
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            for (const char* name : {"Hook", "Net", "Eel Trap", "Eel", "Lure", "Thing"})
                if (r.label == name && r.y2 - r.y1 == 32) out.push_back(r.label);
        return out;
    }
};

TEST_F(ItemPanelTest, TheAmountSetsCountAndCopyAndLettersGiveZero) {
    Actor* a = selectedItem(1, 1);
    struct Case {
        const char* typed;
        int32_t count;
    };
    // Text is read as its leading number: "7 hooks" gives 7, and "abc", with no digits in front,
    // gives 0.
    const Case cases[] = {{"12", 12}, {"abc", 0}, {"7 hooks", 7}};
    size_t steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The copy's value is reset to 99 before each entry, so the check proves the box wrote
        // itemAmount and did not leave an older value.
        a->itemAmount = 99.0;
        typeAmount(c.typed);
        EXPECT_EQ(a->itemCount, c.count);
        EXPECT_EQ(a->itemAmount, static_cast<double>(c.count));
        // Each committed entry adds exactly one undo step.
        EXPECT_EQ(undoSteps(), ++steps);
    }
}

TEST_F(ItemPanelTest, ItCountsTheOtherItemsOfTheSameType) {
    // Actor 2 shares type 1 with the selected item and actor 3 has type 4, so the count reads 1
    // for actor 1 and 0 for actor 3.
    item(2, 1, 5.0f, 0.0f);
    item(3, 4, 6.0f, 0.0f);
    selectedItem(1, 1);
    EXPECT_TRUE(frameShows("1 others exist."));
    editor->selectActor(world->getActor(3));
    frame();
    EXPECT_TRUE(frameShows("0 others exist."));
}

TEST_F(ItemPanelTest, ClearRemovesTheOwnerAndAMissingOwnerReadsMinusOneWithoutASnapshot) {
    Actor* owner = world->createActorInSlot(5, ActorBot);
    owner->setName("Mara");
    owner->x = 8.0f;
    Actor* a = item(1, 1);
    a->ownerId = 5;
    editor->selectActor(a);
    frame();
    ASSERT_TRUE(frameShows("Clear: Mara"));
    // Clearing sets ownerId to -1 and records one undo step.
    clickWidget("Clear: Mara");
    EXPECT_EQ(a->ownerId, -1);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_FALSE(frameShows("Clear: Mara"));

    // With an owner id that names no actor, the next frame resets it to -1 and adds no undo step,
    // leaving the count at 1.
    a->ownerId = 77;  // no such actor
    frame();
    EXPECT_EQ(a->ownerId, -1);
    EXPECT_EQ(undoSteps(), 1u);
    // rfind with position 0 tests for a prefix, so no drawn text may begin with "Clear:".
    for (const std::string& t : frameTexts()) EXPECT_NE(t.rfind("Clear:", 0), 0u) << t;
}

TEST_F(ItemPanelTest, SelectOwnerTakesTheBotPickedInTheWorld) {
    Actor* bot = world->createActorInSlot(5, ActorBot);
    bot->x = 10.0f;
    // The object lies at x -10, away from the bot at x 10, so the click can only land on the bot.
    world->createActorInSlot(6, ActorObject)->x = -10.0f;  // objects are not offered
    Actor* a = selectedItem(1, 1);
    // The pick loop clicks the bot's pixel on pass 2 and presses Escape on pass 3. Returning false
    // from pass 20 on ends the loop if the picker never does.
    onPass = [&](View& v, int pass) {
        if (pass == 2) {
            int px = 0, py = 0;
            v.worldToPixel(vmath::Vector3{10.0f, 0.0f, 0.0f}, px, py);
            clickAt(px, py);
        } else if (pass == 3) {
            pressKey(kItemTestEscape);
        }
        return pass < 20;
    };
    clickWidget("Select Owner");
    onPass = nullptr;
    EXPECT_EQ(a->ownerId, 5);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(ItemPanelTest, CategoriesSetTheFirstTypeAndKeepTheCountIconsSetTheTypeAndCountOne) {
    // Type 4 is Eel in Food, so only Eel's icon shows at first.
    Actor* a = selectedItem(1, 4);
    EXPECT_EQ(iconLabels(), (std::vector<std::string>{"Eel"}));
    // A category button switches to that category's first type, id 1 for Tools, and leaves the
    // count at 3.
    clickWidget("Tools");
    EXPECT_EQ(a->itemTypeId, 1);
    EXPECT_EQ(a->itemCount, 3);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(iconLabels(), (std::vector<std::string>{"Hook", "Net", "Eel Trap"}));

    a->itemAmount = 3.0;
    // An icon sets its type and a count of 1, while itemAmount keeps its value.
    clickWidget("Eel Trap");
    EXPECT_EQ(a->itemTypeId, 3);
    EXPECT_EQ(a->itemCount, 1);
    EXPECT_EQ(a->itemAmount, 3.0) << "the copy keeps its value";
    EXPECT_EQ(undoSteps(), 2u);

    // The current icon is marked.
    int marks = 0;
    // The current icon is marked by one translucent yellow rectangle, 0x40FFFF00, and no other
    // rectangle has that colour.
    for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect)) marks += c.color == 0x40FFFF00u ? 1 : 0;
    EXPECT_EQ(marks, 1);
}

TEST_F(ItemPanelTest, AnItemOfNoCategoryShowsNoIconsButTheCategoriesStillWork) {
    // Every loaded type has a category; take the lure's away.
    itemCategories.erase(std::remove_if(itemCategories.begin(), itemCategories.end(),
                                        [](const NamedIdList& c) { return c.name == "Lure"; }),
                         itemCategories.end());
    // Type 5 now belongs to no category, so its grid is empty, yet clicking Food still switches it
    // to Eel, id 4.
    Actor* a = selectedItem(1, 5);
    EXPECT_TRUE(iconLabels().empty());
    clickWidget("Food");
    EXPECT_EQ(a->itemTypeId, 4);
    EXPECT_EQ(iconLabels(), (std::vector<std::string>{"Eel"}));
}

TEST_F(ItemPanelTest, TheMouseOverThePanelKeepsDeleteAndTheWorldAway) {
    Actor* a = selectedItem(1, 1);
    moveTo(100, 600);
    // 0x2E is the Delete key, pressed while the mouse at (100, 600) is over the panel. The item
    // must stay in the world and must not be marked for removal.
    pressKey(0x2E);
    frame();
    EXPECT_EQ(world->getActor(1), a);
    EXPECT_FALSE(a->removeRequested);
}

TEST_F(ItemPanelTest, ThePanelPassesTheLayoutCheck) {
    Actor* owner = world->createActorInSlot(5, ActorBot);
    // A long owner name makes the Clear button wide, which puts the layout check under strain.
    owner->setName("Mara of the Long Reed Marsh");
    Actor* a = item(1, 1);
    a->ownerId = 5;
    editor->selectActor(a);
    frame();
    EXPECT_EQ(layoutFaults(), "");
}

// ---- the light panel ----

class LightPanelTest : public PanelFixture {
protected:
    Actor* selectedLight() {
        // Red 200, green 0 and blue 255 put each channel's marked swatch at a different place:
        // index 11, 0 and 15.
        Actor* a = world->createActorInSlot(1, ActorLight);
        a->lightRed = 200;
        a->lightGreen = 0;
        a->lightBlue = 255;
        a->lightArea = 5.0;
        editor->selectActor(a);
        frame();
        return a;
    }
    // The swatch fills of a colour row, left to right, read from the last frame.
    std::vector<uint32_t> swatchRow(int row) const {
        std::vector<std::pair<float, uint32_t>> found;
        // Rows are 0.02 of the screen height apart below the editor's row height. Swatches are
        // told apart by their width of 0.01, and sorting by x puts them left to right.
        const float top = editor->rowHeight + 0.02f + 0.02f * static_cast<float>(row);
        for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
            if (std::fabs(c.points[0].y - top) < 1e-4f && std::fabs(c.points[1].x - c.points[0].x - 0.01f) < 1e-4f)
                found.push_back({c.points[0].x, c.color});
        std::sort(found.begin(), found.end());
        std::vector<uint32_t> out;
        for (const auto& f : found) out.push_back(f.second);
        return out;
    }
    void clickSwatch(int row, int i) {
        // These are the swatch's centre: swatch i spans x 0.02+0.01i to 0.03+0.01i. For row 1,
        // swatch 3, this gives x 0.055 and y rowHeight+0.05.
        const float x = 0.025f + 0.01f * static_cast<float>(i);
        const float y = editor->rowHeight + 0.03f + 0.02f * static_cast<float>(row);
        const int px = static_cast<int>(x * pickertest::kScreenW), py = static_cast<int>(y * pickertest::kScreenH);
        pressAt(px, py);
        releaseAt(px, py);
    }
};

TEST_F(LightPanelTest, SwatchesShowTheChannelsAndAClickStoresSeventeenTimesTheSwatch) {
    Actor* a = selectedLight();
    const std::vector<uint32_t> red = swatchRow(0), green = swatchRow(1), blue = swatchRow(2);
    ASSERT_EQ(red.size(), 16u);
    ASSERT_EQ(green.size(), 16u);
    ASSERT_EQ(blue.size(), 16u);
    // The marked swatch is channel*15/255 and turns white. The others are filled with 17 times
    // their index: swatch 10 is 170, 0xAA.
    EXPECT_EQ(red[11], 0xFFFFFFFFu) << "200 * 15 / 255 = 11";
    EXPECT_EQ(red[10], 0xFFAA0000u);
    EXPECT_EQ(green[0], 0xFFFFFFFFu);
    EXPECT_EQ(green[1], 0xFF001100u);
    EXPECT_EQ(blue[15], 0xFFFFFFFFu);
    EXPECT_EQ(blue[14], 0xFF0000EEu);

    struct Case {
        int row, swatch;
        int32_t Actor::*channel;
        int32_t value;
    };
    // A click stores 17 times the swatch index: swatch 15 gives 255, swatch 3 gives 51 and swatch
    // 0 gives 0.
    const Case cases[] = {{0, 15, &Actor::lightRed, 255}, {1, 3, &Actor::lightGreen, 51}, {2, 0, &Actor::lightBlue, 0}};
    size_t steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        clickSwatch(c.row, c.swatch);
        EXPECT_EQ(a->*c.channel, c.value);
        EXPECT_EQ(undoSteps(), ++steps);
        // After the click, the clicked swatch is the white, marked one.
        EXPECT_EQ(swatchRow(c.row)[size_t(c.swatch)], 0xFFFFFFFFu);
    }
}

TEST_F(LightPanelTest, ShadowsAndMinimapButtonsToggleTheirFlags) {
    Actor* a = selectedLight();
    ASSERT_TRUE(frameShows("Shadows"));
    // The button's label follows the flag: "Shadows" sets lightNoShadows to 1 and shows "No
    // shadows", which clears the flag again.
    clickWidget("Shadows");
    EXPECT_EQ(a->lightNoShadows, 1);
    EXPECT_TRUE(frameShows("No shadows"));
    clickWidget("No shadows");
    EXPECT_EQ(a->lightNoShadows, 0);

    EXPECT_EQ(a->onMinimap, 0);
    clickWidget("Minimap only");
    EXPECT_EQ(a->onMinimap, 1);
    const View::ClickRegion* button = region("Minimap only");
    ASSERT_NE(button, nullptr);
    bool white = false;
    // The active minimap button is found as a white rectangle whose top lies within a pixel of the
    // button region's top.
    for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
        if (c.color == 0xFFFFFFFFu && std::fabs(c.points[0].y * pickertest::kScreenH - float(button->y1)) < 1.0f)
            white = true;
    EXPECT_TRUE(white);
    // Each of the three toggles is one undo step.
    EXPECT_EQ(undoSteps(), 3u);
}

TEST_F(LightPanelTest, TheAreaSliderStaysWithinZeroAndTwentyFive) {
    Actor* a = selectedLight();
    const int labelY = textPixelY("Area:");
    ASSERT_GE(labelY, 0);
    // The field lies below its label; its slider starts at x 0.02 of the width.
    int sliderY = -1;
    // The slider is the first rectangle below the "Area:" label that starts at x 0.02 of the
    // width. The press goes to its vertical middle.
    for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
        if (c.points[0].y * pickertest::kScreenH > float(labelY) && std::fabs(c.points[0].x - 0.02f) < 1e-4f) {
            sliderY = static_cast<int>((c.points[0].y + c.points[1].y) / 2 * pickertest::kScreenH);
            break;
        }
    ASSERT_GT(sliderY, labelY);
    const int left = static_cast<int>(0.02f * pickertest::kScreenW) + 2;
    // A drag past the right edge clamps the area to 25, and a drag to x 0 clamps it to 0.
    pressAt(left, sliderY);
    moveTo(1000, sliderY);
    releaseAt(1000, sliderY);
    EXPECT_EQ(a->lightArea, 25.0);
    pressAt(left + 20, sliderY);
    moveTo(0, sliderY);
    releaseAt(0, sliderY);
    EXPECT_EQ(a->lightArea, 0.0);
    EXPECT_GE(undoSteps(), 2u);
}

TEST_F(LightPanelTest, ADragStartedOnThePanelDoesNotTurnTheLight) {
    Actor* a = selectedLight();
    const float angle = a->angle;
    // A press on a swatch, far from the light's own pixel, then dragged over the world.
    const int px = static_cast<int>(0.045f * pickertest::kScreenW);
    const int py = static_cast<int>((editor->rowHeight + 0.03f) * pickertest::kScreenH);
    pressAt(px, py);
    moveTo(900, 200);
    moveTo(900, 500);
    releaseAt(900, 500);
    // The drag over the world leaves the angle unchanged and the light still selected.
    EXPECT_EQ(a->angle, angle);
    EXPECT_EQ(editor->selected(), a);
}

TEST_F(LightPanelTest, ThePanelPassesTheLayoutCheck) {
    selectedLight();
    frame();
    EXPECT_EQ(layoutFaults(), "");
    // The grey background reaches past every row it holds: the altitude row is 287 pixels
    // wide, wider than a fifth of this window, and stood out over the world.
    const std::vector<guilayout::FrameItem>& items = view->lastFrameDrawList();
    // The panel's background is the first grey (0xFFA0A0A0) rectangle starting at the left edge.
    const auto background = std::find_if(items.begin(), items.end(), [](const guilayout::FrameItem& i) {
        return i.command.kind == GuiDrawKind::Rect && i.command.color == 0xFFA0A0A0u && i.command.points[0].x <= 0.0f;
    });
    ASSERT_NE(background, items.end());
    const float right = background->command.points[1].x, top = background->command.points[0].y;
    const float bottom = background->command.points[1].y;
    // Every rectangle drawn after the background that starts left of its right edge and between
    // its top and bottom must also end within its right edge.
    for (auto i = background + 1; i != items.end(); ++i)
        if (i->command.kind == GuiDrawKind::Rect && i->command.points[0].x < right && i->command.points[0].y >= top &&
            i->command.points[0].y < bottom) {
            EXPECT_LE(i->command.points[1].x, right) << "a box from x " << i->command.points[0].x * pickertest::kScreenW << " to " << i->command.points[1].x * pickertest::kScreenW;
        }
}

} // namespace
