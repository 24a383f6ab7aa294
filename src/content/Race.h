#pragma once
// Races: the definition shared by every bot of one kind of person or creature, read from
// "script/races.ini" and "script_add/races.ini" by load_races. A race's id is its position
// in raceTable; entry 0 is the template (always a placeholder); slots no section defined
// are placeholders too, which lookups treat as missing. Main thread only; holders keep ids
// and look races up again after a reload.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int kRaceDamageClassCount = 20;

struct Race {
    bool isPlaceholder = true;
    int32_t id = 0;
    float alpha = 1.0f;
    std::string name;        // the section name
    std::string visibleName; // the section name when the key is missing (never inherited)
    std::string objectName;
    bool nonHostile = false;
    bool noPlayerAutoAttack = false;
    float moveSpeed = 0.0f;
    std::vector<std::string> defaultWeapon; // entries as written
    std::vector<int32_t> defaultWeaponIds;  // item type ids resolved from them
    float defaultHealth = 0.0f;
    float defaultMana = 0.0f;
    int32_t animationWalk = 0;
    int32_t animationStand = -1;
    float chaseTime = 0.0f;
    float seeDistance = 0.0f;
    std::vector<int32_t> idleAnimationsList;
    std::vector<int32_t> dialogueAnimationsList;
    std::vector<int32_t> headTurningAnimationsList;
    std::vector<int32_t> talkAnimationsList;
    int32_t useAnimation = 0;
    int32_t meleeHitAnimation = 0;
    int32_t blockedAnimation = 0;
    std::string deathImage;
    float deathImageSize = 0.0f;
    float walkAnimationSpeed = 0.0f;
    std::string bloodTexture;
    int32_t bloodParticle = 0;
    std::string AIIdleStrategy;
    std::vector<std::string> replaceGraphics;
    std::vector<std::string> replaceModels;
    float foodConsumeSpeed = 0.0f;
    float size = 0.0f;
    std::vector<std::string> itemDrops;
    float turnSpeed = 0.0f;
    float weaponSpeedMultiplier = 0.0f;
    float xpValue = 0.0f;
    std::vector<std::string> chat;
    std::string soundLoop;
    std::string hitYelp;
    std::string hitSound;
    std::string dieSound;
    std::string randomSound;
    std::string noticeEnemySound;
    std::string attackSound;
    int32_t randomSoundAnimation = 0;
    int32_t combatAnimation = 0; // read as a real, truncated toward zero
    float damageClasses[kRaceDamageClassCount] = {};
    std::string description;
    float healthRegenerateSpeed = 0.0f;
    std::vector<std::string> defaultSkills;
    float foodHealthRegenerateSpeed = 0.0f;
    float footStepVolume = 0.0f;
    bool showName = false;
    bool invulnerable = false;
    bool ghost = false;
    uint32_t textColour = 0xffa1deefu;
    std::string deadFoodItem;
    bool useObjectUI = false;
    float merchantProfit = 0.65f;
    bool notEnemy = false;
    bool companion = false;
    bool draggable = false;
    float manaRegenerate = 0.0f;
    float manaRegenerateInCombat = 0.0f;
    std::string overrideSide;
    bool immuneToDamage = false;
    std::string startupScript;
    float physicsScale = 1.0f;
    bool airplaneMovement = false;
    float masterAttackOffset = 1.75f;
    bool imitateHostAttackTarget = true;
    bool affectedByDifficulty = true;
    float talkDistance = 2.0f;
    bool endlessAmmo = true;
    std::string startStunScript;
    std::string endStunScript;
    std::string itemStolenScript;
    bool useInheritedGraphicsIfNotFound = false;
    std::vector<std::string> immuneToDamageTypes;
    float density = -1.0f;
    int32_t leftFootBodyPart = -1;
    int32_t rightFootBodyPart = -1;
    std::string leftFootStepImage;
    std::string rightFootStepImage;
    int32_t torsoBodyPart = -1;
    bool immuneToProjectiles = false;
    bool immuneToPoison = false;
    bool immuneToStun = false;
    float deflectProjectiles = 0.0f;
    float walkSway = 0.0f;
    float walkSwayTime = 0.0f;
    std::string attackWithStrategy;
    float moveAfterDeathTime = 2.0f;
    float dampingMultiplier = 10.0f;
    float groundFriction = 1.0f;
    bool preventRoll = false;
    bool imitateHostAttackPattern = false;
    bool preventAutoCombat = false;
    float healthRegenerateSpeedHardDifficulty = 0.0f;
    float attackTimeRandomization = 0.0f;
    float baseAttackTime = 1.9f;
    std::vector<int32_t> availableWieldSlots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
        10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    float talkHeight = 1.45f;

    // Reports a sound name that names no sound definition (developer-only).
    static void checkSound(const Race& race, const std::string& soundName);
};

extern std::vector<Race> raceTable;
extern std::unordered_map<std::string, int32_t> raceNameIndex;

// Empties and refills raceTable and raceNameIndex from both races.ini files.
void load_races();

namespace InfoHandler {
// The defined race of that id; with substitute, the defined race of the highest id stands
// in for a missing one (reported once per run). None when no race is defined at all.
Race* getRace(int32_t id, bool substitute);
// The id stored under the name, or -1.
int32_t getRaceIdByName(const std::string& name);
} // namespace InfoHandler
