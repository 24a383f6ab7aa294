#pragma once
// The dialogue stream: every DialogueNode of an actor with its replies and scripts. Part of a
// bot's actor record and the content of the dialogue editor's files. Main thread only.
#include <cstdint>
#include <vector>

#include "actor/ActorRecords.h"

class Actor;
class ByteStream;

namespace actorrecord {
class RecordFieldReader;
}

// Appends the dialogue stream of the actor's dialogue.
void SerializeDialogue(ByteStream& out, const Actor& actor);
// Replaces the actor's dialogue with the nodes at the read position. False when the stream
// is damaged: then the actor and the read position are as they were.
bool unserializeDialogue(Actor& actor, ByteStream& in);

namespace actorrecord {
// The decoding step for enclosing records; leaves the reader failed on damage.
void decodeDialogue(RecordFieldReader& in, std::vector<DialogueNode>& nodes);
}  // namespace actorrecord
