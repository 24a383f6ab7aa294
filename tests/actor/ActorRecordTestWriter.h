/*
 * Serializes an actor into a ByteStream in the record layout of a chosen version v, writing every
 * field in a fixed order and leaving out any field whose version gate v does not reach, which
 * shifts all later bytes. writeTestActorRecord drives the whole record: it writes common fields,
 * then a middle section chosen by actor.type, and for non-bots calls writeTestBodyPart, which
 * recurses through child parts, and writeTestAnimations, which packs keyframe angles through
 * testAngle. Dialogue, map scripts and waiting scripts go through the game's own serializers, so
 * only the layout around them is spelled out here.
 */
#pragma once
// Writes an actor's record in the layout of any byte-stream version from 167 to 195, item by
// item from the record table, for the reader tests: records of older versions (which the
// game never writes) and, at 195, a second opinion on the game's own writer. Fields an older
// version lacks are left out; everything else comes from the actor as it is.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/DialogueRecord.h"
#include "actor/MapScriptRecord.h"
#include "combat/Brain.h"
#include "engine/ByteStream.h"

namespace actortest {

// Writes one part and then its whole subtree depth first with the same version, so a part's
// descendants follow it directly in the stream before its next sibling.
inline void writeTestBodyPart(ByteStream& out, const BodyPart& part, uint16_t v) {
    out.writeInt32(part.id);
    out.writeInt32(part.parentId);
    out.writeUInt8(part.effect3d);
    if (v >= 174) out.writeString(part.modelPath);
    out.writeString(part.texturePath);
    out.writeFloat(part.textureOffsetX);
    out.writeFloat(part.textureOffsetY);
    out.writeFloat(part.textureScaleX);
    if (v >= 176) out.writeFloat(part.textureScaleY);
    for (uint8_t flag : {part.terrainStyle, part.twoSided, part.additive, part.castShadow}) out.writeUInt8(flag);
    out.writeUInt16(part.slotNumber);
    if (v >= 179) out.writeUInt8(part.zWrite);
    // Fields are written in layout order, not version order: the 183 and 188 fields come before
    // the 182 and 180 ones, so each gate must stay at its own position.
    if (v >= 183) out.writeFloat(part.renderOrderBias);
    if (v >= 188) out.writeFloat(part.zBias);
    if (v >= 182) out.writeUInt8(part.faceCamera);
    if (v >= 180) out.writeUInt8(part.smooth);
    // extraValue is narrowed to a float here, whatever its in-memory type.
    out.writeFloat(static_cast<float>(part.extraValue));
    for (float value : {part.x, part.y, part.angleX, part.angleY, part.angleZ, part.offsetX, part.offsetY, part.height,
                        part.altitude, part.size})
        out.writeFloat(value);
    out.writeUInt8(part.ownOutline);
    // Outline vertices appear only when ownOutline is nonzero, preceded by a 16-bit vertex count;
    // otherwise just the flag byte is written.
    if (part.ownOutline) {
        out.writeUInt16(static_cast<uint16_t>(part.outline.vertices.size()));
        for (const PolygonVertex& vertex : part.outline.vertices) {
            out.writeFloat(vertex.x);
            out.writeFloat(vertex.y);
            out.writeFloat(vertex.z);
            out.writeString(vertex.edgeTexture);
        }
    }
    // The child count takes one byte and precedes the children, each written recursively with the
    // same version.
    out.writeUInt8(static_cast<uint8_t>(part.children.size()));
    for (const BodyPart* child : part.children) writeTestBodyPart(out, *child, v);
}

// Brings the angle into 0..360 by whole turns, then stores hundredths of a degree truncated toward
// zero: -90 becomes 270 and then 27000, while 360 stays and gives 36000, which still fits in 16
// bits.
inline uint16_t testAngle(float degrees) {
    while (degrees < 0.0f) degrees += 360.0f;
    while (degrees > 360.0f) degrees -= 360.0f;
    return static_cast<uint16_t>(static_cast<int32_t>(degrees * 100.0f));
}

// Writes the flag and the count of non-deleted animations, then each live animation with its slot
// index, so gaps left by deleted slots survive the round trip.
inline void writeTestAnimations(ByteStream& out, const Actor& actor, uint16_t v) {
    out.writeUInt8(actor.animationsFlag);
    uint8_t count = 0;
    for (const Animation& animation : actor.animations) count += animation.deleted ? 0 : 1;
    out.writeUInt8(count);
    for (size_t slot = 0; slot < actor.animations.size(); ++slot) {
        const Animation& a = actor.animations[slot];
        if (a.deleted) continue;
        out.writeUInt8(a.playing);
        out.writeString(a.name);
        // The original slot number, not the running position, is stored; skipping a deleted slot 1
        // still writes slot 2 as 2.
        out.writeUInt8(static_cast<uint8_t>(slot));
        out.writeUInt8(a.loop);
        if (v >= 177) out.writeUInt8(a.linear);
        // Phase and speed are stored as signed hundredths: a phase of 1.5 becomes 150 and a speed
        // of -0.25 becomes -25.
        out.writeInt16(static_cast<int16_t>(static_cast<int32_t>(a.phase * 100.0f)));
        out.writeInt16(static_cast<int16_t>(static_cast<int32_t>(a.speed * 100.0f)));
        out.writeInt32(a.followUp);
        out.writeUInt8(a.rewind);
        out.writeUInt8(a.hold);
        if (v >= 175) out.writeDouble(a.power);
        if (v >= 178) out.writeDouble(a.framesPerSecond);
        out.writeUInt16(static_cast<uint16_t>(a.length));
        // A track is written only when it has keyframes and its row number names a body part the
        // actor has; the row index doubles as that part's id in the stream.
        std::vector<size_t> rows;
        for (size_t row = 0; row < a.tracks.size(); ++row)
            if (!a.tracks[row].keyframes.empty() && actor.findBodyPart(static_cast<int32_t>(row))) rows.push_back(row);
        out.writeUInt8(static_cast<uint8_t>(rows.size()));
        for (size_t row : rows) {
            out.writeUInt8(static_cast<uint8_t>(row));
            out.writeUInt16(static_cast<uint16_t>(a.tracks[row].keyframes.size()));
            for (const Keyframe& k : a.tracks[row].keyframes) {
                // Keyframe x and y are stored as signed hundredths, angles through testAngle, and
                // z, scales and alpha as full floats.
                out.writeUInt16(static_cast<uint16_t>(k.frame));
                out.writeInt16(static_cast<int16_t>(static_cast<int32_t>(k.x * 100.0f)));
                out.writeInt16(static_cast<int16_t>(static_cast<int32_t>(k.y * 100.0f)));
                out.writeFloat(k.z);
                out.writeUInt16(testAngle(k.angleX));
                out.writeUInt16(testAngle(k.angleY));
                out.writeUInt16(testAngle(k.angleZ));
                out.writeFloat(k.scaleX);
                out.writeFloat(k.scaleY);
                out.writeFloat(k.alpha);
                out.writeString(k.texturePath);
            }
        }
    }
}

// The record of `a` as version `v` wrote it. `armor` and `block` are the values stored for
// variables 4 and 5 (a bot's wielded items' bonuses left out by the caller).
inline void writeTestActorRecord(ByteStream& out, const Actor& a, uint16_t v) {
    // The leading marker byte, then the 16-bit version that governs every gate below.
    out.writeUInt8(111);
    out.writeUInt16(v);
    // From 186 the id takes 32 bits; below it is truncated to 16, so the test's prefix through the
    // sound-scape strength is 1+2+4+4+1+6+1+4 = 23 bytes at 186 and later, 21 before.
    if (v >= 186)
        out.writeInt32(a.id);
    else
        out.writeInt16(static_cast<int16_t>(a.id));
    out.writeUInt32(static_cast<uint32_t>(a.key));
    // A spare byte, always zero.
    out.writeUInt8(0);
    // Seven one-byte values, the sound-scape id last, so the strength float follows it directly.
    for (uint8_t flag : {a.hidden, a.editorMark, a.draggable, a.started, a.graphicsEffect, a.fixedElevation,
                         a.soundscapeId})
        out.writeUInt8(flag);
    out.writeFloat(a.soundscapeStrength);
    out.writeFloat(a.pulseDuration);
    out.writeFloat(a.pulseFrequency);
    if (v >= 171) out.writeUInt8(a.onMinimap);
    if (v >= 173) {
        out.writeFloat(a.cameraAreaInner);
        out.writeFloat(a.cameraAreaOuter);
        out.writeFloat(a.cameraAreaAngle);
    }
    if (v >= 181) out.writeUInt8(a.customTextures);
    // A shake is stored only while time is left and strength is positive: a 1 byte and four
    // floats; otherwise a lone 0 byte, so a shake of strength 0 costs one byte.
    const bool shake = a.shakeTimeLeft >= 0.0f && a.shakeStrength > 0.0f;
    out.writeUInt8(shake ? 1 : 0);
    if (shake)
        for (float value : {a.shakeRadius, a.shakeStrength, a.shakeTimeLeft, a.shakeDuration}) out.writeFloat(value);
    out.writeString(a.labelText);
    out.writeUInt8(a.labelOn);
    out.writeInt32(a.holderId);
    out.writeUInt16(static_cast<uint16_t>(a.attachments.size()));
    for (const ActorAttachment& attachment : a.attachments) {
        // Attachment ids take 32 bits from 187 and 16 unsigned bits before.
        if (v >= 187)
            out.writeInt32(attachment.actorId);
        else
            out.writeUInt16(static_cast<uint16_t>(attachment.actorId));
        out.writeFloat(attachment.angleOffset);
        out.writeFloat(attachment.offsetX);
        out.writeFloat(attachment.offsetY);
    }
    // The slot count is one past the last slot that holds items or is linked; trailing empty,
    // unlinked slots are dropped, so slots filled, empty, linked gives 3.
    int32_t slots = 0;
    for (size_t i = 0; i < a.inventory.size(); ++i)
        if (a.inventory[i].count > 0 || a.inventory[i].linkedSlot != -1) slots = static_cast<int32_t>(i) + 1;
    out.writeInt32(slots);
    for (int32_t i = 0; i < slots; ++i) {
        const InventorySlot& slot = a.inventory[static_cast<size_t>(i)];
        // Each stored slot starts with an empty marker: 1 for an empty slot, which then has no
        // further bytes, or 0 followed by the item's fields.
        out.writeUInt8(slot.count <= 0 ? 1 : 0);
        if (slot.count <= 0) continue;
        out.writeInt32(slot.itemTypeId);
        out.writeInt32(slot.count);
        out.writeDouble(slot.amount);
        out.writeDouble(slot.value);
        out.writeUInt8(slot.wielded);
        out.writeUInt8(slot.noDrop);
        out.writeInt16(slot.linkedSlot);
    }
    out.writeUInt8(a.makePropOnHit);
    out.writeUInt8(a.encounterSpawn);
    out.writeUInt8(static_cast<uint8_t>(a.type));
    if (a.type == ActorItem) {
        out.writeInt16(static_cast<int16_t>(a.itemTypeId));
        out.writeUInt16(static_cast<uint16_t>(a.itemCount));
        out.writeDouble(a.itemAmount);
        out.writeDouble(a.itemValue);
        out.writeInt32(a.ownerId);
    }
    // The bot block dereferences aiBrain, so a bot passed here must have a brain.
    if (a.type == ActorBot) {
        out.writeUInt8(static_cast<uint8_t>(a.autoDifficulty));
        for (const std::string* text : {&a.relationGroup, &a.footStepImageLeft, &a.footStepImageRight, &a.portrait})
            out.writeString(*text);
        out.writeInt32(a.raceId);
        out.writeUInt8(a.aiAwake);
        out.writeUInt8(a.invulnerable);
        const Brain& b = *a.aiBrain;
        out.writeInt32(b.leaderId);
        out.writeUInt8(b.steeredByPointer);
        out.writeUInt8(b.idleActivity);
        for (float value : {b.idleActivityTime, b.formationAngle, b.formationDistance, b.pause}) out.writeFloat(value);
        out.writeUInt8(b.scanWhileBusy);
        if (v >= 172) out.writeUInt8(b.savedCollidesWithPlayer);
        out.writeUInt8(static_cast<uint8_t>(b.tasks.size()));
        for (const BrainTask& task : b.tasks) {
            out.writeUInt8(task.type);
            out.writeInt32(task.targetId);
            out.writeFloat(task.x);
            out.writeFloat(task.y);
            out.writeFloat(task.param);
        }
        SerializeDialogue(out, a);
        out.writeUInt8(a.side);
        // Side relations are trimmed after the last nonzero entry and narrowed to floats: {0.5, 0,
        // 0} writes a count of 1 and one float.
        size_t relations = 0;
        for (size_t i = 0; i < a.sideRelations.size(); ++i)
            if (!(a.sideRelations[i] == 0.0)) relations = i + 1;
        out.writeUInt8(static_cast<uint8_t>(relations));
        for (size_t i = 0; i < relations; ++i) out.writeFloat(static_cast<float>(a.sideRelations[i]));
        out.writeDouble(a.stunTime);
        out.writeUInt8(a.talkDisabled);
        out.writeFloat(a.speedBoostFactor);
        out.writeFloat(a.speedBoostTime);
        out.writeUInt8(static_cast<uint8_t>(a.poisonEntries.size()));
        for (const PoisonEntry& entry : a.poisonEntries) {
            out.writeInt32(entry.sourceId);
            out.writeFloat(entry.damagePerSecond);
            out.writeFloat(entry.secondsLeft);
        }
        for (const std::vector<int32_t>* list : {&a.removedBodyParts, &a.harmlessActors}) {
            out.writeInt32(static_cast<int32_t>(list->size()));
            for (int32_t value : *list) out.writeInt32(value);
        }
        out.writeUInt16(static_cast<uint16_t>(a.skills.size()));
        for (const ActorSkill& skill : a.skills) {
            out.writeString(skill.name);
            out.writeDouble(skill.cooldown);
            out.writeUInt8(skill.fromRace);
            if (v >= 170) out.writeUInt8(skill.learned);
        }
        // Only the newest 1000 log entries are kept: with 1200 entries first is 200 and the count
        // written is 1000.
        const size_t first = a.conversationLog.size() > 1000 ? a.conversationLog.size() - 1000 : 0;
        out.writeUInt16(static_cast<uint16_t>(a.conversationLog.size() - first));
        for (size_t i = first; i < a.conversationLog.size(); ++i) {
            const ConversationLogEntry& entry = a.conversationLog[i];
            out.writeString(entry.text);
            out.writeString(entry.speakerName);
            out.writeUInt8(entry.lineFlag);
            if (v >= 168) out.writeUInt8(entry.conversationEnd);
        }
        // Selected ammo, written from 169, is a 32-bit pair count followed by weapon and ammo ids.
        if (v >= 169) {
            out.writeInt32(static_cast<int32_t>(a.selectedAmmo.size()));
            for (const auto& [weapon, ammo] : a.selectedAmmo) {
                out.writeInt32(weapon);
                out.writeInt32(ammo);
            }
        }
    }
    // Terrain fields come from the root body part, so a terrain actor needs one; the z bias and
    // render-order bias pair starts at 189.
    if (a.type == ActorTerrain) {
        const BodyPart& root = *a.rootBodyPart;
        out.writeFloat(root.textureScaleX);
        if (v >= 176) out.writeFloat(root.textureScaleY);
        out.writeFloat(root.textureOffsetX);
        out.writeFloat(root.textureOffsetY);
        if (v >= 189) {
            out.writeFloat(root.zBias);
            out.writeFloat(root.renderOrderBias);
        }
        out.writeFloat(root.angleX);
        out.writeFloat(root.angleY);
        out.writeUInt8(root.effect3d);
        out.writeFloat(root.height);
        for (uint8_t flag : {a.tallObject, a.terrainPhysics, a.roof, a.bridge, a.subdivision}) out.writeUInt8(flag);
        out.writeFloat(a.sunlightFiltering);
        out.writeString(root.texturePath);
    }
    if (a.type == ActorLight) {
        out.writeUInt8(static_cast<uint8_t>(a.lightRed));
        out.writeUInt8(static_cast<uint8_t>(a.lightGreen));
        out.writeUInt8(static_cast<uint8_t>(a.lightBlue));
        out.writeFloat(static_cast<float>(a.lightArea));
        // A light's altitude is stored here only from 192; lights get no altitude in the shared
        // block below.
        if (v >= 192) out.writeFloat(static_cast<float>(a.altitude));
        out.writeUInt8(a.lightNoShadows);
    }
    if (a.type == ActorObject) {
        for (uint8_t flag : {a.collideBots, a.collideObjects, a.collideTerrain, a.collidePlayer, a.tallObject})
            out.writeUInt8(flag);
        out.writeString(a.hitScript);
    }
    out.writeUInt8(static_cast<uint8_t>(a.linkedIds.size()));
    for (int32_t linked : a.linkedIds) out.writeInt32(linked);
    // Objects, items and terrain write their altitude here; bots and lights do not.
    if (a.type == ActorObject || a.type == ActorItem || a.type == ActorTerrain)
        out.writeFloat(static_cast<float>(a.altitude));
    out.writeUInt8(a.visible);
    out.writeFloat(a.lifetime);
    out.writeString(a.objectFile);
    out.writeString(a.name);
    // The stored pair is kept as signed hundredths, so 1.25 becomes 125.
    out.writeInt16(static_cast<int16_t>(static_cast<int32_t>(a.storedPairFirst * 100.0)));
    out.writeInt16(static_cast<int16_t>(static_cast<int32_t>(a.storedPairSecond * 100.0)));
    // Fixed variables are written only when nonzero, then map entries whose ids fall outside the
    // fixed range, all as id and double with a one-byte count; a fixed slot holding 3 and a map id
    // of -1 give two entries.
    std::vector<std::pair<int32_t, double>> variables;
    for (int32_t i = 0; i < kFixedVariableCount; ++i)
        if (a.variables[i] != 0.0f) variables.emplace_back(i, a.variables[i]);
    for (const auto& [id, value] : a.variableMap)
        if (id < 0 || id >= kFixedVariableCount) variables.emplace_back(id, value);
    out.writeUInt8(static_cast<uint8_t>(variables.size()));
    for (const auto& [id, value] : variables) {
        out.writeInt32(id);
        out.writeDouble(value);
    }
    out.writeFloat(a.projectileRange);
    out.writeInt32(static_cast<int32_t>(a.executedSingleActions.size()));
    for (int32_t id : a.executedSingleActions) out.writeInt32(id);
    out.writeUInt8(static_cast<uint8_t>(a.loopSounds.size()));
    // Only each loop sound's name is written, never its playing sound id, so a loaded loop has to
    // be started again by name.
    for (const ActorLoopSound& sound : a.loopSounds) out.writeString(sound.name);
    out.writeUInt8(static_cast<uint8_t>(a.tags.size()));
    for (const std::string& tag : a.tags) out.writeString(tag);
    out.writeUInt8(static_cast<uint8_t>(a.mapScripts.size()));
    for (const MapScript& script : a.mapScripts) SerializeMapScript(out, script);
    SerializeWaitingScripts(a, out);
    out.writeUInt8(static_cast<uint8_t>(a.shapeKind));
    for (uint8_t flag : {a.bullet, a.hasMass, a.faceFlightDirection, a.projectileAffectedByGravity, a.firedProjectile})
        out.writeUInt8(flag);
    // The deflectable byte exists only for fired projectiles, the axis angle only when the axis is
    // on, and ray-ignored ids, as 16 bits each, only for actors with mass.
    if (a.firedProjectile) out.writeUInt8(a.deflectable);
    out.writeUInt8(a.movementAxisOn);
    if (a.movementAxisOn) out.writeFloat(a.movementAxisAngle);
    if (a.hasMass) {
        out.writeUInt8(static_cast<uint8_t>(a.rayIgnoredActors.size()));
        for (int32_t id : a.rayIgnoredActors) out.writeUInt16(static_cast<uint16_t>(id));
    }
    out.writeUInt8(static_cast<uint8_t>(a.timedForces.size()));
    for (const TimedForce& force : a.timedForces) {
        out.writeUInt8(force.fade);
        for (float value : {force.forceX, force.forceY, force.secondsLeft, force.totalSeconds}) out.writeFloat(value);
    }
    // Rectangles and circles store width and height; chains store a width and their vertices;
    // other shape kinds store nothing more here.
    if (a.shapeKind == ShapeRectangle || a.shapeKind == ShapeCircle) {
        out.writeFloat(a.shapeWidth);
        out.writeFloat(a.shapeHeight);
    } else if (a.shapeKind == ShapeChain) {
        out.writeFloat(a.chainWidth);
        out.writeUInt16(static_cast<uint16_t>(a.physicsOutline.vertices.size()));
        const std::vector<PolygonVertex>& vertices = a.physicsOutline.vertices;
        for (size_t i = 0; i < vertices.size(); ++i) {
            out.writeFloat(vertices[i].x);
            out.writeFloat(vertices[i].y);
            out.writeFloat(vertices[i].z);
            // A vertex repeats no texture matching the one before: textures A, A, B write flags 0,
            // 1, 0 and strings only for vertices 0 and 2; the first vertex always writes its own.
            const bool same = i > 0 && vertices[i].edgeTexture == vertices[i - 1].edgeTexture;
            out.writeUInt8(same ? 1 : 0);
            if (!same) out.writeString(vertices[i].edgeTexture);
        }
    }
    out.writeUInt8(static_cast<uint8_t>(a.textureReplacements.size()));
    for (const auto& [from, to] : a.textureReplacements) {
        out.writeString(from);
        out.writeString(to);
    }
    // Terrain writes a zero part count, bots write no parts at all, and other types write the
    // root's children, not the root itself.
    if (a.type == ActorTerrain) {
        out.writeUInt8(0);
    } else if (a.type != ActorBot) {
        out.writeUInt8(static_cast<uint8_t>(a.rootBodyPart->children.size()));
        for (const BodyPart* part : a.rootBodyPart->children) writeTestBodyPart(out, *part, v);
    }
    // Animations and the fade and alpha values are written only for non-bots, after their body
    // parts.
    if (a.type != ActorBot) {
        writeTestAnimations(out, a, v);
        for (float value : {a.fadeFactor, a.fadeTarget, a.fadeTimeLeft, a.alpha}) out.writeFloat(value);
    }
    out.writeUInt8(static_cast<uint8_t>(a.attachedLights.size()));
    for (const DynamicLight& light : a.attachedLights) {
        out.writeInt16(static_cast<int16_t>(light.red));
        out.writeInt16(static_cast<int16_t>(light.green));
        out.writeInt16(static_cast<int16_t>(light.blue));
        out.writeDouble(light.targetRadius);
        out.writeUInt8(light.shadowFlag);
        // From 191 each attached light also stores the body part it follows and its offsets.
        if (v >= 191) {
            out.writeInt32(light.bodyPartId);
            out.writeFloat(light.offsetX);
            out.writeFloat(light.offsetY);
            out.writeFloat(light.heightOffset);
        }
    }
    out.writeDouble(a.tintTime);
    for (int32_t tint : {a.tintRed, a.tintGreen, a.tintBlue}) out.writeInt32(tint);
    out.writeFloat(a.x);
    out.writeFloat(a.y);
    out.writeFloat(a.angle);
    out.writeFloat(a.groundElevation);
    out.writeUInt8(a.canRotate);
    out.writeUInt8(static_cast<uint8_t>(a.joints.size()));
    // Each joint writes its kind, a 16-bit partner id, anchors and length or angle; revolute
    // joints add five floats and distance joints one frequency.
    for (const ActorJoint* joint : a.joints) {
        out.writeUInt8(static_cast<uint8_t>(joint->kind));
        out.writeUInt16(joint->partnerId);
        for (float value : {joint->anchorAX, joint->anchorAY, joint->anchorBX, joint->anchorBY, joint->lengthOrAngle})
            out.writeFloat(value);
        out.writeUInt8(joint->builtByPartner);
        if (joint->kind == JointRevolute) {
            for (float value :
                 {joint->lowerAngle, joint->upperAngle, joint->springAngle, joint->frequency, joint->motorSpeed})
                out.writeFloat(value);
        } else if (joint->kind == JointDistance) {
            out.writeFloat(joint->frequency);
        }
    }
    out.writeFloat(a.density);
    out.writeFloat(a.damping);
    out.writeDouble(a.bounciness);
    // A closing byte ends the record after the physics values.
    out.writeUInt8(170);
}

}  // namespace actortest
