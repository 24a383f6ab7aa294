#pragma once
// The editing state of the GUI's text-entry widgets: the one-line box (View::textEdit,
// ViewEditBox.cpp) and the multi-line box (View::textEditMultiline, ViewMultilineEdit.cpp).
// A screen calls the widget every frame; what must survive between the calls (text,
// caret, selection, focus, scroll) lives in a fixed pool of EditBoxState records inside
// the View, tied to the calls by EditBoxEntry registrations that the GUI pass sweeps once
// per frame. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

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
    bool keepsLostLetters = false;  // keeps platform::kLostCharacter (its text is refused with it)
    bool commitAsked = false;   // an input that ends the editing waits: the next call commits
    bool liveCopy = false;      // the caller takes every keystroke (nothing waits for a commit)
    bool frozen = false;        // in the frame under a modal box: drawn by the box's passes alone
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels
    // The multi-line box: its text wraps into lines, Enter breaks a line, and it scrolls by
    // whole lines.
    bool multiline = false;
    int topLine = 0;            // the first wrapped line shown
    int column = -1;            // the caret's pixel column kept by Up, Down and the Page keys; -1 none
    bool barDragging = false;   // the scroll bar's knob is held
    int barGrab = 0;            // pixels from the knob's top to the mouse when it was taken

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

// One wrapped line of a multi-line box: the characters [start, end). A soft line was
// wrapped, so the next line starts at `end`; a hard line ends at a line break (the next
// line starts after it) or at the end of the text.
struct EditLine {
    int start = 0;
    int end = 0;
    bool soft = false;
};

// The text in lines no wider than `limit` (16.16 pixels) in the font: breaks at "\n", wraps
// after the last blank that lets a word fit, and breaks a word longer than a line between
// its characters. Blanks never wrap (they may hang past the edge); every line holds at
// least one character unless it is empty. An empty text, or one ending in a line break,
// ends with an empty line.
std::vector<EditLine> wrapEditLines(const std::string& text, const GuiFont& font, int64_t limit);

// Removes the characters between caret and anchor and returns them; caret := the smaller
// end, anchor := -1. Nothing happens (and "" is returned) when either is below 0; ends
// beyond the text are cut to it.
std::string cutSelection(int& caret, std::string& text, int& anchor);
