// The record's state and scripts: linked actors, altitude, visibility, lifetime, object
// file and names; then the variables (armour and block without wielded bonuses), the
// projectile range, the single actions done, loop sounds, tags, map scripts and waiting
// scripts.
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/MapScriptRecord.h"
#include "actor/RecordSections.h"
#include "actor/Weapons.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"

namespace actorrecord {

namespace {

// Objects, items and terrain carry their altitude in the state section, while lights get theirs
// from the kind block.
bool hasAltitude(int32_t type) {
    return type == ActorObject || type == ActorItem || type == ActorTerrain;
}

// The list is a count byte followed by that many texts, with fits bounding the count at 4 bytes
// per entry.
void decodeTextList(RecordFieldReader& in, std::vector<std::string>& list) {
    const uint8_t count = in.u8();
    if (!in.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && in.ok(); ++i) list.push_back(in.text(kRecordTextBuffer));
}

}  // namespace

// ---- state ----

void encodeState(const Actor& actor, ByteStream& out) {
    // Linked ids are stored as a count byte followed by 32-bit ids.
    const uint32_t linked = writeCount8(out, actor.linkedIds, "linked actors", actor.id);
    for (uint32_t i = 0; i < linked; ++i) out.writeInt32(actor.linkedIds[i]);
    if (hasAltitude(actor.type)) out.writeFloat(static_cast<float>(actor.altitude));
    out.writeUInt8(actor.visible);
    out.writeFloat(actor.lifetime);
    writeRecordText(out, actor.objectFile, "object file", actor);
    writeRecordText(out, actor.name, "name", actor);
    // Each pair value is stored as hundredths in 16 bits. For example, 2.5 becomes 250, and
    // applyState multiplies by 0.01 to get back 2.5.
    out.writeInt16(static_cast<int16_t>(truncateToInt32(actor.storedPairFirst * 100.0)));
    out.writeInt16(static_cast<int16_t>(truncateToInt32(actor.storedPairSecond * 100.0)));
}

void decodeState(RecordFieldReader& in, const RecordContext& c, StateValues& s) {
    const uint8_t linked = in.u8();
    if (!in.fits(linked, 4)) return;
    for (uint32_t i = 0; i < linked && in.ok(); ++i) s.linkedIds.push_back(in.i32());
    // This uses the same condition as the writer, keyed on the c.type that decodeKindBlocks set.
    if (hasAltitude(c.type)) s.altitude = in.f32();
    s.visible = in.u8();
    s.lifetime = in.f32();
    s.objectFile = in.text(kRecordTextBuffer);
    s.name = in.text(kRecordTextBuffer);
    s.storedPairFirst = in.i16();
    s.storedPairSecond = in.i16();
}

void applyState(Actor& actor, const RecordContext& c, const StateValues& s) {
    actor.linkedIds = s.linkedIds;
    if (hasAltitude(c.type)) {
        actor.altitude = s.altitude;
        // The elevation cache is reset after the altitude changes.
        actor.resetElevationCache();
    }
    actor.visible = s.visible;
    actor.lifetime = s.lifetime;
    actor.objectFile = s.objectFile;
    actor.name = s.name;
    actor.storedPairFirst = s.storedPairFirst * 0.01;
    actor.storedPairSecond = s.storedPairSecond * 0.01;
}

// ---- variables and scripts ----

void encodeVariables(const Actor& actor, ByteStream& out) {
    // Fixed variables that are not 0, by id, then the named ones; ids of fixed variables
    // left over in the map are not stored.
    const WieldFreeValues wieldFree = valuesWithoutWieldedItems(actor);
    std::vector<std::pair<int32_t, double>> variables;
    for (int32_t i = 0; i < kFixedVariableCount; ++i) {
        float value = actor.variables[i];
        // Armour and block are taken without the wielded items' bonuses, so the loader can add
        // those bonuses back exactly once.
        if (i == VarArmor) value = wieldFree.armor;
        if (i == VarBlock) value = wieldFree.block;
        // Zero-valued fixed variables are left out. applyVariablesAndScripts zeroes every fixed
        // variable first, so they load as 0.
        if (!isZero(value)) variables.emplace_back(i, value);
    }
    for (const auto& [variableId, value] : actor.variableMap)
        if (variableId < 0 || variableId >= kFixedVariableCount) variables.emplace_back(variableId, value);
    // Fixed and named variables share one count byte, and the loop writes the number that
    // writeCount8 returns.
    const uint32_t count = writeCount8(out, variables, "variables", actor.id);
    for (uint32_t i = 0; i < count; ++i) {
        out.writeInt32(variables[i].first);
        out.writeDouble(variables[i].second);
    }
    out.writeFloat(actor.projectileRange);
    // Executed single actions use a full 32-bit count.
    out.writeInt32(static_cast<int32_t>(actor.executedSingleActions.size()));
    for (int32_t actionId : actor.executedSingleActions) out.writeInt32(actionId);
}

void encodeSoundsAndTags(const Actor& actor, ByteStream& out) {
    const uint32_t sounds = writeCount8(out, actor.loopSounds, "loop sounds", actor.id);
    // Only each loop sound's name is stored.
    for (uint32_t i = 0; i < sounds; ++i) writeRecordText(out, actor.loopSounds[i].name, "loop sound", actor);
    const uint32_t tags = writeCount8(out, actor.tags, "tags", actor.id);
    for (uint32_t i = 0; i < tags; ++i) writeRecordText(out, actor.tags[i], "tag", actor);
}

void encodeScripts(const Actor& actor, ByteStream& out) {
    const uint32_t scripts = writeCount8(out, actor.mapScripts, "map scripts", actor.id);
    for (uint32_t i = 0; i < scripts; ++i) SerializeMapScript(out, actor.mapScripts[i], actor.id);
    SerializeWaitingScripts(actor, out);
}

void decodeVariablesAndScripts(RecordFieldReader& in, const RecordContext& c, ScriptValues& s) {
    const uint8_t variables = in.u8();
    // The bound is 12 bytes per variable: a 32-bit id and a double.
    if (!in.fits(variables, 12)) return;
    for (uint32_t i = 0; i < variables && in.ok(); ++i) {
        const int32_t variableId = in.i32();
        const double value = in.f64();
        s.variables.emplace_back(variableId, value);
    }
    s.projectileRange = in.f32();
    const uint32_t executed = in.u32();
    if (!in.fits(executed, 4)) return;
    s.executedSingleActions.reserve(executed);
    for (uint32_t i = 0; i < executed && in.ok(); ++i) s.executedSingleActions.push_back(in.i32());
    decodeTextList(in, s.loopSounds);
    decodeTextList(in, s.tags);

    const uint8_t scripts = in.u8();
    if (!in.fits(scripts, kMinMapScriptBytes)) return;
    // The scripts are sized first and then filled in place by decodeMapScript.
    s.mapScripts.resize(scripts);
    for (uint32_t i = 0; i < scripts && in.ok(); ++i) decodeMapScript(in, s.mapScripts[i]);
    // Waiting scripts are decoded with c.ownId from the context.
    decodeWaitingScripts(in, c.ownId, s.waitingScripts);
}

void applyVariablesAndScripts(Actor& actor, const ScriptValues& s) {
    // Fixed variables are zeroed and named ones cleared first, so anything absent from the record
    // ends up as 0 or missing.
    std::fill(std::begin(actor.variables), std::end(actor.variables), 0.0f);
    actor.variableMap.clear();
    for (const auto& [variableId, value] : s.variables) actor.setVariable(variableId, value);
    // VarThis is set to the actor's id after the stored variables, which overrides any stored
    // value.
    actor.variables[VarThis] = static_cast<float>(actor.id);
    addWieldedBonuses(actor);  // the record holds them without; the live bot with

    actor.projectileRange = s.projectileRange;
    actor.executedSingleActions = s.executedSingleActions;
    applyLoopSoundsAndTags(actor, s.loopSounds, s.tags);
    actor.mapScripts = s.mapScripts;
    actor.waitingScripts = s.waitingScripts;
}

void applyLoopSoundsAndTags(Actor& actor, const std::vector<std::string>& loopSounds,
                            const std::vector<std::string>& tags) {
    // A loop that still plays is stopped before the stored ones start again, so that no
    // sound plays twice or outlives its entry.
    actor.stopAllLoopSounds();
    for (const std::string& sound : loopSounds) {
        // "dragging" is neither started nor kept. A sound for which startLoopSound returns 0 or
        // more counts as started.
        if (sound == "dragging" || actor.startLoopSound(sound) >= 0) continue;
        // A loop that cannot start here (no device, a missing sound) stays on the actor,
        // silent, so that the next save does not lose it.
        const bool known = std::any_of(actor.loopSounds.begin(), actor.loopSounds.end(),
                                       [&](const ActorLoopSound& entry) { return entry.name == sound; });
        // An entry already on the actor is not added a second time.
        if (known) continue;
        actor.loopSounds.push_back(ActorLoopSound{sound, -1});
        getGameLog()
            .writeText("Loop sound \"" + sound + "\" of actor ")
            .writeInt(actor.id)
            .writeText(" could not start; it is kept silent\n");
    }
    // Tags are replaced wholesale: the list is cleared and each stored tag is added back through
    // addTag.
    actor.tags.clear();
    for (const std::string& tag : tags) actor.addTag(tag);
}

}  // namespace actorrecord
