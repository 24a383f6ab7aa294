// The in-game GUI object: the pictures it registers without reading them, the screen
// texts' buttons on first use, what its destructor gives back (pictures, the minimap's
// textures, the scroll bars), a missing picture drawn as the default one, and the
// new-item flashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GuiObjectFixture.h"
#include "graphics/ScrollBar.h"

namespace guiobjecttest {
namespace {

// Scans every record in the view, so the count includes references held by any owner; -1 means no
// record was ever made for that path.
int32_t referencesOf(const View& view, const std::string& path) {
    for (const auto& entry : view.textures)
        if (entry.second->requestedPath == path) return entry.second->referenceCount;
    return -1;
}

// Relies on the four screen-text button entries being contiguous in GuiTexture, from Backward0
// through Forward1 inclusive; these are the entries the constructor leaves null.
bool isScreenTextButton(int32_t i) {
    return i >= static_cast<int32_t>(GuiTexture::Backward0) && i <= static_cast<int32_t>(GuiTexture::Forward1);
}

using FerrowsGUIObject = GuiObjectFixture;

// References held on the GUI's pictures by others (the world holds the health bar's).
std::vector<int32_t> referencesOfTable(const View& view) {
    // Indexed like kGuiTexturePaths, so an entry can be compared with GuiTexture values; a path
    // with no record yet counts as 0 rather than -1, which lets the table serve as a baseline
    // before any GUI exists.
    std::vector<int32_t> out;
    for (const char* path : kGuiTexturePaths) out.push_back(std::max(0, referencesOf(view, path)));
    return out;
}

TEST_F(FerrowsGUIObject, RegistersEveryPictureWithTheDefaultFallbackWithoutReadingOne) {
    // Drops the fixture's GUI first, so the baseline holds only references from others, such as
    // the world's on the health bar; each expected count below is then that baseline plus exactly
    // one.
    gui.reset();
    const std::vector<int32_t> before = referencesOfTable(*view);
    const int texturesBefore = device->textureCount();
    gui = std::make_unique<FerrowsGUI>(view.get(), kPlayerId);
    std::set<std::string> paths;
    for (int32_t i = 0; i < kGuiTextureCount; ++i) {
        const std::string path = kGuiTexturePaths[static_cast<size_t>(i)];
        // Also checks that no two entries share a path, since a repeat would make two enum values
        // alias one record.
        EXPECT_TRUE(paths.insert(path).second) << path << " is listed twice";
        LoadedTexture* t = gui->texture(static_cast<GuiTexture>(i));
        if (isScreenTextButton(i)) {
            EXPECT_EQ(t, nullptr) << path;
            continue;
        }
        ASSERT_NE(t, nullptr) << path;
        EXPECT_EQ(t->requestedPath, path);
        EXPECT_EQ(t->fallbackPath, "graphics/default.png");
        EXPECT_EQ(t->referenceCount, before[static_cast<size_t>(i)] + 1) << path;
        // An empty texture and loadedPath show the record was only registered; reading waits until
        // the picture is first drawn.
        EXPECT_FALSE(t->texture) << path << " was read at construction";
        EXPECT_TRUE(t->loadedPath.empty()) << path;
    }
    // A few that the windows find by name, in their places.
    EXPECT_EQ(gui->texture(GuiTexture::DialogueBack)->requestedPath, "gui/dialogueback.png");
    EXPECT_EQ(gui->texture(GuiTexture::WorldMapBack)->requestedPath, "mainmap/back.jpg");
    // Tab 11 is reached by enum arithmetic, so this pins the order of the tabs in the table, not
    // just one entry.
    EXPECT_EQ(gui->texture(static_cast<GuiTexture>(static_cast<int32_t>(GuiTexture::InventoryTab0) + 11))->requestedPath,
              "gui/inventorytab_talents1.png");
    EXPECT_EQ(gui->texture(GuiTexture::InventoryFlash)->requestedPath, "gui/inventoryflash.png");
    // An unchanged device count shows construction created no device texture at all.
    EXPECT_EQ(device->textureCount(), texturesBefore);
}

TEST_F(FerrowsGUIObject, TheDefaultsOfANewGui) {
    EXPECT_EQ(gui->view, view.get());
    EXPECT_EQ(gui->device, view->device);
    EXPECT_EQ(gui->getPlayer(), player);
    EXPECT_EQ(gui->dragSlot, -1);
    EXPECT_EQ(gui->documentPage, 0);
    EXPECT_FLOAT_EQ(gui->documentZoom, 1.0f);
    EXPECT_FLOAT_EQ(gui->conversationTop, 1.0f);
    EXPECT_FLOAT_EQ(gui->manaPreview, 0.0f);
    // The minimap's textures and the scroll bars start empty; the destruction test below fills
    // them by hand to see what the destructor gives back.
    EXPECT_FALSE(gui->minimapTarget);
    EXPECT_FALSE(gui->minimapPicture);
    EXPECT_FALSE(gui->minimapSource);
    EXPECT_FALSE(gui->minimapTargetRecord.texture);
    EXPECT_EQ(gui->tradeScrollBar, nullptr);
    EXPECT_EQ(gui->questLogScrollBar, nullptr);
    EXPECT_EQ(gui->conversationScrollBar, nullptr);
    EXPECT_TRUE(gui->newItemFlashes.empty());
}

TEST_F(FerrowsGUIObject, ScreenTextButtonsAreLookedUpOnceOnFirstUse) {
    std::vector<SinglePlayer::ScreenText> texts(1);
    texts[0].text = "Long ago...";
    EXPECT_EQ(gui->texture(GuiTexture::Forward0), nullptr);
    // Rendered twice, so the second frame must reuse the records from the first; the count of
    // exactly 1 below proves no second lookup.
    gui->renderScreenTexts(texts, 0.016f);
    gui->renderScreenTexts(texts, 0.016f);
    for (GuiTexture b : {GuiTexture::Backward0, GuiTexture::Backward1, GuiTexture::Forward0, GuiTexture::Forward1}) {
        LoadedTexture* t = gui->texture(b);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->requestedPath, kGuiTexturePaths[static_cast<size_t>(b)]);
        // Exactly 1 also shows that nothing else in this fixture holds these four paths.
        EXPECT_EQ(t->referenceCount, 1);
    }
}

TEST_F(FerrowsGUIObject, DestructionGivesBackPicturesMinimapTexturesAndScrollBars) {
    gui.reset();
    // Baseline with no GUI alive, compared again after destruction to show every reference taken
    // by construction and by lookUpScreenTextButtons comes back.
    const std::vector<int32_t> withoutGui = referencesOfTable(*view);
    gui = std::make_unique<FerrowsGUI>(view.get(), kPlayerId);
    // Takes the four screen-text button references too, so destruction has to give those back as
    // well.
    gui->lookUpScreenTextButtons();
    // A second GUI on the same records: each holds its own reference.
    auto second = std::make_unique<FerrowsGUI>(view.get(), kPlayerId);
    // Each GUI adds one reference to the same shared record: baseline plus 2 while both are alive,
    // back to plus 1 once the second is destroyed.
    EXPECT_EQ(referencesOf(*view, "gui/food.png"), withoutGui[static_cast<size_t>(GuiTexture::Food)] + 2);
    second.reset();
    EXPECT_EQ(referencesOf(*view, "gui/food.png"), withoutGui[static_cast<size_t>(GuiTexture::Food)] + 1);

    platform::TextureHandle picture, target, source;
    ASSERT_EQ(device->createTexture(8, 8, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed, picture), 0);
    ASSERT_EQ(device->createTexture(8, 8, 1, 0, platform::PixelFormat::X8R8G8B8, platform::Pool::Default, target), 0);
    ASSERT_EQ(device->createTexture(8, 8, 1, 0, platform::PixelFormat::X8R8G8B8, platform::Pool::SystemMem, source), 0);
    gui->minimapPicture = picture;
    gui->minimapTarget = target;
    gui->minimapSource = source;  // the GUI's copy of the world's stored image
    gui->minimapTargetRecord.texture = target;  // lent while the area map draws
    // Counted after the three minimap textures exist; the target also sits in minimapTargetRecord,
    // yet the expected drop on destruction is still three.
    const int before = device->textureCount();

    gui->tradeScrollBar = std::make_unique<ScrollBar>(view.get(), false, 0, 5, 0, 10, 0.1, 0.1, 0.12, 0.5, nullptr);
    gui->questLogScrollBar = std::make_unique<ScrollBar>(view.get(), false, 0, 5, 0, 10, 0.2, 0.1, 0.22, 0.5, nullptr);
    gui->conversationScrollBar =
        std::make_unique<ScrollBar>(view.get(), false, 0, 5, 0, 10, 0.3, 0.1, 0.32, 0.5, nullptr);
    // Registered with the view but not owned by the GUI: it alone should remain once the GUI is
    // gone, and the test frees it itself.
    ScrollBar* other = new ScrollBar(view.get(), false, 0, 5, 0, 10, 0.4, 0.1, 0.42, 0.5, nullptr);
    for (ScrollBar* bar : {gui->tradeScrollBar.get(), gui->questLogScrollBar.get(), gui->conversationScrollBar.get(),
                           other})
        view->addScrollBar(bar, 1);

    // Destroying the GUI should release its three textures, unregister its three bars from the
    // view and return every picture reference.
    gui.reset();
    EXPECT_EQ(device->textureCount(), before - 3);
    platform::TextureDesc desc;
    EXPECT_NE(device->getTextureDesc(source, 0, desc), 0) << "the stored copy goes with the GUI";
    EXPECT_EQ(view->scrollBars, std::vector<ScrollBar*>{other});
    EXPECT_EQ(referencesOfTable(*view), withoutGui);
    // The test owns this bar, so it unregisters it before deleting it.
    view->removeScrollBar(other);
    delete other;
    device->release(source);
}

TEST_F(FerrowsGUIObject, ConversationScrollBarRemovalIsSafeToRepeat) {
    gui->conversationScrollBar = std::make_unique<ScrollBar>(view.get(), false, 0, 5, 0, 10, 0.3, 0.1, 0.32, 0.5, nullptr);
    view->addScrollBar(gui->conversationScrollBar.get(), 1);
    // Unregisters the bar from the view and resets the owning pointer.
    gui->removeConversationScrollBar();
    EXPECT_EQ(gui->conversationScrollBar, nullptr);
    EXPECT_TRUE(view->scrollBars.empty());
    // The second call finds a null bar and must leave the view's list unchanged.
    gui->removeConversationScrollBar();
    EXPECT_TRUE(view->scrollBars.empty());
}

TEST_F(FerrowsGUIObject, EndingAConversationForgetsThePortraitAndItsScrollBar) {
    gui->portraitPath = "graphics/portraits/guard.png";
    // lookForTexture takes one reference for the portrait; endConversation should give back
    // exactly that one.
    gui->portraitTexture = view->lookForTexture(gui->portraitPath, false, "graphics/default.png");
    const int32_t held = gui->portraitTexture->referenceCount;
    LoadedTexture* portrait = gui->portraitTexture;
    gui->conversationScrollBar = std::make_unique<ScrollBar>(view.get(), false, 0, 5, 0, 10, 0.3, 0.1, 0.32, 0.5, nullptr);
    view->addScrollBar(gui->conversationScrollBar.get(), 1);
    gui->endConversation();
    EXPECT_TRUE(gui->portraitPath.empty());
    EXPECT_EQ(gui->portraitTexture, nullptr);
    EXPECT_EQ(portrait->referenceCount, held - 1);
    EXPECT_EQ(gui->conversationScrollBar, nullptr);
    EXPECT_TRUE(view->scrollBars.empty());
    gui->endConversation();  // nothing left to give back
    EXPECT_EQ(portrait->referenceCount, held - 1);
}

TEST_F(FerrowsGUIObject, AMissingPictureDrawsTheDefaultOne) {
    // Written after the GUI was made; writeContent rebuilds the file index, and the GUI has not
    // read this picture yet, so the later draw still finds it.
    writeContent("gui/healthmeter.png", testsupport::solidPng(4, 4, 200, 0, 0, 255));
    // Drawing the meters reads the food picture, which has no file in the content, so its record
    // loads the fallback path.
    gui->renderMeters();
    LoadedTexture* food = gui->texture(GuiTexture::Food);  // no file: the default picture
    ASSERT_TRUE(food->texture);
    EXPECT_NE(food->loadedPath.find("graphics/default.png"), std::string::npos) << food->loadedPath;
    LoadedTexture* globe = gui->texture(GuiTexture::HealthMeter);
    // After the queued layers are drawn inside a scene, the globe's record holds its own file, not
    // the fallback.
    device->beginScene();
    view->renderGui();
    device->endScene();
    ASSERT_TRUE(globe->texture);
    EXPECT_NE(globe->loadedPath.find("gui/healthmeter.png"), std::string::npos) << globe->loadedPath;
}

TEST_F(FerrowsGUIObject, NewItemsAreMarkedInOrderWithFoodAsMinusOne) {
    // Flashes are kept in the order marked, and -1 is accepted alongside inventory slots.
    gui->markNewItem(3);
    gui->markNewItem(-1);
    gui->markNewItem(0);
    ASSERT_EQ(gui->newItemFlashes.size(), 3u);
    EXPECT_EQ(gui->newItemFlashes[0].slot, 3);
    EXPECT_EQ(gui->newItemFlashes[1].slot, -1);
    EXPECT_EQ(gui->newItemFlashes[2].slot, 0);
    for (const NewItemFlash& flash : gui->newItemFlashes) EXPECT_FLOAT_EQ(flash.age, 0.0f);
}

TEST(FerrowsGUIWithoutView, HoldsNoPicturesAndDrawsNothing) {
    // With a null view there are no picture records and no device; each call below must return
    // without touching either.
    FerrowsGUI gui(nullptr, kPlayerId);
    EXPECT_EQ(gui.texture(GuiTexture::Food), nullptr);
    EXPECT_EQ(gui.device, nullptr);
    gui.renderMeters();
    gui.drawItemPulse(0.5f, 0.5f, 0.0f);
    // Marking still records a flash, since it needs neither view nor device.
    gui.markNewItem(2);
    EXPECT_EQ(gui.newItemFlashes.size(), 1u);
}

} // namespace
} // namespace guiobjecttest
