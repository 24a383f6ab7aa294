// Health and mana, the float heights, and the overlay through the view's draw list.
#include "ActorFeatureFixture.h"

namespace {

using actortest::ActorFeatureFixture;
using Kind = GuiDrawKind;

class ActorHealth : public ActorFeatureFixture {
protected:
    // Resets the constitution multiplier that MaximumHealthFromOverrideRaceAndConstitution sets to
    // 0.5, so later tests get race health without a constitution bonus, then runs the base
    // teardown.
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
    // With the race's 10 health, constitution 4 and multiplier 0.5, the maximum is 10 × (4 × 0.5 +
    // 1) = 30.
    EXPECT_DOUBLE_EQ(bot->getMaxHealth(), 10.0 * (4 * 0.5 + 1));
    bot->setVariable(33, 3); // maxmana
    // The expected 8 is the race's default mana 5 plus the 3 stored in variable 33.
    EXPECT_DOUBLE_EQ(bot->getMaxMana(), 8.0);
    // The override replaces the race formula: 250 whatever the constitution.
    bot->setVariable(VarMaxHealthOverride, 250);
    EXPECT_DOUBLE_EQ(bot->getMaxHealth(), 250.0);

    Actor* raceless = make(2, ActorBot);
    // A race id of -1 has no race to read, so both maxima are 0 and the health fraction is 0
    // rather than a division by zero, even with 50 health.
    raceless->raceId = -1;
    raceless->setVariable(VarHealth, 50);
    EXPECT_EQ(raceless->getMaxHealth(), 0.0);
    EXPECT_EQ(raceless->getMaxMana(), 0.0);
    EXPECT_EQ(ActorGetHealthPercent(raceless), 0.0);
    raceless->setVariable(VarMaxHealthOverride, 100);
    // With an override of 100, the raceless actor's 50 health gives 0.5.
    EXPECT_DOUBLE_EQ(ActorGetHealthPercent(raceless), 0.5);
}

TEST_F(ActorHealth, FractionAboveOneIsReturnedOnceThenHealthDropsToTheMaximum) {
    Actor* bot = make(1, ActorBot);
    bot->setVariable(VarMaxHealthOverride, 100);
    bot->setVariable(VarHealth, 120);
    // Health 120 over a maximum of 100 is reported once as 1.2. The same call lowers the stored
    // health to the maximum, so the next call returns 1.0.
    EXPECT_DOUBLE_EQ(ActorGetHealthPercent(bot), 1.2);
    EXPECT_EQ(bot->getVariable(VarHealth), 100.0);
    EXPECT_DOUBLE_EQ(ActorGetHealthPercent(bot), 1.0);
    bot->setVariable(VarHealth, -5);
    // Negative health reads as 0. Unlike the overflow case, the stored -5 is left as it is.
    EXPECT_EQ(ActorGetHealthPercent(bot), 0.0);
    EXPECT_EQ(bot->getVariable(VarHealth), -5.0);
}

TEST_F(ActorHealth, TextsFloatAtTheRaceTalkHeightForBotsOnly) {
    Race& race = addRace(1, "Giant");
    race.talkHeight = 2.0f;
    race.size = 1.5f;
    Actor* bot = make(1, ActorBot);
    bot->raceId = 1;
    // The 3.0 is the race's talk height 2 times its size 1.5.
    EXPECT_FLOAT_EQ(bot->getTalkZ(), bot->getElevation() - 3.0f);
    EXPECT_FLOAT_EQ(bot->getCenterHeight(), -2.25f);

    Actor* crate = make(2, ActorObject);
    crate->minHeight = -2.0f;
    crate->maxHeight = -1.0f;
    // An object has no race. Its centre height of -1.5 lies halfway between its minimum of -2 and
    // its maximum of -1.
    EXPECT_FLOAT_EQ(crate->getTalkZ(), crate->getElevation() - 1.45f);
    EXPECT_FLOAT_EQ(crate->getCenterHeight(), -1.5f);
}

TEST_F(ActorHealth, LabelTextAndFloatingText) {
    Actor* crate = make(1, ActorObject);
    crate->setLabelText("Crate");
    // Setting label text also switches the label on. Toggling turns it off again without touching
    // the text.
    EXPECT_EQ(crate->labelOn, 1);
    EXPECT_EQ(crate->labelText, "Crate");
    crate->toggleLabel();
    EXPECT_EQ(crate->labelOn, 0);
    crate->clearLabelText();
    EXPECT_TRUE(crate->labelText.empty());

    crate->showFloatingText("Sword", 3.0f, 0.5);
    crate->showFloatingText("Shield", 1.0f, 1.0); // shorter: only the text changes
    EXPECT_EQ(crate->floatingText, "Shield");
    // Time and opacity still hold the first call's 3.0 and 0.5.
    EXPECT_EQ(crate->floatingTextTime, 3.0);
    EXPECT_EQ(crate->floatingTextOpacity, 0.5);
}

// Speech lines are timed by their length and the reading speed, within 2 and 13 s, unless
// they carry their own duration.
TEST_F(ActorHealth, SpeechLineTimeFollowsLengthAndReadingSpeed) {
    // Each case gives the line length, its own duration (0 and -1 both mean none), the
    // reading-speed option and the seconds the line should last.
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
    // Traced: 30 characters at speed 60 give 6 s and at speed 120 give 3 s, so the time rises with
    // the length and falls with the speed. 3 characters are raised to 2 s and 1000 are cut to 13
    // s, while an own duration of 20 is kept even above 13.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        // The reading speed is a global option, set before each case's actor is made and drawn.
        getOptions().readingSpeed = c.readingSpeed;
        Actor* crate = make(1, ActorObject);
        crate->speechLines.push_back(SpeechLine{std::string(c.characters, 'a'), c.duration, 0});
        // The first draw, with no time elapsed, starts the line and sets both its full duration
        // and its time left.
        crate->drawOverlay(0.0f);
        EXPECT_DOUBLE_EQ(crate->speechDuration, c.expected);
        EXPECT_DOUBLE_EQ(crate->speechTimeLeft, c.expected);
        // Advancing to just under the duration keeps the line; the next 0.02 s passes it and the
        // line is removed.
        crate->drawOverlay(static_cast<float>(c.expected) - 0.01f);
        EXPECT_EQ(crate->speechLines.size(), 1u);
        crate->drawOverlay(0.02f);
        EXPECT_TRUE(crate->speechLines.empty());
    }
}

TEST_F(ActorHealth, PausedWorldAndHiddenActorHoldTheirLines) {
    Actor* crate = make(1, ActorObject);
    crate->speechLines.push_back(SpeechLine{"Hello there", 0.0f, 0});
    // While the world is paused, 20 seconds of draws do not age the line.
    world_->paused = true;
    for (int i = 0; i < 20; ++i) crate->drawOverlay(1.0f);
    EXPECT_EQ(crate->speechLines.size(), 1u);
    EXPECT_GT(view_->queuedCountForTests(), 0); // the bubble still shows

    world_->paused = false;
    view_->clearDrawLayersForTests();
    crate->hidden = 1;
    crate->labelOn = 1;
    crate->labelText = "label";
    crate->floatingText = "float";
    crate->floatingTextTime = 1.0;
    // A player is made so that the empty draw list comes from the hidden flag, since having no
    // player also suppresses the overlay.
    makePlayer();
    for (int i = 0; i < 20; ++i) crate->drawOverlay(1.0f);
    EXPECT_EQ(view_->queuedCountForTests(), 0);
    EXPECT_EQ(crate->speechLines.size(), 1u);
    // The hidden actor's line never starts: its time left stays 0 and the floating text timer
    // keeps its 1.0.
    EXPECT_EQ(crate->speechTimeLeft, 0.0);
    EXPECT_EQ(crate->floatingTextTime, 1.0);
}

TEST_F(ActorHealth, RightClickOnTheBubbleSkipsTheLineOnlyAfterThreeQuarterSeconds) {
    Actor* crate = make(1, ActorObject);
    crate->speechLines.push_back(SpeechLine{"First line", 10.0f, 0});
    crate->speechLines.push_back(SpeechLine{"Second line", 10.0f, 0});
    crate->drawOverlay(0.0f);
    // The first command on layer 1 is the bubble's box. Its centre, turned from screen fractions
    // into pixels by the view's size, is where the mouse goes later.
    const GuiDrawCommand box = view_->queuedCommandsForTests(1).at(0);
    ASSERT_EQ(box.kind, Kind::Rect);
    const int mouseX = static_cast<int>((box.points[0].x + box.points[1].x) / 2 * view_->width());
    const int mouseY = static_cast<int>((box.points[0].y + box.points[1].y) / 2 * view_->height());

    view_->setMouseForTests(0, 0); // a release away from the bubble
    view_->releaseRightButtonForTests();
    // A release away from the bubble skips nothing.
    crate->drawOverlay(1.0f);
    EXPECT_EQ(crate->speechLines.size(), 2u);

    // A new input frame begins so the earlier release is not counted again at the bubble.
    view_->endInputFrame();
    crate->speechTimeLeft = 10.0; // shown for no time yet
    view_->setMouseForTests(mouseX, mouseY);
    view_->releaseRightButtonForTests();
    // The release is at the bubble, but the line has been shown for only 0.7 s, below three
    // quarters of a second, so both lines remain.
    crate->drawOverlay(0.7f);
    EXPECT_EQ(crate->speechLines.size(), 2u);
    // No new input frame has begun, so the release still counts. With 0.8 s shown, the first line
    // is skipped.
    crate->drawOverlay(0.1f); // 0.8 s shown
    ASSERT_EQ(crate->speechLines.size(), 1u);
    EXPECT_EQ(crate->speechLines[0].text, "Second line");
}

// Everything a hostile bot with label, floating text and speech queues, layer by layer.
TEST_F(ActorHealth, OverlayQueuesEveryPartWithItsColoursAndRestoresTheLayer) {
    Actor* player = makePlayer();
    // The orc's relation to the player's side 2 is set to -0.5 below, which makes it hostile for
    // the colours and the meter.
    player->side = 2;
    Race& race = addRace(1, "Orc");
    race.talkHeight = 1.0f;
    race.size = 2.0f;
    race.textColour = 0xFF112233u;
    // Health-bar pictures that are never read: their size is what the meter uses.
    LoadedTexture full, poisoned, empty;
    for (LoadedTexture* t : {&full, &poisoned, &empty}) {
        t->failed = true;
        t->width = 128;
        t->height = 16;
    }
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
    // overlayTime 0.1 with a 0.05 s step leaves 0.05, as checked at the end.
    orc->overlayTime = 0.1;
    // The poison makes the meter use the poisoned fill instead of the full one.
    orc->addPoison(5.0f, 0, 1.0);
    // Layer 2 is current before the draw. The label goes to it, the floating text to layer 0, and
    // the bubble and meter to layer 1, and layer 2 is current again afterwards.
    view_->drawLayer = 2;

    orc->drawOverlay(0.05f);
    const std::vector<GuiDrawCommand> entry = view_->queuedCommandsForTests(2);
    const std::vector<GuiDrawCommand> floating = view_->queuedCommandsForTests(0);
    const std::vector<GuiDrawCommand> bubble = view_->queuedCommandsForTests(1);
    // Layer 2 holds two label commands and layer 0 two floating-text commands. Layer 1 holds
    // seven: box, tail, text, two meter images and the name twice.
    ASSERT_EQ(entry.size(), 2u);
    ASSERT_EQ(floating.size(), 2u);
    ASSERT_EQ(bubble.size(), 7u);
    const float s = view_->getFontScale();
    // These factors turn pixels into screen fractions at 1280 by 720, the size the expectations
    // assume. Box and meter sizes are scaled pixels times the font scale s.
    const float sx = 1.0f / 1280, sy = 1.0f / 720;
    const float elevation = orc->getElevation();

    // Label on the entry layer: a dark box with a faint outline, the text wrapped into it.
    const ScreenPoint p = view_->worldToScreen(vmath::Vector3{2.0f, 1.0f, static_cast<float>(elevation)});
    // The label box is 160 scaled pixels wide. The 30-letter text is asserted wider, so it must
    // wrap, and its wrapped height sets the box height.
    const float w = 160.0f * s * sx;
    ASSERT_GT(view_->getTextWidth(orc->labelText, kBodyFont), w);
    const float h = view_->getTextHeight(orc->labelText, kBodyFont, w);
    ASSERT_GT(h, 0.0f);
    EXPECT_EQ(entry[0].kind, Kind::Rect);
    // The box starts 0.028 right of the actor's screen point. It is padded 7 scaled pixels left
    // and right, and 4 beyond half the text height.
    EXPECT_FLOAT_EQ(entry[0].points[0].x, p.x + 0.028f - 7 * s * sx);
    EXPECT_FLOAT_EQ(entry[0].points[1].x, p.x + 0.028f + w + 7 * s * sx);
    EXPECT_FLOAT_EQ(entry[0].points[0].y, p.y - h / 2 - 4 * s * sy);
    EXPECT_EQ(entry[0].outlineColor, 0x40FFFFFFu);
    EXPECT_EQ(entry[0].color, 0x80000000u);
    EXPECT_EQ(entry[1].kind, Kind::Text);
    EXPECT_EQ(entry[1].font, kBodyFont);
    EXPECT_EQ(entry[1].outlineColor, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(entry[1].points[1].x, p.x + 0.028f + w); // a wrapping box

    // Floating text on layer 0: shadow then red (hostile), alpha 127.
    const ScreenPoint talk = view_->worldToScreen(vmath::Vector3{2.0f, 1.0f, static_cast<float>(elevation - 2.0)});
    EXPECT_EQ(floating[0].kind, Kind::Text);
    // The shadow comes first, black at alpha 0x7F and shifted 2 pixels in x and y, then the
    // unshifted text.
    EXPECT_EQ(floating[0].outlineColor, 0x7F000000u);
    EXPECT_FLOAT_EQ(floating[0].points[0].x, talk.x + 2 * sx);
    EXPECT_FLOAT_EQ(floating[0].points[0].y, talk.y + 2 * sy);
    EXPECT_FLOAT_EQ(floating[1].points[0].x, talk.x);
    // Alpha 0x7F matches the opacity of 0.5; the colour is the hostile red.
    EXPECT_EQ(floating[1].outlineColor, 0x7FF20A00u);
    EXPECT_EQ(floating[1].text, "Ouch");
    EXPECT_EQ(floating[1].font, kDisplayFont);
    EXPECT_TRUE(floating[1].centerX && floating[1].centerY);
    EXPECT_EQ(floating[1].points[1].x, floating[1].points[0].x); // a single line
    // The floating text timer loses the 0.05 s step.
    EXPECT_DOUBLE_EQ(orc->floatingTextTime, 2.0 - 0.05f);

    // Bubble on layer 1: a filled box, the tail to the box's left edge, the text in the
    // race's colour.
    EXPECT_EQ(bubble[0].kind, Kind::Rect);
    EXPECT_EQ(bubble[0].outlineColor, 0u);
    EXPECT_EQ(bubble[0].color, 0x50000000u);
    EXPECT_EQ(bubble[1].kind, Kind::Triangle);
    EXPECT_EQ(bubble[1].color, 0x50000000u);
    // The tail's second and third points lie on the box's left edge, and the third has a y no
    // greater than the second's.
    EXPECT_FLOAT_EQ(bubble[1].points[1].x, bubble[0].points[0].x);
    EXPECT_FLOAT_EQ(bubble[1].points[2].x, bubble[0].points[0].x);
    EXPECT_LE(bubble[1].points[2].y, bubble[1].points[1].y);
    EXPECT_EQ(bubble[2].kind, Kind::Text);
    EXPECT_EQ(bubble[2].text, "Die!");
    EXPECT_EQ(bubble[2].outlineColor, 0xFF112233u);

    // Hostile: the health meter (empty bar, then the poisoned fill cut at 40 %) scaled by the
    // font scale, then the name in black and white; the bubble's layer stays.
    const float m = 128 * s * sx, f = 16 * s * sy;
    EXPECT_EQ(bubble[3].kind, Kind::Image);
    EXPECT_EQ(bubble[3].texture, &empty);
    EXPECT_FLOAT_EQ(bubble[3].points[0].x, 0.5f - m / 2);
    EXPECT_FLOAT_EQ(bubble[3].points[1].x, 0.5f + m / 2);
    EXPECT_FLOAT_EQ(bubble[3].points[0].y, 1.0f - (50 * sy - f / 2));
    EXPECT_EQ(bubble[4].texture, &poisoned);
    // The 0.4 is health 40 over the maximum of 100. The fill's right edge is cut at the same
    // fraction of the meter's width.
    EXPECT_FLOAT_EQ(bubble[4].uExtent, 0.4f);
    EXPECT_FLOAT_EQ(bubble[4].points[1].x, 0.5f - m / 2 + m * 0.4f);
    EXPECT_EQ(bubble[5].outlineColor, 0xFF000000u);
    EXPECT_EQ(bubble[5].text, "Grak");
    // The name is drawn twice, black then white; the white one's y is 20 pixels.
    EXPECT_FLOAT_EQ(bubble[6].points[0].y, 20 * sy);
    EXPECT_EQ(bubble[6].outlineColor, 0xFFFFFFFFu);
    EXPECT_NEAR(orc->overlayTime, 0.05, 1e-6);
    // The layer that was current before the draw is restored.
    EXPECT_EQ(view_->drawLayer, 2);

    // With the poison cleared, the meter fills with the full texture, the third command from the
    // end on layer 1.
    orc->clearPoison();
    view_->clearDrawLayersForTests();
    orc->drawOverlay(0.01f);
    const std::vector<GuiDrawCommand> again = view_->queuedCommandsForTests(1);
    ASSERT_GE(again.size(), 3u);
    EXPECT_EQ(again[again.size() - 3].texture, &full);
}

// The overlay's boxes are sized in scaled pixels: a larger font-scale option widens them.
TEST_F(ActorHealth, OverlayBoxesFollowTheFontScaleOption) {
    Actor* crate = make(1, ActorObject);
    crate->labelOn = 1;
    crate->labelText = "x";
    // Sets the option, reloads the fonts so the scale takes effect, clears the layers and returns
    // the label box's width from layer 0. A wrong command count yields 0.
    auto boxWidth = [&](double option) {
        getOptions().fontScale = option;
        view_->loadFonts();
        view_->clearDrawLayersForTests();
        crate->drawOverlay(0.0f);
        const std::vector<GuiDrawCommand> commands = view_->queuedCommandsForTests(0);
        EXPECT_EQ(commands.size(), 2u);
        if (commands.empty()) return 0.0f;
        return commands[0].points[1].x - commands[0].points[0].x;
    };
    const float small = boxWidth(0.0);
    const float large = boxWidth(1.0);
    // Puts the option back to 0.5 and reloads, so later tests see that scale.
    getOptions().fontScale = 0.5;
    view_->loadFonts();
    // Raising the option from 0 to 1 must widen the box by more than half.
    EXPECT_GT(large, small * 1.5f);
}

// The floating text's colour by kind and attitude; friendly bots show their name over
// themselves in the race's colour; without a player neither is drawn.
TEST_F(ActorHealth, FloatingTextColourAndFriendlyBotName) {
    // Each case pairs an actor kind and its attitude to side 0 with the floating text's colour: a
    // bot at 0 is green, an object at 0.5 yellow and an item at -0.1 red.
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
        // Without a player nothing is queued, and the floating text timer stays at 1.0.
        getSinglePlayer().playerId = -1;
        view_->clearDrawLayersForTests();
        Actor* actor = make(1, c.type);
        actor->raceId = 1;
        actor->setRelationToSide(0, false, c.attitude);
        actor->showFloatingText("Gold", 1.0f, 1.0);
        actor->overlayTime = 1.0;
        actor->drawOverlay(0.5f);
        EXPECT_EQ(view_->queuedCountForTests(), 0);
        EXPECT_EQ(actor->floatingTextTime, 1.0);

        makePlayer();
        actor->drawOverlay(0.5f);
        const std::vector<GuiDrawCommand> commands = view_->queuedCommandsForTests(0);
        // A friendly bot queues two more commands on layer 0 after the floating text's shadow and
        // text; the last of them is its name.
        ASSERT_EQ(commands.size(), c.type == ActorBot ? 4u : 2u);
        EXPECT_EQ(commands[1].outlineColor, c.colour);
        EXPECT_EQ(actor->floatingTextTime, 0.5);
        if (c.type == ActorBot) {
            const ScreenPoint p = view_->worldToScreen(vmath::Vector3{0.0f, 0.0f, static_cast<float>(actor->getTalkZ())});
            // The name is 0.07 less in y than the talk height's screen point and takes the race's
            // colour.
            EXPECT_FLOAT_EQ(commands[3].points[0].y, p.y - 0.07f);
            EXPECT_EQ(commands[3].outlineColor, 0xFFABCDEFu);
            EXPECT_EQ(commands[3].text, "Elf"); // on layer 0 after a floating text alone
        }
    }
}

} // namespace
