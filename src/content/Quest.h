#pragma once
// Quest definitions: a named list of state texts for the quest log, in load order
// ("script/quests.ini", then "script_add/quests.ini"); a quest's id is its section name.
// Main thread only.
#include <string>
#include <vector>

struct QuestStateText {
    std::string key;  // the key as written
    std::string text; // its value; a written "\n" is a line break
};

struct Quest {
    std::string id; // the section name
    std::string name;
    std::string description;
    std::string belongsToMap; // a world-map location
    std::vector<QuestStateText> states; // every other key, in order of first appearance

    // The first state whose key equals `key` exactly, or null.
    const QuestStateText* getStateText(const std::string& key) const;
};

extern std::vector<Quest> questTable;

namespace InfoHandler {

// Empties and refills questTable. Needs the world-map locations: the first quest in a
// program run whose belongsToMap names no location is reported (developer-only).
void loadQuests();
// The first quest whose id equals `id` exactly, or null.
const Quest* getQuest(const std::string& id);

} // namespace InfoHandler
