#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context. The device layer and
// the view build on it; nothing above src/platform/ sees SDL or GL types.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct WindowEvent {
    enum class Kind { Quit, KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, MouseWheel, FocusGained, FocusLost, Resized, Text };
    Kind kind = Kind::Quit;
    int virtualKey = 0;  // Windows virtual-key code for key events, 1..3 for mouse buttons
    int x = 0, y = 0;    // pixels for mouse events, size for Resized, wheel steps in y
    std::string text;    // typed text (Latin-1) for Text events
};

class GlWindow {
public:
    GlWindow();
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Opens the window and its context; false and `error` filled on failure.
    bool create(const std::string& title, int width, int height, bool fullscreen, bool vsync, std::string& error);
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

} // namespace platform
