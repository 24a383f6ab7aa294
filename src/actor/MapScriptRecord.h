#pragma once
// The stored forms of scripts: the map-script record (one MapScript with its condition
// groups, actions and else-actions) and the waiting-scripts block (an actor's queued action
// lists). Both travel inside actor records, the player file, dialogue and the editor's
// script copy. Writers never change what they write; readers decode the whole record first
// and change their output only when all of it decoded. Main thread only.
#include <cstdint>
#include <vector>

#include "actor/ActorRecords.h"

class Actor;
class ByteStream;

namespace actorrecord {
class RecordFieldReader;
}

// Appends the map-script record of the script. `ownerId` names the actor in the log when a
// list or a text is too long for its stored form (-1: none).
void SerializeMapScript(ByteStream& out, const MapScript& script, int32_t ownerId = -1);
// Reads one map-script record at the read position into `script` (made anew). False when
// the record is damaged (ends early, a count larger than the bytes left, a refused text):
// then `script` and the read position are as they were.
bool unserializeMapScript(ByteStream& in, MapScript& script);

// Appends the waiting-scripts block; a target that is the actor itself is stored as -2.
void SerializeWaitingScripts(const Actor& actor, ByteStream& out);
// The same block from a list of waiting scripts; a target equal to `ownId` is stored as -2.
void SerializeWaitingScripts(const std::vector<WaitingScript>& scripts, int32_t ownId, ByteStream& out);
// Replaces the actor's waiting scripts with the block at the read position (-2 becomes the
// actor's id). False when the block is damaged: then the actor and the read position are
// as they were.
bool unserializeWaitingScripts(Actor& actor, ByteStream& in);

namespace actorrecord {
// The decoding steps, for the readers of enclosing records: each fills its output from the
// reader and leaves the reader failed when the bytes are damaged.
void decodeMapScript(RecordFieldReader& in, MapScript& script);
void decodeWaitingScripts(RecordFieldReader& in, int32_t ownId, std::vector<WaitingScript>& scripts);
}  // namespace actorrecord
