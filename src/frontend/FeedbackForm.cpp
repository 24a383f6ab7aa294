#include "frontend/FeedbackForm.h"

#include "engine/StandInCalls.h"

void openFeedbackForm(const std::string& text, bool flag) {
    noteStandInCall("openFeedbackForm " + text + "|" + (flag ? "1" : "0"));
}

void runFeedbackForm(View* view) { (void)view; }
