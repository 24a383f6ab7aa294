// The level-up window's texts between the dialog picture's ornaments: the game's picture
// (tools/GuiPictures.cpp, newLevelDialog) draws a rule with a diamond and a star below it
// that end 92 px down its 512 px, and a rule 34 px above its bottom. Every text of both
// pages, measured as the layout check measures it, lies between them.
#include <gtest/gtest.h>

#include <string>

#include "LevelUpFixture.h"

namespace guiobjecttest {
namespace {

class LevelUpOrnamentsTest : public LevelUpFixture {
protected:
    void SetUp() override {
        LevelUpFixture::SetUp();
        if (HasFatalFailure()) return;
        gui->pendingAttributeChoices.clear();
        gui->chosenTalent.clear();
        gui->levelUpPage = 0;
        getSinglePlayer().openLevelUpWindow();
    }
    // Every text of the frame that leaves the band between the ornaments, one a line. The
    // dialog is 512 px at font scale 1, centred on the 1024 x 768 view.
    std::string textsOnTheOrnaments() const {
        const float dialogTop = 384.0f - 256.0f;
        const float clearTop = dialogTop + 92.0f, clearBottom = dialogTop + 512.0f - 35.0f;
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
    }
};

TEST_F(LevelUpOrnamentsTest, BothPagesKeepTheirTextsBetweenTheRules) {
    ASSERT_FLOAT_EQ(view->getFontScale(), 1.0f);
    addTalent(0, "swift", 0, 0);
    player->setVariable(kVarSkillPointsForTests, 2.0);
    player->setVariable(kVarTalentPointsForTests, 1.0);
    frame(0, 0, false, [this] { gui->renderLevelUp(); });
    ASSERT_TRUE(text("Select skill to improve:"));
    EXPECT_EQ(textsOnTheOrnaments(), "") << "the attribute page";

    gui->levelUpPage = 1;
    frame(0, 0, false, [this] { gui->renderLevelUp(); });
    ASSERT_TRUE(text("Choose a talent:"));
    EXPECT_EQ(textsOnTheOrnaments(), "") << "the talent page";
}

} // namespace
} // namespace guiobjecttest
