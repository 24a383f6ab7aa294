// The edit box over scripted frames: keys and typed text come as window events, the
// screen calls the box every frame, the GUI pass draws it and sweeps the registrations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "platform/Clipboard.h"
#include "platform/gl/GlWindow.h"

namespace {

using guitest::GuiFixture;

constexpr float kEditScreenW = 1024.0f;

// One box as a screen keeps it: the caller's text (which it also shows) and what the
// last call answered.
struct Box {
    float x1 = 0.1f, y1 = 0.1f, x2 = 0.5f, y2 = 0.13f;
    std::string text;
    int maxLength = 0;
    bool focus = false;
    bool committed = false;
    int commits = 0;
    bool liveCopy = false;  // the caller takes every keystroke
    bool companion = false;  // the screen shows a list of values for it below it, 0.2 to 0.4 high
};

class EditBoxTest : public GuiFixture {
protected:
    void call(Box& b, bool takeFocus = false) {
        const std::string shown = b.text;
        b.committed = view->textEdit(b.text, &b.focus, b.x1, b.y1, b.x2, b.y2, shown, 0xFF000000u, b.liveCopy,
                                     takeFocus, 0, b.maxLength);
        if (b.committed) ++b.commits;
        if (b.companion) view->addEditBoxCompanion(b.x1, 0.2f, b.x2, 0.4f);
    }
    // A frame in which the screen shows these boxes.
    void show(std::vector<Box*> boxes, bool takeFocusFirst = false) {
        scriptedFrame([&] {
            for (size_t i = 0; i < boxes.size(); ++i) call(*boxes[i], takeFocusFirst && i == 0);
        });
    }
    // A focused box holding `text` (typed), with the caret at its end.
    void focusedWith(Box& b, const std::string& text) {
        show({&b}, true);
        show({&b});
        platform::pushText(text);
        show({&b});
    }
    // The key goes down in this frame and up in the next one.
    void key(Box& b, TestKey k, bool shift = false) {
        if (shift) pushKey(TestKey::Shift, true);
        pushKey(k, true);
        show({&b});
        pushKey(k, false);
        if (shift) pushKey(TestKey::Shift, false);
    }
    void ctrl(Box& b, char letter) {
        pushKey(TestKey::Ctrl, true);
        pushLetter(letter, true);
        show({&b});
        pushLetter(letter, false);
        pushKey(TestKey::Ctrl, false);
        show({&b});
    }
    void type(Box& b, const std::string& typed) {
        platform::pushText(typed);
        show({&b});
    }
    // The state of the (only) registered box.
    const EditBoxState& state(size_t entry = 0) const {
        return view->editBoxPool[static_cast<size_t>(view->editBoxEntries.at(entry).state)];
    }
};

TEST_F(EditBoxTest, TypingAndEnterCommitOnceAndKeepTheFocus) {
    Box b;
    show({&b}, true);
    EXPECT_FALSE(b.focus);  // taken in this frame, reported from the next
    show({&b});
    EXPECT_TRUE(b.focus);
    EXPECT_TRUE(view->isTextEditActive());
    type(b, "abc");
    EXPECT_EQ(b.commits, 0);
    EXPECT_EQ(b.text, "");
    key(b, TestKey::Enter);
    EXPECT_EQ(b.commits, 1);
    EXPECT_EQ(b.text, "abc");
    key(b, TestKey::Enter);
    key(b, TestKey::Escape);
    EXPECT_EQ(b.commits, 1);
    EXPECT_TRUE(b.focus);
    EXPECT_TRUE(state().focus);
}

// A click on another box: the first box hands its text out in the frame the press comes,
// the press waiting in the view meanwhile; in the next frame the press moves the focus, and
// the first box commits nothing more.
TEST_F(EditBoxTest, ClickingAnotherBoxCommitsTheFirstBeforeTheClickActs) {
    Box first, second;
    second.y1 = 0.3f;
    second.y2 = 0.33f;
    show({&first, &second}, true);
    show({&first, &second});
    platform::pushText("xy");
    show({&first, &second});
    pushLeft(true, 300, 240);
    pushLeft(false, 300, 240);
    show({&first, &second});
    EXPECT_EQ(first.commits, 1);  // before the press acts
    EXPECT_EQ(first.text, "xy");
    EXPECT_TRUE(first.focus);
    show({&first, &second});  // the press acts: the focus moves in this frame's pass
    show({&first, &second});
    EXPECT_EQ(first.commits, 1);
    EXPECT_EQ(first.text, "xy");
    EXPECT_FALSE(first.focus);
    EXPECT_TRUE(second.focus);
    show({&first, &second});
    EXPECT_EQ(first.commits, 1);
}

// Every input that ends the editing of a box holding typed text waits one frame in the view:
// the box hands its text out in the frame the input comes, and the input acts in the next,
// where the screen hides the box at once (as another tab or a closed window does); the text
// is the caller's by then, as one commit.
TEST_F(EditBoxTest, AnInputThatEndsTheEditingActsAfterTheBoxHandedItsTextOut) {
    struct Case {
        const char* input;
        std::function<void()> push;  // the input's events
        std::function<bool()> seen;  // the screen sees the input in this frame
        std::function<void()> end;   // the buttons and keys let go afterwards
    };
    View& v = *view;
    const Case cases[] = {
        {"a press outside the box", [] { pushLeft(true, 300, 500); }, [&v] { return v.wasMousePressed(); },
         [] { pushLeft(false, 300, 500); }},
        {"a right press over the box", [] { platform::pushMouseButton(3, true, 300, 88); },
         [&v] { return v.isRightButtonPressed(); }, [] { platform::pushMouseButton(3, false, 300, 88); }},
        {"the wheel outside the box",
         [] {
             platform::pushMouseMove(300, 500);
             platform::pushWheel(1);
         },
         [&v] { return v.wheel != 0.0f; }, [] {}},
        {"Esc", [] { pushKey(TestKey::Escape, true); }, [&v] { return v.isKeyPressed(virtualKeyOf(TestKey::Escape)); },
         [] { pushKey(TestKey::Escape, false); }},
        {"F1", [] { pushKey(TestKey::F1, true); }, [&v] { return v.isKeyPressed(virtualKeyOf(TestKey::F1)); },
         [] { pushKey(TestKey::F1, false); }},
        {"Ctrl+S",
         [] {
             pushKey(TestKey::Ctrl, true);
             pushLetter('S', true);
             pushLetter('S', false);
         },
         [&v] { return v.isKeyDown(virtualKeyOf(TestKey::Ctrl)) && v.isKeyPressed('S'); },
         [] { pushKey(TestKey::Ctrl, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Box b;
        focusedWith(b, "fen");
        ASSERT_EQ(b.commits, 0);
        c.push();
        bool seen = true;
        scriptedFrame([&] {
            seen = c.seen();
            call(b);
        });
        EXPECT_FALSE(seen) << "the input waits";
        EXPECT_EQ(b.commits, 1);
        EXPECT_EQ(b.text, "fen");
        scriptedFrame([&] {
            seen = c.seen();
            if (!seen) call(b);  // the input hides the box
        });
        EXPECT_TRUE(seen) << "the input acts in the next frame";
        EXPECT_EQ(b.commits, 1);
        EXPECT_EQ(b.text, "fen");
        c.end();
        for (int i = 0; i < 3; ++i) show({});
        EXPECT_TRUE(view->editBoxEntries.empty());
    }
}

// What does not end the editing acts at once: a press on the box, its own Ctrl keys, Enter
// (which commits in the box's call of that frame), and any input while the box holds
// nothing new, while its caller takes every keystroke itself (liveCopy), or on the list of
// values shown for it (a companion).
TEST_F(EditBoxTest, InputThatLeavesNoTypedTextBehindActsAtOnce) {
    struct Case {
        const char* input;
        const char* typed;  // into the focused box before the input
        bool liveCopy, companion;
        std::function<void()> push;
        std::function<bool()> seen;
        int commits;  // in the frame the input comes
        std::function<void()> end;
    };
    View& v = *view;
    const auto pressOutside = [] { pushLeft(true, 300, 500); };
    const auto pressed = [&v] { return v.wasMousePressed(); };
    const auto releaseOutside = [] { pushLeft(false, 300, 500); };
    const Case cases[] = {
        {"a press on the box", "fen", false, false, [] { pushLeft(true, 300, 88); }, pressed, 0,
         [] { pushLeft(false, 300, 88); }},
        {"Ctrl+A",
         "fen",
         false,
         false,
         [] {
             pushKey(TestKey::Ctrl, true);
             pushLetter('A', true);
         },
         [&v] { return v.isKeyPressed('A'); },
         0,
         [] {
             pushLetter('A', false);
             pushKey(TestKey::Ctrl, false);
         }},
        {"Enter", "fen", false, false, [] { pushKey(TestKey::Enter, true); },
         [&v] { return v.isKeyPressed(virtualKeyOf(TestKey::Enter)); }, 1, [] { pushKey(TestKey::Enter, false); }},
        {"a press outside with nothing typed", "", false, false, pressOutside, pressed, 0, releaseOutside},
        {"a press outside a live copy's box", "fen", true, false, pressOutside, pressed, 0, releaseOutside},
        {"a press on its list of values", "fen", false, true, [] { pushLeft(true, 300, 230); }, pressed, 0,
         [] { pushLeft(false, 300, 230); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Box b;
        b.liveCopy = c.liveCopy;
        b.companion = c.companion;
        focusedWith(b, c.typed);
        ASSERT_EQ(b.commits, 0);
        c.push();
        bool seen = false;
        scriptedFrame([&] {
            seen = c.seen();
            call(b);
        });
        EXPECT_TRUE(seen) << "the input acts in the frame it comes";
        EXPECT_EQ(b.commits, c.commits);
        c.end();
        for (int i = 0; i < 3; ++i) show({});
    }
}

// The left button held down on a box in the frame the box first shows puts the caret under
// the mouse, as it does on a box shown before (what the box shows is known before it was
// ever drawn).
TEST_F(EditBoxTest, APressHeldInTheFrameABoxFirstShowsPutsTheCaretUnderTheMouse) {
    Box b;
    b.text = "marsh and fen";
    // Just past "marsh": the box's text starts 3 pixels inside it.
    const int x = static_cast<int>(b.x1 * kEditScreenW) + 3 +
                  static_cast<int>(view->getTextWidth("marsh", 0) * kEditScreenW) + 1;
    const int y = static_cast<int>((b.y1 + b.y2) / 2 * 768.0f);
    show({&b});
    pushLeft(true, x, y);
    show({&b});
    const int underTheMouse = state().caret;
    EXPECT_GE(underTheMouse, 5);
    EXPECT_LE(underTheMouse, 6);
    pushLeft(false, x, y);
    show({&b});

    // Another text shown: a fresh box, pressed in its first frame and held.
    b.text = "marsh and fens";
    pushLeft(true, x, y);
    show({&b});
    ASSERT_EQ(view->editBoxEntries.size(), 1u);
    EXPECT_EQ(state().text, "marsh and fens");
    EXPECT_TRUE(state().focus);
    EXPECT_EQ(state().caret, underTheMouse);
    pushLeft(false, x, y);
    show({&b});
    EXPECT_EQ(state().caret, underTheMouse);
}

TEST_F(EditBoxTest, ACallerChangingTheShownTextGetsAFreshStateAndLineBreaksShowAsBars) {
    Box b;
    b.text = "one";
    focusedWith(b, "z");
    EXPECT_EQ(state().text, "onez");
    b.text = "two";
    show({&b});
    ASSERT_EQ(view->editBoxEntries.size(), 1u);  // the old one is freed by this frame's sweep
    EXPECT_EQ(state().text, "two");
    EXPECT_EQ(state().caret, 3);
    EXPECT_FALSE(state().focus);
    EXPECT_FALSE(b.focus);
    int inUse = 0;
    for (const EditBoxState& s : view->editBoxPool) inUse += !s.free;
    EXPECT_EQ(inUse, 1);

    b.text = "\nfirst\nsecond";
    call(b);
    EXPECT_EQ(state(1).text, "  |  first  |  second");
    frame();
    bool drawn = false;
    for (const TextTexture& t : view->textTexturesForTests()) drawn |= t.command.text == "  |  first  |  second";
    EXPECT_TRUE(drawn);
}

TEST_F(EditBoxTest, KeysEditAtTheCaretAndShiftSelects) {
    Box b;
    focusedWith(b, "hello");
    for (int i = 0; i < 3; ++i) key(b, TestKey::Left, true);
    EXPECT_EQ(state().anchor, 5);
    EXPECT_EQ(state().caret, 2);
    type(b, "X");
    EXPECT_EQ(state().text, "heX");
    EXPECT_EQ(state().anchor, -1);
    // Backspace at the start and Delete at the end change nothing; inside, one character.
    key(b, TestKey::Home);
    key(b, TestKey::Backspace);
    EXPECT_EQ(state().text, "heX");
    key(b, TestKey::End);
    key(b, TestKey::Delete);
    EXPECT_EQ(state().text, "heX");
    key(b, TestKey::Backspace);
    EXPECT_EQ(state().text, "he");
    key(b, TestKey::Home);
    key(b, TestKey::Delete);
    EXPECT_EQ(state().text, "e");
    // Moving without Shift drops the selection.
    key(b, TestKey::End, true);
    key(b, TestKey::Home);
    EXPECT_EQ(state().anchor, -1);
    EXPECT_EQ(state().caret, 0);
}

TEST_F(EditBoxTest, MaxLengthLimitsTypingButNotReplacingOrPasting) {
    Box b;
    b.maxLength = 3;
    focusedWith(b, "abcd");
    EXPECT_EQ(state().text, "abc");
    key(b, TestKey::Home);
    key(b, TestKey::Right);
    key(b, TestKey::Right, true);
    type(b, "X");
    EXPECT_EQ(state().text, "aXc");
    type(b, "Y");
    EXPECT_EQ(state().text, "aXc");
    platform::setClipboardText("long paste");
    ctrl(b, 'V');
    EXPECT_EQ(state().text, "aXlong pastec");
}

TEST_F(EditBoxTest, ControlShortcutsUseTheClipboard) {
    Box b;
    focusedWith(b, "hello");
    platform::setClipboardText("kept");
    // Nothing selected: copy and cut change nothing.
    ctrl(b, 'C');
    ctrl(b, 'X');
    EXPECT_EQ(platform::getClipboardText(), "kept");
    EXPECT_EQ(state().text, "hello");
    ctrl(b, 'A');
    EXPECT_EQ(state().anchor, 0);
    EXPECT_EQ(state().caret, 5);
    ctrl(b, 'C');
    EXPECT_EQ(platform::getClipboardText(), "hello");
    EXPECT_EQ(state().text, "hello");
    ctrl(b, 'X');
    EXPECT_EQ(state().text, "");
    ctrl(b, 'V');
    ctrl(b, 'V');
    EXPECT_EQ(state().text, "hellohello");
    EXPECT_EQ(state().caret, 10);
    // An empty clipboard pastes nothing and keeps the selection.
    platform::setClipboardText("");
    ctrl(b, 'A');
    ctrl(b, 'V');
    EXPECT_EQ(state().text, "hellohello");
    EXPECT_EQ(state().anchor, 0);
    // The clipboard speaks UTF-8 outside: Latin-1 survives the round trip, a character
    // beyond it comes as the stand-in only for text that becomes a path; the text of a box
    // whose text names no path is without it.
    platform::setClipboardText("caf\xE9");
    EXPECT_EQ(platform::getClipboardText(), "caf\xE9");
    platform::setClipboardUtf8ForTests("a\xE2\x82\xAC" "b");  // a, the euro sign, b
    EXPECT_EQ(platform::getClipboardText(true), "a\x1A" "b");
    EXPECT_EQ(platform::getClipboardText(), "ab");
    ctrl(b, 'A');
    ctrl(b, 'V');
    EXPECT_EQ(state().text, "ab");
}

TEST_F(EditBoxTest, TheCaretStaysInsideANarrowScrolledBox) {
    Box b;
    b.x2 = 0.1f + 60 / kEditScreenW;  // 60 pixels
    focusedWith(b, "");
    const GuiFont& font = view->fontForTests(0);
    auto widthTo = [&](const EditBoxState& s) {
        int w = 0;
        for (int i = s.firstVisible; i < s.caret; ++i) {
            const GuiGlyph* g = font.glyph(static_cast<unsigned char>(s.text[i]));
            w += g ? g->advance >> 16 : 0;
        }
        return w;
    };
    for (const char c : std::string("the quick brown fox jumps")) {
        type(b, std::string(1, c));
        const EditBoxState& s = state();
        EXPECT_LT(3 + widthTo(s), s.x2 - s.x1) << s.text;  // the caret inside the right edge
        EXPECT_GE(s.firstVisible, 0);
    }
    EXPECT_GT(state().firstVisible, 10);
    key(b, TestKey::Home);
    EXPECT_EQ(state().firstVisible, 0);

    // A box narrower than its margins never starts before the text.
    EditBoxState narrow;
    narrow.x1 = 10;
    narrow.x2 = 13;
    for (int caret : {0, 1, 3}) {
        narrow.text = "abc";
        narrow.caret = caret;
        narrow.firstVisible = 0;
        narrow.scrollToCaret(font);
        EXPECT_GE(narrow.firstVisible, 0) << caret;
        EXPECT_LE(narrow.firstVisible, caret) << caret;
    }
}

TEST_F(EditBoxTest, TheSweepFreesABoxOneFrameAfterItsLastCall) {
    Box b;
    show({&b}, true);
    EXPECT_EQ(view->editBoxEntries.size(), 1u);
    show({});  // drawn once more in this pass, then freed
    EXPECT_TRUE(view->editBoxEntries.empty());
    for (const EditBoxState& s : view->editBoxPool) EXPECT_TRUE(s.free);
    EXPECT_FALSE(view->isTextEditActive());
}

TEST_F(EditBoxTest, BoxesBeyondThePoolAreOnlyShown) {
    clearLog();
    std::string text;
    bool focus = true;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kEditBoxPoolSize; ++i)
            view->textEdit(text, nullptr, 0.1f, 0.1f, 0.2f, 0.12f, "x", 0xFF000000u, false, false, 0, 0);
        EXPECT_FALSE(view->textEdit(text, &focus, 0.1f, 0.1f, 0.2f, 0.12f, "extra", 0xFF000000u, false, true, 0, 0));
        EXPECT_FALSE(focus);
        const auto queued = view->queuedCommandsForTests(0);
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(queued.back().text, "extra");
        EXPECT_FALSE(view->isTextEditActive());
        frame();
    }
    const std::string log = logText();
    const std::string line = "Too many edit boxes in one frame";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);  // once per run
}

uint32_t blinkTick = 0;
uint32_t readBlinkTick() { return blinkTick; }

TEST_F(EditBoxTest, TheCaretBlinksEvery501TicksOfTheGuiClock) {
    setGuiTickSourceForTests(&readBlinkTick);
    blinkTick = 20000;
    Box b;
    show({&b}, true);
    std::vector<bool> phases;
    std::vector<bool> caretDrawn;
    for (const uint32_t tick : {20000u, 20300u, 20500u, 20501u, 20900u, 21002u}) {
        blinkTick = tick;
        device->clearRecord();
        show({&b});
        phases.push_back(state().blinkOn);
        bool line = false;
        for (const auto& d : device->draws()) line |= d.type == platform::PrimitiveType::LineList;
        caretDrawn.push_back(line);
    }
    setGuiTickSourceForTests(nullptr);
    EXPECT_EQ(phases, (std::vector<bool>{true, true, true, false, false, true}));
    EXPECT_EQ(caretDrawn, phases);
}

} // namespace
