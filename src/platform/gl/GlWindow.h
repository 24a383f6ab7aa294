#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context. The device layer and
// the view build on it; nothing above src/platform/ sees SDL or GL types.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

namespace platform {

struct WindowEvent {
    enum class Kind { Quit, KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, MouseWheel, FocusGained, FocusLost, Resized, Text };
    Kind kind = Kind::Quit;
    int virtualKey = 0;  // Windows virtual-key code for key events; 1 left, 2 right, 4 middle button
    int x = 0, y = 0;    // pixels for mouse events, size for Resized, wheel steps in y
    std::string text;    // typed text (Latin-1) for Text events
};

// The primary display as the window system reports it.
struct DisplayInfo {
    int width = 0, height = 0;                              // the desktop mode
    int usableX = 0, usableY = 0, usableWidth = 0, usableHeight = 0;  // without panels
    float horizontalDpi = 0.0f;                             // 0 when unknown
    std::vector<DisplayMode> modes;                         // full-screen modes, as listed
};

// How the window lies on the screen.
enum class WindowStyle { Windowed, Borderless, FullScreen };
struct WindowPlacement {
    WindowStyle style = WindowStyle::Windowed;
    int x = 0, y = 0;           // top left of the window (Windowed: of its client area)
    int width = 0, height = 0;  // the client area (FullScreen: the display mode)
};

// Starts the video subsystem once for the game; false with `error` (the call and SDL's
// text) when there is none. With a display named in the environment, SDL's windowless
// drivers are not taken until the display has had five seconds to answer.
bool startVideo(std::string& error);
// Ends what one successful startVideo began.
void stopVideo();
// The video driver SDL is using ("x11", "wayland", ...); empty while video is stopped.
std::string videoDriverName();
// The primary display; call after startVideo.
DisplayInfo primaryDisplay();

// Hands every pending window-system event to `sink` translated; false once a quit request
// arrived since the last call.
bool pumpWindowEvents(const std::function<void(const WindowEvent&)>& sink);

// Input injection: put an event on the window system's queue as the player's own input
// arrives (the event queue is started when needed); everything above the queue runs as in
// play. The play driver and the tests use these and nothing else. Keys are the game's
// virtual-key codes, mapped back to the window system's key symbols here; a code without
// a symbol is dropped. Mouse buttons: 1 left, 2 middle, 3 right (SDL's numbers). A pointer
// move also warps the system pointer inside the game window (when one is open), so the
// window system's own mouse state follows.
void pushKeyEvent(int virtualKey, bool down);
void pushMouseMove(int x, int y);
void pushMouseButton(int button, bool down, int x, int y);
void pushWheel(int steps);
void pushText(const std::string& utf8);
void pushQuit();
// The window system telling the game window it gained or lost the focus.
void pushFocusEvent(bool gained);
// A pointer move and a focus change as the window system itself sends them (naming a
// window), which TALLOWFEN_PUSHED_INPUT_ONLY keeps from the game.
void pushWindowSystemMouseMoveForTests(int x, int y);
void pushWindowSystemFocusForTests(bool gained);

class GlWindow {
public:
    GlWindow();
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Opens the window and its context; false and `error` filled on failure.
    bool create(const std::string& title, int width, int height, bool fullscreen, bool vsync, std::string& error);
    // Opens the window hidden where `placement` says, with its context; a refused swap
    // interval is not an error. Full screen at a size the display does not list opens at
    // the desktop's size. `error` names the call that refused, SDL's text, the size, style
    // and depth asked for, and the video driver.
    bool create(const std::string& title, const WindowPlacement& placement, bool vsync, std::string& error);
    void show();
    // Minimises the window; a full-screen window gives the display back to the desktop
    // until the player restores it, which brings its mode back.
    void minimise();
    // Keeps the mouse inside the window (true) or lets it go (false).
    void setMouseClip(bool clipped);
    void destroy();
    bool isOpen() const;

    // Hands every pending event to `sink`; false once a quit request arrived.
    bool pumpEvents(const std::function<void(const WindowEvent&)>& sink);
    bool isActive() const;
    void clear(float r, float g, float b);
    void present();
    int width() const;
    int height() const;
    // Posts a quit request, as closing the window does.
    void requestClose();
    // Copies the picture last presented as RGB bytes, rows top to bottom; false without
    // a window.
    bool readFrontBuffer(std::vector<uint8_t>& rgb, int& width, int& height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Translates an SDL key code to the Windows virtual-key code the game stores; 0 if none.
int virtualKeyFromSdl(int sdlKeycode);
// The SDL key code that virtualKeyFromSdl turns into the code; 0 if none.
int sdlKeycodeFromVirtualKey(int virtualKey);

} // namespace platform
