/*
 * Converts map scripts to and from their one-line text form. To print, scriptToText walks the
 * condition groups and action lists through scriptComponentsToText, which names each component by
 * its definition and collects tokens that are joined with single spaces at the end. To parse,
 * parseScriptText cuts the text at the first THEN. It splits the condition part at " OR " and
 * "AND" and the action part at "ELSE" and "AND", resolves names through the script definitions and
 * reads parameters with parseParameters. scriptSingleKey turns the text into the first SINGLE id,
 * so the same text always gives the same ids.
 */
#include "script/ScriptTextForm.h"

#include <algorithm>
#include <cstdlib>

#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "script/ScriptDefinitions.h"

namespace {

// Only spaces and line breaks are trimmed; tabs stay part of names and values.
const char* const kBlanks = " \r\n";
const std::string kInvalidComponent = "ERROR: Invalid script component ";

std::string joinTokens(const std::vector<std::string>& tokens) {
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += tokens[i];
    }
    return text;
}

std::string parameterText(const std::string& text) {
    // The choice follows the text, not the stored flag: 12 prints bare and ab prints as "ab".
    return isNumber(text) ? text : "\"" + text + "\"";
}

// The text between the first "(" and the ")" after it, trimmed; the rest of the element
// after "(" when it has no ")"; empty without "(".
std::string parameterPart(const std::string& element) {
    // For example, Say( "hi", 3 ) gives "hi", 3, and Say( "hi" with no closing bracket gives "hi".
    const std::size_t open = element.find('(');
    if (open == std::string::npos)
        return std::string();
    const std::size_t close = element.find(')', open + 1);
    const std::size_t end = close == std::string::npos ? element.size() : close;
    return trim(element.substr(open + 1, end - open - 1), kBlanks);
}

// The name: the text before the first "(" (the whole element without one).
std::string namePart(const std::string& element) {
    return element.substr(0, element.find('('));
}

// Quoted values are texts (number flag clear), the others numbers; quotes only protect
// commas.
std::vector<StoredScriptParameter> parseParameters(std::string rest) {
    std::vector<StoredScriptParameter> parameters;
    while (!rest.empty()) {
        StoredScriptParameter parameter;
        // A quoted value ends at the next quote, and anything after it up to the comma is dropped.
        // For example, "a,b" x, 5 gives the text a,b and then the number 5.
        if (rest[0] == '"') {
            const std::size_t close = rest.find('"', 1);
            // An unclosed quote takes the whole rest as one value.
            if (close == std::string::npos) {
                parameter.text = rest.substr(1);
                rest.clear();
            } else {
                parameter.text = rest.substr(1, close - 1);
                rest = trim(rest.substr(close + 1), kBlanks);
                const std::size_t comma = rest.find(',');
                rest = comma == std::string::npos ? std::string() : trim(rest.substr(comma + 1), kBlanks);
            }
            parameter.flag = 0;
        } else {
            const std::size_t comma = rest.find(',');
            // A trailing comma makes no extra value, because the rest trims to empty and the loop
            // ends: 1, gives one parameter. In 1,,2 the middle empty value is kept.
            parameter.text = trim(rest.substr(0, comma), kBlanks);
            parameter.flag = 1;
            rest = comma == std::string::npos ? std::string() : trim(rest.substr(comma + 1), kBlanks);
        }
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

// One piece of the action part into `out`: elements split at "AND".
void parseActionPiece(const std::string& piece, std::vector<ScriptComponent>& out, int32_t& singleKey) {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    std::vector<std::string> elements;
    splitString(elements, piece, "AND");
    for (std::string& element : elements) {
        element = trim(element, kBlanks);
        ScriptComponent component;
        // SINGLE anywhere in the element marks it, but exactly six characters are cut from the
        // front.
        if (element.find("SINGLE") != std::string::npos) {
            component.single = 1;
            // Ids come from one running key, in text order across both the THEN and the ELSE
            // pieces.
            component.singleId = singleKey++;
            element = trim(element.size() > 6 ? element.substr(6) : std::string(), kBlanks);
        }
        // The wait is the text between "(" and the first ")" after it, and the element goes on
        // after that ")". For example, WAIT(2.00) Say("x") gives 2.0 seconds and Say("x"). Text
        // that atof cannot read gives 0.
        if (element.find("WAIT") != std::string::npos) {
            const std::size_t open = element.find('(');
            const std::size_t close = element.find(')', open == std::string::npos ? 0 : open + 1);
            if (open != std::string::npos) {
                const std::size_t end = close == std::string::npos ? element.size() : close;
                component.waitSeconds = std::atof(element.substr(open + 1, end - open - 1).c_str());
            }
            element = close == std::string::npos ? std::string() : element.substr(close + 1);
        }
        const std::string rawName = namePart(element);
        const ScriptDefinition* definition = definitions.findActionByName(trim(rawName, kBlanks));
        if (definition == nullptr) {
            reportError(kInvalidComponent + rawName + "\n" + piece, false);
            // Only this element is dropped. Its SINGLE id has already been used, so the ids of
            // later elements do not shift.
            continue;
        }
        component.definitionId = definition->id;
        component.parameters = parseParameters(parameterPart(element));
        out.push_back(std::move(component));
    }
}

} // namespace

void scriptComponentsToText(std::vector<std::string>& tokens, const std::vector<ScriptComponent>& components,
                            bool isCondition) {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    bool printedOne = false;
    for (const ScriptComponent& component : components) {
        const ScriptDefinition* definition =
            isCondition ? definitions.getCondition(component.definitionId) : definitions.getAction(component.definitionId);
        if (definition == nullptr)
            continue; // nothing to name it by
        // An OR definition prints bare and takes the place of the AND before the next component.
        if (definition->name == "OR") {
            tokens.push_back("OR");
            printedOne = true;
            continue;
        }
        // printedOne is set only after a push, so tokens is never empty here, and no AND follows
        // an OR.
        if (printedOne && tokens.back() != "OR")
            tokens.push_back("AND");
        if (isCondition && component.negated)
            tokens.push_back("NOT");
        if (!isCondition && component.single)
            tokens.push_back("SINGLE");
        std::string token;
        // Printed through float at two decimals, so a wait of 1.234 reads back as 1.23.
        if (!isCondition && component.waitSeconds > 0.0)
            token = "WAIT(" + floatToString(static_cast<float>(component.waitSeconds)) + ") ";
        token += definition->name + "(";
        // Stored parameters beyond the definition's count are not printed, and missing ones are
        // not padded.
        const std::size_t count = std::min(component.parameters.size(), definition->parameters.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                token += ',';
            // Only the text is printed; the number field is never read here.
            token += parameterText(component.parameters[i].text);
        }
        token += ')';
        tokens.push_back(std::move(token));
        printedOne = true;
    }
}

std::string scriptToText(const MapScript& script) {
    std::vector<std::string> tokens;
    bool anyCondition = false;
    for (const ScriptConditionGroup& group : script.conditionGroups)
        anyCondition = anyCondition || !group.components.empty();
    // Groups that are all empty hold like no groups: such a script prints without conditions.
    if (anyCondition) {
        tokens.push_back("IF");
        for (std::size_t i = 0; i < script.conditionGroups.size(); ++i) {
            if (i > 0)
                tokens.push_back("OR");
            const std::size_t before = tokens.size();
            scriptComponentsToText(tokens, script.conditionGroups[i].components, true);
            if (tokens.size() == before)
                tokens.emplace_back(); // an empty group: two blanks between its neighbours
        }
        tokens.push_back("THEN");
    }
    scriptComponentsToText(tokens, script.actions, false);
    // ELSE is printed only when there are else actions.
    if (!script.elseActions.empty()) {
        tokens.push_back("ELSE");
        scriptComponentsToText(tokens, script.elseActions, false);
    }
    return joinTokens(tokens);
}

std::vector<ScriptConditionGroup> parseScriptComponents(const std::string& text) {
    std::vector<ScriptConditionGroup> groups;
    // Three characters or fewer give no groups at all, not one empty group.
    if (text.size() <= 3)
        return groups;
    const ScriptDefinitions& definitions = getScriptDefinitions();
    std::vector<std::string> pieces;
    // OR must have a space on each side; AND splits wherever those three letters appear.
    splitString(pieces, text, " OR ");
    for (const std::string& rawPiece : pieces) {
        ScriptConditionGroup group;
        std::vector<std::string> elements;
        splitString(elements, trim(rawPiece, kBlanks), "AND");
        for (std::string element : elements) {
            element = trim(element, kBlanks);
            ScriptComponent component;
            // NOT must open the element, and four characters are removed: the keyword and one
            // blank.
            if (element.compare(0, 3, "NOT") == 0) {
                component.negated = 1;
                element = element.size() > 4 ? element.substr(4) : std::string();
            }
            const std::string name = trim(namePart(element), kBlanks);
            const ScriptDefinition* definition = definitions.findConditionByName(name);
            if (definition == nullptr) {
                reportError(kInvalidComponent + name + "\n" + text, false);
                continue;
            }
            component.definitionId = definition->id;
            component.parameters = parseParameters(parameterPart(element));
            group.components.push_back(std::move(component));
        }
        // Pushed even when empty, for example when the piece's only name is unknown.
        groups.push_back(std::move(group));
    }
    return groups;
}

int32_t scriptSingleKey(const std::string& text) {
    int32_t h = 0;
    for (const char c : text) {
        // Bytes above 127 count as negative whatever the signedness of char, so the key is the
        // same on every platform.
        const auto value = static_cast<int32_t>(static_cast<signed char>(c));
        // The unsigned multiply-add wraps instead of overflowing. Cast back to int32, h can be
        // negative, and % keeps the sign, so keys may be negative. For "AB": 65, then 65*37+66 =
        // 2471.
        h = static_cast<int32_t>(static_cast<uint32_t>(h) * 37u + static_cast<uint32_t>(value));
        h %= 2147483647;
    }
    return h;
}

MapScript parseScriptText(const std::string& text) {
    MapScript script;
    // Drawn before the length check, so even an empty script gets a fresh id.
    script.id = static_cast<int32_t>(nextRandomUInt32());
    if (text.size() <= 3)
        return script;
    int32_t singleKey = scriptSingleKey(text);

    // The first "THEN" ends the condition part, also at the very end of the text; a second
    // one ends the action part.
    std::string conditionPart;
    std::string actionPart = text;
    const std::size_t then = text.find("THEN");
    if (then != std::string::npos) {
        conditionPart = text.substr(0, then);
        actionPart = text.substr(then + 4);
        const std::size_t next = actionPart.find("THEN");
        if (next != std::string::npos)
            actionPart.resize(next);
    }
    if (!conditionPart.empty()) {
        // Text before IF is dropped; without IF the whole part is read as conditions.
        const std::size_t ifAt = conditionPart.find("IF");
        if (ifAt != std::string::npos)
            conditionPart = conditionPart.substr(ifAt + 2);
        script.conditionGroups = parseScriptComponents(conditionPart);
    }

    std::vector<std::string> pieces;
    splitString(pieces, trim(actionPart, kBlanks), "ELSE");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string piece = trim(pieces[i], kBlanks);
        // An empty first piece, as in "ELSE x()", leaves actions empty; the piece after ELSE, and
        // any third piece, still go to elseActions.
        if (piece.empty())
            continue;
        parseActionPiece(piece, i == 0 ? script.actions : script.elseActions, singleKey);
    }
    return script;
}
