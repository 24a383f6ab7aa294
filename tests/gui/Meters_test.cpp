// The meters on the View's draw layers: the globe's fills, previews, images and its hover
// halves with their tooltips, the mana name and passes, the experience bar only below a
// defined next level, the food count with its colour and texts, and the food pulses.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "GuiObjectFixture.h"
#include "combat/Brain.h"
#include "content/Race.h"
#include "support/SessionHelpers.h"

namespace guiobjecttest {
namespace {

constexpr float kShare = 106.0f / 128.0f;

// One half of the globe as queued: its picture, alpha and the share of the image filled.
struct GlobeQuad {
    LoadedTexture* image = nullptr;
    uint32_t alpha = 0;
    float fill = 0.0f;
    GuiVertex v[4];
};

class MetersTest : public GuiObjectFixture {
protected:
    // The player's race heals on food, as the demo's races do.
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        raceTable[0].foodConsumeSpeed = 1.0f;
        raceTable[0].foodHealthRegenerateSpeed = 0.5f;
    }
    void TearDown() override {
        raceNameIndex.clear();
        GuiObjectFixture::TearDown();
    }
    // Renders the meters alone and returns the globe quads in queue order.
    std::vector<GlobeQuad> renderGlobe() {
        clearFrame();
        gui->renderMeters();
        std::vector<GlobeQuad> out;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Vertices)) {
            GlobeQuad q;
            q.image = c.texture;
            q.alpha = c.vertices[0].colour >> 24;
            q.fill = 1.0f - c.vertices[0].v;
            for (int i = 0; i < 4; ++i) q.v[i] = c.vertices[i];
            out.push_back(q);
        }
        return out;
    }
    std::vector<GlobeQuad> quadsOf(const std::vector<GlobeQuad>& quads, GuiTexture which) {
        std::vector<GlobeQuad> out;
        for (const GlobeQuad& q : quads)
            if (q.image == gui->texture(which)) out.push_back(q);
        return out;
    }
    void setHealthState(double health, bool poisoned, double food, double regenerate) {
        player->setVariable(VarHealth, health);
        player->poisonEntries.clear();
        if (poisoned) player->poisonEntries.push_back(PoisonEntry{1.0f, 10.0f, -1});
        player->setVariable(VarFood, food);
        player->setVariable(30, regenerate);
    }
};

TEST_F(MetersTest, HealthHalfFillsPreviewsAndNamesItsState) {
    struct Case {
        const char* name;
        double health;
        bool poisoned;
        double food;
        double regenerate;
        float fill;
        std::optional<float> previewFill;
        const char* tooltip;
    };
    const Case cases[] = {
        {"regenerating", 50, false, 500, 0, 0.5f, std::nullopt, "health 50/100 (regenerating)"},
        {"poisoned never regenerating", 50, true, 500, 0, 0.5f, std::nullopt, "health 50/100 (POISONED)"},
        {"above the maximum is full", 150, false, 500, 0, 1.0f, std::nullopt, "health 100/100"},
        {"no food", 40, false, 0, 0, 0.4f, std::nullopt, "health 40/100"},
        {"fraction kept", 12.7, false, 0, 0, 0.127f, std::nullopt, "health 12/100"},
        {"preview of regained health", 50, false, 500, 20, 0.5f, 0.7f, "health 50/100 (regenerating)"},
        {"preview capped at full", 90, false, 500, 50, 0.9f, 1.0f, "health 90/100 (regenerating)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setHealthState(c.health, c.poisoned, c.food, c.regenerate);
        setMouseFromBottomCentre(-20.0f, 58.0f);  // the health half of the globe
        const std::vector<GlobeQuad> quads = renderGlobe();
        const GuiTexture image = c.poisoned ? GuiTexture::HealthMeterPoisoned : GuiTexture::HealthMeter;
        const std::vector<GlobeQuad> health = quadsOf(quads, image);
        ASSERT_EQ(health.size(), c.previewFill ? 2u : 1u);
        EXPECT_TRUE(quadsOf(quads, c.poisoned ? GuiTexture::HealthMeter : GuiTexture::HealthMeterPoisoned).empty());
        if (c.previewFill) {
            EXPECT_EQ(health[0].alpha, 80u);
            EXPECT_NEAR(health[0].fill, *c.previewFill * kShare, 1e-5);
        }
        EXPECT_EQ(health.back().alpha, 255u);
        EXPECT_NEAR(health.back().fill, c.fill * kShare, 1e-5);
        EXPECT_EQ(view->tooltip, c.tooltip);
    }
}

// "(regenerating)", in the globe's tooltip and in the food's, promises health back: it shows
// only where the food will heal, for races read from races.ini as the game reads them: one
// that heals on food, one built on it, one without food healing, one that eats but does not
// heal; and not for a healer without food, poisoned, or at the share where healing stops.
TEST_F(MetersTest, RegeneratingShowsOnlyWhereTheFoodBringsHealthBack) {
    writeContent("script/races.ini",
                 "[Template]\nid=0\ndefaultHealth=50\n"
                 "[Fenfolk]\nid=1\nfoodConsumeSpeed=1\nfoodHealthRegenerateSpeed=0.5\n"
                 "[Marsh Warden]\nid=2\nbaseClass=Fenfolk\n"
                 "[Heron]\nid=3\n"
                 "[Glutton]\nid=4\nfoodConsumeSpeed=1\n");
    load_races();
    ASSERT_EQ(raceTable.size(), 5u);
    struct Case {
        const char* race;
        double health;
        double food;
        bool poisoned;
        const char* healthTip;
        const char* foodTip;
    };
    const Case cases[] = {
        {"Fenfolk", 23, 500, false, "health 23/50 (regenerating)", "Food 5 (regenerating)"},
        {"Marsh Warden", 23, 500, false, "health 23/50 (regenerating)", "Food 5 (regenerating)"},
        {"Heron", 23, 500, false, "health 23/50", "Food 5"},
        {"Glutton", 23, 500, false, "health 23/50", "Food 5"},
        {"Fenfolk", 23, 0, false, "health 23/50", "Food 0. Cannot regenerate health!"},
        {"Fenfolk", 23, 500, true, "health 23/50 (POISONED)", "Food 5"},
        {"Fenfolk", 49.4, 500, false, "health 49/50 (regenerating)", "Food 5 (regenerating)"},
        {"Fenfolk", 49.6, 500, false, "health 49/50", "Food 5"},  // 99.2 %: healed as far as food heals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.race) + " " + c.healthTip);
        player->raceId = InfoHandler::getRaceIdByName(c.race);
        ASSERT_GT(player->raceId, 0);
        setHealthState(c.health, c.poisoned, c.food, 0);
        setMouseFromBottomCentre(-20.0f, 58.0f);  // the health half of the globe
        renderGlobe();
        EXPECT_EQ(view->tooltip, c.healthTip);
        setMouse(20, 768 - 40);  // over the food icon
        renderGlobe();
        EXPECT_EQ(view->tooltip, c.foodTip);
    }
}

// "(regenerating)" follows the healing whole, a fight included: while a hound bites at the
// player (its attack on the player within reach), the food heals nothing and neither the
// globe's tooltip nor the food's promises it; with the hound gone both heal and say so.
TEST_F(MetersTest, AFightHoldsBackTheHealingAndTheWordTogether) {
    Actor* hound = world->createActorInSlot(7, ActorBot);
    hound->raceId = 0;
    hound->side = 1;
    hound->x = 2.0f;
    world->actorGrid.updateActor(hound);
    struct Case {
        const char* name;
        bool biting;
        double healthAfterASecond;
        const char* healthTip;
        const char* foodTip;
    };
    const Case cases[] = {
        {"in the fight", true, 30.0, "health 30/100", "Food 5"},
        {"after it", false, 30.5, "health 30/100 (regenerating)", "Food 5 (regenerating)"},
        {"bitten again", true, 30.0, "health 30/100", "Food 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hound->aiBrain->clearTasks();
        if (c.biting) hound->aiBrain->addTask(TaskAttackMelee, player, 0.0f, 0.0f, 0.0f, true);
        // The half second the player's brain keeps its answer to "in a fight?" has passed.
        player->aiBrain->inCombatTimer = 0.0f;
        setHealthState(30, false, 500, 0);
        setMouseFromBottomCentre(-20.0f, 58.0f);  // the health half of the globe
        renderGlobe();
        EXPECT_EQ(view->tooltip, c.healthTip);
        setMouse(20, 768 - 40);  // over the food icon
        renderGlobe();
        EXPECT_EQ(view->tooltip, c.foodTip);
        getSinglePlayer().updatePartyNeeds(1.0f);
        EXPECT_NEAR(player->getVariable(VarHealth), c.healthAfterASecond, 1e-9);
    }
}

// A running session's step, for races read from races.ini: every party member whose race
// eats uses its food while it is hurt, whether or not the food heals it; the health comes
// back only where the race heals on food, and "(regenerating)" shows exactly then.
TEST_F(MetersTest, TheSessionStepEatsByTheRaceAndTheWordFollowsTheHealth) {
    writeContent("script/races.ini",
                 "[Template]\nid=0\ndefaultHealth=50\n"
                 "[Fenfolk]\nid=1\nfoodConsumeSpeed=1\nfoodHealthRegenerateSpeed=0.5\n"
                 "[Glutton]\nid=2\nfoodConsumeSpeed=1\n"
                 "[Heron]\nid=3\n");
    load_races();
    ASSERT_EQ(raceTable.size(), 4u);
    testsupport::freshSession();
    SinglePlayer& session = getSinglePlayer();
    session.view = view.get();
    session.playerId = kPlayerId;
    session.difficulty = 0;
    struct Case {
        const char* race;
        double health;
        double foodAfterASecond;
        double healthAfterASecond;
    };
    const Case cases[] = {
        {"Fenfolk", 23, 499, 23.5},  // eats and heals
        {"Glutton", 23, 499, 23},    // eats, heals nothing
        {"Heron", 23, 500, 23},      // neither
        {"Fenfolk", 49.6, 500, 49.6},  // 99.2 %: healed as far as food heals, nothing eaten
        {"Glutton", 49.6, 500, 49.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.race) + " at " + std::to_string(c.health));
        player->raceId = InfoHandler::getRaceIdByName(c.race);
        ASSERT_GT(player->raceId, 0);
        setHealthState(c.health, false, 500, 0);
        setMouseFromBottomCentre(-20.0f, 58.0f);  // the health half of the globe
        renderGlobe();
        const bool healthTipPromises = view->tooltip.find("(regenerating)") != std::string::npos;
        setMouse(20, 768 - 40);  // over the food icon
        renderGlobe();
        const bool foodTipPromises = view->tooltip.find("(regenerating)") != std::string::npos;
        const double healthBefore = player->getVariable(VarHealth);
        session.update(1.0f);
        EXPECT_NEAR(player->getVariable(VarFood), c.foodAfterASecond, 1e-4);
        EXPECT_NEAR(player->getVariable(VarHealth), c.healthAfterASecond, 1e-4);
        const bool healthRose = player->getVariable(VarHealth) > healthBefore;
        EXPECT_EQ(healthTipPromises, healthRose);
        EXPECT_EQ(foodTipPromises, healthRose);
    }
    testsupport::freshSession();
}

TEST_F(MetersTest, GlobeHalvesStandOnTheBottomCentre) {
    setHealthState(50, false, 500, 0);
    player->setVariable(VarMana, 25);
    const std::vector<GlobeQuad> quads = renderGlobe();
    const GlobeQuad health = quadsOf(quads, GuiTexture::HealthMeter).at(0);
    const GlobeQuad mana = quadsOf(quads, GuiTexture::ManaMeter).at(0);
    // Health: 64 px left of the centre (shifted half a pixel right), base 5.5 px up; the
    // image's lower part is shown (v from 1 - fill to 1).
    EXPECT_FLOAT_EQ(health.v[0].x, 512.5f - 64.0f);
    EXPECT_FLOAT_EQ(health.v[1].x, 512.5f);
    EXPECT_FLOAT_EQ(health.v[2].y, 5.5f);
    EXPECT_NEAR(health.v[0].y, 5.5f + 0.5f * kShare * 128.0f, 1e-4);
    EXPECT_FLOAT_EQ(health.v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(health.v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(health.v[2].v, 1.0f);
    // Mana: 64 px right of the centre on a base of 5.5 screen pixels.
    EXPECT_FLOAT_EQ(mana.v[0].x, 512.5f);
    EXPECT_FLOAT_EQ(mana.v[1].x, 512.5f + 64.0f);
    EXPECT_FLOAT_EQ(mana.v[3].y, 5.5f);
    EXPECT_NEAR(mana.fill, 0.5f * kShare, 1e-5);
}

TEST_F(MetersTest, TheGlobeTooltipBelongsToTheHalfUnderTheMouse) {
    setHealthState(50, false, 0, 0);
    player->setVariable(VarMana, 30);
    getModConfig().manaName = "essence";
    struct Case {
        const char* name;
        float dx, dy;
        const char* tooltip;
    };
    const Case cases[] = {
        {"left half", -20, 58, "health 50/100"},
        {"right half", 20, 58, "essence 30/50"},
        {"inside the disc's rim", -52, 58, "health 50/100"},
        {"outside the disc", 0, 58 + 54, ""},
        {"on the centre line", 0, 58, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMouseFromBottomCentre(c.dx, c.dy);
        renderGlobe();
        EXPECT_EQ(view->tooltip, c.tooltip);
    }
    getModConfig().manaName = "mana";
}

TEST_F(MetersTest, ManaPassesShowCostAndRegainPreviews) {
    struct Case {
        const char* name;
        float preview;
        double regenerate;
        std::vector<std::pair<uint32_t, float>> passes;  // alpha, mana fraction
    };
    const Case cases[] = {
        {"no preview: one pass", 0.0f, 0, {{255, 0.6f}}},
        {"a cost: current faded under the level after paying", 10.0f, 0, {{80, 0.6f}, {255, 0.4f}}},
        {"regaining replaces a cost preview", 10.0f, 10, {{255, 0.6f}, {80, 0.8f}}},
        {"a cost beyond the mana shows empty", 40.0f, 0, {{80, 0.6f}, {255, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->setVariable(VarMana, 30);
        player->setVariable(32, c.regenerate);
        gui->manaPreview = c.preview;
        const std::vector<GlobeQuad> mana = quadsOf(renderGlobe(), GuiTexture::ManaMeter);
        ASSERT_EQ(mana.size(), c.passes.size());
        for (size_t i = 0; i < mana.size(); ++i) {
            EXPECT_EQ(mana[i].alpha, c.passes[i].first) << "pass " << i;
            EXPECT_NEAR(mana[i].fill, c.passes[i].second * kShare, 1e-5) << "pass " << i;
        }
        EXPECT_FLOAT_EQ(gui->manaPreview, 0.0f);
    }
}

TEST_F(MetersTest, ExperienceBarOnlyBelowADefinedNextLevel) {
    struct Case {
        const char* name;
        double level;
        double points;
        std::optional<float> fraction;  // none: no bar
        const char* tooltip;
    };
    // Requirements of the fixture's levels 0, 1, 2: 0, 100, 300.
    const Case cases[] = {
        {"first level", 0, 50, 0.5f, "xp 50/100"},
        {"between levels 1 and 2", 1, 150, 0.25f, "xp 50/200"},
        {"beyond the next level is full", 0, 250, 1.0f, "xp 250/100"},
        {"below the level's start draws empty", 1, 50, 0.0f, "xp -50/200"},
        {"last defined level", 2, 350, std::nullopt, ""},
        {"next level needs nothing", -1, 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->setVariable(VarExperienceLevel, c.level);
        player->setVariable(VarExperiencePoints, c.points);
        setMouse(70, 768 - 13);  // the bar's centre
        clearFrame();
        gui->renderMeters();
        std::vector<GuiDrawCommand> bar;
        for (const GuiDrawCommand& cmd : ofKind(0, GuiDrawKind::Image))
            if (cmd.texture == gui->texture(GuiTexture::Experience) ||
                cmd.texture == gui->texture(GuiTexture::HealthEmpty))
                bar.push_back(cmd);
        if (!c.fraction) {
            EXPECT_TRUE(bar.empty());
            EXPECT_EQ(view->tooltip, "");
            continue;
        }
        ASSERT_EQ(bar.size(), 2u);
        EXPECT_EQ(bar[0].texture, gui->texture(GuiTexture::HealthEmpty));
        EXPECT_EQ(bar[1].texture, gui->texture(GuiTexture::Experience));
        EXPECT_NEAR(bar[1].uExtent, *c.fraction, 1e-5);
        EXPECT_NEAR((bar[0].points[0].x + bar[0].points[1].x) / 2, 70.0f / 1024.0f, 1e-5);
        EXPECT_EQ(view->tooltip, c.tooltip);
    }
}

TEST_F(MetersTest, FoodCountColourAndTooltip) {
    struct Case {
        const char* name;
        double food;
        double health;
        const char* count;
        uint32_t colour;
        const char* tooltip;
    };
    const Case cases[] = {
        {"none: red and a warning", 0, 50, "0", 0xFFFF0000u, "Food 0. Cannot regenerate health!"},
        {"rounded up", 150, 100, "2", 0xFFFFFFFFu, "Food 2"},
        {"regenerating when hurt", 150, 50, "2", 0xFFFFFFFFu, "Food 2 (regenerating)"},
        {"one unit does not regenerate", 1, 50, "1", 0xFFFFFFFFu, "Food 1"},
        {"negative counts as none", -30, 50, "0", 0xFFFF0000u, "Food 0. Cannot regenerate health!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->setVariable(VarFood, c.food);
        player->setVariable(VarHealth, c.health);
        setMouse(20, 768 - 40);  // over the food icon
        clearFrame();
        gui->renderMeters();
        std::vector<GuiDrawCommand> texts;
        for (const GuiDrawCommand& t : ofKind(0, GuiDrawKind::Text))
            if (t.text == c.count) texts.push_back(t);
        ASSERT_EQ(texts.size(), 2u);
        // The shadow first, 2 screen pixels right and down, then the count.
        EXPECT_EQ(texts[0].outlineColor, 0xFF000000u);
        EXPECT_EQ(texts[1].outlineColor, c.colour);
        EXPECT_EQ(texts[1].font, 5);
        EXPECT_NEAR(texts[1].points[0].x, 45.0f / 1024.0f, 1e-6);
        // 35 pixels above the bottom, or as high as keeps the line off the experience bar.
        EXPECT_NEAR(texts[1].points[0].y,
                    std::min(1.0f - 35.0f / 768.0f, 1.0f - 21.0f / 768.0f - view->getFontHeight(kDisplayFont)), 1e-6);
        EXPECT_LE(texts[1].points[0].y + view->getFontHeight(kDisplayFont), 1.0f - 21.0f / 768.0f + 1e-6f);
        EXPECT_NEAR(texts[0].points[0].x - texts[1].points[0].x, 2.0f / 1024.0f, 1e-6);
        EXPECT_NEAR(texts[0].points[0].y - texts[1].points[0].y, 2.0f / 768.0f, 1e-6);
        EXPECT_EQ(view->tooltip, c.tooltip);
    }
}

TEST_F(MetersTest, OnlyFoodFlashesPulseOverTheFoodIconInScreenPixels) {
    gui->markNewItem(5);
    gui->markNewItem(-1);
    gui->newItemFlashes.back().age = static_cast<float>(M_PI / 4);  // the widest pulse
    gui->markNewItem(-1);                                              // age 0: the narrowest
    for (int size : {768, 1536}) {
        SCOPED_TRACE(size);
        view->setScreenSizeForTests(1024 * size / 768, size);
        clearFrame();
        gui->renderMeters();
        std::vector<GuiDrawCommand> pulses;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (c.texture == gui->texture(GuiTexture::InventoryFlash)) pulses.push_back(c);
        ASSERT_EQ(pulses.size(), 2u);
        const float w = static_cast<float>(view->width()), h = static_cast<float>(view->height());
        const float s = view->getFontScale();
        for (size_t i = 0; i < 2; ++i) {
            const float half = i == 0 ? 70.0f : 30.0f;
            EXPECT_NEAR((pulses[i].points[1].x - pulses[i].points[0].x) / 2 * w, half, 1e-3);
            EXPECT_NEAR((pulses[i].points[0].y - pulses[i].points[2].y) / 2 * h, half, 1e-3);
            EXPECT_NEAR((pulses[i].points[0].x + pulses[i].points[1].x) / 2, 21.0f * s / w, 1e-6);
            EXPECT_NEAR(1.0f - (pulses[i].points[0].y + pulses[i].points[2].y) / 2, 1.0f - 39.0f * s / h, 1e-6);
            EXPECT_EQ(pulses[i].color, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(pulses[i].alpha, 1.0f);
        }
    }
}

// A race without health or mana (no maximum) must not put NaN into the globe.
TEST_F(MetersTest, NoMaximumDrawsEmptyHalvesWithFiniteFills) {
    raceTable[0].defaultHealth = 0.0f;
    raceTable[0].defaultMana = 0.0f;
    player->setVariable(VarHealth, 30);
    player->setVariable(30, 10);
    player->setVariable(VarMana, 20);
    gui->manaPreview = 5.0f;
    const std::vector<GlobeQuad> quads = renderGlobe();
    ASSERT_EQ(quads.size(), 4u);  // health preview and level, two mana passes
    for (const GlobeQuad& q : quads) {
        EXPECT_FLOAT_EQ(q.fill, 0.0f);
        for (const GuiVertex& v : q.v) EXPECT_TRUE(std::isfinite(v.y) && std::isfinite(v.v));
    }
}

TEST_F(MetersTest, NothingWithoutAPlayer) {
    gui->playerId = 99;  // no such actor: the player is gone
    clearFrame();
    gui->renderMeters();
    EXPECT_EQ(view->queuedCountForTests(), 0);
}

// The food count's tooltip stands beside what it explains: with the pointer on the count
// (where a player points to learn what the number is) or low on the icon, its box lies over
// neither the count nor the icon.
TEST_F(MetersTest, FoodTooltipLeavesItsCountAndIconUncovered) {
    player->setVariable(VarFood, 150.0);
    player->setVariable(VarHealth, 50.0);
    view->setRecordingClickRegions(true);
    clearFrame();
    gui->renderMeters();
    guilayout::PixelRect count{};
    guilayout::PixelRect icon{5.0f, 768.0f - 55.0f, 37.0f, 768.0f - 23.0f};  // at least the zone's left part
    for (const GuiDrawCommand& c : layer(0)) {
        if (c.kind == GuiDrawKind::Text && c.text == "2" && c.role == GuiDrawRole::Page)
            count = view->measureTextForLayout(c).ink;
        if (c.kind == GuiDrawKind::Image && c.texture == gui->texture(GuiTexture::Food) && c.points[1].x > c.points[0].x)
            icon = {c.points[0].x * 1024.0f, (1.0f - c.points[0].y) * 768.0f, c.points[1].x * 1024.0f,
                    (1.0f - c.points[2].y) * 768.0f};
    }
    ASSERT_GT(count.width(), 0.0f);
    const struct {
        const char* where;
        int x, y;
    } pointers[] = {
        {"on the count", static_cast<int>((count.left + count.right) / 2), static_cast<int>((count.top + count.bottom) / 2)},
        {"low on the icon", 20, 768 - 25},
    };
    for (const auto& pointer : pointers) {
        SCOPED_TRACE(pointer.where);
        setMouse(pointer.x, pointer.y);
        clearFrame();
        gui->renderMeters();
        frame();
        const GuiDrawCommand* box = nullptr;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Rect && item.command.role == GuiDrawRole::Tooltip) box = &item.command;
        ASSERT_NE(box, nullptr) << "no tooltip";
        const guilayout::PixelRect b{box->points[0].x * 1024.0f, box->points[0].y * 768.0f, box->points[1].x * 1024.0f,
                                     box->points[1].y * 768.0f};
        const auto apart = [&](const guilayout::PixelRect& r) {
            return b.top >= r.bottom || b.bottom <= r.top || b.left >= r.right || b.right <= r.left;
        };
        EXPECT_TRUE(apart(count)) << "the box from " << b.top << " to " << b.bottom << " covers the count from "
                                  << count.top << " to " << count.bottom;
        EXPECT_TRUE(apart(icon)) << "the box from " << b.top << " to " << b.bottom << " covers the icon";
    }
}

} // namespace
} // namespace guiobjecttest
