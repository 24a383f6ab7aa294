#include "engine/GameEngine.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "content/AssetCaches.h"
#include "content/LoadInfo.h"
#include "content/ParticleType.h"
#include "editor/Editor.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "engine/RandomGenerator.h"
#include "engine/TextCompressor.h"
#include "engine/Timer.h"
#include "frontend/CrashReports.h"
#include "frontend/FeedbackForm.h"
#include "frontend/FirstRunDialog.h"
#include "frontend/GameMenu.h"
#include "frontend/ModScreen.h"
#include "frontend/Updater.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/CrashHook.h"
#include "platform/TextEncoding.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/DebugView.h"
#include "world/MapPaths.h"
#include "world/World.h"

GameEngine* theEngine = nullptr;
int32_t crashReportActorId = -1;
int32_t pendingSaveSlot = kNoPendingSaveSlot;

namespace {

// Profiler sections of the engine.
constexpr int kSectionServerTime = 50;
constexpr int kSectionMainLoop = 52;
constexpr int kSectionServerEditor = 55;
constexpr int kSectionRender = 190;
constexpr int kSectionAnimate = 191;
constexpr int kSectionStartGame = 211;

constexpr int kKeyShift = 0x10;
constexpr int kKeyScrollLock = 145;
constexpr float kMaxFrameSeconds = 0.2f;
constexpr float kMaxScaledFrameSeconds = 0.5f;
constexpr float kNoUiScreenshotSeconds = 0.0001f;
constexpr uint32_t kIdleSleepMs = 50;

std::function<double()>& frameDeltaSource() {
    static std::function<double()> source;
    return source;
}

double readFrameDelta() {
    if (frameDeltaSource()) return frameDeltaSource()();
    return getFrameTimer().getDelta();
}

void takeScreenShot(const std::string& suffix) {
    ScreenCapture* capture = take_screen_shot();
    save_screen_shot(capture, suffix, 100);
    delete capture;
}

// The file index and the definitions again, for a start that must see edited content.
void reloadContent() {
    getModConfig().buildFileIndex();
    load_info();
}

} // namespace

void GameEngine::setFrameDeltaSourceForTests(std::function<double()> source) {
    frameDeltaSource() = std::move(source);
}

GameEngine::GameEngine(void* instance, float v) {
    version = v;
    lastMapName.clear();
    editorMapName.clear();
    theView = nullptr;
    theView = new View(instance);
    // The view's own boxes give the feedback form its turn, as every other modal loop does.
    theView->modalBoxPass = runFeedbackForm;
    seedRandom(0);
    TextCompressor::addReference();
}

GameEngine::~GameEngine() {
    GameLog& log = getGameLog();
    getProfiler().report();
    if (modScreen) {
        delete modScreen;
        modScreen = nullptr;
    }
    log.writeText("Physics frames: ").writeInt(physicsFrames).writeText(" \n");
    log.writeText("Graphics frames: ").writeInt(graphicsFrames).writeText(" \n");
    if (totalTime > 0.0) log.writeText("Average FPS: ").writeInt(getAverageFps()).writeText(" \n");
    TextCompressor::removeReference();
    platform::sleepMilliseconds(100);
    // A world still live goes first: its floor and particle node hang in the view's layers.
    if (currentWorld && currentWorld->view == theView) World::stopWorld();
    // The session's GUI and pictures are the view's: they go before it.
    getSinglePlayer().releaseView();
    // So are the particle types' pictures: a later content load would release them again.
    InfoHandler::releaseParticleTextures();
    delete theView;
    theView = nullptr;
    log.writeText("Saving options\n");
    getOptions().save();
    getOptions().closeRegistry();
    // The crash callback must not read a destroyed engine.
    if (theEngine == this) theEngine = nullptr;
    log.writeText("Game engine: Stopped\n");
    log.flush();
}

void GameEngine::run() {
    GameLog& log = getGameLog();
    for (;;) {
        if (!theView || !theView->ready) return;
        theEngine = this;
        soundPausedByEngine_ = false;
        Options& options = getOptions();
        // Once a run: the reports earlier runs left, before the launcher.
        if (!crashReportsOffered) {
            crashReportsOffered = true;
            offerCrashReports(*theView);
        }
        if (!options.askedUpdateAndModListQuestion) askFirstRunQuestions();
        if (!options.disableUpdater && getUpdater()) getUpdater()->startVersionCheck();
        if (!modScreen) modScreen = new ModScreen();
        state = kEngineModPicked;
        log.writeText("Game engine: Start game loop\n");
        timeScale = 1.0;
        getModConfig().clearModder();
        modScreen->startModListThread();
        if (ModScreenRender(modScreen)) return;

        log.writeText("Game engine: Starting mod\n");
        bool quitLoop = false;
        while (!quitLoop) runMainLoopPass(quitLoop);

        stopGame();
        clearAssetCaches();
        log.writeText("Game engine: End game loop\n");
        if (!theView->pumpMessages()) return;
        getModConfig().clearModder();
    }
}

void GameEngine::runMainLoopPass(bool& quitLoop) {
    View& view = *theView;
    if (!view.pumpMessages()) quitLoop = true;

    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionMainLoop);
    float dt = static_cast<float>(readFrameDelta());
    if (noUiScreenshotPending) {
        dt = kNoUiScreenshotSeconds;
    } else if (dt <= 0.0f) {
        profiler.endSection();
        return;
    }

    if (!view.isWindowActive()) {
        // Hold the world clock so the time away is not counted.
        if (currentWorld) currentWorld->setClock(currentWorld->getClock());
        if (!soundPausedByEngine_) {
            for (int category = 0; category < kSoundCategoryCount; ++category)
                getSoundEngine().pauseCategory(category);
            soundPausedByEngine_ = true;
        }
        platform::sleepMilliseconds(kIdleSleepMs);
        profiler.endSection();
        return;
    }
    if (view.deviceLost) {
        platform::sleepMilliseconds(kIdleSleepMs);
        profiler.endSection();
        return;
    }
    if (soundPausedByEngine_) {
        soundPausedByEngine_ = false;
        for (int category = 0; category < kSoundCategoryCount; ++category) getSoundEngine().resumeCategory(category);
    }
    if (resetProfilerRequest) {
        // The reset empties the stack, section 52 included.
        resetProfilerRequest = false;
        profiler.reset();
        return;
    }

    switch (state) {
    case kEngineTitle:
    case kEngineRunning:
        frame(dt);
        break;
    case kEngineLeaveLoop:
        quitLoop = true;
        break;
    case kEngineModPicked:
        state = kEngineLoadMod;
        view.showLoadingMessage("Loading...");
        break;
    case kEngineLoadMod:
        loadMod();
        break;
    default:
        break;
    }

    if (noUiScreenshotPending) {
        takeScreenShot("_noUI");
        noUiScreenshotPending = false;
    }
    if (view.isKeyPressed(kKeyScrollLock)) {
        takeScreenShot("");
        noUiScreenshotPending = true;
    }
    view.endInputFrame();
    profiler.endSection();
}

void GameEngine::loadMod() {
    View& view = *theView;
    ModConfig& config = getModConfig();
    const Options& options = getOptions();
    view.showLoadingMessage("Initializing mod directory...");
    config.loadModSettings();
    view.showLoadingMessage("Loading definitions...");
    load_info();
    view.lampLighting = !config.useOldLightSystemByDefault && options.fastMode;
    sceneFastMode = options.fastMode;
    view.showLoadingMessage("Initializing audio...");
    getSoundEngine().init();
    view.showLoadingMessage("Preloading sounds...");
    getSoundEngine().loadSounds();
    view.showLoadingMessage("Loading scripts...");
    getScriptDefinitions().load();
    installScriptCatalogue();
    view.showLoadingMessage("Loading...");
    enterTitleScreen();
}

namespace {

// What the editor's toolbar asked for when it returned true; the editor is deleted here.
void performEditorLeave(GameEngine& engine) {
    if (!engine.editor) return;
    switch (engine.editor->leaveRequest) {
    case EditorLeave::ToTitle:
        engine.stopGame();
        engine.enterTitleScreen();
        break;
    case EditorLeave::TestPlay: {
        // Taken before the start deletes the editor.
        const Editor::TestPlayStart start = engine.editor->testPlay;
        start_single_player_game_(&engine, start.mapFile, true, 1, start.editorMap, start.difficulty, 0, start.x,
                                  start.y);
        // The game knows the map by the editor's name rather than by the copy's: the name
        // on disk as the game's text, the name a script's travel types for the map; and the
        // map left keeps its copy as the editor's map file, which a travel to it finds.
        SinglePlayer& session = getSinglePlayer();
        session.mapName = platform::diskNameToText(start.playName);
        session.mapCopyName = mapCopyNameOf(session.mapName);
        break;
    }
    case EditorLeave::None: break;
    }
}

} // namespace

void GameEngine::frame(float dt) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionServerTime);
    totalTime += dt;
    if (dt > kMaxFrameSeconds) dt = kMaxFrameSeconds;
    if (timeScale != 1.0) {
        dt = static_cast<float>(dt * timeScale);
        if (dt > kMaxScaledFrameSeconds) dt = kMaxScaledFrameSeconds;
        timeScale = 1.0;
    }

    SinglePlayer& session = getSinglePlayer();
    if (session.areDebugKeysEnabled() && theView) {
        const bool shift = theView->isKeyDown(kKeyShift);
        if (shift && theView->isKeyDown('5')) dt *= 20.0f;
        if (shift && theView->isKeyDown('9')) platform::testCrash();
    }

    if (currentWorld) {
        session.update(dt);
        server_update_physics(&session, dt, editor);
        ++physicsFrames;
        if (currentWorld) {
            profiler.beginSection(kSectionAnimate);
            currentWorld->animateWorld(dt);
            profiler.endSection();
        }
    }
    if (editorOn) {
        if (editor) {
            profiler.beginSection(kSectionServerEditor);
            const bool leave = editor->runFrame(dt);
            profiler.endSection();
            // The editor's frame has returned: only now may the editor go.
            if (leave) performEditorLeave(*this);
        }
    } else if (singlePlayerOn) {
        profiler.beginSection(kSectionRender);
        session.render(dt);
        ++graphicsFrames;
        ++frames;
        profiler.endSection();
    }
    profiler.endSection();

    if (currentWorld && currentWorld->stopRequest) stopGame();
    DebugView::clear();
}

void start_single_player_game_(GameEngine* engine, const std::string& mapFileName, bool reload, int32_t startKind,
                               const std::string& editorMapName, int32_t a, int32_t b, double x, double y) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionStartGame);
    getGameLog().writeText("Game engine: Start single player game\n");
    engine->stopGame();

    const ModInfo& mod = getModConfig().activeMod;
    if (mod.isOwnMod || (mod.isMainMod && isDevVersion())) reloadContent();
    if (theView) theView->setCursor(0);
    engine->lastMapName = mapFileName;
    engine->editorMapName = editorMapName;

    engine->state = kEngineRunning;
    engine->singlePlayerOn = true;
    engine->editorOn = false;
    engine->frames = 0;
    engine->totalTime = 0.0;
    engine->physicsFrames = 0;
    engine->graphicsFrames = 0;

    if (reload) reloadContent();
    SinglePlayer& session = getSinglePlayer();
    session.loadHudIcons();
    startSinglePlayerGame(&session, startKind, mapFileName, 0, reload, a, 0, b, x, y);

    // Loading is not profiled and not counted as frame time.
    engine->resetProfilerRequest = true;
    getFrameTimer().getDelta();
    profiler.endSection();
}

void GameEngine::enterTitleScreen() {
    // A pending slot that cannot be loaded (its message was shown) leaves the title screen.
    const int32_t slot = pendingSaveSlot;
    pendingSaveSlot = kNoPendingSaveSlot;
    if (slot == kNoPendingSaveSlot || !LoadGame(&getSinglePlayer(), slot)) {
        start_single_player_game_(this, "menu.map", false, -1, "", 0, 0, 0.0, 0.0);
        if (getSinglePlayer().menu) getSinglePlayer().menu->page = 0;
        state = kEngineTitle;
    }
}

void GameEngine::startEditor(const std::string& mapName) {
    GameLog& log = getGameLog();
    log.writeText("Game engine: Start editor\n");
    stopGame();
    singlePlayerOn = false;
    editorOn = true;
    removeEditorLeftovers();
    reloadContent();
    startWorld(theView, true);
    editor = new Editor(this, theView, currentWorld);
    if (!mapName.empty()) {
        // The name becomes a path only through the map-name check and the content lookup.
        ModConfig& config = getModConfig();
        std::string path;
        if (mapNameToPath("maps/", mapName, path)) path = config.contentFilePath(config.resolvePath(path));
        else path.clear();
        // The map the editor had open comes back with its name only when its copy loads. A
        // refused, missing, damaged or newer copy (the last two say so in the load) leaves
        // the new empty world without a name, as a failed Load does: the next Save asks for
        // one and never writes the empty world over the modder's map.
        if (!path.empty() && loadWorld(currentWorld, path)) {
            editor->mapName = editorMapName;
        } else {
            std::error_code missing;
            if (path.empty() || !std::filesystem::is_regular_file(path, missing))
                reportError("Couldn't load file " + platform::pathToShownText(path.empty() ? mapName : path), false);
        }
        World::resetAllAnimations(currentWorld);
        editor->resetCamera();
    }
    state = kEngineRunning;
    log.writeText("Editor started\n");
}

void GameEngine::quit() {
    state = kEngineLeaveLoop;
}

void GameEngine::stopGame() {
    GameLog& log = getGameLog();
    log.writeText("Game engine: Stop client / server\n");
    if (editor) {
        Editor* old = editor;
        editor = nullptr;
        delete old;
    }
    World::stopWorld();
    log.writeText("Game engine: Stop client / server complete\n");
}

int32_t GameEngine::getAverageFps() const {
    if (totalTime <= 0.0) return 0;
    return static_cast<int32_t>(frames / totalTime);
}

std::string GameEngine::getVersionString() const {
    return versionToString(version);
}

namespace {
bool engineDebugMode = false;
} // namespace

bool isDebugMode() { return engineDebugMode; }
void setDebugMode(bool on) { engineDebugMode = on; }
