// The demo world's coverage table: the main content and every map under mainmod/maps/,
// loaded through the game's own loaders, must between them use every definition family,
// every settings key, every item category, every race role and every quest state. One
// row per thing; a row names what shows it is in use (rows marked "maps" are found on the
// maps). The whole table is printed, so a failure shows every missing row at once. Beside it,
// every picture the content and the maps name is found, so none shows the stand-by picture,
// and a quest's words name every item the script that moves it there gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "actor/ObjectFile.h"
#include "content/AssetCaches.h"
#include "content/ContentFixture.h"
#include "content/GlobalFlag.h"
#include "content/ItemType.h"
#include "content/Level.h"
#include "content/LoadInfo.h"
#include "content/MainMapLocation.h"
#include "content/NamedScript.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "content/Skill.h"
#include "content/SoundDefinition.h"
#include "content/SoundScape.h"
#include "content/Talent.h"
#include "content/Terrain.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/TextHelpers.h"
#include "graphics/TextureDecoder.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "support/TempFolder.h"
#include "world/World.h"

namespace democoverage {
namespace {

namespace fs = std::filesystem;
using contenttest::reports;

// Every key of "script/settings.ini" the game reads.
std::vector<std::string> settingsKeys() {
    std::vector<std::string> keys = {
        "DefaultGravityX", "DefaultGravityY", "TiltMin", "TiltMax", "TiltDefault", "worldSize", "startMap",
        "shopKarma", "karmaShopEffect", "statScreenGlobalFlags", "dayLength", "dayR", "dayG", "dayB",
        "levelUpObject", "manaName", "strengthMultiplier", "dexterityMultiplier", "agilityMultiplier",
        "constitutionMultiplier", "intelligenceMultiplier", "seeObjectsStart", "strengthScript", "dexterityScript",
        "agilityScript", "constitutionScript", "intelligenceScript", "strengthDescription", "dexterityDescription",
        "agilityDescription", "constitutionDescription", "intelligenceDescription", "easyDescription",
        "normalDescription", "hardDescription", "impossibleDescription", "easyName", "normalName", "hardName",
        "impossibleName", "nameDescription", "easySkillPoints", "normalSkillPoints", "hardSkillPoints",
        "impossibleSkillPoints", "useOldLightSystemByDefault"};
    for (int i = 0; i < 20; ++i) keys.push_back("damageType" + std::to_string(i));
    return keys;
}

// One bot found on a map, with what its scripts and dialogue do.
struct PlacedBot {
    std::string map;
    int32_t raceId = -1;
    uint8_t side = 0;
    std::set<int32_t> actions; // action definition ids of its scripts and dialogue
    bool holdsGoods = false;   // an item with a price in its inventory
};

// What the content and the maps hold, gathered once.
struct Coverage {
    std::set<std::string> settingsWritten;
    std::vector<std::string> maps; // file names under mainmod/maps/
    std::vector<PlacedBot> bots;
    std::set<int32_t> itemsOnMaps;       // item types on the ground or in any inventory
    bool encounterListsAndMarker = false; // a map with encounter races and an encounter marker
    std::set<std::string> questStates;   // "quest/state" named by a script component
    std::set<std::string> flagsNamed;    // global flags named by a script component
    std::vector<std::string> scriptProblems;
};

bool isHostileToPlayer(uint8_t side) {
    const Side* own = InfoHandler::getSide(side);
    return own && !own->relations.empty() && own->relations[0] < 0.0f;
}

const ItemType* firstWeapon(const Race& race) {
    return race.defaultWeaponIds.empty() ? nullptr : InfoHandler::getItemTypeIgnoringDifficulty(race.defaultWeaponIds[0]);
}

bool raceIs(int32_t raceId, const std::function<bool(const Race&)>& test) {
    const Race* race = InfoHandler::getRace(raceId, false);
    return race && test(*race);
}

bool isMeleeRace(const Race& race) {
    const ItemType* weapon = firstWeapon(race);
    return weapon && weapon->AIHint == "weapon_melee";
}
bool isRangedRace(const Race& race) {
    const ItemType* weapon = firstWeapon(race);
    return weapon && weapon->AIHint == "weapon_ranged" && !weapon->ammoItemIds.empty() && race.endlessAmmo;
}

int32_t actionId(const char* name) {
    const ScriptDefinition* definition = getScriptDefinitions().findActionByName(name);
    return definition ? definition->id : -1;
}

// Notes what a component names by its parameters' kinds: a quest and one of its states,
// a global flag.
void noteComponents(const std::vector<ScriptComponent>& components, bool conditions, Coverage& coverage) {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    for (const ScriptComponent& component : components) {
        const ScriptDefinition* definition =
            conditions ? definitions.getCondition(component.definitionId) : definitions.getAction(component.definitionId);
        if (!definition) continue;
        std::string quest, state;
        for (size_t i = 0; i < definition->parameters.size() && i < component.parameters.size(); ++i) {
            const std::string& kind = definition->parameters[i].kind;
            const std::string& text = component.parameters[i].text;
            if (kind == "questName") quest = text;
            if (kind == "questState") state = text;
            if (kind == "globalflag") coverage.flagsNamed.insert(text);
        }
        if (!quest.empty() && !state.empty()) coverage.questStates.insert(quest + "/" + state);
    }
}

void noteScript(const MapScript& script, Coverage& coverage, std::set<int32_t>* actions) {
    for (const ScriptConditionGroup& group : script.conditionGroups) noteComponents(group.components, true, coverage);
    noteComponents(script.actions, false, coverage);
    noteComponents(script.elseActions, false, coverage);
    if (!actions) return;
    for (const auto* list : {&script.actions, &script.elseActions})
        for (const ScriptComponent& component : *list) actions->insert(component.definitionId);
}

// A script of the content in its text form, parsed as the game parses it.
void noteScriptText(const std::string& owner, const std::string& text, Coverage& coverage) {
    if (text.empty()) return;
    reports().clear();
    noteScript(parseScriptText(text), coverage, nullptr);
    for (const std::string& report : reports()) coverage.scriptProblems.push_back(owner + ": " + report);
}

// The scripts the item types and the named scripts carry in their text form.
void noteContentScripts(Coverage& coverage) {
    for (const auto& [id, item] : itemTypes)
        for (const std::string* text : {&item.activateScript, &item.pickupScript, &item.dropScript,
                                        &item.itemOnGroundScript, &item.wieldScript, &item.unWieldScript,
                                        &item.outOfFuelScript})
            noteScriptText(item.sectionName, *text, coverage);
    for (const auto& [name, named] : namedScriptTable) noteScriptText(name, named.script, coverage);
}

void noteMap(World& world, const std::string& file, Coverage& coverage) {
    bool marker = false;
    for (Actor* actor : world.actors) {
        if (!actor) continue;
        for (const InventorySlot& slot : actor->inventory)
            if (slot.count > 0) coverage.itemsOnMaps.insert(slot.itemTypeId);
        if (actor->type == ActorItem) {
            coverage.itemsOnMaps.insert(actor->itemTypeId);
            const ItemType* type = InfoHandler::getItemTypeIgnoringDifficulty(actor->itemTypeId);
            if (type && (type->spawnNormalEnemy || type->spawnHardEnemy)) marker = true;
        }
        std::set<int32_t> actions;
        for (const MapScript& script : actor->mapScripts) noteScript(script, coverage, &actions);
        for (const DialogueNode& node : actor->dialogue)
            for (const MapScript& script : node.scripts) noteScript(script, coverage, &actions);
        if (actor->type != ActorBot) continue;
        PlacedBot bot;
        bot.map = file;
        bot.raceId = actor->getRaceId();
        bot.side = actor->side;
        bot.actions = std::move(actions);
        for (const InventorySlot& slot : actor->inventory) {
            const ItemType* type = InfoHandler::getItemTypeIgnoringDifficulty(slot.itemTypeId);
            if (slot.count > 0 && type && type->cost > 0 && type->droppable) bot.holdsGoods = true;
        }
        coverage.bots.push_back(std::move(bot));
    }
    if (marker && !(world.normalEncounterRaces.empty() && world.hardEncounterRaces.empty()))
        coverage.encounterListsAndMarker = true;
}

struct Row {
    const char* kind;
    std::string name;
    bool needsMaps;
    std::function<bool(const Coverage&)> found;
};

bool anyBot(const Coverage& c, const std::function<bool(const PlacedBot&)>& test) {
    return std::any_of(c.bots.begin(), c.bots.end(), test);
}

std::vector<Row> coverageRows(const Coverage& coverage) {
    std::vector<Row> rows;
    auto family = [&](const char* name, std::function<bool()> filled) {
        rows.push_back({"family", name, false, [filled](const Coverage&) { return filled(); }});
    };
    family("sound definitions", [] { return !soundDefinitions.empty(); });
    family("item types", [] { return itemTypes.size() > 1; });
    family("races", [] { return raceTable.size() > 1; });
    family("sides", [] { return sideTable.size() > 1; });
    family("levels", [] { return levelTable.size() > 1; });
    family("talents", [] { return !talentTable.empty(); });
    family("terrains", [] { return !terrains.empty(); });
    family("terrain props", [] {
        return std::any_of(terrains.begin(), terrains.end(), [](const Terrain& t) { return !t.props.empty(); });
    });
    family("terrain sets", [] { return !terrainSets.empty(); });
    family("skills", [] { return !skillTable.empty(); });
    family("particle types", [] { return particleTypeTable.size() > 1; });
    for (int32_t blend : {0, 1, 2})
        family(("particle blend kind " + std::to_string(blend)).c_str(), [blend] {
            return std::any_of(particleTypeTable.begin(), particleTypeTable.end(),
                               [blend](const auto& entry) { return entry.first >= 0 && entry.second.blend_type == blend; });
        });
    family("sound scapes", [] { return !soundScapeTable.empty(); });
    family("named scripts", [] { return !namedScriptTable.empty(); });
    family("object files", [] { return !preloadedObjFiles.empty(); });
    family("models", [] { return !preloadedModels.empty(); });
    family("world-map locations", [] { return !mainMapLocationTable.empty(); });
    family("quests", [] { return !questTable.empty(); });
    family("global flags", [] { return !globalFlagTable.empty(); });
    for (const std::string& key : settingsKeys())
        rows.push_back({"setting", key, false, [key](const Coverage& c) { return c.settingsWritten.count(key) != 0; }});

    // Item categories: each defined by the content and found on some map (on the ground or
    // carried). Skill items and the template are the game's own.
    for (const NamedIdList& category : itemCategories) {
        const bool ordinary = std::any_of(category.ids.begin(), category.ids.end(), [](int32_t id) {
            const ItemType* type = InfoHandler::getItemTypeIgnoringDifficulty(id);
            return id > 0 && type && type->skillName.empty();
        });
        if (!ordinary) continue;
        const std::vector<int32_t> ids = category.ids;
        rows.push_back({"item category", category.name, true, [ids](const Coverage& c) {
                            return std::any_of(ids.begin(), ids.end(), [&](int32_t id) { return c.itemsOnMaps.count(id) != 0; });
                        }});
    }

    // Race roles: a race of the content plays it, and a bot on some map does.
    auto role = [&](const char* name, std::function<bool(const Race&)> raceTest,
                    std::function<bool(const PlacedBot&)> botTest) {
        rows.push_back({"race role", std::string(name) + " (race)", false, [raceTest](const Coverage&) {
                            return std::any_of(raceTable.begin(), raceTable.end(),
                                               [&](const Race& r) { return !r.isPlaceholder && r.id > 0 && raceTest(r); });
                        }});
        rows.push_back({"race role", std::string(name) + " (on a map)", true, [raceTest, botTest](const Coverage& c) {
                            return anyBot(c, [&](const PlacedBot& b) { return raceIs(b.raceId, raceTest) && botTest(b); });
                        }});
    };
    const auto hostile = [](const PlacedBot& b) { return isHostileToPlayer(b.side); };
    const auto any = [](const PlacedBot&) { return true; };
    role("melee fighter", isMeleeRace, hostile);
    role("ranged archer with endless ammunition", isRangedRace, hostile);
    role("animal, not hostile", [](const Race& r) { return r.nonHostile; }, any);
    role("ghost", [](const Race& r) { return r.ghost; }, any);
    role("companion", [](const Race& r) { return r.companion; },
         [](const PlacedBot& b) { return b.actions.count(actionId("joinParty")) != 0; });
    role("trader", [](const Race& r) { return r.merchantProfit > 0.0f; },
         [](const PlacedBot& b) { return b.holdsGoods && b.actions.count(actionId("startConversation")) != 0; });
    rows.push_back({"race role", "random encounter (side Evildoers)", false, [](const Coverage&) {
                        return std::any_of(sideTable.begin(), sideTable.end(),
                                           [](const Side& s) { return !s.isPlaceholder && s.name == "Evildoers"; });
                    }});
    rows.push_back({"race role", "random encounter (lists and marker on a map)", true,
                    [](const Coverage& c) { return c.encounterListsAndMarker; }});

    // Quest states: named by a script of a map's actors or dialogue, of an item type or a
    // named script.
    for (const Quest& quest : questTable)
        for (const QuestStateText& state : quest.states) {
            const std::string key = quest.id + "/" + state.key;
            rows.push_back({"quest state", key, true, [key](const Coverage& c) { return c.questStates.count(key) != 0; }});
        }
    // Every global flag a script names is documented, so playing never asks about one.
    for (const std::string& flag : coverage.flagsNamed)
        rows.push_back({"global flag", flag + " (documented)", false,
                        [flag](const Coverage&) { return globalFlagNames.count(flag) != 0; }});
    // The world map's places lead to shipped maps.
    for (const MainMapLocation& place : mainMapLocationTable) {
        const std::string& file = place.map;
        rows.push_back({"map", file + " (" + place.name + ")", true, [file](const Coverage& c) {
                            return std::find(c.maps.begin(), c.maps.end(), file) != c.maps.end();
                        }});
    }
    return rows;
}

class DemoCoverageTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        fs::current_path(TALLOWFEN_SOURCE_DIR);
        activateMainContent();
        errorhooks::setDeveloperModeQuery([] { return true; });
        ModConfig& config = getModConfig();
        const std::string savedExe = config.exeFolder;
        config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        config.exeFolder = savedExe;
        load_info();
    }
    void TearDown() override {
        clearAssetCaches();
        ContentFixture::TearDown();
    }
};

TEST_F(DemoCoverageTest, TheContentAndItsMapsUseEveryFamilyCategoryRoleAndQuestState) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    Coverage coverage;
    IniFile settings = IniFile::open("mainmod/script/settings.ini");
    for (const std::string& key : settings.getKeys("Setting")) coverage.settingsWritten.insert(key);
    const std::string startMap = settings.getString("Setting", "startMap", "home") + ".map";
    noteContentScripts(coverage);
    EXPECT_EQ(coverage.scriptProblems, std::vector<std::string>{});

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator("mainmod/maps"))
        if (entry.path().extension() == ".map") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        World world(nullptr, false);
        currentWorld = &world;
        reports().clear();
        const bool loaded = loadWorld(&world, "mainmod/maps/" + file);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(reports(), std::vector<std::string>{});
        if (loaded) {
            coverage.maps.push_back(file);
            noteMap(world, file, coverage);
        }
        currentWorld = nullptr;
    }

    // The title and the start map have their people.
    for (const std::string& peopled : {std::string("menu.map"), startMap})
        EXPECT_TRUE(anyBot(coverage, [&](const PlacedBot& bot) { return bot.map == peopled; })) << peopled;

    const std::vector<Row> rows = coverageRows(coverage);
    std::cout << "Demo coverage:\n";
    for (const Row& row : rows) {
        const bool found = row.found(coverage);
        std::cout << "  " << (found ? "yes " : "NO  ") << row.kind << ": " << row.name << (row.needsMaps ? "  [maps]" : "")
                  << "\n";
        if (!found) ADD_FAILURE() << "not in use: " << row.kind << ": " << row.name;
    }
}

// A random encounter on the shipped content: the bot a marker becomes (here a Mireling
// archer, as a map's encounter list would name it) stands on the side "Evildoers", hostile
// to the player, the Fenfolk and the Reedcutters, and carries its bow.
TEST_F(DemoCoverageTest, RandomEncountersJoinTheEvildoersAgainstThePlayer) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    const int32_t mireling = InfoHandler::getRaceIdByName("Mireling");
    ASSERT_GT(mireling, 0);
    World world(nullptr, false);
    currentWorld = &world;
    world.normalEncounterRaces = {static_cast<int16_t>(mireling)};
    const size_t before = world.actors.size();
    world.spawnRandomEncounter(false, 2.0, 3.0);
    Actor* bot = nullptr;
    for (size_t id = before; id < world.actors.size(); ++id)
        if (world.actors[id] && world.actors[id]->type == ActorBot) bot = world.actors[id];
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->getRaceId(), mireling);
    const Side* evildoers = InfoHandler::getSide(bot->side);
    ASSERT_NE(evildoers, nullptr);
    EXPECT_EQ(evildoers->name, "Evildoers");
    for (const char* side : {"Player", "Fenfolk", "Reedcutters"}) {
        EXPECT_LT(bot->getRelationToSide(InfoHandler::getSideIndex(side)), 0.0) << side;
        // Both ways: the other side's own table says the same.
        EXPECT_LT(InfoHandler::getSide(InfoHandler::getSideIndex(side))->relations[bot->side], 0.0f) << side;
    }
    const int32_t bow = InfoHandler::getItemTypeIdByName("Weapons|Reed Bow");
    EXPECT_GT(bot->countItems(bow), 0);
    currentWorld = nullptr;
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// What a new player who takes their time relies on: on the start map a trader offers a
// ranged weapon with its ammunition; every bot the player comes to for a quest or a trade
// keeps to its place between visitors (its race's idle only rests); and the Eelmarsh's way
// home brings the player back by the home map's East Gate, not to its spawn point.
TEST_F(DemoCoverageTest, ATraderSellsABowThePeopleKeepTheirPlacesAndTheWayHomeEndsAtTheEastGate) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    const int32_t travel = actionId("travelToMap");
    const int32_t trade = actionId("startConversation");
    const int32_t questState = actionId("setQuestState");
    ASSERT_GT(travel, 0);
    struct Gate {
        std::string name, toMap;
        int32_t entry = 0;
        float x = 0.0f, y = 0.0f;
    };
    std::vector<Gate> gates;
    std::vector<std::pair<std::string, std::string>> wanderers; // a quest giver or trader that wanders
    bool bowOffered = false;
    struct Marker {
        int32_t type;
        float x, y;
    };
    std::vector<Marker> homeItems;
    float homeGateX = 0.0f, homeGateY = 0.0f;
    bool homeGate = false;
    for (const std::string file : {"home.map", "eelmarsh.map"}) {
        World world(nullptr, false);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, "mainmod/maps/" + file)) << file;
        for (Actor* actor : world.actors) {
            if (!actor) continue;
            if (file == "home.map" && actor->type == ActorItem)
                homeItems.push_back({actor->itemTypeId, actor->x, actor->y});
            if (file == "home.map" && actor->getDisplayName(true) == "East Gate") {
                homeGate = true;
                homeGateX = actor->x;
                homeGateY = actor->y;
            }
            std::vector<const MapScript*> scripts;
            for (const MapScript& script : actor->mapScripts) scripts.push_back(&script);
            for (const DialogueNode& node : actor->dialogue)
                for (const MapScript& script : node.scripts) scripts.push_back(&script);
            bool trades = false, givesQuests = false;
            for (const MapScript* script : scripts)
                for (const ScriptComponent& action : script->actions) {
                    if (action.definitionId == trade) trades = true;
                    if (action.definitionId == questState) givesQuests = true;
                    if (action.definitionId == travel && file == "eelmarsh.map" && action.parameters.size() >= 2)
                        gates.push_back({actor->getDisplayName(true), action.parameters[0].text,
                                         std::atoi(action.parameters[1].text.c_str()), actor->x, actor->y});
                }
            if (actor->type != ActorBot || !(trades || givesQuests)) continue;
            const Race* race = InfoHandler::getRace(actor->getRaceId(), false);
            if (!race || race->AIIdleStrategy != "humanNoIdle")
                wanderers.push_back({file, actor->getDisplayName(true)});
            if (!trades || file != "home.map") continue;
            for (const InventorySlot& slot : actor->inventory) {
                const ItemType* type = InfoHandler::getItemTypeIgnoringDifficulty(slot.itemTypeId);
                if (slot.count <= 0 || !type || type->AIHint != "weapon_ranged" || type->cost <= 0 || !type->droppable)
                    continue;
                const bool ammunition = std::any_of(type->ammoItemIds.begin(), type->ammoItemIds.end(), [&](int32_t id) {
                    return actor->countItems(id) > 0;
                });
                if (ammunition) bowOffered = true;
            }
        }
        currentWorld = nullptr;
    }
    EXPECT_TRUE(bowOffered) << "no trader on the start map sells a ranged weapon with its ammunition";
    EXPECT_EQ(wanderers, (std::vector<std::pair<std::string, std::string>>{}));
    ASSERT_TRUE(homeGate);
    bool wayHome = false;
    for (const Gate& gate : gates) {
        if (gate.toMap != "home") continue;
        wayHome = true;
        SCOPED_TRACE(gate.name);
        const ItemType* marker = InfoHandler::getItemTypeIgnoringDifficulty(gate.entry);
        ASSERT_NE(marker, nullptr) << "the way home names no arrival marker";
        EXPECT_FALSE(marker->spawnLocation);
        int32_t placed = 0;
        for (const Marker& item : homeItems) {
            if (item.type != gate.entry) continue;
            ++placed;
            EXPECT_LT(std::hypot(item.x - homeGateX, item.y - homeGateY), 5.0f) << "the arrival is not by the East Gate";
        }
        EXPECT_EQ(placed, 1);
    }
    EXPECT_TRUE(wayHome);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The people a player meets talk, and their words follow the quests. On every map a player
// plays (the title's backdrop excepted), a bot not hostile to the player that carries a name
// of its own (not its race's, as "Reedcutter Aldo" or "Pell the Reedcutter", where a heron is
// "Grey Heron") answers a click: it has a dialogue with a first line, and talk is not off.
// And once a quest is done, no line a bot can still say points the player to it: a line
// naming what moves a quest on (a person or thing on the maps, in sight, whose scripts or
// dialogue move it: Marra, the Sluice) is reached, from a talk's first line, only through
// replies whose conditions fail once that quest is in its last state. Nor is a line that
// asks for the quest's own task: one that offers a reply taking the quest up (the reply, or
// the line it leads to, sets the quest's first state), offered then or not. Pell once greeted
// the player who had handed Marra her baskets with "go and see Old Marra", and Marra herself
// with her three baskets still out on the Eelmarsh; Reedcutter Aldo answered nothing.
TEST_F(DemoCoverageTest, NamedPeopleAnswerAndNoLinePointsToADoneQuest) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    const ScriptDefinitions& definitions = getScriptDefinitions();
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Whether the text names the name as whole words, in any letter case.
    const auto names = [&](const std::string& text, const std::string& name) {
        const std::string t = lower(text), n = lower(name);
        for (size_t at = t.find(n); !n.empty() && at != std::string::npos; at = t.find(n, at + 1)) {
            const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(t[at - 1]));
            const size_t end = at + n.size();
            const bool after = end == t.size() || !std::isalnum(static_cast<unsigned char>(t[end]));
            if (before && after) return true;
        }
        return false;
    };
    // The quest named by a component's parameters, with the state it names (may be empty).
    const auto questOf = [&](const ScriptComponent& c, bool condition, std::string& state) {
        const ScriptDefinition* d = condition ? definitions.getCondition(c.definitionId) : definitions.getAction(c.definitionId);
        std::string quest;
        state.clear();
        for (size_t i = 0; d && i < d->parameters.size() && i < c.parameters.size(); ++i) {
            if (d->parameters[i].kind == "questName") quest = c.parameters[i].text;
            if (d->parameters[i].kind == "questState") state = c.parameters[i].text;
        }
        return quest;
    };
    // Whether a condition is sure to fail while the quest stands in its last state: it asks
    // for the quest not started, for another state, for a state before the last, or for the
    // quest not in its last state. Every other condition may hold.
    const auto failsOnceDone = [&](const ScriptComponent& c, const Quest& quest) {
        const ScriptDefinition* d = definitions.getCondition(c.definitionId);
        std::string state;
        if (!d || questOf(c, true, state) != quest.id || quest.states.empty()) return false;
        const std::string& last = quest.states.back().key;
        if (d->name == "hasQuest") return c.negated != 0;
        if (d->name == "questStateIs") return c.negated ? state == last : state != last;
        if (d->name == "questStateIsAtLeast") return c.negated != 0 && state == last;
        return false;
    };
    // Whether a reply can be offered while the quest is done: one of its scripts whose every
    // condition group holds a condition sure to fail keeps it back.
    const auto offeredOnceDone = [&](const DialogueNode& reply, const Quest& quest) {
        for (const MapScript& script : reply.scripts) {
            if (script.conditionGroups.empty()) continue;
            const bool kept = std::all_of(script.conditionGroups.begin(), script.conditionGroups.end(), [&](const auto& g) {
                return std::any_of(g.components.begin(), g.components.end(),
                                   [&](const ScriptComponent& c) { return failsOnceDone(c, quest); });
            });
            if (kept) return false;
        }
        return true;
    };
    // An actor of a map as the rules read it.
    struct Placed {
        std::string map;
        int type = 0;
        std::string name;
        uint8_t side = 0;
        int32_t raceId = -1;
        bool hidden = false, talkDisabled = false;
        std::vector<DialogueNode> dialogue;
        std::vector<MapScript> scripts; // its own and its dialogue's
        const DialogueNode* node(int32_t id) const {
            for (const DialogueNode& n : dialogue)
                if (n.id == id) return &n;
            return nullptr;
        }
    };
    // The replies a line offers: its own and those of two linked lines.
    const auto repliesOf = [](const Placed& bot, const DialogueNode& line) {
        std::vector<int32_t> replies = line.replyIds;
        const DialogueNode* linked = &line;
        for (int link = 0; link < 2 && linked && linked->lastNumber != -1; ++link) {
            linked = bot.node(linked->lastNumber);
            if (linked) replies.insert(replies.end(), linked->replyIds.begin(), linked->replyIds.end());
        }
        return replies;
    };
    // Whether a reply takes the quest up: it, or a line it leads to, sets the quest's first state.
    const auto takesUp = [&](const Placed& bot, const DialogueNode& reply, const Quest& quest) {
        std::vector<const DialogueNode*> nodes{&reply};
        for (int32_t next : reply.replyIds)
            if (const DialogueNode* answer = bot.node(next)) nodes.push_back(answer);
        for (const DialogueNode* node : nodes)
            for (const MapScript& script : node->scripts)
                for (const auto* actions : {&script.actions, &script.elseActions})
                    for (const ScriptComponent& action : *actions) {
                        std::string state;
                        if (questOf(action, false, state) == quest.id && state == quest.states.front().key) return true;
                    }
        return false;
    };
    // The partner's lines a talk can reach from its first line while the quest is done.
    const auto linesOnceDone = [&](const Placed& bot, const Quest& quest) {
        std::vector<const DialogueNode*> lines;
        std::set<int32_t> seen;
        const DialogueNode* first = &bot.dialogue.front();
        for (const DialogueNode& node : bot.dialogue)
            if (node.editorFlag) {
                first = &node;
                break;
            }
        std::vector<const DialogueNode*> open{first};
        seen.insert(first->id);
        while (!open.empty()) {
            const DialogueNode* line = open.back();
            open.pop_back();
            lines.push_back(line);
            for (int32_t id : repliesOf(bot, *line)) {
                const DialogueNode* reply = bot.node(id);
                if (!reply || !offeredOnceDone(*reply, quest)) continue;
                for (int32_t next : reply->replyIds) {
                    const DialogueNode* answer = bot.node(next);
                    if (answer && seen.insert(next).second) open.push_back(answer);
                }
            }
        }
        return lines;
    };

    std::vector<Placed> placed;
    for (const auto& entry : fs::directory_iterator("mainmod/maps")) {
        if (entry.path().extension() != ".map") continue;
        const std::string file = entry.path().filename().string();
        World world(nullptr, false);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, "mainmod/maps/" + file)) << file;
        for (Actor* actor : world.actors) {
            if (!actor) continue;
            Placed p;
            p.map = file;
            p.type = actor->type;
            p.name = actor->name;
            p.side = actor->side;
            p.raceId = actor->getRaceId();
            p.hidden = actor->isHidden();
            p.talkDisabled = actor->talkDisabled != 0;
            p.dialogue = actor->dialogue;
            p.scripts = actor->mapScripts;
            for (const DialogueNode& node : actor->dialogue)
                p.scripts.insert(p.scripts.end(), node.scripts.begin(), node.scripts.end());
            placed.push_back(std::move(p));
        }
        currentWorld = nullptr;
    }

    // Named people answer.
    std::vector<std::string> silent;
    int talkers = 0;
    for (const Placed& bot : placed) {
        if (bot.map == "menu.map" || bot.type != ActorBot || isHostileToPlayer(bot.side) || bot.name.empty()) continue;
        const Race* race = InfoHandler::getRace(bot.raceId, false);
        if (race && (lower(bot.name) == lower(race->name) || lower(bot.name) == lower(race->visibleName))) continue;
        ++talkers;
        if (bot.dialogue.empty() || bot.talkDisabled) silent.push_back(bot.map + ": " + bot.name);
    }
    EXPECT_GE(talkers, 4);
    EXPECT_EQ(silent, std::vector<std::string>{}) << "named like the people who talk, but answering nothing";

    // What moves each quest on: people and things in sight whose scripts or dialogue move it.
    std::map<std::string, std::set<std::string>> movers; // quest id -> names
    for (const Placed& actor : placed) {
        if (actor.name.empty() || actor.hidden) continue;
        for (const MapScript& script : actor.scripts)
            for (const auto* actions : {&script.actions, &script.elseActions})
                for (const ScriptComponent& action : *actions) {
                    std::string state;
                    const std::string quest = questOf(action, false, state);
                    if (!quest.empty()) movers[quest].insert(actor.name);
                }
    }
    EXPECT_GE(movers["eeltraps"].count("Marra"), 1u);
    // And a talk that takes a quest up, Marra's, for the rule on asking lines to find.
    const Quest* eeltraps = InfoHandler::getQuest("eeltraps");
    ASSERT_NE(eeltraps, nullptr);
    EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [&](const Placed& bot) {
        return bot.name == "Marra" && std::any_of(bot.dialogue.begin(), bot.dialogue.end(), [&](const DialogueNode& n) {
                   return takesUp(bot, n, *eeltraps);
               });
    }));
    std::vector<std::string> pointing;
    for (const Quest& quest : questTable) {
        if (quest.id.empty() || quest.states.empty()) continue;
        for (const Placed& bot : placed) {
            if (bot.type != ActorBot || bot.dialogue.empty()) continue;
            for (const DialogueNode* line : linesOnceDone(bot, quest)) {
                for (const std::string& mover : movers[quest.id])
                    if (mover != bot.name && names(line->text, mover))
                        pointing.push_back(bot.map + ": " + bot.name + " names " + mover + " once \"" + quest.id +
                                           "\" is done: \"" + line->text.substr(0, 60) + "...\"");
                const std::vector<int32_t> replies = repliesOf(bot, *line);
                if (std::any_of(replies.begin(), replies.end(), [&](int32_t id) {
                        const DialogueNode* reply = bot.node(id);
                        return reply && takesUp(bot, *reply, quest);
                    }))
                    pointing.push_back(bot.map + ": " + bot.name + " asks for \"" + quest.id + "\" once it is done: \"" +
                                       line->text.substr(0, 60) + "...\"");
            }
        }
    }
    EXPECT_EQ(pointing, std::vector<std::string>{});
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A quest's words say what its reward was: every script of a map's actors or of their
// dialogue that moves a quest to a state and gives the player items in the same actions
// names each of those items (its visible name, in any letter case) in that state's text of
// the quest log. Marra's hand-in once paid candles, coins and her eel spear while the log
// spoke of "tallow candles and a warning about the mists".
TEST_F(DemoCoverageTest, AQuestStateReachedWithItemsGivenNamesEveryItemInItsWords) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    const int32_t give = actionId("givePlayerItem");
    const int32_t setState = actionId("setQuestState");
    const int32_t complete = actionId("completeQuest");
    ASSERT_GT(give, 0);
    ASSERT_GT(setState, 0);
    ASSERT_GT(complete, 0);
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::vector<std::string> unnamed; // "<map>: <actor>: <quest>/<state> gives <item>"
    bool rewardSeen = false;
    for (const auto& entry : fs::directory_iterator("mainmod/maps")) {
        if (entry.path().extension() != ".map") continue;
        const std::string file = entry.path().filename().string();
        World world(nullptr, false);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, "mainmod/maps/" + file)) << file;
        for (Actor* actor : world.actors) {
            if (!actor) continue;
            std::vector<const MapScript*> scripts;
            for (const MapScript& script : actor->mapScripts) scripts.push_back(&script);
            for (const DialogueNode& node : actor->dialogue)
                for (const MapScript& script : node.scripts) scripts.push_back(&script);
            for (const MapScript* script : scripts)
                for (const auto* actions : {&script->actions, &script->elseActions}) {
                    std::vector<std::pair<std::string, std::string>> states; // quest, state
                    std::vector<std::string> items;                          // item sections
                    for (const ScriptComponent& action : *actions) {
                        if ((action.definitionId == setState || action.definitionId == complete) &&
                            action.parameters.size() >= 2)
                            states.emplace_back(action.parameters[0].text, action.parameters[1].text);
                        if (action.definitionId == give && !action.parameters.empty())
                            items.push_back(action.parameters[0].text);
                    }
                    for (const auto& [questId, key] : states) {
                        const Quest* quest = InfoHandler::getQuest(questId);
                        const QuestStateText* state = quest ? quest->getStateText(key) : nullptr;
                        ASSERT_NE(state, nullptr) << file << ": " << questId << "/" << key;
                        for (const std::string& section : items) {
                            rewardSeen = true;
                            const ItemType* type =
                                InfoHandler::getItemTypeIgnoringDifficulty(InfoHandler::getItemTypeIdByName(section));
                            ASSERT_NE(type, nullptr) << section;
                            if (lower(state->text).find(lower(type->visibleName)) == std::string::npos)
                                unnamed.push_back(file + ": " + actor->getDisplayName(true) + ": " + questId + "/" +
                                                  key + " gives " + type->visibleName + ", its words: \"" +
                                                  state->text + "\"");
                        }
                    }
                }
        }
        currentWorld = nullptr;
    }
    EXPECT_TRUE(rewardSeen) << "no script of the maps gives items as it moves a quest on";
    EXPECT_EQ(unnamed, std::vector<std::string>{});
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// Among the demo's plants a walker stays in sight: every flat prop a terrain of the content
// grows (reeds, cotton grass, lily pads) is no larger than the smallest body of a race, so a
// hound, a dropped pelt or the player standing in the reeds still shows.
TEST_F(DemoCoverageTest, NoFlatPlantIsLargerThanABody) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    float smallestBody = 0.0f;
    for (const Race& race : raceTable)
        if (!race.isPlaceholder && race.id > 0 && race.size > 0.0f && (smallestBody == 0.0f || race.size < smallestBody))
            smallestBody = race.size;
    ASSERT_GT(smallestBody, 0.0f);
    std::vector<std::string> tooLarge;
    for (const Terrain& terrain : terrains)
        for (const TerrainProp& prop : terrain.props)
            if (!prop.floorProp.empty() && prop.maxSize > smallestBody)
                tooLarge.push_back(terrain.name + ": " + prop.name);
    EXPECT_EQ(tooLarge, std::vector<std::string>{});
}

// Every picture the demo names is found through the content lookup the texture store uses
// (ModConfig::resolvePath, then contentFilePath), so none of our own is ever drawn as the grey
// stand-by checker square: the item types' icons, shown pages, wielded and ground pictures,
// and the picture in flight of every ammunition a weapon fires visibly; the object files an
// item or a race names; the races' death and footprint pictures; every object file's parts
// and outline edges; and every map's actors' parts as the actors resolve them (with their
// races' replacements) and each map's minimap picture. An outline's edge is looked for as the
// scenery looks for it: by its name, then below "graphics/edges/" and "graphics/terrain/".
TEST_F(DemoCoverageTest, EveryPictureTheContentAndItsMapsNameIsFound) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    ModConfig& config = getModConfig();
    std::map<std::string, std::set<std::string>> namedBy; // candidates of one picture, any found
    std::map<std::vector<std::string>, std::set<std::string>> edgesNamedBy;
    auto picture = [&](const std::string& who, const std::string& path) { namedBy[path].insert(who); };
    auto parts = [&](const std::string& who, const Actor& actor) {
        for (BodyPart* part : actor.collectBodyParts()) {
            if (!part->texturePath.empty()) picture(who, actor.resolveTexturePath(part->texturePath, false));
            for (const PolygonVertex& vertex : actor.resolveOutlineTextures(part->outline).vertices)
                if (!vertex.edgeTexture.empty())
                    edgesNamedBy[{vertex.edgeTexture, "graphics/edges/" + vertex.edgeTexture,
                                  "graphics/terrain/" + vertex.edgeTexture}]
                        .insert(who);
        }
    };

    size_t ammunition = 0;
    for (const auto& [id, item] : itemTypes) {
        const std::string who = "item " + item.sectionName;
        if (!item.picture.empty()) picture(who, "graphics/items/" + item.picture);
        for (const std::string* path : {&item.showImage, &item.showImageAlpha, &item.wieldPicture, &item.pictureOnGround})
            if (!path->empty()) picture(who, *path);
        for (const std::string* object : {&item.objectFile, &item.ammoHitEffectObject})
            if (!object->empty()) picture(who, "objects/" + *object + (endsWith(*object, ".ob2") ? "" : ".ob2"));
        if (!item.projectileVisible) continue;
        for (int32_t ammoId : item.ammoItemIds)
            if (const ItemType* ammo = InfoHandler::getItemTypeIgnoringDifficulty(ammoId)) {
                // The projectile's one part, as the shot dresses it.
                picture("ammunition " + ammo->sectionName + " of " + item.sectionName, "graphics/" + ammo->ammoPicture);
                ++ammunition;
            }
    }
    EXPECT_GT(ammunition, 0u);
    for (const Race& race : raceTable) {
        if (race.isPlaceholder || race.id <= 0) continue;
        const std::string who = "race " + race.name;
        if (!race.objectName.empty()) picture(who, "objects/" + race.objectName + ".ob2");
        for (const std::string* path : {&race.deathImage, &race.leftFootStepImage, &race.rightFootStepImage})
            if (!path->empty()) picture(who, *path);
    }

    size_t objects = 0;
    for (const auto& entry : fs::recursive_directory_iterator("mainmod/objects")) {
        if (entry.path().extension() != ".ob2") continue;
        const std::string path = fs::relative(entry.path(), "mainmod").generic_string();
        World world(nullptr, false);
        currentWorld = &world;
        const std::vector<int32_t> ids = WorldCreateActorsFromFile(&world, path, 0.0, 0.0);
        EXPECT_FALSE(ids.empty()) << path;
        for (int32_t id : ids)
            if (const Actor* actor = world.getActor(id)) parts("object file " + path, *actor);
        currentWorld = nullptr;
        ++objects;
    }
    EXPECT_GT(objects, 0u);

    std::vector<std::string> maps;
    for (const auto& entry : fs::directory_iterator("mainmod/maps"))
        if (entry.path().extension() == ".map") maps.push_back(entry.path().filename().string());
    std::sort(maps.begin(), maps.end());
    ASSERT_FALSE(maps.empty());
    for (const std::string& file : maps) {
        World world(nullptr, false);
        currentWorld = &world;
        EXPECT_TRUE(loadWorld(&world, "mainmod/maps/" + file)) << file;
        for (const Actor* actor : world.actors)
            if (actor) parts("map " + file + ", actor " + std::to_string(actor->id), *actor);
        if (!world.minimapImage.empty()) picture("map " + file + " (minimap)", world.minimapImage);
        currentWorld = nullptr;
    }

    auto found = [&](const std::string& path) {
        const std::string file = config.contentFilePath(config.resolvePath(path));
        return !file.empty() && fs::is_regular_file(file);
    };
    std::vector<std::string> missing;
    for (const auto& [path, who] : namedBy)
        if (!found(path)) missing.push_back("\"" + path + "\", named by " + *who.begin());
    for (const auto& [candidates, who] : edgesNamedBy)
        if (std::none_of(candidates.begin(), candidates.end(), found))
            missing.push_back("edge \"" + candidates[0] + "\", named by " + *who.begin());
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A shot is turned so that its picture's top leads along its flight (the projectile's angle
// is its heading less a quarter turn, as a bot's is). So every picture in flight of an
// ammunition a weapon fires visibly lies up its picture: its drawn pixels at least twice as
// tall as they are wide. An arrow drawn across its picture flies sideways.
TEST_F(DemoCoverageTest, EveryPictureInFlightLiesAlongTheFlight) {
    ASSERT_EQ(reports(), std::vector<std::string>{});
    ModConfig& config = getModConfig();
    std::set<std::string> pictures;
    for (const auto& [id, item] : itemTypes) {
        if (!item.projectileVisible) continue;
        for (int32_t ammoId : item.ammoItemIds)
            if (const ItemType* ammo = InfoHandler::getItemTypeIgnoringDifficulty(ammoId))
                if (!ammo->ammoPicture.empty()) pictures.insert("graphics/" + ammo->ammoPicture);
    }
    ASSERT_FALSE(pictures.empty());
    for (const std::string& path : pictures) {
        SCOPED_TRACE(path);
        const std::string file = config.contentFilePath(config.resolvePath(path));
        ASSERT_FALSE(file.empty());
        const std::string bytes = testsupport::readFile(file);
        DecodedPicture picture;
        ASSERT_EQ(decodePngTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture),
                  DecodeStatus::Complete);
        auto alpha = [&](int32_t x, int32_t y) {
            return picture.bgra[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4 + 3];
        };
        int32_t left = picture.width, right = -1, top = picture.height, bottom = -1;
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x)
                if (alpha(x, y) > 127) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << "nothing drawn";
        EXPECT_GE(bottom - top + 1, 2 * (right - left + 1))
            << "drawn " << right - left + 1 << " wide and " << bottom - top + 1 << " tall";
    }
}

} // namespace
} // namespace democoverage
