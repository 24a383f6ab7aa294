#pragma once
// Item types: the definitions shared by every item actor, inventory entry and weapon of
// one kind, read from "script/items.ini" and "script_add/items.ini" by load_items, plus one
// skill item per skill (Skill.h). Id 0 holds the template whose values are the defaults of
// every section without "baseClass". Lookups by id follow the difficulty replacement chain
// of the running game. Main thread only; records keep their place until the next load.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class LoadedTexture;

constexpr int kDamageTypeCount = 20;

// A category of item types: the prefix of their section names before "|", with the ids of
// the item types carrying it, each once.
struct NamedIdList {
    std::string name;
    std::vector<int32_t> ids;
};

struct ItemType {
    int32_t id = 0;
    int32_t difficultyReplacementOf = -1;           // the item type naming this one as replacement
    int32_t difficultyReplacementIds[4] = {-1, -1, -1, -1}; // easy, normal, hard, impossible
    std::string name;         // section name after the first "|" (the whole name without one)
    std::string sectionName;  // the whole section name
    std::string visibleName;
    std::string visibleNamePlural;
    std::string description;
    std::string AIHint;
    std::vector<std::string> randomItemFromCategory;
    std::vector<int32_t> randomItemFromCategoryCounts;
    std::string randomItemCategory;
    std::string randomCount;
    bool randomUnique = false;
    int32_t randomItemFromCategoryBagSize = 0;
    std::string groundParticleEffect;
    bool emitParticles = false;
    int32_t cost = 0;
    bool autoPickup = false;
    std::string weaponSet = "melee";
    std::string damageType = "melee";
    bool movable = false;
    float size = 0.0f;
    bool onlyInEditor = false;
    int32_t groupAngleDistribution = 20;
    bool spawnLocation = false;
    std::vector<int32_t> wieldSlot;
    std::vector<std::string> ammoItems;
    std::vector<int32_t> ammoItemIds;
    float damageMultiplier = 0.0f;
    std::string skillName;
    bool stackable = false;
    bool droppable = false;
    bool spawnNormalEnemy = false;
    bool spawnHardEnemy = false;
    int32_t foodAmount = 0;
    int32_t moneyAmount = 0;
    int32_t defaultTab = 0;
    bool impossibleToPick = false;
    int32_t wieldPictureSlot = 0;
    std::string wieldPicture;
    float wieldPictureSize = 0.0f;
    float wieldOffsetX = 0.0f, wieldOffsetY = 0.0f, wieldOffsetZ = 0.0f;
    float wieldAngleZ = 0.0f, wieldAngleX = 0.0f, wieldAngleY = 0.0f;
    int32_t wield3DEffect = 0;
    float wieldOffsetRenderingOrder = 0.0f;
    std::string wieldModel;
    std::string replaceTexture;
    bool wieldPictureTwoSided = false;
    bool wieldPictureZWrite = false;
    std::string activateScript;
    std::string wieldScript, unWieldScript;
    std::string outOfFuelScript;
    std::string activateSound;
    std::string pickupScript, dropScript, itemOnGroundScript;
    float activateKickBack = 0.0f;
    bool highlightUntilUsed = false;
    float probability = 1.0f; // of an activation having its effects; 1 when not given
    int32_t colletibleCount = 0;
    float blockChance = 0.0f;
    float firstAimTime = 0.0f;
    std::string availableCondition;
    std::string availableConditionFailScript;
    float weaponSpeedMultiplier = 1.0f;
    std::string objectFile;
    std::string ammoHitEffectObject;
    std::string ammoPicture;
    float ammoPictureSize = 0.0f;
    bool ammoMakePropOnHit = false;
    std::string ammoParticles, ammoSoundLoop;
    float ammolightSize = 0.0f;
    uint32_t ammolightColour = 0;
    float ammoHeight = 0.0f;
    float projectileInaccuracy = 0.0f, projectileSpeed = 0.0f, projectileLife = 0.0f, projectileDistance = 0.0f;
    bool projectileAffectedByGravity = false, projectileVisible = false;
    std::string bulletFireScript, bulletHitScript;
    bool endlessAmmo = false;
    bool removeAfterActivated = false;
    float reputationCostMultiplier = 1.0f;
    std::string ingredientsForCostCheck, resultsForCostCheck;
    std::string easyDifficultyReplace, normalDifficultyReplace, hardDifficultyReplace, impossibleDifficultyReplace;
    float meleeDamage[kDamageTypeCount] = {};
    float meleeStunTime = 0.0f, meleeArea = 0.0f, meleeRange = 0.0f;
    std::string weaponSound;
    int32_t wieldAnimation = 0;
    std::vector<int32_t> activateAnimationNumber;
    float activateAnimationSpeed = 0.0f;
    float healAmount = 0.0f;
    float armor = 0.0f;
    std::string showImage, showImageAlpha, showImageText;
    float showImageTextX = 0.0f, showImageTextY = 0.0f;
    int32_t showImageTextSize = 2;
    bool showImageDoublePage = false;
    float consumeFuelRate = 0.0f, wieldConsumeFuelRate = 0.0f;
    std::string fuelItem;
    std::string turnIntoWhenFuelConsumed, turnIntoWhenActivated;
    int32_t glowR = 0, glowG = 0, glowB = 0;
    float zOffset = 0.0f;
    std::string picture;          // below "graphics/items/"
    LoadedTexture* icon = nullptr; // loaded on first use; one reference held
    std::string pictureOnGround;

    std::string getPicture() const { return picture; }
    // Sets the picture and forgets the icon, so the next getIcon loads anew.
    void setPicture(const std::string& newPicture);
    // The icon texture: none for an empty picture; a picture that cannot be loaded is
    // logged once and cleared.
    LoadedTexture* getIcon();
    // Second pass: records `record` as the claimant of the replacement, reporting a missing
    // replacement or one claimed already.
    static void claimDifficultyReplacement(const ItemType& record, int32_t replacementId);
};

// The item type table, in ascending id. Records are node-held: a pointer stays valid until
// the record is replaced or the table emptied. A record's section name is fixed once stored
// (the name index follows the stores).
class ItemTypeTable {
public:
    using Map = std::map<int32_t, ItemType>;

    void clear();
    // Stores the record under its id, replacing any record there.
    ItemType& store(ItemType record);
    ItemType* find(int32_t id);
    const ItemType* find(int32_t id) const;
    bool contains(int32_t id) const { return records_.count(id) != 0; }
    size_t size() const { return records_.size(); }
    // The lowest id whose record has exactly this section name; -1 if none.
    int32_t idBySectionName(const std::string& sectionName) const;

    Map::iterator begin() { return records_.begin(); }
    Map::iterator end() { return records_.end(); }
    Map::const_iterator begin() const { return records_.begin(); }
    Map::const_iterator end() const { return records_.end(); }

private:
    Map records_;
    std::unordered_map<std::string, std::set<int32_t>> idsByName_;
};

extern ItemTypeTable itemTypes;
extern std::vector<NamedIdList> itemCategories;

// Empties and refills the item types and categories from both items.ini files, then runs
// the second pass (ammunition ids, description lines, difficulty replacements).
void load_items();

namespace InfoHandler {
// The record for the id with the running game's difficulty replacement applied; none when
// the id or a replacement on the chain is missing.
ItemType* getItemType(int32_t id);
ItemType* getItemTypeIgnoringDifficulty(int32_t id);
// The id of the first record in ascending id whose section name equals the text; -1 if none.
int32_t getItemTypeIdByName(const std::string& sectionName);
} // namespace InfoHandler
