/*
 * Builds the value list the script editor offers for a parameter, chosen by the parameter's kind
 * string. Each kind copies names from one loaded content table, loading quests or global flags
 * first where needed. For questState the first stored parameter picks the quest. An empty kind
 * gives no choices, and an unknown kind gives one choice holding the kind itself. Each choice
 * pairs a value with a help text, empty where the table has none.
 */
#include "script/ScriptParameterChoices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "content/GlobalFlag.h"
#include "content/ItemType.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "content/SoundDefinition.h"
#include "engine/TextHelpers.h"
#include "platform/TextEncoding.h"
#include "script/ScriptActivationType.h"

namespace {

// Shared by the five temporary stat entries below.
constexpr const char* kTempStatHelp = "Amount of stat to show in the bonus ability counters. Purely visual.";

// The actor variables a script may read or set by name, with what each one means.
const ScriptParameterChoice kActorVariables[] = {
    {"money", "Bot's money amount. Usable for merchants, or player."},
    {"health", "Bot's health. Setting it to 0 or below kills the bot."},
    {"food", "Bot's food. Currently usable for player."},
    {"constitution", "Constitution stat."},
    {"dexterity", "Dexterity stat."},
    {"strength", "Strength stat."},
    {"intelligence", "Intelligence stat."},
    {"agility", "Agility stat."},
    {"armor", "Percentage of damage to block for all hits. (0-100)"},
    {"block", "Chance percent to completely block all attacks. Automatically increased by the item parameter "
              "blockChance. (0-1)"},
    {"experiencelevelinternal", "Current player level. Usable for player."},
    {"experiencepointsinternal", "Current player experience points. Usable for player."},
    {"criticalchance", "Percentage of critical hits."},
    {"fooduse", "How fast the player's food is used. Usable for player."},
    {"minimapreveal", "Amount of minimap revealed. Usable for player."},
    {"seeobjects", "How far the player can use the CTRL-highlighting skill. Usable for player."},
    {"dodgearrows", "Percentage of projectiles to dodge."},
    {"regeneratehealth", "Amount of health to refill. Used in health potions. Can also be used to reduce health "
                         "steadily."},
    {"mana", "Current mana. Usable for player."},
    {"regeneratemana", "Amount of mana to refill. Used in mana potions. Usable for player."},
    {"maxmana", "Total maximum mana. Usable for player."},
    {"manaregenspeed", "Speed that mana regenerates outside combat. Usable for player."},
    {"manaregenspeedcombat", "Speed that mana regenerates in combat. Usable for player."},
    {"deflectprojectiles", "Percentage of projectiles to completely reflect. (0 to 1)"},
    {"poisonresistance", "Percentage of poison damage to block."},
    {"poisonImmunityTime", "Amount of time that poisons have no effect for this bot."},
    {"preventManaRegenerationTime", "Amount of time that the player is forced to the combat mana regeneration, even "
                                    "outside combat."},
    {"blockedAttackCount", "How many attacks the bot will completely block."},
    {"blockedAttackTime", "Amount of time to reset the blockedAttackCount counter."},
    {"agilitytemp", kTempStatHelp},
    {"constitutiontemp", kTempStatHelp},
    {"dexteritytemp", kTempStatHelp},
    {"strengthtemp", kTempStatHelp},
    {"intelligencetemp", kTempStatHelp},
    {"this", "ID number of this object."},
    {"skillpoints", "The amount of skill points left unused."},
    {"talentpoints", "The amount of talent points left unused."},
    {"sunAngle", "The current sun angle in degrees. Cannot be set."},
    {"groundFriction", "Override for groundFriction in races.ini."},
    {"immuneToDamage", "Cumulative with immuneToDamage in races.ini. 0=false, 1=true"},
    {"immuneToProjectiles", "Cumulative with immuneToProjectiles in races.ini. 0=false, 1=true"},
    {"immuneToPoison", "Cumulative with immuneToPoison in races.ini. 0=false, 1=true"},
    {"immuneToStun", "Cumulative with immuneToStun in races.ini. 0=false, 1=true"},
    {"projectileinaccuracy", "Added inaccuracy to all fireProjectile calls. Specified in Radians."},
    {"seedistanceadd", "Added range to the race seeDistance. Affects ranged weapon firing."},
};

void addSides(std::vector<ScriptParameterChoice>& choices) {
    // Side numbers are 8 bits wide: position i names the side the number i names.
    for (size_t i = 0; i < sideTable.size(); ++i) {
        // Numbers for which no side is found are left out.
        const Side* side = InfoHandler::getSide(static_cast<uint8_t>(i & 0xff));
        if (side) choices.push_back({side->name, ""});
    }
}

void addItems(std::vector<ScriptParameterChoice>& choices) {
    // Walks every category's ids, so an item listed in several categories is offered once per
    // listing.
    for (const NamedIdList& category : itemCategories) {
        for (int32_t id : category.ids) {
            // A difficulty chain that ends at a missing id names no item: nothing to offer.
            const ItemType* item = InfoHandler::getItemType(id);
            if (item) choices.push_back({item->name, ""});
        }
    }
}

void addRaces(std::vector<ScriptParameterChoice>& choices) {
    // Starts at id 1, so id 0 is never offered; placeholder races are left out too.
    for (size_t id = 1; id < raceTable.size(); ++id) {
        const Race* race = InfoHandler::getRace(static_cast<int32_t>(id), false);
        if (race && !race->isPlaceholder) choices.push_back({race->name, ""});
    }
}

void addQuestNames(std::vector<ScriptParameterChoice>& choices) {
    // Loads the quest table before reading it. Each choice takes the quest id as value and its
    // name as help.
    InfoHandler::loadQuests();
    for (const Quest& quest : questTable) choices.push_back({quest.id, quest.name});
}

void addQuestStates(std::vector<ScriptParameterChoice>& choices, const std::vector<StoredScriptParameter>& parameters) {
    InfoHandler::loadQuests();
    // The quest comes from the first stored parameter's text; with no parameters or an unknown
    // quest the list stays empty.
    if (parameters.empty()) return;
    const Quest* quest = InfoHandler::getQuest(parameters.front().text);
    if (!quest) return;
    // Each state offers its key as value and its text as help, in the quest's own order.
    for (const QuestStateText& state : quest->states) choices.push_back({state.key, state.text});
}

void addParticles(std::vector<ScriptParameterChoice>& choices) {
    // The table is hashed: list by id so the editor shows the same order every time.
    std::vector<const ParticleType*> types;
    // Reserves room for every entry, the negative key included.
    types.reserve(particleTypeTable.size());
    // The loader's template, which every section starts from, sits under a negative key.
    for (const auto& [id, type] : particleTypeTable)
        if (id >= 0) types.push_back(&type);
    // Example: ids 4, 1 and 9 met in hash order come out as 1, 4, 9.
    std::sort(types.begin(), types.end(), [](const ParticleType* a, const ParticleType* b) { return a->id < b->id; });
    for (const ParticleType* type : types) choices.push_back({type->name, ""});
}

// The cached object files by the names a script gives them: their letters in the game's
// text (a file cached under its name on disk and again under the name a script gave it is
// offered once).
void addObjectFiles(std::vector<ScriptParameterChoice>& choices) {
    // Marks where this kind's choices begin, so the duplicate check looks only at names added
    // here.
    const size_t first = choices.size();
    for (const auto& entry : preloadedObjFiles) {
        // Both separators are stripped: "objects/tree.ob2" and "objects\\tree.ob2" both become
        // "tree".
        std::string name = replaceAll(platform::pathToShownText(entry->name), "objects/", "");
        name = replaceAll(name, "objects\\", "");
        name = replaceAll(name, ".ob2", "");
        // A linear scan over the names so far, so the cost grows with the square of the number of
        // cached files.
        const bool offered = std::any_of(choices.begin() + static_cast<std::ptrdiff_t>(first), choices.end(),
                                         [&](const ScriptParameterChoice& c) { return c.value == name; });
        // The first entry met with a given name is the one offered, in the cache's iteration
        // order.
        if (!offered) choices.push_back({name, ""});
    }
}

void addGlobalFlags(std::vector<ScriptParameterChoice>& choices) {
    // Loads the flag table first; each flag's usage text becomes its help.
    InfoHandler::loadGlobalFlags();
    for (const GlobalFlag& flag : globalFlagTable) choices.push_back({flag.name, flag.usage});
}

} // namespace

// Kinds are matched exactly, case included; parameters is read only for questState.
std::vector<ScriptParameterChoice> getScriptParameterChoices(const std::vector<StoredScriptParameter>& parameters,
                                                             const std::string& kind) {
    std::vector<ScriptParameterChoice> choices;
    if (kind.empty()) return choices;
    if (kind == "sides") {
        addSides(choices);
    } else if (kind == "items") {
        addItems(choices);
    } else if (kind == "races") {
        addRaces(choices);
    } else if (kind == "questName") {
        addQuestNames(choices);
    } else if (kind == "particles") {
        addParticles(choices);
    } else if (kind == "scriptActivationType") {
        // Activation types carry no help text.
        for (const std::string& name : getScriptActivationTypeChoices()) choices.push_back({name, ""});
    } else if (kind == "sound") {
        // Sounds are listed in table order, each with empty help.
        for (const SoundDefinition& sound : soundDefinitions) choices.push_back({sound.name, ""});
    } else if (kind == "objectfile") {
        addObjectFiles(choices);
    } else if (kind == "actorvariable") {
        // assign replaces the list with a copy of the fixed table above.
        choices.assign(std::begin(kActorVariables), std::end(kActorVariables));
    } else if (kind == "questState") {
        addQuestStates(choices, parameters);
    } else if (kind == "globalflag") {
        addGlobalFlags(choices);
    } else {
        // Fallback: the kind string itself becomes the only choice, so the editor still shows one
        // entry for a kind it does not know.
        choices.push_back({kind, ""});
    }
    return choices;
}
