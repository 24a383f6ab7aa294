#include "singleplayer/SinglePlayer.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"

#include "content/MainMapLocation.h"
#include "content/Quest.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/StepHook.h"
#include "engine/FileHelpers.h"
#include "engine/TextHelpers.h"
#include "frontend/GameMenu.h"
#include "gui/FerrowsGUI.h"
#include "platform/Clock.h"
#include "graphics/View.h"
#include "platform/FolderHandle.h"
#include "platform/TempFiles.h"
#include "platform/UserFolders.h"
#include "singleplayer/MapCopyFolders.h"
#include "sound/MusicController.h"
#include "world/MapPaths.h"
#include "world/World.h"

// Built before the program's main entry: the view does not exist yet (loadHudIcons takes it).
SinglePlayer::SinglePlayer() {
    view = theView;
    menu = new GameMenu();
}

SinglePlayer::~SinglePlayer() {
    delete gui;
    delete menu;
}

double SinglePlayer::getPlayTime() const {
    // Unsigned 32-bit milliseconds: the difference stays right across the counter's wrap.
    const uint32_t elapsed = platform::tickCount() - playTimeClockStart;
    return playTimeStored + elapsed * 0.001;
}

View* SinglePlayer::getView() const { return view ? view : theView; }

Actor* SinglePlayer::getPlayer() const {
    return currentWorld ? currentWorld->getActor(playerId) : nullptr;
}

int32_t SinglePlayer::getPlayerId() const {
    return currentWorld && currentWorld->editorFlag ? -1 : playerId;
}

bool isPlayerActorId(int32_t actorId) {
    const int32_t playerId = getSinglePlayer().getPlayerId();
    return playerId >= 0 && actorId == playerId;
}

void SinglePlayer::loadHudIcons() {
    reportStep("SinglePlayer::loadHudIcons");
    view = theView;
    initUserFolder();
    if (menu) menu->reset(userFolder);
    mapName.clear();
    mapCopyName.clear();
    playerId = -1;
    if (view) {
        // Each picture falls back to the default one; the records live as long as the view.
        auto take = [this](const std::string& path) {
            return view->lookForTexture(path, false, "graphics/default.png");
        };
        combatModeIcon = take("gui/combatmode.png");
        for (int i = 0; i < 5; ++i) highlightIcons[i] = take("gui/highlight" + std::to_string(i) + ".png");
        for (int i = 0; i < 3; ++i) attackIcons[i] = take("gui/attack" + std::to_string(i) + ".png");
        infinityIcon = take("gui/infinity.png");
    }
    useTargetIcon = nullptr;
    if (view && view->width() > 0 && view->height() > 0) {
        hudAnchorX = 1.0 - 256.0 / view->width() * 1.1;
        hudAnchorY = 0.5 - 512.0 / view->height() * 0.5;
    }
}

SinglePlayer& getSinglePlayer() {
    static SinglePlayer session;
    return session;
}

// ---- the save folders ----

std::string userFolder;

void initUserFolder() {
    const auto documents = platform::documentsFolder();
    userFolder = documents ? *documents + "/Tallowfen/" : std::string("save/");
}

namespace singleplayerfolders {
namespace {

namespace fs = std::filesystem;

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One folder name that stays where it is joined: not empty, not "." or "..", no separator,
// no NUL byte, no drive letter.
bool isPlainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return !(name.size() >= 2 && isAsciiLetter(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// Letters, digits, "-", "_" and blanks kept, every other byte "_"; never empty.
std::string sanitisedFolderName(const std::string& name) {
    std::string safe;
    for (const unsigned char c : name) {
        const bool kept = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ';
        safe += kept ? static_cast<char>(c) : '_';
    }
    return safe.empty() ? std::string("_") : safe;
}

// The path's real components (links resolved as far as the path exists), without empty
// and "." parts; false when the path cannot be resolved.
bool realComponents(const std::string& path, std::vector<std::string>& parts) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    if (ec) return false;
    for (const fs::path& part : real)
        if (!part.empty() && part != ".") parts.push_back(part.string());
    return true;
}

} // namespace
} // namespace singleplayerfolders

std::string getUserSavePath(const std::string& path) {
    if (userFolder.empty()) initUserFolder();
    return getSavePathIn(userFolder, path);
}

std::string saveFolderNameFor(const std::string& modPart) {
    using namespace singleplayerfolders;
    return isPlainFolderName(modPart) ? modPart : sanitisedFolderName(modPart);
}

namespace singleplayerfolders {
namespace {

// An own mod whose name has letters beyond ASCII kept its saves under the name's bytes as
// typed before its save folder took the letters' UTF-8; while only that earlier folder
// stands in `baseFolder`, it stays the mod's save folder, so no save of it goes missing.
std::string ownModSaveFolderKept(const std::string& baseFolder, const std::string& folder) {
    const ModInfo& mod = getModConfig().activeMod;
    if (!mod.isOwnMod) return folder;
    const std::string earlier = saveFolderNameFor(mod.name);
    if (earlier == folder) return folder;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(baseFolder + folder, ec))) return folder;
    return fs::is_directory(fs::symlink_status(baseFolder + earlier, ec)) ? earlier : folder;
}

} // namespace
} // namespace singleplayerfolders

std::string getSavePathIn(const std::string& baseFolder, const std::string& path) {
    std::string part = getModConfig().getModSavePath("");
    if (!part.empty() && part.back() == '/') part.pop_back();
    const std::string folder = saveFolderNameFor(part);
    if (folder != part)
        getGameLog().writeText("The mod's save folder name is not a plain folder name; using ").writeText(folder).writeText(
            "\n");
    return baseFolder + singleplayerfolders::ownModSaveFolderKept(baseFolder, folder) + "/" + path;
}

bool makeSessionFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const platform::OwnFolder made = platform::makeOwnFolder(path);
    return made == platform::OwnFolder::Made || made == platform::OwnFolder::Ours;
}

bool deleteFilesInSaveFolder(const std::string& folder) {
    using namespace singleplayerfolders;
    std::string bareFolder = folder;
    while (bareFolder.size() > 1 && bareFolder.back() == '/') bareFolder.pop_back();
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(bareFolder, linkError))) {
        getGameLog().writeText("Not deleting files through a link: ").writeText(bareFolder).writeText("\n");
        return false;
    }
    if (userFolder.empty()) initUserFolder();
    std::vector<std::string> base, target;
    const bool inside = realComponents(userFolder, base) && realComponents(folder, target) &&
                        target.size() > base.size() && std::equal(base.begin(), base.end(), target.begin());
    if (!inside) {
        getGameLog().writeText("Not deleting files outside the user folder: ").writeText(folder).writeText("\n");
        return false;
    }
    const std::string slashed = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    deleteFilesInFolder(slashed);
    // The copies of maps of sub folders of "maps/" in the folder's sub folders, reached
    // without ever following a link (mapcopies).
    platform::FolderHandle opened;
    if (opened.open(slashed)) mapcopies::removeCopiesInSubFolders(opened);
    return true;
}

std::string getSaveSlotFolderName(int32_t slot) {
    switch (slot) {
    case -1: return "autosave/";
    case -2: return "quicksave/";
    case -3: return "timedsave/";
    default: return "slot" + std::to_string(slot) + "/";
    }
}

std::string getSaveSlotFolder(int32_t slot) { return getUserSavePath(getSaveSlotFolderName(slot)); }

void SinglePlayer::beginTargetSelection(int32_t requester, const std::string& prompt) {
    targetSelectionRequester = requester;
    targetSelectionPrompt = prompt + " (right click to cancel)";
    selectedTargetId = -1;
    targetSelectionState = TargetSelectionWaiting;
}

Actor* SinglePlayer::getSelectedTarget() const {
    return currentWorld ? currentWorld->getActor(selectedTargetId) : nullptr;
}

void SinglePlayer::clearUseTarget() {
    if (useTargetId >= 0) targetChanged = 1;
    useTargetId = -1;
}

// ---- used by script actions 0-63 ----

// ---- used by script actions 192-254: the screen fade, music ----

// Music: a script's track and fade-out go to the music controller.
void SinglePlayer::playMusicTrack(const std::string& name, bool flag) {
    overrideMusic = name;
    overrideMusicFlag = flag;
    getMusicController().playTrack(name, flag);
}

void SinglePlayer::fadeOutMusic() { getMusicController().fadeOut(); }

// ---- used by script actions 128-191 ----


void SinglePlayer::releaseView() {
    delete gui;
    gui = nullptr;
    if (menu) menu->releaseViewResources();
    view = nullptr;
    combatModeIcon = nullptr;
    useTargetIcon = nullptr;
    infinityIcon = nullptr;
    for (LoadedTexture*& icon : highlightIcons) icon = nullptr;
    for (LoadedTexture*& icon : attackIcons) icon = nullptr;
    for (StatusEffect& effect : statusEffects) effect.icon = nullptr;
}

void SinglePlayer::setPlayer(Actor* actor) {
    playerId = actor ? actor->id : -1;
}
