#include "frontend/ModScreen.h"

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/StandInCalls.h"

namespace {

std::function<bool(ModScreen&)>& renderOverride() {
    static std::function<bool(ModScreen&)> render;
    return render;
}

} // namespace

ModInstaller::~ModInstaller() {
    join();
}

void ModInstaller::run() {
    std::lock_guard<std::mutex> guard(lock);
    queue.clear();
}

LikeThread::~LikeThread() {
    join();
}

ModScreen::ModScreen() {
    const Options& options = getOptions();
    auto mainMod = std::make_unique<ModInfo>();
    mainMod->isMainMod = true;
    mainMod->isInstalled = true;
    mainMod->name = "mainmod";
    mainMod->folder = getModConfig().exeFolder + "/mainmod";
    mods.push_back(std::move(mainMod));
    if (options.modsEnabled) modListThread = new ModListLoad(modListMutex);
    installer = new ModInstaller();
    likeThread = new LikeThread();
    startPage = options.showModsInMainMenu ? 1 : 0;
    noteStandInCall("ModScreen::ModScreen");
}

ModScreen::~ModScreen() {
    if (modListThread) {
        {
            std::lock_guard<std::mutex> lock(modListMutex);
            modListThread->setStopFlag();
        }
        modListThread->join();
        delete modListThread;
        modListThread = nullptr;
    }
    if (installer) {
        {
            std::lock_guard<std::mutex> lock(installer->lock);
            installer->stop = true;
        }
        installer->join();
        delete installer;
        installer = nullptr;
    }
    if (likeThread) {
        likeThread->join();
        delete likeThread;
        likeThread = nullptr;
    }
    mods.clear();
    news.clear();
    noteStandInCall("ModScreen::~ModScreen");
}

void ModScreen::startModListThread() {
    if (!modListThread) return;
    getGameLog().writeText("Game engine: Start mod list thread\n");
    noteStandInCall("ModScreen::startModListThread");
    // An earlier run still under way is stopped (its transfer cancelled) and joined after
    // the lock is released: the new run merges and fetches everything again.
    {
        std::lock_guard<std::mutex> lock(modListMutex);
        modListThread->setStopFlag();
    }
    modListThread->join();
    modListThread->setLists(&mods, &news);
    {
        std::lock_guard<std::mutex> lock(modListMutex);
        modListThread->stop = false;
    }
    modListThread->start();
}

bool ModScreenRender(ModScreen* launcher) {
    ++launcher->renders;
    noteStandInCall("ModScreenRender");
    if (renderOverride()) return renderOverride()(*launcher);
    Options& options = getOptions();
    if (options.lastPlayedMod != -1) options.lastPlayedMod = -1;
    if (launcher->renders > 1) return true;
    getModConfig().initializeMod(*launcher->mods[0]);
    return false;
}

void setModScreenRenderForTests(std::function<bool(ModScreen&)> render) {
    renderOverride() = std::move(render);
}
