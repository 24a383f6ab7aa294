#include "terrain/FloorSceneNode.h"

#include "engine/ByteStream.h"

#include "engine/GameLog.h"
#include "engine/StandInCalls.h"

#include <string>

namespace {
std::string number(float v) {
    return std::to_string(v);
}
} // namespace

FloorSceneNode::FloorSceneNode(World* world, platform::RenderDevice* device) : world_(world), device_(device) {
    noteStandInCall("FloorSceneNode::FloorSceneNode");
}

FloorSceneNode::~FloorSceneNode() {
    noteStandInCall("FloorSceneNode::~FloorSceneNode");
}

void FloorSceneNode::resize(int32_t size) {
    size_ = size;
    noteStandInCall("FloorSceneNode::resize " + std::to_string(size));
}

void FloorSceneNode::releaseGrids() {
    noteStandInCall("FloorSceneNode::releaseGrids");
}

void FloorSceneNode::advanceClock(float dt) {
    noteStandInCall("FloorSceneNode::advanceClock " + number(dt));
}

void FloorSceneNode::attachTerrainActor(Actor* actor) {
    (void)actor;
    noteStandInCall("FloorSceneNode::attachTerrainActor");
}

void FloorSceneNode::updateAllAvailability() {
    noteStandInCall("FloorSceneNode::updateAllAvailability");
}

void FloorSceneNode::createPhysicsGrid() {
    noteStandInCall("FloorSceneNode::createPhysicsGrid");
}

void FloorSceneNode::setUniformLighting(bool on) {
    uniformLighting_ = on;
    noteStandInCall(std::string("FloorSceneNode::setUniformLighting ") + (on ? "1" : "0"));
}

void FloorSceneNode::releaseDeviceObjects() {
    noteStandInCall("FloorSceneNode::releaseDeviceObjects");
}

void FloorSceneNode::restoreDeviceObjects() {
    noteStandInCall("FloorSceneNode::restoreDeviceObjects");
}

void FloorSceneNode::highlightOn() {
    noteStandInCall("FloorSceneNode::highlightOn");
}

void FloorSceneNode::highlightOff() {
    noteStandInCall("FloorSceneNode::highlightOff");
}

void FloorSceneNode::paintTexture(float x, float y, float radius, int32_t textureIndex) {
    (void)x, (void)y, (void)radius, (void)textureIndex;
    noteStandInCall("FloorSceneNode::paintTexture");
}

void FloorSceneNode::raiseHeight(float x, float y, float radius, float amount) {
    (void)x, (void)y, (void)radius, (void)amount;
    noteStandInCall("FloorSceneNode::raiseHeight");
}

void FloorSceneNode::setHeight(float x, float y, float radius, float height) {
    (void)x, (void)y, (void)radius, (void)height;
    noteStandInCall("FloorSceneNode::setHeight");
}

void FloorSceneNode::fillHeight(float x, float y, float height) {
    (void)x, (void)y, (void)height;
    noteStandInCall("FloorSceneNode::fillHeight");
}

void FloorSceneNode::smoothHeight(float x, float y, float radius) {
    (void)x, (void)y, (void)radius;
    noteStandInCall("FloorSceneNode::smoothHeight");
}

void FloorSceneNode::drawLayerCounts() {
    noteStandInCall("FloorSceneNode::drawLayerCounts");
}

float FloorSceneNode::getHeightAt(float x, float y) const {
    return heightQuery ? heightQuery(x, y) : 0.0f;
}

void FloorSceneNode::getLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    (void)x, (void)y;
    r = g = b = 255;
}

void FloorSceneNode::getLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    (void)x, (void)y;
    r = g = b = 0;
}

int32_t FloorSceneNode::isBlockedAt(float x, float y) const {
    (void)x, (void)y;
    return 0;
}

std::string FloorSceneNode::getWalkSound(float x, float y) const {
    (void)x, (void)y;
    return "walkdefault";
}

float FloorSceneNode::getLightLevelAt(float x, float y) const {
    (void)x, (void)y;
    return 1.0f;
}

void FloorSceneNode::save(ByteStream& stream) const {
    noteStandInCall("FloorSceneNode::save");
    stream.writeUInt16(kSectionMagic);
    stream.writeInt32(kSectionVersion);
}

bool FloorSceneNode::load(ByteStream& stream, int32_t mapSize) {
    noteStandInCall("FloorSceneNode::load " + std::to_string(mapSize));
    const int32_t start = stream.readPosition();
    uint16_t magic = 0;
    int32_t version = 0;
    if (!stream.readUInt16(magic) || magic != kSectionMagic) {
        stream.setReadPosition(start);
        getGameLog().writeText("Floor: the map file has no floor section.\n");
        return false;
    }
    if (!stream.readInt32(version)) {
        stream.setReadPosition(start);
        getGameLog().writeText("Floor: the floor section is cut short.\n");
        return false;
    }
    if (version > kSectionVersion || version < 1) {
        stream.setReadPosition(start);
        getGameLog().writeText("Floor: floor section version ").writeInt(version).writeText(" is not known.\n");
        return false;
    }
    size_ = mapSize;
    return true;
}

void calculateLights(FloorSceneNode* floor, int32_t firstX, int32_t firstY, int32_t lastX, int32_t lastY) {
    (void)floor;
    noteStandInCall("calculateLights " + std::to_string(firstX) + " " + std::to_string(firstY) + " " +
                    std::to_string(lastX) + " " + std::to_string(lastY));
}
