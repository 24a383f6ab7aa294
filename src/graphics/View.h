#pragma once
// The one window, its device and the input state of the frame, reached through theView.
// For now the view opens the real window (platform::GlWindow: SDL2 with an OpenGL 3.3
// core context), clears and presents it, keeps the keyboard state by Windows virtual-key
// code, takes and saves screenshots and shows the error box; fonts, textures, the scene
// graph and the GUI come with the graphics subsystem.
//
// Tests may ask for a scripted view instead (useScriptedViewForTests): no window; each
// pumpMessages runs the test's callback, which presses keys, switches the window's
// activity or answers the quit message.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class GlWindow;
}

class LoadedTexture;
class View;

// An opaque device buffer of the device layer; 0 is none.
using DeviceBufferHandle = uint64_t;

struct ScriptedView {
    bool failToStart = false;
    // Runs in every pumpMessages; false posts the quit message.
    std::function<bool(View&)> onPump;
    // Answers messageBox (caption, text, okOnly) in place of the player; unset: the
    // headless answer (OK, or No for a question).
    std::function<bool(const std::string&, const std::string&, bool)> onMessageBox;
};
// The next views are scripted while set; nullopt returns to the real window.
void useScriptedViewForTests(std::optional<ScriptedView> script);

// A copy of the picture on screen in system memory (rows top to bottom, RGB bytes).
struct ScreenCapture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

class View {
public:
    // Opens the window (windowed or full screen from the options). On failure it shows
    // its own message and `ready` stays false.
    explicit View(void* instance = nullptr);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Dispatches the pending window messages; false once the quit message was seen. Then
    // tests the device and recovers a lost one.
    bool pumpMessages();
    bool isWindowActive() const;
    // The key went down in this input frame. While input is disabled only Esc counts.
    bool isKeyPressed(int virtualKey) const;
    // The key is held.
    bool isKeyDown(int virtualKey) const;
    // Closes the input frame: pressed and released states are cleared.
    void endInputFrame();
    // Logs the text and shows it at once.
    void showLoadingMessage(const std::string& text);
    // Requests cursor 0..15 for this frame.
    void setCursor(int index);
    int requestedCursor() const { return cursor_; }
    // Clears and presents a frame with nothing in it (the stand-in renderers use it).
    void drawEmptyFrame();
    // Destroys the game window; the quit message follows, as when the player closes it.
    void destroyWindow();
    // Grabs the picture on screen; empty without a window.
    ScreenCapture captureScreen() const;
    // A modal box: "OK" alone when okOnly, else "Yes" and "No"; true for Yes or OK.
    // Without a display (or with dialogs off) the answer is OK, or No for a question.
    bool messageBox(const std::string& caption, const std::string& text, bool okOnly);
    // The texture store's record for a content path (resolved through the active mod when
    // asked), with one more reference; the fallback picture serves a missing file.
    // Null when neither exists. (LoadedTexture.cpp)
    LoadedTexture* lookForTexture(const std::string& path, bool resolve, const std::string& fallback);
    // Device buffers (a model's vertex and index buffers) are opaque handles; 0 is none.
    // For now records only: the buffers themselves come with the device layer.
    // (DeviceBuffer.cpp)
    DeviceBufferHandle createDeviceBuffer(uint32_t bytes);
    // Releases the buffer; 0 and unknown handles are ignored.
    void releaseDeviceBuffer(DeviceBufferHandle buffer);
    // Buffers made and not yet released (for balance checks).
    size_t liveDeviceBuffers() const;

    int width() const;
    int height() const;
    bool hasWindow() const;

    bool ready = false;            // set as the last step of a complete construction
    bool deviceLost = false;       // lost and not yet reset
    bool deviceResetting = false;  // inside a device reset
    bool lampLighting = false;     // the world lights the closest lamps
    bool inputDisabled = false;
    bool errorBoxOpen = false;
    bool noMoreErrors = false;     // "Don't show more errors" was chosen
    int framesPresented = 0;

    // Test hooks. The device stays lost for the next `pumps` pumps, then is reset.
    void forceDeviceLoss(int pumps);
    // A scripted key press (down in this input frame, released at once).
    void pressKeyForTests(int virtualKey);
    void setWindowActiveForTests(bool active);

private:
    void handleKey(int virtualKey, bool down);
    void testDevice();

    std::unique_ptr<platform::GlWindow> window_;
    std::optional<ScriptedView> script_;
    std::array<bool, 256> down_{};
    std::array<bool, 256> pressed_{};
    std::array<bool, 256> released_{};
    bool quitSeen_ = false;
    bool scriptedActive_ = true;
    int lossPumpsLeft_ = 0;
    int cursor_ = 0;
};

// The one view; null before the engine creates it and after the engine destroys it.
extern View* theView;
// The scene graph's fast-mode switch; true at start.
extern bool sceneFastMode;

// Copies the front buffer into a system-memory capture, which the caller releases
// (delete). Null without a view.
ScreenCapture* take_screen_shot();
// Writes the capture as JPEG "<documents>/Tallowfen/screen<date>_<time><suffix>.jpg".
void save_screen_shot(ScreenCapture* capture, const std::string& suffix, int quality);
// The view's error box; logs the text and "\n". While a box is open, during a device
// reset or without a ready view the system box captioned "Error" is shown instead; once
// "Don't show more errors" was chosen no box appears for the rest of the run.
void view_showerror(const std::string& text);

// The file name a screenshot taken now gets.
std::string screenShotPath(const std::string& documents, const std::string& suffix);
