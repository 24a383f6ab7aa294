// The player file and the running game: gathering the session, the world and the player
// character into a PlayerFileData (SavePlayerData) and applying a parsed one back onto a
// freshly started game (LoadPlayerData), and the talents' scripts that both run.
//
// Writing takes the talents' and the wielded items' effects off the player before the
// variables are read, so the stored variables are the player's own; the player is put back
// before SavePlayerData returns, whatever happened. Reading parses the whole file first: a
// damaged or newer file shows its message and applies nothing. Main thread only.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "actor/MapScriptRecord.h"
#include "actor/OldActorRecord.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Talent.h"
#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "platform/FolderHandle.h"
#include "platform/SafeWrite.h"
#include "platform/WholeFile.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/SinglePlayer.h"
#include "world/ParticleEffect.h"
#include "world/World.h"

namespace playerfilesession {
namespace {

using namespace playerfile;

constexpr int32_t kSectionSavePlayerData = 335;
constexpr int32_t kSectionSavePlayerDataFollowers = 336;
constexpr int32_t kSectionSavePlayerData1 = 340;  // ..349 for the stages 1 to 10
constexpr int32_t kSectionSavePlayerData12 = 351;

ParticleEffectRecord recordOf(const ParticleEffect& effect) {
    ParticleEffectRecord record;
    record.slot = effect.slot;
    record.particleTypeId = effect.particleTypeId;
    record.offsetX = effect.offsetX;
    record.offsetY = effect.offsetY;
    record.offsetZ = effect.offsetZ;
    record.velocityX = effect.velocityX;
    record.velocityY = effect.velocityY;
    record.velocityZ = effect.velocityZ;
    record.actorId = effect.actorId;
    record.lifetime = effect.lifetime;
    record.bodyPart = effect.bodyPart;
    return record;
}

std::vector<ParticleEffectRecord> effectsBoundTo(const World& world, int32_t actorId) {
    std::vector<ParticleEffectRecord> records;
    for (const auto& effect : world.particleEffects)
        if (effect && effect->actorId == actorId) records.push_back(recordOf(*effect));
    return records;
}

// Restarted in the first free slot, bound to the actor, as loaded effects always were.
void restartEffect(World& world, const ParticleEffectRecord& effect, int32_t actorId) {
    world.addParticleEffect(std::to_string(effect.particleTypeId), actorId, static_cast<float>(effect.lifetime),
                            effect.bodyPart, effect.offsetX, effect.offsetY, effect.offsetZ, effect.velocityX,
                            effect.velocityY, effect.velocityZ);
}

std::string describe(const SinglePlayer& session, Actor& player) {
    const double level = player.getVariable(getVariableIdentifier("experiencelevelinternal")) + 1.0;
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    const double minutes = std::trunc(session.getPlayTime() / 60.0);
    std::string text = player.getDisplayName(false) + " - Level " + std::to_string(int64_t(level)) + " - ";
    if (local)
        text += std::to_string(local->tm_year + 1900) + "/" + std::to_string(local->tm_mon + 1) + "/" +
                std::to_string(local->tm_mday);
    return text + " - " + std::to_string(int64_t(minutes)) + " min.";
}

// The slots whose wielded items count (wielded and not empty).
bool countsAsWielded(const InventorySlot& slot) { return slot.wielded && slot.count > 0; }

// ---- the session's saved fields ----
// Stored and live forms of the session's list entries.
StoredQuest stored(const SinglePlayer::QuestState& q) {
    return {q.name, q.state, uint8_t(q.completed ? 1 : 0), uint8_t(q.active ? 1 : 0)};
}
SinglePlayer::QuestState live(const StoredQuest& q) { return {q.name, q.state, q.completed != 0, q.active != 0}; }
StoredMarker stored(const SinglePlayer::MapMarker& m) { return {m.name, m.mapFileName, m.x, m.y, m.silent}; }
SinglePlayer::MapMarker live(const StoredMarker& m) { return {m.mapName, m.name, m.x, m.y, m.silent}; }
StoredArea stored(const SinglePlayer::OpenedArea& a) { return {a.name, a.visited}; }
SinglePlayer::OpenedArea live(const StoredArea& a) { return {a.name, a.visited}; }
template <typename T>
const T& stored(const T& value) { return value; }
template <typename T>
const T& live(const T& value) { return value; }

// The one list of the session's saved fields: each with the player file's field it is kept
// in, in the file's order. Gathering and applying both go through it; a new saved field is
// one line here.
template <typename Visit>
void visitSavedSessionFields(Visit& v) {
    v.gatherOnly(&SinglePlayer::mapName, &PlayerFileData::mapName);
    v.plain(&SinglePlayer::minimapVisible, &PlayerFileData::minimapVisible);
    v.plain(&SinglePlayer::minimapRevealOn, &PlayerFileData::minimapRevealOn);
    v.plain(&SinglePlayer::levelUpFlag, &PlayerFileData::levelUpFlag);
    v.cameraTilt(&SinglePlayer::cameraTilt, &PlayerFileData::cameraTilt);
    v.plain(&SinglePlayer::cameraActorId, &PlayerFileData::cameraActorId);
    v.plain(&SinglePlayer::cameraSpeed, &PlayerFileData::cameraSpeed);
    v.plain(&SinglePlayer::cameraSpeedUnlimited, &PlayerFileData::cameraSpeedUnlimited);
    v.plain(&SinglePlayer::cameraHeightOverride, &PlayerFileData::cameraHeightOverride);
    v.plain(&SinglePlayer::difficulty, &PlayerFileData::difficulty);
    v.plain(&SinglePlayer::cameraZoom, &PlayerFileData::cameraZoom);
    v.plain(&SinglePlayer::travelAllowed, &PlayerFileData::travelAllowed);
    v.plain(&SinglePlayer::timedSaveTimer, &PlayerFileData::timedSaveTimer);
    v.plain(&SinglePlayer::highlightToggled, &PlayerFileData::highlightToggled);
    v.ifStored(&SinglePlayer::rememberedMeleeWeapon, &PlayerFileData::rememberedMeleeWeapon,
               &PlayerFileData::hasRememberedWeapons);
    v.ifStored(&SinglePlayer::rememberedRangedWeapon, &PlayerFileData::rememberedRangedWeapon,
               &PlayerFileData::hasRememberedWeapons);
    v.statusEffects(&SinglePlayer::statusEffects, &PlayerFileData::statusEffects);
    v.appended(&SinglePlayer::mapMarkers, &PlayerFileData::markers);
    v.replaced(&SinglePlayer::openedAreas, &PlayerFileData::areas);
    v.plain(&SinglePlayer::topCaption, &PlayerFileData::topCaption);
    v.playTime(&SinglePlayer::playTimeStored, &PlayerFileData::playTime);
    v.ifStored(&SinglePlayer::minimapZoom, &PlayerFileData::minimapZoom, &PlayerFileData::hasMinimapZoom);
    v.plain(&SinglePlayer::uniqueItemsFound, &PlayerFileData::uniqueItems);
    v.appended(&SinglePlayer::talents, &PlayerFileData::talents);
    v.ifStored(&SinglePlayer::hudAnchorX, &PlayerFileData::hudAnchorX, &PlayerFileData::hasHudAnchor);
    v.ifStored(&SinglePlayer::hudAnchorY, &PlayerFileData::hudAnchorY, &PlayerFileData::hasHudAnchor);
    v.replaced(&SinglePlayer::globalFlags, &PlayerFileData::globalFlags);
    v.appended(&SinglePlayer::quests, &PlayerFileData::quests);
}

// The list read from the session into the file's value.
struct SessionGatherer {
    const SinglePlayer& s;
    PlayerFileData& d;
    template <typename C, typename S, typename F>
    void plain(S C::*field, F PlayerFileData::*stored) {
        d.*stored = s.*field;
    }
    template <typename C, typename S, typename F>
    void gatherOnly(S C::*field, F PlayerFileData::*stored) {
        plain(field, stored);
    }
    template <typename C, typename S, typename F>
    void ifStored(S C::*field, F PlayerFileData::*stored, bool PlayerFileData::*) {
        plain(field, stored);
    }
    void cameraTilt(float SinglePlayer::*field, float PlayerFileData::*stored) { plain(field, stored); }
    // The play time up to now.
    void playTime(double SinglePlayer::*, double PlayerFileData::*stored) { d.*stored = s.getPlayTime(); }
    template <typename C, typename S, typename F>
    void appended(S C::*field, F PlayerFileData::*stored) {
        for (const auto& entry : s.*field) (d.*stored).push_back(playerfilesession::stored(entry));
    }
    template <typename C, typename S, typename F>
    void replaced(S C::*field, F PlayerFileData::*stored) {
        appended(field, stored);
    }
    // A finished effect is not kept.
    void statusEffects(std::vector<SinglePlayer::StatusEffect> SinglePlayer::*field,
                       std::vector<StoredStatusEffect> PlayerFileData::*stored) {
        for (const auto& e : s.*field)
            if (!e.finished) (d.*stored).push_back({e.timeLeft, e.name, e.text, e.picture, e.furtherText});
    }
};

// The list applied from a parsed file onto the freshly started session.
struct SessionApplier {
    SinglePlayer& s;
    const PlayerFileData& d;
    template <typename C, typename S, typename F>
    void plain(S C::*field, F PlayerFileData::*stored) {
        s.*field = d.*stored;
    }
    // The start gave it already (the map being started).
    template <typename C, typename S, typename F>
    void gatherOnly(S C::*, F PlayerFileData::*) {}
    template <typename C, typename S, typename F>
    void ifStored(S C::*field, F PlayerFileData::*stored, bool PlayerFileData::*has) {
        if (d.*has) plain(field, stored);
    }
    // Byte files only; one that did not store the tilt gives the mod's default. The current
    // tilt starts at the chosen one.
    void cameraTilt(float SinglePlayer::*field, float PlayerFileData::*stored) {
        if (d.version < kOldestBytePlayerFile) return;
        s.*field = d.hasCameraTilt ? d.*stored : static_cast<float>(getModConfig().tiltDefault);
        s.cameraTiltCurrent = s.*field;
    }
    void playTime(double SinglePlayer::*field, double PlayerFileData::*stored) { plain(field, stored); }
    template <typename C, typename S, typename F>
    void appended(S C::*field, F PlayerFileData::*stored) {
        for (const auto& entry : d.*stored) (s.*field).insert((s.*field).end(), live(entry));
    }
    template <typename C, typename S, typename F>
    void replaced(S C::*field, F PlayerFileData::*stored) {
        (s.*field).clear();
        appended(field, stored);
    }
    // Through addStatusEffect, which finds each effect's icon.
    void statusEffects(std::vector<SinglePlayer::StatusEffect> SinglePlayer::*,
                       std::vector<StoredStatusEffect> PlayerFileData::*stored) {
        for (const StoredStatusEffect& e : d.*stored)
            s.addStatusEffect(e.name, e.text, e.picture, static_cast<float>(e.timeLeft), e.furtherText, false);
    }
};

// The player's own place, timers, looks and choices (everything of the player but the
// variables, which are read once talents and wielded items are off).
void gatherCharacter(Actor& player, World& world, PlayerFileData& d) {
    {
        ProfilerScope stage(kSectionSavePlayerData1);
        d.x = player.x;
        d.y = player.y;
        d.idlePause = player.aiBrain ? player.aiBrain->pause : 0.0f;
        d.timedValue = player.speedBoostFactor;
        d.timedValueCountdown = player.speedBoostTime;
        d.stunTime = player.getStunTime();
        d.tintTime = player.tintTime;
        d.tintRed = player.tintRed;
        d.tintGreen = player.tintGreen;
        d.tintBlue = player.tintBlue;
    }
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 1);
        for (const auto& [weapon, index] : player.getSelectedAmmoMap()) d.selectedAmmo.emplace_back(weapon, index);
        d.executedSingleActions = player.getExecutedSingleActions();
    }
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 2);
        if (player.aiBrain) d.queuedSkills = player.aiBrain->queuedSkills;
        for (const PoisonEntry& p : player.poisonEntries) d.poison.push_back({p.sourceId, p.damagePerSecond, p.secondsLeft});
    }
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 4);
        for (const ActorSkill& s : player.skills) d.skills.push_back({s.name, s.cooldown, s.fromRace, s.learned});
    }
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 5);
        d.clock = world.getClock();
    }
    d.playerName = player.name;
    d.inventoryCount = int32_t(player.inventory.size());
    for (size_t i = 0; i < player.inventory.size(); ++i) {
        const InventorySlot& s = player.inventory[i];
        d.inventory.push_back({int32_t(i), s.itemTypeId, s.count, s.amount, s.wielded, s.noDrop, s.value, s.linkedSlot});
    }
    d.playerEffects = effectsBoundTo(world, player.id);
    d.mapScripts = player.mapScripts;
    d.waitingScripts = player.waitingScripts;
}

// Every bot the player leads, as its actor record with its effects.
void gatherFollowers(const Actor& player, const World& world, PlayerFileData& d) {
    ProfilerScope stage(kSectionSavePlayerDataFollowers);
    for (const Actor* actor : world.actors) {
        if (!actor || actor->id == player.id || actor->type != ActorBot || !actor->aiBrain) continue;
        if (actor->aiBrain->leaderId != player.id) continue;
        StoredFollower follower;
        follower.key = actor->key;
        ByteStream record;
        actorSerialize(*actor, record);
        follower.record.assign(record.data(), record.data() + record.bytesUsed());
        follower.effects = effectsBoundTo(world, actor->id);
        d.followers.push_back(std::move(follower));
    }
}

// Everything but the variables, which are read once talents and wielded items are off.
void gatherState(SinglePlayer& session, Actor& player, World& world, PlayerFileData& d) {
    d.description = describe(session, player);
    SessionGatherer gatherer{session, d};
    visitSavedSessionFields(gatherer);
    gatherCharacter(player, world, d);
    gatherFollowers(player, world, d);
}

// The player's own variables: talents taken off, wielded items unwielded (their flags kept),
// the variables read, then everything put back as it was.
void gatherVariables(SinglePlayer& session, Actor& player, PlayerFileData& d) {
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 6);
        for (const std::string& talent : session.talents) session.removeTalent(talent);
    }
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 7);
        for (InventorySlot& slot : player.inventory)
            if (countsAsWielded(slot)) {
                player.unwieldItem(&slot, false);
                slot.wielded = 1;
            }
    }
    {
        ProfilerScope stage(kSectionSavePlayerData1 + 8);
        for (const auto& [id, value] : player.getAllVariables()) d.variables.emplace_back(id, double(value));
    }
    {
        ProfilerScope stage(kSectionSavePlayerData12);
        for (const std::string& talent : session.talents) session.applyTalent(talent);
        for (InventorySlot& slot : player.inventory)
            if (countsAsWielded(slot)) {
                slot.wielded = 0;
                player.wieldItem(&slot, false, false);
            }
    }
}

// A follower back in the world under its reserved id when that slot is free, else under a
// new id that becomes its reservation; the effects, the mirrored joints to the player and
// the leader follow.
void applyFollower(World& world, Actor& player, const StoredFollower& f) {
    Actor* actor = nullptr;
    const int32_t reserved = f.hasKey ? world.getReservedActorId(f.key) : 0;
    const bool inReservedSlot = reserved > 0 && !world.getActor(reserved);
    if (inReservedSlot) actor = world.createActorInSlot(reserved, 0);
    if (!actor) actor = world.createActor(0, false);
    if (!actor) {
        getGameLog().writeText("No free actor id for a follower; it stays behind\n");
        return;
    }
    bool applied = false;
    if (f.oldRecordBits > 0) {
        BitStream bits;
        bits.initFromData(f.record.data(), int32_t(f.record.size()));
        applied = unserializeOld(*actor, bits, true) == RecordReadResult::Done;
    } else {
        ByteStream bytes;
        bytes.initFromData(f.record.data(), int32_t(f.record.size()));
        applied = unserialize(*actor, bytes, true) == RecordReadResult::Done;
    }
    if (!applied) {  // cannot happen for a record that was checked; never keep a half actor
        world.removeActor(actor);
        return;
    }
    if (!inReservedSlot) world.setReservedActorId(f.hasKey ? f.key : actor->key, actor->id);
    for (const ParticleEffectRecord& effect : f.effects) restartEffect(world, effect, actor->id);
    for (const ActorJoint* joint : actor->joints) {
        if (!joint || joint->partnerId != 0) continue;
        ActorJoint* mirrored = new ActorJoint(*joint);
        mirrored->partnerId = uint16_t(actor->id);
        mirrored->builtByPartner = joint->builtByPartner ? 0 : 1;
        player.addJoint(mirrored);
    }
    WorldHandleLoadedActor(actor);
    if (actor->aiBrain) actor->aiBrain->setLeader(player.id);
}

// Slot i of the file into the player's inventory; old files move bag and quick slots to
// where they lie today.
void applySlot(Actor& player, const PlayerFileData& d, const StoredSlot& s) {
    int32_t target = s.index;
    if (d.version <= 17 && s.index >= 51) {
        for (size_t i = 0; i < player.inventory.size(); ++i)
            if (player.inventory[i].count <= 0) {
                target = int32_t(i);
                break;
            }
    }
    if (d.version <= 32 && s.index >= 101) target += 50;
    player.ensureInventorySize(target);
    InventorySlot& slot = player.inventory[size_t(target)];
    slot.itemTypeId = s.itemTypeId;
    slot.count = s.count;
    slot.amount = static_cast<float>(s.amount);
    slot.wielded = s.wielded;
    slot.noDrop = s.flags;
    slot.value = s.value;
    slot.slotIndex = target;
    slot.linkedSlot = s.linkedSlot;
    if (!InfoHandler::getItemType(s.itemTypeId)) slot.count = 0;
}

// The player's timers, stun and tint, ammunition, single actions, queued skills, poison
// and skills, each as far as the file stored it.
void applyConditions(Actor& player, const PlayerFileData& d) {
    if (d.hasTimers) {
        if (player.aiBrain) player.aiBrain->extendIdlePause(d.idlePause);
        player.setTimedValue(d.timedValue, d.timedValueCountdown);
    }
    if (d.hasStunAndTint) {
        player.setStunTime(d.stunTime, false);
        player.setColorTint(d.tintRed, d.tintGreen, d.tintBlue, d.tintTime);
    }
    if (d.hasSelectedAmmo) {
        std::unordered_map<int32_t, int32_t> ammo;
        for (const auto& [weapon, index] : d.selectedAmmo) ammo[weapon] = index;
        player.setSelectedAmmoMap(ammo);
    }
    if (d.hasExecutedSingleActions) player.setExecutedSingleActions(d.executedSingleActions);
    if (d.hasQueuedSkills && player.aiBrain) player.aiBrain->queuedSkills = d.queuedSkills;
    if (d.hasPoison) {
        player.poisonEntries.clear();
        for (const StoredPoison& p : d.poison) {
            PoisonEntry entry;
            entry.sourceId = p.sourceId;
            entry.damagePerSecond = p.damage;
            entry.secondsLeft = p.secondsLeft;
            player.poisonEntries.push_back(entry);
        }
    }
    if (d.hasSkills) {
        player.skills.clear();
        for (const StoredSkill& s : d.skills) {
            ActorSkill skill;
            skill.name = s.name;
            skill.cooldown = s.cooldown;
            skill.fromRace = s.flags;
            skill.learned = s.learned;
            skill.unavailable = 1;
            player.skills.push_back(skill);
        }
    }
}

// The name, inventory, effects, variables and scripts.
void applyCharacter(Actor& player, World& world, const PlayerFileData& d) {
    if (d.hasPlayerName) player.setName(d.playerName);
    // The N stored slots, no more: a spare slot here would come back in the next file and
    // grow the inventory by one at every map change.
    player.ensureInventorySize(d.inventoryCount - 1);
    for (const StoredSlot& slot : d.inventory) applySlot(player, d, slot);
    for (size_t i = 0; i < player.inventory.size(); ++i) player.inventory[i].slotIndex = int32_t(i);
    for (const ParticleEffectRecord& effect : d.playerEffects) restartEffect(world, effect, player.id);
    if (d.hasVariables) {
        player.setAllVariables({});
        for (const auto& [id, value] : d.variables) player.setVariable(id, value);
    }
    if (d.hasMapScripts)
        for (const MapScript& script : d.mapScripts) player.mapScripts.push_back(script);
    if (d.hasWaitingScripts) player.waitingScripts = d.waitingScripts;
}

// After the load: talents, wielded items (refusals shown) and the skills' conditions.
void finishLoadedPlayer(SinglePlayer& session, Actor& player) {
    for (const std::string& talent : session.talents) session.applyTalent(talent);
    for (InventorySlot& slot : player.inventory)
        if (countsAsWielded(slot)) {
            slot.wielded = 0;
            player.wieldItem(&slot, true, true);
        }
    for (ActorSkill& skill : player.skills) player.checkSkillConditions(skill);
    ActorRecreatePhysics(&player);
}

// The session's saved fields first (the difficulty decides the item types of the slots and
// the followers), then the player's sections, the followers and the after-load steps.
void apply(SinglePlayer& session, Actor& player, World& world, const PlayerFileData& d) {
    SessionApplier applier{session, d};
    visitSavedSessionFields(applier);
    applyConditions(player, d);
    if (d.hasClock) world.setClock(static_cast<float>(d.clock));
    getGameLog().writeText("Load followers.\n");
    for (const StoredFollower& follower : d.followers) applyFollower(world, player, follower);
    applyCharacter(player, world, d);
    finishLoadedPlayer(session, player);
    getGameLog().writeText("Finished loading player character.\n");
}

}  // namespace
}  // namespace playerfilesession

void SinglePlayer::applyTalent(const std::string& talentId) {
    const Talent* talent = InfoHandler::getTalent(talentId);
    Actor* player = getPlayer();
    if (talent && player) runScriptText(*player, talent->wieldScript, player);
}

void SinglePlayer::removeTalent(const std::string& talentId) {
    const Talent* talent = InfoHandler::getTalent(talentId);
    Actor* player = getPlayer();
    if (talent && player) runScriptText(*player, talent->unWieldScript, player);
}

bool gatherPlayerFile(SinglePlayer& session, playerfile::PlayerFileData& data) {
    using namespace playerfilesession;
    Actor* player = session.getPlayer();
    if (!player || !currentWorld) return false;
    PlayerFileData d;
    gatherState(session, *player, *currentWorld, d);
    gatherVariables(session, *player, d);
    data = std::move(d);
    return true;
}

bool playerDataBytes(SinglePlayer* session, std::vector<uint8_t>& file) {
    using namespace playerfilesession;
    ProfilerScope section(kSectionSavePlayerData);
    PlayerFileData data;
    if (!session || !gatherPlayerFile(*session, data)) return false;
    file = playerFileBytes(data);
    return true;
}

bool SavePlayerData(SinglePlayer* session, const std::string& fileName) {
    std::vector<uint8_t> file;
    if (!playerDataBytes(session, file)) return false;
    // Through the safe write: the old file stays whole until the new one is complete and
    // synced, and no temporary file is left behind on a failure.
    bool written = false;
    const bool replaced = platform::safeWriteFile(fileName, [&](platform::FileWriter& out) {
        written = out.write(file.data(), file.size());
        return written;
    });
    if (replaced) return true;
    const std::string temporary = fileName + ".tmp";
    if (written) getGameLog().writeText("Error (1) saving to " + temporary + "\n");
    else getGameLog().writeText("Error (2) saving to " + temporary + " " + std::strerror(errno) + "\n");
    return false;
}

void LoadPlayerData(SinglePlayer* session, const std::string& fileName) {
    using namespace playerfilesession;
    Actor* player = session ? session->getPlayer() : nullptr;
    if (!player || !currentWorld) return;
    // Read in its folder opened where it lies, never through a link at the folder's name or
    // at the file's: what a link names is none of this game's.
    const std::filesystem::path path(fileName);
    const std::string folderPath = path.has_parent_path() ? path.parent_path().string() : ".";
    platform::FolderHandle folder;
    std::vector<uint8_t> file;
    const platform::WholeFileRead read =
        folder.open(folderPath) ? platform::readWholeFileIn(folder, path.filename().string(), kMaxPlayerFileBytes, file,
                                                            platform::WholeFileLinks::NotFollowed)
                                : platform::WholeFileRead::NotOpened;
    if (read == platform::WholeFileRead::Linked) {
        getGameLog().writeText("The player file " + fileName +
                               " is a link: the game reads nothing of a saved game through a link in its folders, so "
                               "the character starts without it; the link stays as it is\n");
        return;
    }
    if (read == platform::WholeFileRead::NotOpened || read == platform::WholeFileRead::NotAFile) return;
    const uint8_t* payload = nullptr;
    size_t length = 0;
    PlayerFileData data;
    ReadResult result = ReadResult::Damaged;
    if (read == platform::WholeFileRead::Read && splitPlayerFile(file, payload, length))
        result = readPlayerFilePayload(payload, length, data);
    if (result != ReadResult::Done) {
        getGameLog().writeText("The player file " + fileName + " was not loaded\n");
        reportError(result == ReadResult::Newer ? kNewerMessage : kBrokenMessage, false);
        return;
    }
    apply(*session, *player, *currentWorld, data);
}
