/*
 * Writes actor records in their older stored layouts, one field at a time, for tests that load
 * such records. The record's version number decides every field, and map scripts use their own
 * script version, so a single OldActor value gives the bytes of whichever version it names.
 * writeOldActorRecord is the entry point. It calls the helpers for brains, dialogue, scripts, body
 * parts, animations and vertex lists, and these recurse where the layout nests: dialogue nodes
 * hold scripts and body parts hold children. oldActorRecordBytes runs it on a fresh writer.
 */
#include "support/OldActorRecordWriter.h"

namespace testsupport {

namespace {

// Each parameter is a flag bit and then its text. No count is written here; every caller writes
// the count first.
void writeParameters(OldFormatWriter& out, const std::vector<OldParameter>& parameters) {
    for (const OldParameter& parameter : parameters) {
        out.writeBit(parameter.flag);
        out.writeText(parameter.text);
    }
}

// An action is laid out by the script version sv. The single flag appears from 4. The single id is
// a uint16 from 5 and a uint32 from 15. For example, at sv 10 an id of 70000 is cut to its low 16
// bits.
void writeOldAction(OldFormatWriter& out, const OldComponent& action, uint8_t sv) {
    out.writePacked(action.definitionId, 8);
    out.writeFloat(action.waitSeconds);
    if (sv >= 4) out.writeBit(action.single);
    if (sv >= 15)
        out.writeUInt32(action.singleId);
    else if (sv >= 5)
        out.writeUInt16(uint16_t(action.singleId));
    out.writePacked(uint32_t(action.parameters.size()), 8);
    writeParameters(out, action.parameters);
}

// From version 39 each vertex writes x and y, then a height from 101. Chain vertices write a
// same-texture bit from 142 and write their texture only when that bit is clear; outline vertices
// write a texture from 51. A storedCount of zero or more is written in place of the real count, so
// a test can store a count that disagrees with the vertices.
void writeOldVertexList(OldFormatWriter& out, const std::vector<OldVertex>& vertices, int16_t storedCount,
                        uint16_t version, bool chain) {
    if (version >= 39) {
        const int16_t count = storedCount >= 0 ? storedCount : int16_t(vertices.size());
        out.writePackedSigned(count, 16);
        for (const OldVertex& vertex : vertices) {
            out.writeFloat(vertex.x);
            out.writeFloat(vertex.y);
            if (version >= 101) out.writeFloat(vertex.height);
            if (chain) {
                if (version >= 142) out.writeBit(vertex.sameTexture);
                if (version < 142 || !vertex.sameTexture) out.writeText(vertex.texture);
            } else if (version >= 51) {
                out.writeText(vertex.texture);
            }
        }
    } else {
        // The count of points; (n + 1) / 2 of them follow, x and y only.
        const int16_t count = storedCount >= 0 ? storedCount : int16_t(vertices.size() * 2 - 1);
        out.writePackedSigned(count, 16);
        for (const OldVertex& vertex : vertices) {
            out.writeFloat(vertex.x);
            out.writeFloat(vertex.y);
        }
    }
}

} // namespace

void writeOldMapScript(OldFormatWriter& out, const OldMapScript& s, bool carriesVersion) {
    // Without carriesVersion no version byte is written, and every field is laid out as script
    // version 0, whatever s.sv holds.
    const uint8_t sv = carriesVersion ? s.sv : 0;
    if (carriesVersion) out.writePacked(sv, 8);
    if (sv >= 10) out.writeInt32(s.id);
    out.writeText(s.name);
    // Intervals are floats from 12. Before that the minimum in tenths is written with width 16
    // from 3 and width 8 before 3, and the maximum in tenths appears only from 8.
    if (sv >= 12) {
        out.writeFloat(s.minInterval);
        out.writeFloat(s.maxInterval);
    } else {
        out.writePacked(s.minTenths, sv >= 3 ? 16 : 8);
        if (sv >= 8) out.writePacked(s.maxTenths, 16);
    }
    if (sv >= 14) out.writeBit(s.staggerStart);
    if (sv >= 13)
        out.writeInt32(s.runLimit);
    else
        out.writePackedSigned(s.runLimit, 8);
    // From 7 the activation type is a full byte. Before 7 only a bit is written, telling whether
    // the type equals 2.
    if (sv >= 7)
        out.writeUInt8(s.activationType);
    else
        out.writeBit(s.activationType == 2);
    if (sv >= 6) out.writeDouble(s.timer);
    if (sv >= 11) out.writeUInt16(s.timesRun);

    // Before 9 exactly one condition group is written, with no group count. It is
    // conditionGroups[0], or an empty group when the list is empty; any further groups are left
    // out.
    const size_t groups = sv >= 9 ? s.conditionGroups.size() : 1;
    if (sv >= 9) out.writePacked(uint32_t(groups), 8);
    for (size_t g = 0; g < groups; ++g) {
        // A static empty list stands in for the group when an old script has no condition groups.
        static const std::vector<OldComponent> none;
        const std::vector<OldComponent>& group = g < s.conditionGroups.size() ? s.conditionGroups[g] : none;
        out.writePacked(uint32_t(group.size()), 8);
        for (const OldComponent& condition : group) {
            out.writePacked(condition.definitionId, 8);
            if (sv >= 2) out.writeBit(condition.negated);
            out.writePacked(uint32_t(condition.parameters.size()), 8);
            writeParameters(out, condition.parameters);
        }
    }
    out.writePacked(uint32_t(s.actions.size()), 8);
    for (const OldComponent& action : s.actions) writeOldAction(out, action, sv);
    // Else actions exist only from script version 9.
    if (sv >= 9) {
        out.writePacked(uint32_t(s.elseActions.size()), 8);
        for (const OldComponent& action : s.elseActions) writeOldAction(out, action, sv);
    }
}

// Dialogue fields are gated on the actor version v. The node count is written with width 16, and
// each node writes its flags, editor values and text, then its reply ids and its scripts.
void writeOldDialogue(OldFormatWriter& out, const std::vector<OldDialogueNode>& nodes, uint16_t v) {
    out.writePacked(uint32_t(nodes.size()), 16);
    for (const OldDialogueNode& node : nodes) {
        out.writePacked(node.id, 16);
        out.writeBit(node.firstFlag);
        out.writeBit(node.editorFlag);
        if (v >= 83) out.writeBit(node.secondFlag);
        if (v >= 82) {
            out.writeDouble(node.editorValueA);
            out.writeDouble(node.editorValueB);
        }
        if (v >= 86) out.writeBit(node.thirdFlag);
        if (v >= 113) out.writeInt32(node.lastNumber);
        out.writeText(node.text);
        out.writePacked(uint32_t(node.replyIds.size()), 8);
        for (uint16_t reply : node.replyIds) out.writePacked(reply, 16);
        out.writePacked(uint32_t(node.scripts.size()), 8);
        // Scripts in dialogue nodes always carry their own version byte, unlike actor scripts
        // before 42.
        for (const OldMapScript& script : node.scripts) writeOldMapScript(out, script, true);
    }
}

void writeOldWaitingScripts(OldFormatWriter& out, const std::vector<OldWaitingScript>& scripts) {
    out.writePacked(uint32_t(scripts.size()), 8);
    for (const OldWaitingScript& script : scripts) {
        out.writeInt32(script.callerId);
        out.writeInt32(script.targetId);
        out.writeDouble(script.elapsed);
        out.writePacked(uint32_t(script.components.size()), 8);
        for (const OldComponent& component : script.components) {
            out.writePacked(component.definitionId, 8);
            out.writeFloat(component.waitSeconds);
            out.writePacked(uint32_t(component.parameters.size()), 8);
            writeParameters(out, component.parameters);
        }
    }
}

// A body part writes its own fields gated on v, then its outline only when ownOutline is set, then
// its child count and each child recursively. The tree therefore comes out depth first, with each
// parent before its children.
void writeOldBodyPart(OldFormatWriter& out, const OldBodyPart& p, uint16_t v) {
    out.writePacked(p.id, 32);
    out.writePacked(p.parentId, 32);
    if (v >= 51) out.writePacked(p.effect3d, 8);
    out.writeText(p.texturePath);
    out.writeFloat(p.textureOffsetX);
    out.writeFloat(p.textureOffsetY);
    out.writeFloat(p.textureScaleX);
    out.writeBit(p.terrainStyle);
    out.writeBit(p.twoSided);
    if (v >= 63) out.writeBit(p.additive);
    if (v >= 105) out.writeBit(p.castShadow);
    if (v >= 131) out.writeUInt16(p.slotNumber);
    out.writeFloat(p.extraValue);
    out.writeFloat(p.x);
    out.writeFloat(p.y);
    if (v >= 159) {
        out.writeFloat(p.angleX);
        out.writeFloat(p.angleY);
    }
    out.writeFloat(p.angleZ);
    out.writeFloat(p.offsetX);
    out.writeFloat(p.offsetY);
    if (v >= 71) out.writeFloat(p.height);
    if (v >= 75) out.writeFloat(p.altitude);
    out.writeFloat(p.size);
    out.writeBit(p.ownOutline);
    // storedVertexCount is passed through, so the written count can differ from the outline's real
    // size.
    if (p.ownOutline) writeOldVertexList(out, p.outline, p.storedVertexCount, v, false);
    out.writePackedSigned(int32_t(p.children.size()), 8);
    for (const OldBodyPart& child : p.children) writeOldBodyPart(out, child, v);
}

// The animation block is a flag and an animation count. Each animation writes its header, then its
// tracks, and each track writes its keyframes; all fields are gated on v.
void writeOldAnimations(OldFormatWriter& out, const OldAnimations& block, uint16_t v) {
    out.writeBit(block.animationsFlag);
    out.writePackedSigned(int32_t(block.animations.size()), 8);
    for (const OldAnimation& a : block.animations) {
        out.writeBit(a.playing);
        if (v >= 16) out.writeText(a.name);
        out.writePackedSigned(a.slot, 8);
        out.writeBit(a.loop);
        out.writePackedSigned(a.phase100, 16);
        out.writePackedSigned(a.speed100, 16);
        if (v >= 90) {
            out.writeInt32(a.followUp);
            out.writeBit(a.rewind);
            out.writeBit(a.hold);
        }
        // The length is written with width 16 from 103, as its low 8 bits from 15 to 102, and not
        // at all before 15.
        if (v >= 103)
            out.writePacked(a.length, 16);
        else if (v >= 15)
            out.writePacked(a.length & 0xFF, 8);
        out.writePackedSigned(int32_t(a.tracks.size()), 8);
        for (const OldTrack& track : a.tracks) {
            out.writePackedSigned(track.row, 8);
            // At 103 the keyframe count changes from signed width 8 to unsigned width 16. The
            // frame number makes the same change and is masked to its low 16 bits.
            if (v >= 103)
                out.writePacked(uint32_t(track.keyframes.size()), 16);
            else
                out.writePackedSigned(int32_t(track.keyframes.size()), 8);
            for (const OldKeyframe& k : track.keyframes) {
                if (v >= 103)
                    out.writePacked(uint32_t(k.frame) & 0xFFFF, 16);
                else
                    out.writePackedSigned(k.frame, 8);
                out.writePackedSigned(k.offsetX100, 16);
                out.writePackedSigned(k.offsetY100, 16);
                if (v >= 158) out.writeFloat(k.valueOne);
                if (v >= 159) {
                    out.writePacked(k.angleX100, 16);
                    out.writePacked(k.angleY100, 16);
                }
                out.writePackedSigned(k.angleZ100, 16);
                if (v >= 56) {
                    out.writeFloat(k.valueTwo);
                    out.writeFloat(k.valueThree);
                }
                if (v >= 96) out.writeFloat(k.valueFour);
                if (v >= 60) out.writeText(k.texturePath);
            }
        }
    }
}

// Brain fields are gated on v. droppedBelow50 is written only before 50. From 111 the tasks
// follow, with their count stored in a single byte.
void writeOldBrain(OldFormatWriter& out, const OldBrain& b, uint16_t v) {
    if (v >= 93) out.writeInt32(b.leaderId);
    if (v >= 122) out.writeBit(b.steeredByPointer);
    if (v < 50) out.writePacked(b.droppedBelow50, 8);
    if (v >= 111) {
        out.writeUInt8(b.idleActivity);
        out.writeFloat(b.idleActivityTime);
    }
    if (v >= 119) {
        out.writeFloat(b.formationAngle);
        out.writeFloat(b.formationDistance);
    }
    if (v >= 134) out.writeFloat(b.pause);
    if (v >= 155) out.writeBit(b.scanWhileBusy);
    if (v >= 172) out.writeBit(b.savedCollidesWithPlayer);
    if (v >= 111) {
        out.writeUInt8(uint8_t(b.tasks.size()));
        for (const OldBrainTask& task : b.tasks) {
            out.writeUInt8(task.type);
            out.writeInt32(task.targetId);
            out.writeFloat(task.x);
            out.writeFloat(task.y);
            out.writeFloat(task.param);
        }
    }
}

// The record is written in a fixed order. First come the version header, the id and the common
// flags, then the inventory, then the type byte. After that come the blocks for item, bot,
// terrain, light and object in that order, then the common tail: scripts, shape, body parts,
// lights, position, joints and the physics values. It ends with the end marker.
void writeOldActorRecord(OldFormatWriter& out, const OldActor& a) {
    const uint16_t v = a.version;
    // Type values 0 to 4 each set exactly one of these flags. Any other type writes only the
    // common fields.
    const bool object = a.type == 0, item = a.type == 1, terrain = a.type == 2, bot = a.type == 3,
               light = a.type == 4;
    // 1-2
    if (v < 128 && v != 111 && !a.forceMarker) {
        // Versions below 128 other than 111 take one byte. Version 111 itself, 128 and above, or
        // forceMarker write the byte 111 followed by the version as a uint16. For example, 110
        // writes the byte 110, 111 writes 111 then 111, and 200 writes 111 then 200.
        out.writeUInt8(uint8_t(v));
    } else {
        out.writeUInt8(111);
        out.writeUInt16(v);
    }
    out.writePackedSigned(a.storedId, 16);  // 3
    if (v >= 150) out.writeUInt32(a.key);   // 4
    if (v >= 19) out.writeBit(a.droppedBit19);
    if (v >= 66) out.writeBit(a.hidden);
    if (v >= 87) out.writeBit(a.editorMark);
    if (v >= 88) out.writeBit(a.draggable);
    if (v >= 115) out.writeBit(a.started);
    if (v >= 120) out.writeUInt8(a.graphicsEffect);
    if (v >= 124) out.writeBit(a.fixedElevation);
    if (v >= 128) out.writeUInt8(a.soundscapeId);
    if (v >= 133) out.writeFloat(a.soundscapeStrength);
    if (v >= 154) {
        out.writeFloat(a.pulseDuration);
        out.writeFloat(a.pulseFrequency);
    }
    if (v >= 141) {
        out.writeBit(a.shake);
        if (a.shake) {
            out.writeFloat(a.shakeRadius);
            out.writeFloat(a.shakeStrength);
            out.writeFloat(a.shakeTimeLeft);
            out.writeFloat(a.shakeDuration);
        }
    }
    if (v >= 118) {
        out.writeText(a.labelText);
        out.writeBit(a.labelOn);
    }
    if (v >= 116) {
        out.writeInt32(a.holderId);
        out.writeUInt16(uint16_t(a.attachments.size()));
        for (const OldActor::Attachment& at : a.attachments) {
            // The attachment's actor id is a uint32 from 187 and a uint16 before.
            if (v >= 187)
                out.writeUInt32(at.actorId);
            else
                out.writeUInt16(uint16_t(at.actorId));
            out.writeFloat(at.angle);
            out.writeFloat(at.x);
            out.writeFloat(at.y);
        }
    }
    // 21-27
    if (v >= 89) {
        // The shared inventory starts at 89. From 137 each slot begins with an empty bit, and an
        // empty slot writes nothing more.
        out.writeUInt32(uint32_t(a.inventory.size()));
        for (const OldSlot& slot : a.inventory) {
            if (v >= 137) {
                out.writeBit(slot.empty);
                if (slot.empty) continue;
            }
            out.writeInt32(slot.itemTypeId);
            out.writeInt32(slot.count);
            out.writeDouble(slot.amount);
            if (v >= 106) out.writeDouble(slot.value);
            if (v >= 97) out.writeBit(slot.wielded);
            if (v >= 104) out.writeBit(slot.noStack);
            if (v >= 136) out.writeInt16(slot.linkedSlot);
        }
    }
    // This bit exists only up to version 25, the opposite range from most fields.
    if (v <= 25) out.writeBit(a.droppedBitUpTo25);
    if (v >= 29) out.writeBit(a.makePropOnHit);
    if (v >= 79) out.writeBit(a.encounterSpawn);
    // The type byte comes after all the common fields, so a reader learns the type only here.
    out.writePackedSigned(a.type, 8);  // 31

    if (item) {
        out.writePackedSigned(a.itemTypeId, 16);
        if (v >= 64) out.writePacked(a.itemCount, 16);
        if (v >= 67) out.writeDouble(a.itemAmount);
        if (v >= 106) out.writeDouble(a.itemValue);
        if (v >= 110) out.writeInt32(a.ownerId);
    }
    if (bot) {
        // The bot block: the fields grow with the version, and nested brain, dialogue and side
        // data begin at 37, 43 and 49.
        if (v >= 129) out.writeUInt8(a.autoDifficulty);
        if (v >= 123) out.writeText(a.relationGroup);
        if (v >= 132) {
            out.writeText(a.footStepImageLeft);
            out.writeText(a.footStepImageRight);
        }
        if (v >= 143) out.writeText(a.portrait);
        // The race id is a uint32 from 151 and its low 8 bits from 32 to 150.
        if (v >= 151)
            out.writeUInt32(a.raceId);
        else if (v >= 32)
            out.writePacked(a.raceId & 0xFF, 8);
        if (v >= 33) out.writeBit(a.aiAwake);
        if (v >= 125) out.writeBit(a.invulnerable);
        if (v >= 37) writeOldBrain(out, a.brain, v);
        if (v >= 43) writeOldDialogue(out, a.dialogue, v);
        if (v >= 49) {
            out.writePacked(a.side, 8);
            out.writePacked(uint32_t(a.sideRelations.size()), 8);
            for (float relation : a.sideRelations) out.writeFloat(relation);
        }
        if (v >= 68 && v <= 88) {
            // Versions 68 to 88 store the bot's inventory here, three fields per slot. From 89 the
            // shared inventory near the top takes its place; both read a.inventory.
            out.writeUInt32(uint32_t(a.inventory.size()));
            for (const OldSlot& slot : a.inventory) {
                out.writeInt32(slot.itemTypeId);
                out.writeInt32(slot.count);
                out.writeDouble(slot.amount);
            }
        }
        // The dropped stun word exists only in versions 107 to 129. The stun time follows it from
        // 107 on.
        if (v >= 107 && v <= 129) out.writeUInt64(a.droppedStunWord);
        if (v >= 107) out.writeDouble(a.stunTime);
        if (v >= 108) out.writeBit(a.talkDisabled);
        if (v >= 117) {
            out.writeFloat(a.speedBoostFactor);
            out.writeFloat(a.speedBoostTime);
        }
        if (v >= 114) {
            out.writePacked(uint32_t(a.poison.size()), 8);
            for (const OldActor::Poison& p : a.poison) {
                out.writeInt32(p.sourceId);
                out.writeFloat(p.damage);
                out.writeFloat(p.seconds);
            }
        }
        if (v >= 152) {
            out.writeUInt32(uint32_t(a.removedBodyParts.size()));
            for (int32_t id : a.removedBodyParts) out.writeInt32(id);
        }
        if (v >= 161) {
            out.writeUInt32(uint32_t(a.harmlessActors.size()));
            for (int32_t id : a.harmlessActors) out.writeInt32(id);
        }
        if (v >= 164) {
            out.writeUInt16(uint16_t(a.skills.size()));
            for (const OldActor::Skill& s : a.skills) {
                out.writeText(s.name);
                out.writeDouble(s.cooldown);
                out.writeBit(s.flag);
            }
        }
        if (v >= 166) {
            out.writeUInt16(uint16_t(a.conversationLog.size()));
            for (const OldActor::LogLine& line : a.conversationLog) {
                out.writeText(line.text);
                out.writeText(line.speaker);
                out.writeBit(line.flag);
            }
        }
    }
    if (terrain) {
        // The terrain block: texture transform, root values, then flags and the root texture path,
        // each gated on v.
        if (v >= 91) out.writeFloat(a.textureScaleX);
        if (v >= 153) {
            out.writeFloat(a.textureOffsetX);
            out.writeFloat(a.textureOffsetY);
        }
        if (v >= 162) {
            out.writeFloat(a.rootAngleX);
            out.writeFloat(a.rootAngleY);
        }
        if (v >= 45) out.writePacked(a.rootEffect3d, 8);
        if (v >= 72) out.writeFloat(a.rootHeight);
        if (v >= 74) out.writeBit(a.tallObject);
        if (v >= 99) out.writeBit(a.terrainPhysics);
        if (v >= 100) out.writeBit(a.roof);
        if (v >= 144) out.writeBit(a.bridge);
        if (v >= 145) out.writeBit(a.subdivision);
        if (v >= 126) out.writeFloat(a.sunlightFiltering);
        // Versions 40 to 44 write a single bit telling whether rootEffect3d is nonzero. From 45
        // the full value is written earlier in the block.
        if (v >= 40 && v <= 44) out.writeBit(a.rootEffect3d != 0);
        if (v >= 44) out.writeText(a.rootTexturePath);
    }
    if (light) {
        // Light colour channels are written with width 8 each, followed by the area and, from 46,
        // the no-shadows bit.
        out.writePacked(a.lightRed, 8);
        out.writePacked(a.lightGreen, 8);
        out.writePacked(a.lightBlue, 8);
        out.writeFloat(a.lightArea);
        if (v >= 46) out.writeBit(a.lightNoShadows);
    }
    if (object) {
        if (v >= 76) {
            // Object collision bits appear from 76, the player bit from 102, the tall bit from 98
            // and the hit script from 135.
            out.writeBit(a.collideBots);
            out.writeBit(a.collideObjects);
            out.writeBit(a.collideTerrain);
        }
        if (v >= 102) out.writeBit(a.collidePlayer);
        if (v >= 98) out.writeBit(a.tallObject);
        if (v >= 135) out.writeText(a.hitScript);
    }
    if (v >= 62) {
        // Linked ids from 62: a count with width 8, then each id with width 32.
        out.writePacked(uint32_t(a.linkedIds.size()), 8);
        for (uint32_t id : a.linkedIds) out.writePacked(id, 32);
    }
    // 75: altitude
    if ((object || item || terrain) && v >= 73) {
        // From 73 objects, items and terrain store the altitude as a float. Lights and bots never
        // store it.
        out.writeFloat(a.altitude);
    } else if ((object && v >= 17 && v <= 72) || (terrain && v >= 27 && v <= 72)) {
        // Older objects (versions 17 to 72) and terrain (27 to 72) use a float from 70, a signed
        // width-8 integer from 65 to 69, and the low byte as unsigned before 65. For example, an
        // altitude of -3.7 at version 66 is written as -3.
        if (v >= 70)
            out.writeFloat(a.altitude);
        else if (v >= 65)
            out.writePackedSigned(int32_t(a.altitude), 8);
        else
            out.writePacked(uint32_t(int32_t(a.altitude)) & 0xFF, 8);
    }
    if (v >= 34) out.writeBit(a.visible);
    if (v >= 78) out.writeFloat(a.lifetime);
    if (v >= 31) out.writeText(a.objectFile);
    out.writeText(a.name);
    out.writePackedSigned(a.pairFirst100, 16);
    out.writePackedSigned(a.pairSecond100, 16);
    // 81-82
    if (v >= 109) {
        // Variables are keyed by 32-bit id from 109 and by name from 85 to 108. Before 85 they are
        // pairs written with widths 8 and 16. Each form reads its own member.
        out.writePackedSigned(int32_t(a.variablesById.size()), 8);
        for (const auto& [id, value] : a.variablesById) {
            out.writeInt32(id);
            out.writeDouble(value);
        }
    } else if (v >= 85) {
        out.writePackedSigned(int32_t(a.variablesByName.size()), 8);
        for (const auto& [name, value] : a.variablesByName) {
            out.writeText(name);
            out.writeDouble(value);
        }
    } else {
        out.writePackedSigned(int32_t(a.variablesDropped.size()), 8);
        for (const auto& [first, second] : a.variablesDropped) {
            out.writePacked(first, 8);
            out.writePacked(second, 16);
        }
    }
    if (v >= 47) out.writeFloat(a.projectileRange);
    // Executed single actions use a 32-bit count and 32-bit ids from 165. From 94 to 164 they use
    // a one-byte count and 16-bit ids. Before 94 they are absent.
    if (v >= 165) {
        out.writeUInt32(uint32_t(a.executedSingleActions.size()));
        for (uint32_t id : a.executedSingleActions) out.writeUInt32(id);
    } else if (v >= 94) {
        out.writeUInt8(uint8_t(a.executedSingleActions.size()));
        for (uint32_t id : a.executedSingleActions) out.writeUInt16(uint16_t(id));
    }
    if (v >= 95) {
        out.writeUInt8(uint8_t(a.loopSounds.size()));
        for (const std::string& sound : a.loopSounds) out.writeText(sound);
    }
    if (v >= 81) {
        out.writePacked(uint32_t(a.tags.size()), 8);
        for (const std::string& tag : a.tags) out.writeText(tag);
    }
    if (v >= 35 && v <= 46) {
        // Two discarded lists, written the same way, exist only in versions 35 to 46.
        for (const std::vector<OldDiscarded>* list : {&a.discardedA, &a.discardedB}) {
            out.writePacked(uint32_t(list->size()), 8);
            for (const OldDiscarded& d : *list) {
                out.writeUInt64(d.a);
                out.writeUInt64(d.b);
                out.writePacked(d.c, 16);
                out.writeText(d.text);
            }
        }
    }
    if (v >= 19) {
        out.writePacked(uint32_t(a.mapScripts.size()), 8);
        // An actor's scripts carry a version byte only from 42; older ones are all laid out as
        // script version 0.
        for (const OldMapScript& script : a.mapScripts) writeOldMapScript(out, script, v >= 42);
    }
    if (v >= 92) writeOldWaitingScripts(out, a.waitingScripts);
    // 90-103
    out.writePackedSigned(a.shapeKind, 8);
    // The shape byte, the bullet flag and the mass flag are written at every version.
    out.writePacked(a.droppedShapeByte, 8);
    out.writeBit(a.bullet);
    out.writeBit(a.hasMass);
    if (v >= 24) out.writeBit(a.faceFlightDirection);
    if (v >= 25) out.writeBit(a.droppedBit25);
    if (v >= 26) out.writeBit(a.projectileAffectedByGravity);
    if (v >= 41) out.writeBit(a.firedProjectile);
    // The deflectable bit is written only when firedProjectile is set. The same rule holds for the
    // movement axis angle after its own bit.
    if (v >= 140 && a.firedProjectile) out.writeBit(a.deflectable);
    if (v >= 147) {
        out.writeBit(a.movementAxisOn);
        if (a.movementAxisOn) out.writeFloat(a.movementAxisAngle);
    }
    // The list of actors ignored by rays appears only for actors with mass, from 23.
    if (v >= 23 && a.hasMass) {
        out.writePacked(uint32_t(a.rayIgnoredActors.size()), 8);
        for (uint16_t id : a.rayIgnoredActors) out.writePacked(id, 16);
    }
    if (v >= 157) {
        out.writeUInt8(uint8_t(a.timedForces.size()));
        for (const OldTimedForce& f : a.timedForces) {
            out.writeBit(f.fade);
            out.writeFloat(f.forceX);
            out.writeFloat(f.forceY);
            out.writeFloat(f.secondsLeft);
            out.writeFloat(f.totalSeconds);
        }
    }
    // Shape kinds 0 and 1 write a width and a height. Kind 2 writes a chain width and a chain
    // vertex list. Other kinds write no shape data.
    if (a.shapeKind == 0 || a.shapeKind == 1) {
        out.writeFloat(a.shapeWidth);
        out.writeFloat(a.shapeHeight);
    } else if (a.shapeKind == 2) {
        out.writeFloat(a.chainWidth);
        writeOldVertexList(out, a.chain, a.storedChainCount, v, true);
    }
    if (v >= 84) {
        out.writePacked(uint32_t(a.textureReplacements.size()), 8);
        for (const auto& [from, to] : a.textureReplacements) {
            out.writeText(from);
            out.writeText(to);
        }
    }
    // 105-108
    if (!bot || v < 58) {
        // Every non-bot writes its body parts, animations and fade values; bots write them only
        // before 58.
        out.writePackedSigned(int32_t(a.bodyParts.size()), 8);
        for (const OldBodyPart& part : a.bodyParts) writeOldBodyPart(out, part, v);
        writeOldAnimations(out, a.animations, v);
        if (v >= 57) {
            out.writeFloat(a.fadeFactor);
            out.writeFloat(a.fadeTarget);
            out.writeFloat(a.fadeTimeLeft);
        }
        if (v >= 149) out.writeFloat(a.alpha);
    }
    if (v >= 77) {
        out.writePacked(uint32_t(a.lights.size()), 8);
        for (const OldLight& l : a.lights) {
            // Light colour channels are int16 from 138. Before that each is the channel's low
            // byte, written with width 8.
            if (v >= 138) {
                out.writeInt16(l.red);
                out.writeInt16(l.green);
                out.writeInt16(l.blue);
            } else {
                out.writePacked(uint32_t(l.red) & 0xFF, 8);
                out.writePacked(uint32_t(l.green) & 0xFF, 8);
                out.writePacked(uint32_t(l.blue) & 0xFF, 8);
            }
            out.writeDouble(l.radius);
            out.writeBit(l.shadow);
        }
    }
    if (v >= 80) {
        out.writeDouble(a.tintTime);
        out.writeInt32(a.tintRed);
        out.writeInt32(a.tintGreen);
        out.writeInt32(a.tintBlue);
    }
    out.writeFloat(a.x);
    out.writeFloat(a.y);
    out.writeFloat(a.angle);
    if (v >= 146) out.writeFloat(a.groundElevation);
    out.writeBit(a.canRotate);
    if (v >= 52) {
        out.writePacked(uint32_t(a.joints.size()), 8);
        // Every joint writes its kind, its partner and numbers 0 to 4. Kind 1 adds numbers 5 and 6
        // from 53, then 9, 7 and 8 in that order from 54. Kind 0 adds number 7 from 69.
        for (const OldJoint& j : a.joints) {
            out.writePacked(j.kind, 8);
            out.writePacked(j.partnerId, 16);
            for (int n = 0; n < 5; ++n) out.writeFloat(j.numbers[n]);
            if (v >= 59) out.writeBit(j.flag);
            if (j.kind == 1) {
                if (v >= 53) {
                    out.writeFloat(j.numbers[5]);
                    out.writeFloat(j.numbers[6]);
                }
                if (v >= 54) {
                    out.writeFloat(j.numbers[9]);
                    out.writeFloat(j.numbers[7]);
                    out.writeFloat(j.numbers[8]);
                }
            } else if (j.kind == 0 && v >= 69) {
                out.writeFloat(j.numbers[7]);
            }
        }
    }
    if (v >= 54) out.writeFloat(a.density);
    if (v >= 139) out.writeFloat(a.damping);
    if (v >= 156) out.writeDouble(a.bounciness);
    // One byte closes the record.
    out.writeUInt8(a.endMarker);
}

// Runs the record writer on a fresh writer and answers the bytes it collected.
std::vector<uint8_t> oldActorRecordBytes(const OldActor& actor) {
    OldFormatWriter out;
    writeOldActorRecord(out, actor);
    return out.bytes();
}

void writeOldObjectHeader(OldFormatWriter& out, uint8_t a, uint16_t b, uint32_t c, uint32_t d, uint32_t e) {
    // Writes a with width 8, b with width 16, then c, d and e as uint32 in that order.
    out.writePacked(a, 8);
    out.writePacked(b, 16);
    out.writeUInt32(c);
    out.writeUInt32(d);
    out.writeUInt32(e);
}

} // namespace testsupport
