#include "graphics/KeyCodes.h"
#include "graphics/PendingInput.h"
#include "graphics/View.h"
#include "engine/PlayDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "content/ObjectCache.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/StepHook.h"
#include "platform/MessageBox.h"
#include "engine/CursorImage.h"
#include "graphics/LoadedTexture.h"
#include "engine/ModConfig.h"
#include "singleplayer/SinglePlayer.h"
#include "platform/Clock.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/gl/Cursor.h"
#include "platform/gl/GlRenderDevice.h"
#include "platform/gl/GlWindow.h"

View* theView = nullptr;
bool sceneFastMode = true;

namespace {

using keys::kEscape;
using keys::kControl;
using keys::kAlt;
constexpr int kNoCursor = 16;

constexpr const char* kNoOpenGl =
    "OpenGL 3.3 could not be started. Updating your graphics drivers may fix the problem.";
constexpr const char* kCardReserved =
    "Tallowfen cannot start because another program is reserving the graphics card. Please close the other "
    "program, and retry.";
constexpr const char* kWindowedRetry =
    "There was an error initializing the graphics hardware. We're going to try one more time in windowed mode.";
constexpr const char* kDriversBox =
    "There was an error initializing the graphics hardware. Please make sure your graphics drivers are up to date.\n";

// The cursor table by index; every file lies in the program's folder.
constexpr const char* kCursorFiles[16] = {
    "ui/mouse_0.cur", "ui/mouse_1.cur", "ui/mouse_2.cur", "ui/mouse_3.cur",
    "ui/mouse_4.cur", "ui/mouse_5.cur", "ui/mouse_6.cur", "ui/mouse_target.cur",
    "ui/mouse_8.cur", "ui/mouse_pick.cur", "ui/mouse_10.cur", "ui/mouse_talk.cur",
    "ui/mouse_target_blocked.cur", "ui/mouse_pick_blocked.cur", "ui/mouse_walk.cur", "ui/mouse_attack.cur",
};

// A small file of the program's folder as bytes; empty when the program's folder is not
// known (never the working folder) or the file is missing or too large.
std::vector<uint8_t> readProgramFile(const std::string& path) {
    constexpr std::streamoff kMaxBytes = 4 * 1024 * 1024;
    const std::string& folder = getModConfig().exeFolder;
    if (folder.empty()) return {};
    std::ifstream file(getModConfig().getExePath(path), std::ios::binary | std::ios::ate);
    if (!file) return {};
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxBytes) return {};
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

// A pressed-mouse-button entry in the key table.
int buttonKey(int button) { return button == 1 ? 1 : button == 2 ? 2 : 4; }

std::optional<ScriptedView>& scriptedViewSetting() {
    static std::optional<ScriptedView> setting;
    return setting;
}

bool viewDeviceLost() {
    return theView && theView->deviceLost;
}

} // namespace

void useScriptedViewForTests(std::optional<ScriptedView> script) {
    scriptedViewSetting() = std::move(script);
}

View::View(void* instance) {
    (void)instance;
    script_ = scriptedViewSetting();
    buildCoverageTables();
    makeSceneGraph();
    start();
    if (!ready) return;
    errorhooks::setDeviceLostQuery(&viewDeviceLost);
    errorhooks::setErrorBoxHandler(&view_showReportedError);
}

void View::errorBox(const std::string& text) {
    if (script_ && script_->onMessageBox) {
        script_->onMessageBox("Error", text, true);
        return;
    }
    platform::showMessageBox("Error", text);
}

void View::start() {
    GameLog& log = getGameLog();
    log.writeText("Graphics: Initialize\n");
    windowed = getOptions().windowed;
    const bool fullscreenWindowed = getOptions().fullscreenWindowed;
    platform::DisplayInfo display;
    std::string videoError;
    const bool video = findDisplay(display, videoError);
    if (video) logDisplay(display);
    if (display.horizontalDpi > 120.0f) {
        dpiAcceptable = false;
        windowed = true;
    }
    log.writeText(windowed ? "Graphics: Start windowed\n" : "Graphics: Start full screen\n");
    log.writeText("Graphics: Creating window\n");
    windowTitle = "Tallowfen";

    log.writeText("Graphics: Direct3DCreate9\n");
    platform::WindowPlacement placement;
    if (!video) {
        log.writeText("Graphics: No graphics system: ").writeText(videoError).writeText("\n");
        placeWindow(display, windowed, fullscreenWindowed, placement);
        errorBox(kNoOpenGl);
        return;
    }
    if (placeWindow(display, windowed, fullscreenWindowed, placement))
        log.writeText("Graphics: The display lists no full-screen mode; full screen at the desktop's size\n");
    if (!createDeviceWithFallbacks(display, fullscreenWindowed, placement)) return;
    prepareDevice();
    loadStartingResources();
    ready = true;
    log.writeText("Graphics: Started successfully\n");
}

// The display: the scripted one, or the graphics system is started here and its primary
// display read (that it is missing is told where the device would be made). Only a mode
// with both sides counts: a display the window system could not reach lists a single
// 0 x 0 one. Whether the graphics system started.
bool View::findDisplay(platform::DisplayInfo& display, std::string& videoError) {
    bool video = true;
    if (script_) {
        video = !script_->failToStart;
        if (!video) videoError = "the scripted display does not start";
        display.width = script_->screenWidth;
        display.height = script_->screenHeight;
        display.usableX = script_->usableX;
        display.usableY = script_->usableY;
        display.usableWidth = script_->usableWidth > 0 ? script_->usableWidth : display.width;
        display.usableHeight = script_->usableHeight > 0 ? script_->usableHeight : display.height;
        display.horizontalDpi = script_->dpi;
        display.modes = script_->displayModes;
    } else {
        video = platform::startVideo(videoError);
        videoStarted_ = video;
        if (video) display = platform::primaryDisplay();
        if (display.width <= 0 || display.height <= 0) {
            display.width = 1280;
            display.height = 720;
        }
    }
    display.modes.erase(std::remove_if(display.modes.begin(), display.modes.end(),
                                       [](const platform::DisplayMode& m) { return m.width <= 0 || m.height <= 0; }),
                        display.modes.end());
    desktopWidth = display.width;
    desktopHeight = display.height;
    displayModes = display.modes;
    return video;
}

// "Graphics: Display <w> x <h> (<driver>), full-screen modes: <n>".
void View::logDisplay(const platform::DisplayInfo& display) {
    GameLog& log = getGameLog();
    log.writeText("Graphics: Display ")
        .writeText(std::to_string(display.width))
        .writeText(" x ")
        .writeText(std::to_string(display.height));
    const std::string driver = script_ ? std::string() : platform::videoDriverName();
    if (!driver.empty()) log.writeText(" (").writeText(driver).writeText(")");
    log.writeText(", full-screen modes: ").writeText(std::to_string(display.modes.size())).writeText("\n");
}

namespace {

// The display mode nearest to the asked size by summed difference; the first of equals.
void nearestDisplayMode(const std::vector<platform::DisplayMode>& modes, int& width, int& height) {
    const auto distance = [&](const platform::DisplayMode& m) {
        return std::abs(m.width - width) + std::abs(m.height - height);
    };
    const auto nearest = std::min_element(modes.begin(), modes.end(), [&](const auto& a, const auto& b) {
        return distance(a) < distance(b);
    });
    if (nearest == modes.end()) return;
    width = nearest->width;
    height = nearest->height;
}

} // namespace

// Where the window goes and the back buffer's size, for a windowed or a full-screen start;
// the windowed retry places its window exactly as a windowed start does. True for full
// screen without a listed mode (then at the desktop's size).
bool View::placeWindow(const platform::DisplayInfo& display, bool asWindowed, bool fullscreenWindowed,
                       platform::WindowPlacement& placement) {
    const Options& options = getOptions();
    bool atDesktopSize = false;
    const int requestedWidth = options.screenWidth > 0 ? options.screenWidth : display.width;
    const int requestedHeight = options.screenHeight > 0 ? options.screenHeight : display.height;
    width_ = std::min(requestedWidth, display.width);
    height_ = std::min(requestedHeight, display.height);
    placement = platform::WindowPlacement{};
    if (!asWindowed) {
        placement.style = platform::WindowStyle::FullScreen;
        atDesktopSize = display.modes.empty();
        if (atDesktopSize) {
            // No mode to switch to: full screen at the desktop's size.
            width_ = display.width;
            height_ = display.height;
        } else {
            nearestDisplayMode(display.modes, width_, height_);
        }
        placement.width = width_;
        placement.height = height_;
    } else if (fullscreenWindowed) {
        placement.style = platform::WindowStyle::Borderless;
        placement.x = display.usableX;
        placement.y = display.usableY;
        placement.width = display.usableWidth;
        placement.height = display.usableHeight;
        width_ = placement.width;
        height_ = placement.height;
    } else {
        placement.style = platform::WindowStyle::Windowed;
        placement.width = width_;
        placement.height = height_;
        placement.x = std::max(0, (display.width - width_) / 2);
        placement.y = std::max(0, (display.height - height_) / 2);
    }
    presentParameters = platform::PresentParameters{};
    presentParameters.backBufferWidth = width_;
    presentParameters.backBufferHeight = height_;
    presentParameters.backBufferFormat = asWindowed ? platform::PixelFormat::Unknown : platform::PixelFormat::X8R8G8B8;
    presentParameters.windowed = asWindowed;
    presentParameters.vsync = options.vsync;
    presentParameters.depthFormat = platform::PixelFormat::D24S8;
    return atDesktopSize;
}

// One attempt at the device (the first is 1). Every attempt starts clean, as a fresh start
// does: the last attempt's device, context and window are gone before the next are made.
// The device's answer, and its reason when it refused.
int32_t View::makeDevice(int attempt, const platform::WindowPlacement& placement, std::string& reason) {
    device = nullptr;
    ownedDevice_.reset();
    if (script_) {
        auto fake = std::make_unique<platform::RecordingRenderDevice>();
        if (script_->prepareDevice) script_->prepareDevice(*fake, attempt);
        ownedDevice_ = std::move(fake);
    } else {
        if (window_) window_->destroy();
        window_.reset();
        auto window = std::make_unique<platform::GlWindow>();
        if (!window->create(windowTitle, placement, getOptions().vsync, reason)) return platform::D3DERR_NOTAVAILABLE;
        window_ = std::move(window);
        ownedDevice_ = std::make_unique<platform::GlRenderDevice>(*window_);
    }
    const int32_t r = ownedDevice_->create(presentParameters);
    if (r != platform::D3D_OK) reason = ownedDevice_->createFailureReason();
    return r;
}

// Each refusal is logged once, with its reason and what was asked for.
void View::logDeviceRefusal(int32_t result, const std::string& reason) {
    GameLog& log = getGameLog();
    log.writeText("Graphics: Failed to create device\n");
    log.writeText("Graphics: ")
        .writeText(platform::directXErrorName(result))
        .writeText(": ")
        .writeText(reason.empty() ? std::string("no reason given") : reason)
        .writeText("; asked for ")
        .writeText(platform::describePresentParameters(presentParameters))
        .writeText("\n");
}

// The box that asks the player to bring the graphics drivers up to date.
void View::showDriversBox(int32_t result) {
    errorBox(std::string(kDriversBox) + "(DX) " + platform::directXErrorName(result) + " - " +
             platform::directXErrorDescription(result));
}

// The device, with its fall-backs: a new device that comes lost is reset; a full-screen
// start that fails tries once more windowed (and the options keep windowed). False when
// there is no device (the player was told).
bool View::createDeviceWithFallbacks(const platform::DisplayInfo& display, bool fullscreenWindowed,
                                     platform::WindowPlacement& placement) {
    GameLog& log = getGameLog();
    log.writeText("Graphics: Create device\n");
    std::string reason;
    int32_t result = makeDevice(1, placement, reason);
    if (result == platform::D3D_OK) return true;
    logDeviceRefusal(result, reason);
    if (result == platform::D3DERR_DEVICELOST && ownedDevice_) {
        const int32_t reset = ownedDevice_->reset(presentParameters);
        if (reset == platform::D3D_OK) return true;
        log.writeText("Graphics: The new device's reset was refused: ")
            .writeText(platform::directXErrorName(reset))
            .writeText("\n");
        errorBox(kCardReserved);
        return false;
    }
    if (windowed) {
        reportDirectXError(result, "view", __LINE__);
        showDriversBox(result);
        return false;
    }
    // The windowed retry.
    windowed = true;
    getOptions().setWindowed(true);
    getOptions().save();
    errorBox(kWindowedRetry);
    log.writeText("Graphics: Start windowed\n");
    placeWindow(display, true, fullscreenWindowed, placement);
    reason.clear();
    result = makeDevice(2, placement, reason);
    if (result == platform::D3D_OK) return true;
    logDeviceRefusal(result, reason);
    if (result == platform::D3DERR_DEVICELOST) {
        errorBox(kCardReserved);
        return false;
    }
    showDriversBox(result);
    return false;
}

// The made device's limits and description in the log, its default states and material,
// and one empty frame drawn and shown as a test.
void View::prepareDevice() {
    GameLog& log = getGameLog();
    device = ownedDevice_.get();
    const platform::DeviceCaps& caps = device->caps();
    maxTextureWidth = caps.maxTextureWidth > 0 ? caps.maxTextureWidth : 8000;
    maxTextureHeight = caps.maxTextureHeight > 0 ? caps.maxTextureHeight : 8000;
    log.writeText("Video adapters:\n  ").writeText(device->adapterDescription()).writeText("\n");
    log.writeText("Available video memory ")
        .writeText(std::to_string(device->availableTextureMemory() >> 20))
        .writeText(" MB\n");

    setDefaultStates();
    maxActiveLights = caps.maxActiveLights < 1 ? 64 : caps.maxActiveLights;
    platform::Material material;
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
    device->setMaterial(material);

    if (window_) window_->show();
    log.writeText("Graphics: Test render\n");
    device->clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff000000u, 1.0f, 0);
    device->beginScene();
    device->endScene();
    device->present();
}

// What the view draws with from the start: fonts, the scene's node state blocks, cursors,
// the two shaders and the feedback form's pictures.
void View::loadStartingResources() {
    GameLog& log = getGameLog();
    log.writeText("Graphics: loading fonts\n");
    fontLibrary_ = std::make_unique<FontLibrary>();
    loadFonts();
    log.writeText("Initializing...\n");
    drawEmptyFrame();

    createNodeStateBlocks();

    log.writeText("Graphics: load cursors\n");
    loadCursors();
    currentCursor = kNoCursor;

    // Full screen keeps the mouse inside the window; windowed lets it go.
    if (window_) window_->setMouseClip(!windowed);

    if (device->caps().pixelShaderMajor >= 2) {
        grayscaleShader = loadPixelShader("data/grayscaleshader.ext");
        goldShader = loadPixelShader("data/goldshader.ext");
    }
    feedbackPictures[0] = lookForTexture("ui/feedback0.png", true, "graphics/default.png");
    feedbackPictures[1] = lookForTexture("ui/feedback1.png", true, "graphics/default.png");
}

void View::setDefaultStates() {
    using platform::RenderState;
    using platform::SamplerState;
    using platform::rs;
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::ZEnable, 1);
    for (int sampler = 0; sampler < 3; ++sampler) {
        device->setSamplerState(sampler, SamplerState::MagFilter, rs(platform::TextureFilter::Linear));
        device->setSamplerState(sampler, SamplerState::MinFilter, rs(platform::TextureFilter::Linear));
        device->setSamplerState(sampler, SamplerState::MipFilter, rs(platform::TextureFilter::Linear));
    }
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaRef, 2);
    device->setRenderState(RenderState::NormalizeNormals, 1);
    device->setTextureStageState(0, platform::TextureStageState::Constant, 0xff000000u);
}

void View::loadCursors() {
    cursorFiles_.assign(16, {});
    for (int i = 0; i < 16; ++i) cursorFiles_[i] = readProgramFile(kCursorFiles[i]);
}

platform::PixelShaderHandle View::loadPixelShader(const std::string& path) {
    platform::PixelShaderHandle shader;
    if (!device) return shader;
    const std::vector<uint8_t> bytes = readProgramFile(path);
    if (bytes.empty()) return shader;
    const int32_t result = device->createPixelShader(std::string(bytes.begin(), bytes.end()), shader);
    if (result != platform::D3D_OK) {
        reportDirectXError(result, "view", __LINE__);
        shader = {};
    }
    return shader;
}

View::~View() {
    reportStep("View::~View");
    GameLog& log = getGameLog();
    for (int slot = 0; slot < kFontSlotCount; ++slot) fonts_[static_cast<size_t>(slot)].unload(slot);
    fontLibrary_.reset();
    if (device) {
        device->release(grayscaleShader);
        device->release(goldShader);
    }
    cursorFiles_.clear();
    if (checkboxTexture_) checkboxTexture_->release();
    checkboxTexture_ = nullptr;
    for (LoadedTexture*& picture : feedbackPictures) {
        if (picture) picture->release();
        picture = nullptr;
    }
    log.writeText("Releasing textures\n");
    deleteAllTextures();
    log.writeText("Releasing texts\n");
    releaseTextTextures();
    log.writeText("Releasing rendering states: ");
    if (device) device->release(guiStateBlock_);
    log.writeText("1 ");
    if (device) device->release(textStateBlock_);
    log.writeText("2 ");
    releaseSceneForShutdown();
    log.writeText("Releasing graphics device ");
    device = nullptr;
    ownedDevice_.reset();
    log.writeText("1 ");
    if (window_) window_->destroy();
    window_.reset();
    if (videoStarted_) platform::stopVideo();
    videoStarted_ = false;
    log.writeText("2\n");
    log.writeText("View released\n");
    if (ready) {
        errorhooks::setErrorBoxHandler(nullptr);
        errorhooks::setDeviceLostQuery(nullptr);
    }
}

bool View::pumpMessages() {
    // The play driver takes its turn before the window's events are taken, so what it
    // injects is handled in this pump, in this loop (the main loop's or a modal box's).
    if (playdriver::isOn()) playdriver::stepAtPump(*this);
    // The test's script runs at every pump; it cannot undo a quit already seen.
    if (script_ && script_->onPump && !script_->onPump(*this)) quitPosted_ = true;
    if (quitSeen) return false;
    // The window's input joins what waits from the last pump, and is handed on in its order
    // as far as nothing waits (ViewInputQueue.cpp).
    ++pumpCount_;
    if (!platform::pumpWindowEvents([this](const platform::WindowEvent& e) { takeWindowEvent(e); })) quitSeen = true;
    handPendingInput();
    if (quitPosted_) {
        quitExitCode = 18;
        quitSeen = true;
    }
    if (window_ && !window_->isOpen()) quitSeen = true;
    if (quitSeen) return false;
    checkDevice();
    return true;
}

void View::handleEvent(const platform::WindowEvent& e) {
    using Kind = platform::WindowEvent::Kind;
    switch (e.kind) {
    case Kind::Quit:
        quitExitCode = 18;
        break;
    case Kind::KeyDown:
        handleKeyDown(e.virtualKey);
        break;
    case Kind::Text:
        for (const char c : e.text)
            for (EditBoxState& state : editBoxPool)
                if (!state.free && state.focus) editBoxKey(state, 0, c);
        break;
    case Kind::KeyUp:
        if (e.virtualKey > 0 && e.virtualKey < 256) keys[e.virtualKey] = false;
        if (e.virtualKey == kAlt) keys[kControl] = false; // Alt Gr comes as Ctrl and Alt
        break;
    case Kind::MouseMove:
        mouseX = static_cast<int16_t>(e.x);
        mouseY = static_cast<int16_t>(e.y);
        if (!windowed && !deviceLost && reclipPending) {
            reclipPending = false;
            if (window_) window_->setMouseClip(true);
        }
        break;
    case Kind::FocusGained:
        reclipPending = true;
        break;
    case Kind::FocusLost:
        // Full screen steps aside: the window is minimised (the desktop gets its display
        // mode back) and the mouse let go. The context stays with the window, so the device
        // keeps working; restoring the window brings the full-screen mode back.
        if (!windowed && window_) {
            window_->minimise();
            window_->setMouseClip(false);
        }
        break;
    case Kind::MouseDown:
        handleMouseDown(e);
        break;
    case Kind::MouseUp:
        handleMouseUp(e);
        break;
    case Kind::MouseWheel:
        wheel = static_cast<float>(e.y); // one notch a step: Windows' delta / 120
        break;
    default:
        break;
    }
}

// A key goes down: a new press unless it is already held; the editing keys also go to
// the focused edit boxes.
void View::handleKeyDown(int virtualKey) {
    if (virtualKey > 0 && virtualKey < 256) {
        // A key already held (the window system's repeat) is no new press.
        if (!keys[virtualKey]) keysWentDown[virtualKey] = true;
        keys[virtualKey] = true;
    }
    // The editing keys go to every focused edit box (Enter, Up, Down and the Page keys
    // only act in a multi-line box).
    if (virtualKey == 8 || virtualKey == 13 || (virtualKey >= 33 && virtualKey <= 40) || virtualKey == 46) {
        for (EditBoxState& state : editBoxPool)
            if (!state.free && state.focus) editBoxKey(state, virtualKey, 0);
    }
}

// A mouse button goes down: its key-table entry, and for the left button the press and
// the drag's origin.
void View::handleMouseDown(const platform::WindowEvent& e) {
    if (!keys[buttonKey(e.virtualKey)]) keysWentDown[buttonKey(e.virtualKey)] = true;
    keys[buttonKey(e.virtualKey)] = true;
    if (e.virtualKey == 1) {
        leftHeld = true;
        dropNextLeftRelease = false;
        leftPressed = true;
        leftDown = true;
        mouseX = e.x;
        mouseY = e.y;
        pressX = dragOriginX = e.x;
        pressY = dragOriginY = e.y;
    } else if (e.virtualKey == 2) {
        rightDown = true;
        rightPressed = true;
    } else {
        middleDown = true;
    }
}

// A mouse button comes up; the left button's release ends a drag and may make a double
// click.
void View::handleMouseUp(const platform::WindowEvent& e) {
    keys[buttonKey(e.virtualKey)] = false;
    if (e.virtualKey == 1) {
        leftHeld = false;
        leftDown = false;
        dragOriginX = dragOriginY = -1;
        pressX = mouseX;
        pressY = mouseY;
        if (dropNextLeftRelease) {
            // The release of a press that a loop since begun or ended never saw.
            dropNextLeftRelease = false;
        } else {
            leftReleased = true;
            noteClickForDoubleClick();
        }
    } else if (e.virtualKey == 2) {
        rightDown = false;
    } else {
        middleDown = false;
    }
}

// The game's own double click: a left click within 800 ms of the last one and closer
// than 10 pixels to it.
void View::noteClickForDoubleClick() {
    const float now = static_cast<float>(platform::tickCount());
    const int dx = lastClickX - mouseX, dy = lastClickY - mouseY;
    if (lastClickTime > 0.0f && now - lastClickTime < 800.0f && dx * dx + dy * dy < 100) doubleClick = true;
    lastClickX = mouseX;
    lastClickY = mouseY;
    lastClickTime = now;
}

void View::checkDevice() {
    // The loss forced by the test hook: lost for its pumps, then the device asks for a reset.
    if (lossPumpsLeft_ > 0) {
        --lossPumpsLeft_;
        if (lossPumpsLeft_ == 0 && device) device->simulateDeviceLoss(0);
        deviceLost = lossPumpsLeft_ > 0 || device != nullptr;
        return;
    }
    if (!device) return;
    const int32_t level = device->testCooperativeLevel();
    if (level == platform::D3DERR_DEVICELOST) {
        deviceLost = true;
        if (!script_) platform::sleepMilliseconds(50);
        return;
    }
    if (level != platform::D3DERR_DEVICENOTRESET || deviceResetting) return;
    deviceResetting = true;
    Profiler& profiler = getProfiler();
    profiler.beginSection(260); // device_lost
    if (!volatilesReleased) {
        releaseVolatiles();
        volatilesReleased = true;
    }
    const int32_t result = device->reset(presentParameters);
    profiler.endSection();
    GameLog& log = getGameLog();
    if (result != platform::D3D_OK) {
        log.writeText("Device reset failed. ").writeText(std::to_string(result)).writeText("\n");
        reportDirectXError(result, "view", __LINE__);
        deviceResetting = false;
        return;
    }
    profiler.beginSection(259); // device_reset
    log.writeText("Device resetting.\n");
    deviceLost = false;
    volatilesReleased = false;
    recreateVolatiles();
    log.writeText("Device reset complete.\n");
    profiler.endSection();
    deviceResetting = false;
}

void View::releaseVolatiles() {
    releaseSceneVolatiles();
    getSinglePlayer().onDeviceLost();
    // Text textures go (they are made again on their next use); the measuring caches stay.
    dropTextTextures();
    releaseGuiVolatiles();
}

void View::recreateVolatiles() {
    GameLog& log = getGameLog();
    if (device) setDefaultStates();
    log.writeText("Recreate volatiles 1.\n");
    restoreSceneVolatiles();
    log.writeText("Recreate volatiles 4.\n");
    getSinglePlayer().onDeviceReset();
    createNodeStateBlocks();
    // Shown anew at the next applyCursor even when the request has not changed.
    cursor_ = currentCursor == kNoCursor ? cursor_ : currentCursor;
    currentCursor = kNoCursor;
}

void View::applyCursor() {
    if (cursor_ == currentCursor) return;
    currentCursor = cursor_;
    if (currentCursor < 0 || currentCursor >= static_cast<int>(cursorFiles_.size())) return;
    const std::vector<uint8_t>& bytes = cursorFiles_[currentCursor];
    CursorImage image;
    if (bytes.empty() || !decodeCursorFile(bytes, image)) return;
    platform::setColourCursor(image.rgba.data(), image.width, image.height, image.hotSpotX, image.hotSpotY);
}

bool View::isWindowActive() const {
    if (script_) return scriptedActive_;
    return window_ && window_->isActive();
}

bool View::hasFocus() const { return isWindowActive(); }

bool View::isKeyPressed(int virtualKey) const {
    if (virtualKey < 0 || virtualKey >= 256) return false;
    if (!inputEnabled && virtualKey != kEscape) return false;
    // A press and its release inside one input frame still count as the press.
    return (keys[virtualKey] && !prevKeys[virtualKey]) || keysWentDown[virtualKey];
}

bool View::isCommandKeyPressed(int virtualKey) const { return isKeyPressed(virtualKey) && !isTextEditActive(); }

bool View::isKeyDown(int virtualKey) const {
    if (virtualKey < 0 || virtualKey >= 256) return false;
    if (!inputEnabled && virtualKey != kEscape) return false;
    return keys[virtualKey];
}

bool View::isKeyReleased(int virtualKey) const {
    if (virtualKey < 0 || virtualKey >= 256) return false;
    return inputEnabled && !keys[virtualKey] && prevKeys[virtualKey];
}
bool View::isControlDown() const { return isKeyDown(kControl); }

bool View::isAnyKeyPressed() const {
    for (int code = 0; code < 255; ++code) {
        if (code == 1 || code == 2 || code == 4) continue;
        if ((keys[code] && !prevKeys[code]) || keysWentDown[code]) return true;
    }
    return false;
}

int View::getPressedKey() const {
    for (int code = 0; code < 255; ++code)
        if ((keys[code] && !prevKeys[code]) || keysWentDown[code]) return code;
    return -1;
}

void View::clearKey(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) return;
    keys[virtualKey] = false;
    keysWentDown[virtualKey] = false;
}

void View::clearKeys() {
    std::fill(keys.begin(), keys.begin() + 255, false);
    keysWentDown.fill(false);
}

bool View::isMouseDown() const { return inputEnabled && (leftDown || leftPressed); }
bool View::wasMousePressed() const { return inputEnabled && leftPressed; }
bool View::wasMouseReleased() const { return inputEnabled && leftReleased; }
bool View::isRightMouseDown() const { return inputEnabled && rightDown; }
bool View::isRightButtonPressed() const { return inputEnabled && ((rightDown && !rightDownPrev) || rightPressed); }
bool View::isRightButtonReleased() const { return inputEnabled && !rightDown && rightDownPrev; }
bool View::isMiddleButtonPressed() const { return inputEnabled && middleDown && !middleDownPrev; }
bool View::isMiddleButtonReleased() const { return inputEnabled && !middleDown && middleDownPrev; }

void View::clearMouseButtons() {
    pressX = mouseX;
    pressY = mouseY;
    leftDown = leftDownPrev = rightDown = rightDownPrev = middleDown = middleDownPrev = false;
    doubleClick = leftPressed = leftReleased = rightPressed = false;
}

void View::dropReleaseOfHeldPress() { dropNextLeftRelease = leftHeld; }

float View::getMouseX() const { return static_cast<float>(mouseX) / static_cast<float>(std::max(1, width())); }
float View::getMouseY() const { return static_cast<float>(mouseY) / static_cast<float>(std::max(1, height())); }
bool View::hasMouseMoved() const { return mouseX != prevMouseX || mouseY != prevMouseY; }

void View::setMousePosition(int x, int y) {
    prevMouseX = mouseX;
    prevMouseY = mouseY;
    mouseX = x;
    mouseY = y;
}

bool View::isDragging() const {
    const int dx = pressX - mouseX, dy = pressY - mouseY;
    return dx * dx + dy * dy > 121;
}

void View::endInputFrame() {
    prevMouseX = mouseX;
    prevMouseY = mouseY;
    leftDownPrev = leftDown;
    rightDownPrev = rightDown;
    middleDownPrev = middleDown;
    wheel = 0.0f;
    doubleClick = false;
    std::copy(keys.begin(), keys.begin() + 255, prevKeys.begin());
    leftReleased = false;
    leftPressed = false;
    rightPressed = false;
    keysWentDown.fill(false);
    // Keys pressed by the test hook go up again at once.
    for (int code = 0; code < 256; ++code) {
        if (!testPressed_[code]) continue;
        keys[code] = prevKeys[code] = false;
        testPressed_[code] = false;
    }
}

void View::setCursor(int index) {
    if (index < 0 || index > 15) return;
    cursor_ = index;
}

void View::drawEmptyFrame() {
    if (device && !deviceLost) {
        device->clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
        device->beginScene();
        device->endScene();
        device->present();
    }
    ++framesPresented;
}

void View::presentGuiFrame(uint32_t clearColour) {
    if (device && !deviceLost) {
        device->clear({}, platform::ClearTarget | platform::ClearZBuffer, clearColour, 1.0f, 0);
        device->beginScene();
        renderGui();
        applyCursor();
        device->endScene();
        device->present();
    } else {
        clearDrawLayers();
        tooltip.clear();
    }
    ++framesPresented;
    endInputFrame();
}

void View::destroyWindow() {
    if (script_) {
        quitPosted_ = true; // seen by the next pump, as a posted quit message is
        return;
    }
    if (window_) window_->requestClose();
}

int View::width() const { return width_; }
int View::height() const { return height_; }
bool View::hasWindow() const { return window_ != nullptr; }

void View::forceDeviceLoss(int pumps) {
    lossPumpsLeft_ = pumps;
    if (pumps <= 0) return;
    deviceLost = true;
    // Lost for as long as asked; the last pump of the count answers "needs reset".
    if (device) device->simulateDeviceLoss(1 << 30);
}

void View::pressKeyForTests(int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= 256) return;
    keys[virtualKey] = true;
    prevKeys[virtualKey] = false;
    testPressed_[virtualKey] = true;
}

void View::setWindowActiveForTests(bool active) { scriptedActive_ = active; }
