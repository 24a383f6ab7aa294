// The bit-stream player file (versions 1 to 42) into the same plain value as the current
// form. Fields are read strictly in order, each only from the version that introduced it;
// a field a version lacks keeps the value's preset (or its `has...` flag stays clear so
// that the apply step leaves the target alone). A stream that runs out, a count beyond the
// bits left or a refused text or record is damage.
#include "singleplayer/PlayerFile.h"

#include "actor/Actor.h"
#include "actor/OldActorRecord.h"
#include "actor/OldSubRecords.h"
#include "actor/RecordCoding.h"
#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "world/MapPaths.h"

namespace playerfile {

namespace playerfileoldreader {
namespace {

using oldrecord::OldFieldReader;

// The fewest bits of an entry of each list (a text is at least its packed count).
constexpr uint32_t kTextBits = oldrecord::kMinTextBits;
// The fewest bits one old particle effect takes: 32 + 32 + 384 + 32 + 64 + 32 = 576 bits, the same
// 72 bytes that kEffectBytes gives the byte form.
constexpr uint32_t kOldEffectBits = 32 + 32 + 6 * 64 + 32 + 64 + 32;

// The bits [start, start + count) of the payload as a stream of their own.
std::vector<uint8_t> copyBits(const uint8_t* payload, int64_t start, int64_t count) {
    // Rounds up to whole bytes, so a count of 0 gives an empty buffer and 9 gives two bytes.
    std::vector<uint8_t> out(size_t((count + 7) / 8), 0);
    for (int64_t j = 0; j < count; ++j) {
        const int64_t source = start + j;
        const int bit = (payload[source >> 3] >> (7 - (source & 7))) & 1;
        out[size_t(j >> 3)] |= uint8_t(bit << (7 - (j & 7)));
    }
    return out;
}

// The count comes from an 8-bit field at each caller, so at most 255 effects. A record that
// readParticleEffectBits refuses fails the reader, and the loop stops there.
void readOldEffects(OldFieldReader& in, uint32_t count, std::vector<ParticleEffectRecord>& effects) {
    // Checks that count entries of kOldEffectBits each still fit before any is read, so a huge
    // count cannot run the loop past the stream.
    if (!in.fits(count, kOldEffectBits)) return;
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        ParticleEffectRecord effect;
        if (!readParticleEffectBits(in.stream(), effect)) in.fail();
        else effects.push_back(effect);
    }
}

// Followers are checked with the old actor record checker and kept as a copy of their raw bits.
// oldRecordBits marks them as bit records, so the apply step decodes them with the old decoder.
ReadResult readOldFollowers(OldFieldReader& in, const uint8_t* payload, uint8_t v, PlayerFileData& d) {
    const uint32_t count = in.b32();
    // More followers than kMaxFollowers is damage. The fits check below then ends the read as
    // Damaged.
    if (count > kMaxFollowers) in.fail();
    // Each entry needs at least 8 bits, plus 32 for the key from version 39.
    if (!in.fits(count, (v >= 39 ? 32 : 0) + 8)) return ReadResult::Damaged;
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        StoredFollower follower;
        // Files before version 39 stored no key. hasKey stays clear, so the apply step gives such
        // a follower a fresh id instead of a reserved one.
        follower.hasKey = v >= 39;
        if (follower.hasKey) follower.key = in.i32();
        if (!in.ok()) break;
        BitStream& stream = in.stream();
        // The stream was started on payload itself, so this bit offset is also the record's offset
        // in payload, which copyBits relies on.
        const int64_t start = stream.readOffset();
        const RecordReadResult record = checkOldActorRecord(stream);
        // A record from a newer actor format makes the whole file Newer, and nothing is assigned
        // to the caller's data.
        if (record == RecordReadResult::Newer) return ReadResult::Newer;
        if (record != RecordReadResult::Done) {
            in.fail();
            break;
        }
        // The record length is what the checker consumed, measured between the two offsets.
        follower.oldRecordBits = int32_t(stream.readOffset() - start);
        follower.record = copyBits(payload, start, follower.oldRecordBits);
        // Effects bound to a follower exist only from version 37. The 8-bit count is read here,
        // between the record and the next follower.
        if (v >= 37) readOldEffects(in, in.b8(), follower.effects);
        d.followers.push_back(std::move(follower));
    }
    return in.ok() ? ReadResult::Done : ReadResult::Damaged;
}

// The minimap and level-up flags and the player's timers.
void readOldView(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    // Each flag below is read only from its version. Older files leave the preset in place.
    if (v >= 26) d.minimapVisible = in.bit();
    if (v >= 32) d.minimapRevealOn = in.bit();
    if (v >= 36) d.levelUpFlag = in.bit();
    // hasTimers tells the apply step whether the three timers below are real values.
    d.hasTimers = v >= 38;
    if (d.hasTimers) {
        d.idlePause = in.f32();
        d.timedValue = in.f32();
        d.timedValueCountdown = in.f32();
    }
}

// Difficulty, zoom, travel, timed save, highlight, the executed single actions and the
// remembered weapons.
void readOldChoices(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    if (v >= 14) d.difficulty = in.i32();
    if (v >= 16) d.cameraZoom = in.f64();
    if (v >= 20) d.travelAllowed = in.bit();
    if (v >= 28) d.timedSaveTimer = in.f64();
    if (v >= 34) d.highlightToggled = in.bit();
    // The executed single actions come after the version 34 highlight flag and before the version
    // 27 weapons. The file order follows the sections, not the version that added each field.
    d.hasExecutedSingleActions = v >= 42;
    if (d.hasExecutedSingleActions) {
        const uint32_t n = in.b32();
        // Each entry is a 32-bit id. A count with more entries than bits left reads nothing.
        if (in.fits(n, 32))
            for (uint32_t i = 0; i < n && in.ok(); ++i) d.executedSingleActions.push_back(in.i32());
    }
    // A 64-bit field that only versions 22 and 23 stored is read and dropped, so that the weapons
    // after it are read from the right place.
    if (v == 22 || v == 23) in.b64();
    d.hasRememberedWeapons = v >= 27;
    if (d.hasRememberedWeapons) {
        d.rememberedMeleeWeapon = in.i32();
        d.rememberedRangedWeapon = in.i32();
    }
}

// Queued skills, poison, status effects and skills.
void readOldConditions(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    // Every list below is read in its file order, which is not version order: queued skills (31),
    // poison (29), status effects (30), then skills (17).
    d.hasQueuedSkills = v >= 31;
    if (d.hasQueuedSkills) {
        const uint32_t n = in.b16();
        if (in.fits(n, kTextBits))
            for (uint32_t i = 0; i < n && in.ok(); ++i) d.queuedSkills.push_back(in.text(kTextBuffer));
    }
    d.hasPoison = v >= 29;
    if (d.hasPoison) {
        const uint32_t n = in.b16();
        // A poison entry is an id and two floats, 96 bits.
        if (in.fits(n, 96))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                StoredPoison p;
                p.sourceId = in.i32();
                p.damage = in.f32();
                p.secondsLeft = in.f32();
                d.poison.push_back(p);
            }
    }
    // Status effects have no has flag. A file without them leaves the list empty, and applying an
    // empty list adds nothing.
    if (v >= 30) {
        const uint32_t n = in.b16();
        // One 64-bit time and four texts.
        if (in.fits(n, 64 + 4 * kTextBits))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                StoredStatusEffect e;
                e.timeLeft = in.f64();
                e.name = in.text(kTextBuffer);
                e.text = in.text(kTextBuffer);
                e.picture = in.text(kTextBuffer);
                e.furtherText = in.text(kTextBuffer);
                d.statusEffects.push_back(std::move(e));
            }
    }
    d.hasSkills = v >= 17;
    if (d.hasSkills) {
        const uint32_t n = in.b16();
        if (in.fits(n, kTextBits + 64))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                StoredSkill s;
                s.name = in.text(kTextBuffer);
                s.cooldown = in.f64();
                // Skill flags are one bit from version 40 and 0 before.
                s.flags = v >= 40 ? uint8_t(in.bit()) : 0;
                // Old files never stored whether a skill was learned, so each one comes back as
                // learned.
                s.learned = 1;
                d.skills.push_back(std::move(s));
            }
    }
}

// Map markers, opened areas, the caption, clock, play time, minimap zoom and unique items.
void readOldTravels(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    // Markers never stored the silent flag in the bit form, so it keeps the preset.
    if (v >= 19) {
        const uint32_t n = in.b16();
        if (in.fits(n, 2 * kTextBits + 128))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                StoredMarker m;
                m.name = in.text(kTextBuffer);
                m.mapName = in.text(kTextBuffer);
                m.x = in.f64();
                m.y = in.f64();
                d.markers.push_back(std::move(m));
            }
    }
    if (v >= 13) {
        const uint32_t n = in.b16();
        if (in.fits(n, kTextBits))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                StoredArea a;
                a.name = in.text(kTextBuffer);
                // The visited bit exists from version 21. Earlier areas come back as not visited.
                a.visited = v >= 21 ? uint8_t(in.bit()) : 0;
                d.areas.push_back(std::move(a));
            }
    }
    // The caption is stored in every version.
    d.topCaption = in.text(kTextBuffer);
    // hasClock and hasMinimapZoom let the apply step keep the world's clock and the session's zoom
    // when the file lacks them.
    d.hasClock = v >= 6;
    if (d.hasClock) d.clock = in.f64();
    if (v >= 15) d.playTime = in.f64();
    d.hasMinimapZoom = v >= 12;
    if (d.hasMinimapZoom) d.minimapZoom = in.f32();
    if (v >= 10) {
        const uint32_t n = in.b32();
        // Each unique item is a 16-bit id.
        if (in.fits(n, 16))
            for (uint32_t i = 0; i < n && in.ok(); ++i) d.uniqueItems.push_back(in.b16());
    }
}

// The inventory slots, with the fields each version stored.
void readOldInventory(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    const uint32_t n = in.b32();
    // Too many slots fails the reader, so readOld ends as Damaged. inventoryCount is still set
    // from n before that.
    if (n > kMaxInventorySlots) in.fail();
    d.inventoryCount = int32_t(n);
    // 128 bits is the smallest slot, the one version 1 and 2 files wrote. Later versions add bits
    // per slot.
    if (!in.fits(n, 32 + 32 + 64)) return;
    d.inventory.reserve(n);
    for (uint32_t i = 0; i < n && in.ok(); ++i) {
        StoredSlot s;
        // A slot's index is its place in the list. applySlot moves old positions to where those
        // slots lie today.
        s.index = int32_t(i);
        s.itemTypeId = in.i32();
        s.count = in.i32();
        s.amount = in.f64();
        // The wielded bit is from version 3, the flags and value are from 8, and the linked slot
        // is from 23.
        if (v >= 3) s.wielded = uint8_t(in.bit());
        if (v >= 8) {
            s.flags = uint8_t(in.bit());
            s.value = in.f64();
        }
        if (v >= 23) s.linkedSlot = in.i16();
        d.inventory.push_back(s);
    }
}

// The variables: by id from version 11, by name before.
void readOldVariables(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    // Files before version 4 stored no variables. hasVariables stays clear, and the apply step
    // keeps the player's own.
    d.hasVariables = v >= 4;
    if (v >= 11) {
        const uint32_t n = in.b32();
        if (in.fits(n, 96))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                const int32_t id = in.i32();
                const double value = in.f64();
                d.variables.emplace_back(id, value);
            }
    } else if (v >= 4) {
        const uint32_t n = in.b32();
        if (in.fits(n, kTextBits + 64))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                // Before version 11 a variable was stored by its name, and getVariableIdentifier
                // turns the name into the id the current form keeps.
                const std::string name = in.text(kTextBuffer);
                const double value = in.f64();
                // A name that failed to read is not looked up or added.
                if (in.ok()) d.variables.emplace_back(getVariableIdentifier(name), value);
            }
    }
}

// The name, talents, HUD anchor, inventory, effects and variables.
void readOldCharacter(OldFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    // Files before version 6 stored no name, so the apply step keeps the player's name.
    d.hasPlayerName = v >= 6;
    if (d.hasPlayerName) d.playerName = in.text(kTextBuffer);
    if (v >= 5) {
        const uint32_t n = in.b32();
        if (in.fits(n, kTextBits))
            for (uint32_t i = 0; i < n && in.ok(); ++i) d.talents.push_back(in.text(kTextBuffer));
    }
    d.hasHudAnchor = v >= 2;
    if (d.hasHudAnchor) {
        d.hudAnchorX = in.f64();
        d.hudAnchorY = in.f64();
    }
    // The inventory, the player's effects and the variables follow the HUD anchor in the file, in
    // this order.
    readOldInventory(in, d);
    if (v >= 37) readOldEffects(in, in.b8(), d.playerEffects);
    readOldVariables(in, d);
}

// Quests, global flags and the waiting scripts.
void readOldStory(OldFieldReader& in, PlayerFileData& d) {
    // Quests are stored in every version, so no version test guards them.
    const uint8_t v = d.version;
    {
        const uint32_t n = in.b32();
        // Each quest is two texts and two bits, completed then active.
        if (in.fits(n, 2 * kTextBits + 2))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                StoredQuest q;
                q.name = in.text(kTextBuffer);
                q.state = in.text(kTextBuffer);
                q.completed = uint8_t(in.bit());
                q.active = uint8_t(in.bit());
                d.quests.push_back(std::move(q));
            }
    }
    if (v >= 4) {
        const uint32_t n = in.b32();
        if (in.fits(n, kTextBits + 64))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                std::string name = in.text(kTextBuffer);
                const double value = in.f64();
                d.globalFlags.emplace_back(std::move(name), value);
            }
    }
    // Waiting scripts exist from version 25. They are decoded only on a sound stream, with the
    // player's actor id as their owner.
    d.hasWaitingScripts = v >= 25;
    if (d.hasWaitingScripts && in.ok()) oldrecord::decodeWaitingScriptsOld(in, kPlayerActorId, d.waitingScripts);
}

// Everything after the header, section by section (the current form's sections, each
// field only from the version that introduced it).
ReadResult readOld(OldFieldReader& in, const uint8_t* payload, PlayerFileData& d) {
    // The sections are read in file order, and this order cannot change. The stream is checked
    // before the followers so that no record is checked or copied from a stream that has already
    // failed.
    readOldView(in, d);
    readOldChoices(in, d);
    readOldConditions(in, d);
    readOldTravels(in, d);
    if (!in.ok()) return ReadResult::Damaged;
    // Followers exist from version 7. A Newer or Damaged follower result ends the read at once.
    if (d.version >= 7) {
        const ReadResult followers = readOldFollowers(in, payload, d.version, d);
        if (followers != ReadResult::Done) return followers;
    }
    readOldCharacter(in, d);
    readOldStory(in, d);
    // A failure in the last two sections is caught here, so a partly read file is never Done.
    return in.ok() ? ReadResult::Done : ReadResult::Damaged;
}

// Fields 1 to 7 of the old form.
void readOldHeader(OldFieldReader& in, PlayerFileData& d) {
    // The first byte is the version, the same byte readPlayerFilePayload dispatches on.
    d.version = in.b8();
    if (d.version >= 35) {
        d.actorRecordVersion = in.b16();
        d.mapFileVersion = in.b8();
    } else {
        // Before version 35 no sub-versions were stored. A zero can never count as newer than the
        // written formats.
        d.actorRecordVersion = 0;
        d.mapFileVersion = 0;
    }
    // Files before version 6 have no description, map or position. Those fields keep the preset,
    // and no map name is checked for them.
    if (d.version >= 6) {
        d.description = in.text(kTextBuffer);
        d.mapName = in.text(kTextBuffer);
        d.x = in.f64();
        d.y = in.f64();
    }
}

}  // namespace
}  // namespace playerfileoldreader

ReadResult readOldPayload(const uint8_t* payload, size_t length, PlayerFileData& data) {
    using namespace playerfileoldreader;
    // Capping the length at INT32_MAX / 8 bytes keeps every bit offset within an int32_t. An empty
    // payload is damage.
    if (length == 0 || length > size_t(INT32_MAX / 8)) return ReadResult::Damaged;
    BitStream stream;
    stream.initFromData(payload, int32_t(length));
    OldFieldReader in(stream);
    PlayerFileData d;
    // The bit form never stored these four groups. Clearing their flags keeps the apply step from
    // touching the camera tilt, stun and tint, ammunition or map scripts.
    d.hasCameraTilt = d.hasStunAndTint = d.hasSelectedAmmo = d.hasMapScripts = false;
    readOldHeader(in, d);
    // Version 0 and any version the byte form covers are damage here. readPlayerFilePayload sends
    // byte versions to readCurrentPayload.
    if (!in.ok() || d.version == 0 || d.version >= kOldestBytePlayerFile) return ReadResult::Damaged;
    if (d.actorRecordVersion > kWrittenActorRecordVersion || d.mapFileVersion > kWrittenMapFileVersion)
        return ReadResult::Newer;
    std::string path;
    // The map name must turn into a path under maps/. The path itself is not used, and a name that
    // is refused is damage.
    if (d.version >= 6 && !mapNameToPath("maps/", d.mapName, path)) return ReadResult::Damaged;
    const ReadResult result = readOld(in, payload, d);
    // The caller's data changes only when the whole file read as Done.
    if (result == ReadResult::Done) data = std::move(d);
    return result;
}

// Reads only the header, for either form, without parsing the body.
ReadResult readPlayerFileHeader(const uint8_t* payload, size_t length, PlayerFileHeader& header) {
    using namespace playerfileoldreader;
    if (length == 0) return ReadResult::Damaged;
    PlayerFileHeader h;
    h.version = payload[0];
    if (h.version == 0) return ReadResult::Damaged;
    if (h.version > kPlayerFileVersion) return ReadResult::Newer;
    // In the byte form, the version byte is skipped and the description is read and dropped.
    if (h.version >= kOldestBytePlayerFile) {
        if (length > size_t(INT32_MAX)) return ReadResult::Damaged;
        ByteStream stream;
        stream.initFromData(payload, int32_t(length));
        actorrecord::RecordFieldReader in(stream);
        in.u8();
        h.hasSubVersions = true;
        h.actorRecordVersion = in.u16();
        h.mapFileVersion = in.u8();
        // The newer test runs only if both sub-versions were read. A short header instead fails at
        // the check below as Damaged.
        if (in.ok() && (h.actorRecordVersion > kWrittenActorRecordVersion || h.mapFileVersion > kWrittenMapFileVersion))
            return ReadResult::Newer;
        in.text(kTextBuffer);
        h.hasMap = true;
        h.mapName = in.text(kTextBuffer);
        h.x = in.f64();
        h.y = in.f64();
        if (!in.ok()) return ReadResult::Damaged;
    } else {
        // The same length cap as readOldPayload, because offsets are in bits.
        if (length > size_t(INT32_MAX / 8)) return ReadResult::Damaged;
        BitStream stream;
        stream.initFromData(payload, int32_t(length));
        OldFieldReader in(stream);
        PlayerFileData d;
        readOldHeader(in, d);
        if (!in.ok()) return ReadResult::Damaged;
        // The header's sub-versions are only meaningful from version 35.
        h.hasSubVersions = d.version >= 35;
        h.actorRecordVersion = d.actorRecordVersion;
        h.mapFileVersion = d.mapFileVersion;
        if (d.actorRecordVersion > kWrittenActorRecordVersion || d.mapFileVersion > kWrittenMapFileVersion)
            return ReadResult::Newer;
        h.hasMap = d.version >= 6;
        h.mapName = d.mapName;
        h.x = d.x;
        h.y = d.y;
    }
    std::string path;
    // The same map name rule as the full read, so a header that passes here has a map the full
    // read also accepts.
    if (h.hasMap && !mapNameToPath("maps/", h.mapName, path)) return ReadResult::Damaged;
    header = std::move(h);
    return ReadResult::Done;
}

}  // namespace playerfile
