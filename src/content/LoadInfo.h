#pragma once
// Loads every definition family of the active mod. The loaders are not here yet: for now
// the call only marks where the engine reloads the definitions.
void load_info();
