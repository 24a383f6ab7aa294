/*
 * Gives each old-record test a fixture that holds one text-compressor reference for the whole test
 * and reads bit-stream actor records back into fresh actors. A test builds an OldActor, usually
 * from richActor, and passes it to readOk. readOk writes the record with writeOldActorRecord,
 * reads the bytes through read into a new actor, and checks both the result code and that the
 * reader stopped on the last written bit. For damaged or newer records, snapshot turns the fields
 * that must stay untouched into one string to compare before and after. perReport and countOf tell
 * how many times one report's message lands in the game log.
 */
#pragma once
// Shared by the tests of old (bit-stream) actor records: a fixture with the text compressor
// held, a rich record whose values differ from every preset, and log helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/OldActorRecord.h"
#include "engine/BitStream.h"
#include "engine/GameLog.h"
#include "engine/TextCompressor.h"
#include "support/OldActorRecordWriter.h"

namespace oldrecordtest {

using actortest::ActorFixture;
using testsupport::OldActor;
using testsupport::OldFormatWriter;

// Tests can search the log for this text with countOf or perReport.
inline const char* const kNewer =
    "This file was saved with a newer version of the game. Please update your installation.";

// The values every fixture sets, chosen to differ from every preset.
inline OldActor richActor(int8_t type, uint16_t version) {
    // The caller picks the version and kind, so one set of values serves every version; which of
    // them reach the bytes is decided by writeOldActorRecord for that version. Only tallObject
    // depends on the kind.
    OldActor a;
    a.version = version;
    a.type = type;
    a.storedId = -321;
    a.key = 0xC0FFEE;
    a.hidden = true;
    a.editorMark = true;
    a.draggable = false;
    a.started = true;
    a.graphicsEffect = 2;
    a.fixedElevation = true;
    a.soundscapeId = 0;  // 0: the world keeps no emitter, the fields still read
    a.soundscapeStrength = 0.25f;
    a.pulseDuration = 1.5f;
    a.pulseFrequency = 3.0f;
    a.shake = true;
    a.shakeRadius = 4.0f;
    a.shakeStrength = 0.5f;
    a.shakeTimeLeft = 2.0f;
    a.shakeDuration = 3.0f;
    a.labelText = "old sign";
    a.labelOn = true;
    a.holderId = 17;
    a.attachments = {{70000, 0.5f, 1.0f, 2.0f}};
    testsupport::OldSlot full;
    full.itemTypeId = 12;
    full.count = 3;
    full.amount = 0.75;
    full.value = 9.5;
    full.wielded = true;
    full.noStack = true;
    full.linkedSlot = 4;
    // One filled and one empty slot, so the inventory carries both slot forms.
    testsupport::OldSlot empty;
    empty.empty = true;
    a.inventory = {full, empty};
    a.makePropOnHit = true;
    a.encounterSpawn = true;
    a.itemTypeId = 345;
    a.itemCount = 7;
    a.itemAmount = 0.5;
    a.itemValue = 12.25;
    a.ownerId = 23;
    a.autoDifficulty = 2;
    a.relationGroup = "wolves";
    a.footStepImageLeft = "left.png";
    a.footStepImageRight = "right.png";
    a.portrait = "face.png";
    a.raceId = 9;
    a.aiAwake = true;
    a.invulnerable = true;
    a.brain.leaderId = 5;
    a.brain.steeredByPointer = true;
    a.brain.idleActivity = 2;
    a.brain.idleActivityTime = 4.5f;
    a.brain.formationAngle = 1.25f;
    a.brain.formationDistance = 6.0f;
    a.brain.pause = 0.5f;
    a.brain.scanWhileBusy = false;
    a.brain.tasks = {{5, 8, 1.0f, 2.0f, 3.0f}};
    testsupport::OldDialogueNode node;
    node.id = 3;
    node.firstFlag = true;
    node.secondFlag = true;
    node.editorValueA = 10.0;
    node.editorValueB = 20.0;
    node.thirdFlag = true;
    node.lastNumber = 77;
    node.text = "Hello there";
    node.replyIds = {4, 300};
    a.dialogue = {node};
    a.side = 3;
    a.sideRelations = {0.5f, -1.0f};
    a.stunTime = 1.5;
    a.talkDisabled = true;
    a.speedBoostFactor = 2.0f;
    a.speedBoostTime = 5.0f;
    a.poison = {{4, 1.5f, 6.0f}};
    a.removedBodyParts = {2, 5};
    a.harmlessActors = {8};
    a.skills = {{"fireball", 2.5, true}};
    a.conversationLog = {{"Hi", "Bob", true}};
    a.textureScaleX = 0.5f;
    a.textureOffsetX = 0.25f;
    a.textureOffsetY = 0.75f;
    a.rootAngleX = 10.0f;
    a.rootAngleY = 20.0f;
    a.rootEffect3d = 1;
    a.rootHeight = 7.0f;
    // Kind 2 gets false and every other kind true: richActor(2, v) stores tallObject false,
    // richActor(1, v) stores true.
    a.tallObject = type == 2 ? false : true;
    a.terrainPhysics = false;
    a.roof = true;
    a.bridge = true;
    a.subdivision = true;
    a.sunlightFiltering = 0.8f;
    a.rootTexturePath = "graphics/terrain/mud.png";
    a.lightRed = 200;
    a.lightGreen = 100;
    a.lightBlue = 50;
    a.lightArea = 12.0f;
    a.lightNoShadows = true;
    a.collideBots = false;
    a.collideObjects = false;
    a.collideTerrain = false;
    a.collidePlayer = false;
    a.hitScript = "hit me";
    a.linkedIds = {100000, 3};
    a.altitude = 2.5f;
    a.visible = false;
    a.lifetime = 9.0f;
    a.objectFile = "objects/old.obj";
    a.name = "Ancient";
    a.pairFirst100 = 123;
    a.pairSecond100 = -50;
    a.variablesById = {{3, 7.0}, {1234567, 2.5}};
    a.variablesByName = {{"strength", 6.0}, {"my counter", 4.0}};
    a.variablesDropped = {{1, 2}};
    a.projectileRange = 30.0f;
    a.executedSingleActions = {65000, 7};
    a.loopSounds = {"dragging"};
    a.tags = {"old", "stone"};
    a.discardedA = {{1, 2, 3, "dropped"}};
    a.discardedB = {};
    testsupport::OldMapScript script;
    script.sv = 15;
    script.id = 4242;
    script.name = "greet";
    script.minInterval = 1.0f;
    script.maxInterval = 2.0f;
    script.runLimit = 3;
    script.activationType = 2;
    script.timer = 0.5;
    script.timesRun = 1;
    a.mapScripts = {script};
    testsupport::OldWaitingScript waiting;
    waiting.callerId = 4;
    waiting.targetId = -2;
    waiting.elapsed = 1.25;
    waiting.components = {{9, 0.5f, false, false, 0, {{true, "p"}}}};
    a.waitingScripts = {waiting};
    a.shapeKind = 0;
    a.bullet = true;
    a.hasMass = true;
    a.faceFlightDirection = true;
    a.projectileAffectedByGravity = false;
    a.firedProjectile = true;
    a.deflectable = true;
    a.movementAxisOn = true;
    a.movementAxisAngle = 0.75f;
    a.rayIgnoredActors = {12, 400};
    a.timedForces = {{true, 1.0f, 2.0f, 3.0f, 4.0f}};
    a.shapeWidth = 1.5f;
    a.shapeHeight = 2.5f;
    a.textureReplacements = {{"a.png", "b.png"}};
    testsupport::OldBodyPart part;
    part.id = 1;
    // uint32_t(-1) is 0xFFFFFFFF, all bits set.
    part.parentId = uint32_t(-1);
    part.texturePath = "graphics/body.png";
    part.textureScaleX = 1.0f;
    part.x = 0.5f;
    part.size = 2.0f;
    part.slotNumber = 77;
    a.bodyParts = {part};
    a.animations.animationsFlag = true;
    a.fadeFactor = 0.5f;
    a.fadeTarget = 0.25f;
    a.fadeTimeLeft = 2.0f;
    a.alpha = 0.75f;
    a.lights = {{300, -2, 40, 5.5, true}};
    a.tintTime = 3.0;
    a.tintRed = 10;
    a.tintGreen = 20;
    a.tintBlue = 30;
    a.x = 12.0f;
    a.y = -8.0f;
    a.angle = 1.0f;
    a.groundElevation = 1.25f;
    a.canRotate = false;
    a.density = 2.0f;
    a.damping = 0.5f;
    a.bounciness = 0.25;
    return a;
}

// Each test gets its own fixture object, so nextId_ restarts at 1 in every test.
class OldActorRecordTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // Taken after the base SetUp and given back in TearDown before the base TearDown, so the
        // reference spans the base fixture's whole lifetime.
        TextCompressor::addReference();
    }
    void TearDown() override {
        TextCompressor::removeReference();
        ActorFixture::TearDown();
    }

    // Reads the record into a new actor of the record's kind (an object for strange kinds);
    // `bitsRead` gets the read offset after the call.
    RecordReadResult read(const std::vector<uint8_t>& bytes, Actor*& actor, int32_t type, int32_t* bitsRead = nullptr) {
        // make gets ids 1, 2, 3 and on in call order, so every actor read in one test has its own
        // id.
        actor = make(nextId_++, type);
        BitStream in;
        in.initFromData(bytes.data(), int32_t(bytes.size()));
        const RecordReadResult result = unserializeOld(*actor, in, true);
        // Stored whatever the result, so a caller can see how far a damaged or newer record got
        // before the reader stopped.
        if (bitsRead) *bitsRead = in.readOffset();
        return result;
    }

    Actor* readOk(const OldActor& record) {
        // The returned actor is whatever read made. Both checks are EXPECTs, so a test goes on
        // with the actor after a failure, and each message names the version and kind.
        OldFormatWriter out;
        testsupport::writeOldActorRecord(out, record);
        const std::vector<uint8_t> bytes = out.bytes();
        Actor* actor = nullptr;
        int32_t bits = 0;
        EXPECT_EQ(read(bytes, actor, record.type, &bits), RecordReadResult::Done)
            << "version " << record.version << " kind " << int(record.type);
        // Comparing with bitCount rather than the byte size catches a reader that stops short of
        // the last written bit. It also catches one that reads beyond that bit while still inside
        // the byte buffer.
        EXPECT_EQ(bits, out.bitCount()) << "version " << record.version << " kind " << int(record.type);
        return actor;
    }

    int32_t nextId_ = 1;
};

// The search restarts one character after each hit, so overlapping hits count: countOf("aaa",
// "aa") is 2. An empty `what` matches at every position from 0 to text.size(), so it counts
// text.size() + 1.
inline size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// How often one report of the message shows in the log (the log line and the box's note).
inline size_t perReport(const std::string& message) {
    // The flush first keeps earlier log text out of the count, and the flush after leaves the log
    // empty for the next check. The result is the count for a single report, so n reports show n
    // times this number.
    getGameLog().flush();
    reportError(message, false);
    const size_t count = countOf(getGameLog().text(), message);
    getGameLog().flush();
    return count;
}

// The fields a damaged or newer record must leave alone.
inline std::string snapshot(const Actor& a) {
    // Containers are reduced to their sizes, and floats go through the stream's default six
    // significant digits. A change inside a container, or below that precision, does not show. The
    // '|' separators keep neighbouring values apart, so "1","23" and "12","3" give different
    // strings.
    std::ostringstream out;
    out << a.type << '|' << a.storedId << '|' << a.key << '|' << a.name << '|' << a.hidden << '|' << a.draggable << '|'
        << a.labelText << '|' << a.inventory.size() << '|' << a.holderId << '|' << a.x << '|' << a.y << '|'
        << a.bodyPartList.size() << '|' << a.animations.size() << '|' << a.mapScripts.size() << '|'
        << a.dialogue.size() << '|' << a.tags.size() << '|' << a.variableMap.size() << '|' << a.getVariable(3) << '|'
        << a.shapeKind << '|' << a.attachedLights.size() << '|' << a.joints.size() << '|' << a.density << '|'
        << a.linkedIds.size() << '|' << a.objectFile << '|' << a.skills.size() << '|' << a.altitude;
    return out.str();
}

}  // namespace oldrecordtest
