// The talent tree on the view's draw layers: the grid's steps (narrowing for many columns
// and rows, capped by the width, the raised top), which talents are learnable, owned,
// locked or hidden in each mode with their lines and the count answered, the numbers and
// icons on the buttons, the info box's level and requirement lines, and choosing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LevelUpFixture.h"

namespace guiobjecttest {
namespace {

constexpr float kButtonW = 48.0f / 1024.0f, kButtonH = 48.0f / 768.0f;

class TalentTreeTest : public LevelUpFixture {
protected:
    int32_t tree(bool selecting, int x = 0, int y = 0, bool press = false, float left = 0.2f, float right = 0.8f,
                 float top = 0.3f) {
        int32_t result = -1;
        frame(x, y, press, [&] { result = gui->renderTalentTree(left, right, top, selecting, 1.0f); });
        return result;
    }
    // The icon's rectangle (it sits centred in its button); empty when not drawn.
    std::vector<ScreenRect> icon(const std::string& id) { return images("graphics/items/" + id + ".png"); }
    float centreX(const std::string& id) {
        const auto r = icon(id);
        return r.empty() ? -1.0f : (r[0].left + r[0].right) * 0.5f;
    }
    float centreY(const std::string& id) {
        const auto r = icon(id);
        return r.empty() ? -1.0f : (r[0].top + r[0].bottom) * 0.5f;
    }
    // 'L' learnable, 'O' owned and locked, 'X' locked (with the cross over it), 'H' hidden.
    char state(const std::string& id) {
        const auto found = icon(id);
        if (found.empty()) return 'H';
        const float x = (found[0].left + found[0].right) * 0.5f, y = (found[0].top + found[0].bottom) * 0.5f;
        auto under = [&](const std::string& path) {
            for (const ScreenRect& r : images(path))
                if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return true;
            return false;
        };
        if (under("gui/talentbutton.png") || under("gui/talentbutton2.png") || under("gui/talentbutton5.png"))
            return 'L';
        if (under("gui/talentbutton4.png")) return 'O';
        if (under("gui/talentbutton3.png") && under("gui/talentbutton6.png")) return 'X';
        return '?';
    }
    int lines() const {
        int n = 0;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Line))
            if (c.color == 0xC8000000u) ++n;
        return n;
    }
    std::vector<GuiDrawCommand> texts(const std::string& words) const {
        std::vector<GuiDrawCommand> out;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
            if (c.text == words) out.push_back(c);
        return out;
    }
};

TEST_F(TalentTreeTest, GridStepsNarrowForManyColumnsAndRows) {
    struct Case {
        const char* label;
        int32_t farX, farY;  // the talent that sets the grid's extent
        float left, right;
        float columnStep;    // in button widths, before the width's cap
        float rowStep;       // in button heights
        float raisePx;       // screen pixels the top moves up
    };
    const Case cases[] = {
        {"two by two", 1, 1, 0.2f, 0.8f, 1.5f, 1.5f, 0.0f},
        {"five columns", 4, 1, 0.2f, 0.8f, 1.3f, 1.5f, 0.0f},
        {"five columns in a narrow space", 4, 1, 0.4f, 0.5f, 1.3f, 1.5f, 0.0f},
        {"six rows", 1, 5, 0.2f, 0.8f, 1.5f, 1.3f, 16.0f},
        {"nine rows", 1, 8, 0.2f, 0.8f, 1.5f, 1.0f, 32.0f},
        {"twelve rows", 1, 11, 0.2f, 0.8f, 1.5f, 0.7f, 32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        talentTable.clear();
        levelTable[0].talents.clear();
        addTalent(0, "origin", 0, 0);
        addTalent(0, "right", 1, 0);
        addTalent(0, "below", 0, 1);
        addTalent(0, "far", c.farX, c.farY);
        EXPECT_EQ(tree(true, 0, 0, false, c.left, c.right, 0.3f), 4);
        const float columns = static_cast<float>(c.farX + 1);
        const float columnStep = std::min(c.columnStep * kButtonW, (c.right - c.left) / columns);
        EXPECT_NEAR(centreX("right") - centreX("origin"), columnStep, 1e-5f);
        EXPECT_NEAR(centreY("below") - centreY("origin"), c.rowStep * kButtonH, 1e-5f);
        EXPECT_NEAR(centreX("origin"), (c.left + c.right) * 0.5f - (columns - 1.0f) * columnStep * 0.5f, 1e-5f);
        EXPECT_NEAR(centreY("origin"), 0.3f - c.raisePx / 768.0f + kButtonH * 0.5f, 1e-5f);
    }
}

TEST_F(TalentTreeTest, StatesFollowTheLevelTheRequirementAndTheMode) {
    // Level index 0: a; 1: b and c, both needing a (c hidden until a is learned); 2: d.
    addTalent(0, "a", 0, 0);
    addTalent(1, "b", 0, 1, "a");
    addTalent(1, "c", 1, 1, "a").hiddenUntilRequirementFilled = true;
    addTalent(2, "d", 0, 2);
    player->setVariable(VarExperienceLevel, 1.0);  // selecting: the level reached is 2

    struct Case {
        const char* label;
        bool selecting;
        bool learnedA;
        bool hideWhenHas;
        int32_t result;
        const char* states;  // of a, b, c, d
        int lines;
    };
    const Case cases[] = {
        {"selecting, nothing learned", true, false, false, 1, "LXHX", 1},
        {"selecting, a learned", true, true, false, 2, "OLLX", 2},
        {"selecting, a learned and hidden when had", true, true, true, 2, "HLLX", 2},
        {"sheet, a learned", false, true, false, 1, "LXHX", 1},
        {"sheet, nothing learned", false, false, false, 0, "XXHX", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        getSinglePlayer().talents.clear();
        if (c.learnedA) getSinglePlayer().talents.push_back("a");
        talent("a").hideWhenHas = c.hideWhenHas;
        EXPECT_EQ(tree(c.selecting), c.result);
        const std::string shown = {state("a"), state("b"), state("c"), state("d")};
        EXPECT_EQ(shown, c.states);
        EXPECT_EQ(lines(), c.lines);
    }
}

TEST_F(TalentTreeTest, ButtonsShowTheirNumberAndIcon) {
    addTalent(0, "three", 0, 0).skillLevel = 3;
    addTalent(0, "one", 1, 0);
    addTalent(0, "plain", 2, 0).icon.clear();
    tree(true);
    // Not learned: skill level 3 shows 2, in black one pixel off and then in white; skill
    // level 1 shows nothing.
    const std::vector<GuiDrawCommand> two = texts("2");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].outlineColor, 0xFF000000u);
    EXPECT_EQ(two[1].outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(two[1].font, 6);
    EXPECT_NEAR(two[0].points[0].x - two[1].points[0].x, 1.0f / 1024.0f, 1e-6f);
    EXPECT_NEAR(two[0].points[0].y - two[1].points[0].y, 1.0f / 768.0f, 1e-6f);
    EXPECT_GT(two[1].points[0].x, centreX("three"));  // at the button's lower right
    EXPECT_TRUE(texts("1").empty());
    EXPECT_EQ(images("graphics/items/attack_punch.png").size(), 1u);

    // Learned, it shows its own skill level.
    getSinglePlayer().talents = {"one", "three"};
    tree(false);
    EXPECT_EQ(texts("1").size(), 2u);
    EXPECT_EQ(texts("3").size(), 2u);
}

TEST_F(TalentTreeTest, TheInfoBoxTellsTheLevelAndTheRequirement) {
    addTalent(0, "a", 0, 0);
    addTalent(2, "d", 1, 0, "a");
    player->setVariable(VarExperienceLevel, 1.0);
    tree(true);
    const auto d = icon("d"), a = icon("a");
    ASSERT_FALSE(d.empty());
    ASSERT_FALSE(a.empty());

    tree(true, d[0].centreX(), d[0].centreY());
    EXPECT_TRUE(text("Name of d"));
    EXPECT_TRUE(text("About d\n\nAvailable at level 3.\nRequires Name of a."));
    tree(true, a[0].centreX(), a[0].centreY());
    EXPECT_TRUE(text("About a"));
    EXPECT_FALSE(textContains("Available at level"));

    // Learned the requirement and reached the level: only the text is left.
    getSinglePlayer().talents = {"a"};
    player->setVariable(VarExperienceLevel, 2.0);
    tree(true, d[0].centreX(), d[0].centreY());
    EXPECT_TRUE(text("About d"));
}

TEST_F(TalentTreeTest, AClickChoosesAndASecondClearsOnlyWhenSelecting) {
    addTalent(0, "a", 0, 0);
    tree(true);
    const ScreenRect a = icon("a").at(0);
    tree(true, a.centreX(), a.centreY(), true);
    EXPECT_EQ(gui->chosenTalent, "a");
    tree(true, a.centreX(), a.centreY());
    EXPECT_EQ(images("gui/talentbutton5.png").size(), 1u);
    EXPECT_TRUE(text("< Name of a"));
    tree(true, a.centreX(), a.centreY(), true);
    EXPECT_TRUE(gui->chosenTalent.empty());

    // The sheet forgets a choice and makes none.
    getSinglePlayer().talents = {"a"};
    gui->chosenTalent = "a";
    tree(false, a.centreX(), a.centreY(), true);
    EXPECT_TRUE(gui->chosenTalent.empty());
}

} // namespace
} // namespace guiobjecttest
