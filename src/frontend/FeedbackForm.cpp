#include "frontend/FeedbackForm.h"

#include "engine/StandInCalls.h"

void openFeedbackForm(const std::string& text, bool flag) {
    noteStandInCall("openFeedbackForm " + text + "|" + (flag ? "1" : "0"));
}

void returnToTitleScreen() { noteStandInCall("returnToTitleScreen"); }

void runFeedbackForm(View* view) { (void)view; }
