// The item type picker and the distance tool through their own loops, and the loop's frame
// that every chooser of the editor shares.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "content/ItemType.h"
#include "editor/ModalPickers.h"
#include "PickerFixture.h"

namespace {

using pickertest::PickerFixture;

// ---- the shared loop ----

class EditorModalLoopPasses : public PickerFixture {};

// Each case runs three passes of a fresh loop. Each pass must present exactly one frame, and the
// fixture's `sleeps` list may only grow while the window is inactive. It is cleared per case, so
// the background case expects exactly three entries of 50 and the front case none.
TEST_F(EditorModalLoopPasses, EachPassPresentsOnceAndSleepsOnlyInTheBackground) {
    struct Case {
        const char* name;
        bool active;
        std::vector<uint32_t> sleeps;
    };
    const Case cases[] = {
        {"in front", true, {}},
        {"in the background", false, {50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sleeps.clear();
        view->setWindowActiveForTests(c.active);
        // The present count is read before the loop, so the check below counts only this case's
        // three passes and not frames from setup or the earlier case.
        const int presents = device->presentCount();
        EditorModalLoop loop(*view);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(loop.beginPass());
            // The frame's first value is what the test later finds in the back buffer's first
            // pixel, which shows that endPass draws with it before presenting.
            loop.endPass(EditorModalLoop::Frame{0xFF123456u, false, false});
        }
        EXPECT_EQ(device->presentCount() - presents, 3);
        EXPECT_EQ(device->backBuffer()[0], 0xFF123456u);
        EXPECT_EQ(sleeps, c.sleeps);
    }
}

// Checks both ends of the loop's mouse handling. A press seen before the loop was built is hidden
// by the first beginPass. Then finish(true) leaves the caller neither a held button nor a fresh
// press.
TEST_F(EditorModalLoopPasses, TheOpeningClickIsNotSeenAndTheClosingClickIsConsumed) {
    // The click that opened the chooser went down in the caller's frame.
    clickAt(200, 200);
    // Pumping in the caller's frame makes the press visible before the loop exists, so the
    // assertion confirms there is something for the loop to hide.
    view->pumpMessages();
    ASSERT_TRUE(view->wasMousePressed());
    EditorModalLoop loop(*view);
    EXPECT_TRUE(loop.beginPass());
    EXPECT_FALSE(view->wasMousePressed());
    loop.endPass(EditorModalLoop::Frame{});
    // Queued between passes, this press is read by the next beginPass, so the button reads as down
    // inside the loop.
    platform::pushMouseButton(1, true, 300, 300);
    EXPECT_TRUE(loop.beginPass());
    EXPECT_TRUE(view->isMouseDown());
    // With true, finish consumes the press that closed the chooser; the two checks after it show
    // the caller is left with no held button and no new press.
    loop.finish(true);
    EXPECT_FALSE(view->isMouseDown());
    EXPECT_FALSE(view->wasMousePressed());
}

// A chooser that a press opened gets that press's release in one of its first passes: it
// is no click of the chooser (it would choose whatever lies under the mouse). The loop's
// own clicks count, and the release of the press that closed it is no click of the caller.
TEST_F(EditorModalLoopPasses, AReleaseWhosePressTheLoopDidNotSeeIsNoClickOfIt) {
    // The two cases differ only in whether the caller cleared the buttons before building the
    // loop. Both must behave the same, so the loop cannot rely on the opening press still being
    // recorded in the view.
    struct Case {
        const char* name;
        bool clearedBeforeTheLoop;  // the caller consumed the buttons first ("Edit Dialogue")
    };
    for (const Case& c : {Case{"opened on the press", false}, Case{"buttons consumed first", true}}) {
        SCOPED_TRACE(c.name);
        platform::pushMouseMove(200, 200);
        platform::pushMouseButton(1, true, 200, 200);
        ASSERT_TRUE(view->pumpMessages());
        ASSERT_TRUE(view->wasMousePressed());
        // clearMouseButtons drops the press from the view, but its release still arrives later,
        // inside the loop.
        if (c.clearedBeforeTheLoop) view->clearMouseButtons();
        {
            EditorModalLoop loop(*view);
            // The release is queued after the loop is built, so the first beginPass reads it as
            // the release of a press the loop never saw.
            platform::pushMouseButton(1, false, 200, 200);
            ASSERT_TRUE(loop.beginPass());
            EXPECT_FALSE(view->wasMouseReleased()) << "the opening press's release";
            EXPECT_FALSE(view->isMouseDown());
            loop.endPass(EditorModalLoop::Frame{});
            // The loop's own click, at a hand's pace.
            platform::pushMouseButton(1, true, 300, 300);
            // A press and its release both read by the loop's own passes form a whole click, so
            // this release counts, unlike the first one.
            ASSERT_TRUE(loop.beginPass());
            EXPECT_TRUE(view->wasMousePressed());
            loop.endPass(EditorModalLoop::Frame{});
            platform::pushMouseButton(1, false, 300, 300);
            ASSERT_TRUE(loop.beginPass());
            EXPECT_TRUE(view->wasMouseReleased()) << "a click the loop saw whole";
            loop.endPass(EditorModalLoop::Frame{});
            // Closed by a press.
            platform::pushMouseButton(1, true, 300, 300);
            // The closing press is read by this pass and then consumed by finish(true). The braces
            // end the loop's lifetime before the caller's frames resume.
            ASSERT_TRUE(loop.beginPass());
            loop.finish(true);
        }
        // From here the caller's frames are driven by hand: pump, check, then endInputFrame.
        view->endInputFrame();
        platform::pushMouseButton(1, false, 300, 300);
        ASSERT_TRUE(view->pumpMessages());
        EXPECT_FALSE(view->wasMouseReleased()) << "the closing press's release in the caller's frame";
        view->endInputFrame();
        // The caller's next click is its own again.
        platform::pushMouseButton(1, true, 300, 300);
        ASSERT_TRUE(view->pumpMessages());
        view->endInputFrame();
        platform::pushMouseButton(1, false, 300, 300);
        ASSERT_TRUE(view->pumpMessages());
        EXPECT_TRUE(view->wasMouseReleased());
        view->endInputFrame();
    }
}

// A whole click before the loop leaves nothing to drop: the loop's first release counts.
TEST_F(EditorModalLoopPasses, AClickEndedBeforeTheLoopDropsNothingOfIt) {
    // The whole click before the loop ends before the loop starts, so nothing is pending. The
    // loop's first release, at 300,300, must count as its own.
    tapInOneFrameAt(200, 200);
    ASSERT_TRUE(view->pumpMessages());
    EditorModalLoop loop(*view);
    platform::pushMouseButton(1, true, 300, 300);
    ASSERT_TRUE(loop.beginPass());
    loop.endPass(EditorModalLoop::Frame{});
    platform::pushMouseButton(1, false, 300, 300);
    ASSERT_TRUE(loop.beginPass());
    EXPECT_TRUE(view->wasMouseReleased());
    loop.endPass(EditorModalLoop::Frame{});
    loop.finish(true);
}

// ---- the item type picker ----

class ItemTypePicker : public PickerFixture {
protected:
    // Item 2 sits in Blades and Fishing, item 3 in Food and Fishing, item 1 only in Blades; the
    // opening-category cases depend on these overlaps.
    void SetUp() override {
        PickerFixture::SetUp();
        // Skips filling the tables when the base fixture failed fatally.
        if (HasFatalFailure()) return;
        addItem(1, "Weapons|Knife", "Reed Knife");
        addItem(2, "Weapons|Spear", "Eel Spear");
        addItem(3, "Food|Eel", "Smoked Eel");
        addItem(4, "Food|Bread", "Reed Bread");
        itemCategories = {{"Blades", {1, 2}}, {"Food", {3, 4}}, {"Fishing", {2, 3}}};
    }
    // The item tables are not fixture members (addItem is static and stores into them), so they
    // are emptied here before the next test builds its own.
    void TearDown() override {
        itemTypes.clear();
        itemCategories.clear();
        PickerFixture::TearDown();
    }
    // The name is the part after the first '|': for "Weapons|Knife", find gives 7, substr(8) gives
    // "Knife" and the picture "Knife.png". Without a '|', npos + 1 wraps to 0 and the whole
    // section becomes the name.
    static void addItem(int32_t id, const std::string& section, const std::string& visible) {
        ItemType type;
        type.id = id;
        type.sectionName = section;
        type.name = section.substr(section.find('|') + 1);
        type.visibleName = visible;
        type.picture = type.name + ".png";
        itemTypes.store(type);
    }
    // For example, cell("Bread") gives "graphics/items/Bread.png", the label the picker gives that
    // item's cell, built from the picture name.
    static std::string cell(const std::string& name) { return "graphics/items/" + name + ".png"; }
    // The item cells of the last drawn frame, in drawing order.
    std::vector<std::string> cells() const {
        std::vector<std::string> out;
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            if (r.label.rfind("graphics/items/", 0) == 0) out.push_back(r.label);
        return out;
    }
    // The script becomes the fixture's onPass, which the picker's passes call with the view and
    // the pass number.
    int32_t pick(int32_t current, std::function<bool(View&, int)> script) {
        onPass = std::move(script);
        return pickItemType(*view, current);
    }
};

// Traces: id 2 is in Blades and Fishing, so the later one, Fishing {2,3}, opens and shows Spear
// then Eel. Ids -1 and 99 match no category, so Blades, the first, opens.
TEST_F(ItemTypePicker, OpensOnTheLastCategoryListingTheCurrentId) {
    struct Case {
        const char* name;
        int32_t current;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"no id", -1, {cell("Knife"), cell("Spear")}},
        {"in one category", 4, {cell("Eel"), cell("Bread")}},
        {"in two categories: the later", 2, {cell("Spear"), cell("Eel")}},
        {"in none", 99, {cell("Knife"), cell("Spear")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass counter is reset so each case's script sees passes numbered from 1 again.
        passes = 0;
        std::vector<std::string> shown;
        const int32_t answer = pick(c.current, [&](View&, int pass) {
            if (pass == 2) {
                shown = cells();
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_EQ(shown, c.cells);
        // Escape answers the caller's id unchanged, even 99, which no category lists.
        EXPECT_EQ(answer, c.current);
    }
}

TEST_F(ItemTypePicker, ACategoryClickShowsItsItemsAndAnIconClickBecomesTheAnswer) {
    std::vector<std::string> afterCategory;
    std::string tooltipShown;
    std::string faults;
    // Pass 2 clicks Food, pass 3 reads the cells and clicks Bread, pass 4 hovers Eel, and pass 5
    // reads the tooltip and presses Escape. The answer is still 4, so the Bread click replaced the
    // value Escape returns.
    const int32_t answer = pick(1, [&](View& v, int pass) {
        if (pass == 2) click("Food");
        if (pass == 3) {
            afterCategory = cells();
            click(cell("Bread"));
        }
        if (pass == 4) {
            // The tooltip: the full section name and the visible name.
            const View::ClickRegion* eel = region(cell("Eel"));
            // Null when the Eel cell is not shown; otherwise the pointer moves 3 pixels inside its
            // top-left corner to hover it.
            if (eel) platform::pushMouseMove(eel->x1 + 3, eel->y1 + 3);
        }
        if (pass == 5) {
            for (const guilayout::FrameItem& item : v.lastFrameDrawList())
                if (item.command.kind == GuiDrawKind::Text && item.command.role == GuiDrawRole::Tooltip)
                    tooltipShown = item.command.text;
            faults = layoutFaults();
            EXPECT_EQ(device->backBuffer()[0], 0xFF000000u);
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_EQ(afterCategory, (std::vector<std::string>{cell("Eel"), cell("Bread")}));
    EXPECT_EQ(answer, 4);
    // The tooltip joins the full section name and the visible name in parentheses.
    EXPECT_EQ(tooltipShown, "Food|Eel (Smoked Eel)");
    EXPECT_EQ(faults, "");
}

// shown starts non-empty, so finding it empty proves the script ran at pass 2 and read no cells.
TEST_F(ItemTypePicker, WithoutCategoriesItShowsNothingAndAnswersTheCallersId) {
    itemCategories.clear();
    std::vector<std::string> shown{"unchanged"};
    const int32_t answer = pick(3, [&](View&, int pass) {
        if (pass == 2) {
            shown = cells();
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(answer, 3);
}

// Fourteen categories, each listing only item 1. Dereferencing region(...) assumes every button
// and the Knife cell were drawn in the frame read at pass 2.
TEST_F(ItemTypePicker, CategoryButtonsWrapBefore650Pixels) {
    itemCategories.clear();
    for (int i = 0; i < 14; ++i) itemCategories.push_back({"Category " + std::to_string(i), {1}});
    std::vector<View::ClickRegion> buttons;
    int cellTop = -1;
    pick(-1, [&](View&, int pass) {
        if (pass == 2) {
            for (int i = 0; i < 14; ++i) buttons.push_back(*region("Category " + std::to_string(i)));
            cellTop = region(cell("Knife"))->y1;
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    ASSERT_EQ(buttons.size(), 14u);
    int rows = 1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_LE(buttons[i].x2, 650);
        EXPECT_EQ(buttons[i].y2 - buttons[i].y1, 30);
        // A change of y1 marks a new row, which must start back at x 50 and sit one button height
        // (30) below the previous row.
        if (i > 0 && buttons[i].y1 != buttons[i - 1].y1) {
            ++rows;
            EXPECT_EQ(buttons[i].x1, 50);
            EXPECT_EQ(buttons[i].y1, buttons[i - 1].y1 + 30);
        }
    }
    // At least two rows shows the buttons wrapped instead of running past 650.
    EXPECT_GE(rows, 2);
    // The cells start 40 pixels below the last row's top (and 2 inside their cell).
    EXPECT_EQ(cellTop, buttons.back().y1 + 40 + 2);
}

// ---- the distance tool ----

class DistanceTool : public PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        if (HasFatalFailure()) return;
        // The editor's camera before the tool: 100 units from its target.
        view->setCamera(vmath::Vector3{3.0f, 4.0f, -100.0f}, vmath::Vector3{3.0f, 4.0f, 0.0f}, 0.0f, 0.0f);
    }
    // The point is (20, 30); the tests expect the camera's target and eye to move over it.
    float measure(float current, std::function<bool(View&, int)> script) {
        onPass = std::move(script);
        return pickDistance(*view, current, 20.0f, 30.0f);
    }
    // The number after "DISTANCE: " in the last drawn frame; NaN without one.
    float shownDistance() const {
        for (const std::string& t : frameTexts())
            if (t.rfind("DISTANCE: ", 0) == 0) return std::strtof(t.c_str() + 10, nullptr);
        return NAN;
    }
};

// The wheel is pushed on passes 2 to 4 and Escape on pass 6. Twelve steps three times clamps the
// distance at 5, and -100 three times clamps it at 6000. With no wheel, the camera's original 100
// remains, as eye z of -100.
TEST_F(DistanceTool, LooksStraightDownOnThePointAndZoomStopsAtItsLimits) {
    struct Case {
        const char* name;
        int wheel;  // steps per pass, three passes
        float zoom;
    };
    const Case cases[] = {
        {"no wheel keeps the camera's distance", 0, 100.0f},
        {"in", 12, 5.0f},
        {"out", -100, 6000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passes = 0;
        // The camera is reset per case because the previous case's zoom and move stay on the view.
        view->setCamera(vmath::Vector3{3.0f, 4.0f, -100.0f}, vmath::Vector3{3.0f, 4.0f, 0.0f}, 0.0f, 0.0f);
        const float answer = measure(2.5f, [&](View&, int pass) {
            if (pass >= 2 && pass <= 4) platform::pushWheel(c.wheel);
            if (pass == 6) pressKey(pickertest::kEscapeKey);
            return true;
        });
        // The wheel never measures, so the answer stays the caller's 2.5.
        EXPECT_FLOAT_EQ(answer, 2.5f);
        EXPECT_FLOAT_EQ(view->cameraTarget.x, 20.0f);
        EXPECT_FLOAT_EQ(view->cameraTarget.y, 30.0f);
        EXPECT_FLOAT_EQ(view->cameraEye.x, 20.0f);
        EXPECT_FLOAT_EQ(view->cameraEye.y, 30.0f);
        EXPECT_FLOAT_EQ(view->cameraEye.z, -c.zoom);
    }
}

// shown[k] is the reading at pass k+1. Pass 2 presses 100 pixels right of the centre, pass 3 moves
// to 200, and pass 4 releases 300 below. So shown[2] follows the press, shown[3] the move, and the
// later entries come after the release.
TEST_F(DistanceTool, HoldingTheLeftButtonMeasuresEveryFrameAndReleasingKeepsTheLast) {
    std::vector<float> shown;
    std::string faults;
    uint32_t clear = 0;
    float widestLine = 0.0f;  // pixels
    // The screen centre, over which the camera looks straight down on the measured point.
    const int cx = pickertest::kScreenW / 2, cy = pickertest::kScreenH / 2;
    bool twoDecimals = false;
    const float answer = measure(2.5f, [&](View&, int pass) {
        shown.push_back(shownDistance());
        switch (pass) {
        case 2:
            twoDecimals = frameShows("DISTANCE: 2.50");
            platform::pushMouseMove(cx + 100, cy);
            platform::pushMouseButton(1, true, cx + 100, cy);
            break;
        case 3: platform::pushMouseMove(cx + 200, cy); break;
        case 4:
            platform::pushMouseMove(cx, cy + 300);
            platform::pushMouseButton(1, false, cx, cy + 300);
            break;
        case 6:
            faults = layoutFaults();
            clear = device->backBuffer()[0];
            for (const guilayout::FrameItem& item : view->lastFrameDrawList())
                if (item.command.kind == GuiDrawKind::Line)
                    widestLine = std::max(widestLine, item.command.alpha * static_cast<float>(pickertest::kScreenW));
            pressKey(pickertest::kEscapeKey);
            break;
        default: break;
        }
        return true;
    });
    // Escape at pass 6 ends the loop, so the script ran exactly six times.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(twoDecimals);  // before any measuring: the caller's value
    EXPECT_FLOAT_EQ(shown[1], 2.5f);
    EXPECT_GT(shown[2], 1.0f);
    // Straight down the ground scales evenly: twice the pixels, twice the length.
    EXPECT_NEAR(shown[3], 2.0f * shown[2], 0.02f);
    // The release position (300 below) is not measured: the readings after the release keep the
    // last held value.
    EXPECT_FLOAT_EQ(shown[4], shown[3]);
    EXPECT_FLOAT_EQ(shown[5], shown[3]);
    // The label shows two decimals, so it can differ from the exact answer by up to 0.005.
    EXPECT_NEAR(answer, shown[3], 0.005f);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(clear, 0xFF008000u);
    // The radius is a thin line (a width is a fraction of the screen: 1 was a band over the view).
    EXPECT_LE(widestLine, 2.0f);
}

// The ground point under 400,300 is grabbed at pass 2 and dragged to 520,250. After the release at
// pass 4, the same ground point must lie under 520,250. The move at pass 5 must no longer pan,
// which pass 6 checks.
TEST_F(DistanceTool, PanningKeepsTheGroundUnderTheMouse) {
    struct Case {
        const char* name;
        int button;  // 2 middle, 3 right
    };
    for (const Case& c : {Case{"middle", 2}, Case{"right", 3}}) {
        SCOPED_TRACE(c.name);
        passes = 0;
        vmath::Vector3 grabbed, underMouse;
        measure(1.0f, [&](View& v, int pass) {
            if (pass == 2) {
                grabbed = v.screenToWorld(400.0f, 300.0f, 0.0f);
                platform::pushMouseMove(400, 300);
                platform::pushMouseButton(c.button, true, 400, 300);
            }
            if (pass == 3) platform::pushMouseMove(520, 250);
            if (pass == 4) platform::pushMouseButton(c.button, false, 520, 250);
            if (pass == 5) {
                underMouse = v.screenToWorld(520.0f, 250.0f, 0.0f);
                // Stopped: a move no longer pans.
                platform::pushMouseMove(700, 600);
            }
            if (pass == 6) {
                EXPECT_NEAR(v.screenToWorld(520.0f, 250.0f, 0.0f).x, underMouse.x, 1e-3f);
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_NEAR(underMouse.x, grabbed.x, 0.01f);
        EXPECT_NEAR(underMouse.y, grabbed.y, 0.01f);
        // Panning moves eye and target together, so the camera still looks straight down.
        EXPECT_FLOAT_EQ(view->cameraEye.x, view->cameraTarget.x);
        EXPECT_FLOAT_EQ(view->cameraEye.y, view->cameraTarget.y);
    }
}

} // namespace
