#pragma once
// The frame of the editor's modal choosers (file browser, pickers, distance tool): each
// runs passes of its own until it is answered, while the editor's frame, the world, its
// scripts and physics stand still. A pass takes its seconds from the loop's own Timer and
// pumps the window's messages (beginPass), then the chooser queues its GUI, then endPass
// clears the screen to the chooser's colour, draws the world's scene when the chooser shows
// the world, the GUI and the cursor, presents, closes the input frame, updates the sound
// engine, gives the feedback form its turn and, while the window is in the background,
// sleeps 50 ms so that a chooser left open does not spin. finish consumes the closing
// click (and keys) so that nothing of the chooser reaches the editor. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "editor/EditorPalette.h"
#include "engine/Timer.h"

class View;

class EditorModalLoop {
public:
    // Closes the view's input frame (the click that opened the chooser is not seen again;
    // when the button is still held, its release is dropped as it comes), drops the GUI the
    // caller queued so far (the chooser's passes show only its own) and starts the timer.
    explicit EditorModalLoop(View& view);
    EditorModalLoop(const EditorModalLoop&) = delete;
    EditorModalLoop& operator=(const EditorModalLoop&) = delete;

    // The start of a pass: the seconds since the last pass, then the window's messages.
    // False once the quit message was seen (the chooser ends after this pass).
    bool beginPass();
    float seconds() const { return seconds_; }

    // How the end of a pass draws.
    struct Frame {
        uint32_t clearColour = editorpalette::kBlack;
        bool clearDepth = false;
        bool drawScene = false;  // the world's scene under the GUI
    };
    void endPass(const Frame& frame);

    // After the loop: the mouse buttons are consumed (a release still to come of a held
    // button included), and the keys too when asked.
    void finish(bool alsoKeys);

    // Tests: the sleep of a pass in the background goes to this function instead of the
    // platform's (empty: the platform's sleep again).
    static void setBackgroundSleepForTests(std::function<void(uint32_t)> sleeper);

private:
    View& view_;
    Timer timer_;
    float seconds_ = 0.0f;
};

// The sleep of a pass while the window is in the background.
constexpr uint32_t kModalBackgroundSleepMs = 50;

// A hint of the pickers: black text on a translucent white box at the left edge, y a
// fraction of the screen height.
void drawModalHint(View& view, float y, const std::string& text);
