// The multi-line edit box over scripted frames: keys, typed text, the mouse and the wheel
// come as window events at a hand's pace (down in one frame, up in a later one), the screen
// calls the box every frame, and the GUI pass draws it and handles its mouse.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "platform/Clipboard.h"
#include "platform/gl/GlWindow.h"

namespace multilinetest {
namespace {

using guitest::GuiFixture;

constexpr uint32_t kTrackFill = 0xFF17140Fu;
constexpr uint32_t kSelectionFill = 0xFFADD6FFu;

// One box as a screen keeps it: its text follows every keystroke, its shown text is the
// one it was made with.
struct Box {
    float x1 = 0.1f, y1 = 0.1f, x2 = 0.5f, y2 = 0.2f;
    std::string text;
    std::string shown;
    int maxLength = 0;
    bool focus = false;
    int commits = 0;
};

class MultilineEditBoxTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        view->setRecordingClickRegions(true);
    }
    int lineHeight() const { return view->fontForTests(0).lineHeight; }
    // A box of `lines` whole lines of font 0 (with its margins).
    void sizeFor(Box& b, int lines) const {
        b.y2 = b.y1 + (static_cast<float>(lines * lineHeight()) + 5.0f) / 768.0f;
    }
    void call(Box& b, bool takeFocus) {
        if (view->textEditMultiline(b.text, &b.focus, b.x1, b.y1, b.x2, b.y2, b.shown, 0xFF000000u, true, takeFocus,
                                    0, b.maxLength)) {
            b.shown = b.text;
            ++b.commits;
        }
    }
    void show(Box& b, bool takeFocus = false) {
        scriptedFrame([&] { call(b, takeFocus); });
    }
    // A focused box with the caret at the end of the typed text.
    void focusedWith(Box& b, const std::string& typed) {
        show(b, true);
        show(b);
        if (!typed.empty()) type(b, typed);
    }
    void type(Box& b, const std::string& typed) {
        platform::pushText(typed);
        show(b);
    }
    // Lines typed with Enter between them.
    void typeLines(Box& b, const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) key(b, 0x0D);
            if (!lines[i].empty()) type(b, lines[i]);
        }
    }
    // The key goes down in this frame and up in the next one.
    void key(Box& b, int virtualKey, bool shift = false, bool ctrl = false) {
        if (shift) platform::pushKeyEvent(virtualKeyOf(TestKey::Shift), true);
        if (ctrl) platform::pushKeyEvent(virtualKeyOf(TestKey::Ctrl), true);
        platform::pushKeyEvent(virtualKey, true);
        show(b);
        platform::pushKeyEvent(virtualKey, false);
        if (ctrl) platform::pushKeyEvent(virtualKeyOf(TestKey::Ctrl), false);
        if (shift) platform::pushKeyEvent(virtualKeyOf(TestKey::Shift), false);
        show(b);
    }
    void ctrl(Box& b, char letter) { key(b, letter, false, true); }
    const EditBoxState& state() const {
        return view->editBoxPool[static_cast<size_t>(view->editBoxEntries.at(0).state)];
    }
    int pixelWidth(const std::string& text) const {
        int64_t sum = 0;
        for (char c : text) {
            const GuiGlyph* g = view->fontForTests(0).glyph(static_cast<unsigned char>(c));
            sum += g ? g->advance : 0;
        }
        return static_cast<int>(sum >> 16);
    }
    // The pixel at the place after `before` on the shown row.
    std::pair<int, int> pixelAt(int row, const std::string& before) const {
        const EditBoxState& s = state();
        return {s.x1 + 3 + pixelWidth(before), s.y1 + 2 + row * lineHeight() + lineHeight() / 2};
    }
    // The texts the last drawn frame drew, in order.
    std::vector<std::string> drawnTexts() const {
        std::vector<std::string> out;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) out.push_back(item.command.text);
        return out;
    }
    bool drewRectFilled(uint32_t fill) const {
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Rect && item.command.color == fill) return true;
        return false;
    }
    std::string selected() const {
        const EditBoxState& s = state();
        if (s.anchor < 0) return "";
        const int from = std::min(s.anchor, s.caret), to = std::max(s.anchor, s.caret);
        return s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
};

// The wrapping, as a table: (text, limit in characters of 'n', expected lines).
TEST_F(MultilineEditBoxTest, TextWrapsAtBlanksBreaksAtLineEndsAndSplitsLongWords) {
    struct Case {
        const char* name;
        std::string text;
        std::string limitText;  // the limit is this text's width
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "", "nnnn", {""}},
        {"line breaks", "ab\ncd", "nnnnnnnn", {"ab", "cd"}},
        {"a break at the end opens an empty line", "ab\n", "nnnnnnnn", {"ab", ""}},
        {"empty lines between", "a\n\nb", "nnnnnnnn", {"a", "", "b"}},
        {"wrapped after the last blank that lets a word fit", "one two three", "one two", {"one two ", "three"}},
        {"a word longer than a line is split", "abcdefgh", "abc", {"abc", "def", "gh"}},
        {"blanks hang past the edge", "ab      cd", "ab", {"ab      ", "cd"}},
    };
    const GuiFont& font = view->fontForTests(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t limit = 0;
        for (char ch : c.limitText) limit += font.glyph(static_cast<unsigned char>(ch))->advance;
        const std::vector<EditLine> lines = wrapEditLines(c.text, font, limit);
        std::vector<std::string> got;
        for (const EditLine& l : lines) got.push_back(c.text.substr(l.start, l.end - l.start));
        EXPECT_EQ(got, c.lines);
        // Every character belongs to one line: a soft line's successor starts at its end, a
        // hard line's after its line break.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i + 1].start, lines[i].end + (lines[i].soft ? 0 : 1)) << i;
    }
}

TEST_F(MultilineEditBoxTest, EnterBreaksTheLineAndUpMovesTheCaretToTheLineAboveForAnInsertedWord) {
    Box b;
    sizeFor(b, 5);
    focusedWith(b, "");
    typeLines(b, {"first", "abcdef", "abc"});
    EXPECT_EQ(b.text, "first\nabcdef\nabc");
    EXPECT_EQ(b.commits, 0);  // Enter broke the lines, it committed nothing
    key(b, 0x26);             // Up: the same column on the line above
    EXPECT_EQ(state().caret, 6 + 3);
    type(b, "XY");
    EXPECT_EQ(b.text, "first\nabcXYdef\nabc");
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"first", "abcXYdef", "abc"}));
    // Esc commits what was typed.
    key(b, 0x1B);
    EXPECT_EQ(b.commits, 1);
    EXPECT_EQ(b.shown, "first\nabcXYdef\nabc");
}

TEST_F(MultilineEditBoxTest, ArrowsHomeEndAndPageKeysMoveTheCaret) {
    Box b;
    sizeFor(b, 4);
    focusedWith(b, "");
    typeLines(b, {"abcdef", "a", "abcdef"});
    const int line2 = 7, line3 = 9;
    struct Step {
        const char* name;
        int key;
        bool shift, ctrl;
        int caret;
    };
    const Step steps[] = {
        {"Ctrl+Home: the text's start", 0x24, false, true, 0},
        {"End: the line's end", 0x23, false, false, 6},
        {"Left from the end", 0x25, false, false, 5},
        {"Left again", 0x25, false, false, 4},
        {"Down onto a short line: its end", 0x28, false, false, line2 + 1},
        {"Down again: the column kept from before", 0x28, false, false, line3 + 4},
        {"Down on the last line stays", 0x28, false, false, line3 + 4},
        {"Home: the line's start", 0x24, false, false, line3},
        {"Left across the line break", 0x25, false, false, line2 + 1},
        {"Right across it again", 0x27, false, false, line3},
        {"Ctrl+End: the text's end", 0x23, false, true, line3 + 6},
    };
    for (const Step& s : steps) {
        key(b, s.key, s.shift, s.ctrl);
        EXPECT_EQ(state().caret, s.caret) << s.name;
        EXPECT_EQ(state().anchor, -1) << s.name;
    }
    // Shift with a key selects; Backspace removes the selection.
    key(b, 0x24, true);
    EXPECT_EQ(selected(), "abcdef");
    key(b, 0x08);
    EXPECT_EQ(b.text, "abcdef\na\n");

    // Page keys: a page is the lines the box shows, and the shown lines follow.
    Box tall;
    tall.y1 = 0.4f;
    sizeFor(tall, 4);
    focusedWith(tall, "");
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) lines.push_back("row" + std::to_string(10 + i));  // digits are equally wide
    typeLines(tall, lines);
    const auto lineOfCaret = [this] {
        const std::string& t = state().text;
        return static_cast<int>(std::count(t.begin(), t.begin() + state().caret, '\n'));
    };
    EXPECT_EQ(lineOfCaret(), 11);
    EXPECT_EQ(state().topLine, 8);
    key(tall, 0x21);  // Page Up
    EXPECT_EQ(lineOfCaret(), 7);
    EXPECT_EQ(state().topLine, 4);
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"row14", "row15", "row16", "row17"}));
    key(tall, 0x21);
    key(tall, 0x21);
    EXPECT_EQ(lineOfCaret(), 0);
    EXPECT_EQ(state().topLine, 0);
    key(tall, 0x22);  // Page Down
    EXPECT_EQ(lineOfCaret(), 4);
    EXPECT_EQ(state().caret, 4 * 6 + 5);  // the column kept: the lines' ends
}

TEST_F(MultilineEditBoxTest, TheMousePlacesTheCaretAndSelectsAcrossLines) {
    Box b;
    sizeFor(b, 5);
    focusedWith(b, "");
    typeLines(b, {"alpha beta", "gamma delta"});
    // A click (press, then release a frame later) on the second line after "gam".
    auto [x, y] = pixelAt(1, "gam");
    pushLeft(true, x, y);
    show(b);
    pushLeft(false, x, y);
    show(b);
    EXPECT_EQ(state().caret, 11 + 3);
    EXPECT_EQ(state().anchor, -1);  // a click selects nothing
    type(b, "!");
    EXPECT_EQ(b.text, "alpha beta\ngam!ma delta");
    // A drag from the first line after "alpha " to the second after "gam!" selects across.
    std::tie(x, y) = pixelAt(0, "alpha ");
    pushLeft(true, x, y);
    show(b);
    std::tie(x, y) = pixelAt(1, "gam!");
    platform::pushMouseMove(x, y);
    show(b);
    pushLeft(false, x, y);
    show(b);
    EXPECT_EQ(selected(), "beta\ngam!");
    EXPECT_TRUE(drewRectFilled(kSelectionFill));
    // The selected pieces stand on their own in the frame and pass the layout check.
    EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    // A press outside the box takes the focus away.
    pushLeft(true, 900, 700);
    show(b);
    pushLeft(false, 900, 700);
    show(b);
    EXPECT_FALSE(state().focus);
}

TEST_F(MultilineEditBoxTest, CopyCutAndPasteGoThroughThePlatformClipboard) {
    Box b;
    sizeFor(b, 5);
    focusedWith(b, "");
    typeLines(b, {"one", "two", "three"});
    key(b, 0x26);             // Up: onto "two"
    key(b, 0x24);             // Home
    key(b, 0x28, true);       // Shift+Down: "two\n" selected
    EXPECT_EQ(selected(), "two\n");
    ctrl(b, 'C');
    EXPECT_EQ(platform::getClipboardText(), "two\n");
    EXPECT_EQ(b.text, "one\ntwo\nthree");
    ctrl(b, 'X');
    EXPECT_EQ(b.text, "one\nthree");
    key(b, 0x23, false, true);  // Ctrl+End
    ctrl(b, 'V');
    EXPECT_EQ(b.text, "one\nthreetwo\n");
    // Another program's line ends and tabs become the box's; Latin-1 stays one byte a letter.
    platform::setClipboardUtf8ForTests("caf\xC3\xA9\r\n\tthe end");
    ctrl(b, 'A');
    ctrl(b, 'V');
    EXPECT_EQ(b.text, "caf\xE9\n the end");
    key(b, 0x26);  // Up: the column after " the end" lies past "caf\xE9": its end
    EXPECT_EQ(state().caret, 4);
    key(b, 0x25);
    key(b, 0x08);  // Left, then Backspace: the byte before the Latin-1 letter
    EXPECT_EQ(b.text, "ca\xE9\n the end");
}

TEST_F(MultilineEditBoxTest, TheCapStopsTypingBreaksAndPastesAndTheBoxSaysSo) {
    Box b;
    sizeFor(b, 5);
    b.maxLength = 10;
    focusedWith(b, "");
    typeLines(b, {"abcd", "efg"});
    EXPECT_EQ(b.text, "abcd\nefg");
    for (const std::string& t : drawnTexts()) EXPECT_EQ(t.find("at most"), std::string::npos) << t;
    platform::setClipboardText("XYZW");
    ctrl(b, 'V');
    EXPECT_EQ(b.text, "abcd\nefgXY");
    type(b, "h");
    key(b, 0x0D);
    EXPECT_EQ(b.text, "abcd\nefgXY");
    const std::vector<std::string> texts = drawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "The text is full: at most 10 characters.");
    EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    // A typed letter still replaces a selection; a removed one makes room again.
    key(b, 0x25, true);
    type(b, "Q");
    EXPECT_EQ(b.text, "abcd\nefgXQ");
    key(b, 0x08);
    EXPECT_EQ(b.text, "abcd\nefgX");
    for (const std::string& t : drawnTexts()) EXPECT_EQ(t.find("at most"), std::string::npos) << t;
}

TEST_F(MultilineEditBoxTest, AScrollBarComesWithATextTallerThanTheBoxAndScrollsIt) {
    Box b;
    sizeFor(b, 3);
    focusedWith(b, "");
    typeLines(b, {"one", "two"});
    EXPECT_FALSE(drewRectFilled(kTrackFill));
    // A long line wraps inside the box: no drawn line is wider than it.
    typeLines(b, {"", "a long line of words that wraps inside the narrow box", "six", "seven"});
    EXPECT_TRUE(drewRectFilled(kTrackFill));
    EXPECT_GT(state().topLine, 0);
    std::vector<std::string> texts = drawnTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "seven");  // the caret's line is shown
    for (const std::string& t : texts) EXPECT_LE(pixelWidth(t), state().x2 - state().x1 - 6) << t;
    EXPECT_EQ(layoutFaultsOfLastFrame(), "");

    // The wheel over the box scrolls to the top.
    const auto [x, y] = pixelAt(1, "o");
    platform::pushMouseMove(x, y);
    platform::pushWheel(5);
    show(b);
    EXPECT_EQ(state().topLine, 0);
    EXPECT_EQ(drawnTexts().front(), "one");
    EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    // The knob dragged down to the track's end shows the last lines.
    const EditBoxState& s = state();
    const int barX = s.x2 - 5, knobY = s.y1 + 4;
    pushLeft(true, barX, knobY);
    show(b);
    platform::pushMouseMove(barX, s.y2 + 40);
    show(b);
    pushLeft(false, barX, s.y2 + 40);
    show(b);
    texts = drawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "seven");
    EXPECT_EQ(state().caret, static_cast<int>(b.text.size()));  // scrolling leaves the caret
    EXPECT_TRUE(state().focus);
}

} // namespace
} // namespace multilinetest
