// The script editor's command picker: the conditions or actions by category and search text,
// from which one is added to the list the picker was opened for.
#include <algorithm>

#include "editor/ScriptEditor.h"
#include "editor/ScriptEditorLayout.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "script/ScriptDefinitions.h"

namespace {

// The profiler section id under which each frame of the command picker is timed.
constexpr int32_t kSectionCommandPicker = 124;  // scriptEditorShowConditionSelector
constexpr int kArrowUpKey = 0x26;
constexpr int kArrowDownKey = 0x28;

// Case-insensitive substring match on the name or the description: both are lower-cased here, and
// the search is already lower case (showPickerSearchBox lowers it every frame). An empty search
// matches every definition; "dam" matches a name "Damage actor", read as "damage actor".
bool matchesSearch(const ScriptDefinition& definition, const std::string& search) {
    if (search.empty()) return true;
    return toLowerCase(definition.name).find(search) != std::string::npos ||
           toLowerCase(definition.description).find(search) != std::string::npos;
}

} // namespace

// Each frame is drawn whole. A pick comes from a double click on a row, the "ok" button or Enter;
// it adds the selection only when one exists. Otherwise the picker stays open and the cancel
// button is drawn.
void ScriptEditor::showCommandPicker(View& v) {
    ProfilerScope section(kSectionCommandPicker);
    dragIndex_ = -1;
    v.drawRect(left_, top_, right_, bottom_, 0, scriptlayout::kWindowFill);
    showPickerSearchBox(v);
    showPickerCategories(v);
    const std::vector<const ScriptDefinition*> shown = pickerDefinitionsShown();
    // With nothing selected, the first definition shown is selected, so Enter or "ok" works
    // without a click. This also refills the selection after a category click or after Down past
    // the last row.
    if (pickerSelection_ == -1 && !shown.empty()) pickerSelection_ = shown.front()->id;
    bool pick = showPickerDefinitions(v, shown);
    // Keys are read after the rows are drawn, so a selection moved here is highlighted in the next
    // frame.
    movePickerSelectionByKeys(v, shown);
    if (showPickerOkButton(v)) pick = true;
    if (v.isKeyPressed(keys::kEnter)) {
        // Clearing the key keeps the same press from reaching any widget drawn later in the frame.
        v.clearKey(keys::kEnter);
        pick = true;
    }
    // The mouse buttons are cleared so the picking click does not reach the properties that return
    // in the next frame. The snapshot comes before addElement, so undo restores the list without
    // the new element.
    if (pick && pickerSelection_ != -1) {
        v.clearMouseButtons();
        snapshot();
        addElement(targetList_, pickerSelection_, pickerIsAction_);
        choiceOpen_ = false;
        pickerMode_ = 0;
        return;
    }
    showPickerCancelButton(v);
}

void ScriptEditor::showPickerSearchBox(View& v) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    // The search box keeps its identity by the text last committed, so a commit (focus
    // leaving it) does not replace the typed text.
    v.drawText(left_ + 4 * px, top_ + 2 * py, "Search", kFont, false, false, kBlack, 0);
    // textEdit answers true when the text is committed; searchShown_ then follows the committed
    // text, as the header's comment on that field says.
    if (v.textEdit(searchText_, nullptr, left_ + 50 * px, top_ + 2 * py, left_ + 150 * px, top_ + 20 * py,
                   searchShown_, kBlack, true, false, kFont, 0))
        searchShown_ = searchText_;
    searchText_ = toLowerCase(searchText_);
}

void ScriptEditor::showPickerCategories(View& v) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    // Conditions and actions have separate category lists; pickerIsAction_ chooses which one is
    // shown.
    const std::vector<NamedIdList>& categories = getScriptDefinitions().getCategories(pickerIsAction_);
    v.drawText(left_ + 0.02f, top_ + 20 * py, "Categories:", kFont, false, false, kBlack, 0);
    float y = top_ + 38 * py;
    for (size_t i = 0; i < categories.size(); ++i) {
        const bool selected = static_cast<int32_t>(i) == pickerCategory_;
        if (v.textButton(left_ + 0.02f, y, left_ + 0.02f + 80 * px, y + 16 * py,
                         v.fitText(categories[i].name, kFont, 78 * px - 0.005f), kFont, false,
                         selected ? kWhite : kButtonFill, false, false, kBlack, "", kBlack)) {
            // Changing the category drops the selection; showCommandPicker then selects the new
            // category's first definition in the same frame.
            pickerCategory_ = static_cast<int32_t>(i);
            pickerSelection_ = -1;
        }
        y += 16 * py;
    }
}

std::vector<const ScriptDefinition*> ScriptEditor::pickerDefinitionsShown() const {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    const std::vector<NamedIdList>& categories = definitions.getCategories(pickerIsAction_);
    std::vector<const ScriptDefinition*> shown;
    // An out-of-range category shows an empty list: nothing gets selected, and "ok" and Enter do
    // nothing.
    if (pickerCategory_ < 0 || static_cast<size_t>(pickerCategory_) >= categories.size()) return shown;
    for (int32_t id : categories[static_cast<size_t>(pickerCategory_)].ids) {
        const ScriptDefinition* definition = pickerIsAction_ ? definitions.getAction(id) : definitions.getCondition(id);
        // Ids with no definition, definitions flagged empty, and definitions that fail the search
        // are left out.
        if (definition && !definition->empty && matchesSearch(*definition, searchText_)) shown.push_back(definition);
    }
    return shown;
}

bool ScriptEditor::showPickerDefinitions(View& v, const std::vector<const ScriptDefinition*>& shown) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    const float scriptsLeft = left_ + 0.02f + 85 * px;
    v.drawText(scriptsLeft, top_ + 20 * py, "Scripts:", kFont, false, false, kBlack, 0);
    float x = scriptsLeft;
    float y = top_ + 38 * py;
    bool pick = false;
    for (const ScriptDefinition* definition : shown) {
        // A row that would pass 0.02 above the bottom starts a new column 140 pixels to the right.
        // The second test keeps at least one row in each column, however short the window.
        if (y + 16 * py > bottom_ - 0.02f && y > top_ + 38 * py) {
            x += 140 * px;
            y = top_ + 38 * py;
        }
        const bool selected = definition->id == pickerSelection_;
        // A last column past the screen's edge shows its names cut to what is on the screen.
        const float textWidth = std::min(x + 140 * px, right_) - x - 0.005f - 2 * px;
        if (v.textButton(x, y, x + 140 * px, y + 16 * py, v.fitText(definition->name, kFont, textWidth), kFont, false,
                         selected ? kWhite : kButtonFill, false, false, kBlack,
                         definition->name + "\n" + definition->description, kBlack))
            pickerSelection_ = definition->id;
        // Per the header's description, this click test answers a double click on the row, which
        // selects the definition and picks it at once.
        if (v.rectClicked(x, y, x + 140 * px, y + 16 * py, false, true, "")) {
            pickerSelection_ = definition->id;
            pick = true;
        }
        y += 16 * py;
    }
    return pick;
}

void ScriptEditor::movePickerSelectionByKeys(View& v, const std::vector<const ScriptDefinition*>& shown) {
    auto position = std::find_if(shown.begin(), shown.end(),
                                 [this](const ScriptDefinition* d) { return d->id == pickerSelection_; });
    // A selection that the search or the category has filtered out is dropped.
    if (position == shown.end()) pickerSelection_ = -1;
    // Up from the first goes to the last; Down from the last goes to none, and so to the
    // first in the next frame.
    if (!shown.empty() && v.isKeyPressed(kArrowUpKey)) {
        v.clearKey(kArrowUpKey);
        // With shown ids 5, 8 and 9: Up from 8 gives 5, and Up from 5 or from no selection gives
        // 9.
        pickerSelection_ = position == shown.end() || position == shown.begin() ? shown.back()->id
                                                                                : (*(position - 1))->id;
    }
    if (!shown.empty() && v.isKeyPressed(kArrowDownKey)) {
        v.clearKey(kArrowDownKey);
        // With the same ids, Down from none gives 5, Down from 5 gives 8, and Down from 9 gives
        // -1.
        if (position == shown.end()) pickerSelection_ = shown.front()->id;
        else pickerSelection_ = position + 1 == shown.end() ? -1 : (*(position + 1))->id;
    }
}

bool ScriptEditor::showPickerOkButton(View& v) {
    using namespace scriptlayout;
    return v.textButton(right_ - 0.15f, bottom_ - 0.05f, right_ - 0.11f, bottom_ - 0.01f, "ok", kFont, false,
                        kButtonFill, true, false, kBlack, "", kBlack);
}

// Cancel adds nothing and takes no snapshot. It clears the mouse buttons so the click does not
// fall through to the properties shown in the next frame.
void ScriptEditor::showPickerCancelButton(View& v) {
    using namespace scriptlayout;
    if (!v.textButton(right_ - 0.1f, bottom_ - 0.01f - 0.04f, right_ - 0.01f, bottom_ - 0.01f, "cancel", kFont, false,
                      kButtonFill, true, false, kBlack, "", kBlack))
        return;
    v.clearMouseButtons();
    choiceOpen_ = false;
    pickerMode_ = 0;
}
