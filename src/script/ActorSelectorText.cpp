/*
 * Reads the actor id from the leading number of a selector's stored text.
 */
#include "script/ActorSelectorText.h"

#include <cstdlib>

#include "engine/MathHelpers.h"

int32_t actorSelectorId(const std::string& text) {
    return clampToInt(std::strtod(text.c_str(), nullptr));
}
