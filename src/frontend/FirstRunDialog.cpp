/*
 * Asks the first-run questions in a modal loop of its own. Each pass, drawQuestions draws a
 * centred box whose two checkboxes write straight into the options. askFirstRunQuestions pumps
 * messages, gives the feedback form its turn and presents the frame, until the button is pressed
 * or the window closes. The asked flag is set before any of this, and input is cleared on the way
 * out so the press that ended the dialog does not act on the next screen.
 */
#include "frontend/FirstRunDialog.h"

#include <algorithm>

#include "engine/Options.h"
#include "engine/StepHook.h"
#include "engine/Timer.h"
#include "frontend/FeedbackForm.h"
#include "frontend/FrontendPalette.h"
#include "graphics/View.h"
#include "sound/SoundEngine.h"

const char* const kFirstRunTitle = "Welcome to Tallowfen! First, some difficult choices:";
const char* const kFirstRunDoneButton = "All done, let's play already!";

namespace firstrun {
namespace {

using frontendpalette::kBlack;
using frontendpalette::kDialogFill;
using frontendpalette::kDialogOutline;
using frontendpalette::kMenuText;
using frontendpalette::kWhite;

constexpr int kTitleFont = 1;
constexpr int kBoxFont = 2;

// One pass's box, check boxes and button; true when the player is done.
bool drawQuestions(View& view, Options& options) {
    const float W = static_cast<float>(std::max(1, view.width()));
    const float H = static_cast<float>(std::max(1, view.height()));
    const float s = view.getFontScale();
    const float lineH = view.getFontHeight(kTitleFont);
    // Plain screen pixels: 500 wide (wider where the title needs it in our face), one title
    // line plus 140 high, centred.
    const float contentW = std::max(500 / W, view.getTextWidth(kFirstRunTitle, kTitleFont) + 14 / W);
    const float contentH = lineH + 140 / H;
    const float left = 0.5f - contentW / 2, right = 0.5f + contentW / 2;
    const float top = 0.5f - contentH / 2, bottom = top + contentH;
    view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, kBlack);
    view.drawRect(left - 7 / W, top - 10 / H, right + 7 / W, bottom, kDialogOutline, kDialogFill);
    const float x = left + 7 / W;
    float y = top + 10 / H;
    view.drawText(x, y, kFirstRunTitle, kTitleFont, false, false, kWhite, 0);
    y += lineH + 10 / H;
    const float box = 20 * s;
    options.modsEnabled = view.checkbox(x, y, x + box / W, y + box / H, options.modsEnabled,
                                        "Enabling mods makes the game fetch a list of mods from the server, and "
                                        "enables easy automatic mod installation.",
                                        "Enable Mods", kBoxFont, kWhite);
    y += (box + 5 * s) / H;
    // The checkbox shows the inverse of disableUpdater, so checking it clears the flag and
    // unchecking it sets it.
    options.disableUpdater = !view.checkbox(x, y, x + box / W, y + box / H, !options.disableUpdater,
                                            "Enabling automatic updates makes the game look for new releases from "
                                            "the server on startup.",
                                            "Enable Automatic Updates", kBoxFont, kWhite);
    y += (box + 5 * s) / H;
    const float buttonRight = right - 7 / W;
    const float buttonW = view.getTextWidth(kFirstRunDoneButton, kTitleFont) + 10 / W;
    if (view.menuButton(buttonRight - buttonW, y, buttonRight, y + lineH, kFirstRunDoneButton, kTitleFont,
                        kMenuText, kWhite, "click2", "")) {
        // Clearing the input keeps the click that pressed the button from reaching the screen
        // after the dialog.
        view.clearKeys();
        view.clearMouseButtons();
        return true;
    }
    return false;
}

} // namespace
} // namespace firstrun

void askFirstRunQuestions() {
    reportStep("askFirstRunQuestions");
    Options& options = getOptions();
    // Asked once, whatever happens in the dialog.
    options.askedUpdateAndModListQuestion = true;
    View* viewPointer = theView;
    // Without a window to ask in, the switches keep their values (the defaults: both on).
    if (!viewPointer || viewPointer->boxesHeadless()) return;
    View& view = *viewPointer;
    getSoundEngine().stopAll();
    // The release of a press made before the dialog is no click in it.
    view.dropReleaseOfHeldPress();
    Timer timer;
    timer.start();
    view.setCursor(0);
    for (bool done = false; !done;) {
        timer.getDelta();
        const bool quit = !view.pumpMessages();
        done = firstrun::drawQuestions(view, options);
        // The feedback form gets its turn in each pass, so its key opens the form over the dialog.
        runFeedbackForm(&view);
        view.presentGuiFrame(0xFF000000u);
        // A closed window ends the dialog after this pass; the choices made so far stay in the
        // options.
        if (quit) done = true;
    }
    // Cleared again on the way out, which also covers an exit by closing the window.
    view.clearKeys();
    view.clearMouseButtons();
    view.dropReleaseOfHeldPress();
}
