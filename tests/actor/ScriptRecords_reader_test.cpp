// Map-script, waiting-script and dialogue records: round trips, the reader's rules, the
// writer's limits, a few pinned byte arrays and damaged input (every cut of a valid record).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/DialogueRecord.h"
#include "actor/MapScriptRecord.h"
#include "engine/ByteStream.h"

namespace {

using actortest::ActorFixture;

// Fills both the action fields (wait, single, singleId) and the condition field (negated), so each
// test can see which of them a record keeps.
ScriptComponent component(int32_t definitionId, double wait, uint8_t negated, uint8_t single, int32_t singleId,
                          std::vector<StoredScriptParameter> parameters) {
    ScriptComponent c;
    c.definitionId = definitionId;
    c.waitSeconds = wait;
    c.negated = negated;
    c.single = single;
    c.singleId = singleId;
    c.parameters = std::move(parameters);
    return c;
}

// Every field has a non-default value: the id is negative and one parameter text is 300 bytes
// long, so the round trip shows nothing is dropped or shortened under normal limits.
MapScript sampleScript() {
    MapScript script;
    script.id = -123456789;
    script.name = "guard gate";
    script.timer = 3.25;
    script.minInterval = 0.5f;
    script.maxInterval = 2.0f;
    script.staggerStart = 1;
    script.runLimit = 7;
    script.activationType = 1;
    script.timesRun = 42;
    ScriptConditionGroup first;
    first.components.push_back(component(12, 0.0, 1, 0, 0, {{0, "player"}, {1, "3.5"}}));
    first.components.push_back(component(200, 0.0, 0, 0, 0, {}));
    ScriptConditionGroup second;
    second.components.push_back(component(5, 0.0, 0, 0, 0, {{2, std::string(300, 'p')}}));
    script.conditionGroups = {first, second};
    script.actions.push_back(component(7, 0.5, 0, 1, 99, {{0, "hello"}}));
    // Definition id 255 and singleId −1 test the top of the id range and a negative single id.
    script.actions.push_back(component(255, 0.0, 0, 0, -1, {}));
    script.elseActions.push_back(component(3, 1.25, 0, 0, 5, {{4, ""}}));
    return script;
}

void expectSameComponents(const std::vector<ScriptComponent>& a, const std::vector<ScriptComponent>& b,
                          bool actions) {
    // Sizes are asserted first, so the loops below never index past the shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].definitionId, b[i].definitionId);
        if (actions) {
            EXPECT_EQ(a[i].waitSeconds, b[i].waitSeconds);
            EXPECT_EQ(a[i].single, b[i].single);
            EXPECT_EQ(a[i].singleId, b[i].singleId);
        } else {
            EXPECT_EQ(a[i].negated, b[i].negated);
        }
        ASSERT_EQ(a[i].parameters.size(), b[i].parameters.size());
        for (size_t p = 0; p < a[i].parameters.size(); ++p) {
            EXPECT_EQ(a[i].parameters[p].flag, b[i].parameters[p].flag);
            EXPECT_EQ(a[i].parameters[p].text, b[i].parameters[p].text);
        }
    }
}

void expectSameScript(const MapScript& a, const MapScript& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.timer, b.timer);
    EXPECT_EQ(a.minInterval, b.minInterval);
    EXPECT_EQ(a.maxInterval, b.maxInterval);
    EXPECT_EQ(a.staggerStart, b.staggerStart);
    EXPECT_EQ(a.runLimit, b.runLimit);
    EXPECT_EQ(a.activationType, b.activationType);
    EXPECT_EQ(a.timesRun, b.timesRun);
    ASSERT_EQ(a.conditionGroups.size(), b.conditionGroups.size());
    for (size_t g = 0; g < a.conditionGroups.size(); ++g)
        expectSameComponents(a.conditionGroups[g].components, b.conditionGroups[g].components, false);
    expectSameComponents(a.actions, b.actions, true);
    expectSameComponents(a.elseActions, b.elseActions, true);
}

// Copies only the bytesUsed written bytes, so the comparison ignores any spare capacity in the
// stream.
std::vector<uint8_t> scriptBytesOf(const ByteStream& stream) {
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.bytesUsed());
}

TEST(MapScriptRecord, RoundTripKeepsGroupsActionsAndElseActions) {
    const MapScript script = sampleScript();
    ByteStream out;
    SerializeMapScript(out, script);
    // The byte after the record shows that the reader stops at the record's end instead of reading
    // on.
    out.writeUInt8(0xEE);  // whatever follows stays unread
    ByteStream in;
    in.initFromData(out.data(), out.bytesUsed());
    MapScript read;
    ASSERT_TRUE(unserializeMapScript(in, read));
    expectSameScript(script, read);
    EXPECT_EQ(in.bytesLeft(), 1);
}

// The reader raises both intervals to at least 0.1 and raises max to min when it is smaller:
// 0.05/0.02 read as 0.1/0.1, and 3/2 read as 3/3. The exact name "ondeath" turns the activation
// type into 4.
TEST(MapScriptRecord, ReaderRules) {
    struct Case {
        const char* label;
        const char* name;
        float minInterval, maxInterval;
        int32_t type;
        float wantMin, wantMax;
        int32_t wantType;
    };
    const Case cases[] = {
        {"short intervals grow to 0.1", "tick", 0.05f, 0.02f, 1, 0.1f, 0.1f, 1},
        {"max follows a larger min", "tick", 3.0f, 2.0f, 1, 3.0f, 3.0f, 1},
        {"ondeath is a Death script", "ondeath", 1.0f, 2.0f, 1, 1.0f, 2.0f, 4},
        {"the name test is exact", "OnDeath", 1.0f, 2.0f, 1, 1.0f, 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MapScript script;
        script.name = c.name;
        script.minInterval = c.minInterval;
        script.maxInterval = c.maxInterval;
        script.activationType = c.type;
        ByteStream out;
        SerializeMapScript(out, script);
        MapScript read;
        // The stream that was written is read directly, with reading starting from its first byte.
        ASSERT_TRUE(unserializeMapScript(out, read));
        EXPECT_EQ(read.minInterval, c.wantMin);
        EXPECT_EQ(read.maxInterval, c.wantMax);
        EXPECT_EQ(read.activationType, c.wantType);
    }
}

TEST(MapScriptRecord, ConditionWaitIsNotStoredAndActionWaitIsNarrowed) {
    MapScript script;
    ScriptConditionGroup group;
    group.components.push_back(component(1, 2.5, 0, 1, 8, {}));
    script.conditionGroups.push_back(group);
    script.actions.push_back(component(2, 0.1, 1, 0, 0, {}));
    ByteStream out;
    SerializeMapScript(out, script);
    MapScript read;
    ASSERT_TRUE(unserializeMapScript(out, read));
    const ScriptComponent& condition = read.conditionGroups[0].components[0];
    EXPECT_EQ(condition.waitSeconds, 0.0);
    EXPECT_EQ(condition.single, 0);
    EXPECT_EQ(condition.singleId, 0);
    // An action's wait is kept only to float precision, so 0.1 reads back as 0.1f widened to
    // double, not as 0.1.
    EXPECT_EQ(read.actions[0].waitSeconds, static_cast<double>(0.1f));
    EXPECT_EQ(read.actions[0].negated, 0);
}

TEST(MapScriptRecord, PinnedBytes) {
    MapScript script;
    script.id = 0x01020304;
    script.name = "ab";
    script.minInterval = 1.0f;
    script.maxInterval = 2.0f;
    script.staggerStart = 1;
    script.runLimit = -1;
    script.activationType = 0x1FF;  // low byte stored
    script.timer = 0.0;
    script.timesRun = 0x12345;  // low 16 bits stored
    script.actions.push_back(component(0x107, 0.0, 0, 1, 2, {{9, "x"}}));
    ByteStream out;
    SerializeMapScript(out, script);
    const std::vector<uint8_t> expected = {
        16,                                              // marker
        0x04, 0x03, 0x02, 0x01,                          // id
        2, 0, 0, 0, 'a', 'b',                            // name
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,  // 1.0f, 2.0f
        1,                                               // stagger
        0xFF, 0xFF, 0xFF, 0xFF,                          // run limit
        0xFF,                                            // activation type
        0, 0, 0, 0, 0, 0, 0, 0,                          // timer
        0x45, 0x23,                                      // times run
        0,                                               // groups
        1,                                               // actions
        0x07, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1, 9, 1, 0, 0, 0, 'x',
        0,  // else-actions
    };
    // Compares every written byte, so changing any field's order or width makes this test fail.
    EXPECT_EQ(scriptBytesOf(out), expected);
}

// Every prefix shorter than the full record must fail. The target's name and the stream's read
// position must stay as they were, so a failed read commits nothing.
TEST(MapScriptRecord, EveryCutIsDamagedAndChangesNothing) {
    ByteStream out;
    SerializeMapScript(out, sampleScript());
    for (int32_t length = 0; length < out.bytesUsed(); ++length) {
        SCOPED_TRACE(length);
        ByteStream in;
        in.initFromData(out.data(), length);
        MapScript read;
        read.name = "untouched";
        EXPECT_FALSE(unserializeMapScript(in, read));
        EXPECT_EQ(read.name, "untouched");
        EXPECT_EQ(in.readPosition(), 0);
    }
}

TEST(MapScriptRecord, RefusedTextsAndCountsFailTheRecord) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> head = {16, 1, 0, 0, 0};
    // Appends the name length as four little-endian bytes, then the rest of the record; for
    // example, 256 becomes 0, 1, 0, 0.
    auto withName = [&](uint32_t length, std::vector<uint8_t> rest) {
        std::vector<uint8_t> bytes = head;
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    // A valid empty-named script body after the name: intervals, flags, timer, count bytes.
    const std::vector<uint8_t> body = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> groupsBeyond = withName(0, body);
    groupsBeyond.push_back(200);  // 200 groups, nothing after
    std::vector<uint8_t> hugeParameter = withName(0, body);
    hugeParameter.insert(hugeParameter.end(), {1, 1, 5, 0, 1});  // one group, one condition, 1 parameter
    hugeParameter.insert(hugeParameter.end(), {0, 0xFF, 0xFF, 0xFF, 0x7F});  // text length 2^31-1
    // These cover a 256-byte name over the 255 limit, a length whose high bit is set, a count of
    // 200 groups with no bytes behind it, and a 2^31−1 parameter length in a short stream.
    const Case cases[] = {
        {"name at the limit of 255", withName(256, std::vector<uint8_t>(256, 'n'))},
        {"name with a negative length", withName(0xFFFFFFFFu, body)},
        {"more groups than bytes", groupsBeyond},
        {"parameter longer than the stream", hugeParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteStream in;
        in.initFromData(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        MapScript read;
        // The id is set before reading, to show that a refused record leaves an id already in the
        // target unchanged.
        read.id = 77;
        EXPECT_FALSE(unserializeMapScript(in, read));
        EXPECT_EQ(read.id, 77);
        EXPECT_EQ(in.readPosition(), 0);
    }
}

class ScriptRecordFixture : public ActorFixture {};

TEST_F(ScriptRecordFixture, WriterCutsOverLongListsAndTextsAndLogsThem) {
    Actor* actor = make(3, ActorObject);
    MapScript script;
    script.name = std::string(400, 'n');
    for (int i = 0; i < 300; ++i) script.actions.push_back(component(i % 256, 0.0, 0, 0, i, {}));
    script.actions[0].parameters.push_back({0, std::string(20500, 'q')});
    actor->mapScripts.push_back(script);
    ByteStream out;
    // The actor id is passed in only so the log lines can name which actor's script was cut.
    SerializeMapScript(out, script, actor->id);
    MapScript read;
    ASSERT_TRUE(unserializeMapScript(out, read));
    // The writer cuts the 400-byte name to 255 bytes, keeps the first 255 of the 300 actions, and
    // cuts the 20500-byte parameter to 20478 bytes. The reader accepts the result.
    EXPECT_EQ(read.name, std::string(255, 'n'));
    ASSERT_EQ(read.actions.size(), 255u);
    EXPECT_EQ(read.actions[254].singleId, 254);
    EXPECT_EQ(read.actions[0].parameters[0].text.size(), 20478u);
    EXPECT_NE(logText().find("actions of actor 3 has 300 entries; stored are the first 255"), std::string::npos);
    EXPECT_NE(logText().find("script name of actor 3 has 400 bytes"), std::string::npos);
}

// A target equal to the writing actor's own id is stored as −2, and the reader turns it into its
// own id: 4 is written as −2 and read by actor 7 as 7. Target 12 is kept unchanged.
TEST_F(ScriptRecordFixture, WaitingScriptsStoreTheirOwnActorAsMinusTwo) {
    Actor* actor = make(4, ActorObject);
    WaitingScript own;
    own.callerId = 9;
    own.targetId = 4;
    own.elapsed = 1.5;
    own.components.push_back(component(17, 0.75, 1, 1, 3, {{1, "param"}, {0, std::string(5000, 'w')}}));
    WaitingScript other;
    other.callerId = -1;
    other.targetId = 12;
    actor->waitingScripts = {own, other};
    ByteStream out;
    SerializeWaitingScripts(*actor, out);
    // count, caller 9, target -2
    ASSERT_GE(out.bytesUsed(), 9);
    EXPECT_EQ(out.data()[0], 2);
    int32_t storedTarget = 0;
    // The target starts at byte offset 5, after the 1 count byte and the 4 caller bytes; memcpy
    // reads it without needing an aligned pointer.
    std::memcpy(&storedTarget, out.data() + 5, 4);
    EXPECT_EQ(storedTarget, -2);

    Actor* reader = make(7, ActorObject);
    ASSERT_TRUE(unserializeWaitingScripts(*reader, out));
    ASSERT_EQ(reader->waitingScripts.size(), 2u);
    EXPECT_EQ(reader->waitingScripts[0].targetId, 7);
    EXPECT_EQ(reader->waitingScripts[0].callerId, 9);
    EXPECT_EQ(reader->waitingScripts[0].elapsed, 1.5);
    EXPECT_EQ(reader->waitingScripts[1].targetId, 12);
    const ScriptComponent& c = reader->waitingScripts[0].components[0];
    EXPECT_EQ(c.definitionId, 17);
    EXPECT_EQ(c.waitSeconds, 0.75);
    EXPECT_EQ(c.negated, 0);  // not stored
    EXPECT_EQ(c.single, 0);
    EXPECT_EQ(c.parameters[0].text, "param");
    EXPECT_EQ(c.parameters[1].text.size(), 4998u);  // cut by the writer
}

// The reader already holds one script; every cut must fail and leave that single entry in place.
TEST_F(ScriptRecordFixture, WaitingScriptCutsChangeNothing) {
    Actor* actor = make(4, ActorObject);
    WaitingScript script;
    script.targetId = 4;
    script.components.push_back(component(1, 1.0, 0, 0, 0, {{0, "abc"}}));
    actor->waitingScripts = {script, script};
    ByteStream out;
    SerializeWaitingScripts(*actor, out);
    Actor* reader = make(5, ActorObject);
    reader->waitingScripts = {WaitingScript{}};
    for (int32_t length = 0; length < out.bytesUsed(); ++length) {
        ByteStream in;
        in.initFromData(out.data(), length);
        EXPECT_FALSE(unserializeWaitingScripts(*reader, in)) << length;
        EXPECT_EQ(reader->waitingScripts.size(), 1u);
        EXPECT_EQ(in.readPosition(), 0);
    }
}

DialogueNode sampleNode(int32_t id) {
    DialogueNode node;
    node.id = id;
    node.firstFlag = 1;
    node.secondFlag = 0;
    node.editorFlag = 1;
    node.editorValueA = 12.5;
    node.editorValueB = -3.0;
    node.thirdFlag = 1;
    node.lastNumber = 44;
    node.text = "Welcome to the fen.";
    node.replyIds = {id + 1, id + 2};
    node.scripts.push_back(sampleScript());
    return node;
}

TEST_F(ScriptRecordFixture, DialogueRoundTrip) {
    Actor* actor = make(2, ActorBot);
    // Both the node id and its reply ids keep only their low 16 bits, so 70000 reads back as 4464.
    actor->dialogue = {sampleNode(1), sampleNode(70000)};  // ids keep their low 16 bits
    actor->dialogue[1].scripts.clear();
    actor->dialogue[1].text = std::string(10005, 't');
    ByteStream out;
    SerializeDialogue(out, *actor);
    Actor* reader = make(3, ActorBot);
    ASSERT_TRUE(unserializeDialogue(*reader, out));
    ASSERT_EQ(reader->dialogue.size(), 2u);
    const DialogueNode& a = reader->dialogue[0];
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(a.firstFlag, 1);
    EXPECT_EQ(a.editorFlag, 1);
    EXPECT_EQ(a.secondFlag, 0);
    EXPECT_EQ(a.editorValueA, 12.5);
    EXPECT_EQ(a.editorValueB, -3.0);
    EXPECT_EQ(a.thirdFlag, 1);
    EXPECT_EQ(a.lastNumber, 44);
    EXPECT_EQ(a.text, "Welcome to the fen.");
    EXPECT_EQ(a.replyIds, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(a.scripts.size(), 1u);
    expectSameScript(a.scripts[0], sampleScript());
    EXPECT_EQ(reader->dialogue[1].id, 70000 - 65536);
    EXPECT_EQ(reader->dialogue[1].replyIds, (std::vector<int32_t>{70001 - 65536, 70002 - 65536}));
    // The writer cuts dialogue text at 9998 bytes, so the 10005-byte text loses 7 bytes.
    EXPECT_EQ(reader->dialogue[1].text.size(), 9998u);
    // Nothing is left in the stream, so the reader consumed both nodes completely.
    EXPECT_EQ(out.bytesLeft(), 0);
}

TEST_F(ScriptRecordFixture, DialoguePinnedBytes) {
    Actor* actor = make(2, ActorBot);
    ByteStream empty;
    SerializeDialogue(empty, *actor);
    // An empty dialogue is written as two zero bytes.
    EXPECT_EQ(scriptBytesOf(empty), (std::vector<uint8_t>{0, 0}));

    DialogueNode node;
    node.id = 5;
    actor->dialogue = {node};
    ByteStream one;
    SerializeDialogue(one, *actor);
    // One default node adds 32 bytes to the two leading count bytes, 34 bytes in all.
    ASSERT_EQ(one.bytesUsed(), 2 + 2 + 3 + 16 + 1 + 4 + 4 + 1 + 1);
    const uint8_t* end = one.data() + one.bytesUsed();
    EXPECT_EQ(end[-1], 0);  // no scripts
    EXPECT_EQ(end[-2], 0);  // no replies
    // The first node's id begins right after the two leading count bytes.
    EXPECT_EQ(one.data()[2], 5);
}

TEST_F(ScriptRecordFixture, DialogueCutsChangeNothing) {
    Actor* actor = make(2, ActorBot);
    actor->dialogue = {sampleNode(1), sampleNode(2)};
    ByteStream out;
    SerializeDialogue(out, *actor);
    Actor* reader = make(3, ActorBot);
    reader->dialogue = {DialogueNode{}};
    for (int32_t length = 0; length < out.bytesUsed(); ++length) {
        ByteStream in;
        in.initFromData(out.data(), length);
        EXPECT_FALSE(unserializeDialogue(*reader, in)) << length;
        ASSERT_EQ(reader->dialogue.size(), 1u);
        // The preset entry keeps DialogueNode's default lastNumber of −1, not the 44 of a sample
        // node, so a failed read wrote nothing into it.
        EXPECT_EQ(reader->dialogue[0].lastNumber, -1);
        EXPECT_EQ(in.readPosition(), 0);
    }
}

}  // namespace
