// The map editor's keys: copy and paste through the editor's own clipboard (a count, then
// that many actor records; memory only), undo and redo, and Delete.
#include <cstdint>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "actor/ObjectFile.h"
#include "editor/Editor.h"
#include "graphics/View.h"
#include "platform/VectorMath.h"
#include "world/World.h"

namespace {

constexpr int kKeyCopy = 'C';
constexpr int kKeyPaste = 'V';
constexpr int kKeyUndo = 'Z';
constexpr int kKeyRedo = 'Y';
constexpr int kKeyDelete = 0x2E;

// The listed actors that are in the world and not on their way out, in list order.
std::vector<Actor*> existingListed(const Editor& editor) {
    std::vector<Actor*> actors;
    for (int32_t id : editor.multiSelection) {
        Actor* actor = editor.world->getActor(id);
        if (actor && !actor->removeRequested) actors.push_back(actor);
    }
    return actors;
}

void copySelection(Editor& editor) {
    if (Actor* actor = editor.selected()) {
        editor.clipboard.reset();
        editor.clipboard.writeInt32(1);
        actorSerialize(*actor, editor.clipboard);
        editor.clipboardFull = true;
    } else if (!editor.multiSelection.empty()) {
        // Only actors that exist have a record, and the count says how many records follow.
        const std::vector<Actor*> actors = existingListed(editor);
        editor.clipboard.reset();
        editor.clipboard.writeInt32(static_cast<int32_t>(actors.size()));
        for (const Actor* actor : actors) actorSerialize(*actor, editor.clipboard);
        editor.clipboardFull = true;
    }
}

void deleteSelection(Editor& editor) {
    if (!editor.multiSelection.empty()) {
        std::vector<int32_t> ids;
        for (const Actor* actor : existingListed(editor)) ids.push_back(actor->id);
        editor.pushUndoRecord(kUndoDeleted, true, ids);
        for (int32_t id : ids) editor.world->removeActorById(id);
        editor.multiSelection.clear();
    }
    if (Actor* actor = editor.selected()) {
        editor.recordUndo(kUndoDeleted, actor, 0.0f);
        editor.world->removeActor(actor);
        editor.deselectAll();
    }
}

}  // namespace

// One pasted actor lands at the screen centre as the single selection, following the mouse
// until the button goes up; several land centred under the mouse as the multiple selection
// and follow it likewise. References among the pasted actors are re-bound to the copies.
// A record that cannot be read ends the paste; its empty actor is removed.
void Editor::pasteClipboard() {
    deselectAll();
    clipboard.setReadPosition(0);
    int32_t count = 0;
    if (!clipboard.readInt32(count)) count = 0;
    if (count == 1) {
        Actor* actor = world->createActor(ActorObject, true);
        if (actor && unserialize(*actor, clipboard, true) != RecordReadResult::Done) {
            world->removeActor(actor);
            actor = nullptr;
        }
        if (actor) {
            selectAlone(actor);
            dragMode = kDragMove;
            dragAnchorX = 0.0f;
            dragAnchorY = 0.0f;
            while (!actor->joints.empty()) actor->removeJoint(static_cast<int32_t>(actor->joints.size()) - 1);
            actor->detachFromHolder();
            actor->attachments.clear();
            actor->setPosition(view->getCenterWorldX(), view->getCenterWorldY());
            WorldHandleLoadedActor(actor);
            WorldHandleJointsAndScriptsForCopiedActors(world, {actor->id});
            recordUndo(kUndoCreated, actor, 0.0f);
        }
    } else if (count > 1) {
        std::vector<Actor*> pasted;
        for (int32_t i = 0; i < count; ++i) {
            Actor* actor = world->createActor(ActorObject, true);
            if (!actor) break;
            if (unserialize(*actor, clipboard, false) != RecordReadResult::Done) {
                world->removeActor(actor);
                break;
            }
            WorldHandleLoadedActor(actor);
            pasted.push_back(actor);
        }
        if (!pasted.empty()) {
            double sx = 0.0, sy = 0.0;
            for (const Actor* actor : pasted) {
                sx += actor->x;
                sy += actor->y;
            }
            const double cx = sx / static_cast<double>(pasted.size());
            const double cy = sy / static_cast<double>(pasted.size());
            const vmath::Vector3 mouse =
                view->screenToWorld(static_cast<float>(view->mouseX), static_cast<float>(view->mouseY), 0.0f);
            std::vector<int32_t> ids;
            for (Actor* actor : pasted) {
                actor->setPosition(static_cast<float>(actor->x - cx + mouse.x), static_cast<float>(actor->y - cy + mouse.y));
                ids.push_back(actor->id);
            }
            multiSelection = ids;
            WorldHandleJointsAndScriptsForCopiedActors(world, ids);
            dragMode = kDragMove;
            dragAnchorX = mouse.x;
            dragAnchorY = mouse.y;
            pushUndoRecord(kUndoCreated, true, ids);
        }
    }
    clipboard.setReadPosition(0);
}

void Editor::handleKeys() {
    if (!view || !world) return;
    View& v = *view;
    // Copy, paste and Delete typed into a box are the box's, never the selection's too.
    if (v.isControlDown() && v.isCommandKeyPressed(kKeyCopy)) {
        v.clearKeys();
        copySelection(*this);
    }
    if (v.isControlDown() && v.isCommandKeyPressed(kKeyPaste)) {
        v.clearKeys();
        if (clipboardFull) pasteClipboard();
    }
    // Undo and redo work also while a text box has the keyboard. An empty list ends the
    // keys of this frame.
    if (v.isControlDown() && v.isKeyPressed(kKeyUndo)) {
        v.clearKey(kKeyUndo);
        if (!undoLast()) return;
    }
    if (v.isControlDown() && v.isKeyPressed(kKeyRedo)) {
        v.clearKey(kKeyRedo);
        if (!redoLast()) return;
    }
    if (v.isCommandKeyPressed(kKeyDelete) && pointerFree && selectionReleaseAllowed) {
        v.clearKey(kKeyDelete);
        deleteSelection(*this);
    }
}
