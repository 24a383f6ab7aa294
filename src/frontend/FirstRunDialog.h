#pragma once
// The first-run questions: a modal dialog of its own, shown before the launcher while the
// player has not been asked, whether mods (the mod list from the game's web server) and
// automatic updates (the update list at start) may use the network. The answers go straight
// into the options; the question counts as asked before anything is shown, so it never
// comes again, whatever happens in it. Main thread.
void askFirstRunQuestions();

// The dialog's texts.
extern const char* const kFirstRunTitle;
extern const char* const kFirstRunDoneButton;
