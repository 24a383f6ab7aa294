// The level-up window with scripted clicks: the attribute page's texts, values and
// bracketed temporary parts, plus and minus collecting choices without touching the
// player, the page order (talents when there are no skill points, finishing when there
// are no talent points or nothing to learn), learning talents one confirmation at a time,
// an unknown talent that still costs its point, and both pages' texts between the dialog
// picture's ornaments and through the layout check with a tree of three rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelUpFixture.h"
#include "graphics/GuiLayoutCheck.h"

namespace guiobjecttest {
namespace {

class LevelUpWindowTest : public LevelUpFixture {
protected:
    void SetUp() override {
        LevelUpFixture::SetUp();
        if (HasFatalFailure()) return;
        gui->pendingAttributeChoices.clear();
        gui->chosenTalent.clear();
        gui->levelUpPage = 0;
        getSinglePlayer().openLevelUpWindow();
        player->setVariable(VarStrength, 12.0);
        player->setVariable(44, 2.0);  // the temporary part of strength
        player->setVariable(VarDexterity, 7.0);
        player->setVariable(43, -1.0);  // the temporary part of dexterity
        player->setVariable(VarAgility, 5.0);
        player->setVariable(VarConstitution, 5.0);
        player->setVariable(VarIntelligence, 5.0);
        points(3, 0);
    }
    void points(double skill, double talent) {
        player->setVariable(kVarSkillPointsForTests, skill);
        player->setVariable(kVarTalentPointsForTests, talent);
    }
    // One frame of the window; the mouse away from everything unless given.
    void window(int x = 0, int y = 0, bool press = false) {
        frame(x, y, press, [this] { gui->renderLevelUp(); });
    }
    void click(const ScreenRect& r) { window(r.centreX(), r.centreY(), true); }
    std::vector<ScreenRect> plusButtons() const { return images(gui->texture(GuiTexture::SkillPlus0)); }
    std::vector<ScreenRect> minusButtons() const { return images(gui->texture(GuiTexture::SkillMinus0)); }
    ScreenRect confirmButton() {
        const std::vector<ScreenRect> found = images("gui/button0.png");
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? ScreenRect{} : found.front();
    }
    bool open() const { return getSinglePlayer().levelUpWindowOpen != 0; }
};

TEST_F(LevelUpWindowTest, TheAttributePageShowsTheLevelTheRowsAndThePointsLeft) {
    window();
    const auto title = text("Level 2 reached!");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, 4);
    ASSERT_TRUE(text("Select skill to improve:"));
    EXPECT_EQ(text("Select skill to improve:")->font, 5);
    EXPECT_TRUE(text("Points left: 3"));
    EXPECT_TRUE(text("Skip"));
    EXPECT_FALSE(text("OK"));
    for (const char* label : {"Strength", "Dexterity", "Agility", "Constitution", "Intelligence"})
        EXPECT_TRUE(text(label)) << label;
    EXPECT_EQ(plusButtons().size(), 5u);
    EXPECT_TRUE(minusButtons().empty());

    // Strength 12 with +2 of it temporary shows 10 and a green (+2) after the value; a
    // temporary -1 of dexterity 7 shows 8 and a red (-1).
    const auto strength = text("10"), bonus = text("(+2)"), malus = text("(-1)");
    ASSERT_TRUE(strength && bonus && malus && text("8"));
    EXPECT_EQ(bonus->outlineColor, 0xFF00B400u);
    EXPECT_EQ(malus->outlineColor, 0xFFFF0000u);
    EXPECT_GT(bonus->points[0].x, strength->points[0].x);
    EXPECT_FLOAT_EQ(bonus->points[0].y, strength->points[0].y);
    // The rows go down the page in index order.
    EXPECT_LT(text("Strength")->points[0].y, text("Dexterity")->points[0].y);
    EXPECT_LT(text("Constitution")->points[0].y, text("Intelligence")->points[0].y);

    // The description shows while the mouse is over a row.
    getModConfig().agilityDescription = "Quick on the feet";
    const ScreenRect agilityPlus = plusButtons()[2];
    window(agilityPlus.centreX(), agilityPlus.centreY());
    EXPECT_TRUE(text("Quick on the feet"));
}

TEST_F(LevelUpWindowTest, PlusAndMinusCollectChoicesAndLeaveThePlayerAlone) {
    window();
    const std::vector<ScreenRect> plus = plusButtons();
    ASSERT_EQ(plus.size(), 5u);
    click(plus[0]);
    click(plus[1]);
    click(plus[0]);
    EXPECT_EQ(gui->pendingAttributeChoices, (std::vector<int32_t>{0, 1, 0}));
    window();
    EXPECT_TRUE(plusButtons().empty());  // every point is spent
    EXPECT_TRUE(text("Points left: 0"));
    EXPECT_TRUE(text("OK"));
    EXPECT_TRUE(text("12"));  // strength 10 + 2 pending
    const std::vector<ScreenRect> minus = minusButtons();
    ASSERT_EQ(minus.size(), 2u);  // strength and dexterity

    // Minus takes the first occurrence away; the plus buttons come back.
    click(minus[0]);
    EXPECT_EQ(gui->pendingAttributeChoices, (std::vector<int32_t>{1, 0}));
    window();
    EXPECT_EQ(plusButtons().size(), 5u);
    EXPECT_TRUE(text("Points left: 1"));
    EXPECT_DOUBLE_EQ(player->getVariable(VarStrength), 12.0);
    EXPECT_DOUBLE_EQ(player->getVariable(kVarSkillPointsForTests), 3.0);

    // OK: no talent points, so the window finishes and the session applies the choices.
    click(confirmButton());
    EXPECT_FALSE(open());
    EXPECT_DOUBLE_EQ(player->getVariable(VarStrength), 13.0);
    EXPECT_DOUBLE_EQ(player->getVariable(VarDexterity), 8.0);
    EXPECT_DOUBLE_EQ(player->getVariable(kVarSkillPointsForTests), 1.0);
}

TEST_F(LevelUpWindowTest, PagesFollowThePointsAndWhatTheTreeOffers) {
    struct Case {
        const char* label;
        double skill, talent;
        bool offered;            // a learnable talent is defined
        bool attributePageFirst; // else the talent page or the end on the first frame
        bool openAfterFirstFrame;
        bool openAfterButton;    // after the first page's button (when shown)
    };
    const Case cases[] = {
        {"no points at all", 0, 0, true, false, false, false},
        {"talent points only", 0, 1, true, false, true, true},
        {"nothing to learn", 0, 1, false, false, false, false},
        {"skill points, no talent points", 2, 0, true, true, true, false},
        {"skill points, nothing to learn", 2, 1, false, true, true, false},
        {"skill and talent points", 2, 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        talentTable.clear();
        levelTable[0].talents.clear();
        if (c.offered) addTalent(0, "swift", 0, 0);
        gui->levelUpPage = 0;
        gui->pendingAttributeChoices.clear();
        getSinglePlayer().openLevelUpWindow();
        points(c.skill, c.talent);
        window();
        EXPECT_EQ(open(), c.openAfterFirstFrame);
        EXPECT_EQ(text("Select skill to improve:").has_value(), c.attributePageFirst);
        if (!c.attributePageFirst) {
            EXPECT_EQ(text("Choose a talent:").has_value() && open(), c.openAfterFirstFrame);
            continue;
        }
        click(confirmButton());  // "Skip"
        EXPECT_EQ(open(), c.openAfterButton);
        EXPECT_EQ(gui->levelUpPage, 1);
        EXPECT_DOUBLE_EQ(player->getVariable(kVarSkillPointsForTests), c.skill);  // skipped points stay
        if (c.openAfterButton) {
            EXPECT_TRUE(text("Choose a talent:"));
        }
    }
}

TEST_F(LevelUpWindowTest, EachConfirmedTalentIsLearnedAtOnceAndCostsOnePoint) {
    Talent& a = addTalent(0, "swift", 0, 0);
    a.initializeScript = "initialise swift";
    a.wieldScript = "wield swift";
    addTalent(0, "stout", 1, 0);
    points(0, 2);
    window();
    EXPECT_TRUE(text("Talents left: 2"));
    EXPECT_TRUE(text("Skip"));
    const std::vector<ScreenRect> buttons = images("gui/talentbutton.png");
    ASSERT_EQ(buttons.size(), 2u);

    click(buttons[0]);
    EXPECT_EQ(gui->chosenTalent, "swift");
    window();
    EXPECT_TRUE(text("Talents left: 1"));
    EXPECT_TRUE(text("OK"));
    click(confirmButton());
    EXPECT_TRUE(open());
    EXPECT_EQ(getSinglePlayer().talents, (std::vector<std::string>{"swift"}));
    EXPECT_EQ(ranScripts, (std::vector<std::string>{"0:initialise swift", "0:wield swift"}));
    EXPECT_DOUBLE_EQ(player->getVariable(kVarTalentPointsForTests), 1.0);
    EXPECT_TRUE(gui->chosenTalent.empty());
    window();
    EXPECT_TRUE(text("Talents left: 1"));
    EXPECT_TRUE(text("Skip"));

    click(images("gui/talentbutton.png").at(0));  // the learned one is locked now
    EXPECT_EQ(gui->chosenTalent, "stout");
    click(confirmButton());
    EXPECT_FALSE(open());
    EXPECT_EQ(getSinglePlayer().talents, (std::vector<std::string>{"swift", "stout"}));
    EXPECT_DOUBLE_EQ(player->getVariable(kVarTalentPointsForTests), 0.0);
}

TEST_F(LevelUpWindowTest, AnUnknownTalentCostsItsPointAndTeachesNothing) {
    addTalent(0, "swift", 0, 0);
    points(0, 1);
    gui->chosenTalent = "ghost";
    window();
    EXPECT_TRUE(text("Talents left: 0"));
    EXPECT_TRUE(text("OK"));
    click(confirmButton());
    EXPECT_FALSE(open());
    EXPECT_DOUBLE_EQ(player->getVariable(kVarTalentPointsForTests), 0.0);
    EXPECT_TRUE(getSinglePlayer().talents.empty());
    EXPECT_TRUE(ranScripts.empty());
}

// The game's dialog picture (tools/GuiPictures.cpp, newLevelDialog) draws a rule with a
// diamond and a star below it that end 92 px down its 512 px, and a rule 34 px above its
// bottom: every text of both pages, measured as the layout check measures it, lies
// between them.
TEST_F(LevelUpWindowTest, BothPagesKeepTheirTextsBetweenTheDialogsOrnaments) {
    ASSERT_FLOAT_EQ(view->getFontScale(), 1.0f);
    // The dialog is 512 px at font scale 1, centred on the 1024 x 768 view.
    const float dialogTop = 384.0f - 256.0f;
    const float clearTop = dialogTop + 92.0f, clearBottom = dialogTop + 512.0f - 35.0f;
    auto textsOnTheOrnaments = [&] {
        std::string out;
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l)) {
                if (c.kind != GuiDrawKind::Text || c.role == GuiDrawRole::Tooltip) continue;
                const guilayout::PixelRect ink = view->measureTextForLayout(c).ink;
                if (ink.top < clearTop || ink.bottom > clearBottom)
                    out += "\"" + c.text + "\" from " + std::to_string(ink.top) + " to " +
                           std::to_string(ink.bottom) + "\n";
            }
        return out;
    };
    addTalent(0, "swift", 0, 0);
    points(2, 1);
    window();
    ASSERT_TRUE(text("Select skill to improve:"));
    EXPECT_EQ(textsOnTheOrnaments(), "") << "the attribute page";

    gui->levelUpPage = 1;
    window();
    ASSERT_TRUE(text("Choose a talent:"));
    EXPECT_EQ(textsOnTheOrnaments(), "") << "the talent page";
}

// The demo's tree of three rows, its lower talents locked, with a point of each kind: both
// pages pass the layout check (graphics/GuiLayoutCheck.h), the points line clear of the
// button and of the talents' buttons and locks.
TEST_F(LevelUpWindowTest, BothPagesPassTheLayoutCheckWithAThreeRowTree) {
    ASSERT_FLOAT_EQ(view->getFontScale(), 1.0f);
    auto layoutFaults = [&] {
        guilayout::Frame f{view->width(), view->height(), {}, {}};
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l)) f.items.push_back({c, l});
        std::string out;
        for (const guilayout::Fault& fault :
             guilayout::checkFrame(f, [this](const GuiDrawCommand& c) { return view->measureTextForLayout(c); }))
            out += fault.describe() + "\n";
        return out;
    };
    addTalent(0, "reedwalker", 0, 0);
    addTalent(0, "eelhand", 1, 0);
    addTalent(1, "peatburner", 2, 0);
    addTalent(2, "fogsight", 0, 1, "reedwalker");
    addTalent(2, "eelhand2", 1, 1, "eelhand");
    addTalent(3, "tallowchandler", 2, 1, "peatburner");
    addTalent(4, "bogiron", 2, 2, "tallowchandler");
    addTalent(5, "lanternkeeper", 1, 2, "fogsight");
    points(1, 1);
    window();
    ASSERT_TRUE(text("Points left: 1"));
    EXPECT_EQ(layoutFaults(), "") << "the attribute page";

    click(confirmButton());
    window();
    ASSERT_TRUE(text("Talents left: 1"));
    EXPECT_EQ(layoutFaults(), "") << "the talent page";
}

} // namespace
} // namespace guiobjecttest
