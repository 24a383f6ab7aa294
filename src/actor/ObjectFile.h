#pragma once
// Object files (".ob2"): a group of actors kept as a template (prefab objects, bots'
// bodies, items' looks). The content (behind the u32 length the object cache strips) is
// u8 27, u8 1, u16 count, then per actor f32 dx, f32 dy (from the group's mean position),
// f32 angle and its actor record. Files of the older bit-stream form are read, never
// written. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/ActorLoadFile.h"

class Actor;
class World;

// Writes the actors as a group file at exactly `path` through the safe-write helper (the
// old file stays as it was on failure). False, with "Could not save object file: <path>"
// reported, for an empty path or a failed write; a group of more than 65535 actors (the
// count is 16 bits) is refused the same way, the message naming the limit.
bool saveObjectFile(const std::string& path, const std::vector<Actor*>& actors);

// What became of a group file: made (possibly empty), not there, or refused after the
// player or the log was told why.
enum class GroupFileOutcome { Created, Missing, Refused };

// Creates every actor of the file with its offset from (x, y) and its angle, finishes each
// (WorldHandleLoadedActor) and re-binds the references inside the group; the new ids in
// file order. A missing file: "Object loader: Could not load file <path>" is logged and the
// list is empty. A damaged file, or a record the reader refuses, stops the creation: the
// actors made from the file so far are removed, the list is empty and "Damaged object
// file: <path>" is reported (a newer record's own message stands for it). A table full up
// to its id ceiling stops it the same way with a log line instead of the box.
std::vector<int32_t> WorldCreateActorsFromFile(World* world, const std::string& path, double x, double y,
                                               GroupFileOutcome* outcome = nullptr);

// Re-binds a freshly created group to its new ids: fresh link numbers above every one in
// use, joints, attachments, owners and "actorSelector" script parameters pointing at group
// members (by their storedId) follow them; joints and attachments leaving the group go.
void WorldHandleJointsAndScriptsForCopiedActors(World* world, const std::vector<int32_t>& ids);
