#include "platform/gl/GlWindow.h"

#include "platform/TextEncoding.h"
#include "platform/gl/DriverHeap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>
#include <GL/gl.h>

namespace platform {

struct GlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool active = true;
    bool quitRequested = false;
    bool videoInitialised = false;
};

GlWindow::GlWindow() : impl_(std::make_unique<Impl>()) {}
GlWindow::~GlWindow() { destroy(); }

bool GlWindow::create(const std::string& title, int width, int height, bool fullscreen, bool vsync,
                      std::string& error) {
    WindowPlacement placement;
    placement.style = fullscreen ? WindowStyle::FullScreen : WindowStyle::Windowed;
    placement.width = width;
    placement.height = height;
    placement.x = placement.y = -1;  // centred
    if (!create(title, placement, vsync, error)) return false;
    show();
    return true;
}

namespace {

const char* styleName(WindowStyle style) {
    switch (style) {
    case WindowStyle::Windowed: return "windowed";
    case WindowStyle::Borderless: return "borderless";
    case WindowStyle::FullScreen: return "full screen";
    }
    return "?";
}

// "SDL_CreateWindow (1280 x 720 full screen, OpenGL 3.3 core, depth 24, stencil 8, video
// driver x11): <SDL's text>"
std::string refusal(const char* call, const WindowPlacement& placement, int width, int height) {
    const char* text = SDL_GetError();
    return std::string(call) + " (" + std::to_string(width) + " x " + std::to_string(height) + " " +
           styleName(placement.style) + ", OpenGL 3.3 core, depth 24, stencil 8, video driver " +
           (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") + "): " +
           (text && *text ? text : "no reason given");
}

} // namespace

bool GlWindow::create(const std::string& title, const WindowPlacement& placement, bool vsync, std::string& error) {
    destroy();
    if (!startVideo(error)) return false;
    impl_->videoInitialised = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int x = placement.x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : placement.x;
    int y = placement.y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : placement.y;
    if (placement.style == WindowStyle::Borderless) flags |= SDL_WINDOW_BORDERLESS;
    int width = placement.width, height = placement.height;
    SDL_DisplayMode closest{};
    bool modeListed = false;
    if (placement.style == WindowStyle::FullScreen) {
        x = y = 0;
        // The display mode nearest the asked size. A display that lists no such mode gets
        // full screen at the desktop's size, as a borderless window over it would be.
        SDL_DisplayMode mode{};
        mode.w = width;
        mode.h = height;
        modeListed = width > 0 && height > 0 && SDL_GetClosestDisplayMode(0, &mode, &closest) != nullptr &&
                     closest.w > 0 && closest.h > 0;
        SDL_DisplayMode desktop{};
        if (!modeListed && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            width = desktop.w;
            height = desktop.h;
        }
        flags |= modeListed ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_ClearError();
    impl_->window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!impl_->window) {
        error = refusal("SDL_CreateWindow", placement, width, height);
        destroy();
        return false;
    }
    if (modeListed && SDL_SetWindowDisplayMode(impl_->window, &closest) != 0) {
        // The listed mode was refused after all: the desktop's size, as above.
        SDL_SetWindowFullscreen(impl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ClearError();
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        error = refusal("SDL_GL_CreateContext", placement, width, height);
        destroy();
        return false;
    }
    // Some drivers refuse a swap interval; the frames then simply run unpaced.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    impl_->active = true;
    impl_->quitRequested = false;
    return true;
}

void GlWindow::show() {
    if (impl_->window) SDL_ShowWindow(impl_->window);
}

void GlWindow::minimise() {
    if (impl_->window) SDL_MinimizeWindow(impl_->window);
}

void GlWindow::setMouseClip(bool clipped) {
    if (impl_->window) SDL_SetWindowGrab(impl_->window, clipped ? SDL_TRUE : SDL_FALSE);
}

void GlWindow::destroy() {
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    impl_->context = nullptr;
    impl_->window = nullptr;
    if (impl_->videoInitialised) stopVideo();
    impl_->videoInitialised = false;
}

bool GlWindow::isOpen() const { return impl_->window != nullptr; }

namespace {
bool quitPending = false;       // a quit request not yet answered by a pump
bool windowActive = true;

// With TALLOWFEN_PUSHED_INPUT_ONLY set (the test entry sets it), the window system's own
// keys, pointer, buttons, wheel, text and focus changes are dropped and only the input pushed
// below reaches the game: parallel test processes share one display and its one pointer, so
// another process moving the pointer over this window (or away from it: without a window
// manager the focus follows the pointer) would move this one's mouse or take its focus too.
// What the window system sends names its window; what is pushed here names none.
bool fromWindowSystemWhilePushedOnly(const SDL_Event& e) {
    if (!std::getenv("TALLOWFEN_PUSHED_INPUT_ONLY")) return false;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID != 0;
    case SDL_MOUSEMOTION: return e.motion.windowID != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID != 0;
    case SDL_MOUSEWHEEL: return e.wheel.windowID != 0;
    case SDL_TEXTINPUT: return e.text.windowID != 0;
    case SDL_WINDOWEVENT:
        return (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) &&
               e.window.windowID != 0;
    default: return false;
    }
}
} // namespace

bool pumpWindowEvents(const std::function<void(const WindowEvent&)>& sink) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        const bool quit = quitPending;
        quitPending = false;
        return !quit;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (fromWindowSystemWhilePushedOnly(e)) continue;
        WindowEvent out;
        switch (e.type) {
        case SDL_QUIT:
            quitPending = true;
            out.kind = WindowEvent::Kind::Quit;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
            out.virtualKey = virtualKeyFromSdl(e.key.keysym.sym);
            if (out.virtualKey == 0) continue;
            break;
        case SDL_MOUSEMOTION:
            out.kind = WindowEvent::Kind::MouseMove;
            out.x = e.motion.x;
            out.y = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::MouseDown : WindowEvent::Kind::MouseUp;
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
                e.button.button != SDL_BUTTON_MIDDLE)
                continue;
            out.virtualKey = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 4;
            out.x = e.button.x;
            out.y = e.button.y;
            break;
        case SDL_MOUSEWHEEL:
            out.kind = WindowEvent::Kind::MouseWheel;
            out.y = e.wheel.y;
            break;
        case SDL_TEXTINPUT: {
            out.kind = WindowEvent::Kind::Text;
            // SDL gives UTF-8; the game's text is Latin-1: what does not fit comes as a
            // stand-in (kLostCharacter), so a name typed with it is refused, never cut.
            out.text = utf8ToLatin1(e.text.text);
            if (out.text.empty()) continue;
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                windowActive = true;
                out.kind = WindowEvent::Kind::FocusGained;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                windowActive = false;
                out.kind = WindowEvent::Kind::FocusLost;
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out.kind = WindowEvent::Kind::Resized;
                out.x = e.window.data1;
                out.y = e.window.data2;
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                quitPending = true;
                out.kind = WindowEvent::Kind::Quit;
            } else {
                continue;
            }
            break;
        default:
            continue;
        }
        if (sink) sink(out);
    }
    const bool quit = quitPending;
    quitPending = false;
    return !quit;
}

bool GlWindow::pumpEvents(const std::function<void(const WindowEvent&)>& sink) {
    if (!pumpWindowEvents(sink)) impl_->quitRequested = true;
    impl_->active = windowActive;
    return !impl_->quitRequested;
}


bool GlWindow::isActive() const { return impl_->active; }

void GlWindow::clear(float r, float g, float b) {
    if (!impl_->context) return;
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlWindow::present() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

int GlWindow::width() const {
    int w = 0, h = 0;
    if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int GlWindow::height() const {
    int w = 0, h = 0;
    if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

void GlWindow::requestClose() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

bool GlWindow::readFrontBuffer(std::vector<uint8_t>& rgb, int& w, int& h) {
    if (!impl_->window || !impl_->context) return false;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 3);
    // The picture just presented. The drivers we run on keep it in the back buffer after
    // the swap, while the front buffer of a window reads back empty under Xvfb.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom to top.
    rgb.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.data() + static_cast<size_t>(h - 1 - y) * row, row, rgb.data() + static_cast<size_t>(y) * row);
    return true;
}

int virtualKeyFromSdl(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 0x70 + (k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 0x61 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
    }
}

namespace {

// SDL's drivers that put nothing on a screen.
bool windowlessDriver(const char* name) {
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// How long a named display that does not answer is asked again (an X server's reset has
// been seen to take two and a half seconds on a loaded machine), and the pause between tries.
constexpr Uint32 kVideoStartPatienceMs = 5000;
constexpr Uint32 kVideoStartPauseMs = 50;

} // namespace

bool startVideo(std::string& error) {
    // An X server that resets when its last client leaves (Xvfb as xvfb-run starts it)
    // refuses connections for a moment after that. SDL then takes its windowless driver
    // without a word: a 1024 x 768 desktop listing one 0 x 0 mode, and nothing on screen.
    // While a display is named and no driver was asked for, that driver is not taken until
    // the display has had five seconds to come back.
    const bool displayNamed = environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
    const bool firstStart = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (firstStart) prepareHeapForTheDriver();
    const Uint32 started = SDL_GetTicks();
    for (;;) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL_InitSubSystem (video): ") + SDL_GetError();
            return false;
        }
        if (!firstStart || !displayNamed || environmentSet("SDL_VIDEODRIVER") ||
            !windowlessDriver(SDL_GetCurrentVideoDriver()) || SDL_GetTicks() - started >= kVideoStartPatienceMs)
            return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(kVideoStartPauseMs);
    }
}

std::string videoDriverName() {
    const char* name = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

void stopVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

DisplayInfo primaryDisplay() {
    DisplayInfo info;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        info.width = desktop.w;
        info.height = desktop.h;
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        info.usableX = usable.x;
        info.usableY = usable.y;
        info.usableWidth = usable.w;
        info.usableHeight = usable.h;
    } else {
        info.usableWidth = info.width;
        info.usableHeight = info.height;
    }
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0) info.horizontalDpi = hdpi;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // Bytes, not SDL's counted bits: an X8R8G8B8 mode takes 32 bits a pixel.
        info.modes.push_back(DisplayMode{mode.w, mode.h, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8,
                                         mode.refresh_rate});
    }
    return info;
}

namespace {
void pushEvent(SDL_Event& e) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
    SDL_PushEvent(&e);
}

// Pushed input names no window (window 0); the window system names the window it is for.
constexpr Uint32 kPushedWindow = 0, kWindowSystemsWindow = 1;

void pushMotion(int x, int y, Uint32 windowId) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = x;
    e.motion.y = y;
    pushEvent(e);
}

void pushFocus(bool gained, Uint32 windowId) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    pushEvent(e);
}
} // namespace

int sdlKeycodeFromVirtualKey(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDLK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return SDLK_0 + (virtualKey - '0');
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    // The rest by search: the table is virtualKeyFromSdl's, so the two cannot drift apart.
    // The first (left, main-block) symbol of a code wins.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> out{};
        static const int symbols[] = {
            SDLK_BACKSPACE, SDLK_TAB, SDLK_RETURN, SDLK_LSHIFT, SDLK_LCTRL, SDLK_LALT, SDLK_PAUSE,
            SDLK_CAPSLOCK, SDLK_ESCAPE, SDLK_SPACE, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_END, SDLK_HOME,
            SDLK_LEFT, SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_PRINTSCREEN, SDLK_INSERT, SDLK_DELETE,
            SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4, SDLK_KP_5, SDLK_KP_6, SDLK_KP_7,
            SDLK_KP_8, SDLK_KP_9, SDLK_KP_MULTIPLY, SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_KP_PERIOD,
            SDLK_KP_DIVIDE, SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8,
            SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK, SDLK_SEMICOLON,
            SDLK_EQUALS, SDLK_COMMA, SDLK_MINUS, SDLK_PERIOD, SDLK_SLASH, SDLK_BACKQUOTE,
            SDLK_LEFTBRACKET, SDLK_BACKSLASH, SDLK_RIGHTBRACKET, SDLK_QUOTE};
        for (const int symbol : symbols) {
            const int code = virtualKeyFromSdl(symbol);
            if (code > 0 && code < 256 && out[static_cast<size_t>(code)] == 0) out[static_cast<size_t>(code)] = symbol;
        }
        return out;
    }();
    return table[static_cast<size_t>(virtualKey)];
}

void pushKeyEvent(int virtualKey, bool down) {
    const int symbol = sdlKeycodeFromVirtualKey(virtualKey);
    if (symbol == 0) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = symbol;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(symbol);
    pushEvent(e);
}

void pushMouseMove(int x, int y) {
    // The system pointer goes there too, so SDL's own mouse state (and the cursor drawn)
    // agrees with the motion the game is told of.
    // The game has one window: the one its context draws into.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_WarpMouseInWindow(window, x, y);
    }
    pushMotion(x, y, kPushedWindow);
}

void pushMouseButton(int button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    pushEvent(e);
}

void pushWheel(int steps) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = steps;
    pushEvent(e);
}

void pushText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8.c_str());
    pushEvent(e);
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    pushEvent(e);
}

void pushWindowSystemMouseMoveForTests(int x, int y) { pushMotion(x, y, kWindowSystemsWindow); }

void pushWindowSystemFocusForTests(bool gained) { pushFocus(gained, kWindowSystemsWindow); }

void pushFocusEvent(bool gained) { pushFocus(gained, kPushedWindow); }

} // namespace platform
