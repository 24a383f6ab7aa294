// Object files: writing a group, loading the first actor into an existing one, creating
// the whole group in the world and re-binding its references to the new ids.
#include "actor/ObjectFile.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorJoint.h"
#include "actor/ActorRecord.h"
#include "actor/OldActorRecord.h"
#include "actor/ProfilerSection.h"
#include "content/ObjectCache.h"
#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/TextHelpers.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"
#include "script/ActorSelectorText.h"
#include "script/ScriptDefinitions.h"
#include "world/World.h"

namespace {

// Profiler section ids for the three entry points below.
constexpr int32_t kSectionActorLoadFile = 323;
constexpr int32_t kSectionWorldCreateActorsFromFile = 325;
constexpr int32_t kSectionHandleCopiedActors = 326;
// First byte of the byte-stream form. A file starting with any other byte is read as the old
// bit-stream form (createGroup), or as an old single record (an .ob2 in loadFirstRecord).
constexpr uint8_t kByteStreamFormMark = 27;
// Written on save; the loaders read this byte but never compare it.
constexpr uint8_t kFormVersion = 1;
// Placement of an entry (three f32) plus at least one byte of its record.
constexpr uint32_t kMinimumEntryBytes = 13;
// The group's actor count is a u16.
constexpr size_t kMaxGroupActors = 65535;
// Placement of an old entry: three 32-bit values.
constexpr int64_t kOldEntryPlacementBits = 96;

// The group member whose storedId is `oldId` (first in list order); null when none.
Actor* memberStoredAs(const std::vector<Actor*>& group, int32_t oldId) {
    // Linear scan per lookup, so rebinding costs grow with group size times the number of
    // references.
    for (Actor* actor : group)
        if (actor->storedId == oldId) return actor;
    return nullptr;
}

// Each actor-selector parameter holds a stored id. When a group member was stored under that id
// and now has a valid id, the text becomes the new id. Selectors naming no member keep their text
// unchanged.
void rebindScriptComponents(std::vector<ScriptComponent>& components, const std::vector<Actor*>& group,
                            bool conditions) {
    for (ScriptComponent& component : components)
        forEachActorSelector(component, conditions, [&](StoredScriptParameter& parameter) {
            const Actor* member = memberStoredAs(group, actorSelectorId(parameter.text));
            if (member && member->id >= 0) parameter.text = intToString(member->id);
        });
}

// Removes what a broken file made and reports it (a newer record was reported already).
void abandonGroup(World* world, std::vector<int32_t>& ids, const std::string& path, bool report) {
    // Removes each listed actor that still exists. It then empties `ids`, so the caller returns an
    // empty list.
    for (int32_t id : ids)
        if (Actor* actor = world->getActor(id)) world->removeActor(actor);
    ids.clear();
    if (report) reportError("Damaged object file: " + platform::pathToShownText(path), false);
}

// The table is full up to its ceiling: the group made so far goes, with a log line (the
// file itself is fine, so no box).
void abandonGroupWithoutId(World* world, std::vector<int32_t>& ids, const std::string& path) {
    // Reports through the game log only, since the file itself was readable.
    abandonGroup(world, ids, path, false);
    getGameLog().writeText("Object loader: no actor id left, " + path + " not made\n");
}

// Places a freshly read member of a group and finishes it.
void placeMember(Actor* actor, double x, double y, float dx, float dy, float angle) {
    // World position is the placement point plus the stored offset, clamped. Angle is set before
    // WorldHandleLoadedActor runs.
    actor->setPositionClamped(static_cast<float>(x + dx), static_cast<float>(y + dy), true);
    actor->setAngle(angle);
    WorldHandleLoadedActor(actor);
}

} // namespace

// Layout: mark, version, u16 count, then for each actor its offset from the group's centre (two
// f32), its angle (f32) and its record. The file is this content after a 4-byte length. An empty
// path or a failed write reports an error and returns false.
bool saveObjectFile(const std::string& path, const std::vector<Actor*>& actors) {
    if (actors.size() > kMaxGroupActors) {
        // The count is stored in 16 bits: a larger group would load only in part.
        reportError("Could not save object file: " + platform::pathToShownText(path) + " (a group holds at most " +
                        std::to_string(kMaxGroupActors) + " actors, this one " + std::to_string(actors.size()) + ")",
                    false);
        return false;
    }
    bool written = false;
    if (!path.empty()) {
        ByteStream content;
        content.writeUInt8(kByteStreamFormMark);
        content.writeUInt8(kFormVersion);
        content.writeUInt16(static_cast<uint16_t>(actors.size()));
        double centreX = 0.0;
        double centreY = 0.0;
        // Centre is the mean position: actors at (10,0) and (30,4) give (20,2) and offsets
        // (-10,-2) and (10,2). The guard avoids dividing by zero; an empty group writes count 0
        // and no entries.
        if (!actors.empty()) {
            for (const Actor* actor : actors) {
                centreX += actor->x;
                centreY += actor->y;
            }
            const double share = 1.0 / static_cast<double>(actors.size());
            centreX *= share;
            centreY *= share;
        }
        for (const Actor* actor : actors) {
            content.writeFloat(static_cast<float>(static_cast<double>(actor->x) - centreX));
            content.writeFloat(static_cast<float>(static_cast<double>(actor->y) - centreY));
            content.writeFloat(static_cast<float>(actor->getAngle()));
            actorSerialize(*actor, content);
        }
        const uint32_t length = static_cast<uint32_t>(content.bytesUsed());
        written = platform::safeWriteFile(path, [&](platform::FileWriter& file) {
            return file.write(&length, sizeof length) && file.write(content.data(), content.bytesUsed());
        });
    }
    if (!written) reportError("Could not save object file: " + platform::pathToShownText(path), false);
    return written;
}

namespace {

// objectFile is set even when loading then fails, and changed is set before the record is read.
bool loadFirstRecord(Actor* actor, const std::string& path, bool logMissing) {
    if (!actor) return false;
    actorprofile::Section section(kSectionActorLoadFile);
    actor->objectFile = path;
    if (path.empty()) return false;
    actor->changed = 1;

    PreloadedObjFile* file = getPreloadedObjFile(path, logMissing);
    if (!file) {
        if (logMissing) getGameLog().writeText("ERROR Load actor did not find file " + path + "\n");
        return false;
    }
    const int32_t length = static_cast<int32_t>(file->data.size());
    ByteStream in;
    in.initFromData(file->data.data(), length);

    const bool isOb2 = endsWith(path, ".ob2");
    bool loaded = false;
    // For an .ob2 in byte-stream form, the group header and the first entry's placement are read
    // and discarded, leaving the stream at the first actor record. A zero count is refused because
    // no record follows.
    if (isOb2) {
        uint8_t mark = 0;
        if (!in.readUInt8(mark)) return false;
        if (mark != kByteStreamFormMark) {
            loaded = unserializeOldFromMemory(*actor, file->data.data(), length, true) >= 0;
            if (loaded) actor->wieldPictureParts.clear();
            return loaded;
        }
        uint8_t formVersion = 0;
        uint16_t count = 0;
        float dx = 0.0f, dy = 0.0f, angle = 0.0f;
        if (!in.readUInt8(formVersion) || !in.readUInt16(count) || count == 0 || !in.readFloat(dx) ||
            !in.readFloat(dy) || !in.readFloat(angle))
            return false;
    }
    uint16_t version = 0;
    // The record version chooses the reader.
    if (!peekActorRecordVersion(in, version)) return false;
    if (version >= kOldestByteStreamActorRecord) {
        loaded = unserialize(*actor, in, true) == RecordReadResult::Done;
    } else if (isOb2) {
        // The byte-stream form never held records this old.
        getGameLog().writeText("ERROR Load actor found an old record in the new form of " + path + "\n");
        return false;
    } else {
        // Old records are parsed from the start of the whole file data, not from the stream
        // position.
        loaded = unserializeOldFromMemory(*actor, file->data.data(), length, false) >= 0;
    }
    // The body came from the file: wield pictures of before are gone with it.
    if (loaded) actor->wieldPictureParts.clear();
    return loaded;
}

// `result` goes from Missing to Refused once the file is found, and to Created only at the end.
// `ids` is the caller's vector, so members made before an exception can still be removed.
std::vector<int32_t> createGroup(World* world, const std::string& path, double x, double y, std::vector<int32_t>& ids,
                                 GroupFileOutcome& result) {
    result = GroupFileOutcome::Missing;
    if (!world || path.empty()) return ids;
    actorprofile::Section section(kSectionWorldCreateActorsFromFile);
    PreloadedObjFile* file = getPreloadedObjFile(path, true);
    if (!file) {
        getGameLog().writeText("Object loader: Could not load file " + path + "\n");
        return ids;
    }
    // Every early return below has said what went wrong (box or log line).
    result = GroupFileOutcome::Refused;
    const int32_t length = static_cast<int32_t>(file->data.size());
    if (length == 0) {
        abandonGroup(world, ids, path, true);
        return ids;
    }
    // The first byte chooses the form.
    if (file->data[0] == kByteStreamFormMark) {
        ByteStream in;
        in.initFromData(file->data.data(), length);
        uint8_t mark = 0, formVersion = 0;
        uint16_t count = 0;
        // canHold checks count × 13 bytes against the data before reserving, so an inflated count
        // fails at once.
        if (!in.readUInt8(mark) || !in.readUInt8(formVersion) || !in.readUInt16(count) ||
            !in.canHold(count, kMinimumEntryBytes)) {
            abandonGroup(world, ids, path, true);
            return ids;
        }
        ids.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            float dx = 0.0f, dy = 0.0f, angle = 0.0f;
            if (!in.readFloat(dx) || !in.readFloat(dy) || !in.readFloat(angle)) {
                abandonGroup(world, ids, path, true);
                return ids;
            }
            // A null actor means no id was left to hand out.
            Actor* actor = world->createActor(ActorObject, false);
            if (!actor) {
                abandonGroupWithoutId(world, ids, path);
                return ids;
            }
            // The id is recorded before the read, so abandonGroup also removes this actor when its
            // record fails.
            ids.push_back(actor->id);
            const RecordReadResult read = unserialize(*actor, in, false);
            if (read != RecordReadResult::Done) {
                // A Newer record was already reported, so no second damaged-file box is shown.
                abandonGroup(world, ids, path, read != RecordReadResult::Newer);
                return ids;
            }
            placeMember(actor, x, y, dx, dy, angle);
        }
    } else {
        BitStream in;
        in.initFromData(file->data.data(), length);
        uint8_t formVersion = 0;
        uint16_t count = 0;
        if (!in.readPacked(&formVersion, 8) || !in.readPacked(&count, 16) ||
            static_cast<int64_t>(count) * kOldEntryPlacementBits > in.bitsLeft()) {
            abandonGroup(world, ids, path, true);
            return ids;
        }
        ids.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            float dx = 0.0f, dy = 0.0f, angle = 0.0f;
            if (!in.readBits(&dx, 32) || !in.readBits(&dy, 32) || !in.readBits(&angle, 32)) {
                abandonGroup(world, ids, path, true);
                return ids;
            }
            Actor* actor = world->createActor(ActorObject, false);
            if (!actor) {
                abandonGroupWithoutId(world, ids, path);
                return ids;
            }
            ids.push_back(actor->id);
            const RecordReadResult read = unserializeOld(*actor, in, false);
            if (read != RecordReadResult::Done) {
                abandonGroup(world, ids, path, read != RecordReadResult::Newer);
                return ids;
            }
            placeMember(actor, x, y, dx, dy, angle);
        }
    }
    // References between members are rebound only after every member exists.
    WorldHandleJointsAndScriptsForCopiedActors(world, ids);
    result = GroupFileOutcome::Created;
    return ids;
}

}  // namespace

// A count or id that slipped past the readers' checks may still ask for more memory than
// there is: the file is then damaged like any other, never the end of the game.
bool ActorLoadFile(Actor* actor, const std::string& path, bool logMissing) {
    // Allocation failures while reading become a plain false with a log line.
    try {
        return loadFirstRecord(actor, path, logMissing);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    getGameLog().writeText("ERROR Load actor ran out of memory reading " + path + "\n");
    return false;
}

std::vector<int32_t> WorldCreateActorsFromFile(World* world, const std::string& path, double x, double y,
                                               GroupFileOutcome* outcome) {
    std::vector<int32_t> ids;
    GroupFileOutcome ignored = GroupFileOutcome::Missing;
    // `outcome` is optional; without it the result goes to a local that is ignored.
    GroupFileOutcome& result = outcome ? *outcome : ignored;
    try {
        return createGroup(world, path, x, y, ids, result);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    result = GroupFileOutcome::Refused;
    getGameLog().writeText("Object loader: ran out of memory reading " + path + "\n");
    // `ids` still holds the members created before the exception; they are removed here.
    abandonGroup(world, ids, path, true);
    return ids;
}

// Members are looked up by their new ids, and ids with no actor are skipped. Stored ids inside the
// members are then rewritten to the new ids of the members stored under them.
void WorldHandleJointsAndScriptsForCopiedActors(World* world, const std::vector<int32_t>& ids) {
    if (!world) return;
    actorprofile::Section section(kSectionHandleCopiedActors);
    std::vector<Actor*> group;
    for (int32_t id : ids)
        if (Actor* actor = world->getActor(id)) group.push_back(actor);

    // Link numbers: each distinct old number gets one fresh number above all in use.
    std::map<uint32_t, uint32_t> renumbered;
    // Each new number is one above the highest link in the whole world, recomputed each time. With
    // a world maximum of 7 and group links 3, 3, 5: 3 becomes 8 (both times), then 5 becomes 9.
    // Each distinct value scans every actor.
    for (Actor* actor : group) {
        for (int32_t& link : actor->linkedIds) {
            const uint32_t old = static_cast<uint32_t>(link);
            auto found = renumbered.find(old);
            if (found == renumbered.end()) {
                uint32_t highest = 0;
                for (const Actor* other : world->actors) {
                    if (!other) continue;
                    for (int32_t value : other->linkedIds) highest = std::max(highest, static_cast<uint32_t>(value));
                }
                found = renumbered.emplace(old, highest + 1).first;
            }
            link = static_cast<int32_t>(found->second);
        }
    }

    for (Actor* actor : group) {
        // A joint whose partner is not in the group is removed. The index advances only past kept
        // joints. Partner ids are narrowed to 16 bits.
        for (size_t j = 0; j < actor->joints.size();) {
            const Actor* partner = memberStoredAs(group, actor->joints[j]->partnerId);
            if (partner) {
                actor->joints[j]->partnerId = static_cast<uint16_t>(partner->id);
                ++j;
            } else {
                actor->removeJoint(static_cast<int32_t>(j));
            }
        }
    }
    // Physics is rebuilt after the joints point at their new partners.
    for (Actor* actor : group) ActorRecreatePhysics(actor);

    for (Actor* actor : group) {
        auto& attachments = actor->attachments;
        // Attachments to actors outside the group are erased, the others rebound.
        for (size_t j = 0; j < attachments.size();) {
            const Actor* held = memberStoredAs(group, attachments[j].actorId);
            if (held) {
                attachments[j].actorId = held->id;
                ++j;
            } else {
                attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }

    for (Actor* actor : group) {
        // Only items have their owner rebound, and only when the owner is a member; other owner
        // ids stay as stored.
        if (actor->type != ActorItem) continue;
        if (const Actor* owner = memberStoredAs(group, actor->ownerId)) actor->ownerId = owner->id;
    }

    // Condition groups rebind with the conditions flag set; actions and else-actions without it.
    for (Actor* actor : group) {
        for (MapScript& script : actor->mapScripts) {
            for (ScriptConditionGroup& conditions : script.conditionGroups)
                rebindScriptComponents(conditions.components, group, true);
            rebindScriptComponents(script.actions, group, false);
            rebindScriptComponents(script.elseActions, group, false);
        }
    }
}
