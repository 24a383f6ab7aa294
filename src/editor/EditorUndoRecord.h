#pragma once
// One step of the map editor's undo or redo history: the actors it is about and their
// records as they were when it was made. Owned one by one by the list that holds it
// (Editor::undoRecords, Editor::redoRecords). Main thread only.
#include <cstdint>
#include <vector>

#include "engine/ByteStream.h"

// What happened to the actors after the record was made.
constexpr int32_t kUndoChanged = 0;
constexpr int32_t kUndoCreated = 1;
constexpr int32_t kUndoDeleted = 2;

struct EditorUndoRecord {
    std::vector<int32_t> ids;  // in order
    int32_t kind = kUndoChanged;
    int32_t count = 0;         // number of ids
    // The actor record (actorSerialize) of every listed actor that existed when the record
    // was made, in list order.
    ByteStream data;
    // Per listed id: 1 when `data` holds its record. An id whose actor was already gone has
    // none, and reading past it must not take the next actor's record.
    std::vector<uint8_t> recorded;
};
