// The map editor's undo and redo history. A record holds the actor records (actorSerialize)
// of the actors it names as they were when it was made; undo and redo read them back in
// list order, replacing, creating or removing the actors by their ids.
#include <memory>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "editor/Editor.h"
#include "editor/ObjectPanel.h"
#include "platform/Clock.h"
#include "world/World.h"

namespace {

// The undo list keeps at most this many records before a new one is appended (so at most
// one more after it).
constexpr size_t kUndoRecordsBeforeAppend = 200;

// The actor of the id while it is in the world and not on its way out.
Actor* undoLiveActor(World* world, int32_t id) {
    Actor* actor = world ? world->getActor(id) : nullptr;
    return actor && !actor->removeRequested ? actor : nullptr;
}

// A record of the kind for the ids, with the record of each of them that exists now.
std::unique_ptr<EditorUndoRecord> makeUndoRecord(World* world, int32_t kind, const std::vector<int32_t>& ids) {
    auto record = std::make_unique<EditorUndoRecord>();
    record->ids = ids;
    record->kind = kind;
    record->count = static_cast<int32_t>(ids.size());
    record->recorded.reserve(ids.size());
    for (int32_t id : ids) {
        const Actor* actor = undoLiveActor(world, id);
        if (actor) actorSerialize(*actor, record->data);
        record->recorded.push_back(actor ? 1 : 0);
    }
    return record;
}

// Whether the record's data holds a record for its i-th id.
bool hasUndoData(const EditorUndoRecord& record, int32_t i) {
    return static_cast<size_t>(i) < record.recorded.size() && record.recorded[static_cast<size_t>(i)] != 0;
}

void dropOldestBeyondCap(std::vector<std::unique_ptr<EditorUndoRecord>>& records) {
    if (records.size() > kUndoRecordsBeforeAppend) records.erase(records.begin());
}

// The interval is the editor's one: a snapshot that asks for one is skipped while the last
// snapshot of any actor is younger. The difference is read as signed. True (and the time of
// the last snapshot set to now) when the snapshot is to be taken.
bool undoIntervalPassed(uint32_t& lastUndoTime, float minSeconds) {
    const uint32_t now = platform::tickCount();
    const int32_t since = static_cast<int32_t>(now - lastUndoTime);
    if (minSeconds > 0.0f && static_cast<double>(minSeconds) * 1000.0 > static_cast<double>(since)) return false;
    lastUndoTime = now;
    return true;
}

}  // namespace

void Editor::recordUndo(int32_t kind, Actor* actor, float minSeconds) {
    if (!actor || !undoIntervalPassed(lastUndoTime, minSeconds)) return;
    redoRecords.clear();
    dropOldestBeyondCap(undoRecords);
    auto record = std::make_unique<EditorUndoRecord>();
    record->ids.push_back(actor->id);
    record->kind = kind;
    record->count = 1;
    actorSerialize(*actor, record->data);
    record->recorded.push_back(1);
    undoRecords.push_back(std::move(record));
}

void Editor::recordUndo(int32_t kind, const std::vector<int32_t>& ids, float minSeconds) {
    if (undoIntervalPassed(lastUndoTime, minSeconds)) pushUndoRecord(kind, true, ids);
}

void Editor::pushUndoRecord(int32_t kind, bool clearRedo, const std::vector<int32_t>& ids) {
    if (clearRedo) redoRecords.clear();
    dropOldestBeyondCap(undoRecords);
    undoRecords.push_back(makeUndoRecord(world, kind, ids));
}

void Editor::pushRedoRecord(int32_t kind, const std::vector<int32_t>& ids) {
    redoRecords.push_back(makeUndoRecord(world, kind, ids));
}

void Editor::clearUndoHistory() {
    undoRecords.clear();
    redoRecords.clear();
}

void Editor::takeUndoSnapshot(void* object) {
    recordUndo(kUndoChanged, static_cast<Actor*>(object), 0.0f);
}

// The actors of a "changed" record take their recorded state again. Each record in the data
// belongs to the listed actor it was made of; an id that had no actor then has none and is
// passed over. A listed actor that is gone now has its record read and thrown away (on
// undo) so that the following actors read their own; on redo a gone actor ends the step. A
// record that cannot be read ends it too: every read after it would be out of step.
void Editor::restoreChangedActors(EditorUndoRecord& record, bool stopAtMissing) {
    record.data.setReadPosition(0);
    for (int32_t i = 0; i < record.count && i < static_cast<int32_t>(record.ids.size()); ++i) {
        if (!hasUndoData(record, i)) continue;
        Actor* actor = undoLiveActor(world, record.ids[static_cast<size_t>(i)]);
        if (!actor) {
            if (stopAtMissing || checkActorRecord(record.data) != RecordReadResult::Done) return;
            continue;
        }
        const bool wasSelected = actor == selected();
        if (wasSelected) {
            objectPanel.rememberTabState();
            botPanel.rememberOpenScript();
            deselectAll();
        }
        const RecordReadResult read = unserialize(*actor, record.data, true);
        if (read == RecordReadResult::Done) WorldHandleLoadedActor(actor);
        if (wasSelected) {
            selectAlone(actor);
            objectPanel.restoreTabState(actor);
            botPanel.restoreOpenScript();
        }
        if (read != RecordReadResult::Done) return;
    }
}

// The listed actors go (undo of a creation, redo of a deletion).
void Editor::removeListedActors(const EditorUndoRecord& record, bool stopAtMissing) {
    for (int32_t i = 0; i < record.count && i < static_cast<int32_t>(record.ids.size()); ++i) {
        Actor* actor = undoLiveActor(world, record.ids[static_cast<size_t>(i)]);
        if (!actor) {
            if (stopAtMissing) return;
            continue;
        }
        if (actor == selected()) deselectAll();
        multiSelection.clear();
        world->removeActor(actor);
    }
}

// The listed actors are made again in their ids from the record (undo of a deletion, redo of
// a creation); an id that had no actor when the record was made has no record and stays as
// it is. A record that cannot be read leaves no shell behind and ends the step.
void Editor::recreateListedActors(EditorUndoRecord& record, bool recalculateLights) {
    record.data.setReadPosition(0);
    for (int32_t i = 0; i < record.count && i < static_cast<int32_t>(record.ids.size()); ++i) {
        if (!hasUndoData(record, i)) continue;
        const int32_t id = record.ids[static_cast<size_t>(i)];
        if (id == selectedActor.id) deselectAll();
        Actor* actor = world->createActorInSlot(id, ActorObject);
        if (!actor) return;
        if (unserialize(*actor, record.data, true) != RecordReadResult::Done) {
            world->removeActor(actor);
            return;
        }
        if (recalculateLights && actor->type == ActorLight) world->recalculateLights();
        WorldHandleLoadedActor(actor);
    }
}

bool Editor::undoLast() {
    if (undoRecords.empty()) return false;
    std::unique_ptr<EditorUndoRecord> record = std::move(undoRecords.back());
    undoRecords.pop_back();
    if (!world) return true;
    switch (record->kind) {
        case kUndoChanged:
            pushRedoRecord(kUndoChanged, record->ids);
            restoreChangedActors(*record, false);
            break;
        case kUndoCreated:
            pushRedoRecord(kUndoCreated, record->ids);
            removeListedActors(*record, false);
            break;
        case kUndoDeleted:
            pushRedoRecord(kUndoDeleted, record->ids);
            recreateListedActors(*record, true);
            break;
        default:
            break;
    }
    return true;
}

bool Editor::redoLast() {
    if (redoRecords.empty()) return false;
    std::unique_ptr<EditorUndoRecord> record = std::move(redoRecords.back());
    redoRecords.pop_back();
    if (!world) return true;
    switch (record->kind) {
        case kUndoChanged:
            pushUndoRecord(kUndoChanged, false, record->ids);
            restoreChangedActors(*record, true);
            break;
        case kUndoCreated:
            pushUndoRecord(kUndoCreated, false, record->ids);
            recreateListedActors(*record, false);
            break;
        case kUndoDeleted:
            pushUndoRecord(kUndoDeleted, false, record->ids);
            removeListedActors(*record, true);
            break;
        default:
            break;
    }
    return true;
}
