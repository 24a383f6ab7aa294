#pragma once
// The first-run questions (enable mods, enable automatic updates). For now it records the
// questions as answered and keeps both switches as they are (mods off, update check on).
// Main thread.
void askFirstRunQuestions();
