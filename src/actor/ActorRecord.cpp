// The actor record's writer and reader, section by section (RecordSections.h): the writer
// appends each section's bytes; the reader decodes every section into one plain value and
// applies the sections in the same order only when all of them decoded.
#include "actor/ActorRecord.h"

#include <string>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"

namespace actorrecord {

namespace {

// The profiler section of a writing stage, closed on every way out.
class Stage {
public:
    // Stage n opens profiler section kSectionActorSerialize1 + n - 1, so Stage(1) opens
    // kSectionActorSerialize1 and Stage(3) opens kSectionActorSerialize1 + 2. The section is a
    // member, so it closes when the Stage goes out of scope.
    explicit Stage(int32_t number) : section_(kSectionActorSerialize1 + number - 1) {}

private:
    actorprofile::Section section_;
};

// One decoded record: the value of every section.
struct DecodedRecord {
    RecordContext context;
    HeaderValues header;
    std::vector<InventorySlot> inventory;
    KindValues kind;
    StateValues state;
    ScriptValues scripts;
    ShapeValues shape;
    LookValues looks;
    TailValues tail;
};

// Returns false only when a byte is missing. After the marker, the following u16 is the version.
// Any other first byte is read as int8 and widened: 100 gives version 100, while 200 reads as -56
// and becomes 65480, which is above kActorRecordVersion.
bool readVersion(ByteStream& in, uint16_t& version) {
    uint8_t first = 0;
    if (!in.readUInt8(first)) return false;
    if (first == kActorRecordMarker) return in.readUInt16(version);
    version = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(first)));
    return true;
}

// Each decoder starts where the previous one stopped, so this order must match the byte order of
// actorSerialize. After the first failure, later sections are skipped and keep their defaults. The
// caller must check in.ok() before using d.
void decodeRecord(RecordFieldReader& in, DecodedRecord& d) {
    RecordContext& c = d.context;
    decodeHeader(in, c, d.header);
    if (in.ok()) decodeInventory(in, d.inventory);
    if (in.ok()) decodeKindBlocks(in, c, d.kind);
    if (in.ok()) decodeState(in, c, d.state);
    if (in.ok()) decodeVariablesAndScripts(in, c, d.scripts);
    if (in.ok()) decodeShape(in, d.shape);
    if (in.ok()) decodeLooks(in, c, d.looks);
    if (in.ok()) decodeTail(in, d.tail);
}

// Applies the sections with no checks, since decodeRecord already succeeded. finishAppliedRecord
// runs last so it sees every section in place; the type it receives comes from the decoded
// context.
void applyRecord(Actor& actor, const DecodedRecord& d, bool rebuildPhysics) {
    const RecordContext& c = d.context;
    applyHeader(actor, d.header);
    actor.inventory = d.inventory;
    applyKindBlocks(actor, c, d.kind);
    applyState(actor, c, d.state);
    applyVariablesAndScripts(actor, d.scripts);
    applyShape(actor, d.shape);
    applyLooks(actor, c, d.looks);
    applyTail(actor, d.tail);
    finishAppliedRecord(actor, c.type, rebuildPhysics);
}

}  // namespace

}  // namespace actorrecord

// The outer section spans the whole write. Each braced block scopes one Stage, so the profiler
// charges every encoder to its numbered stage. The encoder order is the byte order that
// decodeRecord reads back.
void actorSerialize(const Actor& actor, ByteStream& out) {
    using namespace actorrecord;
    actorprofile::Section section(kSectionActorSerialize);
    {
        Stage stage(1);
        encodeHeader(actor, out);
    }
    {
        Stage stage(2);
        encodeInventory(actor, out);
        encodeKindBlocks(actor, out);
    }
    {
        Stage stage(3);
        encodeState(actor, out);
    }
    {
        Stage stage(4);
        encodeVariables(actor, out);
    }
    {
        Stage stage(5);
        encodeSoundsAndTags(actor, out);
    }
    {
        Stage stage(6);
        encodeScripts(actor, out);
        encodeShapeFlags(actor, out);
    }
    {
        Stage stage(7);
        encodeShape(actor, out);
        encodeBodyLooks(actor, out);
    }
    {
        Stage stage(8);
        encodeLightsAndTint(actor, out);
        encodeTail(actor, out);
    }
    {
        Stage stage(9);
        encodeEndMarker(out);
    }
}

bool peekActorRecordVersion(ByteStream& in, uint16_t& version) {
    using actorrecord::readVersion;
    // The read position is restored on both outcomes. version is written only on success, so a
    // failed peek leaves the caller's value as it was.
    const int32_t start = in.readPosition();
    uint16_t found = 0;
    const bool ok = readVersion(in, found);
    in.setReadPosition(start);
    if (ok) version = found;
    return ok;
}

RecordReadResult checkActorRecord(ByteStream& in) {
    using namespace actorrecord;
    const int32_t start = in.readPosition();
    DecodedRecord decoded;
    // readVersion writes straight into the context, so the decoders see the version.
    uint16_t& version = decoded.context.version;
    RecordReadResult result = RecordReadResult::Done;
    if (!readVersion(in, version)) {
        result = RecordReadResult::Damaged;
    } else if (version > kActorRecordVersion) {
        result = RecordReadResult::Newer;
    } else if (version < kOldestByteStreamActorRecord) {
        result = RecordReadResult::OldFormat;
    } else {
        RecordFieldReader reader(in);
        decodeRecord(reader, decoded);
        if (!reader.ok()) result = RecordReadResult::Damaged;
    }
    // On Done the position is left after the record; every other result rewinds to where reading
    // began.
    if (result != RecordReadResult::Done) in.setReadPosition(start);
    return result;
}

RecordReadResult unserialize(Actor& actor, ByteStream& in, bool rebuildPhysics) {
    using namespace actorrecord;
    actorprofile::Section section(kSectionUnserialize);
    const int32_t start = in.readPosition();
    DecodedRecord decoded;
    // The same version checks as checkActorRecord. Here each early return rewinds the stream
    // itself, and only the newer case is reported.
    uint16_t& version = decoded.context.version;
    if (!readVersion(in, version)) {
        in.setReadPosition(start);
        return RecordReadResult::Damaged;
    }
    if (version > kActorRecordVersion) {
        in.setReadPosition(start);
        reportError(kNewerVersionMessage, false);
        return RecordReadResult::Newer;
    }
    if (version < kOldestByteStreamActorRecord) {
        in.setReadPosition(start);
        return RecordReadResult::OldFormat;
    }
    // Set before decoding, so the decoders can compare ids in the record against the actor being
    // read into.
    decoded.context.ownId = actor.id;
    RecordFieldReader reader(in);
    decodeRecord(reader, decoded);
    if (!reader.ok()) {
        in.setReadPosition(start);
        // Logs the version and the starting byte of the damaged record; the actor has not been
        // changed at this point.
        getGameLog().writeText("Actor record of version " + std::to_string(version) + " at byte " +
                               std::to_string(start) + " is damaged; the actor is left as it was\n");
        return RecordReadResult::Damaged;
    }
    applyRecord(actor, decoded, rebuildPhysics);
    return RecordReadResult::Done;
}
