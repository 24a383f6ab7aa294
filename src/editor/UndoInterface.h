#pragma once
// What every editor panel records an undo snapshot through before it changes something:
// the map editor snapshots an actor, the dialogue editor its dialogue. No data.
// Main thread only.

class UndoInterface {
public:
    virtual ~UndoInterface() = default;
    // Records the object's present state so that the change that follows can be undone.
    virtual void takeUndoSnapshot(void* object) = 0;
};
