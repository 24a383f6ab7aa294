/*
 * Decodes the sub-records of old bit-packed actor records: map scripts, dialogue nodes, waiting
 * scripts, body part trees and animation blocks. Each decoder reads through an OldFieldReader,
 * which wraps the stream and keeps one sticky ok flag; after the first failed read every later
 * read consumes nothing and returns a zero value, so decoders read straight on and the result is
 * checked once at the end. Counts are checked with fits against the bits left before anything is
 * reserved. Each unserialize...Old wrapper decodes into a local value and moves it into the actor
 * or script only when the reader is still ok.
 */
#include "actor/OldSubRecords.h"

#include <cstdio>
#include <utility>

#include "actor/Actor.h"
#include "actor/RecordCoding.h"
#include "engine/BitStream.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"
#include "engine/TextCompressor.h"

using namespace oldrecord;

// ---- the field reader ----

OldFieldReader::OldFieldReader(BitStream& stream) : in_(stream) {
    // The reference is taken before the shared instance is fetched and is held for the reader's
    // whole life; the destructor releases it.
    TextCompressor::addReference();
    compressor_ = TextCompressor::instance();
}

OldFieldReader::~OldFieldReader() { TextCompressor::removeReference(); }

namespace {

// Reads exactly sizeof(T) * 8 raw bits. Once ok is false nothing is read, and a failing read also
// returns T{} rather than a partly filled value, so a failed b32 yields 0.
template <typename T>
T readFixed(BitStream& in, bool& ok) {
    T value{};
    if (ok && !in.readBits(&value, static_cast<int32_t>(sizeof(T) * 8))) ok = false;
    return ok ? value : T{};
}

// Same contract as readFixed, for the packed form, with the full width of T as the packed width.
template <typename T>
T readPackedValue(BitStream& in, bool& ok) {
    T value{};
    if (ok && !in.readPacked(&value, static_cast<int32_t>(sizeof(T) * 8))) ok = false;
    return ok ? value : T{};
}

}  // namespace

uint8_t OldFieldReader::b8() { return readFixed<uint8_t>(in_, ok_); }
uint16_t OldFieldReader::b16() { return readFixed<uint16_t>(in_, ok_); }
uint32_t OldFieldReader::b32() { return readFixed<uint32_t>(in_, ok_); }
uint64_t OldFieldReader::b64() { return readFixed<uint64_t>(in_, ok_); }
float OldFieldReader::f32() { return readFixed<float>(in_, ok_); }
double OldFieldReader::f64() { return readFixed<double>(in_, ok_); }
uint8_t OldFieldReader::p8() { return readPackedValue<uint8_t>(in_, ok_); }
uint16_t OldFieldReader::p16() { return readPackedValue<uint16_t>(in_, ok_); }
uint32_t OldFieldReader::p32() { return readPackedValue<uint32_t>(in_, ok_); }

// A failed or skipped read yields false, so a version-gated flag on a failed reader reads as
// unset.
bool OldFieldReader::bit() {
    bool value = false;
    if (ok_ && !in_.readBool(value)) ok_ = false;
    return ok_ && value;
}

// A missing compressor counts as a failed read; on any failure the text is returned empty and the
// reader stays failed.
std::string OldFieldReader::text(int32_t bufferSize) {
    std::string value;
    if (!ok_) return value;
    if (!compressor_ || !compressor_->decodeText(value, bufferSize, in_)) {
        ok_ = false;
        value.clear();
    }
    return value;
}

// Rejects a count whose elements could not fit even at their minimum size. The product is 64-bit
// and a negative bitsLeft counts as 0. Example: 200 elements of at least 70 bits need 14000 bits,
// so with 10000 left the reader fails and callers return at once.
bool OldFieldReader::fits(uint64_t count, uint32_t minBits) {
    if (ok_ && count * minBits > static_cast<uint64_t>(in_.bitsLeft() < 0 ? 0 : in_.bitsLeft())) ok_ = false;
    return ok_;
}

// ---- texture fallback ----

void resolveOldTexturePath(std::string& path) {
    // Only the last dot counts and only "png" or "PNG" is considered. If the file cannot be opened
    // through the mod config, the path switches to the same name with ".jpg", so a missing
    // "tex/a.png" becomes "tex/a.jpg"; an existing file or any other extension is left as it is.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return;
    const std::string extension = path.substr(dot + 1);
    if (extension != "png" && extension != "PNG") return;
    ModConfig& config = getModConfig();
    if (std::FILE* file = config.openContentFile(config.resolvePath(path))) {
        std::fclose(file);
        return;
    }
    path = path.substr(0, dot) + ".jpg";
}

// ---- map scripts ----

namespace {

// Smallest encodings of one parameter (flag and empty text), condition, action and condition
// group, used only to bound counts before reserving.
constexpr uint32_t kMinParameterBits = 1 + kMinTextBits;
constexpr uint32_t kMinConditionBits = kMinPackedBits + kMinPackedBits;
constexpr uint32_t kMinActionBits = kMinPackedBits + 32 + kMinPackedBits;
constexpr uint32_t kMinGroupBits = kMinPackedBits;

// Appends at most 255 parameters, since the count is a packed byte. The loop stops at the first
// failed read, and the caller discards any partial list.
void readParametersOld(OldFieldReader& in, std::vector<StoredScriptParameter>& parameters, int32_t bufferSize) {
    const uint8_t count = in.p8();
    if (!in.fits(count, kMinParameterBits)) return;
    parameters.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        StoredScriptParameter parameter;
        parameter.flag = in.bit() ? 1 : 0;
        parameter.text = in.text(bufferSize);
        parameters.push_back(std::move(parameter));
    }
}

// Script version gates: the single flag exists from 4, and singleId is 16-bit from 5 to 14 and
// 32-bit from 15; older actions keep the defaults.
void readActionsOld(OldFieldReader& in, uint8_t sv, std::vector<ScriptComponent>& actions) {
    const uint8_t count = in.p8();
    if (!in.fits(count, kMinActionBits)) return;
    actions.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        ScriptComponent action;
        action.definitionId = in.p8();
        action.waitSeconds = in.f32();
        if (sv >= 4) action.single = in.bit() ? 1 : 0;
        if (sv >= 15)
            action.singleId = in.i32();
        else if (sv >= 5)
            action.singleId = in.b16();
        readParametersOld(in, action.parameters, kParameterBuffer);
        actions.push_back(std::move(action));
    }
}

}  // namespace

// Starts from a default MapScript so that fields older versions lack keep its presets. Without a
// stored script version sv is 0, which selects the oldest layout in every branch below.
void oldrecord::decodeMapScriptOld(OldFieldReader& in, bool carriesVersion, MapScript& script) {
    script = MapScript();
    const uint8_t sv = carriesVersion ? in.p8() : 0;
    // Before script version 10 no id is stored and one is drawn at random instead.
    if (sv >= 10)
        script.id = in.i32();
    else
        script.id = static_cast<int32_t>(randomInt(2147483648u, 2147483647u));
    script.name = in.text(kNameBuffer);
    if (sv >= 12) {
        script.minInterval = in.f32();
        script.maxInterval = in.f32();
    } else {
        // Before version 12 intervals are stored in tenths of a second, 16-bit from 3 and a byte
        // before, so 25 gives 2.5 s. Max equals min unless versions 8 to 11 store a separate max.
        const uint16_t tenths = sv >= 3 ? in.p16() : in.p8();
        script.minInterval = static_cast<float>(tenths * 0.1);
        script.maxInterval = script.minInterval;
        if (sv >= 8) script.maxInterval = static_cast<float>(in.p16() * 0.1);
    }
    // Clamps the minimum to 0.1 s and lifts max to min, so a stored 0 with no max gives 0.1 and
    // 0.1.
    if (script.minInterval < 0.1f) script.minInterval = 0.1f;
    if (script.minInterval > script.maxInterval) script.maxInterval = script.minInterval;
    // Before 14 staggered start is on; before 13 the run limit is a signed packed byte.
    script.staggerStart = sv >= 14 ? (in.bit() ? 1 : 0) : 1;
    script.runLimit = sv >= 13 ? in.i32() : in.p8s();
    if (sv >= 7)
        script.activationType = in.b8();
    else
        script.activationType = in.bit() ? 2 : 1;
    // Before version 6 the timer is drawn between the already clamped intervals, so the range is
    // never inverted.
    if (sv >= 6)
        script.timer = in.f64();
    else
        script.timer = randomDouble(script.minInterval, script.maxInterval);
    script.timesRun = sv >= 11 ? in.b16() : 0;
    // A script named "ondeath" always gets activation type 4, whatever was stored.
    if (script.name == "ondeath") script.activationType = 4;

    // Before version 9 there is exactly one condition group and no else actions.
    const uint8_t groups = sv >= 9 ? in.p8() : 1;
    if (!in.fits(groups, kMinGroupBits)) return;
    script.conditionGroups.reserve(groups);
    for (uint32_t g = 0; g < groups && in.ok(); ++g) {
        ScriptConditionGroup group;
        const uint8_t count = in.p8();
        if (!in.fits(count, kMinConditionBits)) return;
        group.components.reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            ScriptComponent condition;
            condition.definitionId = in.p8();
            if (sv >= 2) condition.negated = in.bit() ? 1 : 0;
            readParametersOld(in, condition.parameters, kParameterBuffer);
            group.components.push_back(std::move(condition));
        }
        script.conditionGroups.push_back(std::move(group));
    }
    readActionsOld(in, sv, script.actions);
    if (sv >= 9) readActionsOld(in, sv, script.elseActions);
}

// Leaves `script` untouched unless the whole script decoded.
bool unserializeMapScriptOld(BitStream& in, bool carriesVersion, MapScript& script) {
    OldFieldReader reader(in);
    MapScript decoded;
    decodeMapScriptOld(reader, carriesVersion, decoded);
    if (!reader.ok()) return false;
    script = std::move(decoded);
    return true;
}

// ---- dialogue ----

namespace {
// Id, two flags, an empty text, and the two counts.
constexpr uint32_t kMinNodeBits = 6 + 2 + kMinTextBits + kMinPackedBits + kMinPackedBits;
}

// Up to 65535 nodes. Fields are read in stored order, not in the order they were introduced:
// version 83's flag comes before version 82's two numbers.
void oldrecord::decodeDialogueOld(OldFieldReader& in, uint16_t version, std::vector<DialogueNode>& nodes) {
    nodes.clear();
    const uint16_t count = in.p16();
    if (!in.fits(count, kMinNodeBits)) return;
    nodes.reserve(count);
    for (uint32_t n = 0; n < count && in.ok(); ++n) {
        DialogueNode node;
        node.id = in.p16();
        node.firstFlag = in.bit() ? 1 : 0;
        node.editorFlag = in.bit() ? 1 : 0;
        if (version >= 83) node.secondFlag = in.bit() ? 1 : 0;
        if (version >= 82) {
            node.editorValueA = in.f64();
            node.editorValueB = in.f64();
        }
        if (version >= 86) node.thirdFlag = in.bit() ? 1 : 0;
        if (version >= 113) node.lastNumber = in.i32();
        node.text = in.text(kDialogueTextBuffer);
        const uint8_t replies = in.p8();
        // Each reply id is counted at 6 bits minimum.
        if (!in.fits(replies, 6)) return;
        node.replyIds.reserve(replies);
        for (uint32_t r = 0; r < replies && in.ok(); ++r) node.replyIds.push_back(in.p16());
        const uint8_t scripts = in.p8();
        if (!in.fits(scripts, kMinMapScriptBits)) return;
        node.scripts.reserve(scripts);
        for (uint32_t s = 0; s < scripts && in.ok(); ++s) {
            MapScript script;
            // Nested scripts carry their own script version whenever the record version is above
            // 0.
            decodeMapScriptOld(in, version > 0, script);
            node.scripts.push_back(std::move(script));
        }
        nodes.push_back(std::move(node));
    }
}

bool unserializeDialogueOld(Actor& actor, BitStream& in, uint16_t version) {
    OldFieldReader reader(in);
    std::vector<DialogueNode> decoded;
    decodeDialogueOld(reader, version, decoded);
    if (!reader.ok()) return false;
    actor.dialogue = std::move(decoded);
    return true;
}

// ---- waiting scripts ----

namespace {
// A waiting script is at least caller and target ids, a 64-bit elapsed time and a component count;
// a component is at least id, 32-bit wait and parameter count.
constexpr uint32_t kMinWaitingScriptBits = 32 + 32 + 64 + kMinPackedBits;
constexpr uint32_t kMinWaitingComponentBits = kMinPackedBits + 32 + kMinPackedBits;
}  // namespace

void oldrecord::decodeWaitingScriptsOld(OldFieldReader& in, int32_t ownId, std::vector<WaitingScript>& scripts) {
    scripts.clear();
    const uint8_t count = in.p8();
    if (!in.fits(count, kMinWaitingScriptBits)) return;
    scripts.reserve(count);
    for (uint32_t s = 0; s < count && in.ok(); ++s) {
        WaitingScript script;
        script.callerId = in.i32();
        script.targetId = in.i32();
        // A stored target equal to kOwnActorTarget is replaced by ownId, the id of the actor being
        // read (actor.id in the wrapper).
        if (script.targetId == actorrecord::kOwnActorTarget) script.targetId = ownId;
        script.elapsed = in.f64();
        const uint8_t components = in.p8();
        if (!in.fits(components, kMinWaitingComponentBits)) return;
        script.components.reserve(components);
        for (uint32_t c = 0; c < components && in.ok(); ++c) {
            ScriptComponent component;
            component.definitionId = in.p8();
            component.waitSeconds = in.f32();
            // Waiting components size their parameter texts with kTextBuffer, not the
            // kParameterBuffer used by map scripts.
            readParametersOld(in, component.parameters, kTextBuffer);
            script.components.push_back(std::move(component));
        }
        scripts.push_back(std::move(script));
    }
}

bool unserializeWaitingScriptsOld(Actor& actor, BitStream& in) {
    OldFieldReader reader(in);
    std::vector<WaitingScript> decoded;
    decodeWaitingScriptsOld(reader, actor.id, decoded);
    if (!reader.ok()) return false;
    actor.waitingScripts = std::move(decoded);
    return true;
}

// ---- body parts ----

namespace {

// Two ids, an empty path, three numbers, two flags, extra value, six placement numbers,
// size, the outline flag and the child count (version 1 has the fewest).
constexpr uint32_t kMinBodyPartBits = 2 * 8 + kMinTextBits + 3 * 32 + 2 + 32 + 6 * 32 + 32 + 1 + kMinPackedBits;

// Vertices of an outline: from 39 `count` points of x, y (height from 101, and a texture
// from `textureFrom` unless the chain's same-texture bit says otherwise), before 39 the
// count of points of which (count + 1) / 2 are stored, x and y only. `chain` selects the
// chain form (same-texture bit from 142; a texture without one before).
void readOutlineOld(OldFieldReader& in, uint16_t version, bool chain, Polygon& outline) {
    // A zero or negative stored count gives no vertices. Before 39 only (stored + 1) / 2 points
    // follow, so a stored 7 reads 4 points of two floats, which is the 64 bits per point passed to
    // fits.
    const int16_t stored = in.p16s();
    if (!in.ok()) return;
    if (version < 39) {
        const int32_t count = stored > 0 ? (stored + 1) / 2 : 0;
        if (!in.fits(static_cast<uint64_t>(count), 64)) return;
        outline.vertices.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count && in.ok(); ++i) {
            const float vx = in.f32();
            const float vy = in.f32();
            if (in.ok()) outline.addVertex(vx, vy, 0.0f);
        }
        return;
    }
    const int32_t count = stored > 0 ? stored : 0;
    if (!in.fits(static_cast<uint64_t>(count), 64)) return;
    outline.vertices.reserve(static_cast<size_t>(count));
    std::string texture;  // a chain's vertex with the same-texture bit keeps the previous one
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        const float vx = in.f32();
        const float vy = in.f32();
        const float vz = version >= 101 ? in.f32() : 0.0f;
        if (chain) {
            // Before 142 a chain has no same-texture bit, so every chain vertex reads its own
            // texture.
            const bool same = version >= 142 ? in.bit() : false;
            if (!same) texture = in.text(kTextBuffer);
        } else {
            texture = version >= 51 ? in.text(oldrecord::kNameBuffer) : std::string();
        }
        // Stops before adding a vertex whose fields did not all read.
        if (!in.ok()) return;
        outline.addVertex(vx, vy, vz);
        std::string edge = texture;
        // The png fallback is applied to a copy, so the next chain vertex that reuses `texture`
        // gets the unresolved name and resolves it again.
        if (version < 121) resolveOldTexturePath(edge);
        outline.vertices.back().edgeTexture = std::move(edge);
    }
}

// Depth starts at 1 from decodeBodyPartOld and grows by one per level; going past
// kMaxBodyPartDepth marks the record damaged instead of recursing further.
void decodeBodyPartSubtree(OldFieldReader& in, uint16_t version, OldBodyPart& node, int32_t depth) {
    if (depth > actorrecord::kMaxBodyPartDepth) {
        in.fail();
        return;
    }
    node = OldBodyPart();
    actorrecord::StoredBodyPart& part = node.part;
    part.id = static_cast<int32_t>(in.p32());
    // An id above kMaxBodyPartId marks the record damaged, but reading goes on; the wrapper then
    // discards the whole decode.
    if (part.id > actorrecord::kMaxBodyPartId) in.fail();
    part.parentId = static_cast<int32_t>(in.p32());
    part.effect3d = version >= 51 ? in.p8() : 0;
    part.texturePath = in.text(oldrecord::kNameBuffer);
    part.textureOffsetX = in.f32();
    part.textureOffsetY = in.f32();
    part.textureScaleX = in.f32();
    // Old records store one texture scale; Y is always twice X, so 0.5 gives 1.0.
    part.textureScaleY = 2.0f * part.textureScaleX;
    part.terrainStyle = in.bit() ? 1 : 0;
    // The two-sided bit is always consumed to keep the stream in step, but it is honoured only
    // from version 184.
    const bool twoSided = in.bit();
    part.twoSided = version >= 184 && twoSided ? 1 : 0;
    // The && short-circuit means these bits are consumed only from versions 63 and 105
    // respectively; older records have no bit there.
    part.additive = version >= 63 && in.bit() ? 1 : 0;
    part.castShadow = version >= 105 && in.bit() ? 1 : 0;
    // Before 131 no slot number is stored; the id is a provisional slot, and slotFromId lets the
    // apply step replace it with the id the part finally gets.
    node.slotFromId = version < 131;
    part.slotNumber = version >= 131 ? in.b16() : static_cast<uint16_t>(part.id);
    // The extra value is stored as a float and truncated to an integer.
    part.extraValue = actorrecord::truncateToInt32(in.f32());
    part.x = in.f32();
    part.y = in.f32();
    if (version >= 159) {
        part.angleX = in.f32();
        part.angleY = in.f32();
    }
    part.angleZ = in.f32();
    part.offsetX = in.f32();
    part.offsetY = in.f32();
    // Presets for records that lack them: height 3 before version 71, altitude 0 before 75.
    part.height = version >= 71 ? in.f32() : 3.0f;
    part.altitude = version >= 75 ? in.f32() : 0.0f;
    part.size = in.f32();
    part.ownOutline = in.bit() ? 1 : 0;
    // The file lookup runs only when the fields so far decoded, so no lookup is made for a garbage
    // path.
    if (version < 121 && in.ok()) resolveOldTexturePath(part.texturePath);
    if (part.ownOutline) {
        readOutlineOld(in, version, false, part.outline);
        // Before version 185 the outlines of parts that are not terrain style are reversed.
        if (version < 185 && part.terrainStyle == 0) part.outline.reverse();
    }
    part.zWrite = 1;  // the outline rule of the current reader decides
    // A signed packed byte: a negative count reads as no children, so at most 127.
    const int8_t children = in.p8s();
    const uint32_t childCount = children > 0 ? static_cast<uint32_t>(children) : 0;
    if (!in.fits(childCount, kMinBodyPartBits)) return;
    node.children.resize(childCount);
    for (uint32_t i = 0; i < childCount && in.ok(); ++i)
        decodeBodyPartSubtree(in, version, node.children[i], depth + 1);
}

}  // namespace

// Entry point; the root is decoded at depth 1.
void oldrecord::decodeBodyPartOld(OldFieldReader& in, uint16_t version, OldBodyPart& part) {
    decodeBodyPartSubtree(in, version, part, 1);
}

// Applies a part before its children. With newIds each child is forced under its parent's new id;
// otherwise -1 is passed. A part the apply step rejects returns null and its children are skipped.
BodyPart* oldrecord::applyBodyPartOld(Actor& actor, const OldBodyPart& stored, uint16_t version, bool newIds,
                                      int32_t forcedParent) {
    // One part at a time through the current reader's apply step (its children are added
    // below), so that a part without a stored slot number takes the id it ends up with.
    BodyPart* part = actorrecord::applyBodyPart(actor, stored.part, version, newIds, forcedParent);
    if (!part) return nullptr;
    if (stored.slotFromId) part->slotNumber = static_cast<uint16_t>(part->id);
    const int32_t partId = part->id;
    for (const OldBodyPart& child : stored.children)
        applyBodyPartOld(actor, child, version, newIds, newIds ? partId : -1);
    return part;
}

// Returns null when any field of the subtree failed, and nothing is applied then.
BodyPart* unserializeBodyPartOld(Actor& actor, BitStream& in, uint16_t version, bool newIds, int32_t forcedParent) {
    OldFieldReader reader(in);
    OldBodyPart decoded;
    decodeBodyPartOld(reader, version, decoded);
    if (!reader.ok()) return nullptr;
    return applyBodyPartOld(actor, decoded, version, newIds, forcedParent);
}

// ---- animations ----

namespace {
// Minimum encodings of one animation, track and keyframe, used only to bound counts.
constexpr uint32_t kMinAnimationBits = 1 + kMinPackedBits + 1 + 6 + 6 + kMinPackedBits;
constexpr uint32_t kMinTrackBits = kMinPackedBits + kMinPackedBits;
constexpr uint32_t kMinKeyframeBits = kMinPackedBits + 6 + 6 + 6;
}  // namespace

// Resets the block so that fields absent in older versions keep the StoredAnimations defaults.
void oldrecord::decodeAnimationsOld(OldFieldReader& in, uint16_t version, actorrecord::StoredAnimations& block) {
    block = actorrecord::StoredAnimations();
    block.animationsFlag = in.bit() ? 1 : 0;
    const int8_t count = in.p8s();
    const uint32_t animations = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (!in.fits(animations, kMinAnimationBits)) return;
    block.animations.reserve(animations);
    for (uint32_t a = 0; a < animations && in.ok(); ++a) {
        actorrecord::StoredAnimation animation;
        animation.playing = in.bit() ? 1 : 0;
        if (version >= 16) animation.name = in.text(kNameBuffer);
        animation.slot = in.p8s();
        animation.loop = in.bit() ? 1 : 0;
        // Linear interpolation, power 1 and 1 frame per second are fixed presets for every old
        // animation.
        animation.linear = 1;
        // Phase and speed are stored in signed hundredths, so -150 gives -1.5.
        animation.phase = static_cast<float>(in.p16s() * 0.01);
        animation.speed = static_cast<float>(in.p16s() * 0.01);
        if (version >= 90) {
            animation.followUp = in.i32();
            animation.rewind = in.bit() ? 1 : 0;
            animation.hold = in.bit() ? 1 : 0;
        }
        animation.power = 1.0f;
        animation.framesPerSecond = 1.0f;
        if (version >= 103)
            animation.length = in.p16();
        else if (version >= 15)
            animation.length = in.p8();
        else
            animation.length = Animation().length;  // what a new animation slot has

        const int8_t trackCount = in.p8s();
        const uint32_t tracks = trackCount > 0 ? static_cast<uint32_t>(trackCount) : 0;
        if (!in.fits(tracks, kMinTrackBits)) return;
        animation.tracks.reserve(tracks);
        for (uint32_t t = 0; t < tracks && in.ok(); ++t) {
            actorrecord::StoredTrack track;
            track.row = in.p8s();
            uint32_t keys = 0;
            // From version 103 the key count is 16-bit; before, it is a signed byte with negatives
            // read as 0.
            if (version >= 103) {
                keys = in.p16();
            } else {
                const int8_t stored = in.p8s();
                keys = stored > 0 ? static_cast<uint32_t>(stored) : 0;
            }
            if (!in.fits(keys, kMinKeyframeBits)) return;
            track.keyframes.reserve(keys);
            for (uint32_t k = 0; k < keys && in.ok(); ++k) {
                Keyframe key;
                // Frames are 16-bit from 103 and a signed byte before.
                key.frame = version >= 103 ? static_cast<int32_t>(in.p16()) : static_cast<int32_t>(in.p8s());
                key.x = static_cast<float>(in.p16s() * 0.01);
                key.y = static_cast<float>(in.p16s() * 0.01);
                if (version >= 158) key.z = in.f32();
                if (version >= 159) {
                    // X and Y angles are unsigned hundredths and, unlike Z, are not wrapped.
                    key.angleX = static_cast<float>(in.p16() * 0.01);
                    key.angleY = static_cast<float>(in.p16() * 0.01);
                }
                // Before 18 the Z angle is a signed 16-bit value, after that unsigned; either way
                // it is wrapped into -180 to 180. Version 20 storing 27000 gives 270 then -90;
                // version 17 storing 40000 reads -25536, so -255.36 then 104.64.
                const uint16_t angleZ = in.p16();
                key.angleZ = static_cast<float>((version < 18 ? static_cast<int32_t>(static_cast<int16_t>(angleZ))
                                                              : static_cast<int32_t>(angleZ)) *
                                                0.01);
                while (key.angleZ > 180.0f) key.angleZ -= 360.0f;
                while (key.angleZ < -180.0f) key.angleZ += 360.0f;
                if (version >= 56) {
                    key.scaleX = in.f32();
                    key.scaleY = in.f32();
                }
                if (version >= 96) key.alpha = in.f32();
                if (version >= 60) key.texturePath = in.text(kNameBuffer);
                track.keyframes.push_back(std::move(key));
            }
            animation.tracks.push_back(std::move(track));
        }
        block.animations.push_back(std::move(animation));
    }
}

// The block is taken by value, so the speed draw changes only this copy.
void oldrecord::applyAnimationsOld(Actor& actor, actorrecord::StoredAnimations block) {
    // An old "default" animation with speed 0 draws its speed here, before the current
    // reader's step (which would draw it its own way).
    for (actorrecord::StoredAnimation& animation : block.animations)
        if (animation.name == "default" && animation.speed == 0.0f)
            animation.speed = static_cast<float>(randomDouble(15.0, 25.0));
    // The later loop goes over every non-deleted animation of the actor named "default", not only
    // those from this block.
    actorrecord::applyAnimations(actor, block);
    // Old records start "default" in the editor too.
    for (Animation& animation : actor.animations)
        if (!animation.deleted && animation.name == "default") animation.playing = 1;
}

// Applies nothing and returns false when any field of the block failed.
bool unserializeAnimationsOld(Actor& actor, BitStream& in, uint16_t version) {
    OldFieldReader reader(in);
    actorrecord::StoredAnimations decoded;
    decodeAnimationsOld(reader, version, decoded);
    if (!reader.ok()) return false;
    applyAnimationsOld(actor, std::move(decoded));
    return true;
}
