// The record's physics: the shape kind and projectile flags, the movement axis, actors the
// ray physics ignores, timed forces, then the box or circle size or the chain outline. The
// position, joints and density are in the tail (RecordTail.cpp).
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"

namespace actorrecord {

namespace {

// The smallest chain vertex is 13 bytes: three floats and the same-texture byte, with no texture
// text.
constexpr uint32_t kMinChainVertexBytes = 4 + 4 + 4 + 1;

void encodeOutline(const Actor& actor, ByteStream& out) {
    // The chain block holds the width, a 16-bit vertex count, and then x, y, z and a texture flag
    // for each vertex.
    out.writeFloat(actor.chainWidth);
    const std::vector<PolygonVertex>& vertices = actor.physicsOutline.vertices;
    const uint32_t count = storedCount(vertices.size(), 65535, "physics outline", actor.id);
    out.writeUInt16(static_cast<uint16_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        out.writeFloat(vertices[i].x);
        out.writeFloat(vertices[i].y);
        out.writeFloat(vertices[i].z);
        // Flag 1 means the vertex shares the previous vertex's edge texture and no text follows.
        // The first vertex always writes its texture. For example, textures A, A, B are written as
        // 0 A, 1, 0 B.
        const bool same = i > 0 && vertices[i].edgeTexture == vertices[i - 1].edgeTexture;
        out.writeUInt8(same ? 1 : 0);
        if (!same) writeRecordText(out, vertices[i].edgeTexture, "outline texture path", actor);
    }
}

void decodeOutline(RecordFieldReader& in, ShapeValues& s) {
    s.chainWidth = in.f32();
    const uint16_t vertices = in.u16();
    if (!in.fits(vertices, kMinChainVertexBytes)) return;
    s.chainOutline.vertices.reserve(vertices);
    std::string edgeTexture;  // a vertex with the same-texture flag keeps the previous one
    for (uint32_t i = 0; i < vertices && in.ok(); ++i) {
        const float vx = in.f32();
        const float vy = in.f32();
        const float vz = in.f32();
        if (in.u8() == 0) edgeTexture = in.text(kRecordTextBuffer);
        // addVertex appends the vertex, and the carried texture is then set on that new last
        // vertex.
        s.chainOutline.addVertex(vx, vy, vz);
        s.chainOutline.vertices.back().edgeTexture = edgeTexture;
    }
}

}  // namespace

void encodeShapeFlags(const Actor& actor, ByteStream& out) {
    // The shape kind is written as one byte, which decodeShape reads as signed.
    out.writeUInt8(static_cast<uint8_t>(actor.shapeKind));
    for (uint8_t flag : {actor.bullet, actor.hasMass, actor.faceFlightDirection, actor.projectileAffectedByGravity})
        out.writeUInt8(flag);
    out.writeUInt8(actor.firedProjectile);
    // deflectable is written only for a fired projectile, the axis angle only when the movement
    // axis is on, and the ray-ignored list only with mass. decodeShape tests the same flags in the
    // same order.
    if (actor.firedProjectile) out.writeUInt8(actor.deflectable);
    out.writeUInt8(actor.movementAxisOn);
    if (actor.movementAxisOn) out.writeFloat(actor.movementAxisAngle);
    if (actor.hasMass) {
        const uint32_t ignored = writeCount8(out, actor.rayIgnoredActors, "ray-ignored actors", actor.id);
        // Each ray-ignored actor id takes 16 bits.
        for (uint32_t i = 0; i < ignored; ++i) out.writeUInt16(static_cast<uint16_t>(actor.rayIgnoredActors[i]));
    }
    // Each timed force takes 17 bytes: the fade byte and four floats.
    const uint32_t forces = writeCount8(out, actor.timedForces, "timed forces", actor.id);
    for (uint32_t i = 0; i < forces; ++i) {
        const TimedForce& force = actor.timedForces[i];
        out.writeUInt8(force.fade);
        out.writeFloat(force.forceX);
        out.writeFloat(force.forceY);
        out.writeFloat(force.secondsLeft);
        out.writeFloat(force.totalSeconds);
    }
}

void encodeShape(const Actor& actor, ByteStream& out) {
    // Rectangles and circles store width and height, and a chain stores its outline. Other kinds
    // store nothing more.
    if (actor.shapeKind == ShapeRectangle || actor.shapeKind == ShapeCircle) {
        out.writeFloat(actor.shapeWidth);
        out.writeFloat(actor.shapeHeight);
    } else if (actor.shapeKind == ShapeChain) {
        encodeOutline(actor, out);
    }
}

void decodeShape(RecordFieldReader& in, ShapeValues& s) {
    s.shapeKind = in.i8();
    s.bullet = in.u8();
    s.hasMass = in.u8();
    s.faceFlightDirection = in.u8();
    s.projectileAffectedByGravity = in.u8();
    s.firedProjectile = in.u8();
    if (s.firedProjectile) s.deflectable = in.u8();
    s.movementAxisOn = in.u8();
    if (s.movementAxisOn) s.movementAxisAngle = in.f32();
    if (s.hasMass) {
        const uint8_t ignored = in.u8();
        // The bound is two bytes per ignored id.
        if (!in.fits(ignored, 2)) return;
        for (uint32_t i = 0; i < ignored && in.ok(); ++i) s.rayIgnoredActors.push_back(in.u16());
    }
    const uint8_t forces = in.u8();
    // The bound is 17 bytes per force, the same layout encodeShapeFlags writes.
    if (!in.fits(forces, 17)) return;
    for (uint32_t i = 0; i < forces && in.ok(); ++i) {
        TimedForce force;
        force.fade = in.u8();
        force.forceX = in.f32();
        force.forceY = in.f32();
        force.secondsLeft = in.f32();
        force.totalSeconds = in.f32();
        s.timedForces.push_back(force);
    }
    if (s.shapeKind == ShapeRectangle || s.shapeKind == ShapeCircle) {
        s.shapeWidth = in.f32();
        s.shapeHeight = in.f32();
    } else if (s.shapeKind == ShapeChain) {
        decodeOutline(in, s);
    }
}

void applyShape(Actor& actor, const ShapeValues& s) {
    actor.shapeKind = s.shapeKind;
    actor.bullet = s.bullet;
    actor.hasMass = s.hasMass;
    actor.faceFlightDirection = s.faceFlightDirection;
    actor.projectileAffectedByGravity = s.projectileAffectedByGravity;
    actor.firedProjectile = s.firedProjectile;
    // deflectable and the axis angle are optional in s and are applied only when the record held
    // them. Otherwise the actor keeps its current values.
    if (s.deflectable) actor.deflectable = *s.deflectable;
    actor.movementAxisOn = s.movementAxisOn;
    if (s.movementAxisAngle) actor.movementAxisAngle = *s.movementAxisAngle;
    actor.rayIgnoredActors = s.rayIgnoredActors;
    actor.timedForces = s.timedForces;
    // The shape is built from the stored size or outline; ray physics needs no size. Other kinds
    // build nothing.
    switch (s.shapeKind) {
    case ShapeRectangle: actor.makeRectangleShape(s.shapeWidth, s.shapeHeight); break;
    case ShapeCircle: actor.makeCircleShape(s.shapeWidth, s.shapeHeight); break;
    case ShapeChain: actor.makeChainShape(s.chainOutline, s.chainWidth); break;
    case ShapeRayPhysics: actor.switchToRayPhysics(); break;
    default: break;
    }
    // setBullet runs after the shape has been built.
    actor.setBullet(s.bullet != 0);
}

}  // namespace actorrecord
