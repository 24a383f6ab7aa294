#pragma once
// Pieces of a bot's death that other files and the tests name (BotDeath.cpp).
#include <cstdint>
#include <string>

// The timed script a dead bot receives: it ends the body's part in physics once the race's
// moveAfterDeathTime has passed. Saved games store the name as it stands.
inline constexpr const char* kRemovePhysicsScriptName = "removephysis";
constexpr int32_t kRemovePhysicsActionId = 134;

// Parses one entry of a race's itemDrops: an item name, optionally followed by "(a-b)"
// for a count drawn from a up to one less than b (a when equal). False (nothing dropped)
// for an unknown item, a bracket without both numbers, or a range that runs backwards.
bool parseRaceDrop(const std::string& entry, int32_t& itemTypeId, int32_t& count);
