// The edit box: the GUI's one text-entry widget. The screen calls View::textEdit every
// frame like any widget; the call finds its EditBoxState in the View's fixed pool by the
// box's order among the frame's boxes, the text the caller shows and its place in pixels,
// and takes a free state when there is none. Keys and typed characters reach the focused
// states from the window events (View::handleEvent); the GUI pass draws every state in
// use (renderEditBox, which also handles the mouse selection and the Ctrl shortcuts) and
// then sweeps the registrations: a box not called in a frame is drawn once more and freed.
// Commits (Enter, Esc, a right press, the focus leaving) hand the text to the caller. An
// input that ends the editing of a box holding text not yet handed out waits one pump
// (endsUncommittedEditing, asked by the input queue, ViewInputQueue.cpp), so the box's call
// commits in the frame before the input acts, whatever that input then hides. Main thread
// only.
#include <algorithm>
#include <string>

#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "graphics/ViewPixels.h"
#include "platform/Clipboard.h"
#include "platform/gl/GlWindow.h"
#include "platform/TextEncoding.h"

namespace {

using viewpixels::safeSize;

constexpr int32_t kSectionTextEdit = 121;  // view_gui_textedit
using keys::kBackspace;
using keys::kEnter;
using keys::kShift;
using keys::kControl;
using keys::kAlt;
using keys::kEscape;
constexpr int kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;
constexpr int kPageUp = 33, kDown = 40, kFirstFunctionKey = 0x70, kLastFunctionKey = 0x87;

int wholeAdvance(const GuiFont& font, unsigned char c) {
    const GuiGlyph* glyph = font.glyph(c);
    return glyph ? static_cast<int>(glyph->advance >> 16) : 0;
}

bool printable(unsigned char c) { return (c >= 32 && c < 127) || c >= 160; }

// The pixel row a one-line box's text starts at, the box's border on rows y1 and y2: a pixel
// below the top, or a pixel higher where the font's lowest ink (an underscore, the tail of a
// "g") would otherwise lie on the bottom border, unless its highest ink (the top of a "(")
// would then touch the top border. The line never starts above the box.
int textTopInBox(const GuiFont& font, int y1, int y2) {
    int inkTop = font.lineHeight, inkBottom = 0;
    for (int c = 1; c < 128; ++c) {
        const GuiGlyph* glyph = font.glyph(static_cast<unsigned char>(c));
        if (!glyph || glyph->rows <= 0) continue;
        inkTop = std::min(inkTop, font.ascender - glyph->top);
        inkBottom = std::max(inkBottom, font.ascender - glyph->top + glyph->rows - 1);
    }
    const int rowsShort = y1 + 1 + inkBottom - (y2 - 1);
    return y1 + 1 - std::max(0, std::min({rowsShort, 1, inkTop}));
}

// text[from, to) with both ends kept inside the text.
std::string span(const std::string& text, int from, int to) {
    const int n = static_cast<int>(text.size());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

} // namespace

std::string cutSelection(int& caret, std::string& text, int& anchor) {
    const int m = std::min(caret, anchor);
    if (m < 0) return {};
    const int n = static_cast<int>(text.size());
    const int from = std::min(m, n);
    const int to = std::clamp(std::max(caret, anchor), from, n);
    std::string removed = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    caret = from;
    anchor = -1;
    return removed;
}

void EditBoxState::scrollToCaret(const GuiFont& fontSlot) {
    const int limit = x2 - x1 - 5;
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    if (caret < firstVisible) firstVisible = std::max(caret, 0);
    int width = 0;
    for (int i = firstVisible; i < caret; ++i) width += wholeAdvance(fontSlot, static_cast<unsigned char>(text[i]));
    if (width < limit) return;
    firstVisible = caret - 1;
    int total = 0;
    while (firstVisible > 0) {
        const int e = wholeAdvance(fontSlot, static_cast<unsigned char>(text[firstVisible]));
        if (total + 2 * e >= limit) break;
        total += e;
        --firstVisible;
    }
    // A box narrower than its margins would otherwise start before the text.
    firstVisible = std::max(firstVisible, 0);
}

bool View::textEdit(std::string& text, bool* hasFocus, float fx1, float fy1, float fx2, float fy2,
                    const std::string& shown, uint32_t colour, bool liveCopy, bool takeFocus, int font,
                    int maxLength, bool keepsLostLetters) {
    return editBoxCall(text, hasFocus, fx1, fy1, fx2, fy2, replaceAll(shown, "\n", "  |  "), colour, liveCopy,
                       takeFocus, font, maxLength, false, keepsLostLetters);
}

bool View::textEditMultiline(std::string& text, bool* hasFocus, float fx1, float fy1, float fx2, float fy2,
                             const std::string& shown, uint32_t colour, bool liveCopy, bool takeFocus, int font,
                             int maxLength) {
    return editBoxCall(text, hasFocus, fx1, fy1, fx2, fy2, shown, colour, liveCopy, takeFocus, font, maxLength,
                       true);
}

bool View::editBoxCall(std::string& text, bool* hasFocus, float fx1, float fy1, float fx2, float fy2,
                       const std::string& display, uint32_t colour, bool liveCopy, bool takeFocus, int font,
                       int maxLength, bool multiline, bool keepsLostLetters) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionTextEdit);
    const float W = safeSize(width()), H = safeSize(height());
    const int x1 = static_cast<int>(W * fx1), y1 = static_cast<int>(H * fy1);
    const int x2 = static_cast<int>(W * fx2), y2 = static_cast<int>(H * fy2);
    if (hasFocus) *hasFocus = false;
    recordClickRegion("edit box", fx1, fy1, fx2, fy2);

    int found = -1;
    for (size_t i = 0; i < editBoxEntries.size(); ++i) {
        const EditBoxEntry& e = editBoxEntries[i];
        const EditBoxState& s = editBoxPool[static_cast<size_t>(e.state)];
        if (s.id == editBoxSequence && s.multiline == multiline && e.text == display && s.x1 == x1 && s.y1 == y1 && s.x2 == x2 && s.y2 == y2) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0) {
        int freeState = -1;
        for (size_t i = 0; i < editBoxPool.size(); ++i) {
            if (editBoxPool[i].free) {
                freeState = static_cast<int>(i);
                break;
            }
        }
        if (freeState < 0) {
            // The pool is used up: this box is only shown for this frame.
            static bool reported = false;
            if (!reported) {
                reported = true;
                getGameLog().writeText("Too many edit boxes in one frame: a box is shown without editing\n");
            }
            drawRect(fx1, fy1, fx2, fy2, 0xFF000000u, 0xFFFFFFFFu);
            if (multiline)
                drawTextBox((x1 + 3) / W, (y1 + 2) / H, (x2 - 3) / W, (y2 - 2) / H, display, font, colour);
            else
                drawText((x1 + 3) / W, (y1 + 1) / H, display, font, false, false, colour, 0);
            ++editBoxSequence;
            lastEditBoxState_ = -1;
            profiler.endSection();
            return false;
        }
        EditBoxState& s = editBoxPool[static_cast<size_t>(freeState)];
        s = EditBoxState{};
        s.id = editBoxSequence;
        s.free = false;
        s.x1 = x1;
        s.y1 = y1;
        s.x2 = x2;
        s.y2 = y2;
        s.text = display;
        s.font = font;
        s.color = colour;
        s.caret = static_cast<int>(display.size());
        s.maxLength = maxLength;
        s.multiline = multiline;
        if (multiline) multilineScrollToCaret(s);
        EditBoxEntry entry;
        entry.state = freeState;
        entry.text = display;
        editBoxEntries.push_back(std::move(entry));
        found = static_cast<int>(editBoxEntries.size()) - 1;
    }
    EditBoxEntry& entry = editBoxEntries[static_cast<size_t>(found)];
    EditBoxState& state = editBoxPool[static_cast<size_t>(entry.state)];
    entry.seen = false;
    state.color = colour;
    state.keepsLostLetters = keepsLostLetters;
    state.liveCopy = liveCopy;
    lastEditBoxState_ = entry.state;
    if (state.focus) {
        entry.hadFocus = true;
        if (hasFocus) *hasFocus = true;
    } else {
        if (entry.hadFocus) {
            entry.commitPending = true;
            entry.hadFocus = false;
        }
        if (takeFocus) {
            for (EditBoxState& other : editBoxPool) other.focus = false;
            state.focus = true;
        }
    }
    if (liveCopy) text = state.text;

    bool committed = false;
    // Enter breaks the line in a multi-line box; it commits a one-line box.
    const bool commit = entry.commitPending || state.commitAsked ||
                        (entry.hadFocus && (isRightButtonPressed() || (!multiline && isKeyPressed(kEnter)) ||
                                            isKeyPressed(kEscape)));
    if (commit) {
        entry.hadFocus = false;
        entry.commitPending = false;
        state.commitAsked = false;
        if (state.text != entry.text) {
            text = state.text;
            entry.text = state.text;
            committed = true;
        }
    }
    ++editBoxSequence;
    profiler.endSection();
    return committed;
}

void View::renderEditBox(EditBoxState& s) {
    if (s.multiline) {
        renderMultilineEditBox(s);
        return;
    }
    const float W = safeSize(width()), H = safeSize(height());
    const GuiFont& font = fonts_[static_cast<size_t>(std::clamp(s.font, 0, kFontSlotCount - 1))];
    const uint32_t now = guiTickCount();
    const float rx1 = s.x1 / W, ry1 = s.y1 / H, rx2 = s.x2 / W, ry2 = s.y2 / H;
    const bool hovered = isMouseOver(rx1, ry1, rx2, ry2);
    if (leftPressed) {
        if (hovered) {
            s.selecting = true;
            s.focus = true;
            s.scrollToCaret(font);
        } else {
            s.focus = false;
        }
    }
    drawRect(rx1, ry1, rx2, ry2, hovered && !s.focus ? 0xFFFFFFFFu : 0xFF000000u, 0xFFFFFFFFu);
    const float textLeft = (s.x1 + 3) / W;
    if (s.anchor >= 0) {
        // lastVisible is last frame's; keys may have scrolled past it since.
        const int lastShown = std::max(s.firstVisible, s.lastVisible);
        const int a = std::clamp(std::min(s.anchor, s.caret), s.firstVisible, lastShown);
        const int b = std::clamp(std::max(s.anchor, s.caret), s.firstVisible, lastShown);
        const float start = getTextWidth(span(s.text, s.firstVisible, a), s.font);
        const float end = getTextWidth(span(s.text, s.firstVisible, b), s.font);
        drawRect(textLeft + start, (s.y1 + 2) / H, textLeft + end, (s.y2 - 2) / H, 0, 0xFFADD6FFu);
    }
    if (!leftDown) s.selecting = false;
    if (s.selecting && s.lastVisible <= s.firstVisible) {
        // A box pressed in the frame it first shows was never drawn: what it shows from its
        // first visible character is measured here, so the caret goes under the mouse.
        const int fits = charIndexAt(span(s.text, s.firstVisible, static_cast<int>(s.text.size())), s.font,
                                     s.x2 - s.x1 - 3);
        if (fits >= 1) s.lastVisible = s.firstVisible + fits;
    }
    if (s.selecting) {
        const int length = static_cast<int>(s.text.size());
        const int v = mouseX - s.x1 - 3;
        if (mouseX <= s.x1 + 2 && s.firstVisible >= 1 && v != 0 &&
            static_cast<double>(now - s.scrollTick) > -500.0 / v) {
            --s.firstVisible;
            s.scrollTick = now;
            s.caret = s.firstVisible;
        }
        if (mouseX > s.x2 && s.lastVisible < length &&
            static_cast<double>(now - s.scrollTick) > 500.0 / (mouseX - s.x2)) {
            const int before = s.lastVisible;
            ++s.firstVisible;
            s.scrollTick = now;
            s.caret = before;
        }
        if (v >= 1) {
            const int k = charIndexAt(span(s.text, s.firstVisible, s.lastVisible), s.font, v);
            const int p = s.firstVisible + k;
            if (!leftDownPrev) s.anchor = p;
            s.caret = p;
            s.scrollToCaret(font);
        }
    }
    const std::string rest = span(s.text, s.firstVisible, static_cast<int>(s.text.size()));
    const int k = charIndexAt(rest, s.font, s.x2 - s.x1 - 3);
    std::string visible = rest;
    if (k >= 1) {
        visible = rest.substr(0, static_cast<size_t>(k));
        s.lastVisible = s.firstVisible + k;
    }
    // Half a pixel down, so the fraction lands on that row however it rounds.
    drawText(textLeft, (static_cast<float>(textTopInBox(font, s.y1, s.y2)) + 0.5f) / H, visible, s.font, false, false,
             s.color, 0);
    if (!s.focus) return;
    if (now - s.blinkTick >= 501) {
        s.blinkTick = now;
        s.blinkOn = !s.blinkOn;
    }
    if (s.blinkOn) {
        const float x = textLeft + getTextWidth(span(s.text, s.firstVisible, s.caret), s.font);
        drawLine(x, (s.y1 + 2) / H, x, (s.y2 - 2) / H, 0xFF000000u, 0.0f);
    }
    if (!isKeyDown(kControl)) return;
    if (isKeyPressed('A')) {
        s.anchor = 0;
        s.caret = static_cast<int>(s.text.size());
        s.scrollToCaret(font);
    }
    const bool cut = isKeyPressed('X');
    if ((cut || isKeyPressed('C')) && s.anchor >= 0 && s.anchor != s.caret) {
        platform::setClipboardText(span(s.text, std::min(s.anchor, s.caret), std::max(s.anchor, s.caret)));
        if (cut) {
            cutSelection(s.caret, s.text, s.anchor);
            s.scrollToCaret(font);
        }
    }
    if (isKeyPressed('V')) {
        const std::string pasted = platform::getClipboardText(s.keepsLostLetters);
        if (!pasted.empty()) {
            cutSelection(s.caret, s.text, s.anchor);
            s.caret = std::clamp(s.caret, 0, static_cast<int>(s.text.size()));
            s.text.insert(static_cast<size_t>(s.caret), pasted);
            s.caret += static_cast<int>(pasted.size());
            s.scrollToCaret(font);
        }
    }
}

void View::editBoxKey(EditBoxState& s, int key, char character) {
    if (s.multiline) {
        multilineEditBoxKey(s, key, character);
        return;
    }
    const GuiFont& font = fonts_[static_cast<size_t>(std::clamp(s.font, 0, kFontSlotCount - 1))];
    const int length = static_cast<int>(s.text.size());
    s.caret = std::clamp(s.caret, 0, length);
    switch (key) {
    case kBackspace:
        if (s.anchor < 0 || s.anchor == s.caret) s.anchor = s.caret - 1;
        cutSelection(s.caret, s.text, s.anchor);
        s.anchor = -1;
        s.scrollToCaret(font);
        return;
    case kDelete:
        if (s.anchor < 0 || s.anchor == s.caret) s.anchor = s.caret + 1;
        cutSelection(s.caret, s.text, s.anchor);
        s.anchor = -1;
        s.scrollToCaret(font);
        return;
    case kEnd:
    case kRight:
    case kHome:
    case kLeft:
        if (keys[kShift]) {
            if (s.anchor < 0) s.anchor = s.caret;
        } else {
            s.anchor = -1;
        }
        if (key == kEnd) s.caret = length;
        if (key == kRight && s.caret < length) ++s.caret;
        if (key == kHome) s.caret = 0;
        if (key == kLeft && s.caret > 0) --s.caret;
        s.scrollToCaret(font);
        return;
    case 0:
        break;
    default:
        return;
    }
    const auto c = static_cast<unsigned char>(character);
    if (!printable(c) && !(s.keepsLostLetters && character == platform::kLostCharacter)) return;
    cutSelection(s.caret, s.text, s.anchor);
    s.anchor = -1;
    if (s.maxLength >= 1 && static_cast<int>(s.text.size()) >= s.maxLength) return;
    s.text.insert(s.text.begin() + s.caret, character);
    ++s.caret;
    s.scrollToCaret(font);
}

bool View::isTextEditActive() const {
    for (const EditBoxEntry& e : editBoxEntries)
        if (editBoxPool[static_cast<size_t>(e.state)].focus) return true;
    return false;
}

void View::addEditBoxCompanion(float x1, float y1, float x2, float y2) {
    const float W = safeSize(width()), H = safeSize(height());
    editBoxCompanions_.push_back(guilayout::PixelRect{x1 * W, y1 * H, x2 * W, y2 * H});
}

std::string View::typedInLastEditBox() const {
    if (lastEditBoxState_ < 0 || static_cast<size_t>(lastEditBoxState_) >= editBoxPool.size()) return {};
    return editBoxPool[static_cast<size_t>(lastEditBoxState_)].text;
}

void View::sweepEditBoxes() {
    lastEditBoxCompanions_.swap(editBoxCompanions_);
    editBoxCompanions_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < editBoxEntries.size(); ++i) {
        EditBoxEntry& e = editBoxEntries[i];
        if (e.seen) {
            editBoxPool[static_cast<size_t>(e.state)] = EditBoxState{};
            continue;
        }
        e.seen = true;
        if (kept != i) editBoxEntries[kept] = std::move(e);
        ++kept;
    }
    editBoxEntries.resize(kept);
}

namespace {

// A key that goes to the box itself: the caret keys, Backspace, Delete and Enter (which
// commits a one-line box in its call and breaks a multi-line box's line).
bool editsInBox(int key) {
    return key == kBackspace || key == kDelete || key == kEnter || (key >= kPageUp && key <= kDown);
}

// A Ctrl shortcut the box itself answers (select all, copy, cut, paste).
bool boxShortcut(int key) { return key == 'A' || key == 'C' || key == 'X' || key == 'V'; }

} // namespace

bool View::endsUncommittedEditing(const platform::WindowEvent& e) {
    using Kind = platform::WindowEvent::Kind;
    bool ends = false;
    for (const EditBoxEntry& entry : editBoxEntries) {
        EditBoxState& s = editBoxPool[static_cast<size_t>(entry.state)];
        if (!s.focus || s.liveCopy || s.text == entry.text) continue;
        bool over = e.x >= s.x1 && e.x <= s.x2 && e.y >= s.y1 && e.y <= s.y2;
        for (const guilayout::PixelRect& r : lastEditBoxCompanions_)
            over = over || (e.x >= r.left && e.x <= r.right && e.y >= r.top && e.y <= r.bottom);
        const bool overNow = mouseX >= s.x1 && mouseX <= s.x2 && mouseY >= s.y1 && mouseY <= s.y2;
        bool endsThis = false;
        if (e.kind == Kind::MouseDown) endsThis = e.virtualKey == 2 || (e.virtualKey == 1 && !over);
        else if (e.kind == Kind::MouseWheel) endsThis = !overNow;
        else if (e.kind == Kind::KeyDown) {
            const int key = e.virtualKey;
            // Ctrl with Alt is Alt Gr: a letter typed, no shortcut.
            const bool control = keys[kControl] && !keys[kAlt] && key != kControl && key != kShift && key != kAlt;
            endsThis = key == kEscape || (key >= kFirstFunctionKey && key <= kLastFunctionKey) ||
                       (control && !boxShortcut(key) && !editsInBox(key));
        }
        if (!endsThis) continue;
        s.commitAsked = true;
        ends = true;
    }
    return ends;
}
