// The multi-line edit box: the one-line box's sibling for longer texts (the feedback form's
// message). It shares the one-line box's pool, registrations, focus and commits
// (ViewEditBox.cpp); what differs lives here: the text is wrapped into lines to the box's
// width and shown from its first shown line down, each line as its own text; Enter breaks
// the line; Up, Down and the Page keys keep the caret's column; the mouse places the caret
// and selects; the wheel and a scroll bar at the box's right edge (shown only when the
// text is taller than the box) scroll by whole lines; a capped box says so on its last
// row once the text is full. Characters are the game's Latin-1 bytes, one byte each.
// Main thread only.
#include <algorithm>

#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "graphics/ViewPixels.h"
#include "platform/Clipboard.h"

namespace multilineedit {
namespace {

using viewpixels::safeSize;

constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
              kDelete = 46;
constexpr uint32_t kBoxFill = 0xFFFFFFFFu;
constexpr uint32_t kSelection = 0xFFADD6FFu;
constexpr uint32_t kCapColour = 0xFF9A1B1Bu;
constexpr uint32_t kTrack = 0xFF17140Fu, kTrackOutline = 0xFF978B77u;
constexpr uint32_t kKnob = 0xFF635849u, kKnobOutline = 0xFF27221Du;
constexpr int kWheelLines = 3;
constexpr uint32_t kDragScrollTicks = 40;  // one line per this many ticks while a selection is dragged past the box

int64_t advance(const GuiFont& font, unsigned char c) {
    const GuiGlyph* glyph = font.glyph(c);
    return glyph ? glyph->advance : 0;
}

int64_t widthOf(const GuiFont& font, const std::string& text, int from, int to) {
    int64_t sum = 0;
    for (int i = from; i < to; ++i) sum += advance(font, static_cast<unsigned char>(text[static_cast<size_t>(i)]));
    return sum;
}

bool printable(unsigned char c) { return (c >= 32 && c < 127) || c >= 160; }

// The clipboard's text as the box takes it: line ends become "\n", tabs blanks, other
// control characters are dropped.
std::string pastable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += '\n';
        } else if (c == '\t') {
            out += ' ';
        } else if (printable(c)) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Where everything of one box lies, in pixels, for its text as it is now.
struct Layout {
    std::vector<EditLine> lines;
    int textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    int lineHeight = 1;
    int visible = 1;     // whole lines that fit
    bool capped = false; // the text is full: the last row says so
    bool bar = false;
    int barLeft = 0, barRight = 0;
};

Layout layoutOf(const EditBoxState& s, const GuiFont& font, float fontScale) {
    Layout l;
    l.lineHeight = std::max(1, font.lineHeight);
    l.capped = s.maxLength >= 1 && static_cast<int>(s.text.size()) >= s.maxLength;
    l.textLeft = s.x1 + 3;
    l.textTop = s.y1 + 2;
    l.textBottom = std::max(l.textTop, s.y2 - 2 - (l.capped ? l.lineHeight : 0));
    l.visible = std::max(1, (l.textBottom - l.textTop) / l.lineHeight);
    l.textRight = std::max(l.textLeft + 1, s.x2 - 3);
    // Two pixels of room keep the whole-pixel ends of the drawn pieces inside.
    l.lines = wrapEditLines(s.text, font, static_cast<int64_t>(std::max(1, l.textRight - l.textLeft - 2)) << 16);
    if (static_cast<int>(l.lines.size()) > l.visible) {
        const int barWidth = std::max(8, static_cast<int>(12 * fontScale));
        l.bar = true;
        l.barRight = s.x2 - 2;
        l.barLeft = std::max(s.x1 + 2, l.barRight - barWidth);
        l.textRight = std::max(l.textLeft + 1, l.barLeft - 3);
        l.lines = wrapEditLines(s.text, font, static_cast<int64_t>(std::max(1, l.textRight - l.textLeft - 2)) << 16);
    }
    return l;
}

int lineOf(const std::vector<EditLine>& lines, int position) {
    int found = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= position) found = static_cast<int>(i);
    return found;
}

// The last place the caret can take on a line: before a soft line's last character (its
// wrapping blank), since the place after it is the next line's start.
int lastPlace(const EditLine& line) { return line.soft && line.end > line.start ? line.end - 1 : line.end; }

// The caret's pixel offset from the text's left edge.
int columnOf(const std::string& text, const GuiFont& font, const EditLine& line, int position) {
    return static_cast<int>(widthOf(font, text, line.start, std::clamp(position, line.start, line.end)) >> 16);
}

// The place on a line nearest to a pixel offset from the text's left edge.
int placeAt(const std::string& text, const GuiFont& font, const EditLine& line, int column) {
    const int last = lastPlace(line);
    int64_t pen = 0;
    const int64_t wanted = static_cast<int64_t>(column) << 16;
    for (int i = line.start; i < last; ++i) {
        const int64_t a = advance(font, static_cast<unsigned char>(text[static_cast<size_t>(i)]));
        if (wanted < pen + a / 2) return i;
        pen += a;
    }
    return last;
}

int maxTopLine(const Layout& l) { return std::max(0, static_cast<int>(l.lines.size()) - l.visible); }

// Puts text at the caret in place of the selection, cut to what the cap leaves room for.
void insertAtCaret(EditBoxState& s, std::string inserted) {
    cutSelection(s.caret, s.text, s.anchor);
    s.anchor = -1;
    s.caret = std::clamp(s.caret, 0, static_cast<int>(s.text.size()));
    if (s.maxLength >= 1) {
        const int room = std::max(0, s.maxLength - static_cast<int>(s.text.size()));
        if (static_cast<int>(inserted.size()) > room) inserted.resize(static_cast<size_t>(room));
    }
    s.text.insert(static_cast<size_t>(s.caret), inserted);
    s.caret += static_cast<int>(inserted.size());
    s.column = -1;
}

} // namespace
} // namespace multilineedit

std::vector<EditLine> wrapEditLines(const std::string& text, const GuiFont& font, int64_t limit) {
    using multilineedit::advance;
    std::vector<EditLine> lines;
    const int n = static_cast<int>(text.size());
    int start = 0;
    for (;;) {
        int64_t width = 0;
        int afterBlank = -1;  // the place after the line's last blank
        int i = start;
        int wrapAt = -1;
        for (; i < n && text[static_cast<size_t>(i)] != '\n'; ++i) {
            const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
            const int64_t a = advance(font, c);
            if (c != ' ' && i > start && width + a > limit) {
                wrapAt = afterBlank > start ? afterBlank : i;
                break;
            }
            width += a;
            if (c == ' ') afterBlank = i + 1;
        }
        if (wrapAt >= 0) {
            lines.push_back({start, wrapAt, true});
            start = wrapAt;
            continue;
        }
        lines.push_back({start, i, false});
        if (i >= n) return lines;
        start = i + 1;
    }
}

void View::multilineScrollToCaret(EditBoxState& s) {
    using multilineedit::Layout;
    using multilineedit::layoutOf;
    using multilineedit::lineOf;
    using multilineedit::maxTopLine;
    const GuiFont& font = fonts_[static_cast<size_t>(std::clamp(s.font, 0, kFontSlotCount - 1))];
    const Layout l = layoutOf(s, font, fontScale_);
    s.caret = std::clamp(s.caret, 0, static_cast<int>(s.text.size()));
    const int line = lineOf(l.lines, s.caret);
    if (line < s.topLine) s.topLine = line;
    if (line >= s.topLine + l.visible) s.topLine = line - l.visible + 1;
    s.topLine = std::clamp(s.topLine, 0, maxTopLine(l));
}

void View::multilineEditBoxKey(EditBoxState& s, int key, char character) {
    using multilineedit::Layout;
    using multilineedit::layoutOf;
    using multilineedit::lineOf;
    using multilineedit::maxTopLine;
    using multilineedit::columnOf;
    using multilineedit::insertAtCaret;
    using multilineedit::lastPlace;
    using multilineedit::placeAt;
    using multilineedit::printable;
    using multilineedit::kPageUp, multilineedit::kPageDown, multilineedit::kEnd, multilineedit::kHome,
        multilineedit::kLeft, multilineedit::kUp, multilineedit::kRight, multilineedit::kDown, multilineedit::kDelete;
    const GuiFont& font = fonts_[static_cast<size_t>(std::clamp(s.font, 0, kFontSlotCount - 1))];
    const int length = static_cast<int>(s.text.size());
    s.caret = std::clamp(s.caret, 0, length);
    switch (key) {
    case keys::kBackspace:
    case kDelete:
        if (s.anchor < 0 || s.anchor == s.caret) s.anchor = key == kDelete ? s.caret + 1 : s.caret - 1;
        cutSelection(s.caret, s.text, s.anchor);
        s.anchor = -1;
        s.column = -1;
        multilineScrollToCaret(s);
        return;
    case keys::kEnter:
        insertAtCaret(s, "\n");
        multilineScrollToCaret(s);
        return;
    case kPageUp:
    case kPageDown:
    case kEnd:
    case kHome:
    case kLeft:
    case kUp:
    case kRight:
    case kDown: {
        if (keys[keys::kShift]) {
            if (s.anchor < 0) s.anchor = s.caret;
        } else {
            s.anchor = -1;
        }
        const Layout l = layoutOf(s, font, fontScale_);
        const int count = static_cast<int>(l.lines.size());
        const int line = lineOf(l.lines, s.caret);
        const bool vertical = key == kUp || key == kDown || key == kPageUp || key == kPageDown;
        if (vertical) {
            if (s.column < 0) s.column = columnOf(s.text, font, l.lines[static_cast<size_t>(line)], s.caret);
            int step = key == kUp ? -1 : key == kDown ? 1 : key == kPageUp ? -l.visible : l.visible;
            const int target = std::clamp(line + step, 0, count - 1);
            if (key == kPageUp || key == kPageDown) s.topLine += target - line;
            s.caret = placeAt(s.text, font, l.lines[static_cast<size_t>(target)], s.column);
        } else {
            s.column = -1;
            const bool wholeText = keys[keys::kControl];
            if (key == kLeft && s.caret > 0) --s.caret;
            if (key == kRight && s.caret < length) ++s.caret;
            if (key == kHome) s.caret = wholeText ? 0 : l.lines[static_cast<size_t>(line)].start;
            if (key == kEnd) s.caret = wholeText ? length : lastPlace(l.lines[static_cast<size_t>(line)]);
        }
        multilineScrollToCaret(s);
        return;
    }
    case 0:
        break;
    default:
        return;
    }
    const auto c = static_cast<unsigned char>(character);
    if (!printable(c)) return;
    // A full text takes no more characters, but a typed one still replaces a selection.
    if (s.maxLength >= 1 && length >= s.maxLength && (s.anchor < 0 || s.anchor == s.caret)) return;
    insertAtCaret(s, std::string(1, character));
    multilineScrollToCaret(s);
}

void View::renderMultilineEditBox(EditBoxState& s) {
    using multilineedit::Layout;
    using multilineedit::layoutOf;
    using multilineedit::lineOf;
    using multilineedit::maxTopLine;
    using multilineedit::columnOf;
    using multilineedit::insertAtCaret;
    using multilineedit::pastable;
    using multilineedit::placeAt;
    using multilineedit::kBoxFill, multilineedit::kSelection, multilineedit::kCapColour, multilineedit::kTrack,
        multilineedit::kTrackOutline, multilineedit::kKnob, multilineedit::kKnobOutline, multilineedit::kWheelLines,
        multilineedit::kDragScrollTicks;
    using viewpixels::safeSize;
    const float W = safeSize(width()), H = safeSize(height());
    // Pixels to fractions that turn back into the same whole pixels.
    auto fx = [W](int x) { return (static_cast<float>(x) + 0.25f) / W; };
    auto fy = [H](int y) { return (static_cast<float>(y) + 0.25f) / H; };
    const GuiFont& font = fonts_[static_cast<size_t>(std::clamp(s.font, 0, kFontSlotCount - 1))];
    const uint32_t now = guiTickCount();
    Layout l = layoutOf(s, font, fontScale_);
    const int count = static_cast<int>(l.lines.size());
    s.caret = std::clamp(s.caret, 0, static_cast<int>(s.text.size()));
    s.topLine = std::clamp(s.topLine, 0, maxTopLine(l));

    const float rx1 = s.x1 / W, ry1 = s.y1 / H, rx2 = s.x2 / W, ry2 = s.y2 / H;
    const bool hovered = isMouseOver(rx1, ry1, rx2, ry2);
    const int trackTop = l.textTop, trackBottom = std::max(l.textTop + 1, l.textBottom);
    const int track = trackBottom - trackTop;
    const int knobLength = count > 0 ? std::clamp(track * l.visible / count, std::min(track, 8), track) : track;
    const int travel = track - knobLength;
    auto knobTop = [&] { return trackTop + (maxTopLine(l) > 0 ? travel * s.topLine / maxTopLine(l) : 0); };
    auto topLineAtKnob = [&](int top) {
        return travel > 0 ? ((top - trackTop) * maxTopLine(l) + travel / 2) / travel : 0;
    };
    auto placeUnderMouse = [&](int row) {
        const int line = std::clamp(s.topLine + row, 0, count - 1);
        return placeAt(s.text, font, l.lines[static_cast<size_t>(line)], mouseX - l.textLeft);
    };
    const bool overBar = l.bar && mouseX >= l.barLeft && mouseX < l.barRight && mouseY >= trackTop &&
                         mouseY < trackBottom;

    if (leftPressed) {
        if (hovered) {
            s.focus = true;
            if (overBar) {
                const int top = knobTop();
                if (mouseY >= top && mouseY < top + knobLength) {
                    s.barDragging = true;
                    s.barGrab = mouseY - top;
                } else {
                    s.topLine += mouseY < top ? -l.visible : l.visible;
                }
            } else {
                s.selecting = true;
                const int row = (mouseY - l.textTop) / l.lineHeight;
                s.caret = placeUnderMouse(std::clamp(row, 0, l.visible - 1));
                s.anchor = s.caret;
                s.column = -1;
            }
        } else {
            s.focus = false;
        }
    }
    if (hovered && inputEnabled && wheel != 0.0f) {
        s.topLine -= static_cast<int>(wheel) * kWheelLines;
        wheel = 0.0f;  // the box under the mouse takes the whole wheel
    }
    if (s.barDragging) {
        if (leftDown)
            s.topLine = topLineAtKnob(mouseY - s.barGrab);
        else
            s.barDragging = false;
    }
    if (!leftDown && s.selecting) {
        s.selecting = false;
        if (s.anchor == s.caret) s.anchor = -1;
    }
    if (s.selecting) {
        // Past the top or bottom the text scrolls a line at a time toward the mouse.
        int row = (mouseY - l.textTop) / l.lineHeight;
        if (mouseY < l.textTop || row >= l.visible) {
            if (now - s.scrollTick >= kDragScrollTicks) {
                s.scrollTick = now;
                s.topLine += mouseY < l.textTop ? -1 : 1;
            }
            row = mouseY < l.textTop ? 0 : l.visible - 1;
            s.topLine = std::clamp(s.topLine, 0, maxTopLine(l));
        }
        s.caret = placeUnderMouse(row);
    }
    s.topLine = std::clamp(s.topLine, 0, maxTopLine(l));

    drawRect(rx1, ry1, rx2, ry2, hovered && !s.focus ? 0xFFFFFFFFu : 0xFF000000u, kBoxFill);
    if (l.bar) {
        const int top = knobTop();
        drawRect(fx(l.barLeft), fy(trackTop), fx(l.barRight), fy(trackBottom), kTrackOutline, kTrack);
        const bool lit = s.barDragging || (overBar && mouseY >= top && mouseY < top + knobLength);
        drawRect(fx(l.barLeft), fy(top), fx(l.barRight), fy(top + knobLength), lit ? 0xFFFFFFFFu : kKnobOutline,
                 kKnob);
    }
    const int first = s.topLine;
    const int last = std::min(count, s.topLine + l.visible);
    const bool selection = s.anchor >= 0 && s.anchor != s.caret;
    const int selFrom = selection ? std::min(s.anchor, s.caret) : 0;
    const int selTo = selection ? std::max(s.anchor, s.caret) : 0;
    // The highlights first, so that no line's text is drawn under another line's highlight.
    if (selection) {
        for (int i = first; i < last; ++i) {
            const EditLine& line = l.lines[static_cast<size_t>(i)];
            const int a = std::max(selFrom, line.start);
            const int b = std::min(selTo, line.end);
            const bool breakSelected = !line.soft && selFrom <= line.end && selTo > line.end;
            if (a > b || (a == b && !breakSelected)) continue;
            const int top = l.textTop + (i - first) * l.lineHeight;
            const int left = l.textLeft + columnOf(s.text, font, line, a);
            int right = std::min(l.textRight, l.textLeft + columnOf(s.text, font, line, b) + 1);
            if (breakSelected) right = std::min(l.textRight, right + 4);
            drawRect(fx(left), fy(top), fx(std::max(left + 1, right)), fy(top + l.lineHeight), 0, kSelection);
        }
    }
    // Each line as its own text; a line the selection touches in up to three pieces, each on
    // its own place, without its trailing blanks.
    auto drawPiece = [&](const EditLine& line, int from, int to, int top) {
        while (to > from && s.text[static_cast<size_t>(to - 1)] == ' ') --to;
        if (to <= from) return;
        const int left = l.textLeft + columnOf(s.text, font, line, from);
        drawText(fx(left), fy(top), s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), s.font,
                 false, false, s.color, 0);
    };
    for (int i = first; i < last; ++i) {
        const EditLine& line = l.lines[static_cast<size_t>(i)];
        const int top = l.textTop + (i - first) * l.lineHeight;
        const int a = std::clamp(selFrom, line.start, line.end);
        const int b = std::clamp(selTo, line.start, line.end);
        if (!selection || a >= b) {
            drawPiece(line, line.start, line.end, top);
        } else {
            drawPiece(line, line.start, a, top);
            drawPiece(line, a, b, top);
            drawPiece(line, b, line.end, top);
        }
    }
    if (l.capped) {
        const std::string message = "The text is full: at most " + std::to_string(s.maxLength) + " characters.";
        const float room = static_cast<float>(l.textRight - l.textLeft - 2) / W;
        drawText(fx(l.textLeft), fy(l.textBottom), fitText(message, s.font, room), s.font, false, false, kCapColour,
                 0);
    }
    if (!s.focus) return;
    if (now - s.blinkTick >= 501) {
        s.blinkTick = now;
        s.blinkOn = !s.blinkOn;
    }
    const int caretLine = lineOf(l.lines, s.caret);
    if (s.blinkOn && caretLine >= first && caretLine < last) {
        const EditLine& line = l.lines[static_cast<size_t>(caretLine)];
        const int x = std::min(l.textRight, l.textLeft + columnOf(s.text, font, line, s.caret));
        const int top = l.textTop + (caretLine - first) * l.lineHeight;
        drawLine(fx(x), fy(top + 1), fx(x), fy(top + l.lineHeight - 1), 0xFF000000u, 0.0f);
    }
    if (!isKeyDown(keys::kControl)) return;
    if (isKeyPressed('A')) {
        s.anchor = 0;
        s.caret = static_cast<int>(s.text.size());
        s.column = -1;
        multilineScrollToCaret(s);
    }
    const bool cut = isKeyPressed('X');
    if ((cut || isKeyPressed('C')) && s.anchor >= 0 && s.anchor != s.caret) {
        const int from = std::clamp(std::min(s.anchor, s.caret), 0, static_cast<int>(s.text.size()));
        const int to = std::clamp(std::max(s.anchor, s.caret), from, static_cast<int>(s.text.size()));
        platform::setClipboardText(s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        if (cut) {
            cutSelection(s.caret, s.text, s.anchor);
            s.column = -1;
            multilineScrollToCaret(s);
        }
    }
    if (isKeyPressed('V')) {
        const std::string pasted = pastable(platform::getClipboardText());
        if (!pasted.empty()) {
            insertAtCaret(s, pasted);
            multilineScrollToCaret(s);
        }
    }
}
