// The byte-stream player file (versions 43 to 51) into its plain value. Each field read is
// checked; the first that does not fit fails the whole parse (RecordFieldReader), counts
// are checked against the bytes their entries need before a loop or a reserve, and the
// embedded actor, effect and script records go through their own decode steps.
#include "singleplayer/PlayerFile.h"

#include <cstring>

#include "actor/ActorRecord.h"
#include "actor/MapScriptRecord.h"
#include "actor/RecordCoding.h"
#include "engine/ByteStream.h"
#include "world/MapPaths.h"

namespace playerfile {

namespace playerfilereader {
namespace {

using actorrecord::RecordFieldReader;

// The fewest bytes an entry of each list takes.
constexpr uint32_t kAmmoPairBytes = 8;
// Each text takes at least 4 bytes, which is the smallest size of its stored length.
constexpr uint32_t kTextBytes = 4;
constexpr uint32_t kPoisonBytes = 12;
// That is 24 bytes: a 64-bit time and four texts.
constexpr uint32_t kStatusEffectBytes = 8 + 4 * kTextBytes;
// That is 13 bytes: a name, a 64-bit cooldown and the flags byte. Version 47 adds one byte for
// learned.
constexpr uint32_t kSkillBytes = kTextBytes + 8 + 1;
// That is 24 bytes: two texts and two doubles. Version 44 adds the silent byte.
constexpr uint32_t kMarkerBytes = 2 * kTextBytes + 16;
constexpr uint32_t kAreaBytes = kTextBytes + 1;
constexpr uint32_t kFollowerBytes = 4 + 3 + 1;  // key, the shortest record start, effect count
constexpr uint32_t kEffectBytes = 72;
// That is 28 bytes: two i32, a double, two bytes, a double and a 16-bit link.
constexpr uint32_t kSlotBytes = 4 + 4 + 8 + 1 + 1 + 8 + 2;
constexpr uint32_t kVariableBytes = 12;
constexpr uint32_t kQuestBytes = 2 * kTextBytes + 2;
constexpr uint32_t kFlagBytes = kTextBytes + 8;

// A count stored as i32: negative is damage.
uint32_t count32(RecordFieldReader& in) {
    // The count is read signed. A negative value fails the reader and yields 0, so no loop or
    // reserve ever sees it.
    const int32_t n = in.i32();
    if (n < 0) in.fail();
    return in.ok() ? uint32_t(n) : 0;
}

// The count is a u8, at most 255. The reserve runs only after fits, so a large count reserves
// nothing.
void readEffects(RecordFieldReader& in, uint32_t count, std::vector<ParticleEffectRecord>& effects) {
    if (!in.fits(count, kEffectBytes)) return;
    effects.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        ParticleEffectRecord effect;
        if (!readParticleEffect(in.stream(), effect)) in.fail();
        else effects.push_back(effect);
    }
}

// The follower's record is checked whole and kept as its bytes.
ReadResult readFollowers(RecordFieldReader& in, std::vector<StoredFollower>& followers) {
    const uint32_t count = count32(in);
    if (count > kMaxFollowers) in.fail();
    // A count over kMaxFollowers fails the reader above, and fits then returns Damaged.
    if (!in.fits(count, kFollowerBytes)) return ReadResult::Damaged;
    followers.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        StoredFollower follower;
        // The byte form always stores the key, and the key is read before the record.
        follower.key = in.i32();
        if (!in.ok()) break;
        ByteStream& stream = in.stream();
        const int32_t start = stream.readPosition();
        // checkActorRecord checks the whole record and moves the stream past it. A Newer record
        // makes the whole file Newer.
        const RecordReadResult record = checkActorRecord(stream);
        if (record == RecordReadResult::Newer) return ReadResult::Newer;
        if (record != RecordReadResult::Done) {
            in.fail();
            break;
        }
        // The record's bytes are kept exactly as stored, from the start position to where the
        // checker stopped.
        follower.record.assign(stream.data() + start, stream.data() + stream.readPosition());
        // The effect count follows each record.
        readEffects(in, in.u8(), follower.effects);
        followers.push_back(std::move(follower));
    }
    return in.ok() ? ReadResult::Done : ReadResult::Damaged;
}

// The minimap and level-up flags, the player's timers, stun and tint, the camera.
void readView(RecordFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    d.minimapVisible = in.u8();
    d.minimapRevealOn = in.u8();
    d.levelUpFlag = in.u8();
    d.idlePause = in.f32();
    d.timedValue = in.f32();
    d.timedValueCountdown = in.f32();
    // Stun and tint exist from version 46, the camera tilt from 48, and the four camera fields
    // from 50. Older files leave those fields at the preset.
    d.hasStunAndTint = v >= 46;
    if (d.hasStunAndTint) {
        d.stunTime = in.f32();
        d.tintTime = in.f32();
        d.tintRed = in.i32();
        d.tintGreen = in.i32();
        d.tintBlue = in.i32();
    }
    d.hasCameraTilt = v >= 48;
    if (d.hasCameraTilt) d.cameraTilt = in.f32();
    if (v >= 50) {
        d.cameraActorId = in.i32();
        d.cameraSpeed = in.f32();
        d.cameraSpeedUnlimited = in.i32();
        d.cameraHeightOverride = in.f32();
    }
}

// Selected ammunition, difficulty, zoom, travel, timed save, highlight, the executed single
// actions and the remembered weapons.
void readChoices(RecordFieldReader& in, PlayerFileData& d) {
    // Selected ammunition exists from version 45. hasSelectedAmmo tells the apply step whether to
    // replace the player's map.
    d.hasSelectedAmmo = d.version >= 45;
    if (d.hasSelectedAmmo) {
        const uint32_t n = count32(in);
        // Each pair is a weapon id and an ammunition index, 8 bytes.
        if (in.fits(n, kAmmoPairBytes)) {
            d.selectedAmmo.reserve(n);
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                const int32_t weapon = in.i32();
                const int32_t index = in.i32();
                d.selectedAmmo.emplace_back(weapon, index);
            }
        }
    }
    d.difficulty = in.i32();
    d.cameraZoom = in.f64();
    d.travelAllowed = in.u8();
    d.timedSaveTimer = in.f64();
    d.highlightToggled = in.u8();
    const uint32_t n = count32(in);
    // Each executed single action is a 4-byte id.
    if (in.fits(n, 4)) {
        d.executedSingleActions.reserve(n);
        for (uint32_t i = 0; i < n && in.ok(); ++i) d.executedSingleActions.push_back(in.i32());
    }
    d.rememberedMeleeWeapon = in.i32();
    d.rememberedRangedWeapon = in.i32();
}

// Queued skills, poison, status effects and skills.
void readConditions(RecordFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    // One count variable serves all four lists. Each u16 count is tested against its own entry
    // size.
    uint32_t n = in.u16();
    if (in.fits(n, kTextBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) d.queuedSkills.push_back(in.text(kTextBuffer));
    n = in.u16();
    if (in.fits(n, kPoisonBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredPoison p;
            p.sourceId = in.i32();
            p.damage = in.f32();
            p.secondsLeft = in.f32();
            d.poison.push_back(p);
        }
    n = in.u16();
    if (in.fits(n, kStatusEffectBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredStatusEffect e;
            e.timeLeft = in.f64();
            e.name = in.text(kTextBuffer);
            e.text = in.text(kTextBuffer);
            e.picture = in.text(kTextBuffer);
            e.furtherText = in.text(kTextBuffer);
            d.statusEffects.push_back(std::move(e));
        }
    n = in.u16();
    if (in.fits(n, kSkillBytes + (v >= 47 ? 1 : 0)))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredSkill s;
            s.name = in.text(kTextBuffer);
            s.cooldown = in.f64();
            s.flags = in.u8();
            // The learned byte exists from version 47. Earlier skills come back as learned.
            s.learned = v >= 47 ? in.u8() : 1;
            d.skills.push_back(std::move(s));
        }
}

// Map markers, opened areas, the caption, clock, play time, minimap zoom and unique items.
void readTravels(RecordFieldReader& in, PlayerFileData& d) {
    const uint8_t v = d.version;
    uint32_t n = in.u16();
    if (in.fits(n, kMarkerBytes + (v >= 44 ? 1 : 0)))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredMarker m;
            m.name = in.text(kTextBuffer);
            m.mapName = in.text(kTextBuffer);
            m.x = in.f64();
            m.y = in.f64();
            // The silent byte comes last in each marker, from version 44.
            m.silent = v >= 44 ? in.u8() : 0;
            d.markers.push_back(std::move(m));
        }
    n = in.u16();
    if (in.fits(n, kAreaBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredArea a;
            a.name = in.text(kTextBuffer);
            a.visited = in.u8();
            d.areas.push_back(std::move(a));
        }
    d.topCaption = in.text(kTextBuffer);
    d.clock = in.f64();
    d.playTime = in.f64();
    d.minimapZoom = in.f32();
    n = count32(in);
    // Each unique item is a 16-bit id.
    if (in.fits(n, 2)) {
        d.uniqueItems.reserve(n);
        for (uint32_t i = 0; i < n && in.ok(); ++i) d.uniqueItems.push_back(in.u16());
    }
}

// The name, talents, HUD anchor, inventory, effects and variables.
void readCharacter(RecordFieldReader& in, PlayerFileData& d) {
    d.playerName = in.text(kTextBuffer);
    uint32_t n = count32(in);
    if (in.fits(n, kTextBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) d.talents.push_back(in.text(kTextBuffer));
    d.hudAnchorX = in.f64();
    d.hudAnchorY = in.f64();
    n = count32(in);
    // Too many slots fails the reader, and readBody ends as Damaged.
    if (n > kMaxInventorySlots) in.fail();
    d.inventoryCount = int32_t(n);
    if (in.fits(n, kSlotBytes)) {
        d.inventory.reserve(n);
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredSlot s;
            // A slot's index is its place in the list. The apply step uses it as the target slot.
            s.index = int32_t(i);
            s.itemTypeId = in.i32();
            s.count = in.i32();
            s.amount = in.f64();
            s.wielded = in.u8();
            s.flags = in.u8();
            s.value = in.f64();
            // The link is read unsigned and reinterpreted as int16_t, so 0xFFFF becomes -1.
            s.linkedSlot = int16_t(in.u16());
            d.inventory.push_back(s);
        }
    }
    // The player's effects have a u8 count, written right after the inventory.
    readEffects(in, in.u8(), d.playerEffects);
    n = count32(in);
    if (in.fits(n, kVariableBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            const int32_t id = in.i32();
            const double value = in.f64();
            d.variables.emplace_back(id, value);
        }
}

// Quests, global flags, the player's map scripts and waiting scripts.
void readStory(RecordFieldReader& in, PlayerFileData& d) {
    uint32_t n = count32(in);
    if (in.fits(n, kQuestBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            StoredQuest q;
            q.name = in.text(kTextBuffer);
            q.state = in.text(kTextBuffer);
            q.completed = in.u8();
            q.active = in.u8();
            d.quests.push_back(std::move(q));
        }
    n = count32(in);
    if (in.fits(n, kFlagBytes))
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
            std::string name = in.text(kTextBuffer);
            const double value = in.f64();
            d.globalFlags.emplace_back(std::move(name), value);
        }
    // Map scripts exist from version 51, with an 8-bit count, so at most 255.
    d.hasMapScripts = d.version >= 51;
    if (d.hasMapScripts) {
        n = in.u8();
        if (in.fits(n, actorrecord::kMinMapScriptBytes))
            for (uint32_t i = 0; i < n && in.ok(); ++i) {
                MapScript script;
                actorrecord::decodeMapScript(in, script);
                d.mapScripts.push_back(std::move(script));
            }
    }
    // Waiting scripts are stored in every byte version. They are decoded only on a sound stream,
    // with the player's actor id as their owner.
    if (in.ok()) actorrecord::decodeWaitingScripts(in, kPlayerActorId, d.waitingScripts);
}

// Everything after the header, section by section (the writer's sections).
ReadResult readBody(RecordFieldReader& in, PlayerFileData& d) {
    readView(in, d);
    readChoices(in, d);
    // The stream is checked between sections, so a failure in an early section stops the read
    // before the later ones.
    if (!in.ok()) return ReadResult::Damaged;
    readConditions(in, d);
    readTravels(in, d);
    if (!in.ok()) return ReadResult::Damaged;
    // A Newer follower record passes through as Newer, and a Damaged one as Damaged.
    const ReadResult followers = readFollowers(in, d.followers);
    if (followers != ReadResult::Done) return followers;
    readCharacter(in, d);
    readStory(in, d);
    return in.ok() ? ReadResult::Done : ReadResult::Damaged;
}

}  // namespace
}  // namespace playerfilereader

// The file starts with a 4-byte length, copied in host byte order, and the payload follows. Bytes
// past that length are ignored.
bool splitPlayerFile(const std::vector<uint8_t>& file, const uint8_t*& payload, size_t& length) {
    if (file.size() < 4) return false;
    uint32_t stored = 0;
    std::memcpy(&stored, file.data(), 4);
    // Because the size is at least 4, subtracting 4 cannot wrap. Example: a 10-byte file with a
    // stored length of 6 gives a 6-byte payload, while a stored length of 7 is refused.
    if (stored > file.size() - 4) return false;
    payload = file.data() + 4;
    length = stored;
    return true;
}

ReadResult readCurrentPayload(const uint8_t* payload, size_t length, PlayerFileData& data) {
    using namespace playerfilereader;
    // An empty payload is refused by the first u8 read, because in.ok() is then false.
    if (length > size_t(INT32_MAX)) return ReadResult::Damaged;
    ByteStream stream;
    stream.initFromData(payload, int32_t(length));
    RecordFieldReader in(stream);
    PlayerFileData d;
    d.version = in.u8();
    // Versions below kOldestBytePlayerFile belong to the bit form and are damage here.
    if (!in.ok() || d.version < kOldestBytePlayerFile) return ReadResult::Damaged;
    if (d.version > kPlayerFileVersion) return ReadResult::Newer;
    d.actorRecordVersion = in.u16();
    d.mapFileVersion = in.u8();
    // The newer test is skipped on a short header. That header then fails as Damaged at the check
    // below.
    if (in.ok() && (d.actorRecordVersion > kWrittenActorRecordVersion || d.mapFileVersion > kWrittenMapFileVersion))
        return ReadResult::Newer;
    d.description = in.text(kTextBuffer);
    d.mapName = in.text(kTextBuffer);
    d.x = in.f64();
    d.y = in.f64();
    std::string path;
    // The map name must map to a path under maps/, as in the old form's read.
    if (!in.ok() || !mapNameToPath("maps/", d.mapName, path)) return ReadResult::Damaged;
    const ReadResult result = readBody(in, d);
    // The caller's data changes only when the whole body read as Done.
    if (result == ReadResult::Done) data = std::move(d);
    return result;
}

ReadResult readPlayerFilePayload(const uint8_t* payload, size_t length, PlayerFileData& data) {
    if (length == 0) return ReadResult::Damaged;
    // The first byte is the version, and it picks the form: below kOldestBytePlayerFile means the
    // bit reader, anything else the byte reader.
    if (payload[0] < kOldestBytePlayerFile) return readOldPayload(payload, length, data);
    return readCurrentPayload(payload, length, data);
}

}  // namespace playerfile
