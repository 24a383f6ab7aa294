// The scroll bar: its range, the knob, the mouse over scripted frames (track click, drag,
// arrows, wheel) and the hover flag, including a bar with nothing to scroll.
#include <gtest/gtest.h>

#include <cmath>

#include "GuiFixture.h"
#include "graphics/ScrollBar.h"

namespace {

using guitest::GuiFixture;

constexpr float kBarScreenH = 768.0f;
constexpr uint32_t kKnobFill = 0xFF635849u;

class ScrollBarTest : public GuiFixture {
protected:
    // A vertical bar at the right: (0.9, 0.1) - (0.92, 0.9), arrows included.
    std::unique_ptr<ScrollBar> makeBar(int entries, int page, int minimum = 0, int position = 0) {
        auto bar = std::make_unique<ScrollBar>(view.get(), false, position, page, minimum, entries, 0.9, 0.1, 0.92,
                                               0.9, [this](int p) { changes.push_back(p); });
        view->addScrollBar(bar.get(), 1);
        return bar;
    }
    // The knob of one drawing of the bar: (top, bottom) as fractions.
    std::pair<float, float> knob(ScrollBar& bar) {
        view->clearDrawLayersForTests();
        view->drawLayer = 0;
        bar.render();
        for (const GuiDrawCommand& c : view->queuedCommandsForTests(0))
            if (c.kind == GuiDrawKind::Rect && c.color == kKnobFill) {
                view->clearDrawLayersForTests();
                return {c.points[0].y, c.points[1].y};
            }
        ADD_FAILURE() << "no knob";
        return {0.0f, 0.0f};
    }
    void TearDown() override {
        view->scrollBars.clear();
        GuiFixture::TearDown();
    }
    std::vector<int> changes;
};

TEST_F(ScrollBarTest, RangeKeepsThePositionInsideAndTheMinimumWins) {
    struct Case {
        int entries, minimum, position, page;
        int maximum, expected;
    };
    const Case cases[] = {
        {100, 0, 0, 10, 91, 0},  {100, 0, 95, 10, 91, 91}, {100, 0, 91, 10, 91, 91}, {5, 0, 3, 10, -4, 0},
        {100, 5, 2, 10, 91, 5},  {9, 0, 4, 10, 0, 0},      {0, 0, -7, 1, 0, 0},
    };
    auto bar = makeBar(100, 10);
    EXPECT_EQ(changes, std::vector<int>{0});  // the first setting always reports
    for (const Case& c : cases) {
        bar->setRange(c.entries, c.minimum, c.position, c.page);
        EXPECT_EQ(bar->maximum, c.maximum) << c.entries << " " << c.page;
        EXPECT_EQ(bar->getPosition(), c.expected) << c.entries << " " << c.position;
    }
    // Only real changes are reported.
    changes.clear();
    bar->setRange(100, 0, 50, 10);
    bar->setRange(100, 0, 50, 10);
    bar->setPosition(50);
    bar->setPosition(1000);
    bar->setPosition(1000);
    EXPECT_EQ(changes, (std::vector<int>{50, 91}));
    // The arrows take their squares off the track's ends.
    EXPECT_NEAR(bar->y1, 0.1 + view->getAspect() * 0.02, 1e-9);
    EXPECT_NEAR(bar->y2, 0.9 - view->getAspect() * 0.02, 1e-9);
}

TEST_F(ScrollBarTest, TheKnobShowsTheVisibleShareAndItsPlace) {
    auto bar = makeBar(100, 10);
    const float ext = static_cast<float>(bar->y2 - bar->y1);
    const float share = ext * 10.0f / 101.0f;
    auto [top, bottom] = knob(*bar);
    EXPECT_NEAR(top, bar->y1, 1e-6);
    EXPECT_NEAR(bottom - top, share, 1e-5);
    bar->setPosition(91);
    std::tie(top, bottom) = knob(*bar);
    EXPECT_NEAR(bottom, bar->y2, 1e-5);
    // Fewer entries than a page: longer than the track, at its start.
    bar->setRange(5, 0, 0, 10);
    std::tie(top, bottom) = knob(*bar);
    EXPECT_NEAR(top, bar->y1, 1e-6);
    EXPECT_GT(bottom - top, ext);
    // Nothing to scroll (maximum = minimum): at the start, finite.
    bar->setRange(9, 0, 0, 10);
    std::tie(top, bottom) = knob(*bar);
    EXPECT_NEAR(top, bar->y1, 1e-6);
    EXPECT_TRUE(std::isfinite(bottom));
    // At least half the bar's thickness.
    bar->setRange(100000, 0, 0, 1);
    std::tie(top, bottom) = knob(*bar);
    EXPECT_NEAR(bottom - top, 0.01f, 1e-5);
}

TEST_F(ScrollBarTest, ATrackClickPutsTheKnobUnderTheMouseAndADragRoundsToTheEnd) {
    auto bar = makeBar(100, 10);
    const int x = 930;
    const int middle = static_cast<int>(0.5 * kBarScreenH);
    pushLeft(true, x, middle);
    scriptedFrame(nullptr);
    pushLeft(false, x, middle);
    scriptedFrame(nullptr);
    const int jumped = bar->getPosition();
    EXPECT_GT(jumped, 40);
    EXPECT_LT(jumped, 55);
    const float knobTop = knob(*bar).first;
    EXPECT_NEAR(knobTop * kBarScreenH, middle, 6.0f);  // within one position's step

    // Drag the knob (grabbed 5 pixels into it) far past the end, then back to the start.
    const int grab = static_cast<int>(knobTop * kBarScreenH) + 5;
    pushLeft(true, x, grab);
    scriptedFrame(nullptr);
    EXPECT_TRUE(bar->dragging);
    platform::pushMouseMove(x, 760);
    scriptedFrame(nullptr);
    EXPECT_EQ(bar->getPosition(), 91);
    platform::pushMouseMove(200, 0);  // anywhere: the drag keeps the bar
    scriptedFrame(nullptr);
    EXPECT_EQ(bar->getPosition(), 0);
    EXPECT_TRUE(bar->isHovered());
    pushLeft(false, 200, 0);
    scriptedFrame(nullptr);
    EXPECT_FALSE(bar->dragging);
    scriptedFrame(nullptr);
    EXPECT_FALSE(bar->isHovered());

    // Nothing to scroll: clicks and drags leave the minimum.
    bar->setRange(9, 3, 3, 7);
    ASSERT_EQ(bar->maximum, 3);
    for (const int y : {middle, 200, 600}) {
        pushLeft(true, x, y);
        scriptedFrame(nullptr);
        platform::pushMouseMove(x, y + 100);
        scriptedFrame(nullptr);
        pushLeft(false, x, y + 100);
        scriptedFrame(nullptr);
        EXPECT_EQ(bar->getPosition(), 3) << y;
    }
}

TEST_F(ScrollBarTest, ArrowsStepOncePerPressAndStopAtTheEnds) {
    auto bar = makeBar(100, 10, 0, 88);
    changes.clear();
    const int x = 930;
    const int downArrow = static_cast<int>((bar->y2 + 0.01) * kBarScreenH);
    for (int i = 0; i < 5; ++i) {
        pushLeft(true, x, downArrow);
        scriptedFrame(nullptr);
        pushLeft(false, x, downArrow);
    }
    scriptedFrame(nullptr);
    EXPECT_EQ(bar->getPosition(), 91);
    EXPECT_EQ(changes, (std::vector<int>{89, 90, 91}));
    const int upArrow = static_cast<int>((bar->y1 - 0.01) * kBarScreenH);
    pushLeft(true, x, upArrow);
    scriptedFrame(nullptr);
    pushLeft(false, x, upArrow);
    scriptedFrame(nullptr);
    EXPECT_EQ(bar->getPosition(), 90);
}

// A bar whose page is laid out again while the button is held (the text size it sets
// moves it) may come to lie under the pointer: only the part the press went down on answers
// it. An arrow's press is one step, however long it is held over the track that moved under
// it; a press that began beside the bar (a button's old place) moves nothing.
TEST_F(ScrollBarTest, APressBelongsToThePartItWentDownOnWhileTheBarMovesUnderIt) {
    const int x = 930;
    struct Case {
        const char* name;
        float pressAt;  // fraction of the screen's height, the bar at its first place
        int expected;
    };
    auto bar = makeBar(100, 10, 0, 40);
    const float downArrow = static_cast<float>(bar->y2) + 0.01f;
    const Case cases[] = {
        {"the down arrow", downArrow, 41},
        {"below the bar", static_cast<float>(bar->y2) + 0.05f, 40},
    };
    const double top = bar->y1, bottom = bar->y2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setPosition(40);
        bar->y1 = top;
        bar->y2 = bottom;
        changes.clear();
        const int y = static_cast<int>(c.pressAt * kBarScreenH);
        pushLeft(true, x, y);
        scriptedFrame(nullptr);
        // The page laid out again: the bar a tenth of the screen lower, its track under the
        // held pointer, for a few frames before the button goes up.
        bar->y1 = top + 0.1;
        bar->y2 = bottom + 0.1;
        for (int frame = 0; frame < 3; ++frame) scriptedFrame(nullptr);
        pushLeft(false, x, y);
        scriptedFrame(nullptr);
        EXPECT_EQ(bar->getPosition(), c.expected);
        EXPECT_LE(changes.size(), 1u);
    }
    // Pressed on the track itself, the knob still follows the held pointer there.
    bar->setPosition(0);
    const int middle = static_cast<int>((top + bottom) / 2 * kBarScreenH) + 40;
    pushLeft(true, x, middle);
    scriptedFrame(nullptr);
    pushLeft(false, x, middle);
    scriptedFrame(nullptr);
    EXPECT_GT(bar->getPosition(), 40);
}

// Two bars registered with the view where they overlap (a page laid out at a small text
// size): one press acts on one bar only, the one drawn on top at the press point (a later
// layer, else the later registered in one layer), and that bar alone while the button is
// held; where the lower bar is not covered it takes the press itself. The wheel still goes
// to the first bar drawn, once.
TEST_F(ScrollBarTest, APressOverTwoBarsBelongsToTheOneDrawnOnTop) {
    // Horizontal bars from x 0.3 to 0.7: the upper one 0.40 - 0.44 high, the lower one
    // 0.42 - 0.46, each with its right arrow at the same x.
    auto barAt = [this](double top, std::vector<int>& log) {
        return std::make_unique<ScrollBar>(view.get(), true, 50, 1, 0, 100, 0.3, top, 0.7, top + 0.04,
                                           [&log](int p) { log.push_back(p); });
    };
    std::vector<int> upperLog, lowerLog;
    auto upper = barAt(0.40, upperLog);
    auto lower = barAt(0.42, lowerLog);
    const int arrowX = static_cast<int>((upper->x2 + 0.005) * 1024.0);
    const auto pixelY = [](double y) { return static_cast<int>(y * kBarScreenH); };
    struct Case {
        const char* name;
        int upperLayer, lowerLayer;  // registered upper first
        double pressAt;              // screen height fraction, on both right arrows' column
        int upperSteps, lowerSteps;
    };
    const Case cases[] = {
        {"overlap, one layer: the later registered", 2, 2, 0.43, 0, 1},
        {"overlap, the upper in a later layer", 2, 1, 0.43, 1, 0},
        {"the upper bar alone", 2, 2, 0.41, 1, 0},
        {"the lower bar where it is not covered", 1, 2, 0.45, 0, 1},
        {"the lower bar where it is not covered, upper later layer", 2, 1, 0.45, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->scrollBars.clear();
        view->addScrollBar(upper.get(), c.upperLayer);
        view->addScrollBar(lower.get(), c.lowerLayer);
        upper->setPosition(50);
        lower->setPosition(50);
        upperLog.clear();
        lowerLog.clear();
        // Pressed and held for a few frames, the pointer moving onto both tracks' overlap.
        pushLeft(true, arrowX, pixelY(c.pressAt));
        scriptedFrame(nullptr);
        platform::pushMouseMove(static_cast<int>(0.5 * 1024.0), pixelY(0.43));
        for (int frame = 0; frame < 3; ++frame) scriptedFrame(nullptr);
        pushLeft(false, static_cast<int>(0.5 * 1024.0), pixelY(0.43));
        scriptedFrame(nullptr);
        EXPECT_EQ(upper->getPosition(), 50 + c.upperSteps);
        EXPECT_EQ(lower->getPosition(), 50 + c.lowerSteps);
        EXPECT_LE(upperLog.size() + lowerLog.size(), 1u);
    }
    // The knob of the covered bar, pressed in the overlap: the top bar's track takes it and
    // its knob jumps under the pointer; the covered knob does not start a drag.
    view->scrollBars.clear();
    view->addScrollBar(upper.get(), 2);
    view->addScrollBar(lower.get(), 2);
    upper->setPosition(0);
    lower->setPosition(100);
    const int knobX = static_cast<int>((upper->x1 + 0.005) * 1024.0);
    pushLeft(true, knobX, pixelY(0.43));
    scriptedFrame(nullptr);
    EXPECT_FALSE(upper->dragging);
    pushLeft(false, knobX, pixelY(0.43));
    scriptedFrame(nullptr);
    EXPECT_EQ(upper->getPosition(), 0);
    const int jumped = lower->getPosition();
    EXPECT_LT(jumped, 10);
    // The wheel over both: the first bar drawn alone, once.
    view->setMouseForTests(arrowX, pixelY(0.43));
    platform::pushWheel(-2);
    scriptedFrame(nullptr);
    EXPECT_EQ(upper->getPosition(), 2);
    EXPECT_EQ(lower->getPosition(), jumped);
}

// The release that ends a bar's press is the bar's: a button, a check box or a line the
// pointer came to lie on while the button was held (the knob dragged past the track's end,
// where the page, laid out again at the new text size, put "Reset") takes no click from it.
// A press that began on the button is its click as ever, also right after such a drag.
TEST_F(ScrollBarTest, AReleaseThatEndsABarsPressIsNoClickOnWhatLiesUnderIt) {
    const int x = 930;
    // Below the bar's down arrow, under one spot: a button, a check box on it and a line
    // across both.
    const float buttonTop = 0.93f, buttonBottom = 0.97f;
    const int overButton = static_cast<int>(0.95f * kBarScreenH);
    int buttonClicks = 0, lineClicks = 0;
    bool ticked = false;
    const auto widgets = [&] {
        if (view->textButton(0.88f, buttonTop, 0.94f, buttonBottom, "Reset", 0, true, 0xFF000000u, true, false,
                             0xFFFFFFFFu, std::string(), 0xFF808080u))
            ++buttonClicks;
        ticked = view->checkbox(0.90f, 0.94f, 0.92f, 0.96f, ticked, std::string(), std::string(), 0,
                                0xFFFFFFFFu);
        if (view->isLineClicked(0.85f, 0.95f, 0.99f, 0.95f)) ++lineClicks;
    };
    struct Case {
        const char* name;
        float pressAt;  // fraction of the screen's height on the bar's column
        int clicks;     // the button's, the check box's and the line's
    };
    auto bar = makeBar(100, 10, 0, 40);
    const float knobMiddle = (knob(*bar).first + knob(*bar).second) * 0.5f;
    const Case cases[] = {
        {"the knob, dragged past the track's end", knobMiddle, 0},
        {"the down arrow", static_cast<float>(bar->y2) + 0.01f, 0},
        {"the track", static_cast<float>(bar->y1) + 0.05f, 0},
        {"the button itself", 0.95f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setPosition(40);
        buttonClicks = lineClicks = 0;
        ticked = false;
        const int y = static_cast<int>(c.pressAt * kBarScreenH);
        pushLeft(true, x, y);
        scriptedFrame(widgets);
        // Held while the pointer goes down past the bar onto the button, a person's pace.
        for (int step = 1; step <= 3; ++step) {
            platform::pushMouseMove(x, y + (overButton - y) * step / 3);
            scriptedFrame(widgets);
        }
        pushLeft(false, x, overButton);
        scriptedFrame(widgets);
        scriptedFrame(widgets);
        EXPECT_EQ(buttonClicks, c.clicks);
        EXPECT_EQ(ticked ? 1 : 0, c.clicks);
        EXPECT_EQ(lineClicks, c.clicks);
        EXPECT_FALSE(bar->dragging);
        // The next click on the button is its own.
        pushLeft(true, x, overButton);
        scriptedFrame(widgets);
        pushLeft(false, x, overButton);
        scriptedFrame(widgets);
        EXPECT_EQ(buttonClicks, c.clicks + 1);
    }
    // A quick tap on the knob (down and up in one frame), and in the next frame one on the
    // button: the tap held nothing into that frame, so the button takes its click.
    buttonClicks = 0;
    const int knobY = static_cast<int>((knob(*bar).first + knob(*bar).second) * 0.5f * kBarScreenH);
    pushLeft(true, x, knobY);
    pushLeft(false, x, knobY);
    scriptedFrame(widgets);
    pushLeft(true, x, overButton);
    pushLeft(false, x, overButton);
    scriptedFrame(widgets);
    EXPECT_EQ(buttonClicks, 1);
}

// Where two bars overlap, only the one a press there would go to (the one drawn on top)
// lights its knob's and arrows' outlines; where the lower one lies alone, it lights its own.
TEST_F(ScrollBarTest, OverTwoBarsOnlyTheOneDrawnOnTopShowsItsHoverOutline) {
    // Horizontal bars from x 0.3 to 0.7: the upper one 0.40 - 0.44 high, the lower one
    // 0.42 - 0.46 (registered later in one layer: drawn on top), both knobs at the start.
    auto upper = std::make_unique<ScrollBar>(view.get(), true, 0, 1, 0, 100, 0.3, 0.40, 0.7, 0.44, nullptr);
    auto lower = std::make_unique<ScrollBar>(view.get(), true, 0, 1, 0, 100, 0.3, 0.42, 0.7, 0.46, nullptr);
    view->addScrollBar(upper.get(), 2);
    view->addScrollBar(lower.get(), 2);
    const auto pixelY = [](double y) { return static_cast<int>(y * kBarScreenH); };
    const int knobX = static_cast<int>((upper->x1 + 0.005) * 1024.0);
    const int arrowX = static_cast<int>((upper->x2 + 0.005) * 1024.0);
    struct Case {
        const char* name;
        int mouseX;
        double mouseY;
        bool upperLit, lowerLit;
    };
    const Case cases[] = {
        {"both knobs", knobX, 0.43, false, true},
        {"both right arrows", arrowX, 0.43, false, true},
        {"the upper knob alone", knobX, 0.41, true, false},
        {"the lower arrow alone", arrowX, 0.45, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setMouseForTests(c.mouseX, pixelY(c.mouseY));
        view->clearDrawLayersForTests();
        view->drawLayer = 0;
        upper->render();
        const size_t upperCommands = view->queuedCommandsForTests(0).size();
        lower->render();
        bool upperLit = false, lowerLit = false;
        const auto& commands = view->queuedCommandsForTests(0);
        for (size_t i = 0; i < commands.size(); ++i)
            if (commands[i].kind == GuiDrawKind::Rect && commands[i].outlineColor == 0xFFFFFFFFu)
                (i < upperCommands ? upperLit : lowerLit) = true;
        view->clearDrawLayersForTests();
        EXPECT_EQ(upperLit, c.upperLit);
        EXPECT_EQ(lowerLit, c.lowerLit);
    }
}

TEST_F(ScrollBarTest, TheFirstBarDrawnTakesTheWholeWheel) {
    auto first = makeBar(100, 10);
    auto second = std::make_unique<ScrollBar>(view.get(), false, 0, 10, 0, 100, 0.1, 0.1, 0.12, 0.9, nullptr);
    view->addScrollBar(second.get(), 0);
    view->setMouseForTests(500, 400);  // over neither
    platform::pushWheel(-3);    // three notches down
    scriptedFrame(nullptr);
    EXPECT_EQ(first->getPosition(), 3);
    EXPECT_EQ(second->getPosition(), 0);
    scriptedFrame(nullptr);
    EXPECT_EQ(first->getPosition(), 3);
    platform::pushWheel(1);
    scriptedFrame(nullptr);
    EXPECT_EQ(first->getPosition(), 2);
    // While input is off the wheel moves nothing.
    view->inputEnabled = false;
    platform::pushWheel(-2);
    scriptedFrame(nullptr);
    EXPECT_EQ(first->getPosition(), 2);
    view->inputEnabled = true;
    // An unregistered bar is not drawn; the next takes the wheel.
    view->removeScrollBar(first.get());
    platform::pushWheel(-1);
    scriptedFrame(nullptr);
    EXPECT_EQ(second->getPosition(), 1);
    EXPECT_EQ(first->getPosition(), 2);
}

TEST_F(ScrollBarTest, HoveredIsKnownOnePassLater) {
    auto bar = makeBar(100, 10);
    const int x = 930;
    EXPECT_FALSE(bar->isHovered());
    for (const double y : {bar->y1 - 0.01, bar->y1 + 0.01, 0.6}) {  // the arrow, the knob, the track
        view->setMouseForTests(x, static_cast<int>(y * kBarScreenH));
        EXPECT_FALSE(bar->isHovered()) << y;
        scriptedFrame(nullptr);
        EXPECT_TRUE(bar->isHovered()) << y;
        view->setMouseForTests(500, 400);
        scriptedFrame(nullptr);
    }
    EXPECT_FALSE(bar->isHovered());
}

} // namespace
