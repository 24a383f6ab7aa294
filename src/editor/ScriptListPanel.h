#pragma once
// The script list panel: an actor's map scripts and tags in its editor panel (the bot panel
// and the object panel's script tab own one each), the lines to the actors whose scripts
// name it, and below them the actor's inventory list. Opening a script opens the embedded
// script editor to the right of the panel. Every change to the scripts and tags is
// preceded by the editor's undo snapshot of the actor. Main thread only.
#include <cstdint>
#include <vector>

#include "editor/ScriptEditor.h"

class Actor;
class Editor;
class View;
class World;

class ScriptListPanel {
public:
    // One frame of the panel for the actor, on the editor's view and world, from the screen y
    // (fraction of the height) where it begins; on return y is below the panel. top is the
    // script editor window's top edge.
    void show(Editor& editor, Actor& actor, float& y, float top);
    // Opens the script editor on the actor's script of that index; an index out of range
    // does nothing.
    void openScript(int32_t index, Actor* actor, float top, Editor* editor);
    void closeScript();
    // The reference cache goes stale and the script editor closes.
    void reset();
    // Refreshes the cache from the world when stale or for another actor, then draws on the
    // view a line to each referencing actor that still exists.
    void drawReferenceLines(View& v, World* world, Actor* actor);

    bool scriptOpen() const { return editor_.isOpen(); }
    // Tells a value the script window refused this frame (ScriptEditor::sayRefusal).
    void sayRefusal(View& v) { editor_.sayRefusal(v); }
    int32_t openScriptIndex() const { return openScriptIndex_; }
    // The cached references: -1 while stale, else the number of referencing actors.
    int32_t referenceCount() const { return referenceCount_; }
    const std::vector<int32_t>& references() const { return references_; }
    // The script the script editor shows; null when none is open.
    const MapScript* openedScript() const { return editor_.isOpen() ? openScript_ : nullptr; }
    // The inventory list's item panel is open (it closes the script editor).
    bool itemPanelOpen() const { return inventoryListActive_ != 0; }

private:
    // Opens the script editor on the script with its left edge at `left`.
    void openScriptAt(int32_t index, Actor* actor, float left, float top, Editor* editor);
    // The steps of show: the open script closed when it is not the actor's; "Add Script",
    // "Paste" and "Import text"; the script rows (false when one was deleted: the panel
    // ends for this frame); the open script editor's frame; the tags.
    void closeScriptNotOf(const Actor& actor);
    void showScriptButtons(View& v, Actor& actor, float y, Editor& editor);
    bool showScriptRows(View& v, Actor& actor, float& y, float top, Editor& editor);
    void runScriptEditor(View& v, Editor& editor);
    void showTags(View& v, Actor& actor, float& y, Editor& editor);

    int32_t referenceActor_ = -1;  // actor id of the cached references
    uint64_t referenceSerial_ = 0; // and that actor's creation serial
    int32_t referenceCount_ = -1;  // -1: stale
    std::vector<int32_t> references_;
    MapScript* openScript_ = nullptr;
    int32_t openScriptIndex_ = -1;
    uint8_t inventoryListActive_ = 0;
    int32_t inventoryListState_ = 0;
    ScriptEditor editor_;
};

// A half-transparent white line on the view between the screen positions of two actors of
// the world (by id); nothing when either is missing.
void drawActorLink(View& v, World& world, int32_t actorA, int32_t actorB);
