#include "content/Race.h"

#include <cstdlib>

#include "combat/CheckCanWield.h"
#include "content/ItemType.h"
#include "content/LoaderConventions.h"
#include "content/SoundDefinition.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/TextHelpers.h"

// Indexed by race id; slot 0 is a default-constructed Race that stays a placeholder and is the
// base of any section without baseClass.
std::vector<Race> raceTable;
// A section's name is entered as soon as its id passes the window check, before its base class and
// duplicate checks run.
std::unordered_map<std::string, int32_t> raceNameIndex;

namespace {

// Set by the first substitution of a run; a reload leaves it set.
bool substitutionReported = false;

// Ids a race may have at all: "override" lifts the file's window but not this one, so no
// ini value can grow the table without bound.
constexpr int32_t kRaceIdLimit = 20000;

// Wraps a name in double quotes for the data error messages below.
std::string quotedName(const std::string& text) {
    return "\"" + text + "\"";
}

// Race numbers that size, scale or move a bot reach its body parts and Box2D: each keeps to
// a range no mod needs to leave.
constexpr float kRaceMaxSpeed = 1000.0f;  // moveSpeed, turnSpeed, walkAnimationSpeed
constexpr float kRaceMaxScale = 100.0f;   // size, physicsScale
constexpr float kRaceMaxLength = 1000.0f; // deathImageSize, talkHeight, talkDistance
constexpr float kRaceMaxFactor = 1000.0f; // dampingMultiplier, groundFriction (the body makes damping >= 0)
constexpr float kRaceMaxDensity = 1e6f;   // Box2D's own bound on a non-zero density
constexpr float kRaceMaxAnimation = 1e6f; // combatAnimation, read as a real, kept inside int32

// Fills r from the section, with each missing key taking b's value, so a race inherits everything
// it doesn't write from its base. The optional last two arguments of a read bound that value.
void readRaceKeys(IniFile& ini, const std::string& section, const Race& b, Race& r) {
    // Bundles the ini, the section and the "Race" label, so each read below reports problems under
    // this race's section.
    const InfoHandler::SectionFields read{ini, section, "Race"};

    read.text("objectName", r.objectName, b.objectName);
    read.text("bloodTexture", r.bloodTexture, b.bloodTexture);
    read.integer("bloodParticle", r.bloodParticle, b.bloodParticle);
    read.integer("animationWalk", r.animationWalk, b.animationWalk);
    read.integer("animationStand", r.animationStand, b.animationStand);
    // The one animation number read as a real: 2.7 gives 2 (the integer getter would refuse it).
    r.combatAnimation = static_cast<int32_t>(InfoHandler::checkedReal(read.view, "Race", section, "combatAnimation",
        static_cast<float>(b.combatAnimation), -kRaceMaxAnimation, kRaceMaxAnimation));
    read.real("alpha", r.alpha, b.alpha);
    read.real("chaseTime", r.chaseTime, b.chaseTime);
    read.integer("useAnimation", r.useAnimation, b.useAnimation);
    read.integer("meleeHitAnimation", r.meleeHitAnimation, b.meleeHitAnimation);
    read.integer("blockedAnimation", r.blockedAnimation, b.blockedAnimation);
    read.text("deathImage", r.deathImage, b.deathImage);
    read.real("deathImageSize", r.deathImageSize, b.deathImageSize, 0.0f, kRaceMaxLength);
    read.real("moveSpeed", r.moveSpeed, b.moveSpeed, -kRaceMaxSpeed, kRaceMaxSpeed);
    read.real("defaultHealth", r.defaultHealth, b.defaultHealth);
    read.real("defaultMana", r.defaultMana, b.defaultMana);
    read.real("walkAnimationSpeed", r.walkAnimationSpeed, b.walkAnimationSpeed, -kRaceMaxSpeed, kRaceMaxSpeed);
    read.texts("defaultWeapon", r.defaultWeapon, b.defaultWeapon);
    read.ints("idleAnimationsList", r.idleAnimationsList, b.idleAnimationsList);
    read.ints("headTurningAnimationsList", r.headTurningAnimationsList, b.headTurningAnimationsList);
    read.ints("talkAnimationsList", r.talkAnimationsList, b.talkAnimationsList);
    read.ints("dialogueAnimationsList", r.dialogueAnimationsList, b.dialogueAnimationsList);
    read.text("AIIdleStrategy", r.AIIdleStrategy, b.AIIdleStrategy);
    read.texts("replaceGraphics", r.replaceGraphics, b.replaceGraphics);
    read.texts("replaceModels", r.replaceModels, b.replaceModels);
    read.texts("defaultSkills", r.defaultSkills, b.defaultSkills);
    read.real("foodConsumeSpeed", r.foodConsumeSpeed, b.foodConsumeSpeed);
    read.real("size", r.size, b.size, 0.0f, kRaceMaxScale);
    read.texts("itemDrops", r.itemDrops, b.itemDrops);
    read.texts("chat", r.chat, b.chat);
    read.real("turnSpeed", r.turnSpeed, b.turnSpeed, -kRaceMaxSpeed, kRaceMaxSpeed);
    read.real("weaponSpeedMultiplier", r.weaponSpeedMultiplier, b.weaponSpeedMultiplier);
    read.real("seeDistance", r.seeDistance, b.seeDistance);
    read.text("soundLoop", r.soundLoop, b.soundLoop);
    read.text("hitYelp", r.hitYelp, b.hitYelp);
    read.text("hitSound", r.hitSound, b.hitSound);
    read.text("dieSound", r.dieSound, b.dieSound);
    read.text("randomSound", r.randomSound, b.randomSound);
    read.text("noticeEnemySound", r.noticeEnemySound, b.noticeEnemySound);
    read.text("attackSound", r.attackSound, b.attackSound);
    read.integer("randomSoundAnimation", r.randomSoundAnimation, b.randomSoundAnimation);
    read.text("description", r.description, b.description);
    read.real("foodHealthRegenerateSpeed", r.foodHealthRegenerateSpeed, b.foodHealthRegenerateSpeed);
    read.real("attackTimeRandomization", r.attackTimeRandomization, b.attackTimeRandomization);
    read.real("baseAttackTime", r.baseAttackTime, b.baseAttackTime);
    read.real("healthRegenerateSpeed", r.healthRegenerateSpeed, b.healthRegenerateSpeed);
    read.real("footStepVolume", r.footStepVolume, b.footStepVolume);
    read.flag("showName", r.showName, b.showName);
    read.flag("invulnerable", r.invulnerable, b.invulnerable);
    read.real("xpValue", r.xpValue, b.xpValue);
    read.flag("ghost", r.ghost, b.ghost);
    // textColour is read straight from the ini as a hex value instead of through the section
    // reader.
    r.textColour = ini.getHex(section, "textColour", b.textColour);
    read.text("deadFoodItem", r.deadFoodItem, b.deadFoodItem);
    read.flag("useObjectUI", r.useObjectUI, b.useObjectUI);
    read.flag("nonHostile", r.nonHostile, b.nonHostile);
    read.integer("leftFootBodyPart", r.leftFootBodyPart, b.leftFootBodyPart);
    read.integer("rightFootBodyPart", r.rightFootBodyPart, b.rightFootBodyPart);
    read.text("leftFootStepImage", r.leftFootStepImage, b.leftFootStepImage);
    read.text("rightFootStepImage", r.rightFootStepImage, b.rightFootStepImage);
    read.flag("notEnemy", r.notEnemy, b.notEnemy);
    read.flag("companion", r.companion, b.companion);
    read.flag("draggable", r.draggable, b.draggable);
    read.integer("torsoBodyPart", r.torsoBodyPart, b.torsoBodyPart);
    read.real("manaRegenerate", r.manaRegenerate, b.manaRegenerate);
    read.real("manaRegenerateInCombat", r.manaRegenerateInCombat, b.manaRegenerateInCombat);
    read.text("overrideSide", r.overrideSide, b.overrideSide);
    read.flag("immuneToDamage", r.immuneToDamage, b.immuneToDamage);
    read.flag("immuneToProjectiles", r.immuneToProjectiles, b.immuneToProjectiles);
    read.flag("immuneToPoison", r.immuneToPoison, b.immuneToPoison);
    read.flag("immuneToStun", r.immuneToStun, b.immuneToStun);
    read.real("deflectProjectiles", r.deflectProjectiles, b.deflectProjectiles);
    read.real("walkSway", r.walkSway, b.walkSway);
    read.real("walkSwayTime", r.walkSwayTime, b.walkSwayTime);
    read.text("attackWithStrategy", r.attackWithStrategy, b.attackWithStrategy);
    read.text("startupScript", r.startupScript, b.startupScript);
    read.real("moveAfterDeathTime", r.moveAfterDeathTime, b.moveAfterDeathTime);
    read.real("dampingMultiplier", r.dampingMultiplier, b.dampingMultiplier, -kRaceMaxFactor, kRaceMaxFactor);
    read.real("groundFriction", r.groundFriction, b.groundFriction, -kRaceMaxFactor, kRaceMaxFactor);
    read.flag("preventRoll", r.preventRoll, b.preventRoll);
    read.flag("imitateHostAttackPattern", r.imitateHostAttackPattern, b.imitateHostAttackPattern);
    read.flag("imitateHostAttackTarget", r.imitateHostAttackTarget, b.imitateHostAttackTarget);
    read.flag("preventAutoCombat", r.preventAutoCombat, b.preventAutoCombat);
    read.real("physicsScale", r.physicsScale, b.physicsScale, 0.0f, kRaceMaxScale);
    read.flag("airplaneMovement", r.airplaneMovement, b.airplaneMovement);
    read.real("masterAttackOffset", r.masterAttackOffset, b.masterAttackOffset);
    read.real("healthRegenerateSpeedHardDifficulty", r.healthRegenerateSpeedHardDifficulty,
        b.healthRegenerateSpeedHardDifficulty);
    read.flag("affectedByDifficulty", r.affectedByDifficulty, b.affectedByDifficulty);
    read.flag("noPlayerAutoAttack", r.noPlayerAutoAttack, b.noPlayerAutoAttack);
    read.ints("availableWieldSlots", r.availableWieldSlots, b.availableWieldSlots);
    read.real("talkDistance", r.talkDistance, b.talkDistance, 0.0f, kRaceMaxLength);
    read.flag("endlessAmmo", r.endlessAmmo, b.endlessAmmo);
    read.real("merchantProfit", r.merchantProfit, b.merchantProfit);
    read.text("startStunScript", r.startStunScript, b.startStunScript);
    read.text("endStunScript", r.endStunScript, b.endStunScript);
    read.text("itemStolenScript", r.itemStolenScript, b.itemStolenScript);
    read.flag("useInheritedGraphicsIfNotFound", r.useInheritedGraphicsIfNotFound, b.useInheritedGraphicsIfNotFound);
    read.real("talkHeight", r.talkHeight, b.talkHeight, -kRaceMaxLength, kRaceMaxLength);
    read.texts("immuneToDamageTypes", r.immuneToDamageTypes, b.immuneToDamageTypes);
    // The lower bound of -1 matches the default density in Race.h, so the default itself is always
    // in range.
    read.real("density", r.density, b.density, -1.0f, kRaceMaxDensity);
}

// The item type ids an entry of "defaultWeapon" stands for: the whole entry as a section
// name, else each "|" piece by name or as a number.
std::vector<int32_t> weaponCandidates(const std::string& entry) {
    const int32_t whole = InfoHandler::getItemTypeIdByName(entry);
    if (whole >= 0) return {whole};
    // For example, "sword|12" (when it is no section name) gives the id of "sword" and 12; a piece
    // like "abc" that is neither a name nor a number gives 0 from atoi.
    std::vector<std::string> pieces;
    splitString(pieces, entry, "|");
    std::vector<int32_t> candidates;
    for (const std::string& piece : pieces) {
        const int32_t byName = InfoHandler::getItemTypeIdByName(piece);
        candidates.push_back(byName >= 0 ? byName : std::atoi(piece.c_str()));
    }
    return candidates;
}

// Rebuilds defaultWeaponIds from the written entries alone, so entries inherited from the base
// class are resolved again for this race.
void resolveDefaultWeapons(Race& race) {
    race.defaultWeaponIds.clear();
    for (const std::string& entry : race.defaultWeapon) {
        for (int32_t candidate : weaponCandidates(entry)) {
            // Id 0 is the item template, not a weapon: a piece that names nothing converts
            // to 0 and must be reported rather than arm the race with the template.
            if (candidate != 0 && InfoHandler::getItemTypeIgnoringDifficulty(candidate)) {
                race.defaultWeaponIds.push_back(candidate);
            } else {
                InfoHandler::reportDataError("Info Handler: ERROR: Race: " + quotedName(race.name) + " defaultWeapon: " +
                    quotedName(entry) + " not found.\n");
            }
        }
    }
    // Only ids whose item type was found reach this loop, so the dereference has a target. A race
    // that can't wield a weapon gets a report but keeps the id.
    for (int32_t weaponId : race.defaultWeaponIds) {
        const ItemType* weapon = InfoHandler::getItemTypeIgnoringDifficulty(weaponId);
        if (!checkCanWield(race, *weapon, nullptr, false)) {
            InfoHandler::reportDataError("Info Handler: ERROR: Race: " + quotedName(race.name) +
                " cannot wield its default weapon: " + quotedName(weapon->name) +
                " because the race doesn't have all the required wieldslots.\n");
        }
    }
}

// Defined means in range and not a placeholder; -1 from a failed name lookup and gap slots both
// count as undefined.
bool isDefinedRace(int32_t id) {
    return id >= 0 && id < static_cast<int32_t>(raceTable.size()) && !raceTable[static_cast<size_t>(id)].isPlaceholder;
}

// index is the section's position in its file (used only in the duplicate log line); windowStart
// is 0 for the first path and 10000 for later ones; fileIds holds every id written in this file.
void loadRaceSection(IniFile& ini, const std::string& section, int index, int32_t windowStart,
    const std::vector<int32_t>& fileIds) {
    Race record;
    // override has to be read before the id check because it selects which range applies.
    const bool override = ini.getBool(section, "override", false);
    record.name = section;
    record.visibleName = ini.getString(section, "visibleName", section);
    record.id = ini.getLong(section, "id", 0);

    // With override, any id from 0 to kRaceIdLimit is accepted in any file. Without it, the id
    // must lie in the file's own window. For example, id 500 in the second file is refused unless
    // override is set.
    if (override) {
        if (record.id < 0 || record.id > kRaceIdLimit) {
            InfoHandler::reportDataError(InfoHandler::idWindowMessage("Race", record.id, 0, kRaceIdLimit));
            return;
        }
    } else if (!InfoHandler::checkIdWindow("Race", record.id, windowStart, windowStart + 10000)) {
        return;
    }
    raceNameIndex[section] = record.id;

    // Without baseClass the template in slot 0 is the base.
    const std::string baseName = ini.getString(section, "baseClass", "");
    const Race* base = &raceTable[0];
    if (!baseName.empty()) {
        // A base must already be a defined race: an unknown name gives -1, and a placeholder slot
        // gives null too. So base races have to come earlier in the same file or in an earlier
        // file.
        base = InfoHandler::getRace(InfoHandler::getRaceIdByName(baseName), false);
        if (!base) {
            InfoHandler::reportDataError(InfoHandler::baseClassNotDeclaredMessage("Race", section, baseName,
                "BaseClass race should be declared before the race referencing them."));
            return;
        }
    }
    readRaceKeys(ini, section, *base, record);

    // Sound names are checked after reading, so names inherited from the base are checked again
    // for this race.
    Race::checkSound(record, record.hitYelp);
    Race::checkSound(record, record.hitSound);
    Race::checkSound(record, record.dieSound);
    Race::checkSound(record, record.randomSound);
    Race::checkSound(record, record.noticeEnemySound);
    Race::checkSound(record, record.attackSound);
    Race::checkSound(record, record.soundLoop);
    resolveDefaultWeapons(record);
    const IniSection fields = ini.section(section);
    // Keys damageClass0 to damageClass19, each defaulting to the base's value for that class.
    for (int k = 0; k < kRaceDamageClassCount; ++k) {
        record.damageClasses[k] = InfoHandler::checkedReal(fields, "Race", section,
            ("damageClass" + std::to_string(k)).c_str(), base->damageClasses[k]);
    }

    // When the table is too short, it grows with placeholder copies of this record up to and
    // including its own slot. For example, size 3 and id 6 makes slots 3 to 6 placeholders. A slot
    // that already exists keeps its current entry for the duplicate check.
    const size_t slot = static_cast<size_t>(record.id);
    record.isPlaceholder = true;
    if (raceTable.size() < slot + 1) raceTable.resize(slot + 1, record);
    // Id 0 is the template's slot, so a record with id 0 stays a placeholder.
    if (record.id > 0) record.isPlaceholder = false;
    // A new slot holds a placeholder copy and passes this check. An id that an earlier section
    // already defined is refused unless override is set, and with override the later section
    // replaces it.
    if (!override && record.id > 0 && !raceTable[slot].isPlaceholder) {
        // The template slot 0 is never a defined race, so in "script/races.ini" the next
        // free id can be 0 when no section of the file uses it.
        const int32_t next = InfoHandler::nextFreeId(windowStart, isDefinedRace, fileIds);
        const std::string message = InfoHandler::duplicateIdMessage("races", record.id, section, next);
        getGameLog().writeText(message + " index " + intToString(index) + "\n");
        InfoHandler::reportDataError(message);
        return;
    }
    raceTable[slot] = std::move(record);
}

} // namespace

// An empty name means the race has no such sound and is not reported.
void Race::checkSound(const Race& race, const std::string& soundName) {
    if (soundName.empty() || InfoHandler::getSound(soundName)) return;
    InfoHandler::reportDataError("ERROR: Sound: " + soundName + " not found for race " + race.name + ".");
}

// Each call starts over: the old races are dropped, and the template goes into slot 0 before any
// file is read, so that every section has a base.
void load_races() {
    getGameLog().writeText("Info Handler: Load races\n");
    raceTable.clear();
    raceNameIndex.clear();
    raceTable.push_back(Race());

    const std::vector<std::string> paths = InfoHandler::definitionFilePaths("races.ini");
    for (size_t file = 0; file < paths.size(); ++file) {
        // Only the first path in the list gets the 0-based window; every later path uses the
        // 10000-based one.
        const int32_t windowStart = file == 0 ? 0 : 10000;
        IniFile ini = InfoHandler::openDefinitionFile(paths[file]);
        const std::vector<std::string> sections = ini.getSections();
        for (const std::string& section : sections) {
            // Sections flagged as merged are reported here but are still loaded once below.
            if (InfoHandler::isMergedSection(ini, section))
                InfoHandler::reportDataError("Info Handler: ERROR: Two races with the name " + section + "\n");
        }
        // All ids of the file are gathered before any section loads, so that a suggested free id
        // also avoids ids that appear later in the same file.
        const std::vector<int32_t> fileIds = InfoHandler::sectionIds(ini, sections, 0);
        for (size_t i = 0; i < sections.size(); ++i)
            loadRaceSection(ini, sections[i], static_cast<int>(i), windowStart, fileIds);
        ini.close();
    }
    getGameLog().writeText("Info Handler: Loaded races\n");
}

namespace InfoHandler {

Race* getRace(int32_t id, bool substitute) {
    if (isDefinedRace(id)) return &raceTable[static_cast<size_t>(id)];
    if (!substitute) return nullptr;
    for (size_t i = raceTable.size(); i-- > 0;) {
        if (raceTable[i].isPlaceholder) continue;
        if (!substitutionReported) {
            substitutionReported = true;
            reportError("Bot race not found: " + intToString(id) + ". Substituted with: " +
                intToString(static_cast<int32_t>(i)) + ".", true);
        }
        return &raceTable[i];
    }
    return nullptr; // no race is defined at all: nothing can stand in
}

// The slot named by the returned id may still be a placeholder; getRace is what checks for a
// defined race.
int32_t getRaceIdByName(const std::string& name) {
    auto it = raceNameIndex.find(name);
    return it == raceNameIndex.end() ? -1 : it->second;
}

} // namespace InfoHandler
