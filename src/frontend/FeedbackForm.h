#pragma once
// The feedback form and the way back to the title screen, as the game's scripts reach
// them. For now stand-ins: the form records the text and flag it was opened with and
// sends nothing (the real form sends only when the player presses its own send button);
// the return to the title screen records the call. Main thread.
#include <string>

class View;

// Opens the feedback form with the text filled in; `flag` as the caller gives it.
void openFeedbackForm(const std::string& text, bool flag);
// Ends the running game and shows the title screen.
void returnToTitleScreen();
// The form's turn in a frame or modal loop (each pass calls it once): runs the form while
// it is open. Stand-in: the form never opens, so nothing runs.
void runFeedbackForm(View* view);
