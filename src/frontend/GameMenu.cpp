// The title and pause menu's frame and its own pages.
//
// renderGameMenu is immediate mode: each call draws the menu into the view's GUI list and
// answers this frame's clicks and keys, and everything it remembers lives in the GameMenu
// record. A frame first does the part every page shares (the clock, the draw layer, the
// cursor, the title world's overlays, the black veil and the two logos), then the page.
// The title page (0), the new-game road (1, 3, 4, 5), the pause page (6) and the refusal
// of the editor (15) are here; the slot pages and the option pages are their own files.
//
// Layout is in scaled pixels (pixels times the view's font scale, as fractions of the
// screen), from the menu column: its left edge 50 scaled pixels left of the centre, its
// first row 100 above it. Main rows are 40 apart.
//
// A page that reacts to Esc or Enter clears the key before it changes the page, so one
// press cannot act twice; only the title page leaves on Esc without clearing it. A page
// that changes the page (or ends the game it runs in) draws nothing more in that frame.
//
// The menu writes only into the mod's folder for one thing: before the editor starts, a
// probe file is made (exclusively) and removed again to learn whether the folder can be
// written. Main thread only.
#include "frontend/GameMenu.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/ProgramStart.h"
#include "engine/StepHook.h"
#include "frontend/FeedbackForm.h"
#include "frontend/FrontendPalette.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace gamemenu {
namespace {

using frontendpalette::kCaptionGrey;
using frontendpalette::kGoOnHover;
using frontendpalette::kMenuText;
using frontendpalette::kWhite;

constexpr uint32_t kNameBoxText = 0xFF000000u;
constexpr const char* kClickSound = "click2";

constexpr double kVeilSpeed = 350.0; // opacity per second
constexpr double kVeilMax = 160.0;

constexpr const char* kEditorRefusedText =
    "The editor cannot be started because you cannot write to the mod directory.";

// Scaled pixels as screen fractions, and the menu column.
struct Layout {
    float w = 1.0f, h = 1.0f, scale = 1.0f;
    float dx(float pixels) const { return pixels * scale / w; }
    float dy(float pixels) const { return pixels * scale / h; }
    float columnX() const { return 0.5f - dx(50.0f); }
    float firstRowY() const { return 0.5f - dy(100.0f); }
};

Layout layoutOf(const View& view) {
    Layout l;
    l.w = static_cast<float>(std::max(view.width(), 1));
    l.h = static_cast<float>(std::max(view.height(), 1));
    l.scale = view.getFontScale();
    return l;
}

bool mainButton(View& view, const Layout& l, float y, const std::string& label) {
    const float x = l.columnX();
    return view.menuButton(x, y, x + l.dx(100.0f), y + l.dy(30.0f), label, kDisplayFont, kMenuText, kWhite,
                           kClickSound, "");
}

// "Back" at the first row of the page.
bool backButton(View& view, const Layout& l) {
    const float x = l.columnX(), y = l.firstRowY();
    return view.menuButton(x, y, x + l.dx(100.0f), y + l.dy(20.0f), "Back", kDisplayFont, kMenuText, kWhite,
                           kClickSound, "");
}

// "Continue" and "Create Character" of the new-game road.
bool goOnButton(View& view, const Layout& l, float y, const std::string& label) {
    const float x = l.columnX();
    return view.menuButton(x, y, x + l.dx(100.0f), y + l.dy(30.0f), label, kDisplayFont, kWhite, kGoOnHover,
                           kClickSound, "");
}

// The back button or Esc; Esc is cleared so it cannot act again in this frame.
bool goesBack(View& view, const Layout& l) {
    const bool clicked = backButton(view, l);
    if (view.isKeyPressed(keys::kEscape)) {
        view.clearKey(keys::kEscape);
        return true;
    }
    return clicked;
}

// Whether the folder (ending in "/") can be written: a probe file of a random name is
// created exclusively (never an existing file, never through a link) and removed again.
bool canWriteFolder(const std::string& folder) {
    static const char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string name = ".write_probe_";
    for (int i = 0; i < 4; ++i) {
        uint32_t bits = device();
        for (int j = 0; j < 8; ++j, bits >>= 4) name += kHex[bits & 0xFu];
    }
    const std::string path = folder + name;
    std::FILE* probe = std::fopen(path.c_str(), "wx");
    if (!probe) return false;
    const bool written = std::fputc('x', probe) != EOF;
    const bool closed = std::fclose(probe) == 0;
    const bool removed = std::remove(path.c_str()) == 0;
    return written && closed && removed;
}

// The folder the editor writes into: "mainmod/" for the main content, else the mod's own.
std::string editorFolder() {
    const ModConfig& config = getModConfig();
    return config.activeMod.isMainMod ? getMainModPath("") : config.getModFilePath("");
}

int32_t skillPointsOf(int32_t difficulty) {
    const ModConfig& config = getModConfig();
    switch (difficulty) {
    case -1: return config.easySkillPoints;
    case 0: return config.normalSkillPoints;
    case 1: return config.hardSkillPoints;
    default: return config.impossibleSkillPoints;
    }
}

void resumeGameSounds() {
    SoundEngine& sound = getSoundEngine();
    for (int category = 0; category < 3; ++category) sound.resumeCategory(category);
}

// ---- the common part ----

void updateVeil(GameMenu& menu, View& view, float seconds) {
    if (menu.page == TitleMain) {
        if (menu.veilOpacity > 0.0) menu.veilOpacity = std::max(0.0, menu.veilOpacity - kVeilSpeed * seconds);
    } else if (menu.veilOpacity < kVeilMax) {
        menu.veilOpacity = std::min(kVeilMax, menu.veilOpacity + kVeilSpeed * seconds);
    }
    if (!(menu.veilOpacity > 0.0)) return;
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(menu.veilOpacity, 0.0, 255.0));
    view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, alpha << 24);
}

void drawLogos(GameMenu& menu, View& view, const Layout& l) {
    if (!menu.modLogo) menu.modLogo = view.lookForTexture("gui/logo.png", false, "");
    if (!menu.makerLogo) menu.makerLogo = view.lookForTexture("ui/quillwork3.png", true, "");
    view.drawImage(0.5f, 0.5f - l.dy(214.0f), menu.modLogo, true, l.scale, 0.0f);
    view.drawImage(l.dx(10.0f), 1.0f - l.dy(105.0f), menu.makerLogo, false, l.scale, 0.0f);
}

// ---- the pages ----

// The rows the title and pause pages share: "Load Game", "Options", "Send Feedback"; y
// moves past them. True when a button left the page.
bool loadOptionsAndFeedback(GameMenu& menu, View& view, const Layout& l, float& y, float row) {
    if (mainButton(view, l, y, "Load Game")) {
        menu.refreshSaveSlotCaptions();
        menu.page = LoadSlots;
        return true;
    }
    y += row;
    if (mainButton(view, l, y, "Options")) {
        menu.page = OptionsPage;
        return true;
    }
    y += row;
    if (mainButton(view, l, y, "Send Feedback")) openFeedbackForm("", true);
    y += row;
    return false;
}

void titlePage(GameMenu& menu, View& view, const Layout& l) {
    menu.inGame = false;
    const ModConfig& config = getModConfig();
    float y = l.firstRowY();
    const float row = l.dy(40.0f);
    if (mainButton(view, l, y, "New Game")) {
        menu.page = NewGameName;
        menu.difficulty = 0;
        menu.nameInput.clear();
        menu.playerName.clear();
        menu.nameBoxText.clear();
        return;
    }
    y += row;
    if (config.saveSlot >= 0) {
        if (mainButton(view, l, y, "Continue Game")) {
            menu.chosenSlot = config.saveSlot;
            menu.page = LoadLoading;
            return;
        }
        y += row;
    }
    if (loadOptionsAndFeedback(menu, view, l, y, row)) return;
    if (!config.activeMod.isMainMod || isDevVersion()) {
        if (mainButton(view, l, y, "Editor")) {
            if (!canWriteFolder(editorFolder())) {
                menu.page = EditorRefused;
            } else if (theEngine) {
                theEngine->startEditor("");
            }
            return;
        }
        y += row;
    }
    // Esc stays set: the title leaves with it.
    if (mainButton(view, l, y, "Exit") || view.isKeyPressed(keys::kEscape)) {
        if (theEngine) theEngine->quit();
    }
}

void namePage(GameMenu& menu, View& view, const Layout& l) {
    if (goesBack(view, l)) {
        menu.page = TitleMain;
        return;
    }
    float y = l.firstRowY() + l.dy(40.0f);
    view.drawText(0.5f, y, getModConfig().nameDescription, kDisplayFont, true, false, kCaptionGrey, 0);
    y += l.dy(40.0f);
    const std::string before = menu.nameInput;
    // 30 scaled pixels high, or the typed line's height and the box's own edges where the
    // font is taller; the button below keeps its 10 pixels under the box.
    const float boxHeight = std::max(l.dy(30.0f), view.getFontHeight(kDisplayFont) + 4.0f / static_cast<float>(
                                                                                           std::max(1, view.height())));
    const bool committed = view.textEdit(menu.nameInput, nullptr, 0.5f - l.dx(100.0f), y, 0.5f + l.dx(100.0f),
                                         y + boxHeight, menu.nameBoxText, kNameBoxText, true, true, kDisplayFont, 0);
    if (committed) menu.nameBoxText = menu.nameInput;
    if (committed || menu.nameInput != before) menu.playerName = menu.nameInput;
    if (menu.nameInput.empty()) return;
    y += std::max(l.dy(40.0f), boxHeight + l.dy(10.0f));
    const bool enter = view.isKeyPressed(keys::kEnter);
    if (goOnButton(view, l, y, "Continue") || enter) {
        if (enter) view.clearKey(keys::kEnter);
        menu.playerName = menu.nameInput;
        menu.page = NewGameDifficulty;
    }
}

void difficultyPage(GameMenu& menu, View& view, const Layout& l) {
    if (goesBack(view, l)) {
        menu.page = NewGameName;
        menu.nameBoxText = menu.nameInput;
        return;
    }
    float y = l.firstRowY() + l.dy(40.0f);
    menu.drawDifficultyChooser(false, l.columnX(), y);
    // Every frame of this page starts the distribution anew.
    menu.attributes.fill(1);
    menu.pointsLeft = skillPointsOf(menu.difficulty);
    if (menu.pointsLeft > 0) {
        if (goOnButton(view, l, y, "Continue")) menu.page = NewGameAttributes;
    } else if (goOnButton(view, l, y, "Create Character")) {
        menu.page = NewGameLoading;
    }
}

void loadingPage(GameMenu& menu, View& view) {
    view.drawText(0.5f, 0.5f, "Loading...", kDisplayFont, true, true, kWhite, 0);
    view.clearTextLines();
    menu.page = NewGameStart;
}

// Starts the new game: "tempsave/" emptied first (no copies of maps or a player file from
// an earlier game), then the mod's start map with a player character, who takes the name
// and the attributes.
void startPage(GameMenu& menu) {
    // Copies, before the start resets the menu.
    const std::string name = menu.playerName;
    const std::array<int32_t, 5> attributes = menu.attributes;
    const int32_t difficulty = menu.difficulty;
    deleteFilesInSaveFolder(getUserSavePath("tempsave/"));
    const std::string map = getModConfig().startMap + ".map";
    if (theEngine) start_single_player_game_(theEngine, map, false, 1, "", difficulty, 0, 0.0, 0.0);
    getSinglePlayer().initNewCharacter(attributes, name);
    menu.inGame = true;
}

void pausePage(GameMenu& menu, View& view, const Layout& l) {
    menu.inGame = true;
    SinglePlayer& session = getSinglePlayer();
    float y = l.firstRowY();
    const float row = l.dy(40.0f);
    if (mainButton(view, l, y, "Continue")) {
        session.menuOpen = 0;
        resumeGameSounds();
        return;
    }
    y += row;
    if (session.canSave() && !session.isInConversation()) {
        if (mainButton(view, l, y, "Save Game")) {
            menu.refreshSaveSlotCaptions();
            menu.page = SaveSlots;
            return;
        }
        y += row;
    }
    if (loadOptionsAndFeedback(menu, view, l, y, row)) return;
    if (session.wasStartedFromEditor()) {
        if (mainButton(view, l, y, "Return to Editor")) session.returnToEditorPending = 1;
    } else if (mainButton(view, l, y, "Quit Game")) {
        returnToTitleScreen(&menu);
    }
}

void editorRefusedPage(GameMenu& menu, View& view, const Layout& l) {
    if (goesBack(view, l)) {
        menu.page = TitleMain;
        return;
    }
    // Wrapped inside the window: the line is wider than a window of 1280 px.
    const float top = l.firstRowY() + l.dy(40.0f);
    view.drawTextBox(0.1f, top, 0.9f, top + view.getTextHeight(kEditorRefusedText, kDisplayFont, 0.8f), kEditorRefusedText,
                     kDisplayFont, kMenuText);
}

} // namespace
} // namespace gamemenu

GameMenu::GameMenu() = default;

// The logos' records belong to the view, which may be gone by now (the menu lives with the
// session to the program's end): they are not touched here. releaseViewResources lets them
// go while the view still stands.
GameMenu::~GameMenu() { releaseOptionSliders(); }

void GameMenu::reset(const std::string& saveBaseFolderText) {
    if (modLogo) modLogo->release();
    modLogo = nullptr;
    page = TitleMain;
    saveBaseFolder = saveBaseFolderText;
}

void GameMenu::releaseViewResources() {
    releaseOptionSliders();
    if (modLogo) modLogo->release();
    if (makerLogo) makerLogo->release();
    modLogo = nullptr;
    makerLogo = nullptr;
}

void renderGameMenu(GameMenu* menu, float frameSeconds) {
    using namespace gamemenu;
    if (!menu) return;
    reportStepWith([&] { return "renderGameMenu " + std::to_string(menu->page); });
    View* view = getSinglePlayer().getView();
    if (!view) return;
    GameMenu& m = *menu;
    m.clock += frameSeconds;
    if (m.page != TitleMain) view->drawLayer = 1;
    view->setCursor(0);
    const Layout l = layoutOf(*view);

    if (m.page != NewGameStart && m.page != LoadStart) {
        if (!m.inGame && currentWorld) currentWorld->drawActorOverlays(frameSeconds);
        updateVeil(m, *view, frameSeconds);
        if (!m.inGame) drawLogos(m, *view, l);
    }

    switch (m.page) {
    case TitleMain: titlePage(m, *view, l); break;
    case NewGameName: namePage(m, *view, l); break;
    case NewGameAttributes: renderAttributesPage(m); break;
    case NewGameDifficulty: difficultyPage(m, *view, l); break;
    case NewGameLoading: loadingPage(m, *view); break;
    case NewGameStart: startPage(m); break;
    case PauseMain: pausePage(m, *view, l); break;
    case SaveSlots:
    case SaveShowSaving:
    case SaveRun:
    case SaveDone: renderSaveSlotPage(m); break;
    case LoadSlots:
    case LoadLoading:
    case LoadStart: renderLoadSlotPage(m); break;
    case OptionsPage: renderOptionsPage(m); break;
    case EditorRefused: editorRefusedPage(m, *view, l); break;
    case KeyBindingsPage: renderKeyBindingsPage(m); break;
    default: break;
    }
}

void returnToTitleScreen(GameMenu* menu) {
    getSinglePlayer().endGame();
    if (currentWorld) currentWorld->scheduleStop();
    if (theEngine) theEngine->enterTitleScreen();
    if (menu) {
        menu->page = TitleMain;
        menu->inGame = false;
    }
}
