#pragma once
// The one window, its device and the input state of the frame, reached through theView.
// The view opens the game window (platform::GlWindow: SDL2 with an OpenGL 3.3 core
// context) and its device (platform::GlRenderDevice) with the start-up fall-backs and
// messages, recovers a lost device, keeps the keyboard and mouse state of this frame and
// the one before by Windows virtual-key code, takes and saves screenshots and shows the
// error box, and holds the scene graph, the texture store, the immediate-mode GUI with its
// draw layers and the fonts with the text renderer.
//
// Tests may ask for a scripted view instead (useScriptedViewForTests): no window, a
// recording device (platform::RecordingRenderDevice) on a described display; each
// pumpMessages runs the test's callback, which presses keys, switches the window's
// activity or answers the quit message, then takes the window-system events that tests
// pushed (platform::pushKeyEvent and the other injection calls).
// Main thread only.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/EditBox.h"
#include "graphics/GuiDrawCommand.h"
#include "graphics/GuiFont.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "platform/RenderDevice.h"

namespace platform {
class GlWindow;
class RecordingRenderDevice;
struct WindowEvent;
struct DisplayInfo;
struct WindowPlacement;
}

class LoadedTexture;
class ScrollBar;
class View;
struct PendingInput;  // graphics/PendingInput.h

// Font slots used across the game: the body font and the display font.
constexpr int kDisplayFont = 5;
constexpr int kBodyFont = 6;
// The texts a player reads in a box over the game: the tooltip, the info box's warning and
// body, the lines of the message, question, trade and steal boxes. Their slot is the one of
// the game's other running texts (the quest log, the player's lines, the option rows), so
// they are as large as those at every text size; the body font is the smallest slot, for
// labels in small cells.
constexpr int kReadingFont = 3;
constexpr int kFontSlotCount = 7;

// One of the GUI's three draw layers: the array only grows (by 50 entries at a time) and
// its entries are reused from frame to frame; `count` are in use.
struct GuiDrawLayer {
    std::vector<GuiDrawCommand> commands;
    int count = 0;
};

// One cached rendered string (the text renderer, ViewText.cpp).
struct TextTexture {
    GuiDrawCommand command;   // the Text command it was made from (line breaks replaced)
    int left = 0, top = 0, right = 0, bottom = 0;  // pixels around the anchor
    platform::TextureHandle texture;
    int age = 0;              // frames since it was last drawn
};

// A point on the screen as fractions of its width and height.
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One of the scene's layers under the view's root node. Like every node, a layer never
// destroys what hangs in it: the owners take their nodes out and delete them.
class RenderLayer : public LayeringSceneNode {};

// Scene layers, drawn in this order: 0 the floor, 1 actors (sorted by depth), 2 the floor
// again, 3 the particles, 4 floor-attached terrain actors (sorted by depth).
constexpr int kRenderLayerCount = 5;

struct ScriptedView {
    bool failToStart = false;
    // Runs in every pumpMessages; false posts the quit message.
    std::function<bool(View&)> onPump;
    // Answers messageBox (caption, text, okOnly) in place of the player; unset: the
    // headless answer (OK, or No for a question), or the game's own box loop when
    // runModalBoxes is set.
    std::function<bool(const std::string&, const std::string&, bool)> onMessageBox;
    // The modal boxes run their real loop on this windowless view (tests of the boxes).
    bool runModalBoxes = false;
    // The display the view starts on: desktop size, usable area (0: the whole screen),
    // horizontal dots per inch and the full-screen modes it lists (32 bits a pixel unless
    // told).
    int screenWidth = 1280;
    int screenHeight = 720;
    int usableX = 0, usableY = 0, usableWidth = 0, usableHeight = 0;
    float dpi = 96.0f;
    std::vector<platform::DisplayMode> displayModes;
    // Runs on each recording device before it is created (make creation fail, set caps).
    // Every attempt (the start, the windowed retry) makes a fresh device; `attempt` counts
    // them from 1.
    std::function<void(platform::RecordingRenderDevice&, int attempt)> prepareDevice;
};
// The next views are scripted while set; nullopt returns to the real window.
void useScriptedViewForTests(std::optional<ScriptedView> script);

// A copy of the picture on screen in system memory: rows top to bottom, 4 bytes a pixel
// as an A8R8G8B8 surface holds them (blue, green, red, alpha).
struct ScreenCapture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The camera block: row-vector matrices (a point p becomes p x M), left-handed, and the
// six frustum planes (a, b, c, d) with (a, b, c) of length 1 (ViewCamera.cpp).
struct alignas(16) CameraBlock {
    vmath::Matrix4 projection;
    vmath::Matrix4 view;
    vmath::Matrix4 world;        // always the identity
    vmath::Matrix4 inverseView;  // its last row is the eye
    enum Plane { Left, Right, Top, Bottom, Near, Far };
    vmath::Vector4 planes[6];
};

// A text rising from a world point (list 0) or standing at a screen point given as
// fractions of the screen (list 1); drawn and expired by the GUI's text renderer.
struct FloatingText {
    std::string text;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t colour = 0;       // ARGB; only its red, green and blue count
    float riseSpeed = 0.0f;
    uint32_t startTick = 0;    // set by the first drawing
    bool started = false;
    float duration = 0.0f;     // seconds
};

// Queues the drawing calls made while it lives with a role (a shadow, a tooltip), then puts
// the view's previous role back.
class DrawRoleScope {
public:
    DrawRoleScope(View& view, GuiDrawRole role);
    ~DrawRoleScope();
    DrawRoleScope(const DrawRoleScope&) = delete;
    DrawRoleScope& operator=(const DrawRoleScope&) = delete;

private:
    View& view_;
    GuiDrawRole previous_;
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
    // The key of a one-key command went down in this input frame: isKeyPressed, but while an
    // edit box has the keyboard a key is the box's (a letter typed, an Esc that commits, also
    // one held back for the box's commit, which acts a frame later while the box still has the
    // keyboard). Keys that a window of its own answers (Esc closing it) and Ctrl shortcuts
    // meant to work in a box too ask isKeyPressed.
    bool isCommandKeyPressed(int virtualKey) const;
    // The key is held.
    bool isKeyDown(int virtualKey) const;
    // The key went up in this input frame (the world asks it of '5', its debug speed-up).
    // Nothing counts while input is disabled.
    bool isKeyReleased(int virtualKey) const;
    // Closes the input frame: pressed and released states are cleared.
    void endInputFrame();
    // Logs the text and presents one frame with it (and the active mod's logo) at once;
    // no messages are pumped (ViewModalBoxes.cpp).
    void showLoadingMessage(const std::string& text);
    // Logs "<text> <percent>" and presents one frame with a progress bar; the keys and
    // mouse buttons are cleared afterwards.
    void showLoadingProgress(const std::string& text, int percent);
    // Requests cursor 0..15 for this frame.
    void setCursor(int index);
    int requestedCursor() const { return cursor_; }
    // Shows the requested cursor when it differs from the one shown; once per drawn frame.
    void applyCursor();
    int currentCursor = 16;  // the cursor shown last; 16 none yet

    // ---- device ----
    // The lost-device test and reset, run by every pumpMessages.
    void checkDevice();
    // The two halves of a reset, also used for a forced rebuild.
    void releaseVolatiles();
    void recreateVolatiles();
    // Draws the scene for one frame (the caller has begun the scene and presents it).
    void renderScene(float seconds);
    // A pixel effect from a file of the program folder; none when missing or refused.
    platform::PixelShaderHandle loadPixelShader(const std::string& path);
    bool hasFocus() const;

    platform::RenderDevice* device = nullptr;  // null until created
    platform::PresentParameters presentParameters;  // kept for every reset
    platform::PixelShaderHandle grayscaleShader, goldShader;
    bool shadingEnabled = true;
    int maxActiveLights = 64;
    int maxTextureWidth = 8000;
    int maxTextureHeight = 8000;
    bool dpiAcceptable = true;   // false above 120 dots per inch: full screen is off
    bool windowed = true;
    bool deviceObjectsBroken = false;  // the next renderScene rebuilds every device resource
    bool volatilesReleased = false;
    bool quitSeen = false;
    int quitExitCode = 0;        // 18 once the window was destroyed
    float fpsTime = 0.0f;
    int fpsFrames = 0;
    float fps = 0.0f;
    std::string windowTitle;     // as the window was created
    // The display the view started on: its desktop size and the full-screen modes it lists.
    int desktopWidth = 0, desktopHeight = 0;
    std::vector<platform::DisplayMode> displayModes;

    // ---- input of this frame and the frame before ----
    bool isControlDown() const;
    bool isAnyKeyPressed() const;
    int getPressedKey() const;
    void clearKey(int virtualKey);
    void clearKeys();
    bool isMouseDown() const;
    bool wasMousePressed() const;
    bool wasMouseReleased() const;
    bool isRightMouseDown() const;
    bool isRightButtonPressed() const;
    bool isMiddleButtonPressed() const;
    // The middle button was down in the previous frame and is up now.
    bool isMiddleButtonReleased() const;
    void clearMouseButtons();
    // A loop of its own starts or ends (a modal box, a chooser) while the left button may be
    // held: the press was the caller's, so its release is no click there. When the button is
    // held now, its next release is dropped as it comes (no released flag, no double click).
    void dropReleaseOfHeldPress();
    float getMouseX() const;
    float getMouseY() const;
    bool hasMouseMoved() const;
    void setMousePosition(int x, int y);
    bool isDragging() const;
    int getDragOriginX() const { return dragOriginX; }
    int getDragOriginY() const { return dragOriginY; }
    void setInputEnabled(bool flag) { inputEnabled = flag; }

    bool leftPressed = false;
    bool leftReleased = false;
    // The left button as the window's events last told it; no frame end or clear changes it.
    bool leftHeld = false;
    bool dropNextLeftRelease = false;  // set by dropReleaseOfHeldPress
    bool inputEnabled = true;
    bool busy = false;           // raised by the session while it changes maps
    int prevMouseX = 0, prevMouseY = 0;
    int mouseX = 0, mouseY = 0;
    float wheel = 0.0f;
    bool leftDown = false, leftDownPrev = false;
    bool rightDown = false, rightDownPrev = false;
    bool middleDown = false, middleDownPrev = false;
    bool doubleClick = false;
    int pressX = 0, pressY = 0;
    std::array<bool, 256> keys{};
    std::array<bool, 256> prevKeys{};
    // Keys (and mouse buttons by their key codes) that went down in this input frame, even
    // when they went up again before it ended: a quick tap still counts as one press.
    std::array<bool, 256> keysWentDown{};
    bool rightPressed = false;   // the right button went down in this input frame
    float lastClickTime = 0.0f;
    int lastClickX = 0, lastClickY = 0;
    int dragOriginX = -1, dragOriginY = -1;
    // Clears and presents a frame with nothing in it.
    void drawEmptyFrame();
    // A modal loop's frame of GUI alone: cleared to the colour (depth too), the queued GUI
    // and the cursor, presented; while the device is lost the queued GUI and tooltip are
    // dropped so nothing piles up. Either way the input frame ends.
    void presentGuiFrame(uint32_t clearColour);
    // Clears, draws the scene (renderScene) and presents the frame (ViewScene.cpp).
    void drawSceneFrame(float seconds);
    // Destroys the game window; the quit message follows, as when the player closes it.
    void destroyWindow();
    // Grabs the picture on screen; empty without a window.
    ScreenCapture captureScreen() const;
    // A modal box drawn by the game over the last scene: "OK" alone when okOnly, else
    // "Yes" and "No"; true for Yes or OK. Enter answers Yes, Esc OK or No; closing the
    // window answers false and leaves the quit for the main loop. Without a window (or
    // with dialogs off) it logs and answers OK, or No for a question, at once.
    bool messageBox(const std::string& caption, const std::string& text, bool okOnly);
    // The question box with its own labels in place of "Yes" and "No" (true for `yesLabel`);
    // answered like messageBox's question, also by the scripted view's hook. `answered`,
    // when given, tells a button, Enter or Esc (true) from a closed window or no window to
    // ask in (false). Without `enterAnswersYes` Enter answers as Esc does (`noLabel`): for a
    // question whose yes cannot be undone (a deletion), only its button says yes.
    bool questionBox(const std::string& caption, const std::string& text, const std::string& yesLabel,
                     const std::string& noLabel, bool* answered = nullptr, bool enterAnswersYes = true);
    // Whether questionBox would show this text whole in the window, uncut above its
    // buttons (a text too tall is cut at the button row); true when the box would be
    // answered without being drawn. A caller with a list to name can name fewer.
    bool questionBoxShowsWhole(const std::string& caption, const std::string& text, const std::string& yesLabel,
                               const std::string& noLabel);
    // The text with each word (a run between blanks and line ends) too wide for a message or
    // question box shortened with "..." (fitText), the rest as it was: the box grows to its
    // widest word only as far as the window leaves room, and a wider word would run past the
    // box and the window. A box answered without being drawn keeps the whole text.
    std::string fitBoxWords(const std::string& text);
    // The modal boxes answer at once instead of running their loop: no window, dialogs
    // off, or a scripted view without runModalBoxes. The game's own modal questions ask
    // it too.
    bool boxesHeadless() const;
    // Empties the draw layers, then an OK box.
    void showMessage(const std::string& title, const std::string& text);
    // The error box's loop (view_showerror): "Error!" with OK and "Don't show more errors".
    void runErrorBox(const std::string& text);
    // The next error box opens over the frame queued so far, kept under it, instead of the
    // scene alone: for a box asked for once a frame's GUI is whole. Until the frame's GUI pass.
    void keepWholeFrameUnderNextBox() { wholeFrameUnderNextBox_ = true; }
    bool takeWholeFrameUnderNextBox() { return std::exchange(wholeFrameUnderNextBox_, false); }
    // Runs once in every pass of the view's own boxes (the message, question and error
    // boxes), after their widgets: the front end puts its feedback form's turn here, as it
    // does in its own loops. Empty: nothing runs.
    std::function<void(View*)> modalBoxPass;
    // The feedback form's two pictures ("ui/feedback0.png", "ui/feedback1.png" of the program
    // folder, "graphics/default.png" in place of a missing one), looked up at start-up and
    // held while the view lives.
    std::array<LoadedTexture*, 2> feedbackPictures{};
    // ---- texture store (LoadedTexture.cpp) ----
    // The record for a picture, with one more reference; nothing is read here. The path
    // is taken as it is (asIs), else in the program folder (fromProgramFolder), else
    // resolved through the active mod; one record per resolved path and fallback.
    LoadedTexture* lookForTexture(const std::string& path, bool fromProgramFolder, const std::string& fallback,
                                  bool asIs = false);
    // Drops the device textures of the records nobody holds (after a map load).
    void freeUnreferencedTextures();
    // Drops every record's device texture (content reload); they load again on next use.
    void unloadAllTextures();
    struct TextureKeyHash {
        size_t operator()(const std::pair<std::string, std::string>& key) const;
    };
    // (resolved path, fallback path) -> record; records live until the view goes.
    std::unordered_map<std::pair<std::string, std::string>, LoadedTexture*, TextureKeyHash> textures;

    // On-screen messages, coloured by category (unknown categories white). An equal
    // message already listed only restarts its age. The HUD draws and ages them
    // (ViewTextMessages.cpp).
    struct TextMessage {
        std::string text;
        uint32_t colour = 0xFFFFFFFFu;
        float age = 0.0f;  // seconds
    };
    void addTextMessage(const std::string& text, int category);
    void clearTextLines() { textMessages.clear(); }
    std::vector<TextMessage> textMessages;

    int width() const;
    int height() const;
    bool hasWindow() const;

    // ---- camera (ViewCamera.cpp) ----
    // Space: the world plane is x, y; z grows away from the camera, so heights above the
    // ground are negative. Places the camera: view and inverse view, fog range, projection
    // (near 5, nearer when the eye is close to the target; far 100; an editor world 1 and
    // 10000) and the frustum planes. The offsets shift the picture's centre in normalised
    // device units.
    void setCamera(vmath::Vector3 eye, vmath::Vector3 target, float offsetX, float offsetY);
    // The device's world transform to the identity, view and projection to the camera's.
    void applyCameraTransforms();
    // applyCameraTransforms, then CameraBounds from the screen corners on the planes
    // z = 8 and z = -10.
    void updateVisibleArea();
    // The point of the plane z = height under the pixel.
    vmath::Vector3 screenToWorld(float px, float py, float height) const;
    // The pixel of a world point through the viewport; a point not beyond the eye's z is
    // first moved to the eye's z + 1 (never mirrored).
    void worldToPixel(vmath::Vector3 p, int& x, int& y) const;
    // The same without that correction (the object editor).
    void projectToPixel(vmath::Vector3 p, int& x, int& y) const;
    // Fractions of width and height (y from the top), corrected as worldToPixel.
    ScreenPoint worldToScreen(vmath::Vector3 p) const;
    float worldToScreenX(vmath::Vector3 p) const;
    float worldToScreenY(vmath::Vector3 p) const;
    float getAspect() const;
    const vmath::Matrix4& getInverseViewMatrix() const;
    // The mouse point on the highest scenery surface under it (terrain and objects near
    // it, the skipped ids left out), else on the floor; also kept in mouseWorld.
    vmath::Vector3 getMouseWorldPosition(float height, const std::vector<int32_t>& skipIds);
    // Duration clamped to 0.1..100 s, rise speed to -100..100; at the mouse it stands at
    // the mouse's screen fractions (list 1), otherwise at the world point (list 0).
    void addFloatingText(const std::string& text, vmath::Vector3 position, uint32_t colour, float riseSpeed,
                         float duration, bool atMouse);
    // The device's linear vertex fog on or off; when on, its colour, and the offsets that
    // setCamera turns into the fog range (camera height minus each offset).
    void setFog(bool enabled, uint32_t colour, float startOffset, float endOffset);
    // Fog off for drawing that must not be fogged, and back on (only while fog is on).
    void suspendFog();
    void resumeFog();
    // The world's scene is starting: the camera over the origin at height 25, its
    // transforms on the device, the viewport read back.
    void createSceneLayers();

    std::unique_ptr<CameraBlock> camera = std::make_unique<CameraBlock>();
    vmath::Vector3 cameraEye{0.0f, 0.0f, -25.0f};
    vmath::Vector3 cameraTarget;
    float screenOffsetX = 0.0f, screenOffsetY = 0.0f;
    platform::Viewport viewport;
    float fogStartOffset = 0.0f, fogEndOffset = 0.0f;
    bool fogEnabled = false;
    vmath::Vector3 mouseWorld;  // the last getMouseWorldPosition
    std::array<std::vector<FloatingText>, 2> floatingTexts;

    // ---- screenshots and the minimap capture (ViewScreenshots.cpp) ----
    // Draws the whole map from straight above into a 1024 x 1024 picture (the actors
    // chosen for the minimap, terrain and floor fully lit; black outside the borders
    // unless the map fits its minimap to them) and writes it as PNG to the path. False,
    // with a log line, when a target cannot be made or the file cannot be written.
    bool createMinimap(const std::string& pngPath);

    // The world point under the screen centre on the plane z = 0 (ViewCamera.cpp).
    float getCenterWorldX() const;
    float getCenterWorldY() const;

    // ---- immediate-mode GUI (ViewGui.cpp) ----
    // Every drawing call ends in addDrawCommand, which copies the command into the current
    // draw layer; renderGui draws the layers 0, 1, 2 after the scene, then the tooltip.
    void addDrawCommand(const GuiDrawCommand& command);
    void executeDrawLayer(int layer);
    void renderGui();
    // Whether a filled rectangle queued in this frame in a layer above `layer` (a panel, the
    // toolbar) lies over any part of the rectangle (screen fractions): a label of the world's
    // overlays is left out there, so none shows through or prints over a panel's texts.
    bool coveredFromAbove(float left, float top, float right, float bottom, int layer) const;
    // The GUI blend state; below 1 the texture's alpha is also multiplied by alpha.
    void setGuiAlpha(float alpha);
    // The device's fog colour only.
    void setFogColor(uint32_t colour);
    // Plain drawing calls (screen fractions, y down; colours ARGB, 0 = none).
    void drawImageRect(float x1, float y1, float x2, float y2, LoadedTexture* texture, uint32_t tint, float alpha,
                       LoadedTexture* secondTexture, bool pixelSnap);
    void drawRect(float x1, float y1, float x2, float y2, uint32_t outline, uint32_t fill);
    void drawTriangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t outline, uint32_t fill);
    void drawLine(float x1, float y1, float x2, float y2, uint32_t colour, float width);
    // x and y are clamped to -3..3; a background with a non-zero alpha byte draws a
    // rectangle of the text's size first.
    void drawText(float x, float y, const std::string& text, int font, bool centreX, bool centreY, uint32_t colour,
                  uint32_t background);
    void drawTextBox(float x1, float y1, float x2, float y2, const std::string& text, int font, uint32_t colour);
    // A bar of two images sized by the full image: the empty one, then the full one cut at
    // the fraction; the tooltip shows while the mouse is over it.
    void drawMeter(float x, float y, LoadedTexture* emptyImage, double fraction, const std::string& tooltip,
                   float scale, LoadedTexture* fullImage);
    // The mouse lies inside the rectangle (screen fractions, edges included).
    bool isMouseOver(float x1, float y1, float x2, float y2) const;

    // ---- widgets (ViewWidgets.cpp) ----
    // Each is called every frame, tests the mouse at once, queues its drawing into the
    // current layer and answers what happened in this frame. Clicks are not consumed:
    // overlapping widgets all see the same click. Hovered widgets request cursor 0.
    // The texture at its pixel size times scale, top-left at (x, y) or centred on it; a
    // non-zero angle turns it clockwise about (x, y). Nothing without a device texture.
    void drawImage(float x, float y, LoadedTexture* texture, bool centred, float scale, float angle);
    void drawQuad(LoadedTexture* texture, const GuiVertex vertices[4]);
    // radius as a fraction of the width.
    void drawCircle(float x, float y, float radius, uint32_t colour);
    // Left-aligned, vertically centred, no background.
    void drawTextLeft(float x, float y, const std::string& text, int font, uint32_t colour);
    // The frame's tooltip (macros expanded); the last call of the frame wins. The tooltip
    // is drawn on an opaque box beside the mouse, below the pointer.
    void setTooltip(const std::string& text);
    // The same for a control: the rectangle (fractions of the screen) holds the control and
    // its label, and the tooltip stands clear of it (below it, or above where the window
    // leaves no room below).
    void setTooltip(const std::string& text, float x1, float y1, float x2, float y2);
    // A part of the screen (fractions) that this frame's tooltip keeps clear of, as it
    // keeps clear of the window's edges: the minimap in its corner. The tooltip moves out
    // to its left, or below it where the window leaves no room to its left.
    void keepTooltipClearOf(float x1, float y1, float x2, float y2);
    // The picture's size as fractions of the screen; 0 without one or when it fails to load.
    float getImageWidth(LoadedTexture* texture);
    float getImageHeight(LoadedTexture* texture);
    // Bytes of every texture in the store (debug display).
    int64_t getTextureMemory() const;
    // The mouse lies closer than 0.003 (fractions) to the segment.
    bool isMouseOverLine(float x1, float y1, float x2, float y2) const;
    bool isLineClicked(float x1, float y1, float x2, float y2) const;
    // A press (or, onRelease, a release) of the left button over the rectangle in this
    // frame, or with doubleClickOnly the game's double click; plays the sound ("click",
    // for double clicks "floatclick", when empty). Nothing while input is disabled, and no
    // release that ends a scroll bar's press (isPressHeldByScrollBar), here as in
    // isLineClicked and checkbox.
    bool rectClicked(float x1, float y1, float x2, float y2, bool onRelease, bool doubleClickOnly,
                     const std::string& sound);
    // Answers the value after this frame's toggle.
    bool checkbox(float x1, float y1, float x2, float y2, bool value, const std::string& tooltip,
                  const std::string& label, int font, uint32_t colour);
    bool imageButton(float x1, float y1, float x2, float y2, LoadedTexture* image, LoadedTexture* hoverImage,
                     const std::string& tooltip, bool pulse, bool onRelease);
    bool iconButton(float x1, float y1, float x2, float y2, LoadedTexture* icon, uint32_t fill, bool onRelease,
                    const std::string& tooltip);
    bool textButton(float x1, float y1, float x2, float y2, const std::string& label, int font, bool onRelease,
                    uint32_t fill, bool centred, bool doubleClickOnly, uint32_t textColour, const std::string& tooltip,
                    uint32_t outline);
    // The text wrapped to at most x2 - x1; its wrapped height goes to *height (when given).
    bool textLink(float x1, float y1, float x2, const std::string& text, int font, bool onRelease, uint32_t colour,
                  uint32_t hoverColour, float* height);
    // Widened to its label when narrower; clicked on release.
    bool menuButton(float x1, float y1, float x2, float y2, const std::string& label, int font, uint32_t colour,
                    uint32_t hoverColour, const std::string& sound, const std::string& tooltip);
    // True while the value is being set by the mouse. Sliders are known by their order in
    // the frame, so a screen makes its sliders in the same order every frame.
    bool slider(float& value, float x1, float y1, float x2, float y2, bool vertical, float minimum, float maximum,
                bool quartic);
    // A slider with an edit box for the number beside it; true when the value changed.
    bool floatSliderField(float x1, float y1, float x2, float y2, float& value, float minimum, float maximum,
                          bool quartic);
    int activeSlider = -1;  // the slider being dragged; -1 none

    // ---- clickable regions (the play driver's targets) ----
    // While recording is on, every widget that takes a click notes its rectangle under its
    // label (buttons, check boxes, links: their text; picture buttons: their tooltip, or
    // the picture's path without one; the game windows add their cells and replies). The
    // GUI pass closes the frame: its regions become the last drawn frame's. Off unless the
    // play driver runs, which costs each widget one test of the flag.
    struct ClickRegion {
        std::string label;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels
    };
    void setRecordingClickRegions(bool on);
    bool recordingClickRegions() const { return recordingRegions_; }
    // The rectangle in fractions of the screen, as the widgets take theirs.
    void recordClickRegion(const std::string& label, float x1, float y1, float x2, float y2) {
        if (recordingRegions_) addClickRegion(label, x1, y1, x2, y2);
    }
    const std::vector<ClickRegion>& lastFrameClickRegions() const { return lastFrameRegions_; }
    // While recording: the content paths of the pictures the last drawn frame's GUI drew
    // (its images and image buttons, in drawing order).
    const std::vector<std::string>& lastFrameImages() const { return lastFrameImages_; }
    // While recording, also the last drawn frame's commands in the order they were drawn,
    // each with its layer (the tooltip included), for the layout check (GuiLayoutCheck.h).
    const std::vector<guilayout::FrameItem>& lastFrameDrawList() const { return lastFrameItems_; }
    // While recording: whether the last drawn frame showed a tooltip for a control, and the
    // control's rectangle with its label in pixels (for the layout check).
    bool lastFrameTooltipControl(guilayout::PixelRect& control) const {
        control = lastTooltipControl_;
        return lastHasTooltipControl_;
    }
    // While recording: the parts of the last drawn frame its tooltip kept clear of, in
    // pixels (keepTooltipClearOf).
    const std::vector<guilayout::PixelRect>& lastFrameTooltipClearOf() const { return lastTooltipClearOf_; }
    // Where a Text command's letters lie in pixels, measured with its font as it is drawn.
    guilayout::TextExtent measureTextForLayout(const GuiDrawCommand& command) const;
    // GUI passes since the program started (each drawn frame, a modal box's included).
    uint64_t guiPassCount() const { return guiPasses_; }

    // ---- edit boxes (ViewEditBox.cpp) ----
    // The text-entry widget. A box is known by its order among the frame's boxes, the text
    // shown and its place; its editing state lives in the pool until the first frame
    // without a call. True in the frame an edit is committed (Enter, Esc, a right press or
    // the focus leaving) with a text that differs from the one last handed out, which is
    // then in `text`. With liveCopy `text` follows every keystroke. No free state: the
    // text is only drawn and the call answers false.
    // What was typed is handed out before anything else can act on the input that ends the
    // editing: while a focused box without liveCopy holds text not yet handed out, a press
    // outside it (and outside its companions), a right press, the wheel outside it, Esc, a
    // function key or a Ctrl shortcut (not Ctrl+A, C, X, V) waits in the view for one pump,
    // together with every input after it, and in the frame between, the box's call commits;
    // in every pump, whatever waited before (handPendingInput). So a click that hides the box
    // (another tab, a list row, a closed window) or a shortcut (Ctrl+S) finds the text handed
    // out. A box the commit opens (a refusal) is answered first; then the input acts
    // (beginModalInput). A liveCopy box's caller holds every keystroke already: nothing
    // waits for it.
    // A box whose text is refused when it holds a letter the game's text cannot hold (a name
    // that becomes a path, a script's value: keepsLostLetters) keeps the stand-in for a
    // typed or pasted character the game's text cannot hold (platform::kLostCharacter), so
    // the text can be refused with its cause; other boxes drop it.
    bool textEdit(std::string& text, bool* hasFocus, float x1, float y1, float x2, float y2,
                  const std::string& shown, uint32_t colour, bool liveCopy, bool takeFocus, int font, int maxLength,
                  bool keepsLostLetters = false);
    // The multi-line box (ViewMultilineEdit.cpp), called and known like textEdit, with the
    // shown text as it is: wrapped to the box's width, Enter breaks the line, the arrows,
    // Home and End (with Ctrl: the whole text's ends) and the Page keys move the caret, the
    // mouse places it and selects, the wheel and a scroll bar (shown when the text is taller
    // than the box) scroll, Ctrl+A/C/X/V as in the one-line box. A maxLength of 1 or more
    // caps the text (typing, Enter and pasting alike) and the box says so once it is full.
    // Commits: Esc, a right press, or the focus leaving.
    bool textEditMultiline(std::string& text, bool* hasFocus, float x1, float y1, float x2, float y2,
                           const std::string& shown, uint32_t colour, bool liveCopy, bool takeFocus, int font,
                           int maxLength);
    // A part of the screen that belongs to the focused box in this frame (the list of values
    // offered for what is being typed): a press there in the next frame is the caller's own
    // business with the box's text and does not wait for the box's commit.
    void addEditBoxCompanion(float x1, float y1, float x2, float y2);
    // What the box of the last textEdit call holds as typed so far, before its commit (a
    // caller that offers choices for the text reads it here without taking it).
    std::string typedInLastEditBox() const;
    // Draws one box and handles its mouse selection and the Ctrl shortcuts (renderGui).
    void renderEditBox(EditBoxState& state);
    void renderMultilineEditBox(EditBoxState& state);
    // One key (Backspace, End, Home, Left, Right, Delete, and for a multi-line box Enter, Up,
    // Down, Page Up, Page Down; character 0) or one typed character (key 0) for a focused box.
    void editBoxKey(EditBoxState& state, int key, char character);
    void multilineEditBoxKey(EditBoxState& state, int key, char character);
    // Moves a multi-line box's first shown line so that the caret's line is shown.
    void multilineScrollToCaret(EditBoxState& state);
    // Any registered box has the focus.
    bool isTextEditActive() const;
    std::vector<EditBoxState> editBoxPool = std::vector<EditBoxState>(kEditBoxPoolSize);
    std::vector<EditBoxEntry> editBoxEntries;

    // ---- scroll bars (ScrollBar.cpp) ----
    void addScrollBar(ScrollBar* bar, int layer);
    void removeScrollBar(ScrollBar* bar);
    // Another registered bar drawn over this one (in a later layer, or registered later in
    // the same layer) lies under the mouse: a press there is that bar's.
    bool isScrollBarCoveredAtMouse(const ScrollBar* bar) const;
    // A registered bar holds the left button's press (it went down on one of its parts and
    // has not yet been let go): the release that ends it is the bar's, no widget's click.
    bool isPressHeldByScrollBar() const;
    std::vector<ScrollBar*> scrollBars;  // in registration order
    // The right mouse button went up in this input frame.
    bool isRightButtonReleased() const;

    // The floating texts into the current layer; expired ones are removed.
    void renderFloatingTexts();
    // Renderers of one command each.
    void renderLine(const GuiDrawCommand& command);
    void renderCircle(const GuiDrawCommand& command);

    int drawLayer = 0;        // the layer addDrawCommand appends to; callers set it directly
    // The role addDrawCommand gives the commands it queues (shadows and tooltips are told
    // to the layout check by it); callers set it and put it back, and renderGui leaves it
    // at Page.
    GuiDrawRole drawRole = GuiDrawRole::Page;
    std::string tooltip;      // the frame's tooltip, drawn over everything by renderGui
    int lastDrawKind = 5;     // the kind of the last executed command (5 before any)
    int imageAlphaMode = -1;  // -1 none, 0 translucent, 1 two textures, 2 opaque applied
    int editBoxSequence = 0;  // per-frame counters the widgets number their boxes and sliders by
    int sliderCounter = 0;
    // Test access to the layers: one layer's array, a copy of its used entries, and
    // dropping every queued command.
    const GuiDrawLayer& drawLayerForTests(int layer) const { return drawLayers_[static_cast<size_t>(layer)]; }
    std::vector<GuiDrawCommand> queuedCommandsForTests(int layer) const {
        const GuiDrawLayer& l = drawLayers_[static_cast<size_t>(layer)];
        return std::vector<GuiDrawCommand>(l.commands.begin(), l.commands.begin() + l.count);
    }
    int queuedCountForTests() const { return drawLayers_[0].count + drawLayers_[1].count + drawLayers_[2].count; }
    void clearDrawLayersForTests() { clearDrawLayers(); }
    // Drops every queued command (the error box starts on an empty screen), and the click
    // regions of the widgets laid out with them: what is never drawn is no click target.
    void clearDrawLayers() {
        for (GuiDrawLayer& l : drawLayers_) l.count = 0;
        frameRegions_.clear();
    }

    // ---- fonts and text (ViewText.cpp) ----
    // Unloads the slots, empties the text caches, computes the font scale from the screen
    // height and the font-scale option, and loads the slots from the program folder.
    void loadFonts();
    float getFontScale() const { return fontScale_; }
    // The font scale (which also sizes the screens' layouts) for a window of that size and
    // the options' text size (0 to 1): larger with the window's height and the text size.
    // Above the slider's middle it never grows past what lets the tallest and widest
    // screens (the inventory over the quick bar, the title's logo, the launcher's column)
    // fit the window: there the upper half runs from the middle's scale to that limit (or
    // stays at the middle's where the window has no more room).
    static float fontScaleFor(int width, int height, double textSize);
    // Screen fractions; a slot that is not loaded measures 0.
    float getFontHeight(int slot) const;
    // The height a row of the slot's text needs to show every glyph whole: the line height,
    // or more where a glyph (an underscore, a descender) hangs below the line.
    float getFontRowHeight(int slot) const;
    float getTextWidth(const std::string& text, int slot);
    float getTextHeight(const std::string& text, int slot, float wrapWidth);
    // How many pixels the text's tallest letter stands above its baseline in the slot (its
    // capitals' or ascenders' height, as drawn); 0 for a slot not loaded.
    int getLetterHeight(const std::string& text, int slot) const;
    // The text when it fits into maxWidth (screen fractions) in the slot, else its longest
    // head (trailing blanks dropped) followed by "..." that fits; "..." alone at the least.
    std::string fitText(const std::string& text, int slot, float maxWidth);
    int charIndexAt(const std::string& text, int slot, int pixelOffset) const;
    // Draws one Text command from its cached texture, making it first when needed.
    void renderTextSingle(const GuiDrawCommand& command);
    // Ages the cached strings; those unused for more than `frames` frames are freed.
    void purgeTextTextures(int frames);
    // Frees every cached string and empties the two measuring caches.
    void releaseTextTextures();
    const std::vector<TextTexture>& textTexturesForTests() const { return textTextures_; }
    const GuiFont& fontForTests(int slot) const { return fonts_[static_cast<size_t>(slot)]; }
    // The bytes the width cache holds: its texts and what the map keeps beside each.
    size_t widthCacheBytesForTests() const;
    static constexpr size_t widthCacheBoundForTests() { return kWidthCacheBytes; }
    // The wrap widths whose heights are cached for the text in the slot.
    size_t cachedWrapWidthsForTests(const std::string& text, int slot) const {
        const auto it = heightCache_.find(text);
        return it == heightCache_.end() ? 0 : it->second.byWidth[static_cast<size_t>(slot)].size();
    }

    bool ready = false;            // set as the last step of a complete construction
    bool deviceLost = false;       // lost and not yet reset
    // Full screen only: the mouse clip is set again at the next mouse move (after the
    // window came back to the front).
    bool reclipPending = true;
    bool deviceResetting = false;  // inside a device reset
    bool lampLighting = false;     // the world lights the closest lamps
    bool errorBoxOpen = false;
    bool noMoreErrors = false;     // "Don't show more errors" was chosen
    int framesPresented = 0;
    // The scene graph (ViewScene.cpp): the root node draws the layers in index order;
    // layers 1 and 4 sort their drawable nodes by depth.
    LayeringSceneNode rootNode;
    std::array<RenderLayer, kRenderLayerCount> renderLayers;

    // Test hooks. The device stays lost for the next `pumps` pumps, then is reset.
    void forceDeviceLoss(int pumps);
    // A scripted key press (down in this input frame, released at once).
    void pressKeyForTests(int virtualKey);
    void setWindowActiveForTests(bool active);
    // The size a windowless view reports (1280 x 720 until set).
    void setScreenSizeForTests(int width, int height);
    // The mouse position in pixels, and a release of the right button in this frame.
    void setMouseForTests(int x, int y);
    void releaseRightButtonForTests() {
        rightDown = false;
        rightDownPrev = true;
    }

private:
    void addClickRegion(const std::string& label, float x1, float y1, float x2, float y2);
    bool recordingRegions_ = false;
    std::vector<ClickRegion> frameRegions_;      // this frame's, so far
    std::vector<ClickRegion> lastFrameRegions_;  // the last drawn frame's
    std::vector<std::string> lastFrameImages_;   // the last drawn frame's pictures
    std::vector<guilayout::FrameItem> frameItems_, lastFrameItems_;  // the same for the draw list
    // The control the frame's tooltip explains (fractions), set with the tooltip.
    bool tooltipHasControl_ = false;
    float tooltipControl_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool lastHasTooltipControl_ = false;
    guilayout::PixelRect lastTooltipControl_;
    // What the frame's tooltip keeps clear of (fractions), and the last drawn frame's (pixels).
    std::vector<guilayout::PixelRect> tooltipClearOf_, lastTooltipClearOf_;
    // The frame's tooltip on its box, beside the mouse or its control, clear of the window's
    // edges and of tooltipClearOf_; notes the control for the layout check.
    void queueTooltip();
    uint64_t guiPasses_ = 0;
    // The scene graph and the shared state blocks of its nodes (ViewScene.cpp).
    void makeSceneGraph();
    void createNodeStateBlocks();
    // Before a reset: node state blocks, disc-mesh and model buffers, the device objects of
    // the tree and of the world's nodes outside it. After a reset: the tree and those nodes.
    void releaseSceneVolatiles();
    void restoreSceneVolatiles();
    // The view goes: node state blocks ("3 " "4 "), disc meshes ("5 " "6 "), model buffers ("7").
    void releaseSceneForShutdown();
    // The start's steps (View.cpp), in their order.
    void start();
    bool findDisplay(platform::DisplayInfo& display, std::string& videoError);
    void logDisplay(const platform::DisplayInfo& display);
    bool placeWindow(const platform::DisplayInfo& display, bool asWindowed, bool fullscreenWindowed,
                     platform::WindowPlacement& placement);
    bool createDeviceWithFallbacks(const platform::DisplayInfo& display, bool fullscreenWindowed,
                                   platform::WindowPlacement& placement);
    int32_t makeDevice(int attempt, const platform::WindowPlacement& placement, std::string& reason);
    void logDeviceRefusal(int32_t result, const std::string& reason);
    void showDriversBox(int32_t result);
    void prepareDevice();
    void loadStartingResources();
    void errorBox(const std::string& text);
    // A window event, and the steps of the longer ones.
    void handleEvent(const platform::WindowEvent& event);
    void handleKeyDown(int virtualKey);
    void handleMouseDown(const platform::WindowEvent& event);
    void handleMouseUp(const platform::WindowEvent& event);
    void noteClickForDoubleClick();
    void loadCursors();
    void setDefaultStates();
    void deleteAllTextures();  // logs each record's release and deletes it (LoadedTexture.cpp)
    void sweepEditBoxes();
    // The call both edit boxes share: finds or makes the box's state, moves the focus,
    // commits.
    bool editBoxCall(std::string& text, bool* hasFocus, float x1, float y1, float x2, float y2,
                     const std::string& display, uint32_t colour, bool liveCopy, bool takeFocus, int font,
                     int maxLength, bool multiline, bool keepsLostLetters = false);
    // ---- the window's input, in its order (ViewInputQueue.cpp) ----
    // An input event of the window waits in pendingInput_ and is handled in the same pump
    // (handPendingInput), in its order, unless an event before it waits: an event that ends
    // the editing of a focused box holding text not yet handed out (endsUncommittedEditing)
    // waits for the next pump, so the box's call commits in the frame between; and input that
    // came in a later pump than input already handled in this pump waits too where either
    // changes a key, a button or the wheel, so what the hand did in two frames never acts in
    // one (a press and its release, a release and the move after it). Every event after a waiting one waits with it. The rule is asked of
    // each event as it comes to be handled, whatever waited before it. Other events (focus,
    // size, quit) are handled as they come.
    void takeWindowEvent(const platform::WindowEvent& event);
    void handPendingInput();
    // Whether the event ends the editing of a focused box that holds text not yet handed
    // out; each such box is then asked to commit in its next call.
    bool endsUncommittedEditing(const platform::WindowEvent& event);
    std::vector<PendingInput> pendingInput_;  // in the order the window gave them
    uint32_t pumpCount_ = 0;
    // The pump that last handed input on, the pump that input came in, and whether a key,
    // button or wheel change was among what it handed on.
    uint32_t handledInPump_ = 0;
    uint32_t handledCameIn_ = 0;
    bool changeHandledInPump_ = false;
    // A modal loop (the message, question and error boxes) that begins while input waits:
    // that input was meant for the frame under the box. It is set aside with the releases of
    // the keys and buttons down when the box opened (or pressed in the input set aside),
    // which come while the box is up, and handed on in its order after the box was answered,
    // with those keys down again (beginModalInput, endModalInput). One entry for each loop
    // running now, the innermost last.
    struct SetAsideInput {
        std::vector<PendingInput> input;
        std::array<bool, 256> releaseAwaited{};  // a release of this key belongs to the input
        std::array<bool, 256> downAtStart{};     // the keys down when the box opened
    };
    std::vector<SetAsideInput> setAsideInput_;
    void beginModalInput();
    void endModalInput();
    // Whether the event, come while a modal loop runs, is a release the loop's set-aside
    // input awaits; it then joins that input.
    bool joinsSetAsideInput(const platform::WindowEvent& event);
    // The boxes' companions (addEditBoxCompanion) in pixels: this frame's, and the last
    // drawn frame's, which the events of the next pump are measured against.
    std::vector<guilayout::PixelRect> editBoxCompanions_, lastEditBoxCompanions_;
    int lastEditBoxState_ = -1;  // the pool index the last textEdit call used; -1 none
    // The frame a modal box opened over: the GUI it had queued and its edit boxes (their
    // focus given back at the end), drawn under every pass of the box and taking no input.
    struct FrameUnderBox {
        std::array<std::vector<GuiDrawCommand>, 3> layers;
        std::vector<EditBoxEntry> boxes;
        std::vector<bool> focus;
    };
    FrameUnderBox freezeFrameUnderBox();
    void drawFrameUnderBox(const FrameUnderBox& under);
    void thawFrameUnderBox(FrameUnderBox& under);
    bool wholeFrameUnderNextBox_ = false;  // keepWholeFrameUnderNextBox
    // The modal loop shared by the message and error boxes; errorBox adds the check box.
    bool runBoxLoop(const std::string& title, const std::string& text, bool okOnly, bool errorBox,
                    const std::string& yesLabel = "Yes", const std::string& noLabel = "No",
                    bool* answered = nullptr, bool enterAnswersYes = true);
    LoadedTexture* checkboxTexture_ = nullptr;  // "ui/checkbox.png", held while the view lives

    std::unique_ptr<platform::GlWindow> window_;
    std::unique_ptr<platform::RenderDevice> ownedDevice_;
    std::optional<ScriptedView> script_;
    std::array<bool, 256> testPressed_{};
    std::vector<std::vector<uint8_t>> cursorFiles_;  // the cursor table: file bytes, empty when missing
    bool videoStarted_ = false;
    bool quitPosted_ = false;
    bool scriptedActive_ = true;
    int lossPumpsLeft_ = 0;
    int cursor_ = 0;
    int width_ = 1280;
    int height_ = 720;
    // GUI renderer state (ViewGui.cpp).
    std::array<GuiDrawLayer, 3> drawLayers_;
    GuiDrawCommand textCommand_;  // reused by the text calls, so queueing a text copies no string twice
    GuiColorVertex colorVertices_[5];
    GuiColorVertex circleVertices_[25];
    GuiVertex imageVertices_[4];
    uint16_t indices_[6] = {0, 1, 2, 0, 2, 3};
    platform::StateBlockHandle guiStateBlock_;
    void renderImage(const GuiDrawCommand& command);
    void renderRect(const GuiDrawCommand& command);
    void renderTriangle(const GuiDrawCommand& command);
    void renderVertices(const GuiDrawCommand& command);
    // A failed device call of the GUI: reported; a failed draw also breaks the device objects.
    bool guiCall(int32_t result, int line, bool isDraw);
    void releaseGuiVolatiles();
    // The pixel transform of the GUI pass: y up from the bottom, no depth test.
    void applyGuiTransform();
    // Text renderer state (ViewText.cpp).
    std::unique_ptr<FontLibrary> fontLibrary_;
    std::array<GuiFont, kFontSlotCount> fonts_;
    float fontScale_ = 1.0f;
    std::array<uint8_t, 256> brightCoverage_{};
    std::array<uint8_t, 256> plainCoverage_{};
    // Wrapped heights of one text: per slot the last kWrapWidthsPerText (wrap width,
    // height) pairs asked for, the oldest replaced first, so a text measured at ever new
    // widths (a box being resized) keeps a short list.
    static constexpr size_t kWrapWidthsPerText = 8;
    struct HeightEntry {
        std::array<std::vector<std::pair<float, float>>, kFontSlotCount> byWidth;  // (wrap width, height)
        std::array<uint8_t, kFontSlotCount> nextReplaced{};
    };
    // Widths per text and slot. Bounded: an entry counts its text's bytes and what the map
    // keeps beside them; a text that would take the cache past kWidthCacheBytes empties it
    // first (a screen measures far less in a frame, so none of them loses its widths from
    // one frame to the next), and a text of more than a sixteenth of it is measured each time.
    static constexpr size_t kWidthCacheBytes = size_t{4} << 20;
    static size_t widthCacheEntryBytes(const std::string& text) { return text.size() + 96; }
    std::unordered_map<std::string, std::array<float, 10>> widthCache_;
    size_t widthCacheBytes_ = 0;
    std::unordered_map<std::string, HeightEntry> heightCache_;
    std::vector<TextTexture> textTextures_;
    platform::StateBlockHandle textStateBlock_;
    std::vector<uint8_t> textImage_;  // the coverage image a text texture is built in
    std::string textScratch_;         // a single-line text with its line breaks replaced
    bool makeTextTexture(const GuiDrawCommand& command, TextTexture& out);
    // Releases every cached string (device reset); the measuring caches stay.
    void dropTextTextures();
    bool drawTextTexture(TextTexture& entry, float x, float y, uint32_t colour);
    void buildCoverageTables();
};

// The one view; null before the engine creates it and after the engine destroys it.
extern View* theView;

// The u32 millisecond tick the GUI's timings read (caret blink, edit-box scrolling,
// floating texts); tests set their own source, null restores the system tick.
uint32_t guiTickCount();
void setGuiTickSourceForTests(uint32_t (*source)());

// A rectangle of the ground plane in world units.
struct CameraRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    // The type of the scene node being drawn (the scene graph writes it, so a node can
    // tell whether the one drawn before it was of its own kind).
    int32_t nodeType = 0;
};
// The visible world rectangle of the current frame (the camera sets it each frame; for
// now tests do).
extern CameraRect CameraBounds;
// The scene graph's fast-mode switch; true at start.
extern bool sceneFastMode;

// Copies the last presented picture (the window's size) into a capture, which the caller
// releases (delete). Null, with a log line, without a view or a presented frame.
// (ViewScreenshots.cpp)
ScreenCapture* take_screen_shot();
// Writes the capture as JPEG "<documents>/Tallowfen/screen<date>_<time><suffix>.jpg"
// (red, green, blue from bytes 2, 1, 0 of each pixel), making the folder when missing,
// and returns the file name; empty, with a log line, when nothing could be written.
std::string save_screen_shot(ScreenCapture* capture, const std::string& suffix, int quality);
// The view's error box; logs the text and "\n". While a box is open, during a device
// reset or without a ready view the system box captioned "Error" is shown instead; once
// "Don't show more errors" was chosen no box appears for the rest of the run.
void view_showerror(const std::string& text);
// The same box for reportError, which has written the text to the log already.
void view_showReportedError(const std::string& text);

// The file name of a screenshot taken at that local time.
std::string screenShotPath(const std::string& documents, const std::string& suffix, const std::tm& local);
// The local time screenshots are named by; an empty function restores the system clock.
void setScreenShotClockForTests(std::function<std::tm()> clock);
