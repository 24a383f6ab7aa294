#pragma once
// The reader of actor records written before version 167, when records were packed into a
// bit stream with compressed texts. Maps, object files and player files of those versions
// still load through it; nothing writes this form, and the next save writes the current
// record.
//
// Each field exists from the version that introduced it; an older record gives the field its
// fixed preset (or leaves the actor's own value where the old game did), and old values are
// converted to today's meaning. The whole record is decoded into a plain value first and
// applied only when all of it decoded: the first field, count or text that cannot be read,
// or a count larger than the bits left, makes the record damaged and leaves the actor as it
// was. The end marker is read but not compared. Main thread only.
#include <cstdint>

#include "actor/ActorRecord.h"

class Actor;
class BitStream;

// The newest version a record may have (the current record's).
constexpr uint16_t kNewestOldReadableVersion = 195;

// Reads one old record at the read position of the stream into an existing actor (made for
// the record's kind) and leaves the read position after the end marker. A version above
// 195 is reported once ("This file was saved with a newer version of the game. Please
// update your installation.") and gives Newer; a damaged record gives Damaged. Both leave
// the actor unchanged (the read position then lies somewhere inside the record); callers
// stop reading the file. Never OldFormat.
RecordReadResult unserializeOld(Actor& actor, BitStream& in, bool rebuildPhysics);

// Decodes one old record at the read position without applying it or reporting anything:
// Done leaves the read position after it; Newer or Damaged leave it somewhere inside.
RecordReadResult checkOldActorRecord(BitStream& in);

// Reads an old record from `length` bytes (not copied). With `skipHeader` the header old
// object files put before their record (p8, p16 and three b32) is read and dropped first.
// The physics body is rebuilt. The number of bits consumed, or -1 when the header cannot be
// read or the record is newer or damaged.
int32_t unserializeOldFromMemory(Actor& actor, const uint8_t* bytes, int32_t length, bool skipHeader);

// Reads one record of the two lists that records of versions 35 to 46 carry and drops it.
// False when it cannot be read.
bool readOldDiscardedRecord(BitStream& in);
