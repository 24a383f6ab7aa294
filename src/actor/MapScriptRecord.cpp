/*
 * Writes and reads two byte layouts: one map script (header fields, condition groups of
 * conditions, then actions and else-actions) and a list of waiting scripts. The writers cap every
 * list at 255 entries through storedCount and every text through writeLimitedText, naming the
 * owner id in what they report. The decoders read the same fields in the same order through
 * RecordFieldReader, and they return early when fits refuses a count. The public unserialize
 * functions decode into a local value. They move it into the output only when the reader is still
 * ok, and otherwise they rewind the stream to where they began.
 */
#include "actor/MapScriptRecord.h"

#include <utility>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordCoding.h"
#include "engine/ByteStream.h"

using namespace actorrecord;

namespace {

// Leading byte of every map-script record written here.
constexpr uint8_t kMapScriptMarker = 16;

// Smallest stored sizes, for checking counts against the bytes left.
constexpr uint32_t kMinParameterBytes = 1 + 4;
// Condition: definition id and negated flag, plus the parameter count byte.
constexpr uint32_t kMinConditionBytes = 3;
// Action: definition id (u8), wait (f32), single (u8), singleId (i32), plus the parameter count
// byte, 11 bytes in all.
constexpr uint32_t kMinActionBytes = 1 + 4 + 1 + 4 + 1;
// Waiting script: callerId (i32), targetId (i32), elapsed (f64) and the component count byte, 17
// bytes.
constexpr uint32_t kMinWaitingScriptBytes = 4 + 4 + 8 + 1;
// Waiting component: definition id (u8), wait (f32) and the parameter count byte.
constexpr uint32_t kMinWaitingComponentBytes = 1 + 4 + 1;

// Only the first `count` parameters are written, so the count byte always matches the entries that
// follow it, even when storedCount cut the list.
void writeParameters(ByteStream& out, const std::vector<StoredScriptParameter>& parameters, int32_t textLimit,
                     const char* what, int32_t ownerId) {
    const uint32_t count = storedCount(parameters.size(), 255, what, ownerId);
    out.writeUInt8(static_cast<uint8_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        out.writeUInt8(parameters[i].flag);
        writeLimitedText(out, parameters[i].text, textLimit, what, ownerId);
    }
}

// Appends to `parameters` without clearing it; every caller passes a freshly made component. The
// loop stops as soon as the reader fails.
void readParameters(RecordFieldReader& in, std::vector<StoredScriptParameter>& parameters, int32_t bufferSize) {
    const uint8_t count = in.u8();
    // Compares count × 5 bytes against what is left before reserving anything.
    if (!in.fits(count, kMinParameterBytes)) return;
    parameters.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        StoredScriptParameter parameter;
        parameter.flag = in.u8();
        parameter.text = in.text(bufferSize);
        parameters.push_back(std::move(parameter));
    }
}

// Per action: id, wait narrowed to float, single, singleId, then the parameters. `what` names only
// the action count in reports; the parameters are always reported as map-script parameters.
void writeActions(ByteStream& out, const std::vector<ScriptComponent>& actions, const char* what, int32_t ownerId) {
    const uint32_t count = storedCount(actions.size(), 255, what, ownerId);
    out.writeUInt8(static_cast<uint8_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const ScriptComponent& action = actions[i];
        out.writeUInt8(static_cast<uint8_t>(action.definitionId));
        out.writeFloat(static_cast<float>(action.waitSeconds));
        out.writeUInt8(action.single);
        out.writeInt32(action.singleId);
        writeParameters(out, action.parameters, textLimit(kScriptParameterBuffer), "map-script parameters",
                        ownerId);
    }
}

// Mirrors writeActions field for field. Waiting-script components use a shorter layout without
// single or singleId.
void readActions(RecordFieldReader& in, std::vector<ScriptComponent>& actions) {
    const uint8_t count = in.u8();
    if (!in.fits(count, kMinActionBytes)) return;
    actions.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        ScriptComponent action;
        action.definitionId = in.u8();
        action.waitSeconds = in.f32();
        action.single = in.u8();
        action.singleId = in.i32();
        readParameters(in, action.parameters, kScriptParameterBuffer);
        actions.push_back(std::move(action));
    }
}

}  // namespace

// Header fields first, then the condition groups, actions and else-actions; decodeMapScript must
// read them back in exactly this order. timesRun is cast to 16 bits.
void SerializeMapScript(ByteStream& out, const MapScript& script, int32_t ownerId) {
    actorprofile::Section section(kSectionSerializeMapScript);
    out.writeUInt8(kMapScriptMarker);
    out.writeInt32(script.id);
    writeLimitedText(out, script.name, textLimit(kNameBuffer), "script name", ownerId);
    out.writeFloat(script.minInterval);
    out.writeFloat(script.maxInterval);
    out.writeUInt8(script.staggerStart);
    out.writeInt32(script.runLimit);
    out.writeUInt8(static_cast<uint8_t>(script.activationType));
    out.writeDouble(script.timer);
    out.writeUInt16(static_cast<uint16_t>(script.timesRun));

    // Each group is stored as a count byte followed by its conditions. A condition carries no wait
    // or single fields.
    const uint32_t groups = storedCount(script.conditionGroups.size(), 255, "condition groups", ownerId);
    out.writeUInt8(static_cast<uint8_t>(groups));
    for (uint32_t g = 0; g < groups; ++g) {
        const std::vector<ScriptComponent>& conditions = script.conditionGroups[g].components;
        const uint32_t count = storedCount(conditions.size(), 255, "conditions", ownerId);
        out.writeUInt8(static_cast<uint8_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            out.writeUInt8(static_cast<uint8_t>(conditions[i].definitionId));
            out.writeUInt8(conditions[i].negated);
            writeParameters(out, conditions[i].parameters, textLimit(kScriptParameterBuffer),
                            "map-script parameters", ownerId);
        }
    }
    writeActions(out, script.actions, "actions", ownerId);
    writeActions(out, script.elseActions, "else-actions", ownerId);
}

// Resetting the script first leaves every field the record lacks at its default, also when
// decoding stops early.
void actorrecord::decodeMapScript(RecordFieldReader& in, MapScript& script) {
    script = MapScript();
    in.u8();  // the marker; its value was never checked
    script.id = in.i32();
    script.name = in.text(kNameBuffer);
    script.minInterval = in.f32();
    script.maxInterval = in.f32();
    // Keeps the interval usable: a minimum below 0.1 becomes 0.1, and a maximum below the minimum
    // is raised to it. Stored 0.0 and 0.05 give 0.1 and 0.1.
    if (script.minInterval < 0.1f) script.minInterval = 0.1f;
    if (script.minInterval > script.maxInterval) script.maxInterval = script.minInterval;
    script.staggerStart = in.u8();
    script.runLimit = in.i32();
    script.activationType = in.u8();
    script.timer = in.f64();
    script.timesRun = in.u16();
    // The name overrides the stored activation type.
    if (script.name == "ondeath") script.activationType = 4;

    const uint8_t groups = in.u8();
    // Each group takes at least its own count byte.
    if (!in.fits(groups, 1)) return;
    script.conditionGroups.reserve(groups);
    for (uint32_t g = 0; g < groups && in.ok(); ++g) {
        ScriptConditionGroup group;
        const uint8_t count = in.u8();
        // A bad condition count ends the whole decode: the group being built is dropped, and the
        // actions and else-actions are never read.
        if (!in.fits(count, kMinConditionBytes)) return;
        group.components.reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            ScriptComponent condition;
            condition.definitionId = in.u8();
            condition.negated = in.u8();
            readParameters(in, condition.parameters, kScriptParameterBuffer);
            group.components.push_back(std::move(condition));
        }
        script.conditionGroups.push_back(std::move(group));
    }
    readActions(in, script.actions);
    readActions(in, script.elseActions);
}

// The read position is saved so that a damaged record can be rewound. `script` is only assigned
// after a complete decode.
bool unserializeMapScript(ByteStream& in, MapScript& script) {
    const int32_t start = in.readPosition();
    RecordFieldReader reader(in);
    MapScript decoded;
    decodeMapScript(reader, decoded);
    if (!reader.ok()) {
        in.setReadPosition(start);
        return false;
    }
    script = std::move(decoded);
    return true;
}

// The actor's own id is the one whose targets are stored as kOwnActorTarget.
void SerializeWaitingScripts(const Actor& actor, ByteStream& out) {
    SerializeWaitingScripts(actor.waitingScripts, actor.id, out);
}

void SerializeWaitingScripts(const std::vector<WaitingScript>& scripts, int32_t ownId, ByteStream& out) {
    actorprofile::Section section(kSectionSerializeWaitingScripts);
    const uint32_t count = storedCount(scripts.size(), 255, "waiting scripts", ownId);
    out.writeUInt8(static_cast<uint8_t>(count));
    for (uint32_t s = 0; s < count; ++s) {
        const WaitingScript& script = scripts[s];
        out.writeInt32(script.callerId);
        // Storing self-targets as kOwnActorTarget lets decodeWaitingScripts swap in the reading
        // actor's id. A block copied into another actor then targets that actor.
        out.writeInt32(script.targetId == ownId ? kOwnActorTarget : script.targetId);
        out.writeDouble(script.elapsed);
        const uint32_t components = storedCount(script.components.size(), 255, "waiting-script actions", ownId);
        out.writeUInt8(static_cast<uint8_t>(components));
        for (uint32_t i = 0; i < components; ++i) {
            const ScriptComponent& component = script.components[i];
            out.writeUInt8(static_cast<uint8_t>(component.definitionId));
            out.writeFloat(static_cast<float>(component.waitSeconds));
            // Waiting-script parameters use the kRecordTextBuffer limit, not
            // kScriptParameterBuffer; the decoder reads them with the same buffer size.
            writeParameters(out, component.parameters, textLimit(kRecordTextBuffer), "waiting-script parameters",
                            ownId);
        }
    }
}

// Clears the output first, so a refused count leaves only the scripts decoded before it.
void actorrecord::decodeWaitingScripts(RecordFieldReader& in, int32_t ownId, std::vector<WaitingScript>& scripts) {
    scripts.clear();
    const uint8_t count = in.u8();
    if (!in.fits(count, kMinWaitingScriptBytes)) return;
    scripts.reserve(count);
    for (uint32_t s = 0; s < count && in.ok(); ++s) {
        WaitingScript script;
        script.callerId = in.i32();
        script.targetId = in.i32();
        if (script.targetId == kOwnActorTarget) script.targetId = ownId;
        script.elapsed = in.f64();
        const uint8_t components = in.u8();
        // A bad component count drops the current script and ends the decode.
        if (!in.fits(components, kMinWaitingComponentBytes)) return;
        script.components.reserve(components);
        for (uint32_t i = 0; i < components && in.ok(); ++i) {
            ScriptComponent component;
            component.definitionId = in.u8();
            component.waitSeconds = in.f32();
            readParameters(in, component.parameters, kRecordTextBuffer);
            script.components.push_back(std::move(component));
        }
        scripts.push_back(std::move(script));
    }
}

// Same save, decode and rewind pattern as unserializeMapScript; the actor's waiting scripts change
// only on success.
bool unserializeWaitingScripts(Actor& actor, ByteStream& in) {
    const int32_t start = in.readPosition();
    RecordFieldReader reader(in);
    std::vector<WaitingScript> decoded;
    decodeWaitingScripts(reader, actor.id, decoded);
    if (!reader.ok()) {
        in.setReadPosition(start);
        return false;
    }
    actor.waitingScripts = std::move(decoded);
    return true;
}
