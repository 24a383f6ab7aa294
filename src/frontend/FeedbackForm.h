#pragma once
// The feedback form, as the menu and the game's scripts reach it. For now a stand-in: the
// form records the text and flag it was opened with and sends nothing (the real form sends
// only when the player presses its own send button). Main thread.
#include <string>

class View;

// Opens the feedback form with the text filled in; `flag` as the caller gives it.
void openFeedbackForm(const std::string& text, bool flag);
// The form's turn in a frame or modal loop (each pass calls it once): runs the form while
// it is open. Stand-in: the form never opens, so nothing runs.
void runFeedbackForm(View* view);
