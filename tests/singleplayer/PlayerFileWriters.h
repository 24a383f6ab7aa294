/*
 * Builds player files byte by byte for the reader and session tests, independent of the game's
 * writer. versionedPayload and oldPayload emit the fields of one PlayerFileData in the exact order
 * a reader takes them in, with the later fields behind a test on v, so one value gives a shorter
 * payload for an older version. Each field keeps its place in the layout, and its gate only
 * decides whether it is there. OldExtras carries what the bit form holds but the value has no
 * place for. Neither writer adds the outer length; withLength puts it in front when a test needs a
 * whole file.
 */
#pragma once
// Test-side writers of "player.dat" in every version, made from the field tables and not
// from the game's writer: the byte form of versions 43 to 51 with each field only from its
// version, and the bit form of versions 1 to 42 on OldFormatWriter. A wrong version gate in
// a reader shows as a wrong value or a file that ends in the wrong place.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "actor/MapScriptRecord.h"
#include "engine/ByteStream.h"
#include "singleplayer/PlayerFile.h"
#include "support/OldActorRecordWriter.h"
#include "support/OldFormatWriter.h"

namespace playerfiletest {

using playerfile::PlayerFileData;

// The length goes into the first four bytes as a native-order uint32, the payload after it; with
// size 0 the payload pointer is never read, so an empty payload gives a four-byte file holding 0.
inline std::vector<uint8_t> withLength(const uint8_t* payload, size_t size) {
    std::vector<uint8_t> file(size + 4);
    const uint32_t length = uint32_t(size);
    std::memcpy(file.data(), &length, 4);
    if (size) std::memcpy(file.data() + 4, payload, size);
    return file;
}

// The byte form of `version` (43 to 51) of the value: the payload only.
inline std::vector<uint8_t> versionedPayload(const PlayerFileData& d, uint8_t v) {
    // Byte 0 is the version, bytes 1 and 2 the actor record version, byte 3 the map file version;
    // texts are a four-byte length and their bytes, so the description's length sits at byte 4,
    // offsets the damaged-file cases write to directly.
    ByteStream out;
    out.writeUInt8(v);
    out.writeUInt16(d.actorRecordVersion);
    out.writeUInt8(d.mapFileVersion);
    out.writeString(d.description);
    out.writeString(d.mapName);
    out.writeDouble(d.x);
    out.writeDouble(d.y);
    out.writeUInt8(d.minimapVisible);
    out.writeUInt8(d.minimapRevealOn);
    out.writeUInt8(d.levelUpFlag);
    out.writeFloat(d.idlePause);
    out.writeFloat(d.timedValue);
    out.writeFloat(d.timedValueCountdown);
    // These 20 bytes exist only from 46 on; a reader taking them from a version-45 file would
    // shift every later field by 20 bytes.
    if (v >= 46) {
        out.writeFloat(d.stunTime);
        out.writeFloat(d.tintTime);
        out.writeInt32(d.tintRed);
        out.writeInt32(d.tintGreen);
        out.writeInt32(d.tintBlue);
    }
    // Gates are not in version order: tilt from 48 and the camera fields from 50 come before the
    // ammo map from 45, since the gate only decides whether a field is present at its fixed place.
    if (v >= 48) out.writeFloat(d.cameraTilt);
    if (v >= 50) {
        out.writeInt32(d.cameraActorId);
        out.writeFloat(d.cameraSpeed);
        out.writeInt32(d.cameraSpeedUnlimited);
        out.writeFloat(d.cameraHeightOverride);
    }
    if (v >= 45) {
        out.writeInt32(int32_t(d.selectedAmmo.size()));
        for (auto& [weapon, index] : d.selectedAmmo) {
            out.writeInt32(weapon);
            out.writeInt32(index);
        }
    }
    out.writeInt32(d.difficulty);
    out.writeDouble(d.cameraZoom);
    out.writeUInt8(d.travelAllowed);
    out.writeDouble(d.timedSaveTimer);
    out.writeUInt8(d.highlightToggled);
    out.writeInt32(int32_t(d.executedSingleActions.size()));
    for (int32_t id : d.executedSingleActions) out.writeInt32(id);
    out.writeInt32(d.rememberedMeleeWeapon);
    out.writeInt32(d.rememberedRangedWeapon);
    // The counts of queued skills, poison, status effects, skills, markers and areas are 16 bits
    // wide, while the counts of variables, quests, flags and followers take 32 bits.
    out.writeUInt16(uint16_t(d.queuedSkills.size()));
    for (auto& s : d.queuedSkills) out.writeString(s);
    out.writeUInt16(uint16_t(d.poison.size()));
    for (auto& p : d.poison) {
        out.writeInt32(p.sourceId);
        out.writeFloat(p.damage);
        out.writeFloat(p.secondsLeft);
    }
    out.writeUInt16(uint16_t(d.statusEffects.size()));
    for (auto& e : d.statusEffects) {
        out.writeDouble(e.timeLeft);
        out.writeString(e.name);
        out.writeString(e.text);
        out.writeString(e.picture);
        out.writeString(e.furtherText);
    }
    out.writeUInt16(uint16_t(d.skills.size()));
    for (auto& s : d.skills) {
        out.writeString(s.name);
        out.writeDouble(s.cooldown);
        out.writeUInt8(s.flags);
        // The learned byte appears from 47; earlier versions leave the reader's preset of 1.
        if (v >= 47) out.writeUInt8(s.learned);
    }
    out.writeUInt16(uint16_t(d.markers.size()));
    for (auto& m : d.markers) {
        out.writeString(m.name);
        out.writeString(m.mapName);
        out.writeDouble(m.x);
        out.writeDouble(m.y);
        // Marker silence appears from 44; earlier versions read as 0.
        if (v >= 44) out.writeUInt8(m.silent);
    }
    out.writeUInt16(uint16_t(d.areas.size()));
    for (auto& a : d.areas) {
        out.writeString(a.name);
        out.writeUInt8(a.visited);
    }
    out.writeString(d.topCaption);
    out.writeDouble(d.clock);
    out.writeDouble(d.playTime);
    out.writeFloat(d.minimapZoom);
    out.writeInt32(int32_t(d.uniqueItems.size()));
    for (uint16_t id : d.uniqueItems) out.writeUInt16(id);
    // Each follower is its key, its record bytes as held in the value, then a one-byte effect
    // count; the reader test finds the record's first byte eight bytes after the follower count.
    out.writeInt32(int32_t(d.followers.size()));
    for (auto& f : d.followers) {
        out.writeInt32(f.key);
        out.write(int32_t(f.record.size()), f.record.data());
        out.writeUInt8(uint8_t(f.effects.size()));
        for (auto& e : f.effects) writeParticleEffect(out, e);
    }
    out.writeString(d.playerName);
    out.writeInt32(int32_t(d.talents.size()));
    for (auto& t : d.talents) out.writeString(t);
    out.writeDouble(d.hudAnchorX);
    out.writeDouble(d.hudAnchorY);
    out.writeInt32(int32_t(d.inventory.size()));
    for (auto& s : d.inventory) {
        out.writeInt32(s.itemTypeId);
        out.writeInt32(s.count);
        out.writeDouble(s.amount);
        out.writeUInt8(s.wielded);
        out.writeUInt8(s.flags);
        out.writeDouble(s.value);
        // A linkedSlot of -1 is written as 65535; the round-trip tests expect -1 back from the
        // reader.
        out.writeUInt16(uint16_t(s.linkedSlot));
    }
    out.writeUInt8(uint8_t(d.playerEffects.size()));
    for (auto& e : d.playerEffects) writeParticleEffect(out, e);
    out.writeInt32(int32_t(d.variables.size()));
    for (auto& [id, value] : d.variables) {
        out.writeInt32(id);
        out.writeDouble(value);
    }
    out.writeInt32(int32_t(d.quests.size()));
    for (auto& q : d.quests) {
        out.writeString(q.name);
        out.writeString(q.state);
        out.writeUInt8(q.completed);
        out.writeUInt8(q.active);
    }
    out.writeInt32(int32_t(d.globalFlags.size()));
    for (auto& [name, value] : d.globalFlags) {
        out.writeString(name);
        out.writeDouble(value);
    }
    // Map scripts, from 51, sit between the global flags and the waiting scripts, with a one-byte
    // count.
    if (v >= 51) {
        out.writeUInt8(uint8_t(d.mapScripts.size()));
        for (auto& s : d.mapScripts) SerializeMapScript(out, s);
    }
    // Waiting scripts end every byte version; the reader tests drop one byte after them and expect
    // damage.
    SerializeWaitingScripts(d.waitingScripts, playerfile::kPlayerActorId, out);
    // Only the bytes written are copied out.
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

// What an old file holds beyond the value's fields.
struct OldExtras {
    // Old follower records come only from here, since d.followers holds byte-form records;
    // d.followers gives just the key (from 39) and the effects (from 37) at the same index, and an
    // index it lacks gets key 0 and no effects.
    std::vector<testsupport::OldActor> followers;         // with the keys of d.followers
    std::vector<std::pair<std::string, double>> namedVariables;  // versions 4 to 10
    double droppedValue = 0.0;                             // versions 22 and 23
    std::vector<testsupport::OldWaitingScript> waitingScripts;
};

// The bit form of `version` (1 to 42) of the value: the payload only.
inline std::vector<uint8_t> oldPayload(const PlayerFileData& d, uint8_t v, const OldExtras& extra = {}) {
    testsupport::OldFormatWriter out;
    // After the version byte every field is gated on v except the caption, the inventory and the
    // quests, which all 42 versions hold.
    out.writeUInt8(v);
    // Sub-versions from 35 on; in a version-34 file a newer record version passes, since there is
    // nothing to check.
    if (v >= 35) {
        out.writeUInt16(d.actorRecordVersion);
        out.writeUInt8(d.mapFileVersion);
    }
    // Below 6 there is no description, map name, position, clock or player name.
    if (v >= 6) {
        out.writeText(d.description);
        out.writeText(d.mapName);
        out.writeDouble(d.x);
        out.writeDouble(d.y);
    }
    if (v >= 26) out.writeBit(d.minimapVisible);
    if (v >= 32) out.writeBit(d.minimapRevealOn);
    if (v >= 36) out.writeBit(d.levelUpFlag);
    if (v >= 38) {
        out.writeFloat(d.idlePause);
        out.writeFloat(d.timedValue);
        out.writeFloat(d.timedValueCountdown);
    }
    if (v >= 14) out.writeInt32(d.difficulty);
    if (v >= 16) out.writeDouble(d.cameraZoom);
    if (v >= 20) out.writeBit(d.travelAllowed);
    if (v >= 28) out.writeDouble(d.timedSaveTimer);
    if (v >= 34) out.writeBit(d.highlightToggled);
    if (v >= 42) {
        out.writeInt32(int32_t(d.executedSingleActions.size()));
        for (int32_t id : d.executedSingleActions) out.writeInt32(id);
    }
    // Only 22 and 23 carry this double, between the executed actions and the remembered weapons;
    // if a reader skipped it in the wrong versions, the caption check in the reader test would
    // fail.
    if (v == 22 || v == 23) out.writeDouble(extra.droppedValue);
    if (v >= 27) {
        out.writeInt32(d.rememberedMeleeWeapon);
        out.writeInt32(d.rememberedRangedWeapon);
    }
    if (v >= 31) {
        out.writeUInt16(uint16_t(d.queuedSkills.size()));
        for (auto& s : d.queuedSkills) out.writeText(s);
    }
    if (v >= 29) {
        out.writeUInt16(uint16_t(d.poison.size()));
        for (auto& p : d.poison) {
            out.writeInt32(p.sourceId);
            out.writeFloat(p.damage);
            out.writeFloat(p.secondsLeft);
        }
    }
    if (v >= 30) {
        out.writeUInt16(uint16_t(d.statusEffects.size()));
        for (auto& e : d.statusEffects) {
            out.writeDouble(e.timeLeft);
            out.writeText(e.name);
            out.writeText(e.text);
            out.writeText(e.picture);
            out.writeText(e.furtherText);
        }
    }
    if (v >= 17) {
        out.writeUInt16(uint16_t(d.skills.size()));
        for (auto& s : d.skills) {
            out.writeText(s.name);
            out.writeDouble(s.cooldown);
            // Flags shrink to one bit: the rich value's flags of 3 become 1, the value the
            // bit-version test expects from 40 on.
            if (v >= 40) out.writeBit(s.flags != 0);
        }
    }
    if (v >= 19) {
        out.writeUInt16(uint16_t(d.markers.size()));
        for (auto& m : d.markers) {
            out.writeText(m.name);
            out.writeText(m.mapName);
            out.writeDouble(m.x);
            out.writeDouble(m.y);
        }
    }
    if (v >= 13) {
        out.writeUInt16(uint16_t(d.areas.size()));
        for (auto& a : d.areas) {
            out.writeText(a.name);
            if (v >= 21) out.writeBit(a.visited);
        }
    }
    out.writeText(d.topCaption);
    if (v >= 6) out.writeDouble(d.clock);
    if (v >= 15) out.writeDouble(d.playTime);
    if (v >= 12) out.writeFloat(d.minimapZoom);
    if (v >= 10) {
        out.writeInt32(int32_t(d.uniqueItems.size()));
        for (uint16_t id : d.uniqueItems) out.writeUInt16(id);
    }
    if (v >= 7) {
        // The follower count comes from extra.followers, not from d.followers.
        out.writeInt32(int32_t(extra.followers.size()));
        for (size_t i = 0; i < extra.followers.size(); ++i) {
            if (v >= 39) out.writeInt32(i < d.followers.size() ? d.followers[i].key : 0);
            testsupport::writeOldActorRecord(out, extra.followers[i]);
            if (v >= 37) {
                const auto& effects = i < d.followers.size() ? d.followers[i].effects
                                                             : std::vector<ParticleEffectRecord>{};
                out.writeUInt8(uint8_t(effects.size()));
                for (auto& e : effects) {
                    out.writeInt32(e.slot);
                    out.writeInt32(e.particleTypeId);
                    // Effects are written field by field, in the order slot, type, three offsets,
                    // three velocities, actor id, lifetime, body part.
                    for (double value : {e.offsetX, e.offsetY, e.offsetZ, e.velocityX, e.velocityY, e.velocityZ})
                        out.writeDouble(value);
                    out.writeInt32(e.actorId);
                    out.writeDouble(e.lifetime);
                    out.writeInt32(e.bodyPart);
                }
            }
        }
    }
    if (v >= 6) out.writeText(d.playerName);
    if (v >= 5) {
        out.writeInt32(int32_t(d.talents.size()));
        for (auto& t : d.talents) out.writeText(t);
    }
    if (v >= 2) {
        out.writeDouble(d.hudAnchorX);
        out.writeDouble(d.hudAnchorY);
    }
    out.writeInt32(int32_t(d.inventory.size()));
    for (auto& s : d.inventory) {
        out.writeInt32(s.itemTypeId);
        out.writeInt32(s.count);
        out.writeDouble(s.amount);
        // Wielded from 3, flags as one bit with the value from 8, and the linked slot as a signed
        // 16-bit value from 23, so -1 stays -1 here.
        if (v >= 3) out.writeBit(s.wielded);
        if (v >= 8) {
            out.writeBit(s.flags != 0);
            out.writeDouble(s.value);
        }
        if (v >= 23) out.writeInt16(s.linkedSlot);
    }
    if (v >= 37) {
        out.writeUInt8(uint8_t(d.playerEffects.size()));
        for (auto& e : d.playerEffects) {
            out.writeInt32(e.slot);
            out.writeInt32(e.particleTypeId);
            for (double value : {e.offsetX, e.offsetY, e.offsetZ, e.velocityX, e.velocityY, e.velocityZ})
                out.writeDouble(value);
            out.writeInt32(e.actorId);
            out.writeDouble(e.lifetime);
            out.writeInt32(e.bodyPart);
        }
    }
    // From 11 variables are stored by numeric id; 4 to 10 store them by name, which the reader
    // turns into ids with getVariableIdentifier; below 4 there are none.
    if (v >= 11) {
        out.writeInt32(int32_t(d.variables.size()));
        for (auto& [id, value] : d.variables) {
            out.writeInt32(id);
            out.writeDouble(value);
        }
    } else if (v >= 4) {
        out.writeInt32(int32_t(extra.namedVariables.size()));
        for (auto& [name, value] : extra.namedVariables) {
            out.writeText(name);
            out.writeDouble(value);
        }
    }
    out.writeInt32(int32_t(d.quests.size()));
    for (auto& q : d.quests) {
        out.writeText(q.name);
        out.writeText(q.state);
        out.writeBit(q.completed);
        out.writeBit(q.active);
    }
    if (v >= 4) {
        out.writeInt32(int32_t(d.globalFlags.size()));
        for (auto& [name, value] : d.globalFlags) {
            out.writeText(name);
            out.writeDouble(value);
        }
    }
    // Waiting scripts from 25 come from extra, written in their old layout by
    // writeOldWaitingScripts.
    if (v >= 25) testsupport::writeOldWaitingScripts(out, extra.waitingScripts);
    // The payload only; withLength adds the outer length.
    return out.bytes();
}

}  // namespace playerfiletest
