/*
 * Sets up and tears down the launcher's state: the main content's record at mods[0], the
 * installer, the like thread, the picture cache, and the mod-list worker when mods are enabled.
 * The mod-list worker is made here but started only by startModListThread or enableMods, which
 * also give it the lists. Teardown joins every worker before the lists are cleared, since the
 * installer's queue and the mod-list worker refer to the records.
 */
#include "frontend/ModScreen.h"

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/StepHook.h"
#include "frontend/ModPictures.h"
#include "frontend/OwnMods.h"

namespace launcherrecords {
namespace {

constexpr const char* kMainContentDescription =
    "Wade into the fen country of Tallowfen, where lantern light, old debts and bog hounds wait in the reeds.";

} // namespace
} // namespace launcherrecords

ModScreen::ModScreen() {
    Options& options = getOptions();
    // The like thread is made here but not started in this constructor.
    likeThread = new LikeThread();
    page = kLauncherMainGame;
    if (options.modsEnabled) {
        modListThread = new ModListLoad(modListMutex);
        if (options.showModsInMainMenu) page = kLauncherAllMods;
    }
    installer = new ModInstaller(&modListMutex);
    pictures = std::make_unique<ModPictureCache>();
    programFolder = getModConfig().exeFolder;
    auto mainMod = std::make_unique<ModInfo>();
    mainMod->isMainMod = true;
    mainMod->isInstalled = true;
    // With no engine, the main content's version is 0.
    mainMod->version = theEngine ? theEngine->version : 0.0f;
    mainMod->id = 0;
    mainMod->folder = programFolder + "mainmod";
    mainMod->picturePath = programFolder + "mainmod/logo.jpg";
    mainMod->name = "Tallowfen";
    mainMod->description = launcherrecords::kMainContentDescription;
    mainMod->modder = "Quillwork";
    mods.push_back(std::move(mainMod));
    installer->start();
    // Own mods always count as installed; an existing folder gets its installed file.
    for (ModInfo& own : options.ownMods) {
        own.isInstalled = true;
        ensureInstalledFile(own);
    }
}

void ModScreen::enableMods() {
    Options& options = getOptions();
    options.modsEnabled = true;
    options.showModsInMainMenu = true;
    // An existing worker is left as it is; only the options change.
    if (modListThread) return;
    modListThread = new ModListLoad(modListMutex);
    modListThread->setLists(&mods, &news);
    getGameLog().writeText("Game engine: Start mod list thread\n");
    modListThread->start();
}

ModScreen::~ModScreen() {
    if (modListThread) {
        {
            std::lock_guard<std::mutex> lock(modListMutex);
            modListThread->setStopFlag();
        }
        // The join comes after the lock is released, and the worker's last log lines are written
        // before it is deleted.
        modListThread->join();
        writeWorkerLog();
        delete modListThread;
        modListThread = nullptr;
    }
    if (installer) {
        installer->setStopFlag(); // under its lock; also cancels a running download
        installer->join();
        delete installer;
        installer = nullptr;
    }
    if (likeThread) {
        likeThread->cancelled = true;
        likeThread->join();
        delete likeThread;
        likeThread = nullptr;
    }
    // The cache's destructor joins its decoder; the lists are cleared only after all workers are
    // joined.
    pictures.reset();
    mods.clear();
    news.clear();
    reportStep("ModScreen::~ModScreen");
}

void ModScreen::writeWorkerLog() {
    if (!modListThread) return;
    const std::string text = modListThread->takeLogText();
    // Empty text writes nothing to the log.
    if (!text.empty()) getGameLog().writeText(text);
}

void ModScreen::startModListThread() {
    if (!modListThread) return;
    getGameLog().writeText("Game engine: Start mod list thread\n");
    reportStep("ModScreen::startModListThread");
    // An earlier run still under way is stopped (its transfer cancelled) and joined after
    // the lock is released: the new run merges and fetches everything again.
    {
        std::lock_guard<std::mutex> lock(modListMutex);
        modListThread->setStopFlag();
    }
    modListThread->join();
    writeWorkerLog();
    modListThread->setLists(&mods, &news);
    {
        std::lock_guard<std::mutex> lock(modListMutex);
        // stop is cleared under the lock it was set under, after the join, so the new run does not
        // see the old stop request.
        modListThread->stop = false;
    }
    modListThread->start();
}
