// Old (bit-stream) actor records: routing by the first byte, one fixture per era and kind,
// every version gate as a table row, the conversions to today's meaning, and damaged input
// (every cut, inflated counts, newer versions) leaving the actor as it was.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OldRecordFixture.h"
#include "actor/OldSubRecords.h"
#include "combat/Brain.h"

namespace {

using namespace oldrecordtest;

constexpr uint16_t kJointPartner = 900;  // an actor the tests keep in the world for joints

// The rich object fixture at version 166, the last era the fixture tests cover, must read back
// with its stored id, name, key and position.
TEST_F(OldActorRecordTest, NewestOldObjectReadsBackAndEndsAfterItsMarker) {
    Actor* actor = readOk(richActor(0, 166));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->storedId, -321);
    EXPECT_EQ(actor->name, "Ancient");
    EXPECT_EQ(actor->key, 0xC0FFEE);
    EXPECT_FLOAT_EQ(actor->x, 12.0f);
}

// ---- every version gate of the record: written just below and at the gate ----

struct GateRow {
    // For one gate, the fixture of `kind` is written at `below` and at `at` and read back each
    // time. For a field that was later dropped the row is turned round: `at` is the older version
    // that still holds it and `below` is higher, as in the rows where `below` exceeds `at`. `what`
    // names the row in the trace.
    const char* what;
    // Kind passed to richActor: 0 objects, 1 items, 2 terrain, 3 bots, 4 lights, matching the
    // group comments among the rows.
    int8_t kind;
    uint16_t below;  // the last version without the field (or with its older form)
    uint16_t at;     // the first version with it
    std::function<void(OldActor&)> adjust;  // values beyond the rich fixture's
    std::function<void(const Actor&, bool)> check;  // present: the record is at `at`
};

// Builds one old outline vertex. `same` sets sameTexture; the chain rows show such a vertex,
// stored without a texture, taking the previous vertex's texture from version 142.
testsupport::OldVertex vertex(float x, float y, float h, const std::string& texture, bool same = false) {
    testsupport::OldVertex v;
    v.x = x;
    v.y = y;
    v.height = h;
    v.texture = texture;
    v.sameTexture = same;
    return v;
}

// Leaves the rich fixture as it is, for rows whose check needs no other value.
const auto nothing = [](OldActor&) {};
const auto endsRight = [](const Actor&, bool) {};  // readOk checks the record's end

std::vector<GateRow> gateRows() {
    // In each check `p ? x : y`, x is the value read at `at` and y the value read at `below`,
    // often the actor's default. Values that no longer fit an older, narrower field come back
    // wrapped. An attachment id of 70000 stored in 16 bits reads 70000 & 0xFFFF = 4464. An
    // altitude of -3 stored before 65 reads 253, which is -3 taken modulo 256.
    std::vector<GateRow> rows = {
        {"key", 0, 149, 150, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.key == 0xC0FFEE, p); }},
        {"dropped bit of 19", 0, 18, 19, nothing, endsRight},
        {"hidden", 0, 65, 66, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.hidden, p ? 1 : 0); }},
        {"editor mark cleared", 0, 86, 87, nothing, [](const Actor& a, bool) { EXPECT_EQ(a.editorMark, 0); }},
        {"draggable", 0, 87, 88, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.draggable, p ? 0 : 1); }},
        {"started", 0, 114, 115, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.started, p ? 1 : 0); }},
        {"graphics effect", 0, 119, 120, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.graphicsEffect, p ? 2 : 0); }},
        {"fixed elevation", 0, 123, 124, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.fixedElevation, p ? 1 : 0); }},
        {"soundscape", 0, 127, 128, [](OldActor& o) { o.soundscapeId = 4; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.soundscapeId, p ? 4 : 0); }},
        {"soundscape strength", 0, 132, 133, [](OldActor& o) { o.soundscapeId = 4; },
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.soundscapeStrength, p ? 0.25f : 1.0f); }},
        {"pulse", 0, 153, 154, nothing,
         [](const Actor& a, bool p) {
             // Below 154 the pulse keeps duration 0 and frequency 1.
             EXPECT_FLOAT_EQ(a.pulseDuration, p ? 1.5f : 0.0f);
             EXPECT_FLOAT_EQ(a.pulseFrequency, p ? 3.0f : 1.0f);
         }},
        {"shake", 0, 140, 141, nothing,
         [](const Actor& a, bool p) {
             EXPECT_FLOAT_EQ(a.shakeRadius, p ? 4.0f : 0.0f);
             EXPECT_FLOAT_EQ(a.shakeDuration, p ? 3.0f : 0.0f);
         }},
        {"label", 0, 117, 118, nothing,
         [](const Actor& a, bool p) {
             // The label text and its on flag both first appear at 118.
             EXPECT_EQ(a.labelText, p ? "old sign" : "");
             EXPECT_EQ(a.labelOn, p ? 1 : 0);
         }},
        {"holder and attachments", 0, 115, 116, nothing,
         [](const Actor& a, bool p) {
             // Without holder data the holder id is -1. The single attachment keeps its angle
             // offset 0.5 and y offset 2.
             EXPECT_EQ(a.holderId, p ? 17 : -1);
             ASSERT_EQ(a.attachments.size(), p ? 1u : 0u);
             if (p) {
                 EXPECT_EQ(a.attachments[0].actorId, 70000 & 0xFFFF);
                 EXPECT_FLOAT_EQ(a.attachments[0].angleOffset, 0.5f);
                 EXPECT_FLOAT_EQ(a.attachments[0].offsetY, 2.0f);
             }
         }},
        {"attachment id of 32 bits", 0, 186, 187, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.attachments.at(0).actorId, p ? 70000 : 70000 & 0xFFFF); }},
        {"inventory", 0, 88, 89, nothing,
         [](const Actor& a, bool p) {
             // An object record below 89 gives no inventory to compare, so only the present side
             // is checked.
             if (!p) return;
             ASSERT_EQ(a.inventory.size(), 2u);
             // The first slot keeps its type, count and amount. The second slot has index 1 and
             // link -1, the same unlinked value that records before 136 give.
             EXPECT_EQ(a.inventory[0].itemTypeId, 12);
             EXPECT_EQ(a.inventory[0].count, 3);
             EXPECT_FLOAT_EQ(a.inventory[0].amount, 0.75f);
             EXPECT_EQ(a.inventory[1].slotIndex, 1);
             EXPECT_EQ(a.inventory[1].linkedSlot, -1);
         }},
        {"empty-slot bit", 0, 136, 137, [](OldActor& o) { o.inventory[1].itemTypeId = 55; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.inventory.at(1).itemTypeId, p ? 0 : 55); }},
        {"slot value", 0, 105, 106, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.inventory.at(0).value, p ? 9.5 : 0.0); }},
        {"slot wielded", 0, 96, 97, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.inventory.at(0).wielded, p ? 1 : 0); }},
        {"slot no-stack", 0, 103, 104, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.inventory.at(0).noDrop, p ? 1 : 0); }},
        {"slot link", 0, 135, 136, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.inventory.at(0).linkedSlot, p ? 4 : -1); }},
        {"dropped bit up to 25", 0, 26, 25, nothing, endsRight},
        {"makePropOnHit", 0, 28, 29, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.makePropOnHit, p ? 1 : 0); }},
        {"encounterSpawn", 0, 78, 79, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.encounterSpawn, p ? 1 : 0); }},
        // items
        {"item count", 1, 63, 64, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.itemCount == 7, p); }},
        {"item amount", 1, 66, 67, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.itemAmount == 0.5, p); }},
        {"item value", 1, 105, 106, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.itemValue, p ? 12.25 : 0.0); }},
        {"item owner", 1, 109, 110, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.ownerId, p ? 23 : -1); }},
        // bots
        {"auto difficulty", 3, 128, 129, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.autoDifficulty, p ? 2 : 0); }},
        {"relation group", 3, 122, 123, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.relationGroup, p ? "wolves" : ""); }},
        {"footstep images", 3, 131, 132, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.footStepImageRight, p ? "right.png" : ""); }},
        {"portrait", 3, 142, 143, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.portrait, p ? "face.png" : ""); }},
        {"race id", 3, 31, 32, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.raceId, p ? 9 : 0); }},
        {"race id of 32 bits", 3, 150, 151, [](OldActor& o) { o.raceId = 300; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.raceId, p ? 300 : 300 & 0xFF); }},
        {"ai awake", 3, 32, 33, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.aiAwake, p ? 1 : 0); }},
        {"invulnerable", 3, 124, 125, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.invulnerable, p ? 1 : 0); }},
        {"brain block", 3, 36, 37, nothing, [](const Actor& a, bool) { EXPECT_NE(a.aiBrain, nullptr); }},
        {"dialogue", 3, 42, 43, nothing,
         [](const Actor& a, bool p) {
             // From 43 the dialogue holds one node with the fixture's text.
             ASSERT_EQ(a.dialogue.size(), p ? 1u : 0u);
             if (p) { EXPECT_EQ(a.dialogue[0].text, "Hello there"); }
         }},
        {"side", 3, 48, 49, nothing,
         [](const Actor& a, bool p) {
             // Side 3 and its two relations appear together from 49.
             EXPECT_EQ(a.side, p ? 3 : 0);
             EXPECT_EQ(a.sideRelations.size(), p ? 2u : 0u);
         }},
        {"inventory of old bots", 3, 67, 68, nothing,
         [](const Actor& a, bool p) {
             // Bots from 68 carry the fixture's first slot. Below that, the slot type reads 0.
             EXPECT_EQ(a.inventory.at(0).itemTypeId, p ? 12 : 0);
             if (p) {
                 EXPECT_EQ(a.inventory.at(1).count, 0);  // 68 to 88: every slot stored full
             }
         }},
        {"inventory of old bots ends", 3, 88, 89, nothing,
         [](const Actor& a, bool) { EXPECT_EQ(a.inventory.at(0).itemTypeId, 12); }},
        {"padded bot inventory", 3, 88, 89, [](OldActor& o) { o.inventory.clear(); },
         [](const Actor& a, bool) {
             // With the fixture's inventory emptied, bots at both 88 and 89 still get slots up to
             // inventoryLastSlot. The last of these has type -1 and amount 1.
             ASSERT_EQ(a.inventory.size(), size_t(a.inventoryLastSlot) + 1);
             EXPECT_EQ(a.inventory.back().itemTypeId, -1);
             EXPECT_FLOAT_EQ(a.inventory.back().amount, 1.0f);
         }},
        {"stun word dropped", 3, 106, 107, nothing,
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.stunTime, p ? 1.5f : 0.0f); }},
        {"stun word dropped until 129", 3, 130, 129, nothing, endsRight},
        {"talk disabled", 3, 107, 108, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.talkDisabled, p ? 1 : 0); }},
        {"speed boost", 3, 116, 117, nothing,
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.speedBoostTime, p ? 5.0f : 0.0f); }},
        {"poison", 3, 113, 114, nothing,
         [](const Actor& a, bool p) {
             // The single poison entry keeps its source 4, 1.5 damage per second and 6 seconds
             // left.
             ASSERT_EQ(a.poisonEntries.size(), p ? 1u : 0u);
             if (p) {
                 EXPECT_EQ(a.poisonEntries[0].sourceId, 4);
                 EXPECT_FLOAT_EQ(a.poisonEntries[0].damagePerSecond, 1.5f);
                 EXPECT_FLOAT_EQ(a.poisonEntries[0].secondsLeft, 6.0f);
             }
         }},
        {"removed body parts", 3, 151, 152, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.removedBodyParts.size(), p ? 2u : 0u); }},
        {"harmless actors", 3, 160, 161, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.harmlessActors.size(), p ? 1u : 0u); }},
        {"skills", 3, 163, 164, nothing,
         [](const Actor& a, bool p) {
             // One skill, with its name, its 2.5 cooldown and the learned flag set.
             ASSERT_EQ(a.skills.size(), p ? 1u : 0u);
             if (p) {
                 EXPECT_EQ(a.skills[0].name, "fireball");
                 EXPECT_EQ(a.skills[0].cooldown, 2.5);
                 EXPECT_EQ(a.skills[0].learned, 1);
             }
         }},
        {"conversation log", 3, 165, 166, nothing,
         [](const Actor& a, bool p) {
             // One log line, with speaker Bob, the line flag set and the conversation-end flag
             // clear.
             ASSERT_EQ(a.conversationLog.size(), p ? 1u : 0u);
             if (p) {
                 EXPECT_EQ(a.conversationLog[0].speakerName, "Bob");
                 EXPECT_EQ(a.conversationLog[0].lineFlag, 1);
                 EXPECT_EQ(a.conversationLog[0].conversationEnd, 0);
             }
         }},
        {"body parts of old bots", 3, 57, 58, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.findBodyPart(1) != nullptr, !p); }},
        // terrain
        {"terrain texture scale", 2, 90, 91, nothing,
         [](const Actor& a, bool p) {
             // Below 91 the scales are not checked here. ConversionsToTodaysMeaning shows that a
             // terrain of 90 leaves the root's scales as they were.
             if (!p) return;
             EXPECT_FLOAT_EQ(a.rootBodyPart->textureScaleX, 0.5f);
             EXPECT_FLOAT_EQ(a.rootBodyPart->textureScaleY, 1.0f);
         }},
        {"terrain texture offsets", 2, 152, 153, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.rootBodyPart->textureOffsetY == 0.75f, p); }},
        {"terrain angles", 2, 161, 162, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.rootBodyPart->angleX == 10.0f, p); }},
        {"terrain effect bit", 2, 39, 40, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.rootBodyPart->effect3d, p ? 1 : 0); }},
        {"terrain effect byte", 2, 44, 45, [](OldActor& o) { o.rootEffect3d = 2; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.rootBodyPart->effect3d, p ? 2 : 1); }},
        {"terrain texture path", 2, 43, 44, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.rootBodyPart->texturePath == "graphics/terrain/mud.png", p); }},
        {"terrain texture fallback", 2, 120, 121, [](OldActor& o) { o.rootTexturePath = "graphics/rock.png"; },
         [](const Actor& a, bool p) {
             // Below 121 the fixture's .png path reads back ending in .jpg.
             EXPECT_EQ(a.rootBodyPart->texturePath, p ? "graphics/rock.png" : "graphics/rock.jpg");
         }},
        {"terrain height", 2, 71, 72, nothing,
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.rootBodyPart->height, p ? 7.0f : 3.0f); }},
        {"terrain tall", 2, 73, 74, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.tallObject, p ? 0 : 1); }},
        {"terrain physics", 2, 98, 99, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.terrainPhysics, p ? 0 : 1); }},
        {"roof", 2, 99, 100, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.roof, p ? 1 : 0); }},
        {"bridge", 2, 143, 144, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.bridge, p ? 1 : 0); }},
        {"subdivision", 2, 144, 145, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.subdivision, p ? 1 : 0); }},
        {"sunlight filtering", 2, 125, 126, nothing,
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.sunlightFiltering, p ? 0.8f : 0.35f); }},
        // lights
        {"light shadows", 4, 45, 46, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.lightNoShadows, p ? 1 : 0); }},
        {"light on minimap", 4, 170, 171, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.onMinimap, p ? 1 : 0); }},
        // objects
        {"collisions", 0, 75, 76, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.collideTerrain, p ? 0 : 1); }},
        {"collide player", 0, 101, 102, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.collidePlayer, p ? 0 : 1); }},
        {"object tall", 0, 97, 98, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.tallObject, p ? 1 : 0); }},
        {"hit script", 0, 134, 135, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.hitScript, p ? "hit me" : ""); }},
        {"linked ids", 0, 61, 62, nothing,
         [](const Actor& a, bool p) {
             // Two linked ids from 62. The first, 100000, is checked only where present.
             EXPECT_EQ(a.linkedIds.size(), p ? 2u : 0u);
             if (p) { EXPECT_EQ(a.linkedIds[0], 100000); }
         }},
        // altitude in its three forms
        {"object altitude", 0, 16, 17, [](OldActor& o) { o.altitude = 200.0f; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.altitude, p ? 200.0 : 0.0); }},
        {"object altitude signed", 0, 64, 65, [](OldActor& o) { o.altitude = -3.0f; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.altitude, p ? -3.0 : 253.0); }},
        {"object altitude f32", 0, 69, 70, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.altitude, p ? 2.5 : 2.0); }},
        {"terrain altitude", 2, 26, 27, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.altitude, p ? 2.0 : 0.0); }},
        {"item altitude", 1, 72, 73, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.altitude, p ? 2.5 : 0.0); }},
        {"visible", 0, 33, 34, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.visible, p ? 0 : 1); }},
        {"lifetime", 0, 77, 78, nothing, [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.lifetime, p ? 9.0f : 0.0f); }},
        {"object file", 0, 30, 31, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.objectFile, p ? "objects/old.obj" : ""); }},
        // variables
        {"variables by name", 0, 84, 85, nothing,
         [](const Actor& a, bool p) {
             // Before 85 neither the fixed strength variable nor the named "my counter" is set.
             // From 85 both read back by name.
             EXPECT_EQ(a.getVariable(VarStrength), p ? 6.0 : 0.0);
             EXPECT_EQ(a.getVariable(getVariableIdentifier("my counter")), p ? 4.0 : 0.0);
         }},
        {"variables by id", 0, 108, 109, nothing,
         [](const Actor& a, bool p) {
             // From 109 variables come by id, including the unnamed id 1234567. Strength then
             // reads 0, because the by-id record no longer sets it, while at 108 it still reads 6
             // by name.
             EXPECT_EQ(a.getVariable(VarConstitution), p ? 7.0 : 0.0);
             EXPECT_EQ(a.getVariable(1234567), p ? 2.5 : 0.0);
             EXPECT_EQ(a.getVariable(VarStrength), p ? 0.0 : 6.0);
         }},
        {"variable 17", 0, 126, 127, [](OldActor& o) { o.variablesById = {{17, 5.0}}; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.getVariable(17), p ? 5.0 : 6.0); }},
        {"projectile range", 0, 46, 47, nothing,
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.projectileRange, p ? 30.0f : 0.0f); }},
        {"executed single actions", 0, 93, 94, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.executedSingleActions.size(), p ? 2u : 0u); }},
        {"executed single actions of 32 bits", 0, 164, 165, [](OldActor& o) { o.executedSingleActions = {70000}; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.executedSingleActions.at(0), p ? 70000 : 70000 & 0xFFFF); }},
        {"loop sounds", 0, 94, 95, nothing, [](const Actor& a, bool) { EXPECT_TRUE(a.loopSounds.empty()); }},
        {"tags", 0, 80, 81, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.tags.size(), p ? 2u : 0u); }},
        {"dropped lists from 35", 0, 34, 35, nothing, endsRight},
        {"dropped lists until 46", 0, 47, 46, nothing, endsRight},
        {"map scripts", 0, 18, 19, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.mapScripts.size(), p ? 1u : 0u); }},
        {"map-script version", 0, 41, 42, nothing,
         [](const Actor& a, bool p) {
             // Both versions hold the one script "greet", but only from 42 does it carry the id
             // 4242.
             ASSERT_EQ(a.mapScripts.size(), 1u);
             EXPECT_EQ(a.mapScripts[0].name, "greet");
             EXPECT_EQ(a.mapScripts[0].id == 4242, p);
         }},
        {"waiting scripts", 0, 91, 92, nothing,
         [](const Actor& a, bool p) {
             ASSERT_EQ(a.waitingScripts.size(), p ? 1u : 0u);
             // The waiting script's target becomes the reading actor's own id.
             if (p) { EXPECT_EQ(a.waitingScripts[0].targetId, a.id); }
         }},
        // physics flags and shapes
        {"ray ignored actors", 0, 22, 23, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.rayIgnoredActors.size(), p ? 2u : 0u); }},
        {"face flight direction", 0, 23, 24, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.faceFlightDirection, p ? 1 : 0); }},
        {"dropped bit of 25", 0, 24, 25, nothing, endsRight},
        {"gravity", 0, 25, 26, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.projectileAffectedByGravity, p ? 0 : 1); }},
        {"fired projectile", 0, 40, 41, [](OldActor& o) { o.firedProjectile = false; },
         [](const Actor& a, bool p) { EXPECT_EQ(a.firedProjectile, p ? 0 : 1); }},
        {"deflectable", 0, 139, 140, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.deflectable, p ? 1 : 0); }},
        {"movement axis", 0, 146, 147, nothing,
         [](const Actor& a, bool p) {
             // The axis flag and its angle appear together from 147.
             EXPECT_EQ(a.movementAxisOn, p ? 1 : 0);
             EXPECT_FLOAT_EQ(a.movementAxisAngle, p ? 0.75f : 0.0f);
         }},
        {"timed forces", 0, 156, 157, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.timedForces.size(), p ? 1u : 0u); }},
        {"texture replacements", 0, 83, 84, nothing,
         [](const Actor& a, bool p) { EXPECT_EQ(a.textureReplacements.size(), p ? 1u : 0u); }},
        {"fade", 0, 56, 57, nothing,
         [](const Actor& a, bool p) {
             // Below 57 the fade keeps factor 1, target 1 and no time left.
             EXPECT_FLOAT_EQ(a.fadeFactor, p ? 0.5f : 1.0f);
             EXPECT_FLOAT_EQ(a.fadeTarget, p ? 0.25f : 1.0f);
             EXPECT_FLOAT_EQ(a.fadeTimeLeft, p ? 2.0f : 0.0f);
         }},
        {"alpha", 0, 148, 149, nothing, [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.alpha, p ? 0.75f : 1.0f); }},
        {"attached lights", 0, 76, 77, nothing,
         [](const Actor& a, bool p) {
             // The light sits on no body part (-1). Its target radius equals its radius 5.5, and
             // its shadow flag is 1.
             ASSERT_EQ(a.attachedLights.size(), p ? 1u : 0u);
             if (p) {
                 EXPECT_EQ(a.attachedLights[0].bodyPartId, -1);
                 EXPECT_FLOAT_EQ(a.attachedLights[0].radius, 5.5f);
                 EXPECT_FLOAT_EQ(a.attachedLights[0].targetRadius, 5.5f);
                 EXPECT_EQ(a.attachedLights[0].shadowFlag, 1);
             }
         }},
        {"light colours of 16 bits", 0, 137, 138, nothing,
         [](const Actor& a, bool p) {
             // Below 138 colours are single bytes: 300 reads as 300 & 0xFF = 44, and -2 reads as
             // 254.
             EXPECT_EQ(a.attachedLights.at(0).red, p ? 300 : 300 & 0xFF);
             EXPECT_EQ(a.attachedLights.at(0).green, p ? -2 : 254);
         }},
        {"tint", 0, 79, 80, nothing,
         [](const Actor& a, bool p) {
             // The tint time is checked only where the tint exists.
             EXPECT_EQ(a.tintGreen, p ? 20 : 0);
             if (p) { EXPECT_FLOAT_EQ(a.tintTime, 3.0f); }
         }},
        {"ground elevation", 0, 145, 146, nothing,
         [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.groundElevation, p ? 1.25f : 0.0f); }},
        {"density", 0, 53, 54, nothing, [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.density, p ? 2.0f : 1.0f); }},
        {"damping", 0, 138, 139, nothing, [](const Actor& a, bool p) { EXPECT_FLOAT_EQ(a.damping, p ? 0.5f : 1.7f); }},
        {"bounciness", 0, 155, 156, nothing, [](const Actor& a, bool p) { EXPECT_EQ(a.bounciness, p ? 0.25 : -1.0); }},
    };

    // Chains: (n + 1) / 2 points before 39, heights from 101, the same-texture bit from 142.
    const auto chain = [](OldActor& o) {
        // Shape kind 2 with four vertices. The second and fourth are flagged same-texture and have
        // no texture of their own.
        o.shapeKind = 2;
        o.chainWidth = 0.5f;
        o.chain = {vertex(0, 0, 1.0f, "graphics/wall.bmp"), vertex(4, 0, 2.0f, "", true),
                   vertex(4, 4, 3.0f, "graphics/door.bmp"), vertex(0, 0, 4.0f, "", true)};
    };
    // The outline has four vertices at both 38 and 39. The first vertex's edge texture is read
    // only from 39.
    rows.push_back({"chain points", 0, 38, 39, chain, [](const Actor& a, bool p) {
                        EXPECT_EQ(a.physicsOutline.vertices.size(), p ? 4u : 4u);
                        EXPECT_EQ(a.physicsOutline.vertices.at(0).edgeTexture, p ? "graphics/wall.bmp" : "");
                    }});
    rows.push_back({"chain heights", 0, 100, 101, chain, [](const Actor& a, bool p) {
                        // The second vertex's stored height 2 is read from 101; before that its z
                        // stays 0.
                        EXPECT_FLOAT_EQ(a.physicsOutline.vertices.at(1).z, p ? 2.0f : 0.0f);
                    }});
    rows.push_back({"chain same-texture bit", 0, 141, 142, chain, [](const Actor& a, bool p) {
                        // From 142 the flagged second vertex takes the first vertex's texture, and
                        // below 142 it stays empty. The third vertex keeps its own texture either
                        // way.
                        EXPECT_EQ(a.physicsOutline.vertices.at(1).edgeTexture, p ? "graphics/wall.bmp" : "");
                        EXPECT_EQ(a.physicsOutline.vertices.at(2).edgeTexture, "graphics/door.bmp");
                    }});

    // Joints: the flag from 59, revolute numbers 6 and 7 from 53 and 10, 8, 9 from 54,
    // distance number 8 from 69.
    const auto joints = [](OldActor& o) {
        // Kept visible, because a hidden record with joints is turned visible with a message, a
        // conversion these rows do not test.
        o.hidden = false;
        testsupport::OldJoint revolute;
        revolute.kind = 1;
        revolute.partnerId = kJointPartner;
        // Numbers 1 to 10 make each slot recognisable. Slot 5 holds 5 and is read as
        // lengthOrAngle. Slots 6 and 7 are the lower and upper angle. Slots 10, 8 and 9 are the
        // spring angle, frequency and motor speed.
        for (int n = 0; n < 10; ++n) revolute.numbers[n] = float(n + 1);
        revolute.flag = true;
        // The distance joint carries the same data with kind 0, which shows which numbers a
        // distance joint keeps.
        testsupport::OldJoint distance = revolute;
        distance.kind = 0;
        o.joints = {revolute, distance};
    };
    rows.push_back({"joints", 0, 51, 52, joints, [](const Actor& a, bool p) {
                        ASSERT_EQ(a.joints.size(), p ? 2u : 0u);
                        if (p) {
                            // The partner id survives, and lengthOrAngle is the fifth number, 5.
                            EXPECT_EQ(a.joints[0]->partnerId, kJointPartner);
                            EXPECT_FLOAT_EQ(a.joints[0]->lengthOrAngle, 5.0f);
                        }
                    }});
    rows.push_back({"revolute limits", 0, 52, 53, joints, [](const Actor& a, bool p) {
                        // The revolute lower and upper angles, 6 and 7, are read from 53.
                        EXPECT_FLOAT_EQ(a.joints.at(0)->lowerAngle, p ? 6.0f : 0.0f);
                        EXPECT_FLOAT_EQ(a.joints.at(0)->upperAngle, p ? 7.0f : 0.0f);
                    }});
    rows.push_back({"revolute motor", 0, 53, 54, joints, [](const Actor& a, bool p) {
                        EXPECT_FLOAT_EQ(a.joints.at(0)->springAngle, p ? 10.0f : 0.0f);
                        EXPECT_FLOAT_EQ(a.joints.at(0)->frequency, p ? 8.0f : 0.0f);
                        EXPECT_FLOAT_EQ(a.joints.at(0)->motorSpeed, p ? 9.0f : 0.0f);
                    }});
    // The flag is set on both joints, and from 59 it reads as builtByPartner. It is checked on the
    // distance joint.
    rows.push_back({"joint flag", 0, 58, 59, joints, [](const Actor& a, bool p) {
                        EXPECT_EQ(a.joints.at(1)->builtByPartner, p ? 1 : 0);
                    }});
    rows.push_back({"distance frequency", 0, 68, 69, joints, [](const Actor& a, bool p) {
                        // From 69 the distance joint reads its eighth number as frequency. Its
                        // lower angle stays 0 at both versions.
                        EXPECT_FLOAT_EQ(a.joints.at(1)->frequency, p ? 8.0f : 0.0f);
                        EXPECT_FLOAT_EQ(a.joints.at(1)->lowerAngle, 0.0f);
                    }});
    return rows;
}

TEST_F(OldActorRecordTest, EveryVersionGateOfTheRecord) {
    make(kJointPartner, ActorObject);  // joints to missing actors go when the body is rebuilt
    for (const GateRow& row : gateRows()) {
        // Every row is read twice, once at each of its versions.
        for (const bool present : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (present ? " at " : " below ") +
                         std::to_string(present ? row.at : row.below));
            // A fresh fixture each time, so one row's adjust never carries into the next read.
            OldActor record = richActor(row.kind, present ? row.at : row.below);
            row.adjust(record);
            Actor* actor = readOk(record);
            // The check runs only after a read that returned an actor and with no failure so far,
            // so it never dereferences a null actor.
            if (actor && !HasFailure()) row.check(*actor, present);
            // The first failure ends the test, with the trace naming the row and version.
            if (HasFailure()) return;
        }
    }
}

// ---- routing, eras, header, conversions ----

TEST_F(OldActorRecordTest, FirstByteRoutesTheVersion) {
    // 100: version 100 with no version field; 111: a 16-bit version follows.
    OldActor plain = richActor(ActorObject, 100);
    Actor* a = readOk(plain);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Ancient");
    // The same content written in the marked form, which must read exactly like the plain form of
    // version 100.
    OldActor marked = plain;
    marked.forceMarker = true;
    a = readOk(marked);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Ancient");
    EXPECT_EQ(a->getVariable(getVariableIdentifier("my counter")), 4.0);  // read as version 100

    // A first byte of 128 or more, and any version above 195, is refused once with the message.
    struct Case {
        std::vector<uint8_t> bytes;
    };
    // Baseline count of the newer-version message for one report. It must be above zero, or the
    // counts below would prove nothing.
    const size_t once = perReport(kNewer);
    ASSERT_GT(once, 0u);
    // Refused inputs: first bytes 128, 200 and 255, and the marker 111 followed by the bytes 196,0
    // or 0xFF,0xFF as its 16-bit version.
    const std::vector<Case> newer = {{{128}}, {{200, 1, 2, 3}}, {{255}}, {{111, 196, 0}}, {{111, 0xFF, 0xFF}}};
    for (const Case& c : newer) {
        // Flushed per case, so each case's message count starts from nothing.
        getGameLog().flush();
        Actor* actor = make(nextId_++, ActorObject);
        const std::string before = snapshot(*actor);
        BitStream in;
        in.initFromData(c.bytes.data(), int32_t(c.bytes.size()));
        // The result is Newer, the actor's snapshot is unchanged and the message stands once. With
        // reporting off, the memory reader returns -1 for the same bytes.
        EXPECT_EQ(unserializeOld(*actor, in, true), RecordReadResult::Newer) << int(c.bytes[0]);
        EXPECT_EQ(snapshot(*actor), before);
        EXPECT_EQ(countOf(logText(), kNewer), once);
        EXPECT_EQ(unserializeOldFromMemory(*actor, c.bytes.data(), int32_t(c.bytes.size()), false), -1);
    }
}

TEST_F(OldActorRecordTest, OneFixturePerEraAndKindReadsToItsEnd) {
    // Eleven eras from 16 to 166, each with the five kinds, give 55 fixtures, and each must read
    // to its end.
    for (uint16_t era : {16, 30, 45, 60, 75, 90, 105, 120, 135, 150, 166}) {
        for (int8_t kind = 0; kind <= 4; ++kind) {
            SCOPED_TRACE("version " + std::to_string(era) + " kind " + std::to_string(kind));
            Actor* a = readOk(richActor(kind, era));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->type, kind);
            EXPECT_EQ(a->storedId, -321);
            EXPECT_EQ(a->name, "Ancient");
            EXPECT_FLOAT_EQ(a->storedPairFirst, 1.23f);
            EXPECT_FLOAT_EQ(a->storedPairSecond, -0.5f);
            EXPECT_FLOAT_EQ(a->x, 12.0f);
            EXPECT_FLOAT_EQ(a->y, -8.0f);
            EXPECT_FLOAT_EQ(a->angle, 1.0f);
            EXPECT_EQ(a->canRotate, 0);
            EXPECT_EQ(a->bullet, 1);
            EXPECT_EQ(a->shapeKind, ShapeRectangle);
            EXPECT_EQ(a->editorMark, 0);
            // Kind-specific values: a light's altitude of 6 and an item's type of 345.
            if (kind == ActorLight) { EXPECT_EQ(a->altitude, 6.0); }
            if (kind == ActorItem) { EXPECT_EQ(a->itemTypeId, 345); }
            // Body part 1 comes from the fixture for every kind except terrain and bots from 58,
            // matching the "body parts of old bots" row.
            if (kind != ActorTerrain && (kind != ActorBot || era < 58)) { EXPECT_NE(a->findBodyPart(1), nullptr); }
            // Stops at the first failing fixture, which the trace names.
            if (HasFailure()) return;
        }
    }
}

TEST_F(OldActorRecordTest, MemoryReaderSkipsTheObjectFileHeaderAndCountsBits) {
    const OldActor record = richActor(ActorItem, 140);
    OldFormatWriter out;
    // An object-file header written before the record. Its bit count is kept so the plain record's
    // size can be derived below.
    testsupport::writeOldObjectHeader(out, 3, 700, 1, 2, 3);
    const int32_t headerBits = out.bitCount();
    testsupport::writeOldActorRecord(out, record);
    const std::vector<uint8_t> bytes = out.bytes();
    Actor* actor = make(nextId_++, ActorItem);
    // With the header flag true, the reader skips the header and returns every bit it consumed,
    // header included.
    EXPECT_EQ(unserializeOldFromMemory(*actor, bytes.data(), int32_t(bytes.size()), true), out.bitCount());
    EXPECT_GT(headerBits, 0);
    EXPECT_EQ(actor->itemTypeId, 345);

    const std::vector<uint8_t> plain = testsupport::oldActorRecordBytes(record);
    Actor* other = make(nextId_++, ActorItem);
    // The plain record read without a header returns the total minus the header bits, which is
    // exactly the record's own bits.
    EXPECT_EQ(unserializeOldFromMemory(*other, plain.data(), int32_t(plain.size()), false), out.bitCount() - headerBits);
    // Two bytes cannot hold the header, so the read fails with -1.
    EXPECT_EQ(unserializeOldFromMemory(*other, bytes.data(), 2, true), -1);  // the header itself is cut
}

TEST_F(OldActorRecordTest, ConversionsToTodaysMeaning) {
    // Variables stored by name keep the fixed variables they do not name.
    Actor* actor = make(nextId_++, ActorObject);
    // Before the read, the actor already holds dexterity 11 and a variable 999 that is not one of
    // the fixed variables.
    actor->setVariable(VarDexterity, 11.0);
    actor->variableMap[999] = 1.0f;
    OldActor byName = richActor(ActorObject, 100);
    std::vector<uint8_t> bytes = testsupport::oldActorRecordBytes(byName);
    BitStream in;
    in.initFromData(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(unserializeOld(*actor, in, true), RecordReadResult::Done);
    // The by-name record of 100 keeps the fixed dexterity it does not name, sets strength to 6 and
    // drops the non-fixed 999.
    EXPECT_EQ(actor->getVariable(VarDexterity), 11.0);
    EXPECT_EQ(actor->getVariable(VarStrength), 6.0);
    EXPECT_FALSE(actor->hasVariable(999));

    // Variables of records before 85 are dropped; the actor's own stay.
    OldActor dropped = richActor(ActorObject, 84);
    // A record of 84 carries no variables, so the strength of 6 from the first read stays.
    bytes = testsupport::oldActorRecordBytes(dropped);
    in.initFromData(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(unserializeOld(*actor, in, true), RecordReadResult::Done);
    EXPECT_EQ(actor->getVariable(VarStrength), 6.0);

    // A terrain of 90 leaves both scales of its root as they were; one of 91 doubles x.
    Actor* terrain = make(nextId_++, ActorTerrain);
    // Preset scales that the record of 90 must leave unchanged.
    terrain->rootBodyPart->textureScaleX = 0.3f;
    terrain->rootBodyPart->textureScaleY = 0.9f;
    bytes = testsupport::oldActorRecordBytes(richActor(ActorTerrain, 90));
    in.initFromData(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(unserializeOld(*terrain, in, true), RecordReadResult::Done);
    EXPECT_FLOAT_EQ(terrain->rootBodyPart->textureScaleX, 0.3f);
    EXPECT_FLOAT_EQ(terrain->rootBodyPart->textureScaleY, 0.9f);

    // A hidden actor with joints turns visible with the developer-only message.
    const std::string jointsMessage = "Joints from hidden objects are no longer supported";
    const size_t once = perReport(jointsMessage);
    // Developer mode is reported as on, so the developer-only message is logged.
    errorhooks::setDeveloperModeQuery([] { return true; });
    // The partner has to exist, or the joint is dropped when the body is rebuilt.
    make(kJointPartner, ActorObject);
    OldActor jointed = richActor(ActorObject, 100);
    testsupport::OldJoint joint;
    joint.kind = 3;
    joint.partnerId = kJointPartner;
    jointed.joints = {joint};
    getGameLog().flush();
    Actor* a = readOk(jointed);
    // Reset before the asserts, so an early ASSERT return cannot leave developer mode on.
    errorhooks::setDeveloperModeQuery(nullptr);
    ASSERT_NE(a, nullptr);
    // The hidden record comes back visible because it has a joint, and the message stands exactly
    // once.
    EXPECT_EQ(a->hidden, 0);
    EXPECT_EQ(countOf(logText(), jointsMessage), once);
    // Without joints a hidden actor stays hidden.
    Actor* hidden = readOk(richActor(ActorObject, 100));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->hidden, 1);
}

TEST_F(OldActorRecordTest, ReadingAgainReplacesJointsAndTheirBodies) {
    make(kJointPartner, ActorObject);
    OldActor record = richActor(ActorObject, 100);
    record.hidden = false;
    testsupport::OldJoint joint;
    joint.kind = 3;
    joint.partnerId = kJointPartner;
    record.joints = {joint, joint};
    const std::vector<uint8_t> bytes = testsupport::oldActorRecordBytes(record);
    Actor* actor = make(nextId_++, ActorObject);
    // Three reads into the same actor each end with two joints, so each read replaces the joints
    // and their bodies rather than adding to them.
    for (int round = 0; round < 3; ++round) {
        BitStream in;
        in.initFromData(bytes.data(), int32_t(bytes.size()));
        ASSERT_EQ(unserializeOld(*actor, in, true), RecordReadResult::Done);
        EXPECT_EQ(actor->joints.size(), 2u);
    }
}

TEST_F(OldActorRecordTest, TextLongerThanItsBufferKeepsItsStartAndTheRestReads) {
    OldActor record = richActor(ActorObject, 150);
    // The name of 5100 characters and the label of 6000 each keep only their first 4999. The later
    // fields storedPairFirst and x still read their right values, so the rest of each string is
    // skipped in the stream.
    record.labelText = std::string(6000, 'e');
    record.name = std::string(5100, 't');
    Actor* a = readOk(record);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->labelText, std::string(4999, 'e'));
    EXPECT_EQ(a->labelOn, 1);
    EXPECT_EQ(a->name, std::string(4999, 't'));
    EXPECT_FLOAT_EQ(a->storedPairFirst, 1.23f);
    EXPECT_FLOAT_EQ(a->x, 12.0f);
}

// ---- damaged records ----

TEST_F(OldActorRecordTest, EveryCutFailsAndLeavesTheActorAsItWas) {
    // Six kind and version pairs, spanning new and old bots, terrain, an early item and a light.
    for (const auto& [kind, version] : std::vector<std::pair<int8_t, uint16_t>>{
             {ActorObject, 166}, {ActorBot, 166}, {ActorBot, 50}, {ActorTerrain, 120}, {ActorItem, 40}, {ActorLight, 100}}) {
        OldActor record = richActor(kind, version);
        // Body part 0 gets its own outline of three vertices and a child copied from itself, and
        // the record gets an animation with one track of one keyframe. This puts cuts inside those
        // sub-records as well.
        record.bodyParts[0].ownOutline = true;
        record.bodyParts[0].outline = {vertex(0, 0, 0, "graphics/body.png"), vertex(1, 0, 0, "x"),
                                       vertex(1, 1, 0, "y")};
        record.bodyParts[0].children = {record.bodyParts[0]};
        testsupport::OldAnimation animation;
        animation.name = "walk";
        animation.tracks = {{1, {testsupport::OldKeyframe{}}}};
        record.animations.animations = {animation};
        const std::vector<uint8_t> bytes = testsupport::oldActorRecordBytes(record);
        Actor* actor = make(nextId_++, kind);
        const std::string before = snapshot(*actor);
        getGameLog().flush();
        // Every length from 0 bytes to one short of the whole must read as Damaged and leave the
        // snapshot as it was. The same actor is reused, so a partial write at one cut would also
        // show at the next.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            BitStream in;
            in.initFromData(bytes.data(), int32_t(cut));
            const RecordReadResult result = unserializeOld(*actor, in, true);
            ASSERT_EQ(result, RecordReadResult::Damaged) << "kind " << int(kind) << " version " << version << " cut " << cut;
            ASSERT_EQ(snapshot(*actor), before) << "cut " << cut;
        }
        // No cut is taken for a newer version.
        EXPECT_EQ(countOf(logText(), kNewer), 0u);
        BitStream whole;
        whole.initFromData(bytes.data(), int32_t(bytes.size()));
        // The whole bytes read Done, so the failures above come from the cuts and not from the
        // fixture.
        EXPECT_EQ(unserializeOld(*actor, whole, true), RecordReadResult::Done);
    }
}

TEST_F(OldActorRecordTest, InflatedCountsFailBeforeAnythingIsAllocated) {
    // Each case: a version-100 object record up to a count, the count set far beyond the bits
    // that follow, then a little padding.
    struct Case {
        const char* what;
        std::function<void(OldFormatWriter&)> tail;
    };
    // Shared start of a version-100 object record. It ends just before the inventory count that
    // each case writes.
    const auto prefix = [](OldFormatWriter& out) {
        out.writeUInt8(100);
        out.writePackedSigned(5, 16);
        out.writeBit(false);  // 19
        out.writeBit(false);  // hidden
        out.writeBit(false);  // editor mark
        out.writeBit(true);   // draggable
    };
    const std::vector<Case> cases = {
        {"inventory of 4 billion slots", [](OldFormatWriter& out) { out.writeUInt32(0xFFFFFFFFu); }},
        {"inventory of a million slots", [](OldFormatWriter& out) { out.writeUInt32(1000000); }},
    };
    for (const Case& c : cases) {
        OldFormatWriter out;
        prefix(out);
        c.tail(out);
        // Sixty-four zero bytes: enough for a few reads after the count, but far fewer than the
        // slots the count claims.
        for (int i = 0; i < 64; ++i) out.writeUInt8(0);
        const std::vector<uint8_t> bytes = out.bytes();
        Actor* actor = make(nextId_++, ActorObject);
        const std::string before = snapshot(*actor);
        BitStream in;
        in.initFromData(bytes.data(), int32_t(bytes.size()));
        // Damaged, with the snapshot unchanged, so no slots were added for the inflated count.
        EXPECT_EQ(unserializeOld(*actor, in, true), RecordReadResult::Damaged) << c.what;
        EXPECT_EQ(snapshot(*actor), before) << c.what;
    }

    // Counts inside the sub-records.
    const auto damagedBlock = [&](const char* what, const std::function<void(OldFormatWriter&)>& write,
                                  const std::function<bool(Actor&, BitStream&)>& read) {
        OldFormatWriter out;
        write(out);
        for (int i = 0; i < 16; ++i) out.writeUInt8(0);
        const std::vector<uint8_t> bytes = out.bytes();
        Actor* actor = make(nextId_++, ActorObject);
        const std::string before = snapshot(*actor);
        BitStream in;
        in.initFromData(bytes.data(), int32_t(bytes.size()));
        EXPECT_FALSE(read(*actor, in)) << what;
        EXPECT_EQ(snapshot(*actor), before) << what;
    };
    // The dialogue reader, at version 100, given a node count of 65535.
    damagedBlock(
        "dialogue of 65535 nodes", [](OldFormatWriter& out) { out.writePacked(65535, 16); },
        [](Actor& a, BitStream& in) { return unserializeDialogueOld(a, in, 100); });
    damagedBlock(
        "waiting scripts of 255", [](OldFormatWriter& out) { out.writePacked(255, 8); },
        [](Actor& a, BitStream& in) { return unserializeWaitingScriptsOld(a, in); });
    // The two animation cases share their leading fields. The first ends with 127; the second ends
    // with 1, 1 and then 65535 keyframes, as the case names describe.
    damagedBlock(
        "animations of 127 with 127 tracks",
        [](OldFormatWriter& out) {
            out.writeBit(true);
            out.writePackedSigned(1, 8);
            out.writeBit(true);
            out.writeText("a");
            out.writePackedSigned(0, 8);
            out.writeBit(false);
            out.writePacked(0, 16);
            out.writePacked(0, 16);
            out.writeInt32(-1);
            out.writeBit(false);
            out.writeBit(false);
            out.writePacked(5, 16);
            out.writePackedSigned(127, 8);
        },
        [](Actor& a, BitStream& in) { return unserializeAnimationsOld(a, in, 120); });
    damagedBlock(
        "keyframes of 65535",
        [](OldFormatWriter& out) {
            out.writeBit(true);
            out.writePackedSigned(1, 8);
            out.writeBit(true);
            out.writeText("a");
            out.writePackedSigned(0, 8);
            out.writeBit(false);
            out.writePacked(0, 16);
            out.writePacked(0, 16);
            out.writeInt32(-1);
            out.writeBit(false);
            out.writeBit(false);
            out.writePacked(5, 16);
            out.writePackedSigned(1, 8);
            out.writePackedSigned(1, 8);
            out.writePacked(65535, 16);
        },
        [](Actor& a, BitStream& in) { return unserializeAnimationsOld(a, in, 120); });
    damagedBlock(
        "outline of 32767 vertices",
        [](OldFormatWriter& out) {
            testsupport::OldBodyPart part;
            part.id = 1;
            // A parent id of -1 as uint32 marks the root. In the nesting test below, each child
            // carries its parent's id instead.
            part.parentId = uint32_t(-1);
            part.ownOutline = true;
            // The part claims 32767 outline vertices, while the padding holds far fewer.
            part.storedVertexCount = 32767;
            testsupport::writeOldBodyPart(out, part, 120);
        },
        [](Actor& a, BitStream& in) { return unserializeBodyPartOld(a, in, 120, false, -1) != nullptr; });
    damagedBlock(
        "map-script parameters of 255",
        [](OldFormatWriter& out) {
            out.writePacked(15, 8);
            out.writeInt32(1);
            out.writeText("s");
            out.writeFloat(1.0f);
            out.writeFloat(1.0f);
            out.writeBit(true);
            out.writeInt32(0);
            out.writeUInt8(1);
            out.writeDouble(0.0);
            out.writeUInt16(0);
            out.writePacked(1, 8);
            out.writePacked(1, 8);
            out.writePacked(3, 8);
            out.writeBit(false);
            out.writePacked(255, 8);
        },
        [](Actor& a, BitStream& in) {
            // The script is pushed only when its read succeeds, so a failed read must leave
            // mapScripts, and with it the snapshot, as before.
            MapScript script;
            const bool ok = unserializeMapScriptOld(in, true, script);
            if (ok) a.mapScripts.push_back(script);
            return ok;
        });
}

TEST_F(OldActorRecordTest, BodyPartsNestDeeperThan256LevelsAreDamaged) {
    // Builds a chain of `depth` body parts with ids 1 to depth, each the only child of the one
    // before, and writes it as version 120.
    const auto nested = [](int depth) {
        testsupport::OldBodyPart root;
        root.id = 1;
        root.parentId = uint32_t(-1);
        testsupport::OldBodyPart* at = &root;
        for (int level = 1; level < depth; ++level) {
            testsupport::OldBodyPart child;
            child.id = uint32_t(level + 1);
            child.parentId = uint32_t(level);
            at->children.push_back(child);
            // Descends into the child just added. Each part gets exactly one child.
            at = &at->children.back();
        }
        OldFormatWriter out;
        testsupport::writeOldBodyPart(out, root, 120);
        return out.bytes();
    };
    // A chain of 256 levels is accepted, and one of 257 is refused.
    for (const auto& [depth, accepted] : std::vector<std::pair<int, bool>>{{256, true}, {257, false}}) {
        const std::vector<uint8_t> bytes = nested(depth);
        Actor* actor = make(nextId_++, ActorObject);
        BitStream in;
        in.initFromData(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(unserializeBodyPartOld(*actor, in, 120, false, -1) != nullptr, accepted) << depth;
        // The deepest part, whose id equals depth, is found only when the whole chain was
        // accepted.
        EXPECT_EQ(actor->findBodyPart(depth) != nullptr, accepted) << depth;
    }
}

}  // namespace
