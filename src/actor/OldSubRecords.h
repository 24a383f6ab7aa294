#pragma once
// Readers of the sub-records that old (bit-stream, before version 167) actor records embed:
// map scripts, the dialogue block, the waiting-scripts block, body parts with their
// subtrees and the animations block; and the texture fallback of those records. Nothing
// writes these forms any more; once loaded they are saved in the current form.
//
// As the current readers do, each block is decoded whole into a plain value first and
// applied only when all of it decoded. Reading is tight: the first field, count or text that
// cannot be read fails the block, and a count larger than the bits left fails it before
// anything is allocated. A failed block leaves the actor unchanged; the read position of the
// bit stream is then somewhere inside the block (the callers stop reading).
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/ActorRecords.h"
#include "actor/AnimationRecord.h"
#include "actor/BodyPartTreeRecord.h"

class Actor;
class BitStream;
class TextCompressor;
struct BodyPart;

namespace oldrecord {

// The checked field reader of the old form: fixed-size values (b8 .. b64), packed values
// (p8, p16, p32, optionally taken as signed), single bits and compressed texts. The first
// read that fails marks the reader failed; every later read gives 0 or an empty text
// without touching the stream. A decoder checks `ok()` once at the end.
class OldFieldReader {
public:
    // Takes a reference on the text compressor for as long as the reader lives.
    explicit OldFieldReader(BitStream& stream);
    ~OldFieldReader();
    OldFieldReader(const OldFieldReader&) = delete;
    OldFieldReader& operator=(const OldFieldReader&) = delete;

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    uint8_t b8();
    uint16_t b16();
    uint32_t b32();
    uint64_t b64();
    int16_t i16() { return static_cast<int16_t>(b16()); }
    int32_t i32() { return static_cast<int32_t>(b32()); }
    float f32();
    double f64();
    uint8_t p8();
    uint16_t p16();
    uint32_t p32();
    int8_t p8s() { return static_cast<int8_t>(p8()); }
    int16_t p16s() { return static_cast<int16_t>(p16()); }
    bool bit();
    // A text decoded into a buffer of `bufferSize` characters: at most bufferSize - 1 survive,
    // the stream still passes the whole text.
    std::string text(int32_t bufferSize);
    // Whether `count` entries of at least `minBits` bits each can still follow; fails the
    // reader when they cannot. Check every count before looping over it.
    bool fits(uint64_t count, uint32_t minBits);

    BitStream& stream() { return in_; }

private:
    BitStream& in_;
    const TextCompressor* compressor_ = nullptr;
    bool ok_ = true;
};

// The fewest bits of a few stored forms, for the count checks.
constexpr uint32_t kMinPackedBits = 5;       // a p8 below 16
constexpr uint32_t kMinTextBits = 6;         // a packed count of 0
constexpr uint32_t kMinMapScriptBits = kMinTextBits + kMinPackedBits + 1 + kMinPackedBits;

// Text buffers of the old readers.
constexpr int32_t kNameBuffer = 257;
constexpr int32_t kTextBuffer = 5000;
constexpr int32_t kDialogueTextBuffer = 10000;
constexpr int32_t kParameterBuffer = 20480;

// The decoding steps, for the reader of the enclosing actor record.
void decodeMapScriptOld(OldFieldReader& in, bool carriesVersion, MapScript& script);
void decodeDialogueOld(OldFieldReader& in, uint16_t version, std::vector<DialogueNode>& nodes);
void decodeWaitingScriptsOld(OldFieldReader& in, int32_t ownId, std::vector<WaitingScript>& scripts);
// One part with its subtree; `slotFromId` is set in every part whose record predates the
// stored slot number (its slot number then follows its id once the id is known).
struct OldBodyPart {
    actorrecord::StoredBodyPart part;  // without children: those are below
    bool slotFromId = false;
    std::vector<OldBodyPart> children;
};
void decodeBodyPartOld(OldFieldReader& in, uint16_t version, OldBodyPart& part);
void decodeAnimationsOld(OldFieldReader& in, uint16_t version, actorrecord::StoredAnimations& block);

// Applying decoded parts and animations as the current readers do, with the old rules
// (slot numbers from ids; "default" plays in the editor too, speed 0 drawn from [15, 25)).
BodyPart* applyBodyPartOld(Actor& actor, const OldBodyPart& stored, uint16_t version, bool newIds,
                           int32_t forcedParent);
void applyAnimationsOld(Actor& actor, actorrecord::StoredAnimations block);

}  // namespace oldrecord

// Reads one old map script; `carriesVersion` when it begins with its own script version
// (actor records from version 42, dialogue scripts always). False when it is damaged.
bool unserializeMapScriptOld(BitStream& in, bool carriesVersion, MapScript& script);
// Replaces the actor's dialogue; false (nothing changed) when the block is damaged.
bool unserializeDialogueOld(Actor& actor, BitStream& in, uint16_t version);
// Replaces the actor's waiting scripts (-2 as target becomes the actor's id); false
// (nothing changed) when the block is damaged.
bool unserializeWaitingScriptsOld(Actor& actor, BitStream& in);
// Reads one old body-part record with its subtree and adds the parts; with `newIds` every
// part gets a free id and each child its copied parent; a `forcedParent` of 0 or more
// replaces the stored parent of the first part. Null when the record is damaged (nothing
// added) or its parent is missing.
BodyPart* unserializeBodyPartOld(Actor& actor, BitStream& in, uint16_t version, bool newIds, int32_t forcedParent);
// Replaces the actor's animations; false (nothing changed) when the block is damaged.
bool unserializeAnimationsOld(Actor& actor, BitStream& in, uint16_t version);

// Texture paths of records older than version 121: a path whose file cannot be opened and
// whose text after the last dot is exactly "png" or "PNG" becomes the same path with ".jpg".
void resolveOldTexturePath(std::string& path);
