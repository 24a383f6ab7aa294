// The character sheet beside the open inventory, on the View's draw layers: the panel and
// its three tabs (pictures, tooltips, clicks, the skill list only on Skills, the tab kept
// across closing), the Stats tab's rows with their values, the mod's global-flag rows and
// the attribute rows with green and red bonuses, and the Talents tab's title and tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "InventoryFixture.h"

namespace inventorytest {
namespace {

constexpr float kW = 1024.0f, kH = 768.0f;
// "gui/statsback.png" is 256 x 512: the panel spans x 742.4 .. 998.4 px, y 128 .. 640 px.
constexpr float kPanelLeft = 1.0f - 1.1f * 0.25f;
constexpr float kPanelTop = 0.5f - 256.0f / kH;

struct SheetText {
    std::string text;
    float x = 0.0f, y = 0.0f;
    uint32_t colour = 0;
    int font = 0;
};

class CharacterSheet : public InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        if (HasFatalFailure()) return;
        player->setName("Ayla");
        line = view->getFontHeight(5);
        ASSERT_GT(line, 0.0f);
    }
    void writeGuiPictures() override {
        InventoryFixture::writeGuiPictures();
        writeContent("gui/statsback.png", testsupport::solidPng(256, 512, 200, 190, 160, 255));
    }
    void TearDown() override {
        getModConfig().statScreenGlobalFlags.clear();
        InventoryFixture::TearDown();
    }

    // The texts of the frame on the sheet's panel in its two fonts (not the meters' or the
    // bag's), in drawing order.
    std::vector<SheetText> sheetTexts() const {
        std::vector<SheetText> out;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
            if ((c.font == 5 || c.font == 3) && c.text != "Skills" && c.points[0].x >= kPanelLeft)
                out.push_back({c.text, c.points[0].x, c.points[0].y, c.outlineColor, c.font});
        return out;
    }
    // The height of the rows below the name and the level: the font "HP" was drawn with.
    float rowLine() const {
        const SheetText* hp = findText("HP");
        return hp ? view->getFontHeight(hp->font) : 0.0f;
    }
    const SheetText* findText(const std::string& text) const {
        for (const SheetText& t : drawn)
            if (t.text == text) return &t;
        return nullptr;
    }
    // The pictures queued over a tab's square (left edge 10 px + 64 px per tab into the
    // panel, bottom 18 px below its top).
    LoadedTexture* tabPicture(int tab) const {
        const float left = kPanelLeft + (10.0f + 64.0f * static_cast<float>(tab)) / kW;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (std::abs(c.points[0].x - left) < 1e-4f && std::abs(c.points[3].x - (left + 64.0f / kW)) < 1e-4f)
                return c.texture;
        return nullptr;
    }
    static std::pair<int, int> tabCentre(int tab) {
        return {static_cast<int>(kPanelLeft * kW + 10.0f + 32.0f + 64.0f * static_cast<float>(tab)),
                static_cast<int>(kPanelTop * kH + 18.0f - 32.0f)};
    }
    LoadedTexture* tabTexture(int tab, bool selected) const {
        return gui->texture(static_cast<GuiTexture>(static_cast<int32_t>(GuiTexture::InventoryTab0) + 2 * (3 + tab) +
                                                    (selected ? 0 : 1)));
    }
    void frame() {
        runFrame();
        drawn = sheetTexts();
    }

    float line = 0.0f;
    std::vector<SheetText> drawn;
};

TEST_F(CharacterSheet, TabsShowTheirPicturesTooltipsAndSwitchOnAClick) {
    frame();
    // The panel stretched right-aligned with a margin of a tenth of its width.
    bool panelDrawn = false;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
        if (c.texture == gui->texture(GuiTexture::StatsBack)) {
            panelDrawn = true;
            EXPECT_NEAR(c.points[0].x, kPanelLeft, 1e-5f);
            EXPECT_NEAR(c.points[3].x, kPanelLeft + 0.25f, 1e-5f);
        }
    EXPECT_TRUE(panelDrawn);
    for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(tabPicture(tab), tabTexture(tab, tab == 0)) << tab;

    struct Case {
        int tab;
        const char* tooltip;
        bool skillList;
    };
    const Case cases[] = {{1, "Stats", false}, {2, "Talents", false}, {0, "Skills", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        const auto [x, y] = tabCentre(c.tab);
        setMouse(x, y);
        EXPECT_TRUE(runFrame()) << "a hovered tab takes the mouse";
        EXPECT_EQ(view->tooltip, c.tooltip);
        EXPECT_EQ(view->requestedCursor(), 0);
        pushLeft(true, x, y);
        runFrame();
        pushLeft(false, x, y);
        runFrame();
        EXPECT_EQ(gui->characterSheetTab, c.tab);
        for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(tabPicture(tab), tabTexture(tab, tab == c.tab)) << tab;
        const bool hasSkillList = gui->inventoryPanels.size() == 3 && gui->inventoryPanels[2].kind == PanelSkillList;
        EXPECT_EQ(hasSkillList, c.skillList);
    }

    // The mouse over the panel takes it; outside the sheet (and every panel) it does not.
    setMouse(900, 400);
    EXPECT_TRUE(runFrame());
    gui->characterSheetTab = 1;
    EXPECT_TRUE(runFrame()) << "the Stats tab has no skill list, the panel still takes the mouse";
    setMouse(600, 20);
    EXPECT_FALSE(runFrame());

    // The tab is the GUI's: closing and reopening the inventory keeps it.
    args.inventoryClosed = true;
    runFrame();
    EXPECT_EQ(tabPicture(1), nullptr) << "no sheet while the inventory is closed";
    args.inventoryClosed = false;
    frame();
    EXPECT_EQ(gui->characterSheetTab, 1);
    EXPECT_NE(findText("HP"), nullptr);

    // No sheet beside a container.
    Actor* chest = makeOtherActor(5);
    args.otherActorId = chest->id;
    frame();
    EXPECT_EQ(findText("HP"), nullptr);
    EXPECT_EQ(tabPicture(1), nullptr);
}

TEST_F(CharacterSheet, StatsRowsReadThePlayersValuesTruncated) {
    player->setVariable(VarExperienceLevel, 0.0);
    player->setVariable(VarHealth, 87.6);
    player->setVariable(VarMaxHealthOverride, 120.9);
    player->setVariable(VarFood, 432.0);
    player->setVariable(VarArmor, 7.9);
    player->setVariable(VarBlock, 0.255);
    gui->characterSheetTab = 1;
    frame();

    const float labelX = kPanelLeft + 0.15f * 0.25f;
    const float valueX = labelX + 0.5f * 0.25f;
    const float rows_ = rowLine();
    ASSERT_GT(rows_, 0.0f);
    struct Row {
        int row;  // from 1
        const char* label;
        const char* value;  // empty: none
    };
    const Row rows[] = {
        {1, "Ayla", ""},        {2, "Level 1", ""}, {4, "HP", "87/120"},
        {5, "Food", "5"},       {6, "Armor", "7"},  {7, "Deflect", "25%"},
        {9, "Strength", "0"},   {10, "Dexterity", "0"}, {11, "Agility", "0"},
        {12, "Constitution", "0"}, {13, "Intelligence", "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        // The name and the level one sheet line apart, the rows below in their own font.
        const float y = r.row <= 3 ? kPanelTop + line * static_cast<float>(r.row)
                                   : kPanelTop + 3.0f * line + rows_ * static_cast<float>(r.row - 3);
        const SheetText* label = findText(r.label);
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->x, labelX, 1e-5f);
        EXPECT_NEAR(label->y, y, 1e-5f);
        EXPECT_EQ(label->colour, 0xFF000000u);
        if (*r.value == 0) continue;
        // The value is the next text drawn, in the value column of the same row.
        const size_t index = static_cast<size_t>(label - drawn.data()) + 1;
        ASSERT_LT(index, drawn.size());
        EXPECT_EQ(drawn[index].text, r.value);
        EXPECT_NEAR(drawn[index].x, valueX, 1e-5f);
        EXPECT_NEAR(drawn[index].y, y, 1e-5f);
        EXPECT_EQ(drawn[index].colour, 0xFF000000u);
    }
    // Nothing else: the blank rows draw nothing, and no bonus brackets without bonuses.
    EXPECT_EQ(drawn.size(), 2u + 4u * 2u + 5u * 2u);

    // The level shown is one above the stored level number; food rounds up.
    player->setVariable(VarExperienceLevel, 4.0);
    player->setVariable(VarFood, 501.0);
    frame();
    EXPECT_NE(findText("Level 5"), nullptr);
    const SheetText* food = findText("Food");
    ASSERT_NE(food, nullptr);
    EXPECT_EQ((food + 1)->text, "6");
}

TEST_F(CharacterSheet, AttributeRowsShowTheBaseAndTheBonusInColour) {
    gui->characterSheetTab = 1;
    struct Case {
        int32_t attribute, bonusVariable;
        const char* label;
        double total, bonus;
        const char* base;
        const char* bracket;  // empty: none
        uint32_t colour;
    };
    const Case cases[] = {
        {VarStrength, 44, "Strength", 12.0, 2.0, "10", "(+2)", 0xFF00B400u},
        {VarDexterity, 43, "Dexterity", 12.0, -3.0, "15", "(-3)", 0xFFFF0000u},
        {VarAgility, 46, "Agility", 12.7, 0.0, "12", "", 0},
        {VarConstitution, 42, "Constitution", 9.9, 1.5, "8", "(+1)", 0xFF00B400u},
        {VarIntelligence, 45, "Intelligence", -4.0, -6.0, "2", "(-6)", 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        player->setVariable(c.attribute, c.total);
        player->setVariable(c.bonusVariable, c.bonus);
    }
    player->setVariable(VarMaxHealthOverride, 100.0);
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SheetText* label = findText(c.label);
        ASSERT_NE(label, nullptr);
        const SheetText& base = *(label + 1);
        EXPECT_EQ(base.text, c.base);
        EXPECT_EQ(base.colour, 0xFF000000u);
        const bool last = label + 2 == drawn.data() + drawn.size();
        if (*c.bracket == 0) {
            EXPECT_TRUE(last || (label + 2)->y != label->y) << "no bracket without a bonus";
            continue;
        }
        ASSERT_FALSE(last);
        const SheetText& bracket = *(label + 2);
        EXPECT_EQ(bracket.text, c.bracket);
        EXPECT_EQ(bracket.colour, c.colour);
        EXPECT_NEAR(bracket.y, label->y, 1e-6f);
        EXPECT_NEAR(bracket.x, base.x + view->getTextWidth(c.base, label->font) + 5.0f / kW, 1e-6f);
    }
}

TEST_F(CharacterSheet, TheModsGlobalFlagsGetRowsAfterDeflect) {
    gui->characterSheetTab = 1;
    getSinglePlayer().setGlobalFlag("met king", 3.7);
    getSinglePlayer().setGlobalFlag("gold owed", -2.5);
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::pair<std::string, std::string>> rows;  // from row 8
    };
    const Case cases[] = {
        {{}, {}},
        {{"met king", "never set", "gold owed"}, {{"met king", "3"}, {"never set", "0"}, {"gold owed", "-2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.size());
        getModConfig().statScreenGlobalFlags = c.flags;
        frame();
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const SheetText* label = findText(c.rows[i].first);
            ASSERT_NE(label, nullptr);
            EXPECT_NEAR(label->y, kPanelTop + 3.0f * line + rowLine() * static_cast<float>(5 + i), 1e-5f);
            EXPECT_EQ((label + 1)->text, c.rows[i].second);
        }
        // One blank line, then the attributes.
        const SheetText* strength = findText("Strength");
        ASSERT_NE(strength, nullptr);
        EXPECT_NEAR(strength->y, kPanelTop + 3.0f * line + rowLine() * static_cast<float>(6 + c.rows.size()),
                    1e-5f);
    }
    EXPECT_EQ(getSinglePlayer().globalFlags.count("never set"), 0u) << "showing a flag does not set it";
}

// Every label of the Stats tab and its value stay apart and on the panel, with the longest
// attribute names, three-digit values and bonuses: the layout check finds nothing, and each
// value starts right of its own label.
TEST_F(CharacterSheet, EveryStatsValueStandsClearOfItsLabelOnThePanel) {
    gui->characterSheetTab = 1;
    player->setVariable(VarMaxHealthOverride, 250.0);
    player->setVariable(VarHealth, 250.0);
    for (const auto& [attribute, bonusVariable] :
         {std::pair{VarStrength, 44}, std::pair{VarDexterity, 43}, std::pair{VarAgility, 46},
          std::pair{VarConstitution, 42}, std::pair{VarIntelligence, 45}}) {
        player->setVariable(attribute, 112.0);
        player->setVariable(bonusVariable, 12.0);
    }
    frame();
    EXPECT_EQ(layoutFaultsOfQueued(), "");
    const float panelRight = kPanelLeft + 0.25f;
    for (const char* name : {"HP", "Food", "Armor", "Deflect", "Strength", "Dexterity", "Agility", "Constitution",
                             "Intelligence"}) {
        SCOPED_TRACE(name);
        const SheetText* label = findText(name);
        ASSERT_NE(label, nullptr);
        const SheetText& value = *(label + 1);
        EXPECT_GT(value.x, label->x + view->getTextWidth(label->text, label->font)) << "the value is over the name";
        const SheetText& last = (label + 2 < drawn.data() + drawn.size() && (label + 2)->y == label->y) ? *(label + 2)
                                                                                                      : value;
        EXPECT_LE(last.x + view->getTextWidth(last.text, last.font), panelRight) << last.text << " leaves the panel";
    }
}

TEST_F(CharacterSheet, TalentsTabShowsItsTitleAndTheTreeInDisplayMode) {
    gui->characterSheetTab = 2;
    frame();
    const SheetText* title = findText("Talents");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->x, kPanelLeft + 15.0f / kW, 1e-5f);
    // Under the picture's top rule and its star (41 px down the picture).
    EXPECT_NEAR(title->y, kPanelTop + 42.0f / kH, 1e-5f);
    EXPECT_EQ(title->colour, 0xFF000000u);
    EXPECT_EQ(findText("HP"), nullptr);
    EXPECT_EQ(gui->inventoryPanels.size(), 2u) << "no skill list";
    // The tree shows, it does not choose.
    EXPECT_TRUE(gui->chosenTalent.empty());
}

} // namespace
} // namespace inventorytest
