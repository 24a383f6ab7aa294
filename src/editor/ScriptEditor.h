#pragma once
// The script editor window: one map script edited graphically (name, activation type with
// its timing and repeat fields, conditions, actions and else actions), its element rows,
// the command picker that adds an element and the list of known parameter values. Embedded
// in each script list panel and in the dialogue editor. Main thread only.
//
// Files: ScriptEditor.cpp (the window, its properties and its three lists),
// ScriptElementRows.cpp (one element's row and the parameter choice list),
// ScriptCommandPicker.cpp (the command picker).
//
// The owner keeps the script alive while the window is open and opens the window again when
// the script moves (an undo restores the whole actor). The actor is held by id and creation
// serial and looked up in every frame, in the world the owner hands to frame together with
// the view: once it is gone the window closes without touching the script.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ByteStream.h"

class Actor;
class Editor;
class ScrollBar;
class UndoInterface;
class View;
class World;
struct MapScript;
struct ScriptComponent;
struct ScriptDefinition;
struct ScriptParameterDefinition;

// One script copied by a "copy" button, in the actor record's script encoding
// (SerializeMapScript); shared by every script list and script editor of the run; empty
// until the first copy. Never a file and never the system clipboard.
extern ByteStream scriptClipboard;

// The script editor's three element lists.
enum ScriptElementList : int32_t {
    kScriptConditionList = 0,  // the first condition group (the flat form, see below)
    kScriptActionList = 1,
    kScriptElseActionList = 2,
};

// Said when a typed value is refused for a letter the game's text cannot hold; the value
// stays as it was.
extern const char* const kLostLetterValueRefusal;

// The definition id of the "OR" pseudo-condition: in the editor all conditions live in the
// first condition group, runs joined by AND and separated by OR elements.
constexpr int32_t kScriptOrConditionId = 254;
// The comment element, drawn in its own colour.
constexpr int32_t kScriptCommentId = 255;

class ScriptEditor {
public:
    ScriptEditor();
    ~ScriptEditor();
    ScriptEditor(const ScriptEditor&) = delete;
    ScriptEditor& operator=(const ScriptEditor&) = delete;

    // Opens the window on the script (closing it first when open). undo receives a snapshot
    // of the actor before every change; pickerEditor (may be null) is handed to the pickers.
    // left and top are screen fractions; the window reaches the right and bottom edges.
    void open(Editor* pickerEditor, UndoInterface* undo, float left, float top, MapScript* script, Actor* actor,
              bool conditionsOnly, bool actionsOnly);
    // Closes the window and gives its scroll bar back to the view.
    void close();
    // One frame of the open window on the view: Esc or a right click closes it. The actor is
    // looked up by id in `world` (none: the actor is gone and the window closes).
    void frame(View& view, World* world);
    // A value refused in the frame is told once the frame's GUI is queued whole: the owner
    // calls this after everything of its frame is laid out, before it is drawn.
    void sayRefusal(View& view);
    bool isOpen() const { return open_; }
    MapScript* script() const { return script_; }

    // The command picker takes the window's place until an element is picked or it is
    // cancelled; the picked element is appended to that list.
    void openCommandPicker(int32_t list, bool isAction);
    // The list of known values for one parameter value (list, element and parameter
    // indices) while it is typed; filter is the text typed so far.
    void openParameterChoice(const std::string& kind, int32_t list, int32_t element, int32_t parameter,
                             const std::string& filter);
    void closeParameterChoice() { choiceOpen_ = false; }

    // What the window shows now (the tests and the owner read it).
    bool commandPickerOpen() const { return pickerMode_ == 1; }
    bool parameterChoiceOpen() const { return choiceOpen_; }
    const std::string& parameterChoiceKind() const { return choiceKind_; }
    const ScrollBar* scrollBar() const { return scrollBar_.get(); }
    int32_t dragIndex() const { return dragIndex_; }
    int32_t pickerCategory() const { return pickerCategory_; }
    // The definition id selected in the command picker; -1 none.
    int32_t pickerSelection() const { return pickerSelection_; }

private:
    // ---- ScriptEditor.cpp ----
    // The frame's steps once the world is known: the actor's check, Esc and the right click,
    // then the command picker or the properties with the parameter choice list.
    void showFrame(View& v);
    // The actor in the frame's world, null once it is gone.
    Actor* liveActor() const;
    void snapshot();
    std::vector<ScriptComponent>* elementList(int32_t list);
    void showProperties(View& v);
    float showActivationRow(View& v, float y);
    // Its fields after the type: a label and an edit box 25 pixels wider than its text (true
    // when a text was committed), StartRandom's probability and the repeats, Timed's times.
    bool activationField(View& v, float y, float& x, const std::string& label, std::string& text);
    void showRunLimitFields(View& v, float y, float& x);
    void showTimedFields(View& v, float y, float& x);
    // One of Timed's two time boxes, 40 pixels wide; true with the typed seconds once committed.
    bool timeBox(View& v, float y, float& x, float value, const char* tooltip, float& typed);
    void updateScrollBar(View& v, int32_t rows);
    void showConditions(View& v, float& y, int32_t& skip);
    void showActionList(View& v, float& y, int32_t& skip, int32_t list);
    // Appends the element with every parameter at its definition's default.
    void addElement(int32_t list, int32_t definitionId, bool isAction);

    // ---- ScriptElementRows.cpp ----
    // One element row at y; y advances. False when the element was removed (the next
    // element now has this index).
    bool showElement(View& v, std::vector<ScriptComponent>& list, float& y, size_t index, bool showWait,
                     bool isCondition, int32_t listKind);
    // Its steps: the row of an id without definition ("Del" alone; false when deleted), the
    // name column with its drag, the wait, "Neg", "Del", "Cln" and "Sin" buttons, and one
    // parameter with its "set" picker (false when a picker ended the row, y moved on).
    enum class ElementButton { None, Removed, Cloned };
    static float elementNameColumn(View& v);
    bool showUnknownElement(View& v, std::vector<ScriptComponent>& list, float& y, size_t index, float x);
    void showElementName(View& v, std::vector<ScriptComponent>& list, float y, size_t index, float x,
                         const ScriptDefinition& definition, bool isCondition, int32_t listKind);
    ElementButton showElementButtons(View& v, std::vector<ScriptComponent>& list, float y, size_t index,
                                     bool showWait, bool isCondition, float& x);
    bool showParameter(View& v, std::vector<ScriptComponent>& list, size_t index, size_t p,
                       const ScriptParameterDefinition& parameterDefinition, int32_t listKind, float& x, float& y);
    bool showValuePicker(View& v, std::vector<ScriptComponent>& list, size_t index, size_t p,
                         const ScriptParameterDefinition& parameterDefinition, float& x, float& y);
    void showParameterChoice(View& v);

    // ---- ScriptCommandPicker.cpp ----
    void showCommandPicker(View& v);
    // Its steps: the search box, the category buttons, the category's definitions that pass
    // the search, their buttons (true on a double click), Up and Down, "ok" and "cancel".
    void showPickerSearchBox(View& v);
    void showPickerCategories(View& v);
    std::vector<const ScriptDefinition*> pickerDefinitionsShown() const;
    bool showPickerDefinitions(View& v, const std::vector<const ScriptDefinition*>& shown);
    void movePickerSelectionByKeys(View& v, const std::vector<const ScriptDefinition*>& shown);
    bool showPickerOkButton(View& v);
    void showPickerCancelButton(View& v);

    bool open_ = false;
    World* frameWorld_ = nullptr;  // the world handed to frame, only while the frame runs
    Editor* pickerEditor_ = nullptr;
    UndoInterface* undo_ = nullptr;
    MapScript* script_ = nullptr;
    int32_t actorId_ = -1;  // the script's owner, looked up through liveActor
    uint64_t actorSerial_ = 0;
    bool conditionsOnly_ = false;
    bool actionsOnly_ = false;
    float left_ = 0.0f, top_ = 0.0f, right_ = 1.0f, bottom_ = 1.0f;

    int32_t pickerMode_ = 0;  // 1: the command picker is shown
    std::unique_ptr<ScrollBar> scrollBar_;  // only while the lists have 11 rows or more

    // The parameter choice list: the value it fills is named by indices, never a pointer,
    // so that a moved or removed element cannot be written through it.
    bool choiceOpen_ = false;
    std::string choiceKind_;
    // What a refused value is told with, said by sayRefusal.
    std::string refusal_;
    std::string choiceFilter_;
    int32_t choiceList_ = 0, choiceElement_ = -1, choiceParameter_ = -1;
    // A parameter by list, element and parameter index; element -1 names none.
    struct ParameterPlace {
        int32_t list = 0, element = -1, parameter = -1;
        bool operator==(const ParameterPlace& o) const {
            return list == o.list && element == o.element && parameter == o.parameter;
        }
    };
    // The parameter whose choice was clicked in this frame, and the one clicked in the last
    // frame: its box, left by that press with the text typed to find the choice, hands that
    // text out in this frame, and the choice stays the value.
    ParameterPlace choicePicked_, typingOvertaken_;
    float choiceListX_ = 0.0f, choiceListY_ = 0.0f;

    // The command picker.
    std::string searchText_;   // lower-cased after each frame
    std::string searchShown_;  // the search box's text as last committed (its identity)
    int32_t targetList_ = kScriptActionList;
    bool pickerIsAction_ = true;
    int32_t pickerCategory_ = 0;
    int32_t pickerSelection_ = -1;

    int32_t dragIndex_ = -1;
    int32_t dragList_ = 0;
};
