#pragma once
// The actor record: the one persisted form of an actor, embedded one per actor in maps, the
// player file, object files, the editor's snapshots and the duplicate-actor action. The
// enclosing format frames it; a reader consumes exactly the bytes the writer produced.
//
// Writing always gives the newest version and never changes the actor. Reading takes
// versions 167 to 195 from a byte stream: the whole record is decoded into a plain value
// first (every read checked against the bytes left, every count against the bytes its
// entries need) and applied to the actor only when all of it decoded, so a damaged,
// truncated or newer record leaves the actor as it was. Main thread only.
#include <cstdint>

class Actor;
class ByteStream;

constexpr uint16_t kActorRecordVersion = 195;
// Older records are bit-stream records with their own reader.
constexpr uint16_t kOldestByteStreamActorRecord = 167;

enum class RecordReadResult {
    Done,       // the record was applied; the read position is after it
    Newer,      // written by a newer game: reported to the player, nothing changed
    Damaged,    // ends early, a count beyond the bytes left, a refused text, a bad kind
    OldFormat,  // below 167: for the bit-stream reader
};

// Appends the actor's record (version 195) at the end of the stream.
void actorSerialize(const Actor& actor, ByteStream& out);

// Reads one record at the read position into an existing actor (made for the record's kind
// or as an object; the record's kind is taken). With `rebuildPhysics` the physics body is
// rebuilt at the end. On any result but Done the actor and the read position are as they
// were; a newer record is reported through reportError once, here; callers stop reading.
RecordReadResult unserialize(Actor& actor, ByteStream& in, bool rebuildPhysics);

// Decodes the record at the read position without applying it: Done leaves the read position
// after the record; any other result leaves it where it was and reports nothing. For readers
// of enclosing files that check everything before they change anything (the player file).
RecordReadResult checkActorRecord(ByteStream& in);

// The version of the record at the read position by the first-byte rule (a first byte of
// 111 is the marker and the u16 version follows; any other first byte is the version,
// widened with its sign). The read position does not move; false when the bytes are missing.
bool peekActorRecordVersion(ByteStream& in, uint16_t& version);
