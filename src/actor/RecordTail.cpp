// The record's tail: position and angle, ground elevation, rotation, the joint records,
// density, damping and bounciness, the end marker; and the last steps both readers take.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"
#include "world/World.h"

namespace actorrecord {

namespace {

constexpr uint8_t kEndMarker = 170;
constexpr double kFarOutside = 10000000.0;
constexpr uint32_t kMinJointBytes = 1 + 2 + 20 + 1;

void encodeJoint(const ActorJoint& joint, ByteStream& out) {
    out.writeUInt8(static_cast<uint8_t>(joint.kind));
    out.writeUInt16(joint.partnerId);
    for (float value : {joint.anchorAX, joint.anchorAY, joint.anchorBX, joint.anchorBY, joint.lengthOrAngle})
        out.writeFloat(value);
    out.writeUInt8(joint.builtByPartner);
    if (joint.kind == JointRevolute) {
        for (float value : {joint.lowerAngle, joint.upperAngle, joint.springAngle, joint.frequency, joint.motorSpeed})
            out.writeFloat(value);
    } else if (joint.kind == JointDistance) {
        out.writeFloat(joint.frequency);
    }
}

ActorJoint decodeJoint(RecordFieldReader& in) {
    ActorJoint joint;
    joint.kind = in.u8();
    joint.partnerId = in.u16();
    joint.anchorAX = in.f32();
    joint.anchorAY = in.f32();
    joint.anchorBX = in.f32();
    joint.anchorBY = in.f32();
    joint.lengthOrAngle = in.f32();
    joint.builtByPartner = in.u8();
    if (joint.kind == JointRevolute) {
        joint.lowerAngle = in.f32();
        joint.upperAngle = in.f32();
        joint.springAngle = in.f32();
        joint.frequency = in.f32();
        joint.motorSpeed = in.f32();
    } else if (joint.kind == JointDistance) {
        joint.frequency = in.f32();
    }
    return joint;
}

}  // namespace

void encodeTail(const Actor& actor, ByteStream& out) {
    out.writeFloat(actor.x);
    out.writeFloat(actor.y);
    out.writeFloat(static_cast<float>(actor.getAngle()));
    out.writeFloat(actor.groundElevation);
    out.writeUInt8(actor.canRotate);
    const uint32_t joints = writeCount8(out, actor.joints, "joints", actor.id);
    for (uint32_t i = 0; i < joints; ++i) encodeJoint(*actor.joints[i], out);
    out.writeFloat(actor.density);
    out.writeFloat(actor.damping);
    out.writeDouble(actor.bounciness);
}

void encodeEndMarker(ByteStream& out) {
    // The wielded items were never taken off (the stored armour and block left their
    // bonuses out instead, valuesWithoutWieldedItems), so there is nothing to wield again.
    out.writeUInt8(kEndMarker);
}

void decodeTail(RecordFieldReader& in, TailValues& t) {
    t.x = in.f32();
    t.y = in.f32();
    if (!std::isfinite(t.x) || !std::isfinite(t.y)) in.fail();  // no place on any map
    t.angle = in.f32();
    t.groundElevation = in.f32();
    t.canRotate = in.u8();

    const uint8_t joints = in.u8();
    if (!in.fits(joints, kMinJointBytes)) return;
    for (uint32_t i = 0; i < joints && in.ok(); ++i) t.joints.push_back(decodeJoint(in));
    t.density = in.f32();
    t.damping = in.f32();
    t.bounciness = in.f64();
    in.u8();  // the end marker; its value was never checked
}

void applyPosition(Actor& actor, float x, float y, float angle) {
    const float mapSize = actor.world ? actor.world->getMapSize() : static_cast<float>(actor.worldHalfSize);
    const float px = std::clamp(x, -mapSize, mapSize);
    const float py = std::clamp(y, -mapSize, mapSize);
    if (px < -kFarOutside || px > kFarOutside) actor.removeRequested = 1;
    actor.previousX = px;
    actor.previousY = py;
    actor.previousAngle = angle;
    actor.setPositionClamped(px, py, true);
    actor.setAngle(angle);
}

void applyTail(Actor& actor, const TailValues& t) {
    applyPosition(actor, t.x, t.y, t.angle);
    actor.groundElevation = t.groundElevation;
    actor.resetElevationCache();
    actor.canRotate = t.canRotate;

    // removeJoint takes a record's Box2D joints down with it, so none keeps its address.
    while (!actor.joints.empty()) actor.removeJoint(static_cast<int32_t>(actor.joints.size()) - 1);
    for (const ActorJoint& joint : t.joints) actor.addJointRecord(joint);
    actor.density = t.density;
    actor.damping = t.damping;
    actor.bounciness = t.bounciness;
}

void finishAppliedRecord(Actor& actor, int32_t type, bool rebuildPhysics) {
    if (type == ActorTerrain) actor.rebuildTerrainGraphics();
    if (type == ActorObject) actor_update_body_part(&actor, actor.rootBodyPart);
    actor.positionChanged = 1;
    if (rebuildPhysics) ActorRecreatePhysics(&actor);
}

}  // namespace actorrecord
