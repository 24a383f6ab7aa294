// The play driver's script reader and key names, walk-to's way through the path graph, the
// play clock, and that the driver stays out of the game without its variable. Its runs of the real program
// are in tests/play/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/PlayDriver.h"
#include "engine/Timer.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "world/PathFinderFixture.h"

namespace {

using playdriver::Command;
using playdriver::parseScript;

TEST(PlayDriverScript, ReadsEveryCommandWithItsArgumentsAndLine) {
    const playdriver::Script script = parseScript(
        "# the title\n"
        "\n"
        "wait-log \"Ready to play.\"\n"
        "click \"New Game\"\n"
        "  click \"Continue\" 2   \n"
        "click actor \"Old Marra\" timeout 5\n"
        "click ground 12.5 -3\n"
        "key ESC\n"
        "hold keybindWalkUp 1.5\n"
        "type \"Wren of the Fen\"\n"
        "expect \"playerIsNear(1)\" on \"Wren\" timeout 60\n"
        "expect \"\"\n"
        "expect-moved\n"
        "expect-file \"quicksave/player.dat\"\n"
        "expect-shown \"Exit\"\n"
        "picture title_menu\n"
        "wait 0.5\n"
        "quit\n");
    // errorLine 0 means the whole script was accepted; error explains a failure.
    ASSERT_EQ(script.errorLine, 0) << script.error;
    const std::vector<Command>& c = script.commands;
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(c[0].kind, Command::Kind::WaitLog);
    EXPECT_EQ(c[0].text, "Ready to play.");
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].timeout, 20.0);
    EXPECT_EQ(c[1].target, Command::Target::Label);
    EXPECT_EQ(c[1].index, 1);
    EXPECT_EQ(c[2].text, "Continue");
    EXPECT_EQ(c[2].index, 2);
    // source keeps the line's text with its surrounding spaces removed.
    EXPECT_EQ(c[2].source, "click \"Continue\" 2");
    EXPECT_EQ(c[3].target, Command::Target::Actor);
    EXPECT_EQ(c[3].text, "Old Marra");
    EXPECT_EQ(c[3].timeout, 5.0);
    EXPECT_EQ(c[4].target, Command::Target::Ground);
    EXPECT_EQ(c[4].x, 12.5f);
    EXPECT_EQ(c[4].y, -3.0f);
    EXPECT_EQ(c[5].kind, Command::Kind::Key);
    EXPECT_EQ(c[6].kind, Command::Kind::Hold);
    EXPECT_EQ(c[6].seconds, 1.5);
    EXPECT_EQ(c[7].text, "Wren of the Fen");
    EXPECT_EQ(c[8].kind, Command::Kind::Expect);
    EXPECT_EQ(c[8].actor, "Wren");
    EXPECT_EQ(c[8].timeout, 60.0);
    // An expect without "on" leaves actor empty.
    EXPECT_EQ(c[9].actor, "");
    EXPECT_EQ(c[10].kind, Command::Kind::ExpectMoved);
    EXPECT_EQ(c[11].kind, Command::Kind::ExpectFile);
    EXPECT_EQ(c[12].kind, Command::Kind::ExpectShown);
    EXPECT_EQ(c[13].text, "title_menu");
    EXPECT_EQ(c[14].kind, Command::Kind::Wait);
    EXPECT_EQ(c[14].seconds, 0.5);
    EXPECT_EQ(c[15].kind, Command::Kind::Quit);
}

// The game's debug commands are Shift with a key: "Shift+<key>" holds Shift around it.
TEST(PlayDriverScript, ReadsAKeyWithShiftHeld) {
    // The "Shift+" prefix is matched ignoring letter case and is recorded in held as "SHIFT", with
    // the key itself in text. A key is refused when it is missing after the plus, unknown, or
    // joined by both "Shift+" and "with".
    const playdriver::Script script = parseScript(
        "key Shift+F1\n"
        "tap shift+F3\n"
        "hold Shift+5 30\n"
        "key F3\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    const std::vector<Command>& c = script.commands;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].kind, Command::Kind::Key);
    EXPECT_EQ(c[0].text, "F1");
    EXPECT_EQ(c[0].held, "SHIFT");
    EXPECT_EQ(c[1].kind, Command::Kind::Tap);
    EXPECT_EQ(c[1].text, "F3");
    EXPECT_EQ(c[1].held, "SHIFT");
    EXPECT_EQ(c[2].kind, Command::Kind::Hold);
    EXPECT_EQ(c[2].text, "5");
    EXPECT_EQ(c[2].seconds, 30.0);
    EXPECT_EQ(c[2].held, "SHIFT");
    EXPECT_TRUE(c[3].held.empty());
    EXPECT_EQ(parseScript("key Shift+\n").errorLine, 1);
    EXPECT_EQ(parseScript("key Shift+Nothing\n").errorLine, 1);
    EXPECT_EQ(parseScript("key Shift+F6 with CTRL\n").errorLine, 1);
    // A key held across lines: down, then up, Shift around it.
    const playdriver::Script held = parseScript("key-down Shift+F1\nkey-up Shift+F1\n");
    ASSERT_EQ(held.errorLine, 0) << held.error;
    ASSERT_EQ(held.commands.size(), 2u);
    EXPECT_EQ(held.commands[0].kind, Command::Kind::KeyDown);
    EXPECT_EQ(held.commands[1].kind, Command::Kind::KeyUp);
    for (const Command& command : held.commands) {
        EXPECT_EQ(command.text, "F1");
        EXPECT_EQ(command.held, "SHIFT");
    }
}

// walk-to defaults within to 1.5. A bare number after an actor's name is its index. "until" takes
// a condition with an optional "on" actor, and "until-shown" takes a label instead; each leaves
// the other empty.
TEST(PlayDriverScript, ReadsWalksRepeatedClicksAndTheCentredActor) {
    const playdriver::Script script = parseScript(
        "walk-to -4 1.5\n"
        "walk-to 10 -20 within 3 timeout 40\n"
        "walk-to actor \"Tobin the Chandler\" within 4\n"
        "walk-to actor \"Mire Toad\" 2\n"
        "click actor \"Bog Hound\" until \"healthPercentBelow(1)\" on \"Bog Hound\" timeout 60\n"
        "click \"Rush Bread\" until \"Playerhasitem(Food|Rush Bread,1)\"\n"
        "expect-centred \"Wren\"\n"
        "expect-message \"Game saved!\" timeout 5\n"
        "click actor \"Marra\" until-shown \"Goodbye, Marra.\" timeout 30\n"
        "expect-error \"Unfortunately this saved file is broken.\" timeout 30\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    const std::vector<Command>& c = script.commands;
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c[0].kind, Command::Kind::WalkTo);
    EXPECT_EQ(c[0].target, Command::Target::Ground);
    EXPECT_EQ(c[0].x, -4.0f);
    EXPECT_EQ(c[0].y, 1.5f);
    EXPECT_EQ(c[0].within, 1.5f);
    EXPECT_EQ(c[1].within, 3.0f);
    EXPECT_EQ(c[1].timeout, 40.0);
    EXPECT_EQ(c[2].target, Command::Target::Actor);
    EXPECT_EQ(c[2].text, "Tobin the Chandler");
    EXPECT_EQ(c[2].within, 4.0f);
    EXPECT_EQ(c[3].index, 2);
    EXPECT_EQ(c[4].target, Command::Target::Actor);
    EXPECT_EQ(c[4].text, "Bog Hound");
    EXPECT_EQ(c[4].until, "healthPercentBelow(1)");
    EXPECT_EQ(c[4].actor, "Bog Hound");
    EXPECT_EQ(c[4].timeout, 60.0);
    EXPECT_EQ(c[5].text, "Rush Bread");
    EXPECT_EQ(c[5].until, "Playerhasitem(Food|Rush Bread,1)");
    EXPECT_EQ(c[5].actor, "");
    EXPECT_EQ(c[6].kind, Command::Kind::ExpectCentred);
    EXPECT_EQ(c[6].text, "Wren");
    EXPECT_EQ(c[7].kind, Command::Kind::ExpectMessage);
    EXPECT_EQ(c[7].text, "Game saved!");
    EXPECT_EQ(c[7].timeout, 5.0);
    EXPECT_EQ(c[8].text, "Marra");
    EXPECT_EQ(c[8].untilShown, "Goodbye, Marra.");
    EXPECT_EQ(c[8].until, "");
    EXPECT_EQ(c[8].timeout, 30.0);
    EXPECT_EQ(c[9].kind, Command::Kind::ExpectError);
    EXPECT_EQ(c[9].text, "Unfortunately this saved file is broken.");
    EXPECT_EQ(c[9].timeout, 30.0);
}

// A quoted text after release targets a label. press-walk and expect-near default within to 1.0,
// expect-still to 0.05 with its seconds, and click-again to one click. wheel keeps the sign of its
// steps, and move-by takes x then y.
TEST(PlayDriverScript, ReadsTapsPressesTheWheelAndTheStandingAndDrawingChecks) {
    const playdriver::Script script = parseScript(
        "tap OpenMap\n"
        "press ground -10 3\n"
        "release \"gui/inventoryback.png\" timeout 4\n"
        "press-walk -10 3\n"
        "press-walk 5 -2.5 within 0.5 timeout 30\n"
        "wheel -3\n"
        "expect-near 4 4\n"
        "expect-near 4 4 within 2 timeout 9\n"
        "expect-still 3\n"
        "expect-still 1.5 within 0.2\n"
        "expect-drawn \"gui/minimap.png\"\n"
        "expect-not-drawn \"gui/minimap.png\" timeout 3\n"
        "click-again\n"
        "click-again 100\n"
        "move-by 0 -12\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    const std::vector<Command>& c = script.commands;
    ASSERT_EQ(c.size(), 15u);
    EXPECT_EQ(c[0].kind, Command::Kind::Tap);
    EXPECT_EQ(c[0].text, "OpenMap");
    EXPECT_EQ(c[1].kind, Command::Kind::Press);
    EXPECT_EQ(c[1].target, Command::Target::Ground);
    EXPECT_EQ(c[1].x, -10.0f);
    EXPECT_EQ(c[1].y, 3.0f);
    EXPECT_EQ(c[2].kind, Command::Kind::Release);
    EXPECT_EQ(c[2].target, Command::Target::Label);
    EXPECT_EQ(c[2].timeout, 4.0);
    EXPECT_EQ(c[3].kind, Command::Kind::PressWalk);
    EXPECT_EQ(c[3].within, 1.0f);
    EXPECT_EQ(c[4].x, 5.0f);
    EXPECT_EQ(c[4].y, -2.5f);
    EXPECT_EQ(c[4].within, 0.5f);
    EXPECT_EQ(c[4].timeout, 30.0);
    EXPECT_EQ(c[5].kind, Command::Kind::Wheel);
    EXPECT_EQ(c[5].steps, -3);
    EXPECT_EQ(c[6].kind, Command::Kind::ExpectNear);
    EXPECT_EQ(c[6].within, 1.0f);
    EXPECT_EQ(c[7].within, 2.0f);
    EXPECT_EQ(c[7].timeout, 9.0);
    EXPECT_EQ(c[8].kind, Command::Kind::ExpectStill);
    EXPECT_EQ(c[8].seconds, 3.0);
    EXPECT_EQ(c[8].within, 0.05f);
    EXPECT_EQ(c[9].seconds, 1.5);
    EXPECT_EQ(c[9].within, 0.2f);
    EXPECT_EQ(c[10].kind, Command::Kind::ExpectDrawn);
    EXPECT_EQ(c[10].text, "gui/minimap.png");
    EXPECT_EQ(c[11].kind, Command::Kind::ExpectNotDrawn);
    EXPECT_EQ(c[11].timeout, 3.0);
    EXPECT_EQ(c[12].kind, Command::Kind::ClickAgain);
    EXPECT_EQ(c[12].steps, 1);
    EXPECT_EQ(c[13].steps, 100);
    EXPECT_EQ(c[14].kind, Command::Kind::MoveBy);
    EXPECT_EQ(c[14].x, 0.0f);
    EXPECT_EQ(c[14].y, -12.0f);
}

// Both text checks take a quoted text; only the first sets a timeout.
TEST(PlayDriverScript, ReadsTheTextExpectations) {
    const playdriver::Script script =
        parseScript("expect-text \"Mod list could not be read\" timeout 30\nexpect-no-text \"Update Tallowfen!\"\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].kind, Command::Kind::ExpectText);
    EXPECT_EQ(script.commands[0].text, "Mod list could not be read");
    EXPECT_EQ(script.commands[0].timeout, 30.0);
    EXPECT_EQ(script.commands[1].kind, Command::Kind::ExpectNoText);
    EXPECT_EQ(script.commands[1].text, "Update Tallowfen!");
}

// The letter height is a whole number of pixels after the text. The timeout defaults to 20.
TEST(PlayDriverScript, ReadsATextsLetterHeightWithItsTimeout) {
    const playdriver::Script script =
        parseScript("expect-text-height \"gold pieces?\" 10\nexpect-text-height \"Flat bread\" 11 timeout 5\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].kind, Command::Kind::ExpectTextHeight);
    EXPECT_EQ(script.commands[0].text, "gold pieces?");
    EXPECT_EQ(script.commands[0].pixels, 10);
    EXPECT_EQ(script.commands[0].timeout, 20.0);
    EXPECT_EQ(script.commands[1].text, "Flat bread");
    EXPECT_EQ(script.commands[1].pixels, 11);
    EXPECT_EQ(script.commands[1].timeout, 5.0);
}

// check-layout takes no arguments apart from an optional timeout, which defaults to 20.
TEST(PlayDriverScript, ReadsTheLayoutCheckWithItsTimeout) {
    const playdriver::Script script = parseScript("check-layout\ncheck-layout timeout 3\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].kind, Command::Kind::CheckLayout);
    EXPECT_EQ(script.commands[0].timeout, 20.0);
    EXPECT_EQ(script.commands[1].kind, Command::Kind::CheckLayout);
    EXPECT_EQ(script.commands[1].timeout, 3.0);
}

// A key with another held around it (Shift and F6), and the mouse put over a target
// without a click (a tooltip's turn).
TEST(PlayDriverScript, ReadsAKeyWithAHeldKeyAndThePointerOverATarget) {
    // "with SHIFT" gives the same held key as the "Shift+" form. point uses click's target
    // grammar, so a label, an actor with index and timeout, or ground coordinates all work.
    const playdriver::Script script = parseScript(
        "key F6 with SHIFT\n"
        "key OpenMap\n"
        "point \"Quest Log (Q)\"\n"
        "point actor \"Marra\" 2 timeout 5\n"
        "point ground 4 -2\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    const std::vector<Command>& c = script.commands;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].kind, Command::Kind::Key);
    EXPECT_EQ(c[0].text, "F6");
    EXPECT_EQ(c[0].held, "SHIFT");
    EXPECT_EQ(c[1].held, "");
    EXPECT_EQ(c[2].kind, Command::Kind::Point);
    EXPECT_EQ(c[2].target, Command::Target::Label);
    EXPECT_EQ(c[2].text, "Quest Log (Q)");
    EXPECT_EQ(c[3].target, Command::Target::Actor);
    EXPECT_EQ(c[3].text, "Marra");
    EXPECT_EQ(c[3].index, 2);
    EXPECT_EQ(c[3].timeout, 5.0);
    EXPECT_EQ(c[4].target, Command::Target::Ground);
    EXPECT_EQ(c[4].x, 4.0f);
    EXPECT_EQ(c[4].y, -2.0f);
}

// expect-remembered defaults within to 0.1 and timeout to 20. The parser checks names itself: a
// name may be checked only after a line that remembers it.
TEST(PlayDriverScript, ReadsWhatIsRememberedAndItsLaterCheck) {
    const playdriver::Script script = parseScript(
        "remember before_save\n"
        "expect-remembered before_save\n"
        "expect-remembered before_save within 0.5 timeout 5\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    ASSERT_EQ(script.commands.size(), 3u);
    EXPECT_EQ(script.commands[0].kind, Command::Kind::Remember);
    EXPECT_EQ(script.commands[0].text, "before_save");
    EXPECT_EQ(script.commands[1].kind, Command::Kind::ExpectRemembered);
    EXPECT_EQ(script.commands[1].text, "before_save");
    EXPECT_EQ(script.commands[1].within, 0.1f);
    EXPECT_EQ(script.commands[1].timeout, 20.0);
    EXPECT_EQ(script.commands[2].within, 0.5f);
    EXPECT_EQ(script.commands[2].timeout, 5.0);
    // A name is checked only after the line that remembers it.
    const playdriver::Script early = parseScript("expect-remembered later\nremember later\n");
    EXPECT_EQ(early.errorLine, 1);
    EXPECT_NE(early.error.find("nothing is remembered as \"later\""), std::string::npos) << early.error;
}

TEST(PlayDriverScript, ReadsAMarkByItsName) {
    const playdriver::Script script = parseScript("mark title_shown\n");
    ASSERT_EQ(script.errorLine, 0) << script.error;
    ASSERT_EQ(script.commands.size(), 1u);
    EXPECT_EQ(script.commands[0].kind, Command::Kind::Mark);
    EXPECT_EQ(script.commands[0].text, "title_shown");
}

TEST(PlayDriverScript, ABadLineStopsTheScriptWithItsNumberAndReason) {
    struct Case {
        const char* line;
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        {"jump \"x\"", "unknown command \"jump\""},
        {"\"click\"", "starts with its command"},
        {"click \"New Game", "quote is left open"},
        {"click", "click needs"},
        {"click New", "click needs"},
        {"click \"\"", "label is empty"},
        {"click \"A\" 0", "index"},
        {"click \"A\" 1.5", "index"},
        {"click \"A\" 1 2", "too many"},
        {"click actor", "name is missing"},
        {"click ground 1", "two coordinates"},
        {"click ground nan 1", "two coordinates"},
        {"click ground 1 inf", "two coordinates"},
        {"key", "one key"},
        {"key NOSUCHKEY", "no such key or binding"},
        {"key 300", "no such key"},
        {"key A timeout 3", "does not wait"},
        {"hold W", "a key and seconds"},
        {"hold W -1", "seconds from 0 to 60"},
        {"hold W 61", "seconds from 0 to 60"},
        {"type hello", "in quotes"},
        {"type \"\"", "non-empty"},
        {"wait-log \"a\" \"b\"", "one non-empty"},
        {"wait-log \"a\" timeout 0", "timeout"},
        {"wait-log \"a\" timeout 601", "timeout"},
        {"wait-log \"a\" timeout soon", "timeout"},
        {"expect", "condition text"},
        {"expect \"x\" on", "on \"<actor>\""},
        {"expect \"x\" at \"Wren\"", "on \"<actor>\""},
        {"expect-file \"/etc/passwd\"", "below the save folder"},
        {"expect-file \"../../x\"", "below the save folder"},
        {"expect-file \"a/../../x\"", "below the save folder"},
        {"expect-file \"a\\\\b\"", "below the save folder"},
        {"picture", "needs a name"},
        {"picture ../up", "needs a name"},
        {"picture \"title\"", "needs a name"},
        {"picture a b", "needs a name"},
        {"mark", "one word"},
        {"mark \"title\"", "one word"},
        {"mark a b", "one word"},
        {"mark a timeout 3", "does not wait"},
        {"quit now", "no arguments"},
        {"expect-moved 3", "no arguments"},
        {"wait", "seconds from 0 to 60"},
        {"wait 0", "seconds from 0 to 60"},
        {"wait 2 timeout 3", "does not wait"},
        {"walk-to", "walk-to needs"},
        {"walk-to 1", "walk-to needs"},
        {"walk-to 1 nan", "walk-to needs"},
        {"walk-to 1 2 3", "walk-to needs"},
        {"walk-to 1 2 within 0", "within needs a distance"},
        {"walk-to 1 2 within 101", "within needs a distance"},
        {"walk-to actor", "name is missing"},
        {"walk-to actor \"A\" 0", "index"},
        {"click actor \"A\" until", "until needs a condition"},
        {"click actor \"A\" until \"\"", "until needs a condition"},
        {"click actor \"A\" until \"x\" at \"B\"", "on \"<actor>\""},
        {"click actor \"A\" until \"x\" on", "on \"<actor>\""},
        {"expect-centred", "one non-empty"},
        {"expect-centred Wren", "in quotes"},
        {"expect-message \"\"", "non-empty"},
        {"expect-error", "one non-empty"},
        {"click actor \"A\" until-shown", "until-shown needs one label"},
        {"click actor \"A\" until-shown \"B\" \"C\"", "until-shown needs one label"},
        {"key F6 with", "one key"},
        {"key F6 with NOSUCHKEY", "no such key or binding"},
        {"key F6 and SHIFT", "one key"},
        {"hold F6 with SHIFT", "a key and seconds"},
        {"point", "click needs"},
        {"point ground 1", "two coordinates"},
        {"tap", "one key"},
        {"tap NOSUCHKEY", "no such key or binding"},
        {"tap M timeout 2", "does not wait"},
        {"key-down", "one key"},
        {"key-down F1 with SHIFT", "one key"},
        {"key-up NOSUCHKEY", "no such key or binding"},
        {"key-up F1 timeout 2", "does not wait"},
        {"press", "click needs"},
        {"release ground 1", "two coordinates"},
        {"press-walk 1", "two coordinates"},
        {"press-walk 1 2 within 0", "within needs a distance"},
        {"wheel", "whole number of steps"},
        {"wheel 0", "whole number of steps"},
        {"wheel 1.5", "whole number of steps"},
        {"wheel 21", "whole number of steps"},
        {"click-again 0", "whole number of clicks"},
        {"click-again 2.5", "whole number of clicks"},
        {"click-again 201", "whole number of clicks"},
        {"click-again 2 3", "whole number of clicks"},
        {"click-again 2 timeout 3", "does not wait"},
        {"move-by 3", "two whole numbers of pixels"},
        {"move-by 0.5 2", "two whole numbers of pixels"},
        {"move-by 0 1001", "two whole numbers of pixels"},
        {"expect-near 1", "two coordinates"},
        {"expect-still", "seconds from 0 to 60"},
        {"expect-still 0", "seconds from 0 to 60"},
        {"expect-still 2 within -1", "within needs a distance"},
        {"expect-still 2 timeout 3", "does not wait"},
        {"expect-drawn minimap", "in quotes"},
        {"expect-not-drawn \"\"", "non-empty"},
        {"check-layout \"title\"", "no arguments"},
        {"expect-text-height \"Buy\"", "whole number of pixels"},
        {"expect-text-height Buy 10", "whole number of pixels"},
        {"expect-text-height \"\" 10", "whole number of pixels"},
        {"expect-text-height \"Buy\" 0", "whole number of pixels"},
        {"expect-text-height \"Buy\" 10.5", "whole number of pixels"},
        {"expect-text-height \"Buy\" 201", "whole number of pixels"},
        {"expect-text-height \"Buy\" nan", "whole number of pixels"},
        {"expect-text-height \"Buy\" \"10\"", "whole number of pixels"},
        {"remember", "one word"},
        {"remember \"start\"", "one word"},
        {"remember a b", "one word"},
        {"remember ../up", "one word"},
        {"remember a timeout 3", "does not wait"},
        {"expect-remembered", "one word"},
        {"expect-remembered a within 0", "within needs a distance"},
        {"expect-remembered Ready", "nothing is remembered as \"Ready\" on an earlier line"},
    };
    for (const Case& c : cases) {
        const std::string text = "wait-log \"Ready\"\n# fine so far\n" + std::string(c.line) + "\nquit\n";
        const playdriver::Script script = parseScript(text);
        EXPECT_EQ(script.errorLine, 3) << c.line;
        EXPECT_NE(script.error.find(c.reason), std::string::npos) << c.line << " -> " << script.error;
        // One bad line leaves no commands at all, not even the good first one, so none of the
        // script runs.
        EXPECT_TRUE(script.commands.empty()) << c.line;
    }
}

// A binding name is found with or without the "keybind" prefix and in any letter case, and gives
// that binding's current code, so it follows getOptions. Key names are matched in any case. One
// letter gives its upper-case code, and one digit gives its character code ("7" gives '7'), while
// longer numbers are codes in decimal ("27") or hex ("0x70"). Unknown, empty, negative and
// over-0xFF names give 0.
TEST(PlayDriverScript, KeysByBindingNameKeyNameLetterOrCode) {
    Options& options = getOptions();
    const auto saved = options.keyBindings;
    options.keyBindings[kBindWalkUp] = 'I';
    const struct {
        const char* key;
        int code;
    } cases[] = {
        {"keybindWalkUp", 'I'}, {"WalkUp", 'I'},  {"walkup", 'I'}, {"ESC", 0x1B}, {"esc", 0x1B},
        {"UP ARROW", 0x26},     {"a", 'A'},       {"Z", 'Z'},      {"7", '7'},    {"27", 27},
        {"0x70", 0x70},         {"keybind", 0},   {"", 0},         {"0x100", 0},  {"-5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(playdriver::keyCodeOf(c.key), c.code) << c.key;
    // getOptions is shared by the whole run, so the rebinding is undone.
    options.keyBindings = saved;
}

// walk-to's way on a graph that leads round a wall standing between the player at (0, 0)
// and the target at (20, 0): up to (5, 8), across to (15, 8), down to the target.
class PlayWalkWayTest : public pathtest::PathFinderFixture {
protected:
    // The wall runs from (10, -5) up to (10, 7), so the only nodes, (5, 8) and (15, 8), lead over
    // its top end.
    void SetUp() override {
        PathFinderFixture::SetUp();
        addWall(10.0f, -5.0f, 10.0f, 7.0f);
        build({{5.0, 8.0}, {15.0, 8.0}});
    }
    // Frames of the world's path finder until the way is answered (at most 100).
    void answer(const playdriver::WalkWay& way) {
        // The search runs over the path finder's frames. The cap of 100 updates makes a search
        // that never answers fail the test instead of looping.
        for (int i = 0; i < 100 && !way.answered(world_); ++i) paths().update();
        ASSERT_TRUE(way.answered(world_));
    }
    // Turns nextPoint's two output values into one comparable pair.
    std::pair<float, float> steerFrom(playdriver::WalkWay& way, float x, float y, float toX, float toY) {
        std::pair<float, float> point;
        way.nextPoint(world_, x, y, toX, toY, point.first, point.second);
        return point;
    }
    using Point = std::pair<float, float>;
};

// A found way is followed point by point, and kept while the target stays near its end:
// the player goes round the wall, not into it.
TEST_F(PlayWalkWayTest, AFoundWayIsFollowedRoundTheWallAndKept) {
    // Before asking, there is no way, so it needs asking.
    playdriver::WalkWay way;
    EXPECT_TRUE(way.needsAsking(world_, 20.0f, 0.0f));
    way.ask(*world_, 0.0f, 0.0f, 20.0f, 0.0f, nullptr);
    // While it is searched for: straight on, and not asked again.
    EXPECT_FALSE(way.answered(world_));
    EXPECT_EQ(steerFrom(way, 0.0f, 0.0f, 20.0f, 0.0f), (Point{20.0f, 0.0f}));
    EXPECT_FALSE(way.needsAsking(world_, 20.0f, 0.0f));
    answer(way);
    EXPECT_FALSE(way.needsAsking(world_, 20.0f, 0.0f));
    // The distances from the way's end (20, 0) are √5 ≈ 2.24 for (22, 1), which keeps the way, and
    // 4 for (24, 0), which asks anew.
    EXPECT_FALSE(way.needsAsking(world_, 22.0f, 1.0f)) << "a target a little off the way's end keeps it";
    EXPECT_TRUE(way.needsAsking(world_, 24.0f, 0.0f)) << "a target moved well off its end is asked anew";
    struct Step {
        float x, y;   // where the player stands
        Point toward; // where it steers
    };
    // Traced: (4.5, 7.8) is about 0.54 from (5, 8) and (14.2, 7.5) about 0.94 from (15, 8), each
    // within a unit, so steering moves on to the next point.
    const Step steps[] = {
        {0.0f, 0.0f, {5.0f, 8.0f}},    // its own point passed, up to the first node
        {4.5f, 7.8f, {15.0f, 8.0f}},   // within a unit of it: across
        {14.2f, 7.5f, {20.0f, 0.0f}},  // down to the target
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.x) + " " + std::to_string(step.y));
        EXPECT_EQ(steerFrom(way, step.x, step.y, 20.0f, 0.0f), step.toward);
    }
    // Dropping forgets the way: it needs asking again and steering goes straight at the target.
    way.drop(world_);
    EXPECT_TRUE(way.needsAsking(world_, 20.0f, 0.0f));
    EXPECT_EQ(steerFrom(way, 14.2f, 7.5f, 20.0f, 0.0f), (Point{20.0f, 0.0f}));
}

// A target the graph cannot reach gets the straight line once, not a new question at every
// turn; a way still being searched for when the walk ends is cancelled with it.
TEST_F(PlayWalkWayTest, NoWayIsAskedOnceAndADroppedSearchLeavesNothingQueued) {
    playdriver::WalkWay way;
    // With no node near the target, ask answers at once, with no search queued. The same target is
    // then not asked again.
    way.ask(*world_, 0.0f, 0.0f, 200.0f, 0.0f, nullptr); // outside the map: no node there
    ASSERT_TRUE(way.answered(world_));
    EXPECT_FALSE(way.needsAsking(world_, 200.0f, 0.0f));
    EXPECT_EQ(steerFrom(way, 0.0f, 0.0f, 200.0f, 0.0f), (Point{200.0f, 0.0f}));

    way.ask(*world_, 0.0f, 0.0f, 20.0f, 0.0f, nullptr);
    // This ask queues one search request. Dropping it before the answer removes the request and
    // gives back every temporary slot.
    ASSERT_EQ(paths().requests.size(), 1u);
    way.drop(world_);
    EXPECT_TRUE(paths().requests.empty());
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
}

// The ends of an answered way are where the player and the target stood when it was asked,
// not places to go: a player that has moved on since (held up, stepping aside) is not sent
// back to where it asked from, and the walk finishes at the target where it stands now.
// A search that ends without a way answers with just those two points: the straight line.
TEST_F(PlayWalkWayTest, TheWaysEndsAreWhereItWasAskedNotPlacesToGo) {
    struct Case {
        const char* what;
        bool searchFails;           // the graph is rebuilt while the way is searched for
        std::vector<Point> passed;  // where the player stood on the way before
        float x, y;                 // where the player stands now
        float toX, toY;             // where the target stands now
        Point toward;               // where the player steers
    };
    // Traced: a player that moved to (3, -2) during the search heads for (5, 8), not back to (0,
    // 0). Past the last node, it heads for the target's current place (21.5, 1.5), not the way's
    // end (20, 0); that place is about 2.12 from the end, so the way is kept. A failed search
    // steers straight at (20, 0).
    const Case cases[] = {
        {"moved on while it was searched for", false, {}, 3.0f, -2.0f, 20.0f, 0.0f, {5.0f, 8.0f}},
        {"the last node passed, the target a little off the end", false, {{4.5f, 7.8f}}, 14.2f, 7.5f, 21.5f, 1.5f,
         {21.5f, 1.5f}},
        {"no way found after a search", true, {}, 2.0f, 2.0f, 20.0f, 0.0f, {20.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        playdriver::WalkWay way;
        way.ask(*world_, 0.0f, 0.0f, 20.0f, 0.0f, nullptr);
        // Rebuilding the graph while the search is pending makes the search end without a way.
        if (c.searchFails) build({{5.0, 8.0}, {15.0, 8.0}});
        answer(way);
        EXPECT_FALSE(way.needsAsking(world_, c.toX, c.toY));
        // Steering from each passed point moves the way past its nodes before the checked step.
        for (const Point& at : c.passed) steerFrom(way, at.first, at.second, c.toX, c.toY);
        EXPECT_EQ(steerFrom(way, c.x, c.y, c.toX, c.toY), c.toward);
        way.drop(world_);
    }
}

// The play clock holds the game's tick count and moves it on a frame a step: a second's
// steps make a second exactly, whatever the wall clock did meanwhile, also across the count's
// wrap; the frame timer reads the same steps (away from the wrap, which it does not know).
TEST(PlayClock, ASecondsStepsAreOneSecondOfTheGamesTimeAndNothingElseMovesIt) {
    // The second start, 0xFFFFFF00, is 256 ms before the 32-bit count wraps, so the one-second run
    // crosses the wrap. The unsigned differences below still give the elapsed milliseconds.
    for (const uint32_t start : {1000u, 0xFFFFFF00u}) {
        playdriver::PlayClock clock;
        clock.start(start);
        EXPECT_EQ(platform::tickCount(), start);
        Timer frames;
        frames.start();
        // The 30 ms of real sleep must not show in the game's count or, away from the wrap, in the
        // frame timer.
        platform::sleepMilliseconds(30);
        EXPECT_EQ(platform::tickCount(), start) << "the wall clock moved the game's";
        if (start == 1000u) {
            EXPECT_EQ(frames.getDelta(), 0.0);
        }
        uint32_t before = start;
        for (uint64_t step = 1; step <= playdriver::PlayClock::kFramesPerSecond; ++step) {
            clock.step();
            const uint32_t now = platform::tickCount();
            EXPECT_EQ(now, clock.now());
            // Each step moves the count by 1000 / kFramesPerSecond ms or 1 ms more, and the steps
            // of one second add up to exactly 1000 ms, so the division's remainder is spread as
            // single extra milliseconds.
            EXPECT_GE(now - before, 1000u / playdriver::PlayClock::kFramesPerSecond) << "step " << step;
            EXPECT_LE(now - before, 1000u / playdriver::PlayClock::kFramesPerSecond + 1) << "step " << step;
            before = now;
        }
        EXPECT_EQ(platform::tickCount() - start, 1000u);
        if (start == 1000u) {
            EXPECT_NEAR(frames.getDelta(), 1.0, 1e-9);
        }
        // Lets go of the held tick count before the next start and before other tests.
        platform::releaseTickCountForTests();
    }
}

// A wait runs out only once its seconds have passed on the play clock and on the wall
// clock both: a slow machine (few frames) and a fast loop (frames ahead of a worker thread)
// each hold it.
TEST(PlayClock, AWaitRunsOutOnlyWhenBothClocksArePastIt) {
    // timedOut is true only when both the game's seconds and the wall's seconds have reached the
    // timeout; exactly equal counts as reached (20, 20 at 20). Either clock short of it (19.9)
    // holds the wait, however far the other has run.
    const struct {
        double game, wall, timeout;
        bool out;
    } cases[] = {
        {20.0, 20.0, 20.0, true}, {25.0, 21.0, 20.0, true}, {19.9, 300.0, 20.0, false},
        {300.0, 19.9, 20.0, false}, {0.0, 0.0, 20.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playdriver::PlayClock::timedOut(c.game, c.wall, c.timeout), c.out)
            << c.game << " " << c.wall << " " << c.timeout;
}

// Without TALLOWFEN_PLAY_SCRIPT the pumps run no driver: the widgets record nothing and
// the log has no observer.
TEST(PlayDriverOff, WithoutTheVariableNothingOfTheDriverRuns) {
    // The test is only meaningful with the variable unset, so it stops if the variable is set.
    ASSERT_EQ(std::getenv("TALLOWFEN_PLAY_SCRIPT"), nullptr);
    EXPECT_FALSE(playdriver::isOn());
    ScriptedView script;
    // The scripted pump always returns true, so the view keeps running for all three frames.
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    {
        // Scoped so the View is destroyed before the scripted view is removed.
        View view;
        ASSERT_TRUE(view.ready);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(view.pumpMessages());
            view.menuButton(0.4f, 0.4f, 0.6f, 0.45f, "New Game", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, "", "");
            view.device->beginScene();
            view.renderGui();
            view.device->endScene();
            view.endInputFrame();
        }
        // Even after three frames that drew a button, no click regions were recorded, which shows
        // that no driver is attached.
        EXPECT_FALSE(view.recordingClickRegions());
        EXPECT_TRUE(view.lastFrameClickRegions().empty());
    }
    useScriptedViewForTests(std::nullopt);
}

} // namespace
