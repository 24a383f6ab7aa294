// Health and mana, the float heights, and the overlay through the view's draw list.
#include "ActorFeatureFixture.h"

namespace {

using actortest::ActorFeatureFixture;
using Kind = GuiDrawCommand::Kind;

class ActorHealth : public ActorFeatureFixture {
protected:
    void TearDown() override {
        getModConfig().constitutionMultiplier = 0.0;
        ActorFeatureFixture::TearDown();
    }
};

TEST_F(ActorHealth, MaximumHealthFromOverrideRaceAndConstitution) {
    Race& race = addRace(1, "Troll");
    race.defaultHealth = 10.0f;
    race.defaultMana = 5.0f;
    getModConfig().constitutionMultiplier = 0.5;

    Actor* bot = make(1, ActorBot);
    bot->raceId = 1;
    bot->setVariable(VarConstitution, 4);
    EXPECT_DOUBLE_EQ(bot->getMaxHealth(), 10.0 * (4 * 0.5 + 1));
    bot->setVariable(33, 3); // maxmana
    EXPECT_DOUBLE_EQ(bot->getMaxMana(), 8.0);
    bot->setVariable(VarMaxHealthOverride, 250);
    EXPECT_DOUBLE_EQ(bot->getMaxHealth(), 250.0);

    Actor* raceless = make(2, ActorBot);
    raceless->raceId = -1;
    raceless->setVariable(VarHealth, 50);
    EXPECT_EQ(raceless->getMaxHealth(), 0.0);
    EXPECT_EQ(raceless->getMaxMana(), 0.0);
    EXPECT_EQ(ActorGetHealthPercent(raceless), 0.0);
    raceless->setVariable(VarMaxHealthOverride, 100);
    EXPECT_DOUBLE_EQ(ActorGetHealthPercent(raceless), 0.5);
}

TEST_F(ActorHealth, FractionAboveOneIsReturnedOnceThenHealthDropsToTheMaximum) {
    Actor* bot = make(1, ActorBot);
    bot->setVariable(VarMaxHealthOverride, 100);
    bot->setVariable(VarHealth, 120);
    EXPECT_DOUBLE_EQ(ActorGetHealthPercent(bot), 1.2);
    EXPECT_EQ(bot->getVariable(VarHealth), 100.0);
    EXPECT_DOUBLE_EQ(ActorGetHealthPercent(bot), 1.0);
    bot->setVariable(VarHealth, -5);
    EXPECT_EQ(ActorGetHealthPercent(bot), 0.0);
    EXPECT_EQ(bot->getVariable(VarHealth), -5.0);
}

TEST_F(ActorHealth, TextsFloatAtTheRaceTalkHeightForBotsOnly) {
    Race& race = addRace(1, "Giant");
    race.talkHeight = 2.0f;
    race.size = 1.5f;
    Actor* bot = make(1, ActorBot);
    bot->raceId = 1;
    EXPECT_FLOAT_EQ(bot->getTalkZ(), bot->getElevation() - 3.0f);
    EXPECT_FLOAT_EQ(bot->getCenterHeight(), -2.25f);

    Actor* crate = make(2, ActorObject);
    crate->minHeight = -2.0f;
    crate->maxHeight = -1.0f;
    EXPECT_FLOAT_EQ(crate->getTalkZ(), crate->getElevation() - 1.45f);
    EXPECT_FLOAT_EQ(crate->getCenterHeight(), -1.5f);
}

TEST_F(ActorHealth, LabelTextAndFloatingText) {
    Actor* crate = make(1, ActorObject);
    crate->setLabelText("Crate");
    EXPECT_EQ(crate->labelOn, 1);
    EXPECT_EQ(crate->labelText, "Crate");
    crate->toggleLabel();
    EXPECT_EQ(crate->labelOn, 0);
    crate->clearLabelText();
    EXPECT_TRUE(crate->labelText.empty());

    crate->showFloatingText("Sword", 3.0f, 0.5);
    crate->showFloatingText("Shield", 1.0f, 1.0); // shorter: only the text changes
    EXPECT_EQ(crate->floatingText, "Shield");
    EXPECT_EQ(crate->floatingTextTime, 3.0);
    EXPECT_EQ(crate->floatingTextOpacity, 0.5);
}

// Speech lines are timed by their length and the reading speed, within 2 and 13 s, unless
// they carry their own duration.
TEST_F(ActorHealth, SpeechLineTimeFollowsLengthAndReadingSpeed) {
    struct Case {
        size_t characters;
        float duration;
        int32_t readingSpeed;
        double expected;
    } cases[] = {
        {30, 0.0f, 60, 6.0}, {3, 0.0f, 60, 2.0}, {1000, 0.0f, 60, 13.0}, {30, 0.0f, 120, 3.0},
        {30, 20.0f, 60, 20.0}, {30, -1.0f, 60, 6.0},
        // An empty pause line with a reading speed of 0 still ends after 2 s.
        {0, 0.0f, 0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        getOptions().readingSpeed = c.readingSpeed;
        Actor* crate = make(1, ActorObject);
        crate->speechLines.push_back(SpeechLine{std::string(c.characters, 'a'), c.duration, 0});
        crate->drawOverlay(0.0f);
        EXPECT_DOUBLE_EQ(crate->speechDuration, c.expected);
        EXPECT_DOUBLE_EQ(crate->speechTimeLeft, c.expected);
        crate->drawOverlay(static_cast<float>(c.expected) - 0.01f);
        EXPECT_EQ(crate->speechLines.size(), 1u);
        crate->drawOverlay(0.02f);
        EXPECT_TRUE(crate->speechLines.empty());
    }
}

TEST_F(ActorHealth, PausedWorldAndHiddenActorHoldTheirLines) {
    Actor* crate = make(1, ActorObject);
    crate->speechLines.push_back(SpeechLine{"Hello there", 0.0f, 0});
    world_->paused = true;
    for (int i = 0; i < 20; ++i) crate->drawOverlay(1.0f);
    EXPECT_EQ(crate->speechLines.size(), 1u);
    EXPECT_FALSE(view_->drawCommands().empty()); // the bubble still shows

    world_->paused = false;
    view_->clearDrawCommands();
    crate->hidden = 1;
    crate->labelOn = 1;
    crate->labelText = "label";
    crate->floatingText = "float";
    crate->floatingTextTime = 1.0;
    makePlayer();
    for (int i = 0; i < 20; ++i) crate->drawOverlay(1.0f);
    EXPECT_TRUE(view_->drawCommands().empty());
    EXPECT_EQ(crate->speechLines.size(), 1u);
    EXPECT_EQ(crate->speechTimeLeft, 0.0);
    EXPECT_EQ(crate->floatingTextTime, 1.0);
}

TEST_F(ActorHealth, RightClickOnTheBubbleSkipsTheLineOnlyAfterThreeQuarterSeconds) {
    Actor* crate = make(1, ActorObject);
    crate->speechLines.push_back(SpeechLine{"First line", 10.0f, 0});
    crate->speechLines.push_back(SpeechLine{"Second line", 10.0f, 0});
    crate->drawOverlay(0.0f);
    const GuiDrawCommand box = view_->drawCommands().at(0);
    ASSERT_EQ(box.kind, Kind::Rect);
    const int mouseX = static_cast<int>((box.x1 + box.x2) / 2 * view_->width());
    const int mouseY = static_cast<int>((box.y1 + box.y2) / 2 * view_->height());

    view_->setMouseForTests(0, 0); // a release away from the bubble
    view_->releaseRightButtonForTests();
    crate->drawOverlay(1.0f);
    EXPECT_EQ(crate->speechLines.size(), 2u);

    view_->endInputFrame();
    crate->speechTimeLeft = 10.0; // shown for no time yet
    view_->setMouseForTests(mouseX, mouseY);
    view_->releaseRightButtonForTests();
    crate->drawOverlay(0.7f);
    EXPECT_EQ(crate->speechLines.size(), 2u);
    crate->drawOverlay(0.1f); // 0.8 s shown
    ASSERT_EQ(crate->speechLines.size(), 1u);
    EXPECT_EQ(crate->speechLines[0].text, "Second line");
}

// Everything a hostile bot with label, floating text and speech records, in order.
TEST_F(ActorHealth, OverlayRecordsEveryPartWithItsColoursAndRestoresTheLayer) {
    Actor* player = makePlayer();
    player->side = 2;
    Race& race = addRace(1, "Orc");
    race.talkHeight = 1.0f;
    race.size = 2.0f;
    race.textColour = 0xFF112233u;
    LoadedTexture full, poisoned, empty;
    world_->healthBarFull = &full;
    world_->healthBarPoisoned = &poisoned;
    world_->healthBarEmpty = &empty;

    Actor* orc = make(1, ActorBot);
    orc->raceId = 1;
    orc->name = "Grak";
    orc->nodeX = 2.0;
    orc->nodeY = 1.0;
    orc->setRelationToSide(2, false, -0.5);
    orc->setVariable(VarMaxHealthOverride, 100);
    orc->setVariable(VarHealth, 40);
    orc->labelOn = 1;
    orc->labelText = std::string(30, 'L'); // wider than 160 scaled pixels
    orc->showFloatingText("Ouch", 2.0f, 0.5);
    orc->speechLines.push_back(SpeechLine{"Die!", 0.0f, 0});
    orc->overlayTime = 0.1;
    orc->addPoison(5.0f, 0, 1.0);
    view_->setDrawLayer(3);

    orc->drawOverlay(0.05f);
    const std::vector<GuiDrawCommand>& commands = view_->drawCommands();
    ASSERT_EQ(commands.size(), 10u);
    const float sx = 1.0f / 1280, sy = 1.0f / 720;
    const float elevation = orc->getElevation();

    // Label on the entry layer.
    const ScreenPoint p = view_->worldToScreen(vmath::Vector3{2.0f, 1.0f, static_cast<float>(elevation)});
    const float w = 160.0f * sx;
    const float h = view_->getTextHeight(orc->labelText, kBodyFont, w);
    EXPECT_EQ(commands[0].kind, Kind::Rect);
    EXPECT_EQ(commands[0].layer, 3);
    EXPECT_FLOAT_EQ(commands[0].x1, p.x + 0.028f - 7 * sx);
    EXPECT_FLOAT_EQ(commands[0].x2, p.x + 0.028f + w + 7 * sx);
    EXPECT_FLOAT_EQ(commands[0].y1, p.y - h / 2 - 4 * sy);
    EXPECT_EQ(commands[0].colour, 0x40FFFFFFu);
    EXPECT_EQ(commands[0].outline, 0x80000000u);
    EXPECT_EQ(commands[1].kind, Kind::TextBox);
    EXPECT_EQ(commands[1].font, kBodyFont);
    EXPECT_EQ(commands[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(commands[1].option, 1);

    // Floating text on layer 0: shadow then red (hostile), alpha 127.
    const ScreenPoint talk = view_->worldToScreen(vmath::Vector3{2.0f, 1.0f, static_cast<float>(elevation - 2.0)});
    EXPECT_EQ(commands[2].kind, Kind::Text);
    EXPECT_EQ(commands[2].layer, 0);
    EXPECT_EQ(commands[2].colour, 0x7F000000u);
    EXPECT_FLOAT_EQ(commands[2].x1, talk.x + 2 * sx);
    EXPECT_FLOAT_EQ(commands[2].y1, talk.y + 2 * sy);
    EXPECT_FLOAT_EQ(commands[3].x1, talk.x);
    EXPECT_EQ(commands[3].colour, 0x7FF20A00u);
    EXPECT_EQ(commands[3].text, "Ouch");
    EXPECT_EQ(commands[3].font, kDisplayFont);
    EXPECT_TRUE(commands[3].centreX && commands[3].centreY);
    EXPECT_DOUBLE_EQ(orc->floatingTextTime, 2.0 - 0.05f);

    // Bubble on layer 1: box, tail to the box's left edge, text in the race's colour.
    EXPECT_EQ(commands[4].kind, Kind::Rect);
    EXPECT_EQ(commands[4].layer, 1);
    EXPECT_EQ(commands[4].colour, 0u);
    EXPECT_EQ(commands[4].outline, 0x50000000u);
    EXPECT_EQ(commands[5].kind, Kind::Triangle);
    EXPECT_FLOAT_EQ(commands[5].x2, commands[4].x1);
    EXPECT_FLOAT_EQ(commands[5].x3, commands[4].x1);
    EXPECT_LE(commands[5].y3, commands[5].y2);
    EXPECT_EQ(commands[6].kind, Kind::TextBox);
    EXPECT_EQ(commands[6].text, "Die!");
    EXPECT_EQ(commands[6].colour, 0xFF112233u);

    // Hostile: the health meter with the poisoned fill, then the name in black and white.
    EXPECT_EQ(commands[7].kind, Kind::Meter);
    EXPECT_FLOAT_EQ(commands[7].x1, 0.5f);
    EXPECT_FLOAT_EQ(commands[7].y1, 50 * sy);
    EXPECT_DOUBLE_EQ(commands[7].fraction, 0.4);
    EXPECT_EQ(commands[7].fullImage, &poisoned);
    EXPECT_EQ(commands[7].emptyImage, &empty);
    EXPECT_EQ(commands[7].layer, 1); // the bubble's layer stays for the later steps
    EXPECT_EQ(commands[8].colour, 0xFF000000u);
    EXPECT_EQ(commands[8].text, "Grak");
    EXPECT_FLOAT_EQ(commands[9].y1, 20 * sy);
    EXPECT_EQ(commands[9].colour, 0xFFFFFFFFu);
    EXPECT_NEAR(orc->overlayTime, 0.05, 1e-6);
    EXPECT_EQ(view_->getDrawLayer(), 3);

    orc->clearPoison();
    view_->clearDrawCommands();
    orc->drawOverlay(0.01f);
    ASSERT_GE(view_->drawCommands().size(), 1u);
    EXPECT_EQ(view_->drawCommands()[view_->drawCommands().size() - 3].fullImage, &full);
}

// The floating text's colour by kind and attitude; friendly bots show their name over
// themselves in the race's colour; without a player neither is drawn.
TEST_F(ActorHealth, FloatingTextColourAndFriendlyBotName) {
    struct Case {
        int32_t type;
        double attitude;
        uint32_t colour;
    } cases[] = {
        {ActorBot, 0.0, 0xFF00F200u},
        {ActorObject, 0.5, 0xFFDEDE00u},
        {ActorItem, -0.1, 0xFFF20A00u},
    };
    Race& race = addRace(1, "Elf");
    race.textColour = 0xFFABCDEFu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        getSinglePlayer().playerActorId = -1;
        view_->clearDrawCommands();
        Actor* actor = make(1, c.type);
        actor->raceId = 1;
        actor->setRelationToSide(0, false, c.attitude);
        actor->showFloatingText("Gold", 1.0f, 1.0);
        actor->overlayTime = 1.0;
        actor->drawOverlay(0.5f);
        EXPECT_TRUE(view_->drawCommands().empty());
        EXPECT_EQ(actor->floatingTextTime, 1.0);

        makePlayer();
        actor->drawOverlay(0.5f);
        const std::vector<GuiDrawCommand>& commands = view_->drawCommands();
        ASSERT_EQ(commands.size(), c.type == ActorBot ? 4u : 2u);
        EXPECT_EQ(commands[1].colour, c.colour);
        EXPECT_EQ(actor->floatingTextTime, 0.5);
        if (c.type == ActorBot) {
            const ScreenPoint p = view_->worldToScreen(vmath::Vector3{0.0f, 0.0f, static_cast<float>(actor->getTalkZ())});
            EXPECT_FLOAT_EQ(commands[3].y1, p.y - 0.07f);
            EXPECT_EQ(commands[3].colour, 0xFFABCDEFu);
            EXPECT_EQ(commands[3].text, "Elf");
            EXPECT_EQ(commands[3].layer, 0); // after a floating text alone
        }
    }
}

} // namespace
