/*
 * Loads item types in two passes and looks them up by id or by section name. load_items empties
 * the table, stores a default record at id 0 as the template, and reads every items.ini path in
 * turn; loadItemSection turns each section into a record that takes its defaults from its base
 * class or the template, and stores it unless its id is taken. runSecondPass runs once after every
 * file is read: it resolves ammunition names to ids, appends stat lines to descriptions, links
 * difficulty replacements, and reports replacement circles. ItemTypeTable keeps records in a map
 * by id, plus an index from section name to ids that store keeps in step.
 */
#include "content/ItemType.h"

#include <algorithm>
#include <cstdlib>

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "singleplayer/SinglePlayer.h"

// Emptied and refilled by load_items; records from earlier sections serve as base classes for
// later ones.
ItemTypeTable itemTypes;
// Categories in order of first appearance across both files.
std::vector<NamedIdList> itemCategories;

namespace {

// An item's size scales its actor's body parts and physics shape.
constexpr float kItemMaxSize = 100.0f;

// Drops the one icon reference a record holds and nulls the pointer, so the next getIcon loads the
// texture again; used when the table is emptied, a stored record is replaced or the picture
// changes.
void releaseIcon(ItemType& record) {
    if (record.icon) record.icon->release();
    record.icon = nullptr;
}

// An index past the configured names falls back to "Damage": with three names configured, index 5
// gives "Damage".
const std::string& damageTypeName(int index) {
    static const std::string fallback = "Damage";
    const std::vector<std::string>& names = getModConfig().damageTypeNames;
    return index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : fallback;
}

// Logged and reported: the check pass's and the id collisions' texts reach the log in
// every mode, the report only under the own-mod rule.
void logAndReport(const std::string& message) {
    getGameLog().writeText(message);
    InfoHandler::reportDataError(message);
}

// Reads one items.ini section into a record (entry pass, steps 1 to 11).
void loadItemSection(IniFile& ini, const std::string& section, int index, int32_t windowStart,
    const std::vector<int32_t>& fileIds) {
    // A fresh record: every field read below is overwritten, either from the section or from the
    // base.
    ItemType record;
    // Split at the first "|": "Weapons|Sword" gives category "Weapons" and name "Sword"; without a
    // bar, both are the whole section name.
    const size_t bar = section.find('|');
    const std::string category = bar == std::string::npos ? section : section.substr(0, bar);
    record.name = bar == std::string::npos ? section : section.substr(bar + 1);
    record.sectionName = section;
    record.id = ini.getLong(section, "id", 0);
    const bool override = ini.getBool(section, "override", false);
    const std::string baseName = ini.getString(section, "baseClass", "");

    // With no "baseClass", the defaults come from the id 0 template that load_items stores before
    // any file is read.
    const ItemType* base = itemTypes.find(0);
    if (!baseName.empty()) {
        // The base is found by its whole section name among records already stored, so a base
        // declared later in the file is not found yet and this section is skipped.
        const int32_t baseId = itemTypes.idBySectionName(baseName);
        base = baseId >= 0 ? itemTypes.find(baseId) : nullptr;
        if (!base) {
            InfoHandler::reportDataError(InfoHandler::baseClassNotDeclaredMessage("Item", section, baseName,
                "BaseClass items should be declared before the item referencing them."));
            return;
        }
    }
    // The base check runs first; "override" skips the id window check, and a failed check drops
    // the section.
    if (!override && !InfoHandler::checkIdWindow("Item", record.id, windowStart, windowStart + 10000)) return;

    // Linear search by category name; the id is added to a category at most once, even when
    // several sections share it.
    auto categoryIt = std::find_if(itemCategories.begin(), itemCategories.end(),
        [&](const NamedIdList& list) { return list.name == category; });
    if (categoryIt == itemCategories.end()) {
        itemCategories.push_back(NamedIdList{category, {}});
        categoryIt = itemCategories.end() - 1;
    }
    if (std::find(categoryIt->ids.begin(), categoryIt->ids.end(), record.id) == categoryIt->ids.end())
        categoryIt->ids.push_back(record.id);

    // The base stays valid through the reads: its map node is stable and nothing is stored until
    // the end.
    const ItemType& b = *base;
    // Each read takes the key, the destination field and the base's value as the default.
    const InfoHandler::SectionFields read{ini, section, "Item"};

    ItemType& r = record;
    read.text("visibleName", r.visibleName, b.visibleName);
    read.text("visibleNamePlural", r.visibleNamePlural, b.visibleNamePlural);
    read.text("description", r.description, b.description);
    read.text("AIHint", r.AIHint, b.AIHint);
    read.texts("randomItemFromCategory", r.randomItemFromCategory, b.randomItemFromCategory);
    read.text("randomItemCategory", r.randomItemCategory, b.randomItemCategory);
    read.text("randomCount", r.randomCount, b.randomCount);
    read.flag("randomUnique", r.randomUnique, b.randomUnique);
    read.integer("randomItemFromCategoryBagSize", r.randomItemFromCategoryBagSize, b.randomItemFromCategoryBagSize);
    read.text("groundParticleEffect", r.groundParticleEffect, b.groundParticleEffect);
    read.flag("emitParticles", r.emitParticles, b.emitParticles);
    read.integer("cost", r.cost, b.cost);
    read.flag("autoPickup", r.autoPickup, b.autoPickup);
    read.text("weaponSet", r.weaponSet, b.weaponSet);
    read.text("damageType", r.damageType, b.damageType);
    read.flag("movable", r.movable, b.movable);
    read.real("size", r.size, b.size, 0.0f, kItemMaxSize);
    read.flag("onlyInEditor", r.onlyInEditor, b.onlyInEditor);
    read.integer("groupAngleDistribution", r.groupAngleDistribution, b.groupAngleDistribution);
    read.flag("spawnLocation", r.spawnLocation, b.spawnLocation);
    read.ints("wieldSlot", r.wieldSlot, b.wieldSlot);
    read.texts("ammoItems", r.ammoItems, b.ammoItems);
    read.real("damageMultiplier", r.damageMultiplier, b.damageMultiplier);
    read.flag("stackable", r.stackable, b.stackable);
    read.flag("droppable", r.droppable, b.droppable);
    read.flag("spawnNormalEnemy", r.spawnNormalEnemy, b.spawnNormalEnemy);
    read.flag("spawnHardEnemy", r.spawnHardEnemy, b.spawnHardEnemy);
    read.integer("foodAmount", r.foodAmount, b.foodAmount);
    read.integer("moneyAmount", r.moneyAmount, b.moneyAmount);
    read.integer("defaultTab", r.defaultTab, b.defaultTab);
    read.flag("impossibleToPick", r.impossibleToPick, b.impossibleToPick);
    read.integer("wieldPictureSlot", r.wieldPictureSlot, b.wieldPictureSlot);
    read.text("wieldPicture", r.wieldPicture, b.wieldPicture);
    read.real("wieldPictureSize", r.wieldPictureSize, b.wieldPictureSize);
    read.real("wieldOffsetX", r.wieldOffsetX, b.wieldOffsetX);
    read.real("wieldOffsetY", r.wieldOffsetY, b.wieldOffsetY);
    read.real("wieldOffsetZ", r.wieldOffsetZ, b.wieldOffsetZ);
    // "wieldAngle" is an old name of "wieldAngleZ": read (a repeated key still warns), then
    // overwritten at once.
    read.real("wieldAngle", r.wieldAngleZ, b.wieldAngleZ);
    read.real("wieldAngleZ", r.wieldAngleZ, b.wieldAngleZ);
    read.real("wieldAngleX", r.wieldAngleX, b.wieldAngleX);
    read.real("wieldAngleY", r.wieldAngleY, b.wieldAngleY);
    read.integer("wield3DEffect", r.wield3DEffect, b.wield3DEffect);
    read.real("wieldOffsetRenderingOrder", r.wieldOffsetRenderingOrder, b.wieldOffsetRenderingOrder);
    read.text("wieldModel", r.wieldModel, b.wieldModel);
    read.text("replaceTexture", r.replaceTexture, b.replaceTexture);
    read.flag("wieldPictureTwoSided", r.wieldPictureTwoSided, b.wieldPictureTwoSided);
    read.flag("wieldPictureZWrite", r.wieldPictureZWrite, b.wieldPictureZWrite);
    read.text("activateScript", r.activateScript, b.activateScript);
    read.text("wieldScript", r.wieldScript, b.wieldScript);
    read.text("unWieldScript", r.unWieldScript, b.unWieldScript);
    read.text("outOfFuelScript", r.outOfFuelScript, b.outOfFuelScript);
    read.text("activateSound", r.activateSound, b.activateSound);
    read.text("pickupScript", r.pickupScript, b.pickupScript);
    read.text("dropScript", r.dropScript, b.dropScript);
    read.text("itemOnGroundScript", r.itemOnGroundScript, b.itemOnGroundScript);
    read.real("activateKickBack", r.activateKickBack, b.activateKickBack);
    read.flag("highlightUntilUsed", r.highlightUntilUsed, b.highlightUntilUsed);
    read.real("probability", r.probability, b.probability);
    read.integer("colletibleCount", r.colletibleCount, b.colletibleCount);
    read.real("blockChance", r.blockChance, b.blockChance);
    read.real("firstAimTime", r.firstAimTime, b.firstAimTime);
    read.text("availableCondition", r.availableCondition, b.availableCondition);
    read.text("availableConditionFailScript", r.availableConditionFailScript, b.availableConditionFailScript);
    read.real("weaponSpeedMultiplier", r.weaponSpeedMultiplier, b.weaponSpeedMultiplier);
    read.text("objectFile", r.objectFile, b.objectFile);
    read.text("ammoHitEffectObject", r.ammoHitEffectObject, b.ammoHitEffectObject);
    read.text("ammoPicture", r.ammoPicture, b.ammoPicture);
    read.real("ammoPictureSize", r.ammoPictureSize, b.ammoPictureSize);
    read.flag("ammoMakePropOnHit", r.ammoMakePropOnHit, b.ammoMakePropOnHit);
    read.text("ammoParticles", r.ammoParticles, b.ammoParticles);
    read.text("ammoSoundLoop", r.ammoSoundLoop, b.ammoSoundLoop);
    read.real("ammolightSize", r.ammolightSize, b.ammolightSize);
    // The colour is read as hex straight from the ini, not through the helper, with the base's
    // colour as the default.
    r.ammolightColour = ini.getHex(section, "ammolightColour", b.ammolightColour);
    read.real("ammoHeight", r.ammoHeight, b.ammoHeight);
    read.real("projectileInaccuracy", r.projectileInaccuracy, b.projectileInaccuracy);
    read.real("projectileSpeed", r.projectileSpeed, b.projectileSpeed);
    read.real("projectileLife", r.projectileLife, b.projectileLife);
    read.real("projectileDistance", r.projectileDistance, b.projectileDistance);
    read.flag("projectileAffectedByGravity", r.projectileAffectedByGravity, b.projectileAffectedByGravity);
    read.flag("projectileVisible", r.projectileVisible, b.projectileVisible);
    read.text("bulletFireScript", r.bulletFireScript, b.bulletFireScript);
    read.text("bulletHitScript", r.bulletHitScript, b.bulletHitScript);
    read.flag("endlessAmmo", r.endlessAmmo, b.endlessAmmo);
    read.flag("removeAfterActivated", r.removeAfterActivated, b.removeAfterActivated);
    read.real("reputationCostMultiplier", r.reputationCostMultiplier, b.reputationCostMultiplier);
    read.text("ingredientsForCostCheck", r.ingredientsForCostCheck, b.ingredientsForCostCheck);
    read.text("resultsForCostCheck", r.resultsForCostCheck, b.resultsForCostCheck);
    // The difficulty replacements are never inherited.
    read.text("easyDifficultyReplace", r.easyDifficultyReplace, "");
    read.text("normalDifficultyReplace", r.normalDifficultyReplace, "");
    read.text("hardDifficultyReplace", r.hardDifficultyReplace, "");
    read.text("impossibleDifficultyReplace", r.impossibleDifficultyReplace, "");
    // Keys "meleeDamage0" to "meleeDamage19", one per damage type index.
    for (int k = 0; k < kDamageTypeCount; ++k)
        read.real(("meleeDamage" + std::to_string(k)).c_str(), r.meleeDamage[k], b.meleeDamage[k]);
    read.real("meleeStunTime", r.meleeStunTime, b.meleeStunTime);
    read.real("meleeArea", r.meleeArea, b.meleeArea);
    read.real("meleeRange", r.meleeRange, b.meleeRange);
    read.text("weaponSound", r.weaponSound, b.weaponSound);
    read.integer("wieldAnimation", r.wieldAnimation, b.wieldAnimation);
    read.ints("activateAnimationNumber", r.activateAnimationNumber, b.activateAnimationNumber);
    read.real("activateAnimationSpeed", r.activateAnimationSpeed, b.activateAnimationSpeed);
    read.real("healAmount", r.healAmount, b.healAmount);
    read.real("armor", r.armor, b.armor);
    read.text("showImage", r.showImage, b.showImage);
    read.text("showImageAlpha", r.showImageAlpha, b.showImageAlpha);
    read.text("showImageText", r.showImageText, b.showImageText);
    read.real("showImageTextX", r.showImageTextX, b.showImageTextX);
    read.real("showImageTextY", r.showImageTextY, b.showImageTextY);
    read.integer("showImageTextSize", r.showImageTextSize, b.showImageTextSize);
    read.flag("showImageDoublePage", r.showImageDoublePage, b.showImageDoublePage);
    read.real("consumeFuelRate", r.consumeFuelRate, b.consumeFuelRate);
    read.real("wieldConsumeFuelRate", r.wieldConsumeFuelRate, b.wieldConsumeFuelRate);
    read.text("fuelItem", r.fuelItem, b.fuelItem);
    read.text("turnIntoWhenFuelConsumed", r.turnIntoWhenFuelConsumed, b.turnIntoWhenFuelConsumed);
    read.text("turnIntoWhenActivated", r.turnIntoWhenActivated, b.turnIntoWhenActivated);
    read.integer("glowR", r.glowR, b.glowR);
    read.integer("glowG", r.glowG, b.glowG);
    read.integer("glowB", r.glowB, b.glowB);
    read.real("zOffset", r.zOffset, b.zOffset);
    // Goes through setPicture so that any held icon is released with the old picture.
    r.setPicture(ini.getString(section, "picture", b.picture));
    read.text("pictureOnGround", r.pictureOnGround, b.pictureOnGround);

    // Plural: the first section of a file keeps an empty plural.
    if ((r.visibleNamePlural.empty() && index > 0) ||
        (r.visibleName != b.visibleName && r.visibleNamePlural == b.visibleNamePlural))
        r.visibleNamePlural = r.visibleName + "s";

    // The float 0.01 lies below the double 0.01, so a written 0.01 is raised (and reported) too.
    if (static_cast<double>(r.weaponSpeedMultiplier) <= 0.01) {
        InfoHandler::reportDataError("Info Handler: ERROR: Item ID " + intToString(r.id) +
            ". WeaponSpeedMultiplier cannot be smaller than 0.01.\n");
        r.weaponSpeedMultiplier = 0.01f;
    }

    // "name (n)" draws n items of the category; an inherited list holds cut names (count 1).
    r.randomItemFromCategoryCounts.clear();
    // "Swords(3)" becomes "Swords" with count 3; a "(" at position 0 is left as is with count 1;
    // with no ")" the rest of the text is parsed; non-digits give atoi's 0. Counts line up
    // one-to-one with the entries.
    for (std::string& entry : r.randomItemFromCategory) {
        int32_t count = 1;
        const size_t open = entry.find('(');
        if (open != std::string::npos && open > 0) {
            const size_t close = entry.find(')', open + 1);
            const std::string digits =
                entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            count = std::atoi(digits.c_str());
            entry.resize(open);
        }
        r.randomItemFromCategoryCounts.push_back(count);
    }

    // Any positive collectible count forces droppable off, whatever the section or base set.
    if (r.colletibleCount > 0) r.droppable = false;

    // An id of 0 or below is stored even when taken, so a section with id 0 replaces the template
    // for the sections after it.
    if (override || !itemTypes.contains(r.id) || r.id <= 0) {
        itemTypes.store(std::move(record));
        return;
    }
    // The record is dropped; the message suggests the next free id from the window start, skipping
    // ids in the table and ids still to come in this file.
    const int32_t next = InfoHandler::nextFreeId(windowStart, [](int32_t id) { return itemTypes.contains(id); },
        fileIds);
    const std::string message = InfoHandler::duplicateIdMessage("items", r.id, r.name, next);
    // Only the log line carries the section's index within its file.
    getGameLog().writeText(message + " index " + intToString(index) + "\n");
    InfoHandler::reportDataError(message);
}

// "\n-Name: 2.5" from a value: the integer part and the first decimal digit, both cut.
std::string oneDecimal(float value) {
    // Truncation, not rounding: 2.57 gives 25 tenths and "2.5"; 0.05 gives 0 tenths and "0.0".
    const int32_t tenths = static_cast<int32_t>(value * 10.0f);
    return intToString(tenths / 10) + "." + intToString(tenths % 10);
}

// Runs in the second pass, after every description has been copied from its base, so a derived
// item does not inherit its base's stat lines on top of its own. Lines come in this order: damage
// types, armor, deflect, damage.
void appendDescriptionLines(ItemType& record) {
    for (int k = 0; k < kDamageTypeCount; ++k) {
        if (record.meleeDamage[k] > 0.0f)
            record.description += "\n-" + damageTypeName(k) + ": " + oneDecimal(record.meleeDamage[k]);
    }
    // Armor is cut to an integer: 2.7 shows "+2".
    if (record.armor > 0.0f) record.description += "\n-Armor: +" + intToString(static_cast<int32_t>(record.armor));
    // A chance of 0.25 shows "+25%".
    if (record.blockChance > 0.0f)
        record.description +=
            "\n-Deflect damage: +" + intToString(static_cast<int32_t>(record.blockChance * 100.0f)) + "%";
    // A multiplier of 0 (the built-in template's value) also gets "-Damage: 0%"; the main
    // content's template sets 1 so its items show no damage line unless they change it.
    if (record.damageMultiplier != 1.0f)
        record.description +=
            "\n-Damage: " + intToString(static_cast<int32_t>(record.damageMultiplier * 100.0f)) + "%";
}

// Slots 0 to 3 match difficultyReplacementIds; any other slot answers the impossible replacement.
const std::string& difficultyKey(const ItemType& record, int slot) {
    switch (slot) {
    case 0: return record.easyDifficultyReplace;
    case 1: return record.normalDifficultyReplace;
    case 2: return record.hardDifficultyReplace;
    default: return record.impossibleDifficultyReplace;
    }
}

// Indexed by the same slot as difficultyKey.
const char* const kDifficultyWords[4] = {"easy", "normal", "hard", "impossible"};

// Replacement chains that come back to an item type (A to B to A) are reported once per
// circle and difficulty; getItemType stops at them.
void reportReplacementCycles() {
    // Walks the chain from every record for every slot; visited holds the ids seen on this walk,
    // start first.
    for (int slot = 0; slot < 4; ++slot) {
        for (const auto& [startId, start] : itemTypes) {
            std::vector<int32_t> visited{startId};
            const ItemType* current = &start;
            while (true) {
                const int32_t next = current->difficultyReplacementIds[slot];
                // -1 means no replacement; a record naming itself ends the chain without a report.
                if (next == -1 || next == current->id) break;
                if (std::find(visited.begin(), visited.end(), next) != visited.end()) {
                    // Report each circle once: from its lowest id, when the walk began on it.
                    if (next == startId && *std::min_element(visited.begin(), visited.end()) == startId) {
                        std::string names;
                        for (int32_t id : visited) names += itemTypes.find(id)->name + " -> ";
                        InfoHandler::reportDataError("Info Handler: ERROR: Difficulty adjusted item types replace "
                            "each other in a circle (" + std::string(kDifficultyWords[slot]) + "): " + names +
                            start.name + "\n");
                    }
                    break;
                }
                current = itemTypes.find(next);
                // A missing replacement ends the walk; claimDifficultyReplacement has already
                // reported it.
                if (!current) break;
                visited.push_back(next);
            }
        }
    }
}

// Iterates in ascending id. The cycle report runs only after the loop, because it needs every
// record's replacement ids.
void runSecondPass() {
    for (auto& [id, record] : itemTypes) {
        for (const std::string& entry : record.ammoItems) {
            // Matched by whole section name across both files; names not found are reported and
            // left out of ammoItemIds.
            const int32_t ammoId = InfoHandler::getItemTypeIdByName(entry);
            if (ammoId >= 0)
                record.ammoItemIds.push_back(ammoId);
            else
                InfoHandler::reportDataError("Item " + record.name + " Ammo item not found: " + entry);
        }
        appendDescriptionLines(record);
        // Reset first, so a slot without a key stays -1.
        for (int slot = 0; slot < 4; ++slot) record.difficultyReplacementIds[slot] = -1;
        for (int slot = 0; slot < 4; ++slot) {
            const std::string& replacement = difficultyKey(record, slot);
            if (replacement.empty()) continue;
            const int32_t replacementId = InfoHandler::getItemTypeIdByName(replacement);
            // Stored even when the name is not found (-1), so the chain ends there; the claim
            // below reports it.
            record.difficultyReplacementIds[slot] = replacementId;
            ItemType::claimDifficultyReplacement(record, replacementId);
        }
    }
    reportReplacementCycles();
}

} // namespace

// Icons are released before the records go, so no texture reference is left held.
void ItemTypeTable::clear() {
    for (auto& entry : records_) releaseIcon(entry.second);
    records_.clear();
    idsByName_.clear();
}

// On replacement the old icon is released and the old section name is taken out of the index,
// erasing its set when it empties so idBySectionName cannot answer a stale id; the new name is
// then indexed.
ItemType& ItemTypeTable::store(ItemType record) {
    const int32_t id = record.id;
    auto it = records_.find(id);
    if (it != records_.end()) {
        releaseIcon(it->second);
        auto named = idsByName_.find(it->second.sectionName);
        if (named != idsByName_.end()) {
            named->second.erase(id);
            if (named->second.empty()) idsByName_.erase(named);
        }
        // Move-assigning into the existing node keeps pointers to this id valid; they now see the
        // new record.
        it->second = std::move(record);
    } else {
        it = records_.emplace(id, std::move(record)).first;
    }
    idsByName_[it->second.sectionName].insert(id);
    return it->second;
}

ItemType* ItemTypeTable::find(int32_t id) {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : &it->second;
}

const ItemType* ItemTypeTable::find(int32_t id) const {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : &it->second;
}

// The set is ordered, so begin() is the lowest id carrying the name.
int32_t ItemTypeTable::idBySectionName(const std::string& sectionName) const {
    auto it = idsByName_.find(sectionName);
    return it == idsByName_.end() || it->second.empty() ? -1 : *it->second.begin();
}

void ItemType::setPicture(const std::string& newPicture) {
    picture = newPicture;
    releaseIcon(*this);
}

// Loaded lazily. With no view it answers null but keeps the picture, so a later call can still
// load it; a failed load clears the picture, so later calls answer null at once without logging
// again.
LoadedTexture* ItemType::getIcon() {
    if (picture.empty()) return nullptr;
    if (icon) return icon;
    if (!theView) return nullptr; // nothing can load (or show) a texture without the view
    icon = theView->lookForTexture("graphics/items/" + picture, false, "graphics/default.png");
    if (!icon) {
        getGameLog().writeText("ERROR: Item could not load image " + picture + "\n");
        picture.clear();
    }
    return icon;
}

// First come wins: the second pass goes in ascending id and slot order, so the lowest id claims a
// shared replacement. A record naming the same replacement for two difficulties is also reported
// on the second slot.
void ItemType::claimDifficultyReplacement(const ItemType& record, int32_t replacementId) {
    ItemType* replacement = itemTypes.find(replacementId);
    if (!replacement) {
        InfoHandler::reportDataError("Difficulty adjusted item type not found for item: " + record.name);
    } else if (replacement->difficultyReplacementOf < 0) {
        replacement->difficultyReplacementOf = record.id;
    } else {
        InfoHandler::reportDataError(
            "Difficulty adjusted item type can only be used once per item type: " + replacement->name);
    }
}

// Order matters: clear, template, every file, then the second pass over all records.
void load_items() {
    getGameLog().writeText("Info Handler: Load items\n");
    const uint32_t startTick = platform::tickCount();
    // Emptied before the template is stored, so the template is the first record and has an empty
    // section name.
    itemTypes.clear();
    itemCategories.clear();
    // Stored at id 0 with the header's defaults; every section without a base class copies from
    // it.
    itemTypes.store(ItemType());

    const std::vector<std::string> paths = InfoHandler::definitionFilePaths("items.ini");
    for (size_t file = 0; file < paths.size(); ++file) {
        // The first file passes the id window starting at 0, every later file the window starting
        // at 10000, each spanning 10000 ids.
        const int32_t windowStart = file == 0 ? 0 : 10000;
        IniFile ini = InfoHandler::openDefinitionFile(paths[file]);
        const std::vector<std::string> sections = ini.getSections();
        for (const std::string& section : sections) {
            // Counts every "id" key in the section; this only reports, and the section is still
            // loaded afterwards.
            const size_t ids = ini.getAllValues(section, "id").size();
            if (ids > 1)
                logAndReport("Info Handler: ERROR: Two items with the name " + section + "\n");
            else if (ids == 0)
                logAndReport("Info Handler: ERROR: Id not specified for item " + section + "\n");
        }
        // Collected before any section is stored, so a suggested free id also avoids ids later in
        // this file.
        const std::vector<int32_t> fileIds = InfoHandler::sectionIds(ini, sections, 0);
        for (size_t i = 0; i < sections.size(); ++i)
            loadItemSection(ini, sections[i], static_cast<int>(i), windowStart, fileIds);
        ini.close();
    }
    // Once, after both files, so ammunition and replacement names resolve across files.
    runSecondPass();

    // Elapsed milliseconds since the start tick.
    getGameLog().writeText("Info Handler: Loaded items " +
        intToString(static_cast<int32_t>(platform::ticksBetween(startTick, platform::tickCount()))) + "ms \n");
}

namespace InfoHandler {

// The stored record with no replacement chain followed.
ItemType* getItemTypeIgnoringDifficulty(int32_t id) {
    return itemTypes.find(id);
}

ItemType* getItemType(int32_t id) {
    ItemType* record = itemTypes.find(id);
    if (!record) return nullptr;
    // Difficulty values -1 to 2 map to slots 0 to 3; any other value answers the record itself.
    const int32_t slot = getSinglePlayer().difficulty + 1;
    if (slot < 0 || slot > 3) return record;
    // A chain that comes back to an id it passed (A to B to A) stops there and answers the
    // last record reached before the repeat.
    std::vector<int32_t> visited;
    while (true) {
        const int32_t next = record->difficultyReplacementIds[slot];
        if (next == -1 || next == record->id) return record;
        // Traced for 5 to 8 to 5 asked as id 5: it moves to 8 and records 8; the next step is 5,
        // the asked id, so record 8 is answered.
        if (next == id || std::find(visited.begin(), visited.end(), next) != visited.end()) return record;
        record = itemTypes.find(next);
        // A missing replacement anywhere on the chain answers null, not the last record found.
        if (!record) return nullptr;
        visited.push_back(next);
    }
}

// A name shared by several records answers the lowest id.
int32_t getItemTypeIdByName(const std::string& sectionName) {
    return itemTypes.idBySectionName(sectionName);
}

} // namespace InfoHandler
