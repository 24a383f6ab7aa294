// The session and the world's clock: the current map (23), test play (24), the time scale
// (97), the difficulty (98, 99), quests and the order of their states (200-203, 208), the
// time of day across midnight (207) and another script's conditions with the nesting
// guard (136).
#include "ScriptConditionsFixture.h"
#include "content/MainMapLocation.h"
#include "script/ScriptTextForm.h"

namespace catalogtest {
namespace {

class ScriptConditionsSessionTest : public ScriptConditionsFixture {
protected:
    void TearDown() override {
        mainMapLocationTable.clear();
        ScriptConditionsFixture::TearDown();
    }
    // A script of that name on the actor, from its text.
    static void addScript(Actor* actor, const std::string& name, const std::string& text) {
        MapScript script = parseScriptText(text);
        script.name = name;
        actor->mapScripts.push_back(script);
    }
};

TEST_F(ScriptConditionsSessionTest, TheMapByLocationOrFileNameIgnoringCase) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    MainMapLocation marsh;
    marsh.name = "Marsh";
    marsh.map = "fen.map";
    mainMapLocationTable.push_back(marsh);
    getSinglePlayer().mapName = "FEN.map";
    EXPECT_FALSE(condition(23, target, {text("Marsh")})); // needs the player
    makePlayer();
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"Marsh", true}, {"marsh", false}, {"fen", true},       {"fen.map", true},
        {"FEN", true},   {"fen.MAP", false}, {"fenland", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(condition(23, target, {text(c.name)}), c.expected);
    }
}

TEST_F(ScriptConditionsSessionTest, TestPlayTimeScaleAndDifficulty) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    SinglePlayer& session = getSinglePlayer();
    EXPECT_FALSE(condition(24, target));
    session.testPlay = true;
    EXPECT_TRUE(condition(24, target));

    const struct {
        double scale, timeLeft;
        bool expected;
    } scales[] = {{0.5, 2.0, true}, {3.0, 0.01, true}, {0.5, 0.0, false}, {0.5, -1.0, false}, {1.0, 2.0, false}};
    for (const auto& c : scales) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.timeLeft));
        session.timeScale = c.scale;
        session.timeScaleTimeLeft = c.timeLeft;
        EXPECT_EQ(condition(97, target), c.expected);
    }

    const struct {
        int32_t difficulty, level;
        bool atLeast, equals;
    } levels[] = {{-1, -1, true, true}, {-1, 0, false, false}, {1, 0, true, false}, {2, 2, true, true},
                  {0, -2147483647, true, false}};
    for (const auto& c : levels) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " " + std::to_string(c.level));
        session.difficulty = c.difficulty;
        EXPECT_EQ(condition(98, target, {num(c.level)}), c.atLeast);
        EXPECT_EQ(condition(99, target, {num(c.level)}), c.equals);
    }
    session.difficulty = 1;
    EXPECT_TRUE(condition(99, target, {num(1.9)})); // a level is truncated
}

TEST_F(ScriptConditionsSessionTest, QuestsAndTheOrderOfTheirStates) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    Quest ferry;
    ferry.id = "ferry";
    ferry.name = "The Ferry";
    ferry.states = {{"start", "Find the ferryman."}, {"paid", "Cross."}, {"crossed", "Done."}};
    questTable.push_back(ferry);
    SinglePlayer& session = getSinglePlayer();
    session.quests.push_back({"ferry", "paid", false, false});
    session.quests.push_back({"eels", "", true, false}); // no definition
    const struct {
        int32_t id;
        const char* quest;
        const char* state;
        bool expected;
    } cases[] = {
        {200, "ferry", "", false},     {200, "eels", "", true},       {200, "abbey", "", false},
        {201, "ferry", "", true},      {201, "Ferry", "", false},     {201, "abbey", "", false},
        {202, "ferry", "paid", true},  {202, "ferry", "Paid", false}, {202, "eels", "", true},
        {202, "abbey", "", false},
        {203, "ferry", "start", true}, {203, "ferry", "paid", true},  {203, "ferry", "crossed", false},
        {203, "ferry", "swum", true}, // a state the quest lacks is -1
        {208, "ferry", "start", false}, {208, "ferry", "paid", true}, {208, "ferry", "crossed", true},
        {208, "ferry", "swum", false},
        {203, "eels", "", false},      {208, "eels", "", false},      {203, "abbey", "", false},
        {208, "abbey", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.quest + " " + c.state);
        EXPECT_EQ(condition(c.id, target, {text(c.quest), text(c.state)}), c.expected);
    }
    // A current state the definition lacks is -1 too: at most anything, at least only -1.
    session.quests[0].state = "lost";
    EXPECT_TRUE(condition(208, target, {text("ferry"), text("start")}));
    EXPECT_TRUE(condition(208, target, {text("ferry"), text("swum")}));
    EXPECT_FALSE(condition(203, target, {text("ferry"), text("start")}));
    EXPECT_TRUE(condition(203, target, {text("ferry"), text("swum")}));
    EXPECT_EQ(session.quests.size(), 2u); // nothing was started
}

TEST_F(ScriptConditionsSessionTest, TheTimeOfDayIsStrictAndWrapsPastMidnight) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    world_->dayLength = 2400;
    // Hours h are the day fraction h / 24 - 0.35 (mod 1): one second is an hundredth of an hour.
    const auto setHour = [&](double hours) {
        double fraction = hours / 24.0 - 0.35;
        if (fraction < 0.0) fraction += 1.0;
        world_->setClock(static_cast<float>(fraction * 2400.0));
    };
    const struct {
        double hour, from, to;
        bool expected;
    } cases[] = {
        {23.0, 22.0, 2.0, true},   {1.0, 22.0, 2.0, true},   {12.0, 22.0, 2.0, false},
        {12.0, 2.0, 22.0, true},   {23.0, 2.0, 22.0, false}, {12.0, 11.0, 11.5, false},
        {12.0, 12.0, 12.0, false}, {12.0, 11.0, 11.0, false}, {12.0, 11.99, 12.01, true},
        {12.0, 12.01, 13.0, false}, {12.0, 11.0, 11.99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ": " + std::to_string(c.from) + " to " + std::to_string(c.to));
        setHour(c.hour);
        ASSERT_NEAR(world_->getTimeOfDay(), c.hour, 0.002);
        EXPECT_EQ(condition(207, target, {num(c.from), num(c.to)}), c.expected);
    }
}

TEST_F(ScriptConditionsSessionTest, AnotherScriptsConditionsAndTheNestingGuard) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    Actor* player = makePlayer();
    target->addTag("open");
    addScript(target, "gate", "IF hasTag(\"open\") THEN ShowMessage(\"x\")");
    addScript(target, "gate", "IF NOT hasTag(\"open\") THEN ShowMessage(\"x\")"); // the first of a name counts
    addScript(target, "caller", "IF callerIsPlayer() THEN ShowMessage(\"x\")");
    addScript(target, "self", "IF scriptConditionsHold(\"self\") THEN ShowMessage(\"x\")");
    addScript(target, "notSelf", "IF NOT scriptConditionsHold(\"notSelf\") THEN ShowMessage(\"x\")");
    addScript(target, "viaGate", "IF scriptConditionsHold(\"gate\") THEN ShowMessage(\"x\")");
    const struct {
        const char* name;
        Actor* caller;
        bool expected;
    } cases[] = {
        {"gate", nullptr, true},
        {"Gate", nullptr, false},      // names are exact
        {"moat", nullptr, false},      // no such script
        {"caller", player, true},      // the same caller
        {"caller", nullptr, false},
        {"self", nullptr, false},      // inside its own script the condition is false
        {"notSelf", nullptr, true},
        {"viaGate", nullptr, false},   // and inside any other it evaluates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(condition(136, target, {text(c.name)}, c.caller), c.expected);
        EXPECT_FALSE(scriptNestingGuard); // cleared before returning
    }
    // A guard left set holds the condition back until an action with a target clears it.
    scriptNestingGuard = true;
    EXPECT_FALSE(condition(136, target, {text("gate")}));
    EXPECT_TRUE(scriptNestingGuard);
    action(300, target); // any action, even one the catalogue lacks
    EXPECT_FALSE(scriptNestingGuard);
    EXPECT_TRUE(condition(136, target, {text("gate")}));
    target->removeTag("open");
    EXPECT_FALSE(condition(136, target, {text("gate")}));
    EXPECT_TRUE(shownErrorBoxes().empty());
}

} // namespace
} // namespace catalogtest
