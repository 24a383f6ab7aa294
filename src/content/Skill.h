#pragma once
// Skills: abilities an actor learns and uses, read from "script/skills.ini" and
// "script_add/skills.ini" by InfoHandler::loadSkills. Every skill also gets an item type of
// its own (its skill item) so it can sit in inventory and quick slots. Entry 0 of skillTable
// gives every later section its missing values (the first skill of "script/skills.ini",
// else the built-in empty template). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class LoadedTexture;

struct Skill {
    std::string name; // the section name
    std::string visibleName;
    std::string description;
    std::string availableCondition;
    std::string activateScript;
    std::string conditionExplanation2;
    std::string availableCondition2;
    std::vector<float> criticalChances;
    std::vector<std::string> criticalTexts;
    float rechargeTime = 0.0f;
    std::vector<int32_t> activateAnimationNumber;
    float activateAnimationSpeed = 0.0f;
    bool unusable = false;
    bool hideWhenRecharging = false;
    bool noncombat = false;
    float manaCost = 0.0f;
    int32_t skillItem = 0;
    std::string conditionExplanation;
    std::string picture;           // below "graphics/items/"
    LoadedTexture* icon = nullptr; // loaded on first use; one reference held

    // Sets the picture and forgets the icon.
    void setPicture(const std::string& newPicture);
    // The icon texture; a picture that cannot be loaded is logged at every call.
    LoadedTexture* getIcon();
};

extern std::vector<Skill> skillTable;

namespace InfoHandler {
// Rebuilds skillTable and adds the skill items to the item type table.
void loadSkills();
// The first skill of that name; none when there is none.
Skill* getSkill(const std::string& name);
} // namespace InfoHandler
