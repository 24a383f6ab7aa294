#include "editor/EditorModalLoop.h"

#include <utility>

#include "editor/EditorPalette.h"
#include "frontend/FeedbackForm.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "sound/SoundEngine.h"

namespace {

std::function<void(uint32_t)>& backgroundSleeper() {
    static std::function<void(uint32_t)> sleeper;
    return sleeper;
}

} // namespace

EditorModalLoop::EditorModalLoop(View& view) : view_(view) {
    view_.endInputFrame();
    // A chooser opened by a press: the release of that press is not a click of the chooser.
    view_.dropReleaseOfHeldPress();
    // What the caller queued of its frame so far (a panel half drawn) is not the chooser's
    // screen: the chooser shows only its own.
    view_.clearDrawLayers();
    view_.tooltip.clear();
    timer_.start();
}

bool EditorModalLoop::beginPass() {
    seconds_ = static_cast<float>(timer_.getDelta());
    return view_.pumpMessages();
}

void EditorModalLoop::endPass(const Frame& frame) {
    View& v = view_;
    bool drawn = false;
    if (v.device && !v.deviceLost) {
        uint32_t flags = platform::ClearTarget;
        if (frame.clearDepth) flags |= platform::ClearZBuffer;
        v.device->clear({}, flags, frame.clearColour, 1.0f, 0);
        if (v.device->beginScene() >= 0) {
            if (frame.drawScene) v.renderScene(seconds_);
            v.renderGui();
            v.applyCursor();
            v.device->endScene();
            drawn = true;
        }
        v.device->present();
        ++v.framesPresented;
    }
    if (!drawn) {
        // Nothing drawn: the queued GUI goes, so it cannot pile up.
        v.clearDrawLayers();
        v.tooltip.clear();
    }
    v.endInputFrame();
    getSoundEngine().update(seconds_, 0.0f, 0.0f);
    runFeedbackForm(&v);
    if (!v.isWindowActive()) {
        if (backgroundSleeper())
            backgroundSleeper()(kModalBackgroundSleepMs);
        else
            platform::sleepMilliseconds(kModalBackgroundSleepMs);
    }
}

void EditorModalLoop::finish(bool alsoKeys) {
    if (alsoKeys) view_.clearKeys();
    view_.clearMouseButtons();
    // Closed by a press: its release is not the editor's click either.
    view_.dropReleaseOfHeldPress();
}

void EditorModalLoop::setBackgroundSleepForTests(std::function<void(uint32_t)> sleeper) {
    backgroundSleeper() = std::move(sleeper);
}

void drawModalHint(View& view, float y, const std::string& text) {
    view.drawText(0.0f, y, text, 0, false, false, editorpalette::kBlack, editorpalette::kHalfWhite);
}
