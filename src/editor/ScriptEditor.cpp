// The script editor window: its properties (name, export, activation with its timing and
// repeat fields), its three element lists with their add and paste buttons, and the scroll
// bar. Layout in pixels of the screen counted from the window's left and top edges.
#include "editor/ScriptEditor.h"

#include "actor/Actor.h"
#include "actor/MapScriptRecord.h"
#include "editor/ScriptEditorLayout.h"
#include "editor/UndoInterface.h"
#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/Clipboard.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "world/World.h"

// The paste buttons read it from position 0 and set that position back afterwards, so each paste
// decodes the same copy again.
ByteStream scriptClipboard;

namespace {

// Below this many rows the lists fit without a scroll bar.
constexpr int32_t kScrollBarRows = 11;
// The scroll bar's page, in rows.
constexpr int32_t kScrollPage = 10;

// Indexed by activation type; showActivationRow reads it only for types 0 to 9.
const char* const kActivationHelp[10] = {
    "Activate when map is started.",
    "Activate on timer.",
    "Activate when used by player or bots.",
    "Never activated, but can be force-activated through other scripts.",
    "(Bots only) Activated when the bot dies.",
    "Random chance to be activated when map is started.",
    "Activated when player clicks the object with the mouse.",
    "(Bots only) Activated when the bot is damaged (excluding poison).",
    "(Bots only) Activated when the bot is hit, even when not damaged (excluding poison).",
    "Activated each time the player enters the map.",
};

// Whether the activation type shows a repeat field.
bool hasRepeats(int32_t type) {
    // Only these four types show the "Repeats:" field and fold a run limit of 0 into -1.
    return type == kActivationUseAsUI || type == kActivationUse || type == kActivationTimed ||
           type == kActivationEnterMap;
}

} // namespace

ScriptEditor::ScriptEditor() = default;

// Closing here removes the scroll bar from its view before scrollBar_ is destroyed along with the
// editor.
ScriptEditor::~ScriptEditor() {
    if (open_)
        close();
}

// Every piece of picker, choice and drag state is reset, so nothing from a previous script carries
// over. The window always reaches the right and bottom screen edges.
void ScriptEditor::open(Editor* pickerEditor, UndoInterface* undo, float left, float top, MapScript* script,
                        Actor* actor, bool conditionsOnly, bool actionsOnly) {
    if (open_)
        close();
    pickerEditor_ = pickerEditor;
    undo_ = undo;
    left_ = left;
    top_ = top;
    right_ = 1.0f;
    bottom_ = 1.0f;
    script_ = script;
    // With no actor, actorId_ stays -1, and showFrame's check for a gone actor never closes the
    // window.
    actorId_ = actor ? actor->id : -1;
    actorSerial_ = actor ? actor->creationSerial : 0;
    conditionsOnly_ = conditionsOnly;
    actionsOnly_ = actionsOnly;
    pickerMode_ = 0;
    choiceOpen_ = false;
    choicePicked_ = {};
    typingOvertaken_ = {};
    dragIndex_ = -1;
    dragList_ = 0;
    searchText_.clear();
    searchShown_.clear();
    targetList_ = kScriptActionList;
    pickerIsAction_ = true;
    pickerCategory_ = 0;
    pickerSelection_ = -1;
    open_ = true;
}

void ScriptEditor::close() {
    open_ = false;
    script_ = nullptr;
    choiceOpen_ = false;
    dragIndex_ = -1;
    if (scrollBar_) {
        // The scroll bar is removed through the view it was created on; close may be called
        // outside a frame, with no view at hand.
        if (scrollBar_->view) scrollBar_->view->removeScrollBar(scrollBar_.get());
        scrollBar_.reset();
    }
}

// Null when the editor has no actor, when called outside frame (frameWorld_ is set only while a
// frame runs), when the id now names an actor with another creation serial, or when the actor is
// waiting to be removed.
Actor* ScriptEditor::liveActor() const {
    if (actorId_ < 0 || !frameWorld_) return nullptr;
    Actor* actor = frameWorld_->getActor(actorId_);
    if (!actor || actor->creationSerial != actorSerial_ || actor->removeRequested) return nullptr;
    return actor;
}

void ScriptEditor::snapshot() {
    // The undo receiver gets the live actor, or null when there is none.
    if (undo_) undo_->takeUndoSnapshot(liveActor());
}

// Null without a script, for the condition list while the script has no condition group, or for an
// unknown list id. The action and else lists are never null while a script is set.
std::vector<ScriptComponent>* ScriptEditor::elementList(int32_t list) {
    if (!script_) return nullptr;
    switch (list) {
    case kScriptConditionList:
        return script_->conditionGroups.empty() ? nullptr : &script_->conditionGroups[0].components;
    case kScriptActionList: return &script_->actions;
    case kScriptElseActionList: return &script_->elseActions;
    default: return nullptr;
    }
}

// The next frame shows the picker in place of the window. Each opening starts with an empty
// search, the first category and no selection.
void ScriptEditor::openCommandPicker(int32_t list, bool isAction) {
    pickerMode_ = 1;
    targetList_ = list;
    pickerIsAction_ = isAction;
    searchText_.clear();
    searchShown_.clear();
    pickerCategory_ = 0;
    pickerSelection_ = -1;
}

void ScriptEditor::openParameterChoice(const std::string& kind, int32_t list, int32_t element, int32_t parameter,
                                       const std::string& filter) {
    choiceKind_ = kind;
    choiceList_ = list;
    choiceElement_ = element;
    choiceParameter_ = parameter;
    choiceFilter_ = filter;
    choiceOpen_ = true;
}

// The condition group is created only here, when a condition is actually picked and after
// showCommandPicker took its snapshot; that is why "Add Condition" leaves a script without groups
// untouched when the picker is cancelled.
void ScriptEditor::addElement(int32_t list, int32_t definitionId, bool isAction) {
    using namespace scriptlayout;
    const ScriptDefinitions& definitions = getScriptDefinitions();
    const ScriptDefinition* definition =
        isAction ? definitions.getAction(definitionId) : definitions.getCondition(definitionId);
    if (!definition || !script_) return;
    if (list == kScriptConditionList && script_->conditionGroups.empty()) script_->conditionGroups.emplace_back();
    std::vector<ScriptComponent>* target = elementList(list);
    if (!target) return;
    ScriptComponent element;
    element.definitionId = definition->id;
    // Every new element gets a random element id between 0 and kElementIdEnd.
    element.singleId = static_cast<int32_t>(randomInt(0, kElementIdEnd));
    for (const ScriptParameterDefinition& parameter : definition->parameters)
        element.parameters.push_back(StoredScriptParameter{parameter.number, parameter.defaultValue});
    target->push_back(std::move(element));
}

const char* const kLostLetterValueRefusal =
    "The value was not kept: it has a letter the game cannot keep (shown as a box). Type the value without it.";

void ScriptEditor::frame(View& v, World* world) {
    if (!open_) return;
    // A one-frame shift: the parameter whose choice was clicked last frame becomes
    // typingOvertaken_ for this frame, and this frame's own clicks are gathered afresh.
    typingOvertaken_ = choicePicked_;
    choicePicked_ = {};
    // The world is known only while showFrame runs, so liveActor and snapshot see no actor outside
    // a frame.
    frameWorld_ = world;
    showFrame(v);
    frameWorld_ = nullptr;
}

void ScriptEditor::sayRefusal(View& v) {
    if (refusal_.empty()) return;
    std::string said;
    // Swapping empties refusal_ before the report, so each refusal is said once.
    said.swap(refusal_);
    // Said once the frame's GUI is queued whole: the box shows over the editor as it stands.
    v.keepWholeFrameUnderNextBox();
    reportError(said, false);
}

void ScriptEditor::showFrame(View& v) {
    // The actor went (a deleted actor, another map): the script went with it.
    if (actorId_ >= 0 && !liveActor()) {
        close();
        return;
    }
    if (!script_) return;
    // Esc or a right click closes the whole editor, even while the command picker is shown. The
    // inputs are cleared so they do not reach what lies under the window.
    if (v.isKeyPressed(keys::kEscape) || v.isRightButtonPressed()) {
        v.clearMouseButtons();
        v.clearKey(keys::kEscape);
        close();
        return;
    }
    // The window draws on layer 1; the owner's layer is restored for whatever it draws afterwards.
    const int previousLayer = v.drawLayer;
    v.drawLayer = 1;
    if (pickerMode_ == 1) {
        showCommandPicker(v);
    } else {
        showProperties(v);
        // showProperties can close the window from a row's button; the choice list is drawn only
        // if the window is still open.
        if (open_ && choiceOpen_) showParameterChoice(v);
    }
    v.drawLayer = previousLayer;
}

void ScriptEditor::showProperties(View& v) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    v.drawRect(left_, top_, right_, bottom_, 0, kWindowFill);

    // Name and export.
    float y = top_ + 7 * py;
    MapScript& script = *script_;
    v.drawTextLeft(left_ + 10 * px, y + 10 * py, "Name:", kFont, kBlack);
    // The name box starts at 50 pixels and ends 80 pixels plus the name's width from the left
    // edge, so it stays 30 pixels wider than the name.
    const float nameEnd = left_ + 80 * px + v.getTextWidth(script.name, kFont);
    std::string name = script.name;
    if (v.textEdit(name, nullptr, left_ + 50 * px, y, nameEnd, y + 20 * py, script.name, kBlack, false, false, kFont,
                   0)) {
        // The snapshot is taken before the new name is stored, so undo brings back the old one.
        snapshot();
        script.name = name;
    }
    if (v.textButton(nameEnd + 10 * px, y, nameEnd + 120 * px, y + 20 * py, "Export text", kFont, false, kButtonFill,
                     true, false, kBlack,
                     "Copies the script as text to clipboard. Useful for copying scripts to scripts.ini or other ini "
                     "files.",
                     kBlack))
        platform::setClipboardText(scriptToText(script));

    // The activation row is shown only when both kinds of list are shown.
    if (!conditionsOnly_ && !actionsOnly_) y = showActivationRow(v, y + 25 * py);
    y += 27 * py;

    // The flat condition form: later groups join the first behind an OR element. The run
    // time reads both forms, so this needs no undo step of its own.
    if (!actionsOnly_) {
        // For example, groups [A, B], [C] and [] become [A, B, OR, C] and [] after one pass. The
        // next pass drops the empty group without adding an OR, leaving [A, B, OR, C]. The choice
        // list is closed whenever a group is merged.
        while (script.conditionGroups.size() >= 2) {
            std::vector<ScriptComponent>& first = script.conditionGroups[0].components;
            std::vector<ScriptComponent>& second = script.conditionGroups[1].components;
            if (!second.empty()) {
                ScriptComponent orElement;
                orElement.definitionId = kScriptOrConditionId;
                first.push_back(orElement);
                for (ScriptComponent& element : second) first.push_back(std::move(element));
            }
            script.conditionGroups.erase(script.conditionGroups.begin() + 1);
            choiceOpen_ = false;
        }
    }

    // Only element rows are counted, headers and buttons not; else actions count even while their
    // list is hidden. For example, 4 conditions, 5 actions and 2 else actions make 11 rows, which
    // brings the scroll bar.
    size_t rows = script.actions.size() + script.elseActions.size();
    for (const ScriptConditionGroup& group : script.conditionGroups) rows += group.components.size();
    updateScrollBar(v, static_cast<int32_t>(rows));
    // skip is passed by reference through the lists in order. Scrolled by 3 with 2 conditions,
    // both conditions and the first action are skipped.
    int32_t skip = scrollBar_ ? scrollBar_->getPosition() : 0;

    if (!actionsOnly_) showConditions(v, y, skip);
    // A row's button can close the window, so each later list is drawn only while it stays open.
    if (!open_) return;
    if (!conditionsOnly_) {
        showActionList(v, y, skip, kScriptActionList);
        // The else list is shown only once the first group holds at least one element.
        const bool anyCondition = !script.conditionGroups.empty() && !script.conditionGroups[0].components.empty();
        if (open_ && !actionsOnly_ && anyCondition) showActionList(v, y, skip, kScriptElseActionList);
    }
}

// The activation row at y; answers the row's top.
float ScriptEditor::showActivationRow(View& v, float y) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    MapScript& script = *script_;
    // The button leads the row, where it stays while clicks cycle the types; the label
    // "Activation type: <name>" follows it whole, however long the name, and the type's help
    // and fields follow the label.
    const float buttonRight = left_ + 10 * px + v.getTextWidth("Activation", kFont) + 16 * px;
    if (v.textButton(left_ + 10 * px, y, buttonRight, y + 20 * py, "Activation", kFont, false, kButtonFill, true, false,
                     kBlack, "", kBlack)) {
        snapshot();
        // Cycles through all ten types, EnterMap included.
        ++script.activationType;
        // Example: type 9 becomes 10 on a click and wraps to 0. A stored type outside 0 to 9
        // restarts at 0.
        if (script.activationType >= 10 || script.activationType < 0) script.activationType = 0;
    }
    const std::string label = "Activation type: " + getScriptActivationTypeName(script.activationType);
    const float labelLeft = buttonRight + 6 * px;
    v.drawTextLeft(labelLeft, y + 10 * py, label, kFont, kBlack);
    const int32_t type = script.activationType;
    // A type outside 0 to 9 gets no help text.
    const std::string help = type >= 0 && type < 10 ? kActivationHelp[type] : "";
    const float helpLeft = labelLeft + v.getTextWidth(label, kFont) + 10 * px;
    v.drawTextLeft(helpLeft, y + 10 * py, help, kFont, kBlack);
    // The fields start 20 pixels after the help text.
    float x = helpLeft + v.getTextWidth(help, kFont) + 20 * px;
    showRunLimitFields(v, y, x);
    if (type == kActivationTimed) showTimedFields(v, y, x);
    return y;
}

bool ScriptEditor::activationField(View& v, float y, float& x, const std::string& label, std::string& text) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    v.drawTextLeft(x, y + 10 * py, label, kFont, kBlack);
    x += v.getTextWidth(label, kFont);
    const std::string shown = text;
    // The box is 25 pixels wider than its current text; x then moves 5 pixels past the box for the
    // next field.
    const float end = x + v.getTextWidth(shown, kFont) + 25 * px;
    const bool changed = v.textEdit(text, nullptr, x, y, end, y + 20 * py, shown, kBlack, false, false, kFont, 0);
    x = end + 5 * px;
    return changed;
}

void ScriptEditor::showRunLimitFields(View& v, float y, float& x) {
    using namespace scriptlayout;
    MapScript& script = *script_;
    const int32_t type = script.activationType;
    if (type == kActivationStartRandom) {
        // The count is the probability weight here.
        script.runLimit = std::clamp(script.runLimit, 0, 1000);
        std::string text = std::to_string(script.runLimit);
        if (activationField(v, y, x, "Probability:", text)) {
            snapshot();
            script.runLimit = std::clamp(leadingInt(text), 0, 1000);
        }
    }
    if (hasRepeats(type)) {
        // 0 is shown (and kept) as -1, unlimited.
        if (script.runLimit == 0) script.runLimit = -1;
        std::string text = std::to_string(script.runLimit);
        if (activationField(v, y, x, "Repeats:", text)) {
            snapshot();
            int32_t count = leadingInt(text);
            // Typing -5 stores -1 and 200 stores 127. A typed 0 is stored as 0 and turns into -1
            // in the next frame.
            if (count < 0) count = -1;
            if (count >= 128) count = 127;
            script.runLimit = count;
        }
    }
}

bool ScriptEditor::timeBox(View& v, float y, float& x, float value, const char* tooltip, float& typed) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    const std::string shown = doubleToString(value);
    std::string text = shown;
    if (v.isMouseOver(x, y, x + 40 * px, y + 20 * py)) v.setTooltip(tooltip);
    const bool committed =
        v.textEdit(text, nullptr, x, y, x + 40 * px, y + 20 * py, shown, kBlack, false, false, kFont, 0);
    x += 40 * px;
    // Only the number at the start of the typed text is kept.
    if (committed) typed = static_cast<float>(leadingDouble(text));
    return committed;
}

void ScriptEditor::showTimedFields(View& v, float y, float& x) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    MapScript& script = *script_;
    v.drawTextLeft(x, y + 10 * py, "Time:", kFont, kBlack);
    x += v.getTextWidth("Time:", kFont);
    float typed = 0.0f;
    if (timeBox(v, y, x, script.minInterval, "Minimum time", typed)) {
        snapshot();
        script.minInterval = typed;
        // Example: with a maximum of 3, a minimum typed as 5 raises the maximum to 5.
        if (script.minInterval > script.maxInterval) script.maxInterval = script.minInterval;
        if (script.minInterval < 0.1f) script.minInterval = 0.1f;
    }
    if (timeBox(v, y, x, script.maxInterval, "Maximum time", typed)) {
        snapshot();
        // As the game has always done it: a maximum typed below the minimum lowers the
        // minimum to it, and only then is the maximum raised to 0.1.
        script.maxInterval = typed;
        // Example: minimum 2 and a typed maximum of 0.05 give a minimum of 0.05 and a maximum of
        // 0.1.
        if (script.maxInterval < script.minInterval) script.minInterval = script.maxInterval;
        if (script.maxInterval < 0.1f) script.maxInterval = 0.1f;
    }
    const bool stagger = v.checkbox(
        x, y, x + 40 * px, y + 20 * py, script.staggerStart != 0,
        "Stagger script starting time by 0-1 seconds. This makes the game run smoother, because scripts run "
        "more evenly on different frames.",
        "Stagger start", kFont, kBlack);
    // The checkbox answers its new state; only a change takes a snapshot and stores the flag.
    if (stagger != (script.staggerStart != 0)) {
        snapshot();
        script.staggerStart = stagger ? 1 : 0;
    }
    // The first run is drawn anew every frame the fields are shown.
    script.timer = randomDouble(script.minInterval, script.maxInterval);
    if (script.staggerStart) script.timer += randomDouble(0.0, 1.0);
}

void ScriptEditor::updateScrollBar(View& v, int32_t rows) {
    using namespace scriptlayout;
    // Below 11 rows the scroll bar is removed, and its position is lost with it.
    if (rows < kScrollBarRows) {
        if (scrollBar_) {
            v.removeScrollBar(scrollBar_.get());
            scrollBar_.reset();
        }
        return;
    }
    if (!scrollBar_) {
        const float px = pixelX(v);
        // The bar is 28 pixels wide at the window's right edge, leaving 0.02 free at the top and
        // at the bottom.
        scrollBar_ = std::make_unique<ScrollBar>(&v, false, 0, kScrollPage, 0, rows, right_ - 28 * px, top_ + 0.02f,
                                                 right_, bottom_ - 0.02f, nullptr);
        // One wheel step scrolls one row.
        scrollBar_->wheelStep = 1;
        v.addScrollBar(scrollBar_.get(), 2);
    }
    // The range follows the row count every frame, while the current position is kept.
    scrollBar_->setRange(rows, 0, scrollBar_->getPosition(), kScrollPage);
}

void ScriptEditor::showConditions(View& v, float& y, int32_t& skip) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    MapScript& script = *script_;
    v.drawTextLeft(left_ + 10 * px, y + v.getFontHeight(kFont) / 2, "Conditions:", kFont, kBlack);
    y += v.getFontHeight(kFont);
    if (!script.conditionGroups.empty()) {
        std::vector<ScriptComponent>& list = script.conditionGroups[0].components;
        // i moves on only when the row stays; after a removal the same index holds the next
        // element.
        for (size_t i = 0; i < list.size() && open_;) {
            if (skip > 0) {
                --skip;
                ++i;
                continue;
            }
            // Condition rows stop 0.2 above the bottom. Rows past that point are neither drawn nor
            // counted against skip.
            if (y >= bottom_ - 0.2f) break;
            if (showElement(v, list, y, i, false, true, kScriptConditionList)) ++i;
        }
    }
    if (!open_) return;
    if (v.textButton(left_ + 10 * px, y, left_ + 130 * px, y + 20 * py, "Add Condition", kFont, false, kButtonFill,
                     true, false, kBlack, "", kBlack)) {
        // A script without a condition group gets one with the picked condition, inside its
        // undo step, so that cancelling leaves the script as it was.
        openCommandPicker(kScriptConditionList, false);
    }
    // The paste button shows only once something has been copied.
    if (scriptClipboard.bytesUsed() > 0 &&
        v.textButton(left_ + 140 * px, y, left_ + 280 * px, y + 20 * py, "Paste conditions", kFont, false, kButtonFill,
                     true, false, kBlack, "", kBlack)) {
        MapScript pasted;
        scriptClipboard.setReadPosition(0);
        // A copy that does not decode changes nothing and takes no snapshot.
        if (unserializeMapScript(scriptClipboard, pasted)) {
            snapshot();
            if (script.conditionGroups.empty()) script.conditionGroups.emplace_back();
            // The copied groups are appended one after the other, with no OR between them.
            for (ScriptConditionGroup& group : pasted.conditionGroups)
                for (ScriptComponent& element : group.components) {
                    // Pasted conditions get new random element ids, unlike pasted actions, which
                    // keep theirs.
                    element.singleId = static_cast<int32_t>(randomInt(0, kElementIdEnd));
                    script.conditionGroups[0].components.push_back(std::move(element));
                }
            choiceOpen_ = false;
        }
        scriptClipboard.setReadPosition(0);
    }
    y += 22 * py;
}

void ScriptEditor::showActionList(View& v, float& y, int32_t& skip, int32_t listKind) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    const bool isElse = listKind == kScriptElseActionList;
    v.drawTextLeft(left_ + 10 * px, y + v.getFontHeight(kFont) / 2,
                   isElse ? "Else actions: (run if the condition is not true, does not count towards repetitions)"
                          : "Actions: (run if the condition is true)",
                   kFont, kBlack);
    y += v.getFontHeight(kFont);
    // Always valid here: showFrame returns early without a script, and action lists never answer
    // null.
    std::vector<ScriptComponent>& list = *elementList(listKind);
    for (size_t i = 0; i < list.size() && open_;) {
        if (skip > 0) {
            --skip;
            ++i;
            continue;
        }
        // Action rows stop 0.1 above the bottom, closer to the edge than condition rows.
        if (y >= bottom_ - 0.1f) break;
        if (showElement(v, list, y, i, true, false, listKind)) ++i;
    }
    if (!open_) return;
    if (v.textButton(left_ + 10 * px, y, left_ + 130 * px, y + 20 * py, "Add Action", kFont, false, kButtonFill, true,
                     false, kBlack, "", kBlack))
        openCommandPicker(listKind, true);
    if (scriptClipboard.bytesUsed() > 0 &&
        v.textButton(left_ + 140 * px, y, left_ + 280 * px, y + 20 * py, "Paste actions", kFont, false, kButtonFill,
                     true, false, kBlack, "", kBlack)) {
        MapScript pasted;
        scriptClipboard.setReadPosition(0);
        if (unserializeMapScript(scriptClipboard, pasted)) {
            snapshot();
            // The copied script's actions, element ids included; never its else actions.
            std::vector<ScriptComponent>& target = *elementList(listKind);
            for (ScriptComponent& element : pasted.actions) target.push_back(std::move(element));
            choiceOpen_ = false;
        }
        scriptClipboard.setReadPosition(0);
    }
    // An action list is followed by a gap of 30 pixels, against 22 after the conditions.
    y += 30 * py;
}
