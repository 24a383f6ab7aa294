// The frame render with scripted input: which screen a frame shows, the pause decision,
// the menu's input and Esc, the title screen's hover, the conversation screen (aim, push
// apart, a partner removed mid-talk), death and the returns.
#include <box2d/box2d.h>

#include "support/SoundsForTests.h"
#include "PlayFrameFixture.h"
#include "frontend/GameMenu.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/KeyCodes.h"
#include "script/ScriptActivationType.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/FrameRender.h"
#include "sound/SoundEngine.h"

namespace playframetest {
namespace {

class FrameRender : public PlayFrameFixture {
protected:
    void SetUp() override {
        PlayFrameFixture::SetUp();
        savedBindings_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindOpenMap] = 'M';
        getOptions().keyBindings[kBindOpenInventory] = 'I';
        setBeforeGuiHookForTests([this](View& view) {
            inputDuringScene = view.inputEnabled;
            for (int layer = 0; layer < 3; ++layer) queued[layer] = view.queuedCommandsForTests(layer);
        });
        session().fadeOpacity = 0.0;
        session().fadeTimeLeft = 0.0;
    }
    void TearDown() override {
        setBeforeGuiHookForTests(nullptr);
        for (int category = 0; category < 4; ++category) getSoundEngine().resumeCategory(category);
        getOptions().keyBindings = savedBindings_;
        PlayFrameFixture::TearDown();
    }

    // One frame: the keys pressed for it, the render, the input frame closed.
    // The last frame ran the HUD pass (it advanced the timed save's clock).
    bool hudPassRan() { return session().timedSaveTimer > 0.0; }
    void frame(std::initializer_list<int> pressed = {}, float dt = 0.016f) {
        for (int key : pressed) {
            view_->keys[static_cast<size_t>(key)] = true;
            view_->prevKeys[static_cast<size_t>(key)] = false;
        }
        for (auto& layer : queued) layer.clear();
        presentedBefore = device->presentCount();
        session().timedSaveTimer = 0.0;  // the HUD pass counts play time toward the timed save
        session().render(dt);
        view_->endInputFrame();
        for (int key : pressed) view_->keys[static_cast<size_t>(key)] = false;
    }
    bool presented() const { return device->presentCount() > presentedBefore; }
    bool anyText(const std::string& text) const {
        for (const auto& layer : queued)
            for (const GuiDrawCommand& c : layer)
                if (c.kind == GuiDrawKind::Text && c.text == text) return true;
        return false;
    }
    FerrowsGUI* withGui() {
        session().gui = new FerrowsGUI(nullptr, kPlayerId);
        return session().gui;
    }

    std::vector<GuiDrawCommand> queued[3];
    bool inputDuringScene = false;
    int presentedBefore = 0;

private:
    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

TEST_F(FrameRender, ScreenPrecedence) {
    makePlayer(0.0f, 0.0f);
    session().gui = new FerrowsGUI(view_, kPlayerId);  // the screen texts draw through the view
    session().screenTexts.push_back(SinglePlayer::ScreenText{});
    session().worldMapOpen = 1;
    session().areaMapOpen = 1;
    frame();
    // A screen text is a frame of its own: the window fades its text in and presents, no
    // HUD, the world paused.
    ASSERT_EQ(session().screenTexts.size(), 1u);
    EXPECT_GT(session().screenTexts[0].shownTime, 0.0);
    EXPECT_TRUE(presented());
    EXPECT_FALSE(hudPassRan());
    LoadedTexture* worldPicture = session().gui->texture(GuiTexture::WorldMapBack);
    auto worldMapQueued = [&] {
        for (const auto& layer : queued)
            for (const GuiDrawCommand& c : layer)
                if (c.kind == GuiDrawKind::Image && c.texture == worldPicture) return true;
        return false;
    };
    EXPECT_FALSE(worldMapQueued());
    EXPECT_TRUE(world_->paused);

    // The world map wins over the area map and presents a frame of its own; Esc closes
    // it, and the area map follows.
    session().gui->closeScreenTexts(session().screenTexts);
    frame();
    EXPECT_TRUE(presented());
    EXPECT_TRUE(worldMapQueued());
    EXPECT_FLOAT_EQ(session().gui->areaMapBlinkTimer, 0.0f);  // the area map did not run
    EXPECT_FALSE(hudPassRan());
    frame({keys::kEscape});
    EXPECT_EQ(session().worldMapOpen, 0);
    EXPECT_EQ(session().areaMapOpen, 1);
    // The area map presents a frame of its own (a GUI on the view now).
    delete session().gui;
    FerrowsGUI* gui = new FerrowsGUI(view_, kPlayerId);
    session().gui = gui;
    clearRecordedSteps();
    frame();
    EXPECT_FLOAT_EQ(gui->areaMapBlinkTimer, 0.016f);
    EXPECT_TRUE(presented());
    frame({'I'}); // the inventory key closes the area map too
    EXPECT_EQ(session().areaMapOpen, 0);
    clearRecordedSteps();
    frame();
    EXPECT_TRUE(hudPassRan());
    EXPECT_TRUE(presented());
    EXPECT_FALSE(world_->paused);

    // Without a GUI the screen texts cannot show: the next screen applies, the world waits.
    delete session().gui;
    session().gui = nullptr;
    session().screenTexts.push_back(SinglePlayer::ScreenText{});
    clearRecordedSteps();
    frame();
    EXPECT_TRUE(presented());
    EXPECT_TRUE(world_->paused);
}

TEST_F(FrameRender, PauseDecision) {
    struct Case {
        const char* name;
        void (*set)(SinglePlayer&, View&);
        bool paused;
    };
    const Case cases[] = {
        {"plain play", [](SinglePlayer&, View&) {}, false},
        {"conversation", [](SinglePlayer& s, View&) { s.inConversation = 1; s.conversationPartnerId = 5; }, true},
        {"level-up window", [](SinglePlayer& s, View&) { s.levelUpWindowOpen = 1; }, true},
        {"document", [](SinglePlayer& s, View&) { s.documentPicture = "letter.png"; }, true},
        {"logbook", [](SinglePlayer& s, View&) { s.logbookOpen = 1; }, true},
        {"inventory", [](SinglePlayer& s, View&) { s.inventoryOpen = 1; }, true},
        {"menu with a player", [](SinglePlayer& s, View&) { s.menuOpen = 1; }, true},
        {"first frame after a start", [](SinglePlayer& s, View&) { s.pauseOnFirstFrame = 1; }, true},
        {"pause key", [](SinglePlayer& s, View&) { s.combatPaused = 1; }, true},
        {"inactive window", [](SinglePlayer&, View& v) { v.setWindowActiveForTests(false); }, true},
        {"area map", [](SinglePlayer& s, View&) { s.areaMapOpen = 1; }, true},
        {"world map", [](SinglePlayer& s, View&) { s.worldMapOpen = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::freshSession();
        session().view = view_;
        makePlayer(0.0f, 0.0f);
        standing(5, ActorBot, 3.0f, 0.0f);
        view_->setWindowActiveForTests(true);
        c.set(session(), *view_);
        frame();
        EXPECT_EQ(world_->paused, c.paused);
        EXPECT_EQ(session().pauseOnFirstFrame, 0);
    }
    view_->setWindowActiveForTests(true);

    // The title screen's menu holds nothing: there is no player.
    testsupport::freshSession();
    session().view = view_;
    session().menuOpen = 1;
    frame();
    EXPECT_FALSE(world_->paused);

    // The pause key's state is lost while a script holds the input.
    session().menuOpen = 0;
    session().combatPaused = 1;
    view_->setInputEnabled(false);
    frame();
    EXPECT_EQ(session().combatPaused, 0);
    EXPECT_TRUE(world_->paused); // decided before it was lost
    view_->setInputEnabled(true);
}

TEST_F(FrameRender, MenuTakesInputAndEscClosesItOnlyWithAPlayer) {
    // One looping sound in each category.
    std::vector<int32_t> sounds;
    for (const char* bus : {"ambient", "ingame", "top", "gui"})
        testsupport::playableSoundsForTests({std::string("menu_") + bus}, bus);
    for (const char* bus : {"ambient", "ingame", "top", "gui"})
        sounds.push_back(getSoundEngine().playSound(std::string("menu_") + bus, true, 1.0f, 1.0f));
    testsupport::updateSoundsForTests();
    auto categoryPaused = [&](int category) {
        for (const auto& sound : getSoundEngine().category(category))
            if (sound->id == sounds[static_cast<size_t>(category)]) return sound->paused;
        return false;
    };
    session().openMenu();
    EXPECT_EQ(session().menu->page, 6);
    EXPECT_EQ(session().menuOpen, 1);
    for (int category = 0; category < 3; ++category) EXPECT_TRUE(categoryPaused(category));
    EXPECT_FALSE(categoryPaused(3)); // the menu's own sounds play on

    // The title screen: Esc does not close the menu.
    frame({keys::kEscape});
    EXPECT_EQ(session().menuOpen, 1);
    EXPECT_TRUE(noted("renderGameMenu 6"));
    EXPECT_TRUE(presented());

    // A script had disabled the input: the menu has it, and it is disabled again after.
    makePlayer(0.0f, 0.0f);
    view_->setInputEnabled(false);
    frame();
    EXPECT_TRUE(inputDuringScene);
    EXPECT_FALSE(view_->inputEnabled);
    EXPECT_EQ(session().inputDisabledBeforeMenu, 1);

    view_->setInputEnabled(true);
    frame({keys::kEscape});
    EXPECT_EQ(session().menuOpen, 0);
    EXPECT_TRUE(view_->inputEnabled);
    for (int category = 0; category < 3; ++category) EXPECT_FALSE(categoryPaused(category));
}

TEST_F(FrameRender, TitleScreenNamesAndHighlightsTheUsableActorUnderTheMouse) {
    session().menuOpen = 1;
    view_->setMouseForTests(640, 360);
    const vmath::Vector3 point = view_->getMouseWorldPosition(0.0f, {});
    Actor* sign = standing(3, ActorObject, point.x + 0.5f, point.y);
    sign->name = "Old sign";
    MapScript use;
    use.activationType = kActivationUse;
    sign->mapScripts.push_back(use);
    Actor* far = standing(4, ActorObject, point.x + 3.0f, point.y);
    far->mapScripts.push_back(use);
    frame();
    EXPECT_FLOAT_EQ(sign->highlightTime, 0.001f);
    EXPECT_NE(far->highlightTime, 0.001f);
    EXPECT_EQ(view_->tooltip, "Old sign");

    // A bot shows its name over its head, shadowed, in its race's colour.
    Race& race = addRace(1, "Fisher");
    race.textColour = 0xFF123456u;
    Actor* bot = standing(3, ActorBot, point.x, point.y + 0.2f);
    bot->raceId = 1;
    bot->name = "Marl";
    bot->mapScripts.push_back(use);
    view_->tooltip.clear();
    frame();
    frame(); // the names of one frame are drawn with the next frame's GUI
    int shadow = 0, named = 0;
    for (const auto& layer : queued)
        for (const GuiDrawCommand& c : layer)
            if (c.kind == GuiDrawKind::Text && c.text == "Marl") (c.outlineColor == 0xFF000000u ? shadow : named)++;
    EXPECT_GE(shadow, 1);
    EXPECT_GE(named, 1);
    EXPECT_TRUE(view_->tooltip.empty());
}

TEST_F(FrameRender, ConversationAimsPushesApartAndFreezesTheOthers) {
    Race& human = addRace(0, "Human");
    human.moveSpeed = 4.0f;
    Race& elk = addRace(1, "Elk");
    elk.moveSpeed = 2.0f;
    struct Case {
        const char* name;
        float partnerX, partnerY;
        double playerVx, playerVy, partnerVx, partnerVy;
    };
    const Case cases[] = {
        {"far apart: both stand", 3.0f, 0.0f, 0.0, 0.0, 0.0, 0.0},
        {"close: along the line", 0.0f, 1.0f, 0.0, -0.4, 0.0, 0.2},
        {"on the same spot: along +x", 0.0f, 0.05f, 0.4, 0.0, -0.2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        clearRecordedSteps();
        Actor* player = makePlayer(0.0f, 0.0f);
        Actor* partner = standing(5, ActorBot, c.partnerX, c.partnerY);
        partner->raceId = 1;
        session().inConversation = 1;
        session().conversationPartnerId = 5;
        session().dialogueAnimationsOff = 1;
        frame();
        EXPECT_EQ(player->aimX, c.partnerX);
        EXPECT_EQ(player->aimY, c.partnerY);
        EXPECT_EQ(partner->aimX, 0.0);
        EXPECT_NEAR(player->getVelocityX(), c.playerVx, 1e-6);
        EXPECT_NEAR(player->getVelocityY(), c.playerVy, 1e-6);
        EXPECT_NEAR(partner->getVelocityX(), c.partnerVx, 1e-6);
        EXPECT_NEAR(partner->getVelocityY(), c.partnerVy, 1e-6);
        EXPECT_EQ(player->speedMultiplier, 5.0);
        EXPECT_EQ(partner->speedMultiplier, 5.0);
        EXPECT_EQ(session().inConversation, 1); // no GUI: nothing ends the talk
        EXPECT_EQ(session().terrainFadedForPlayer, 1); // the roofs fade while talking
        EXPECT_FALSE(hudPassRan());
        EXPECT_TRUE(presented());
        EXPECT_TRUE(world_->paused);
    }
    // A bystander keeps its own speed: only the two talking are sped up.
    Actor* bystander = standing(7, ActorBot, 10.0f, 10.0f);
    bystander->setSpeedMultiplier(1.0);
    frame();
    EXPECT_EQ(bystander->speedMultiplier, 1.0);

    // Esc opens the pause menu.
    frame({keys::kEscape});
    EXPECT_EQ(session().menuOpen, 1);
    EXPECT_EQ(session().menu->page, 6);
}

TEST_F(FrameRender, ConversationStepsThePhysicsOnceAtMostATenthOfASecond) {
    Race& human = addRace(0, "Human");
    human.moveSpeed = 4.0f;
    getModConfig().defaultGravityX = 0.0;
    getModConfig().defaultGravityY = 0.0;
    world_->createPhysicsWorld();
    Actor* player = makePlayer(0.0f, 0.0f);
    Actor* partner = standing(5, ActorBot, 0.0f, 1.0f);
    for (Actor* actor : {player, partner}) {
        actor->shapeKind = ShapeCircle;
        actor->shapeWidth = actor->shapeHeight = 0.3f;
        ActorRecreatePhysics(actor);
        ASSERT_NE(actor->body, nullptr);
    }
    session().inConversation = 1;
    session().conversationPartnerId = 5;
    session().dialogueAnimationsOff = 1;
    frame({}, 0.5f); // the step is capped at 0.1 s
    // Pushed apart along y at 0.4 units a second, one Box2D step of 0.1 s with the bodies'
    // damping (the world itself is paused).
    const double h = 0.1;
    const double moved = 0.4 / (1.0 + h * player->body->GetLinearDamping()) * h;
    EXPECT_NEAR(player->body->GetPosition().y, -moved, 1e-4);
    EXPECT_NEAR(partner->body->GetPosition().y, 1.0 + moved, 1e-4);
    EXPECT_NEAR(player->body->GetPosition().x, 0.0f, 1e-4f);
}

TEST_F(FrameRender, ConversationPartnerRemovedMidTalkEndsItAndShowsPlay) {
    makePlayer(0.0f, 0.0f);
    withGui();
    Actor* partner = standing(5, ActorBot, 3.0f, 0.0f);
    partner->dialogue.push_back(DialogueNode{}); // node 0, the one the window shows
    session().inConversation = 1;
    session().conversationPartnerId = 5;
    frame();
    EXPECT_EQ(session().inConversation, 1); // the window found its node and goes on

    world_->destroyActor(partner);
    session().gui->portraitPath = "portraits/ferryman.png"; // the window's partner picture
    clearRecordedSteps();
    frame();
    EXPECT_TRUE(session().gui->portraitPath.empty()); // the GUI's half of the ending ran
    EXPECT_EQ(session().conversationPartnerId, -1);
    EXPECT_EQ(session().inConversation, 0);
    EXPECT_TRUE(session().gui->conversationScrollBar == nullptr);
    EXPECT_TRUE(hudPassRan()); // normal play in the same frame
    EXPECT_TRUE(presented());
}

TEST_F(FrameRender, TradeWindowClosesOnTheInventoryKey) {
    makePlayer(0.0f, 0.0f);
    withGui();
    standing(5, ActorBot, 3.0f, 0.0f);
    session().inConversation = 1;
    session().conversationPartnerId = 5;
    session().conversationPartner = 5;
    frame();
    EXPECT_EQ(session().conversationPartner, 5); // the trade window stays open
    // The conversation window did not run: it would have ended a talk without nodes.
    EXPECT_EQ(session().inConversation, 1);
    frame({'I'});
    EXPECT_EQ(session().conversationPartner, -1);
    EXPECT_EQ(session().conversationPartnerId, 5); // only the trade ended
}

// The death line is white over the middle of the world, whatever lies there: a dark band is
// drawn under it first, holding all its letters, dark enough that white keeps 3:1 even where
// the ground under the band is white.
TEST_F(FrameRender, TheDeathLineStandsOnADarkBandThatReadsOverWhiteGround) {
    makePlayer(0.0f, 0.0f);
    session().playerDead = 1;
    frame();
    const std::string line = "You have died. Press ESC to return to menu.";
    bool found = false;
    for (const auto& layer : queued) {
        for (size_t i = 0; i < layer.size(); ++i) {
            const GuiDrawCommand& text = layer[i];
            if (text.kind != GuiDrawKind::Text || text.text != line) continue;
            found = true;
            const guilayout::PixelRect ink = view_->measureTextForLayout(text).ink;
            const float w = static_cast<float>(view_->width()), h = static_cast<float>(view_->height());
            bool banded = false;
            for (size_t k = 0; k < i && !banded; ++k) {
                const GuiDrawCommand& band = layer[k];
                if (band.kind != GuiDrawKind::Rect || (band.color >> 24) == 0) continue;
                const float left = band.points[0].x * w, top = band.points[0].y * h;
                const float right = band.points[1].x * w, bottom = band.points[1].y * h;
                if (left > ink.left || top > ink.top || right < ink.right || bottom < ink.bottom) continue;
                // The band's colour over white ground.
                const double alpha = static_cast<double>(band.color >> 24) / 255.0;
                auto over = [&](int shift) {
                    const double c = static_cast<double>((band.color >> shift) & 0xFFu);
                    return static_cast<uint32_t>(c * alpha + 255.0 * (1.0 - alpha) + 0.5);
                };
                const uint32_t ground = 0xFF000000u | (over(16) << 16) | (over(8) << 8) | over(0);
                EXPECT_GE(guilayout::contrastRatio(text.outlineColor, ground), guilayout::kMinimumContrast);
                banded = true;
            }
            EXPECT_TRUE(banded) << "no band under the death line";
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(FrameRender, DeathThenEscReturnsToTitleOrEditor) {
    makePlayer(0.0f, 0.0f);
    session().playerDead = 1;
    frame();
    EXPECT_TRUE(anyText("You have died. Press ESC to return to menu."));
    EXPECT_FALSE(hudPassRan());
    EXPECT_EQ(view_->requestedCursor(), 0);

    // Started from the editor: the next frame ends the game and opens the editor.
    session().startedFromEditor = 1;
    session().menu->page = 6;
    frame({keys::kEscape});
    EXPECT_FALSE(presented());
    EXPECT_EQ(session().playerDead, 0);
    EXPECT_EQ(session().menu->page, 0);
    EXPECT_EQ(session().returnToEditorPending, 1);
    EXPECT_FALSE(noted("SinglePlayer::endGame"));
    frame();
    EXPECT_TRUE(noted("SinglePlayer::endGame"));
    EXPECT_EQ(session().returnToEditorPending, 0);
    EXPECT_FALSE(presented());
    EXPECT_TRUE(world_->stopRequest);

    // Otherwise the game ends at once and the title screen is due.
    world_->stopRequest = false;
    clearRecordedSteps();
    session().startedFromEditor = 0;
    session().playerDead = 1;
    frame({keys::kEscape});
    EXPECT_TRUE(noted("SinglePlayer::endGame"));
    EXPECT_TRUE(world_->stopRequest);
    EXPECT_FALSE(presented());
    EXPECT_EQ(session().returnToEditorPending, 0);
}

TEST_F(FrameRender, HousekeepingClearsTheFrameFlagsAndFlashesTheClickedActor) {
    makePlayer(0.0f, 0.0f);
    Actor* chest = standing(6, ActorObject, 2.0f, 0.0f);
    session().flashActorId = 6;
    session().windowClicked = 1;
    session().guiTookMouse = 1;
    session().menu->page = 6;
    session().menu->inGame = true;
    session().menuResetPending = 1;
    frame();
    EXPECT_FLOAT_EQ(chest->highlightTime, 0.1f);
    EXPECT_EQ(session().flashActorId, 0);
    EXPECT_EQ(session().windowClicked, 0);
    EXPECT_EQ(session().guiTookMouse, 0);
    EXPECT_EQ(session().menuResetPending, 0);
    // The menu's return to the title: the game ends and its world is to stop; the menu is
    // on the title page.
    EXPECT_EQ(session().getPlayer(), nullptr);
    EXPECT_TRUE(world_->stopRequest);
    EXPECT_EQ(session().menu->page, 0);
    EXPECT_FALSE(session().menu->inGame);

    // A script's return to the title (action 165) is carried out the same way.
    world_->stopRequest = false;
    makePlayer(0.0f, 0.0f);
    session().menu->page = 6;
    session().menu->inGame = true;
    session().returnToTitle = 1;
    frame();
    EXPECT_EQ(session().returnToTitle, 0);
    EXPECT_EQ(session().getPlayer(), nullptr);
    EXPECT_TRUE(world_->stopRequest);
    EXPECT_EQ(session().menu->page, 0);

    // Without a view the frame is skipped whole.
    session().view = nullptr;
    session().windowClicked = 1;
    frame();
    EXPECT_EQ(session().windowClicked, 1);
    EXPECT_FALSE(presented());
}

} // namespace
} // namespace playframetest
