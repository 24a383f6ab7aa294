// The current player file (version 51) from its plain value. Texts longer than the readers'
// buffer take are cut to 4998 bytes, lists whose count is stored in 8 or 16 bits keep at
// most 255 or 65535 entries, the inventory and the followers at most what a reader accepts;
// every cut is logged, so whatever is written reads back whole.
#include "singleplayer/PlayerFile.h"

#include <cstring>

#include "actor/MapScriptRecord.h"
#include "actor/RecordCoding.h"
#include "engine/ByteStream.h"

namespace playerfile {

namespace playerfilewriter {
namespace {

using actorrecord::storedCount;

void text(ByteStream& out, const std::string& value, const char* what) {
    actorrecord::writeLimitedText(out, value, kLongestText, what, kPlayerActorId, true);
}

void effects(ByteStream& out, const std::vector<ParticleEffectRecord>& list, const char* what) {
    const uint32_t n = storedCount(list.size(), 255, what, kPlayerActorId);
    out.writeUInt8(uint8_t(n));
    for (uint32_t i = 0; i < n; ++i) writeParticleEffect(out, list[i]);
}

uint32_t count16(ByteStream& out, size_t size, const char* what) {
    const uint32_t n = storedCount(size, 65535, what, kPlayerActorId);
    out.writeUInt16(uint16_t(n));
    return n;
}

uint32_t count32(ByteStream& out, size_t size, uint32_t limit, const char* what) {
    const uint32_t n = storedCount(size, limit, what, kPlayerActorId);
    out.writeInt32(int32_t(n));
    return n;
}

}  // namespace
}  // namespace playerfilewriter

namespace playerfilewriter {
namespace {

constexpr uint32_t kAny = uint32_t(INT32_MAX);

// Version, sub-versions, description, map name and position.
void writeHeader(const PlayerFileData& d, ByteStream& out) {
    out.writeUInt8(kPlayerFileVersion);
    out.writeUInt16(kWrittenActorRecordVersion);
    out.writeUInt8(kWrittenMapFileVersion);
    text(out, d.description, "player file description");
    text(out, d.mapName, "player file map name");
    out.writeDouble(d.x);
    out.writeDouble(d.y);
}

// The minimap and level-up flags, the player's timers, stun and tint, the camera.
void writeView(const PlayerFileData& d, ByteStream& out) {
    out.writeUInt8(d.minimapVisible);
    out.writeUInt8(d.minimapRevealOn);
    out.writeUInt8(d.levelUpFlag);
    out.writeFloat(d.idlePause);
    out.writeFloat(d.timedValue);
    out.writeFloat(d.timedValueCountdown);
    out.writeFloat(d.stunTime);
    out.writeFloat(d.tintTime);
    out.writeInt32(d.tintRed);
    out.writeInt32(d.tintGreen);
    out.writeInt32(d.tintBlue);
    out.writeFloat(d.cameraTilt);
    out.writeInt32(d.cameraActorId);
    out.writeFloat(d.cameraSpeed);
    out.writeInt32(d.cameraSpeedUnlimited);
    out.writeFloat(d.cameraHeightOverride);
}

// Selected ammunition, difficulty, zoom, travel, timed save, highlight, the executed single
// actions and the remembered weapons.
void writeChoices(const PlayerFileData& d, ByteStream& out) {
    uint32_t n = count32(out, d.selectedAmmo.size(), kAny, "selected ammunition");
    for (uint32_t i = 0; i < n; ++i) {
        out.writeInt32(d.selectedAmmo[i].first);
        out.writeInt32(d.selectedAmmo[i].second);
    }
    out.writeInt32(d.difficulty);
    out.writeDouble(d.cameraZoom);
    out.writeUInt8(d.travelAllowed);
    out.writeDouble(d.timedSaveTimer);
    out.writeUInt8(d.highlightToggled);
    n = count32(out, d.executedSingleActions.size(), kAny, "executed single actions");
    for (uint32_t i = 0; i < n; ++i) out.writeInt32(d.executedSingleActions[i]);
    out.writeInt32(d.rememberedMeleeWeapon);
    out.writeInt32(d.rememberedRangedWeapon);
}

// Queued skills, poison, status effects and skills.
void writeConditions(const PlayerFileData& d, ByteStream& out) {
    uint32_t n = count16(out, d.queuedSkills.size(), "queued skills");
    for (uint32_t i = 0; i < n; ++i) text(out, d.queuedSkills[i], "queued skill");
    n = count16(out, d.poison.size(), "poison entries");
    for (uint32_t i = 0; i < n; ++i) {
        out.writeInt32(d.poison[i].sourceId);
        out.writeFloat(d.poison[i].damage);
        out.writeFloat(d.poison[i].secondsLeft);
    }
    n = count16(out, d.statusEffects.size(), "status effects");
    for (uint32_t i = 0; i < n; ++i) {
        const StoredStatusEffect& e = d.statusEffects[i];
        out.writeDouble(e.timeLeft);
        text(out, e.name, "status effect name");
        text(out, e.text, "status effect text");
        text(out, e.picture, "status effect picture");
        text(out, e.furtherText, "status effect text");
    }
    n = count16(out, d.skills.size(), "skills");
    for (uint32_t i = 0; i < n; ++i) {
        text(out, d.skills[i].name, "skill name");
        out.writeDouble(d.skills[i].cooldown);
        out.writeUInt8(d.skills[i].flags);
        out.writeUInt8(d.skills[i].learned);
    }
}

// Map markers, opened areas, the caption, clock, play time, minimap zoom and unique items.
void writeTravels(const PlayerFileData& d, ByteStream& out) {
    uint32_t n = count16(out, d.markers.size(), "map markers");
    for (uint32_t i = 0; i < n; ++i) {
        const StoredMarker& m = d.markers[i];
        text(out, m.name, "map marker name");
        text(out, m.mapName, "map marker map");
        out.writeDouble(m.x);
        out.writeDouble(m.y);
        out.writeUInt8(m.silent);
    }
    n = count16(out, d.areas.size(), "opened areas");
    for (uint32_t i = 0; i < n; ++i) {
        text(out, d.areas[i].name, "opened area");
        out.writeUInt8(d.areas[i].visited);
    }
    text(out, d.topCaption, "top caption");
    out.writeDouble(d.clock);
    out.writeDouble(d.playTime);
    out.writeFloat(d.minimapZoom);
    n = count32(out, d.uniqueItems.size(), kAny, "unique items");
    for (uint32_t i = 0; i < n; ++i) out.writeUInt16(d.uniqueItems[i]);
}

// Followers read from an old file have no current record: they are left out.
void writeFollowers(const PlayerFileData& d, ByteStream& out) {
    std::vector<const StoredFollower*> followers;
    for (const StoredFollower& f : d.followers)
        if (f.oldRecordBits == 0) followers.push_back(&f);
    const uint32_t n = count32(out, followers.size(), kMaxFollowers, "followers");
    for (uint32_t i = 0; i < n; ++i) {
        out.writeInt32(followers[i]->key);
        out.write(int32_t(followers[i]->record.size()), followers[i]->record.data());
        effects(out, followers[i]->effects, "follower effects");
    }
}

// The name, talents, HUD anchor, inventory, effects and variables.
void writeCharacter(const PlayerFileData& d, ByteStream& out) {
    text(out, d.playerName, "player name");
    uint32_t n = count32(out, d.talents.size(), kAny, "talents");
    for (uint32_t i = 0; i < n; ++i) text(out, d.talents[i], "talent name");
    out.writeDouble(d.hudAnchorX);
    out.writeDouble(d.hudAnchorY);
    n = count32(out, d.inventory.size(), kMaxInventorySlots, "inventory slots");
    for (uint32_t i = 0; i < n; ++i) {
        const StoredSlot& s = d.inventory[i];
        out.writeInt32(s.itemTypeId);
        out.writeInt32(s.count);
        out.writeDouble(s.amount);
        out.writeUInt8(s.wielded);
        out.writeUInt8(s.flags);
        out.writeDouble(s.value);
        out.writeUInt16(uint16_t(s.linkedSlot));
    }
    effects(out, d.playerEffects, "player effects");
    n = count32(out, d.variables.size(), kAny, "variables");
    for (uint32_t i = 0; i < n; ++i) {
        out.writeInt32(d.variables[i].first);
        out.writeDouble(d.variables[i].second);
    }
}

// Quests, global flags, the player's map scripts and waiting scripts.
void writeStory(const PlayerFileData& d, ByteStream& out) {
    uint32_t n = count32(out, d.quests.size(), kAny, "quests");
    for (uint32_t i = 0; i < n; ++i) {
        const StoredQuest& q = d.quests[i];
        text(out, q.name, "quest name");
        text(out, q.state, "quest state");
        out.writeUInt8(q.completed);
        out.writeUInt8(q.active);
    }
    n = count32(out, d.globalFlags.size(), kAny, "global flags");
    for (uint32_t i = 0; i < n; ++i) {
        text(out, d.globalFlags[i].first, "global flag name");
        out.writeDouble(d.globalFlags[i].second);
    }
    n = storedCount(d.mapScripts.size(), 255, "player map scripts", kPlayerActorId);
    out.writeUInt8(uint8_t(n));
    for (uint32_t i = 0; i < n; ++i) SerializeMapScript(out, d.mapScripts[i], kPlayerActorId);
    SerializeWaitingScripts(d.waitingScripts, kPlayerActorId, out);
}

}  // namespace
}  // namespace playerfilewriter

// The sections in the file's order (the readers follow the same sections).
void writePlayerFilePayload(const PlayerFileData& d, ByteStream& out) {
    using namespace playerfilewriter;
    writeHeader(d, out);
    writeView(d, out);
    writeChoices(d, out);
    writeConditions(d, out);
    writeTravels(d, out);
    writeFollowers(d, out);
    writeCharacter(d, out);
    writeStory(d, out);
}

std::vector<uint8_t> playerFileBytes(const PlayerFileData& data) {
    ByteStream payload;
    writePlayerFilePayload(data, payload);
    std::vector<uint8_t> file(size_t(payload.bytesUsed()) + 4);
    const uint32_t length = uint32_t(payload.bytesUsed());
    std::memcpy(file.data(), &length, 4);
    if (length > 0) std::memcpy(file.data() + 4, payload.data(), length);
    return file;
}

}  // namespace playerfile
