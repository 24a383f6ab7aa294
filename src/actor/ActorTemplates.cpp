// Bots rebuilt from their race, new bots and items on the ground, item looks and prefab
// objects. makeBot keeps what belongs to the individual bot (see the list in Keep below),
// loads the race's body into the actor and puts the kept state back in a fixed order.
#include "actor/ActorTemplates.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "actor/Actor.h"
#include "actor/ActorJoint.h"
#include "actor/ActorMapScripts.h"
#include "actor/DialogueRecord.h"
#include "actor/Inventory.h"
#include "actor/MapScriptRecord.h"
#include "actor/ObjectFile.h"
#include "actor/ProfilerSection.h"
#include "actor/Weapons.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/LoaderConventions.h"
#include "content/Race.h"
#include "content/Side.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "world/World.h"

namespace {

// Section ids for the profiler scopes opened by makeBot and WorldCreateObject.
constexpr int32_t kSectionMakeBot = 188;
constexpr int32_t kSectionWorldCreateObject = 322;
// setupItemActor draws at most this many copies of a ground item, however large its count.
constexpr int32_t kMaxGroundCopies = 10;
constexpr float kItemAltitude = 0.4f;
constexpr float kGroundPictureAltitude = -0.2f;
constexpr int32_t kGroundPictureId = 3;
constexpr int32_t kGroundPictureExtraValue = 2;
// The upper end of the random starting angle a legacy object gets, in radians.
constexpr double kFullTurnSingle = 6.2831854820251465;
// WorldCreateObject adds this to the angle from a group member to the group centre, which gives
// the angle from the centre to the member.
constexpr double kPiSingle = 3.1415927410125732;

// What makeBot keeps of the bot across the rebuild.
struct KeptBot {
    ByteStream dialogue;
    int32_t mapScriptCount = 0;
    ByteStream mapScripts;
    ByteStream waitingScripts;
    std::vector<InventorySlot> inventory;
    std::vector<ConversationLogEntry> conversationLog;
    std::vector<double> sideRelations;
    std::vector<ActorSkill> skills;
    std::vector<std::string> tags;
    std::vector<int32_t> linkedIds;
    std::unordered_map<int32_t, float> variables;
    std::vector<ActorJoint> joints;
    std::vector<DynamicLight> lights;
    std::vector<int32_t> executedSingleActions;
    std::vector<std::pair<std::string, std::string>> textureReplacements;
    std::vector<int32_t> removedBodyParts;
    uint8_t side = 0;
    uint8_t started = 0;
    float x = 0.0f, y = 0.0f, angleDegrees = 0.0f;
    uint8_t aiAwake = 0, invulnerable = 0, hidden = 0;
    std::string name;
    std::vector<ActorLoopSound> loopSounds;
    float groundElevation = 0.0f;
    uint8_t graphicsEffect = 0;
    int32_t storedId = 0;
    float speedBoostFactor = 0.0f, speedBoostTime = 0.0f;
    std::unordered_map<int32_t, int32_t> selectedAmmo;
    int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
    float tintTime = 0.0f;
};

// Copies everything in KeptBot out of the actor. It must run before build, because build replaces
// the body, joints, skills and inventory it reads from.
void keep(Actor& actor, KeptBot& kept) {
    SerializeDialogue(kept.dialogue, actor);
    // The count is stored apart from the stream so that build knows how many records to read back.
    kept.mapScriptCount = static_cast<int32_t>(actor.mapScripts.size());
    for (const MapScript& script : actor.mapScripts) {
        // Each script is serialized from a local copy, not from the element in the actor's list.
        const MapScript copy = script;
        SerializeMapScript(kept.mapScripts, copy, actor.id);
    }
    SerializeWaitingScripts(actor, kept.waitingScripts);
    kept.inventory = actor.inventory;
    // Their pickup scripts run again when the items are given back.
    for (const InventorySlot& slot : kept.inventory) runDropScripts(actor, slot.itemTypeId, slot.count);
    kept.conversationLog = actor.conversationLog;
    // Relations are kept for at most 256 sides, the range the uint8_t side index can name.
    for (size_t i = 0; i < sideTable.size() && i < 256; ++i)
        kept.sideRelations.push_back(actor.getRelationToSide(static_cast<uint8_t>(i)));
    kept.skills = actor.skills;
    kept.tags = actor.tags;
    kept.linkedIds = actor.linkedIds;
    kept.variables = actor.getAllVariables();
    // The wielded items are wielded again after the rebuild, which adds their armour and
    // block once more: the kept values are the ones without them, so rebuilds never pile up.
    const WieldFreeValues wieldFree = valuesWithoutWieldedItems(actor);
    kept.variables[VarArmor] = wieldFree.armor;
    kept.variables[VarBlock] = wieldFree.block;
    // Null joint pointers are skipped, so only real joints are copied as records.
    for (const ActorJoint* joint : actor.joints)
        if (joint) kept.joints.push_back(*joint);
    kept.lights = actor.getLights();
    kept.executedSingleActions = actor.getExecutedSingleActions();
    kept.textureReplacements = actor.getTextureReplacements();
    kept.removedBodyParts = actor.getRemovedBodyParts();
    kept.side = actor.side;
    kept.started = actor.started;
    kept.x = actor.getX();
    kept.y = actor.getY();
    kept.angleDegrees = actor.getAngleDegrees();
    kept.aiAwake = actor.aiAwake;
    kept.invulnerable = actor.invulnerable;
    kept.hidden = actor.hidden;
    // The display name is read with false, and build passes it to setName.
    kept.name = actor.getDisplayName(false);
    kept.loopSounds = actor.loopSounds;
    kept.groundElevation = actor.groundElevation;
    kept.graphicsEffect = actor.graphicsEffect;
    kept.storedId = actor.storedId;
    kept.speedBoostFactor = actor.speedBoostFactor;
    kept.speedBoostTime = actor.speedBoostTime;
    kept.selectedAmmo = actor.getSelectedAmmoMap();
    kept.tintRed = actor.tintRed;
    kept.tintGreen = actor.tintGreen;
    kept.tintBlue = actor.tintBlue;
    kept.tintTime = actor.tintTime;
}

// "from=to" entries of a race list; an entry without "=" is reported and skipped.
template <typename Apply>
void forEachPair(const Race& race, const std::vector<std::string>& entries, const char* listName, Apply apply) {
    // Each entry goes through splitString on "=". The first piece is the from part and the second
    // the to part. An entry with fewer than two pieces goes to reportError without stopping the
    // loop.
    for (const std::string& entry : entries) {
        std::vector<std::string> pieces;
        splitString(pieces, entry, "=");
        if (pieces.size() < 2) {
            reportError("Error in race: " + race.name + " " + listName + ": " + entry, false);
            continue;
        }
        apply(pieces[0], pieces[1]);
    }
}

// Applies the race's size and physics scale to the freshly loaded body. With both at 1 nothing
// changes.
void scaleBody(Actor& actor, const Race& race) {
    if (race.size == 1.0f && race.physicsScale == 1.0f) return;
    // Only the direct children of the root part are scaled, in size, position, offset and
    // altitude; the physics scale does not touch them.
    if (actor.rootBodyPart) {
        for (BodyPart* part : actor.rootBodyPart->children) {
            part->size *= race.size;
            part->x *= race.size;
            part->y *= race.size;
            part->offsetX *= race.size;
            part->offsetY *= race.size;
            part->altitude *= race.size;
        }
    }
    // The collision shape grows by size times physicsScale. For example, size 1.5 and physicsScale
    // 2 turn a 1.0 by 0.5 shape into 3.0 by 1.5.
    const double factor = static_cast<double>(race.size) * static_cast<double>(race.physicsScale);
    actor.setShapeSize(static_cast<float>(actor.shapeWidth * factor), static_cast<float>(actor.shapeHeight * factor));
}

// Rebuilds the inventory from the kept slots, adds any missing race default weapons, and then
// wields outside the editor.
void giveInventoryBack(World* world, Actor& actor, const KeptBot& kept) {
    actor.inventory.clear();
    std::vector<int32_t> wieldList;
    for (size_t j = 0; j < kept.inventory.size(); ++j) {
        const InventorySlot& slot = kept.inventory[j];
        // An unlinked slot is given back at its old index j, so slot positions survive the
        // rebuild. Wielding is queued only when ActorGiveItem returns a slot index of 0 or more.
        if (slot.linkedSlot < 0) {
            const int32_t given = ActorGiveItem(&actor, slot.itemTypeId, slot.count, static_cast<int32_t>(j), false,
                                                slot.noDrop != 0, -1, slot.amount, slot.value);
            if (given >= 0 && slot.wielded && slot.count >= 1) wieldList.push_back(given);
        } else {
            // A linked slot gets no item. The inventory is only grown to reach index j, and the
            // link is copied.
            actor.ensureInventorySize(static_cast<int32_t>(j));
            actor.inventory[j].linkedSlot = slot.linkedSlot;
        }
    }
    if (const Race* race = InfoHandler::getRace(actor.getRaceId(), true)) {
        for (int32_t weapon : race->defaultWeaponIds) {
            // A default weapon counts as present only in a noDrop slot holding at least one. A
            // droppable copy of it does not stop a fresh noDrop one from being given.
            bool carried = false;
            for (const InventorySlot& slot : actor.inventory)
                if (slot.itemTypeId == weapon && slot.count >= 1 && slot.noDrop) carried = true;
            if (carried) continue;
            const int32_t given = ActorGiveItem(&actor, weapon, 1, 0, false, true, -1, 1.0, 0.0);
            if (given >= 0) wieldList.push_back(given);
        }
    }
    // In the editor the items are given back but nothing is wielded, so editor bots keep the
    // armour and block values without their wielded items.
    if (world && world->editorFlag) return;
    // Each queued index is checked against the current inventory size before it is dereferenced.
    for (int32_t slot : wieldList)
        if (slot < actor.getInventorySize()) actor.wieldItem(&actor.inventory[static_cast<size_t>(slot)], true, false);
}

// Builds the bot from its race and then restores the kept state. The order matters in several
// places: variables come back before the inventory re-wields, and the side override comes after
// the kept relations.
void build(World* world, Actor& actor, const Race& race, int32_t raceId, bool discardFileScripts, KeptBot& kept) {
    // Node updates stay off until the end of build, which turns them on again before it refreshes
    // the body parts.
    actor.nodesEnabled = 0;
    // The kept joint records come back below. A race body that loads replaces the records
    // with its own; one that cannot be loaded would leave the old ones beside the copies,
    // doubling them at every rebuild, so they go first either way.
    while (!actor.joints.empty()) actor.removeJoint(static_cast<int32_t>(actor.joints.size()) - 1);
    const std::string objectPath = "objects/" + race.objectName;
    // The .ob2 file is tried first; the .obj file is tried only when it fails to load.
    if (!ActorLoadFile(&actor, objectPath + ".ob2", true)) ActorLoadFile(&actor, objectPath + ".obj", true);

    actor.setName(kept.name);
    actor.setType(ActorBot);
    actor.setRaceId(raceId);
    actor.invulnerable = kept.invulnerable;
    actor.loopSounds = kept.loopSounds;
    actor.setConversationLog(kept.conversationLog);
    actor.setSelectedAmmoMap(kept.selectedAmmo);
    actor.setColorTint(kept.tintRed, kept.tintGreen, kept.tintBlue, kept.tintTime);
    // Each rebuild adds a random 0 to 0.02 to the altitude the loaded body has.
    actor.setAltitude(actor.altitude + randomFloat(0.0f, 0.02f));
    scaleBody(actor, race);

    actor.clearTextureReplacements();
    forEachPair(race, race.replaceGraphics, "replaceGraphics",
                [&](const std::string& from, const std::string& to) { actor.setTextureReplacement(from, to); });
    // Kept replacements are applied after the race's own, so on the same source texture the bot's
    // replacement wins.
    for (const auto& [from, to] : kept.textureReplacements) actor.setTextureReplacement(from, to);
    forEachPair(race, race.replaceModels, "replaceModels", [&](const std::string& slot, const std::string& model) {
        // A slot no part has is passed over (the id -1 would name the root).
        const int32_t partId = actor.findBodyPartIdBySlot(std::atoi(slot.c_str()));
        if (partId < 0) return;
        if (BodyPart* part = actor.findBodyPart(partId)) part->modelPath = model;
    });

    actor.aiAwake = kept.aiAwake;
    actor.wakeBody();
    actor.setHidden(false);
    actor.keepBodyAwake();
    // Position and angle are restored only after the body file is loaded.
    actor.setPosition(kept.x, kept.y);
    actor.setAngleDegrees(kept.angleDegrees);
    // A negative race density keeps whatever density the loaded body has.
    if (race.density >= 0.0f) actor.setDensity(race.density);

    // Both animations are started, then their power is set, 0 for walk and 1 for stand, so the bot
    // starts out standing. Each power is set only for an index that is 0 or more and exists.
    actor.playAnimation(race.animationWalk, 0.0f, 0.0f, true, false, false, -1, false);
    actor.playAnimation(race.animationStand, 0.0f, 0.0f, true, false, false, -1, false);
    if (race.animationWalk >= 0 && actor.animationExists(race.animationWalk))
        actor.animations[static_cast<size_t>(race.animationWalk)].power = 0.0f;
    if (race.animationStand >= 0 && actor.animationExists(race.animationStand))
        actor.animations[static_cast<size_t>(race.animationStand)].power = 1.0f;

    // The dialogue stream was written by keep, so its read position is reset before it is read.
    kept.dialogue.resetReadPosition();
    unserializeDialogue(actor, kept.dialogue);
    actor.setLights(kept.lights);
    actor.setExecutedSingleActions(kept.executedSingleActions);
    actor.setAlpha(race.alpha);
    actor.storedId = kept.storedId;
    actor.setGraphicsEffect(kept.graphicsEffect);
    actor.setGroundElevation(kept.groundElevation);
    actor.resetElevationCache();
    actor.speedBoostFactor = kept.speedBoostFactor; // the timed speed factor and its seconds
    actor.speedBoostTime = kept.speedBoostTime;
    actor.started = kept.started;

    if (race.useInheritedGraphicsIfNotFound) actor.customTextures = 1;
    if (kept.hidden) actor.setHidden(true);
    if (race.preventRoll) actor.setFixedRotation(true);

    // Skills the previous race gave go; skills learned otherwise stay.
    actor.skills.clear();
    // Race skills are given with true and kept skills with false, matching the fromRace test
    // below. A learned skill the new race also grants is given a second time.
    for (const std::string& name : race.defaultSkills) GiveSkill(&actor, name, true);
    for (const ActorSkill& skill : kept.skills)
        if (!skill.fromRace) GiveSkill(&actor, skill.name, false);

    for (const std::string& tag : kept.tags) actor.addTag(tag);
    for (size_t i = 0; i < kept.sideRelations.size(); ++i)
        actor.setRelationToSide(static_cast<uint8_t>(i), true, kept.sideRelations[i]);

    while (!actor.linkedIds.empty()) actor.popLinkedId();
    for (int32_t link : kept.linkedIds) actor.linkedIds.push_back(link);
    for (const ActorJoint& joint : kept.joints) actor.addJointRecord(joint);

    // The race is looked up again from the id just set on the actor. A ghost race turns off all
    // four collision flags before the physics is recreated, so the new body takes them.
    if (const Race* current = InfoHandler::getRace(actor.getRaceId(), true); current && current->ghost) {
        actor.collideObjects = 0;
        actor.collideBots = 0;
        actor.collideTerrain = 0;
        actor.collidePlayer = 0;
    }
    // The physics body is recreated after the joint records, position, density and collision flags
    // are in place.
    ActorRecreatePhysics(&actor);

    // Without the flag the file's scripts stay and win on equal ids.
    if (discardFileScripts) actor.mapScripts.clear();
    // Kept scripts are read until the count runs out or a record fails to read. A kept script
    // whose id the actor already has is dropped.
    kept.mapScripts.resetReadPosition();
    for (int32_t i = 0; i < kept.mapScriptCount; ++i) {
        MapScript script;
        if (!unserializeMapScript(kept.mapScripts, script)) break;
        bool present = false;
        for (const MapScript& existing : actor.mapScripts)
            if (existing.id == script.id) present = true;
        if (!present) actor.mapScripts.push_back(std::move(script));
    }
    // This restores the wield-free armour and block values. giveInventoryBack runs afterwards and
    // adds the wielded items back on top.
    actor.setAllVariables(kept.variables);
    kept.waitingScripts.resetReadPosition();
    unserializeWaitingScripts(actor, kept.waitingScripts);

    actor.side = kept.side;
    // An override side replaces the kept side, and that side's relations overwrite those restored
    // from the kept relations.
    if (!race.overrideSide.empty()) {
        actor.side = InfoHandler::getSideIndex(race.overrideSide);
        if (const Side* side = InfoHandler::getSide(actor.side)) {
            for (size_t j = 0; j < side->relations.size() && j < 256; ++j)
                actor.setRelationToSide(static_cast<uint8_t>(j), true, side->relations[j]);
        }
    }

    giveInventoryBack(world, actor, kept);

    // Parts the bot had lost are removed from the new body as well and recorded as removed again,
    // so a later rebuild keeps them too.
    for (int32_t partId : kept.removedBodyParts) {
        actor.removeBodyPart(partId);
        actor.addRemovedBodyPart(partId);
    }
    // Nodes are enabled again before the body-part refresh and animation.
    actor.nodesEnabled = 1;
    actor_update_body_part(&actor, actor.rootBodyPart);
    actor.animateBodyParts(true);
}

} // namespace

// Turns an existing actor into a bot of the given race. A null actor or an unknown race id leaves
// the actor as it is.
void makeBot(World* world, Actor* actor, int32_t raceId, bool discardFileScripts) {
    if (!actor) return;
    actorprofile::Section section(kSectionMakeBot);
    // With no race defined at all there is nothing to build from: the actor stays as it is.
    const Race* race = InfoHandler::getRace(raceId, true);
    if (!race) return;
    // build reads a copy of the race record taken before keep runs, not the entry the lookup
    // returned.
    const Race raceCopy = *race;
    KeptBot kept;
    keep(*actor, kept);
    build(world, *actor, raceCopy, raceId, discardFileScripts, kept);
}

Actor* World::createBot(int32_t slot, int32_t raceId, double x, double y) {
    // A slot of 0 or more asks for that exact slot; a negative slot takes any free id.
    Actor* bot = slot >= 0 ? createActorInSlot(slot, ActorBot) : createActor(ActorBot, false);
    if (!bot) {
        // The table is full up to its ceiling (or the slot is out of range).
        getGameLog().writeText("createBot: no actor id left, no bot of race ").writeInt(raceId).writeText(" made\n");
        return nullptr;
    }
    bot->setPosition(static_cast<float>(x), static_cast<float>(y));
    // In the editor the scripts from the race file are discarded and only the kept ones stay.
    makeBot(this, bot, raceId, editorFlag != 0);
    // Health is set from the race after makeBot, over any value that makeBot restored.
    if (const Race* race = InfoHandler::getRace(raceId, true)) bot->setVariable(VarHealth, race->defaultHealth);
    bot->syncFromBody();
    bot->updateTransform(true);
    bot->animateBodyParts(true);
    if (LayeringSceneNode* node = bot->getRootNode()) node->updateTransforms();
    return bot;
}

// Creates a ground item at a random angle from 0 to 360 degrees and at the fixed item altitude,
// then builds its look through setupItemActor.
Actor* World::createItemOnGround(int32_t itemTypeId, int32_t count, double amount, double x, double y, double value) {
    Actor* item = createActor(ActorItem, false);
    if (!item) {
        getGameLog()
            .writeText("createItemOnGround: no actor id left, no item of type ")
            .writeInt(itemTypeId)
            .writeText(" made\n");
        return nullptr;
    }
    item->itemTypeId = itemTypeId;
    item->setAngleDegrees(static_cast<float>(randomDouble(0.0, 360.0)));
    item->itemAmount = amount;
    item->itemValue = value;
    item->itemCount = count;
    item->setAltitude(kItemAltitude);
    item->setPosition(static_cast<float>(x), static_cast<float>(y));
    setupItemActor(item);
    return item;
}

// Outside the editor, an item type with a random category is first resolved to a concrete type.
// The item then gets either the type's object file or one flat picture per copy, plus glow,
// particles and a name.
void World::setupItemActor(Actor* item) {
    if (!item) return;
    const bool inEditor = editorFlag != 0;
    if (!inEditor) {
        const ItemType* itemType = InfoHandler::getItemType(item->itemTypeId);
        if (itemType && !itemType->randomItemFromCategory.empty()) {
            InventorySlot entry;
            entry.itemTypeId = item->itemTypeId;
            entry.count = item->itemCount;
            entry.amount = static_cast<float>(item->itemAmount);
            ScriptResolveRandomItem(entry, false);
            item->itemTypeId = entry.itemTypeId;
            item->itemCount = entry.count;
            item->itemAmount = entry.count;
        }
    }
    const ItemType* found = InfoHandler::getItemType(item->itemTypeId);
    // An unknown type id is reported at most once per world, and only when ownModRuleApplies. The
    // item is marked for removal in every case.
    if (!found) {
        const int32_t missingId = item->itemTypeId;
        if (InfoHandler::ownModRuleApplies() &&
            std::find(reportedMissingItemTypes.begin(), reportedMissingItemTypes.end(), missingId) ==
                reportedMissingItemTypes.end()) {
            reportedMissingItemTypes.push_back(missingId);
            view_showerror("Found item with item type " + intToString(missingId) +
                           ", but there is no such item type. Item was deleted on load. If you didn't want this to "
                           "happen, restore the item id in items.ini, and don't save the map now.");
        }
        item->markForRemoval();
        return;
    }
    const ItemType itemType = *found;
    // Outside the editor, editor-only items get no look, but their ground script can still run
    // below.
    const bool editorOnlyHidden = !inEditor && itemType.onlyInEditor;
    if (!editorOnlyHidden) {
        // For example, a count of 10 gives 10 copies scattered within plus or minus 10^0.25 x
        // 0.25, about 0.445. A count of 1 gives plus or minus 0.25. A count of 0 or less gives no
        // copies and no spread. halfTurn uses integer division, so 45 becomes 22.
        const int32_t copies = std::min(item->itemCount, kMaxGroundCopies);
        const float spread = std::sqrt(std::sqrt(static_cast<float>(std::max(copies, 0)))) * 0.25f;
        const int32_t halfTurn = itemType.groupAngleDistribution / 2;
        if (!itemType.objectFile.empty()) {
            const float keptX = item->x, keptY = item->y, keptAngle = item->angle;
            const double keptAltitude = item->altitude;
            // The item's own values survive the look that the file brings.
            const int32_t keptTypeId = item->itemTypeId, keptCount = item->itemCount;
            const double keptAmount = item->itemAmount, keptValue = item->itemValue;
            // Loading the file overwrites the item's values, so position, angle, altitude and the
            // item fields are saved first and put back afterwards.
            std::string path = "objects\\" + itemType.objectFile;
            if (!endsWith(path, ".ob2")) path += ".ob2";
            ActorLoadFile(item, path, true);
            item->itemTypeId = keptTypeId;
            item->itemCount = keptCount;
            item->itemAmount = keptAmount;
            item->itemValue = keptValue;
            if (copies > 1) {
                const std::vector<BodyPart*> parts = item->collectBodyParts();
                // The loaded body is the first copy. Each further copy adds instances of every
                // collected part except the first, sharing one random offset and turn.
                for (int32_t k = 1; k < copies; ++k) {
                    const double dx = randomDouble(-spread, spread);
                    const double dy = randomDouble(-spread, spread);
                    const double turn = randomDouble(-halfTurn, halfTurn);
                    for (size_t p = 1; p < parts.size(); ++p)
                        item->addBodyPartInstance(parts[p], static_cast<float>(dx), static_cast<float>(dy),
                                                  static_cast<float>(turn));
                }
            }
            item->setType(ActorItem);
            item->setPositionClamped(keptX, keptY, true);
            item->setAngle(keptAngle);
            item->setAltitude(keptAltitude);
            actor_update_body_part(item, item->rootBodyPart);
        } else {
            // Only in the editor do editor-only items reach this branch, and they lie at angle 0.
            if (itemType.onlyInEditor) item->setAngleDegrees(0.0f);
            item->removeAllBodyParts();
            // pictureOnGround is used when set; otherwise the type's general picture is used.
            const std::string picture = itemType.pictureOnGround.empty() ? itemType.getPicture() : itemType.pictureOnGround;
            // The first picture sits at offset 0 with no turn, and later ones are scattered. Every
            // picture uses the same part id 3 with no parent.
            for (int32_t k = 0; k < copies; ++k) {
                double dx = 0.0, dy = 0.0, turn = 0.0;
                if (k > 0) {
                    dx = randomDouble(-spread, spread);
                    dy = randomDouble(-spread, spread);
                    turn = randomDouble(-halfTurn, halfTurn);
                }
                BodyPartRecord record;
                record.id = kGroundPictureId;
                record.parentId = -1;
                record.texturePath = "graphics/items/" + picture;
                record.extraValue = kGroundPictureExtraValue;
                record.size = itemType.size;
                record.x = static_cast<float>(dx);
                record.y = static_cast<float>(dy);
                record.angleZ = static_cast<float>(turn);
                record.offsetX = record.offsetY = 0.0f;
                if (BodyPart* part = actor_add_body_part(item, record)) {
                    part->castShadow = 1;
                    part->zWrite = 0;
                    part->altitude = kGroundPictureAltitude;
                }
            }
            actor_update_body_part(item, item->rootBodyPart);
        }
        item->setColorTint(itemType.glowR, itemType.glowG, itemType.glowB, 0.0f);
        if (!inEditor && !itemType.onlyInEditor && itemType.emitParticles && !itemType.impossibleToPick) {
            // Old particle effects on this item are stopped first, so setting up the same item
            // again does not stack emitters.
            stopParticleEffects("", item->id);
            addParticleEffect(itemType.groundParticleEffect, item->id, 0.0f, -1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        }
        item->setName(itemType.name);
        item->updateTransform(true);
        item->animateBodyParts(true);
    }
    if (!inEditor && !itemType.itemOnGroundScript.empty())
        feedScript(*item, itemType.itemOnGroundScript, 0, 1, 0.0f, 0.0f);
}

// Creates the named object at x, y: first from a group .ob2 file, otherwise as one legacy actor.
// It returns the ids made, and an empty list when nothing was made.
std::vector<int32_t> WorldCreateObject(World* world, const std::string& name, double x, double y, double raise,
                                       double rotation) {
    std::vector<int32_t> ids;
    if (!world || name.empty()) return ids;
    actorprofile::Section section(kSectionWorldCreateObject);
    std::string base = name;
    // A .obj suffix is removed first and then a .ob2 suffix, so "a.ob2.obj" becomes "a".
    if (endsWith(base, ".obj")) base.resize(base.size() - 4);
    if (endsWith(base, ".ob2")) base.resize(base.size() - 4);

    GroupFileOutcome outcome = GroupFileOutcome::Missing;
    ids = WorldCreateActorsFromFile(world, "objects/" + base + ".ob2", x, y, &outcome);
    // Start scripts run for every actor from the group file before any rotation is applied.
    for (int32_t id : ids)
        if (Actor* actor = world->getActor(id)) actor->runStartScripts();
    // A group file that was there but refused has been reported once already.
    if (outcome == GroupFileOutcome::Refused) return ids;

    if (ids.empty()) {
        // A legacy single-actor object.
        Actor* actor = world->createActor(ActorObject, false);
        if (!actor) {
            getGameLog().writeText("WorldCreateObject: no actor id left, " + base + " not made\n");
            return ids;
        }
        // The legacy path tries base.obj and then the bare base name. When both fail, the new
        // actor is removed and the error is reported.
        if (!ActorLoadFile(actor, "objects/" + base + ".obj", false) && !ActorLoadFile(actor, "objects/" + base, false)) {
            world->removeActor(actor);
            reportError("Could not create object: " + base, false);
            return ids;
        }
        WorldHandleLoadedActor(actor);
        actor->setPosition(static_cast<float>(x), static_cast<float>(y));
        actor->setAngle(static_cast<float>(randomDouble(0.0, kFullTurnSingle)));
        actor->runStartScripts();
        ids.push_back(actor->id);
    }

    // The raise goes with the turn: with no rotation the altitudes stay as they are, as
    // the placements in existing maps and scripts expect.
    if (rotation != 0.0) {
        // Group members are turned about the mean of their positions. For example, with the centre
        // at (0,0), a member at (1,0) and a rotation of pi/2: the distance is 1, theta is pi +
        // pi/2 + pi, and the member ends at (0,1).
        std::vector<Actor*> group;
        for (int32_t id : ids)
            if (Actor* actor = world->getActor(id)) group.push_back(actor);
        if (!group.empty()) {
            double centreX = 0.0, centreY = 0.0;
            for (const Actor* actor : group) {
                centreX += actor->x;
                centreY += actor->y;
            }
            const double share = 1.0 / static_cast<double>(group.size());
            centreX *= share;
            centreY *= share;
            for (Actor* actor : group) {
                actor->rotateJointAngles(static_cast<float>(rotation));
                actor->setAngle(static_cast<float>(actor->getAngle() + rotation));
                // Reattachment follows the angle change so that an attached actor takes up its
                // holder's new turn.
                actor->reattachToHolder();
                const double dx = actor->x - centreX;
                const double dy = actor->y - centreY;
                const double distance = std::sqrt(dx * dx + dy * dy);
                const double theta = std::atan2(centreY - actor->y, centreX - actor->x) + rotation + kPiSingle;
                actor->setPosition(static_cast<float>(centreX + distance * std::cos(theta)),
                                   static_cast<float>(centreY + distance * std::sin(theta)));
                actor->setAltitude(actor->altitude + raise);
            }
        }
    }
    return ids;
}
