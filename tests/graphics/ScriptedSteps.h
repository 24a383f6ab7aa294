#pragma once
// A test's script for a screen that runs its own frame loop on the scripted view: each pump
// of the loop notes what the frame before drew (its click regions and texts) and runs the
// next step, which reads that and pushes the player's input as the window system would. A
// script that runs out closes the window; a loop that goes on past `kMostPumps` fails the
// test instead of hanging it. Fixtures take it beside guitest::GuiFixture and hand `pump`
// to the scripted view's `onPump`.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GuiDrawCommand.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/View.h"
#include "platform/gl/GlWindow.h"

namespace guitest {

using Step = std::function<bool(View&)>;  // false closes the window

class ScriptedSteps {
public:
    // Each pump notes what the frame before drew, then runs the next step.
    bool pump(View& v) {
        ++pumps;
        regions.clear();
        for (const View::ClickRegion& r : v.lastFrameClickRegions()) regions.push_back(r.label);
        texts.clear();
        for (const guilayout::FrameItem& item : v.lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) texts.push_back(item.command.text);
        if (pumps > kMostPumps) {
            ADD_FAILURE() << "the loop did not end";
            return false;
        }
        if (steps.empty()) return false;
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(v);
    }
    bool shows(const std::string& label) const {
        return std::find(regions.begin(), regions.end(), label) != regions.end();
    }
    bool drew(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

    // Steps: frames without input; a click on the region with the label the frame before
    // drew (the step fails the test when there is none), then the click's frame; a key
    // pressed and let go, or a text typed, then its frame; a check run between two frames.
    void idle(int frames = 1) {
        for (int i = 0; i < frames; ++i) steps.push_back([](View&) { return true; });
    }
    void click(const std::string& label) {
        steps.push_back([label](View& v) {
            for (const View::ClickRegion& r : v.lastFrameClickRegions()) {
                if (r.label != label) continue;
                const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
                for (const bool down : {true, false}) {
                    platform::pushMouseMove(x, y);
                    platform::pushMouseButton(1, down, x, y);
                }
                return true;
            }
            ADD_FAILURE() << "no \"" << label << "\" was drawn";
            return false;
        });
        idle();
    }
    void key(int virtualKey) {
        steps.push_back([virtualKey](View&) {
            platform::pushKeyEvent(virtualKey, true);
            platform::pushKeyEvent(virtualKey, false);
            return true;
        });
        idle();
    }
    void type(const std::string& text) {
        steps.push_back([text](View&) {
            platform::pushText(text);
            return true;
        });
        idle();
    }
    void check(std::function<void()> what) {
        steps.push_back([what](View&) {
            what();
            return true;
        });
    }

    static constexpr int kMostPumps = 200000;
    std::deque<Step> steps;
    std::vector<std::string> regions, texts;
    int pumps = 0;
};

} // namespace guitest
