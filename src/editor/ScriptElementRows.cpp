// The script editor's element rows (one condition or action: its name, drag handle, wait,
// NOT, SINGLE, delete and clone buttons and its parameters with their "set" pickers) and the
// list of known values for the parameter being typed.
#include <algorithm>
#include <cstdio>

#include "actor/Actor.h"
#include "content/GlobalFlag.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "editor/ModalPickers.h"
#include "editor/RacePicker.h"
#include "editor/ScriptEditor.h"
#include "editor/ScriptEditorLayout.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "platform/TextEncoding.h"
#include "script/ActorSelectorText.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptParameterChoices.h"
#include "world/World.h"

namespace {

// Name cell fills for plain elements, for elements of the "target" category and for the script
// comment element. showElementName picks among them, and the comment colour wins over the target
// one.
constexpr uint32_t kRowFill = 0xFF59CEFFu;
constexpr uint32_t kTargetRowFill = 0xFF8AF175u;
constexpr uint32_t kCommentRowFill = 0xFFFFF175u;

// True when the text is exactly the name of an entry of globalFlagTable. parameterLabel tags such
// numeric values "(GLOBAL)".
bool isDocumentedGlobalFlag(const std::string& name) {
    for (const GlobalFlag& flag : globalFlagTable)
        if (flag.name == name) return true;
    return false;
}

// A typed numeric value: digits and dots, or a variable name (any letter), stay as typed;
// anything else (a sign, a blank) becomes its number with two decimals.
std::string typedNumericValue(const std::string& text) {
    using namespace scriptlayout;
    // An empty text counts as plain, so it is returned empty rather than as "0.00".
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (plain || containsLetter(text)) return text;
    // Example: "-5" has a sign and no letter, so it becomes "-5.00", and showParameter later trims
    // the ".00" to keep "-5". A blank-led " 3" becomes "3.00", then "3".
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.2f", leadingDouble(text));
    return formatted;
}

// The label before a parameter's value, with what the value names (an actor looked up in the
// world, when there is one).
std::string parameterLabel(const World* world, const ScriptParameterDefinition& definition, const std::string& value) {
    using namespace scriptlayout;
    std::string label = definition.name;
    // For actor selectors, a positive id is looked up in the world, and having no world counts as
    // not found. The actor's display name is appended when it is not empty. The value "0" names
    // the player.
    if (definition.kind == "actorSelector") {
        const int32_t id = actorSelectorId(value);
        if (id > 0) {
            const Actor* actor = world ? world->getActor(id) : nullptr;
            if (!actor) {
                label += "(NOT FOUND!)";
            } else {
                const std::string name = actor->getDisplayName(true);
                if (!name.empty()) label += "(" + name + ")";
            }
        } else if (value == "0") {
            label += "(player)";
        }
    }
    // A numeric value that names a global flag is tagged GLOBAL. Otherwise a non-empty value that
    // reads as 0 without starting with '0' (say "hp") is tagged as an actor variable, while "0"
    // and "0.0" get no tag.
    if (definition.number) {
        if (isDocumentedGlobalFlag(value))
            label += "(GLOBAL)";
        else if (!value.empty() && leadingDouble(value) == 0.0 && value[0] != '0')
            label += "(ACTOR_VARIABLE)";
    }
    return label;
}

// A modal picker draws only its own screen: what this frame queued so far goes.
void clearForModalPicker(View& v) {
    v.clearDrawLayers();
    v.tooltip.clear();
}

} // namespace

// Draws one row for list[index] and moves y below it. It returns false only when the element was
// deleted, in which case the caller's index now names the next element; it returns true otherwise.
// An element whose definition id is unknown gets a reduced row.
bool ScriptEditor::showElement(View& v, std::vector<ScriptComponent>& list, float& y, size_t index, bool showWait,
                               bool isCondition, int32_t listKind) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    const float line = v.getFontHeight(kFont), row = v.getFontRowHeight(kFont);
    // The choice list's column is anchored at the window's top, 120 pixels in from right_; it is
    // set again for every row drawn.
    choiceListX_ = right_ - 120 * px;
    choiceListY_ = top_;

    const ScriptDefinitions& definitions = getScriptDefinitions();
    const int32_t definitionId = list[index].definitionId;
    const ScriptDefinition* definition =
        isCondition ? definitions.getCondition(definitionId) : definitions.getAction(definitionId);
    float x = left_ + 10 * px + 0.005f;
    if (!definition) return showUnknownElement(v, list, y, index, x);

    ScriptComponent& element = list[index];
    // Stored elements with fewer parameters than the definition are padded with empty texts, each
    // flagged as its definition's number flag. This keeps every index p used below in range.
    while (element.parameters.size() < definition->parameters.size())
        element.parameters.push_back(
            StoredScriptParameter{definition->parameters[element.parameters.size()].number, std::string()});
    showElementName(v, list, y, index, x, *definition, isCondition, listKind);
    x += elementNameColumn(v) + 0.015f;
    // While any drag is active, only the name cells are drawn and each row takes exactly one font
    // row plus a pixel.
    if (dragIndex_ != -1) {
        y += row + py;
        return true;
    }

    // Element ids are drawn anew in every frame the row gets this far, so the ids of a
    // script shown in the editor are always fresh (the game has always done this).
    list[index].singleId = static_cast<int32_t>(randomInt(0, kElementIdEnd));
    // A clone's push_back may move the vector's storage, so element is not used again and the
    // parameters wait for the next frame. After a delete, the row is gone.
    switch (showElementButtons(v, list, y, index, showWait, isCondition, x)) {
    case ElementButton::Removed: return false;
    case ElementButton::Cloned: y += line + 0.01f; return true;
    case ElementButton::None: break;
    }
    // A parameter whose picker has already moved y (the distance picker) ends the row for this
    // frame; y is not advanced a second time.
    for (size_t p = 0; p < definition->parameters.size(); ++p)
        if (!showParameter(v, list, index, p, definition->parameters[p], listKind, x, y)) return true;
    y += row + py;
    return true;
}

// The name column is as wide as 31 spaces in the font, so it grows with the font.
float ScriptEditor::elementNameColumn(View& v) {
    return v.getTextWidth(std::string(31, ' '), scriptlayout::kFont);
}

// Row for an element whose definition id is unknown: it shows the raw id in place of a name and
// offers only Del, which is hidden during a drag. It returns false after the delete, as
// showElement does.
bool ScriptEditor::showUnknownElement(View& v, std::vector<ScriptComponent>& list, float& y, size_t index, float x) {
    using namespace scriptlayout;
    const float line = v.getFontHeight(kFont), row = v.getFontRowHeight(kFont);
    const float column = elementNameColumn(v);
    v.drawRect(x - 0.005f, y, x + column + 0.005f, y + row, kBlack, kRowFill);
    v.drawTextLeft(x, y + line / 2, std::to_string(list[index].definitionId), kFont, kBlack);
    x += column + 0.015f;
    if (dragIndex_ == -1 &&
        v.textButton(x, y, x + 0.03f, y + line, "Del", kFont, false, kButtonFill, true, false, kBlack,
                     "Delete element", kBlack)) {
        snapshot();
        choiceOpen_ = false;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        // The mouse buttons are cleared so the same click is not handled again by the rows drawn
        // after this one in the frame.
        v.clearMouseButtons();
        return false;
    }
    y += row + pixelY(v);
    return true;
}

// y is taken by value because the name cell never moves the row. A negated condition shows its
// reversed name and its second description.
void ScriptEditor::showElementName(View& v, std::vector<ScriptComponent>& list, float y, size_t index, float x,
                                   const ScriptDefinition& definition, bool isCondition, int32_t listKind) {
    using namespace scriptlayout;
    const float line = v.getFontHeight(kFont), row = v.getFontRowHeight(kFont);
    const float column = elementNameColumn(v);
    uint32_t fill = kRowFill;
    if (definition.category == "target") fill = kTargetRowFill;
    if (definition.id == kScriptCommentId) fill = kCommentRowFill;
    const bool negated = isCondition && list[index].negated;
    v.drawRect(x - 0.005f, y, x + column + 0.005f, y + row, kBlack, fill);
    v.drawTextLeft(x, y + line / 2, v.fitText(negated ? definition.reversedName : definition.name, kFont, column),
                   kFont, kBlack);

    // Dragging moves the element within its own list.
    const bool overName = v.isMouseOver(x - 0.005f, y, x + column + 0.005f, y + row);
    // A press on the name cell starts a drag of this element. The snapshot comes first, so one
    // undo restores the order from before the whole drag.
    if (dragIndex_ == -1 && overName) {
        v.setTooltip("(Click to drag) " + (negated ? definition.secondDescription : definition.description));
        if (v.wasMousePressed()) {
            snapshot();
            dragIndex_ = static_cast<int32_t>(index);
            dragList_ = listKind;
        }
    } else if (dragIndex_ != -1 && dragList_ == listKind && dragIndex_ != static_cast<int32_t>(index) &&
               static_cast<size_t>(dragIndex_) < list.size() && v.isMouseOver(x - 0.005f, y, right_, y + row)) {
        // Hovering another row of the same list moves the dragged element to that index, and the
        // drag then follows it. Example: dragging index 0 over row 2 erases it from 0 (old rows 1
        // and 2 shift to 0 and 1) and inserts it at 2. The hit area reaches right_, and the size
        // check guards a list that has shrunk.
        ScriptComponent moved = std::move(list[static_cast<size_t>(dragIndex_)]);
        list.erase(list.begin() + dragIndex_);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(moved));
        dragIndex_ = static_cast<int32_t>(index);
        choiceOpen_ = false;
    }
    // Releasing anywhere ends the drag; the buttons are cleared so the release does not count as a
    // click elsewhere.
    if (dragIndex_ != -1 && v.wasMouseReleased()) {
        v.clearMouseButtons();
        dragIndex_ = -1;
    }
}

// Lays out, from x, the optional wait box, Neg for conditions, Del, Cln, and Sin for actions. On
// None, x is left past the last button plus a gap for the parameters.
ScriptEditor::ElementButton ScriptEditor::showElementButtons(View& v, std::vector<ScriptComponent>& list, float y,
                                                             size_t index, bool showWait, bool isCondition, float& x) {
    using namespace scriptlayout;
    const float py = pixelY(v);
    const float line = v.getFontHeight(kFont), row = v.getFontRowHeight(kFont);
    ScriptComponent& shown = list[index];
    if (showWait) {
        char waitText[64];
        // The wait is shown with one decimal. A commit stores the number at the start of the text;
        // negatives and unreadable text become 0.
        std::snprintf(waitText, sizeof waitText, "%.1f", shown.waitSeconds);
        std::string typed = waitText;
        if (v.isMouseOver(x, y, x + 0.03f, y + line)) v.setTooltip("Wait before this.");
        if (v.textEdit(typed, nullptr, x, y, x + 0.03f, y + (row + py), waitText, kBlack, false, false, kFont, 0)) {
            snapshot();
            shown.waitSeconds = std::max(0.0, leadingDouble(typed));
        }
        x += 0.032f;
    }
    if (isCondition) {
        if (v.textButton(x, y, x + 0.03f, y + line, "Neg", kFont, false, shown.negated ? kSetFill : kClearFill, true,
                         false, kBlack, shown.negated ? "Condition is reversed." : "Condition is not reversed.",
                         kBlack)) {
            snapshot();
            shown.negated = shown.negated ? 0 : 1;
        }
        x += 0.032f;
    }
    if (v.textButton(x, y, x + 0.03f, y + line, "Del", kFont, false, kButtonFill, true, false, kBlack,
                     "Delete element", kBlack)) {
        snapshot();
        choiceOpen_ = false;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        v.clearMouseButtons();
        return ElementButton::Removed;
    }
    // Clone appends the copy at the end of the list, not next to the original, and gives it a new
    // element id.
    if (v.textButton(x + 0.03f, y, x + 0.05f, y + line, "Cln", kFont, false, kButtonFill, true, false, kBlack,
                     "Clone element", kBlack)) {
        snapshot();
        choiceOpen_ = false;
        ScriptComponent copy = list[index];
        copy.singleId = static_cast<int32_t>(randomInt(0, kElementIdEnd));
        list.push_back(std::move(copy));
        return ElementButton::Cloned;
    }
    // For conditions the buttons end after Cln (x + 0.05); for actions they end after Sin (x +
    // 0.07).
    float lastButtonEnd = x + 0.05f;
    if (!isCondition) {
        ScriptComponent& action = list[index];
        if (v.textButton(x + 0.05f, y, x + 0.07f, y + line, "Sin", kFont, false, action.single ? kSetFill : kButtonFill,
                         true, false, kBlack,
                         action.single ? "This action can run only once, even if the script runs many times"
                                       : "Action can run multiple times",
                         kBlack)) {
            snapshot();
            action.single = action.single ? 0 : 1;
        }
        lastButtonEnd = x + 0.07f;
    }
    x = lastButtonEnd + 0.012f;
    return ElementButton::None;
}

// Draws a parameter's label, its text box and any value picker, advancing x, and y too when the
// row wraps. It returns false only when the picker has ended the row for this frame.
bool ScriptEditor::showParameter(View& v, std::vector<ScriptComponent>& list, size_t index, size_t p,
                                 const ScriptParameterDefinition& parameterDefinition, int32_t listKind, float& x,
                                 float& y) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    const float line = v.getFontHeight(kFont), row = v.getFontRowHeight(kFont);
    StoredScriptParameter& parameter = list[index].parameters[p];
    const std::string label = parameterLabel(frameWorld_, parameterDefinition, parameter.text);
    // The stored flag is set from the definition every frame, so a loaded value with a different
    // flag is brought in line with the definition.
    parameter.flag = parameterDefinition.number;
    const bool numeric = parameterDefinition.number != 0;
    // The box fits the stored text plus a margin, capped at 0.3 of the screen width. Numeric boxes
    // get 10 pixels of padding; others get 40.
    const float box = std::min(v.getTextWidth(parameter.text, kFont) + 0.01f, 0.3f);
    const float padding = (numeric ? 10 : 40) * px;
    const float labelWidth = v.getTextWidth(label, kFont);
    // When the label, the box and a 30-pixel margin would pass right_, the parameter starts a new
    // line. That line is indented 30 pixels and sits 7 pixels plus one line lower.
    if (x + labelWidth + 30 * px + box > right_) {
        x = left_ + 30 * px;
        y += 7 * py + line;
    }
    v.drawTextLeft(x, y + line / 2, label, kFont, kBlack);
    x += labelWidth + 2 * px;

    const std::string shownValue = parameter.text;
    std::string typed = shownValue;
    bool focused = false;
    if (v.isMouseOver(x, y, x + padding + box, y + line)) v.setTooltip(parameterDefinition.help);
    // The text as typed reaches the value at its commit alone (Enter, or whatever ends the
    // editing); the list of choices follows it meanwhile. A letter the game's text cannot
    // hold stays in the box as its stand-in, so the value is refused with its cause.
    // The box is a row of the font high and a pixel, down to the next row's top (summed as
    // showElement moves on, so the two share the border).
    const bool committed = v.textEdit(typed, &focused, x, y, x + padding + box, y + (row + py), shownValue, kBlack,
                                      false, false, kFont, 0, true);
    // While the box has focus, the choice list is opened or kept for this place, with the text
    // typed so far as its filter.
    if (focused)
        openParameterChoice(parameterDefinition.kind, listKind, static_cast<int32_t>(index), static_cast<int32_t>(p),
                            v.typedInLastEditBox());
    const ParameterPlace place{listKind, static_cast<int32_t>(index), static_cast<int32_t>(p)};
    if (committed && place == typingOvertaken_) {
        // What was typed to find the choice clicked in the last frame: the choice is the value.
    } else if (committed && typed.find(platform::kLostCharacter) != std::string::npos) {
        refusal_ = kLostLetterValueRefusal;
    } else if (committed) {
        snapshot();
        list[index].parameters[p].text = numeric ? typedNumericValue(typed) : typed;
    }
    x += padding + box;

    if (!showValuePicker(v, list, index, p, parameterDefinition, x, y)) return false;
    // A number shown with two decimals drops a ".00" ending (a typed "-5" is kept as "-5").
    StoredScriptParameter& kept = list[index].parameters[p];
    if (numeric && endsWith(kept.text, ".00")) kept.text.resize(kept.text.size() - 3);
    x += 10 * px;
    return true;
}

// Draws the "set" button for kinds that have a picker. A picked value is stored with a snapshot,
// and only when it differs from the current one. Returns false only after the distance picker,
// having moved y a row down. A Bool value that is neither "0" nor "1" is replaced by the
// definition's default every frame, without a snapshot.
bool ScriptEditor::showValuePicker(View& v, std::vector<ScriptComponent>& list, size_t index, size_t p,
                                   const ScriptParameterDefinition& parameterDefinition, float& x, float& y) {
    using namespace scriptlayout;
    const float px = pixelX(v), py = pixelY(v);
    const float line = v.getFontHeight(kFont);
    StoredScriptParameter& value = list[index].parameters[p];
    const std::string& kind = parameterDefinition.kind;
    const auto setButton = [&] {
        return v.textButton(x, y, x + 25 * px, y + line, "set", kFont, true, kButtonFill, true, false, kBlack, "",
                            kBlack);
    };
    if (kind == "actorSelector") {
        if (setButton()) {
            const int32_t current = actorSelectorId(value.text);
            clearForModalPicker(v);
            const int32_t picked = pickWorldActor(pickerEditor_, current, true, true, true, true, false);
            if (picked != current) {
                snapshot();
                list[index].parameters[p].text = std::to_string(picked);
            }
        }
        x += 25 * px;
    } else if (kind == "distance") {
        if (setButton()) {
            const Actor* actor = liveActor();
            const float current = static_cast<float>(leadingDouble(value.text));
            clearForModalPicker(v);
            // The distance picker is centred on the live actor's position, or on 0,0 when there is
            // none; its result is stored with two decimals.
            const float picked = pickDistance(v, current, actor ? actor->x : 0.0f, actor ? actor->y : 0.0f);
            if (picked != current) {
                snapshot();
                char text[64];
                std::snprintf(text, sizeof text, "%.2f", picked);
                list[index].parameters[p].text = text;
            }
            y += v.getFontRowHeight(kFont) + py;
            return false;
        }
        x += 25 * px;
    } else if (kind == "items") {
        if (setButton()) {
            // Item types are stored by section name. The current one is found by name, and a pick
            // applies only when it differs and names a known type.
            const int32_t current = InfoHandler::getItemTypeIdByName(value.text);
            clearForModalPicker(v);
            const int32_t picked = pickItemType(v, current);
            const ItemType* type = picked != current ? itemTypes.find(picked) : nullptr;
            if (type) {
                snapshot();
                // The section name: what the scripts look item types up by.
                list[index].parameters[p].text = type->sectionName;
            }
        }
        x += 25 * px;
    } else if (kind == "races") {
        if (setButton()) {
            clearForModalPicker(v);
            // A null race leaves the value unchanged.
            if (const Race* race = pickRace(v)) {
                snapshot();
                list[index].parameters[p].text = race->name;
            }
        }
        x += 25 * px;
    } else if (kind == "Bool") {
        if (value.text != "0" && value.text != "1") value.text = parameterDefinition.defaultValue;
    }
    return true;
}

// Draws the list of known values for the parameter being typed into, starting at choiceListX_ and
// choiceListY_. Kinds with their own pickers get no list. The stored place is checked against the
// current lists each frame, and the list is closed when the element or parameter no longer exists.
void ScriptEditor::showParameterChoice(View& v) {
    using namespace scriptlayout;
    if (choiceKind_ == "Bool" || choiceKind_ == "items" || choiceKind_ == "races") return;
    std::vector<ScriptComponent>* list = elementList(choiceList_);
    if (!list || choiceElement_ < 0 || static_cast<size_t>(choiceElement_) >= list->size()) {
        choiceOpen_ = false;
        return;
    }
    const std::vector<StoredScriptParameter>& context = (*list)[static_cast<size_t>(choiceElement_)].parameters;
    if (choiceParameter_ < 0 || static_cast<size_t>(choiceParameter_) >= context.size()) {
        choiceOpen_ = false;
        return;
    }
    std::vector<ScriptParameterChoice> choices = getScriptParameterChoices(context, choiceKind_);
    // Choices whose value is a picker kind's name are dropped.
    choices.erase(std::remove_if(choices.begin(), choices.end(),
                                 [](const ScriptParameterChoice& c) {
                                     return c.value == "actorSelector" || c.value == "distance";
                                 }),
                  choices.end());
    const std::string filter = toLowerCase(choiceFilter_);
    const float px = pixelX(v), py = pixelY(v);
    const float line = v.getFontHeight(kFont);
    const float x = choiceListX_;
    float y = choiceListY_;
    // The column reaches past the window's right edge: the values are cut to what shows.
    const float textWidth = std::min(x + 140 * px, right_) - x - 0.005f - 2 * px;
    const float height = line + 2 * py;
    // A click on the column picks a value for the box being typed into: the typed text is
    // not handed to the value first, nor after (showParameter drops the box's commit that
    // follows the click).
    v.addEditBoxCompanion(x, y, x + 140 * px, bottom_);

    // Matches first, then every choice; a click writes the value and ends the list's frame.
    for (int pass = filter.empty() ? 1 : 0; pass < 2; ++pass) {
        // The full list sits 10 pixels below the matches; with an empty filter only this pass
        // runs.
        if (pass == 1) y += 10 * py;
        for (const ScriptParameterChoice& choice : choices) {
            // Matching ignores case and looks at either the value or its help, so a filter "gold"
            // matches a value "GoldCoins". Matches are shown again in the full list.
            if (pass == 0 && toLowerCase(choice.value).find(filter) == std::string::npos &&
                toLowerCase(choice.help).find(filter) == std::string::npos)
                continue;
            if (y + height > bottom_) break;  // the rest would lie below the screen
            const bool clicked = v.textButton(x, y, x + 140 * px, y + height, v.fitText(choice.value, kFont, textWidth),
                                              kFont, false, pass == 0 ? kMatchFill : kButtonFill, false, false, kBlack,
                                              choice.help, kBlack);
            y += height;
            if (clicked) {
                snapshot();
                // The place is recorded so that showParameter drops the commit of the box's typed
                // text that follows this click.
                choicePicked_ = {choiceList_, choiceElement_, choiceParameter_};
                (*list)[static_cast<size_t>(choiceElement_)].parameters[static_cast<size_t>(choiceParameter_)].text =
                    choice.value;
                return;
            }
        }
    }
}
