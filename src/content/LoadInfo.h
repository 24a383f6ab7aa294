#pragma once
// Loads every definition family of the active mod, in a fixed order (later families check
// their references against earlier ones), each loader emptying its own tables first.
// Called by the engine's loading state, at editor starts and at game starts under the
// own-mod rule. Main thread only; complete when it returns.
void load_info();
