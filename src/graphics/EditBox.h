#pragma once
// The editing state of the GUI's one text-entry widget (View::textEdit, ViewEditBox.cpp).
// A screen calls the widget every frame; what must survive between the calls (text,
// caret, selection, focus, scroll) lives in a fixed pool of EditBoxState records inside
// the View, tied to the calls by EditBoxEntry registrations that the GUI pass sweeps once
// per frame. Main thread only.
#include <cstdint>
#include <string>

class GuiFont;

constexpr int kEditBoxPoolSize = 2000;

struct EditBoxState {
    int id = 0;                 // the frame's edit-box sequence number at creation
    bool free = true;
    std::string text;
    uint32_t blinkTick = 0;     // tick of the last caret blink change
    bool blinkOn = false;
    int caret = 0;
    int anchor = -1;            // other end of the selection; -1 none
    int firstVisible = 0;
    int lastVisible = 0;        // one past the last character shown
    uint32_t color = 0;
    bool focus = false;
    bool selecting = false;     // a mouse selection is in progress
    int font = 0;
    uint32_t scrollTick = 0;    // tick of the last automatic scroll step
    int maxLength = 0;          // longest typed text; below 1 no limit
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels

    // Moves firstVisible so that the caret lies inside the box, measured with the whole-
    // pixel advances of the font (bytes 128..255 count 0). firstVisible never goes below 0,
    // however narrow the box.
    void scrollToCaret(const GuiFont& fontSlot);
};

struct EditBoxEntry {
    int state = -1;             // index into the View's pool
    std::string text;           // the caller's text at creation or at the last commit
    bool seen = false;          // set by the sweep; cleared by every call of the frame
    bool commitPending = false;
    bool hadFocus = false;
};

// Removes the characters between caret and anchor and returns them; caret := the smaller
// end, anchor := -1. Nothing happens (and "" is returned) when either is below 0; ends
// beyond the text are cut to it.
std::string cutSelection(int& caret, std::string& text, int& anchor);
