// The lights an actor carries, the light of a light actor, and the texture replacements
// (pairs of texts swapped in the image paths of its body parts).
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"

// Every call appends a new light, so equal arguments twice give two lights; the body part id and
// the offsets place it on the actor, and the radius given is only the target.
void Actor::addAttachedLight(int32_t red, int32_t green, int32_t blue, uint8_t shadowFlag, int32_t bodyPartId,
                             double offsetX, double offsetY, double heightOffset, double radius) {
    DynamicLight light;
    light.targetRadius = static_cast<float>(radius);
    light.radius = 0.0f; // eases toward the target in the update
    light.red = red;
    light.green = green;
    light.blue = blue;
    light.shadowFlag = shadowFlag;
    light.bodyPartId = bodyPartId;
    light.offsetX = static_cast<float>(offsetX);
    light.offsetY = static_cast<float>(offsetY);
    light.heightOffset = static_cast<float>(heightOffset);
    attachedLights.push_back(light);
}

// Drops only the first light with the same colour and shadow flag and a target radius within 0.01,
// so 5.004 finds one added with 5; body part and offsets are not compared, and no match changes
// nothing.
void Actor::removeAttachedLight(int32_t red, int32_t green, int32_t blue, uint8_t shadowFlag, double radius) {
    auto it = std::find_if(attachedLights.begin(), attachedLights.end(), [&](const DynamicLight& light) {
        return light.red == red && light.green == green && light.blue == blue && light.shadowFlag == shadowFlag &&
               std::fabs(static_cast<double>(light.targetRadius) - radius) <= 0.01;
    });
    if (it != attachedLights.end()) attachedLights.erase(it);
}

// Made anew on each call from the actor's own light fields and its current position, with radius
// and target equal.
DynamicLight Actor::getDynamicLight() {
    DynamicLight light;
    light.lightId = id;
    light.targetRadius = light.radius = static_cast<float>(lightArea);
    light.x = getX();
    light.y = getY();
    light.height = getElevation();
    light.red = lightRed;
    light.green = lightGreen;
    light.blue = lightBlue;
    light.shadowFlag = lightNoShadows;
    light.extraFlag = 0;
    return light;
}

// True only when the list changed; an empty `to` removes the pair, and an empty `to` without a
// pair, or the same `to` again, returns false.
bool Actor::setTextureReplacement(const std::string& from, const std::string& to) {
    auto it = std::find_if(textureReplacements.begin(), textureReplacements.end(),
                           [&](const std::pair<std::string, std::string>& pair) { return pair.first == from; });
    if (it == textureReplacements.end()) {
        if (to.empty()) return false;
        textureReplacements.emplace_back(from, to);
        releaseKeyframeTextures();
        return true;
    }
    if (to.empty()) {
        textureReplacements.erase(it);
        return true;
    }
    if (it->second == to) return false;
    it->second = to;
    releaseKeyframeTextures();
    return true;
}
