// Documents, containers and the target pick as scripts and items reach them: "file="
// documents read from the content (trimmed names, joined lines, hostile names reading
// nothing outside the two content folders), containers opened by script action 112 with
// their random items decided once, and the pick of a ground point with its prompt,
// cursors, marker and cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptCatalogueFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "support/TempFolder.h"
#include "world/FreeLine.h"
#include "world/World.h"

namespace {

using catalogtest::num;
using catalogtest::text;

class ServicesBase : public catalogtest::ScriptCatalogueFixture {
protected:
    void SetUp() override {
        ScriptCatalogueFixture::SetUp();
        testsupport::freshSession();
        // The session gets the fixture's view, so the prompts, texts and cursors it queues are the
        // ones the tests read back through queuedCommandsForTests and requestedCursor.
        getSinglePlayer().view = view_;
        player_ = makePlayer();
    }
    void TearDown() override {
        testsupport::freshSession();
        // itemCategories is global and ContainerOpening fills it, so it is emptied here to keep
        // the next test from seeing those categories.
        itemCategories.clear();
        ScriptCatalogueFixture::TearDown();
    }

    // A file below the content root (root_), with the main content indexed again.
    void writeFile(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::writeFile(path.string(), bytes);
        // The index is rebuilt after every write, so a test can write several files one after
        // another and each one is found by the next "file=" read.
        getModConfig().buildFileIndex();
    }
    // Script action 72 on the player: text, title, picture.
    std::string documentOf(const std::string& documentText) {
        SinglePlayer& s = getSinglePlayer();
        // The sentinel shows that action 72 really set the text: an expected "" then means the
        // action emptied it, not that it left the field alone.
        s.documentText = "unchanged";
        action(72, player_, {text(documentText), text("Letter"), text("paper.png")});
        return s.documentText;
    }

    Actor* player_ = nullptr;
};

// ---- documents ----

class DocumentFiles : public ServicesBase {};

TEST_F(DocumentFiles, FileDocumentsReadTheTrimmedNameAndJoinTheLines) {
    writeFile("mainmod/letters/three.txt", "a\nb\nc\n");
    writeFile("mainmod/letters/windows.txt", "first\r\nsecond\r\n");
    writeFile("mainmod/letters/unended.txt", "one\n\nthree");
    struct Case {
        const char* text;
        const char* shown;
    };
    // The cases trim spaces, \r and \n around the name and accept a backslash as separator. CRLF
    // lines lose their \r, and a final newline is dropped while an empty middle line stays. A
    // missing file or an empty name gives "". Text that does not begin with "file" is shown
    // unchanged.
    const Case cases[] = {
        {"file=letters/three.txt", "a\nb\nc"},
        {"file= \r letters/three.txt \r\n", "a\nb\nc"},
        {"file=letters\\three.txt", "a\nb\nc"},
        {"file=letters/windows.txt", "first\nsecond"},
        {"file=letters/unended.txt", "one\n\nthree"},
        {"file=letters/missing.txt", ""},
        {"file=", ""},
        {"filed=letters/three.txt", "a\nb\nc"}, // "file" and the first "=" decide
        {"file letters/three.txt", "file letters/three.txt"}, // no "=": shown as written
        {"Dear Wren, file=letters/three.txt", "Dear Wren, file=letters/three.txt"},
    };
    // Each case goes through documentOf, and SCOPED_TRACE names the input of a failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(documentOf(c.text), c.shown);
    }
}

TEST_F(DocumentFiles, HostileFileNamesReadNothingOutsideTheContent) {
    // The same name lies at two depths: a name that climbs out of mainmod would show "secret
    // beside the content", so the expected "" proves it was refused.
    writeFile("x.txt", "secret beside the content");
    writeFile("mainmod/x.txt", "main content");
    // The names cover climbs with either separator, an absolute path, a drive-relative name,
    // climbs after a folder, and the absolute path of the file beside the content.
    const std::vector<std::string> names{"../x.txt",      "..\\x.txt",          "/etc/passwd", "C:x.txt",
                                         "a/../../x.txt", "letters/../../x.txt", root_ + "/x.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        getGameLog().flush();
        EXPECT_EQ(documentOf("file=" + name), "");
        // One line names what was refused.
        EXPECT_NE(logText().find(name), std::string::npos);
    }
    // The same file inside the content is read.
    EXPECT_EQ(documentOf("file=x.txt"), "main content");
}

TEST_F(DocumentFiles, TheModsFileComesBeforeTheMainContents) {
    writeFile("mainmod/letters/note.txt", "main");
    writeFile("mainmod/letters/only.txt", "only in main");
    writeFile("mymod/letters/note.txt", "mod");
    // The mod's folder is root_/mymod; note.txt exists in both folders and only.txt only in main,
    // so the second read checks the fallback to main.
    ModInfo mod;
    mod.isInstalled = true;
    mod.name = "mymod";
    mod.folder = root_ + "/mymod";
    mod.id = 7;
    getModConfig().initializeMod(mod);
    // Indexing again after initializeMod brings the mod's files into the index.
    getModConfig().buildFileIndex();
    EXPECT_EQ(documentOf("file=letters/note.txt"), "mod");
    EXPECT_EQ(documentOf("file=letters/only.txt"), "only in main");
}

TEST_F(DocumentFiles, AnItemsDocumentOpensPausedOnItsFirstPage) {
    writeFile("mainmod/letters/map.txt", "north\nsouth\n");
    FerrowsGUI* gui = new FerrowsGUI(nullptr, kPlayerId);
    getSinglePlayer().gui = gui; // the session owns it
    // An old page list at page 1 is set up so the test can see that opening the item clears the
    // pages and resets the page to 0.
    gui->documentPages = {"old page", "another"};
    gui->documentPage = 1;
    ItemType& scroll = addItemType(3, "Scroll", "Scrolls");
    scroll.showImage = "scroll.png";
    scroll.showImageAlpha = "parchment.png";
    // The item's text goes through the same "file=" read, so documentText ends up as the joined
    // lines "north\nsouth".
    scroll.showImageText = "file=letters/map.txt";
    scroll.showImageDoublePage = true;
    scroll.showImageTextSize = 4;
    scroll.showImageTextX = 1.5f;
    scroll.showImageTextY = 0.75f;
    InventorySlot slot;
    slot.itemTypeId = 3;
    slot.count = 1;
    slot.amount = 1.0f;
    // The inventory is grown to five slots so that index 4, which ScriptItemsActivateItem is
    // given, exists.
    player_->inventory.resize(5);
    player_->inventory[4] = slot;
    ScriptItemsActivateItem(player_, 4, true, true, false);

    const SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.documentPicture, "scroll.png");
    EXPECT_EQ(s.documentBackground, "parchment.png");
    EXPECT_EQ(s.documentText, "north\nsouth");
    EXPECT_EQ(s.documentBookLayout, 1);
    EXPECT_EQ(s.documentFont, 4);
    // 1.5 and 0.75 are exact in binary floating point, so exact equality holds after the float
    // settings become the session's doubles.
    EXPECT_EQ(s.documentScaleX, 1.5);
    EXPECT_EQ(s.documentScaleY, 0.75);
    EXPECT_TRUE(world_->paused);
    EXPECT_TRUE(gui->documentPages.empty());
    EXPECT_EQ(gui->documentPage, 0);
}

// ---- containers ----

class ContainerOpening : public ServicesBase {
protected:
    void SetUp() override {
        ServicesBase::SetUp();
        // A placeholder drawing from "blades", which holds two swords.
        ItemType& blade = addNamedItemType(10, "RandomBlade");
        // The two swords carry randomItemCategory "blades", so at the first opening slot 1 must
        // hold 11 or 12 in place of the placeholder 10.
        blade.randomItemFromCategory = {"blades"};
        blade.randomItemFromCategoryCounts = {1};
        addNamedItemType(11, "ShortSword").randomItemCategory = "blades";
        addNamedItemType(12, "LongSword").randomItemCategory = "blades";
        addNamedItemType(13, "Apple").stackable = true;
        itemCategories = {NamedIdList{"weapons", {11, 12}}};
    }
    Actor* chest(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& contents) {
        Actor* actor = placed(id, ActorObject, 2.0f, 0.0f);
        for (const auto& [itemType, count] : contents) {
            InventorySlot slot;
            slot.itemTypeId = itemType;
            slot.count = count;
            // amount is set equal to count, so each pair (type, n) becomes one slot holding n of
            // that type.
            slot.amount = static_cast<float>(count);
            actor->inventory.push_back(slot);
        }
        return actor;
    }
    // The item types the actor holds, in slot order.
    static std::vector<int32_t> holdings(const Actor& actor) {
        std::vector<int32_t> types;
        for (const InventorySlot& slot : actor.inventory)
            if (slot.count > 0) types.push_back(slot.itemTypeId);
        return types;
    }
    // Script action 112 on the chest: number, remove when empty, owner equips.
    void openByScript(Actor* chestActor, bool removeWhenEmpty, bool ownerEquips) {
        action(112, chestActor, {num(9), num(removeWhenEmpty ? 1 : 0), num(ownerEquips ? 1 : 0)});
    }
};

TEST_F(ContainerOpening, RandomItemsAreDecidedAtTheFirstOpening) {
    Actor* box = chest(5, {{13, 2}, {10, 1}});
    openByScript(box, false, true);
    SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.containerId, 5);
    EXPECT_EQ(s.containerOwnerEquips, 1);
    EXPECT_TRUE(s.isInventoryOpen());
    const std::vector<int32_t> first = holdings(*box);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], 13);
    // Which sword is drawn is random, so either one is accepted; the placeholder 10 itself must be
    // gone.
    EXPECT_TRUE(first[1] == 11 || first[1] == 12) << first[1];

    // Closed and opened again (many times): the same sword.
    for (int i = 0; i < 8; ++i) {
        s.closeContainer();
        EXPECT_FALSE(s.isInventoryOpen());
        openByScript(box, false, true);
        EXPECT_EQ(holdings(*box), first);
    }
}

TEST_F(ContainerOpening, ASecondContainerClosesTheFirst) {
    struct Case {
        const char* what;
        bool removeWhenEmpty;
        std::vector<std::pair<int32_t, int32_t>> contents;
        bool removed;
    };
    // Only an empty first chest opened with remove-when-empty gets a removal request when the
    // second chest opens; holding one apple, or opening it with the flag off, keeps it.
    const Case cases[] = {
        {"emptied, remove when empty", true, {}, true},
        {"still holding, remove when empty", true, {{13, 1}}, false},
        {"emptied, kept", false, {}, false},
    };
    // The ids advance by 2 per case, so each case gets two new chests while the chests of earlier
    // cases stay in the world.
    int32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* firstChest = chest(id, c.contents);
        Actor* secondChest = chest(id + 1, {{13, 3}});
        openByScript(firstChest, c.removeWhenEmpty, false);
        openByScript(secondChest, false, false);
        SinglePlayer& s = getSinglePlayer();
        EXPECT_EQ(s.containerId, id + 1);
        EXPECT_TRUE(s.isInventoryOpen());
        EXPECT_EQ(firstChest->removeRequested, c.removed ? 1 : 0);
        s.closeContainer();
        EXPECT_EQ(s.containerId, -1);
        // The second chest was opened without remove-when-empty and still holds three apples, so
        // closing it requests no removal.
        EXPECT_EQ(secondChest->removeRequested, 0);
        id += 2;
    }
}

TEST_F(ContainerOpening, AContainerGoneBeforeClosingOnlyClearsTheId) {
    Actor* box = chest(5, {});
    openByScript(box, true, false);
    SinglePlayer& s = getSinglePlayer();
    // partnerActorId is set to the container's id to see whether closeContainer touches it once
    // the actor is gone.
    s.partnerActorId = 5;
    // The box is destroyed while it is open; closeContainer must still reset containerId and close
    // the inventory.
    world_->destroyActor(box);
    s.closeContainer();
    EXPECT_EQ(s.containerId, -1);
    EXPECT_FALSE(s.isInventoryOpen());
    EXPECT_EQ(s.partnerActorId, 5); // nothing to let go of
}

// ---- the target pick ----

class TargetPick : public ServicesBase {
protected:
    void SetUp() override {
        ServicesBase::SetUp();
        // The free line is reset at the start, so walls from an earlier test are gone; each test
        // adds its own wall.
        world_->freeLine->reset(world_);
        // Looking straight down at the origin: the screen's centre is the point (0, 0).
        view_->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        // The mouse at the centre pixel makes the pick land at the point (0, 0), which the marker
        // test checks to within 0.05.
        view_->setMouseForTests(640, 360);
        // The player stands at (-5, 0), so a wall at x = -2 lies between it and the picked point.
        // Its angle of 1.25 is later checked on the marker.
        player_->x = -5.0f;
        player_->y = 0.0f;
        player_->angle = 1.25f;
        view_->clearDrawLayersForTests();
    }
    // After one selection step the one-frame press and release flags are cleared, and the right
    // button's state becomes the previous one, so a held right button is not read as a new click.
    void frame() {
        getSinglePlayer().runTargetSelection();
        view_->leftPressed = view_->leftReleased = false;
        view_->rightDownPrev = view_->rightDown;
    }
    std::vector<GuiDrawCommand> texts() const {
        std::vector<GuiDrawCommand> found;
        for (const GuiDrawCommand& c : view_->queuedCommandsForTests(0))
            if (c.kind == GuiDrawKind::Text) found.push_back(c);
        return found;
    }
};

TEST_F(TargetPick, ThePromptAndTheCursorOfAFreeOrBlockedLine) {
    SinglePlayer& s = getSinglePlayer();
    s.beginTargetSelection(0, "Where shall the well be dug?");
    frame();
    const std::vector<GuiDrawCommand> drawn = texts();
    // Two copies of the prompt are drawn: a black-outlined one offset 2 px right and down, then
    // the yellow-outlined one at 0.04 down, centred on the screen.
    ASSERT_EQ(drawn.size(), 2u);
    const std::string prompt = "Where shall the well be dug? (right click to cancel)";
    EXPECT_EQ(drawn[0].text, prompt);
    EXPECT_EQ(drawn[0].outlineColor, 0xff000000u);
    EXPECT_EQ(drawn[1].text, prompt);
    EXPECT_EQ(drawn[1].outlineColor, 0xffdede00u);
    EXPECT_EQ(drawn[0].font, 1);
    const float w = static_cast<float>(view_->width()), h = static_cast<float>(view_->height());
    EXPECT_NEAR(drawn[0].points[0].x - drawn[1].points[0].x, 2.0f / w, 1e-6f);
    EXPECT_NEAR(drawn[0].points[0].y - drawn[1].points[0].y, 2.0f / h, 1e-6f);
    EXPECT_NEAR(drawn[1].points[0].y, 0.04f, 1e-6f);
    // The stored x is the left edge, so adding half the text width gives the centre, 0.5.
    EXPECT_NEAR(drawn[1].points[0].x + view_->getTextWidth(prompt, 1) * 0.5f, 0.5f, 1e-6f);
    EXPECT_EQ(view_->requestedCursor(), 7);
    EXPECT_EQ(s.getTargetSelectionState(), SinglePlayer::TargetSelectionWaiting);

    // A wall between the player and the point.
    world_->freeLine->FreeLineAddLine(-2.0f, -5.0f, -2.0f, 5.0f, -1, 0, 1);
    frame();
    EXPECT_EQ(view_->requestedCursor(), 12);
}

TEST_F(TargetPick, AReleasePlacesTheMarkerEvenBehindAWall) {
    world_->freeLine->FreeLineAddLine(-2.0f, -5.0f, -2.0f, 5.0f, -1, 0, 1);
    SinglePlayer& s = getSinglePlayer();
    // The open inventory and a pressed actor are set up so the test can see that a completed pick
    // clears both.
    s.ToggleInventory();
    s.pressedActorId = 3;
    s.beginTargetSelection(0, "Pick");
    view_->leftDown = true;
    view_->leftPressed = true;
    frame(); // the press alone picks nothing
    EXPECT_EQ(s.getTargetSelectionState(), SinglePlayer::TargetSelectionWaiting);
    view_->leftDown = false;
    view_->leftReleased = true;
    // With leftDownPrev true the release counts as a finished click. runTargetSelection is called
    // directly, not through frame(), so the flags stay as set and the next checks show that the
    // pick itself consumed the release.
    view_->leftDownPrev = true;
    getSinglePlayer().runTargetSelection();
    EXPECT_EQ(s.getTargetSelectionState(), SinglePlayer::TargetSelectionPicked);
    const Actor* marker = s.getSelectedTarget();
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker->id, kPlayerId);
    EXPECT_EQ(marker->type, ActorObject);
    EXPECT_NEAR(marker->x, 0.0f, 0.05f);
    EXPECT_NEAR(marker->y, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(marker->angle, 1.25f);
    EXPECT_FALSE(view_->wasMouseReleased()); // the release is consumed
    EXPECT_EQ(s.pressedActorId, -1);
    EXPECT_FALSE(s.isInventoryOpen());
}

TEST_F(TargetPick, ARightClickCancelsAndOtherKindsOnlyCancel) {
    struct Case {
        int32_t kind;
    };
    // Kind 0 picks a ground point; kind 3 ignores a release, and a right click cancels both kinds.
    for (const Case& c : {Case{0}, Case{3}}) {
        SCOPED_TRACE(c.kind);
        SinglePlayer& s = getSinglePlayer();
        s.beginTargetSelection(c.kind, "Pick");
        const size_t actorsBefore = world_->actors.size();
        view_->leftReleased = true;
        view_->leftDownPrev = true;
        // The release check runs only for kind 3, because for kind 0 the same release would pick a
        // point.
        if (c.kind != 0) {
            getSinglePlayer().runTargetSelection();
            EXPECT_EQ(s.getTargetSelectionState(), SinglePlayer::TargetSelectionWaiting);
            EXPECT_EQ(world_->actors.size(), actorsBefore);
            EXPECT_EQ(s.getSelectedTarget(), nullptr);
        }
        view_->leftReleased = false;
        view_->rightDown = true;
        // rightDownPrev false makes this a fresh right press; after the cancel isRightMouseDown
        // reads false, so the cancel consumed the press.
        view_->rightDownPrev = false;
        getSinglePlayer().runTargetSelection();
        EXPECT_EQ(s.getTargetSelectionState(), SinglePlayer::TargetSelectionCancelled);
        EXPECT_FALSE(view_->isRightMouseDown());
        EXPECT_EQ(s.getSelectedTarget(), nullptr);
        // The reset returns the selection to its starting state before the next kind begins.
        s.resetTargetSelection();
    }
}

// ---- the use target ----

class UseTarget : public ServicesBase {};

TEST_F(UseTarget, AStoppingPlayerKeepsItsUseTarget) {
    placed(6, ActorObject, 1.0f, 0.0f);
    SinglePlayer& s = getSinglePlayer();
    s.setInteractionTarget(6);
    EXPECT_EQ(s.getInteractionTarget()->id, 6);
    // targetChanged is set to 1 to see whether clearing the target keeps it.
    s.targetChanged = 1;
    // While a TaskStop is queued, clearing the target keeps useTargetId 6 and targetChanged 1;
    // once the tasks are cleared, the same call empties the target and resets targetChanged to 0.
    player_->getBrain()->addTask(TaskStop, nullptr, 0.0f, 0.0f, 0.0f, false);
    s.setInteractionTarget(-1);
    EXPECT_EQ(s.useTargetId, 6);
    EXPECT_EQ(s.targetChanged, 1);
    player_->getBrain()->clearTasks();
    s.setInteractionTarget(-1);
    EXPECT_EQ(s.getInteractionTarget(), nullptr);
    EXPECT_EQ(s.targetChanged, 0);
}

} // namespace
