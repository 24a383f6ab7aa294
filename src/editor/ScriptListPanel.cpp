// The script list panel. Layout in pixels of the screen, converted to fractions; the panel
// always starts at the left screen edge and is 300 pixels wide.
#include "editor/ScriptListPanel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "actor/Actor.h"
#include "actor/MapScriptRecord.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/ItemListEditor.h"
#include "engine/RandomGenerator.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Clipboard.h"
#include "platform/VectorMath.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptTextForm.h"
#include "world/ReferencingActors.h"
#include "world/World.h"

namespace {

constexpr int kScriptListFont = 0;
constexpr uint32_t kActorLinkColour = editorpalette::kHalfWhite;
constexpr float kScriptListWidth = 300.0f;  // px
constexpr const char* kImportTooltip =
    "Tries to parse a script from a text on the clipboard. Useful for importing scripts from scripts.ini. "
    "NOTE: The text format does not contain all the properties of the graphical script system, so don't use "
    "this to copy scripts inside the editor.";

// Screen size in pixels, at least 1, so the pixel-to-fraction divisions never divide by zero.
float listScreenW(const View& v) { return static_cast<float>(std::max(1, v.width())); }
float listScreenH(const View& v) { return static_cast<float>(std::max(1, v.height())); }

bool scriptListButton(View& v, float x1, float y1, float x2, float y2, const std::string& label,
                      const std::string& tooltip = std::string()) {
    return v.textButton(x1, y1, x2, y2, label, kScriptListFont, false, editorpalette::kButtonFill, true, false,
                        editorpalette::kBlack, tooltip, editorpalette::kBlack);
}

// A new script id, uniform over the signed 32-bit range without its largest value.
int32_t newScriptId() {
    return static_cast<int32_t>(randomInt(static_cast<uint32_t>(std::numeric_limits<int32_t>::min()),
                                          static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
}

// The name button's fill by activation type.
uint32_t scriptRowColour(int32_t activationType) {
    switch (activationType) {
    case kActivationStart: return 0xFFFF8686u;
    case kActivationTimed: return 0xFFFF86F5u;
    case kActivationUse: return 0xFF00AEEFu;
    case kActivationNever: return 0xFF868686u;
    case kActivationDeath: return 0xFF8686FFu;
    case kActivationStartRandom: return 0xFFFFFE86u;
    case kActivationUseAsUI: return 0xFF40C2FFu;
    case kActivationDamaged:
    case kActivationHit: return 0xFFFF2814u;
    default: return editorpalette::kButtonFill;
    }
}

// What the StartRandom scripts' weights are shares of.
int64_t startRandomTotal(const std::vector<MapScript>& scripts) {
    // Example: StartRandom weights 30 and 10 give 40, shown as 75% and 25%. A lone weight of 20
    // gives 100, shown as 20%. Weights summing below 1 give 1.
    int64_t sum = 0;
    int32_t count = 0;
    for (const MapScript& s : scripts)
        if (s.activationType == kActivationStartRandom) {
            sum += s.runLimit;
            ++count;
        }
    if (sum < 1) sum = 1;
    // A lone StartRandom script runs by its own weight out of 100.
    if (count == 1 && sum < 100) sum = 100;
    return sum;
}

} // namespace

// Draws the panel from y to the screen bottom in this order: reference lines, buttons, script
// rows, the open script's editor, tags, then the inventory list. y is left below the last part
// drawn. closeScriptNotOf runs before the rows so that openScript_ never points into another
// actor's list.
void ScriptListPanel::show(Editor& editor, Actor& actor, float& y, float top) {
    if (!editor.view) return;
    View& v = *editor.view;
    const float W = listScreenW(v), H = listScreenH(v);
    const float right = kScriptListWidth / W;

    drawReferenceLines(v, editor.world, &actor);
    closeScriptNotOf(actor);
    // A pointer over the panel is marked as not free for the world.
    if (v.isMouseOver(0.0f, y, right, 1.0f)) editor.pointerFree = false;
    v.drawRect(0.0f, y, right, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
    v.drawText(10.0f / W, y + 7.0f / H, std::to_string(referenceCount_) + " references in other actors.",
               kScriptListFont, false, false, editorpalette::kBlack, 0);
    // The buttons start below the line where the font is taller than its 13 pixels.
    y += std::max(20.0f / H, 7.0f / H + v.getFontHeight(kScriptListFont));
    showScriptButtons(v, actor, y, editor);
    y += 20.0f / H;
    // A deleted script: the rest of the panel waits for the next frame; y stays where it is.
    if (!showScriptRows(v, actor, y, top, editor)) return;
    // The editor runs after the rows, so openScriptIndex_ refers to this frame's list.
    if (editor_.isOpen()) runScriptEditor(v, editor);
    y += 15.0f / H;
    showTags(v, actor, y, editor);
    y += 5.0f / H;
    showItemListEditor(v, inventoryListActive_, inventoryListState_, &editor, y, top, &actor, true);
    // The inventory list and the script editor exclude each other: running the editor clears
    // inventoryListActive_, and an active inventory list closes the script.
    if (inventoryListActive_) closeScript();
    y += 7.0f / H;
}

void ScriptListPanel::closeScriptNotOf(const Actor& actor) {
    // The open script must be one of this actor's (an owner that changed the actor without
    // a reset, or a list that moved, leaves nothing to point into).
    const std::vector<MapScript>& scripts = actor.mapScripts;
    if (editor_.isOpen() &&
        std::none_of(scripts.begin(), scripts.end(), [this](const MapScript& s) { return &s == openScript_; }))
        closeScript();
}

// Each button adds to actor.mapScripts, which can reallocate it, so the open script is closed
// first and openScript_ is never left dangling. An undo snapshot precedes every change.
void ScriptListPanel::showScriptButtons(View& v, Actor& actor, float y, Editor& editor) {
    const float W = listScreenW(v), H = listScreenH(v);
    std::vector<MapScript>& scripts = actor.mapScripts;
    if (scriptListButton(v, 10.0f / W, y, 90.0f / W, y + 20.0f / H, "Add Script")) {
        editor.takeUndoSnapshot(&actor);
        closeScript();
        actor.addMapScript();
    }
    // Paste is offered only when the clipboard holds bytes; a failed read changes nothing and
    // takes no snapshot.
    if (scriptClipboard.bytesUsed() > 0 && scriptListButton(v, 90.0f / W, y, 170.0f / W, y + 20.0f / H, "Paste")) {
        scriptClipboard.resetReadPosition();
        MapScript pasted;
        const bool read = unserializeMapScript(scriptClipboard, pasted);
        // Back to the start, so that the same script can be pasted again.
        scriptClipboard.resetReadPosition();
        if (read) {
            editor.takeUndoSnapshot(&actor);
            closeScript();
            // A fresh id, so the pasted script does not keep the copied script's id.
            pasted.id = newScriptId();
            scripts.push_back(std::move(pasted));
        }
    }
    if (scriptListButton(v, 170.0f / W, y, 270.0f / W, y + 20.0f / H, "Import text", kImportTooltip)) {
        const std::string text = platform::getClipboardText();
        editor.takeUndoSnapshot(&actor);
        closeScript();
        // Import always adds a script, whatever the clipboard holds. It is named "Imported", set
        // never to activate and given a runLimit of -1.
        MapScript imported = parseScriptText(text);
        imported.id = newScriptId();
        imported.name = "Imported";
        imported.activationType = kActivationNever;
        imported.runLimit = -1;
        scripts.push_back(std::move(imported));
    }
}

bool ScriptListPanel::showScriptRows(View& v, Actor& actor, float& y, float top, Editor& editor) {
    const float W = listScreenW(v), H = listScreenH(v);
    const float right = kScriptListWidth / W;
    std::vector<MapScript>& scripts = actor.mapScripts;
    // The StartRandom total is computed once before the loop, and the percentage uses integer
    // division: a weight of 1 out of 3 shows 33%.
    const int64_t total = startRandomTotal(scripts);
    for (size_t i = 0; i < scripts.size(); ++i) {
        MapScript& script = scripts[i];
        const bool isOpen = editor_.isOpen() && openScript_ == &script;
        std::string label = script.name;
        if (script.activationType == kActivationStartRandom)
            label = std::to_string(static_cast<int64_t>(script.runLimit) * 100 / total) + "% " + label;
        uint32_t fill = scriptRowColour(script.activationType);
        // The open script's row is drawn white and its index recorded.
        if (isOpen) {
            fill = editorpalette::kWhite;
            openScriptIndex_ = static_cast<int32_t>(i);
        }
        const float nameRight = 160.0f / W, rowBottom = y + 18.0f / H;
        if (v.textButton(10.0f / W, y, nameRight, rowBottom, v.fitText(label, kScriptListFont, nameRight - 14.0f / W),
                         kScriptListFont, false, fill, false, false, editorpalette::kBlack, std::string(),
                         editorpalette::kBlack)) {
            // A click on the open script's name closes it; a click on any other name opens that
            // script beside the panel.
            if (isOpen) closeScript();
            else openScriptAt(static_cast<int32_t>(i), &actor, right, top, &editor);
        }
        // "del" and "copy" 5 pixels wider than 20 and 40: "del" needs 21 in the game's font.
        if (scriptListButton(v, 160.0f / W, y, 185.0f / W, rowBottom, "del")) {
            editor.takeUndoSnapshot(&actor);
            closeScript();
            scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(i));
            // The list has changed under the loop, so the caller stops drawing the panel for this
            // frame.
            return false;
        }
        if (scriptListButton(v, 185.0f / W, y, 225.0f / W, rowBottom, "copy")) {
            // Copy replaces the clipboard's contents with this script, serialized together with
            // the actor's id.
            scriptClipboard.reset();
            SerializeMapScript(scriptClipboard, script, actor.id);
        }
        y += 20.0f / H;
    }
    return true;
}

void ScriptListPanel::runScriptEditor(View& v, Editor& editor) {
    inventoryListActive_ = 0;
    // Escape or a right click closes the editor. Both are cleared so that no later handler sees
    // them this frame.
    if (v.isKeyPressed(keys::kEscape) || v.isRightButtonPressed()) {
        v.clearMouseButtons();
        v.clearKey(keys::kEscape);
        closeScript();
        return;
    }
    // The script editor's window covers the world.
    editor.drawScene = false;
    editor.pointerFree = false;
    editor_.frame(v, editor.world);
}

void ScriptListPanel::showTags(View& v, Actor& actor, float& y, Editor& editor) {
    const float W = listScreenW(v), H = listScreenH(v);
    v.drawText(10.0f / W, y, "Tags:", kScriptListFont, false, false, editorpalette::kBlack, 0);
    if (scriptListButton(v, 60.0f / W, y, 130.0f / W, y + 18.0f / H, "add tag")) {
        editor.takeUndoSnapshot(&actor);
        actor.addTag("tagname");
    }
    y += 20.0f / H;
    // A deletion waits until after the loop so the indices stay valid while the rows are drawn;
    // only the last del clicked in a frame counts.
    int32_t removed = -1;
    for (size_t i = 0; i < actor.tags.size(); ++i) {
        std::string text = actor.tags[i];
        if (v.textEdit(text, nullptr, 20.0f / W, y, 140.0f / W, y + 18.0f / H, actor.tags[i], editorpalette::kBlack,
                       false, false, kScriptListFont, 0)) {
            // Renamed in place; a name another tag already has is refused, so tags stay unique.
            if (!actor.hasTag(text)) actor.tags[i] = text;
        }
        if (scriptListButton(v, 140.0f / W, y, 180.0f / W, y + 18.0f / H, "del")) removed = static_cast<int32_t>(i);
        y += 18.0f / H;
    }
    if (removed >= 0) {
        editor.takeUndoSnapshot(&actor);
        // The name is copied first, so the string passed to removeTag does not point into the
        // vector it changes.
        const std::string tag = actor.tags[static_cast<size_t>(removed)];
        actor.removeTag(tag);
    }
}

void ScriptListPanel::openScript(int32_t index, Actor* actor, float top, Editor* editor) {
    // Beside the list, where a click on the script's name opens it too (without a view
    // nothing is drawn).
    const float left = editor && editor->view ? kScriptListWidth / listScreenW(*editor->view) : 0.0f;
    openScriptAt(index, actor, left, top, editor);
}

void ScriptListPanel::openScriptAt(int32_t index, Actor* actor, float left, float top, Editor* editor) {
    // A null actor or an out-of-range index is ignored, leaving the current state as it was.
    if (!actor || index < 0 || static_cast<size_t>(index) >= actor->mapScripts.size()) return;
    openScriptIndex_ = index;
    openScript_ = &actor->mapScripts[static_cast<size_t>(index)];
    editor_.open(editor, editor, left, top, openScript_, actor, false, false);
}

void ScriptListPanel::closeScript() {
    editor_.close();
    openScript_ = nullptr;
}

void ScriptListPanel::reset() {
    // A negative count makes drawReferenceLines search again on its next call.
    referenceCount_ = -1;
    closeScript();
}

void ScriptListPanel::drawReferenceLines(View& v, World* world, Actor* actor) {
    if (!actor) return;
    // Walking every actor's scripts is only done for another actor or after a reset.
    if (referenceCount_ < 0 || referenceActor_ != actor->id || referenceSerial_ != actor->creationSerial) {
        // The cache is keyed by both the actor's id and its creationSerial, so a new actor that
        // reuses an id still triggers a fresh search.
        referenceActor_ = actor->id;
        referenceSerial_ = actor->creationSerial;
        references_ = findReferencingActors(world, actor->id);
        referenceCount_ = static_cast<int32_t>(references_.size());
    }
    // Lines go only to referencing actors still present in the world; none are drawn when there is
    // no world.
    for (int32_t id : references_)
        if (world && world->getActor(id)) drawActorLink(v, *world, actor->id, id);
}

// Projects both actors' positions, at their elevations, to screen pixels and draws a line between
// them in screen fractions. Nothing is drawn if either actor is missing.
void drawActorLink(View& v, World& world, int32_t actorA, int32_t actorB) {
    Actor* a = world.getActor(actorA);
    Actor* b = world.getActor(actorB);
    if (!a || !b) return;
    const float W = listScreenW(v), H = listScreenH(v);
    int ax = 0, ay = 0, bx = 0, by = 0;
    v.worldToPixel(vmath::Vector3{a->x, a->y, a->getElevation()}, ax, ay);
    v.worldToPixel(vmath::Vector3{b->x, b->y, b->getElevation()}, bx, by);
    v.drawLine(static_cast<float>(ax) / W, static_cast<float>(ay) / H, static_cast<float>(bx) / W,
               static_cast<float>(by) / H, kActorLinkColour, 0.0f);
}
