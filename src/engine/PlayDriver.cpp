#include "engine/PlayDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <box2d/box2d.h>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/TextHelpers.h"
#include "graphics/GuiDrawCommand.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/KeyCodes.h"
#include "graphics/PngWriter.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "platform/gl/GlWindow.h"
#include "script/ConditionText.h"
#include "singleplayer/SinglePlayer.h"
#include "world/PathFinder.h"
#include "world/World.h"

namespace playdriver {
namespace {

constexpr uint64_t kMaxScriptBytes = 1 << 20;
constexpr double kLongestWait = 600.0;
constexpr const char* kLoggedError = "Info Handler: ERROR";

// The blanks a script line and a region's label are trimmed of.
constexpr const char* kBlanks = " \t\r\n";

struct Token {
    std::string text;
    bool quoted = false;
};

// Words and "quoted texts"; false on a quote left open.
bool tokenize(const std::string& line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            token.text = line.substr(i + 1, end - i - 1);
            token.quoted = true;
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"') ++end;
            token.text = line.substr(i, end - i);
            i = end;
        }
        out.push_back(std::move(token));
    }
    return true;
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

bool parseIndex(const std::string& text, int& value) {
    double v = 0.0;
    if (!parseNumber(text, v) || v < 1.0 || v > 10000.0 || v != std::floor(v)) return false;
    value = static_cast<int>(v);
    return true;
}

bool isPictureName(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// A path below the save folder: relative, no "..", no backslashes.
bool isSavePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The key-binding row a key text names ("keybindWalkUp" or "WalkUp", any case); -1 none.
int bindingIndexOf(const std::string& key) {
    const std::string wanted = toLowerCase(key);
    for (int i = 0; i < kKeyBindingCount; ++i) {
        const std::string name = toLowerCase(Options::kKeyBindingNames[i]);
        if (wanted == name || "keybind" + wanted == name) return i;
    }
    return -1;
}

// `actor "<name>" [<n>]` after a click or a walk; the reason on failure.
std::string parseActorTarget(Command& command, const std::vector<Token>& args) {
    if (args.size() < 2 || !args[1].quoted || args[1].text.empty()) return "the actor's name is missing";
    command.target = Command::Target::Actor;
    command.text = args[1].text;
    if (args.size() == 3 && !parseIndex(args[2].text, command.index)) return "the index is not a number from 1";
    if (args.size() > 3) return "too many arguments";
    return "";
}

// A trailing "within <distance>" taken off the arguments; the reason when it is bad.
std::string parseWithin(Command& command, std::vector<Token>& args) {
    if (args.size() < 2 || args[args.size() - 2].quoted || args[args.size() - 2].text != "within") return "";
    double within = 0.0;
    if (!parseNumber(args.back().text, within) || within <= 0.0 || within > 100.0)
        return "within needs a distance from 0 to 100";
    command.within = static_cast<float>(within);
    args.resize(args.size() - 2);
    return "";
}

// What a click, a press or a release aims at: "<label>" [<n>], actor "<name>" [<n>] or
// ground <x> <y>.
std::string parseClickTarget(Command& command, std::vector<Token>& args) {
    if (!args.empty() && args[0].quoted) {
        command.target = Command::Target::Label;
        command.text = args[0].text;
        if (args.size() == 2 && !parseIndex(args[1].text, command.index)) return "the index is not a number from 1";
        if (args.size() > 2) return "too many arguments";
        if (command.text.empty()) return "the label is empty";
        return "";
    }
    if (!args.empty() && args[0].text == "actor") return parseActorTarget(command, args);
    if (!args.empty() && args[0].text == "ground") {
        double x = 0.0, y = 0.0;
        if (args.size() != 3 || !parseNumber(args[1].text, x) || !parseNumber(args[2].text, y) ||
            std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
            return "the ground point needs two coordinates";
        command.target = Command::Target::Ground;
        command.x = static_cast<float>(x);
        command.y = static_cast<float>(y);
        return "";
    }
    return "a click needs \"<label>\", actor \"<name>\" or ground <x> <y>";
}

// A ground point of two numbers (world units, within a million of the origin).
std::string parseGroundPoint(Command& command, const std::vector<Token>& args, const char* failure) {
    double x = 0.0, y = 0.0;
    if (args.size() != 2 || !parseNumber(args[0].text, x) || !parseNumber(args[1].text, y) || std::fabs(x) > 1e6 ||
        std::fabs(y) > 1e6)
        return failure;
    command.target = Command::Target::Ground;
    command.x = static_cast<float>(x);
    command.y = static_cast<float>(y);
    return "";
}

// ---- reading each command's arguments (the command table below names the reader) ----

// click ... until "<condition>" [on "<actor>"] | until-shown "<label>", taken off the end
// of a click's arguments; the reason when it is bad.
std::string parseUntil(Command& command, std::vector<Token>& args) {
    auto quotedAt = [&](size_t i) { return i < args.size() && args[i].quoted; };
    for (size_t i = 0; i < args.size(); ++i) {
        if (!args[i].quoted && args[i].text == "until-shown") {
            if (!quotedAt(i + 1) || args[i + 1].text.empty() || args.size() != i + 2)
                return "until-shown needs one label in quotes";
            command.untilShown = args[i + 1].text;
            args.resize(i);
            return "";
        }
        if (args[i].quoted || args[i].text != "until") continue;
        if (!quotedAt(i + 1) || args[i + 1].text.empty()) return "until needs a condition text in quotes";
        command.until = args[i + 1].text;
        if (args.size() == i + 4 && !args[i + 2].quoted && args[i + 2].text == "on" && quotedAt(i + 3) &&
            !args[i + 3].text.empty()) {
            command.actor = args[i + 3].text;
        } else if (args.size() != i + 2) {
            return "after the condition only on \"<actor>\" may follow";
        }
        args.resize(i);
        return "";
    }
    return "";
}

// click <target> [until ... | until-shown ...]
std::string parseClickArguments(Command& command, std::vector<Token>& args) {
    if (std::string reason = parseUntil(command, args); !reason.empty()) return reason;
    return parseClickTarget(command, args);
}

// walk-to <x> <y> | actor "<name>" [<n>], [within <distance>]
std::string parseWalkToArguments(Command& command, std::vector<Token>& args) {
    if (std::string reason = parseWithin(command, args); !reason.empty()) return reason;
    if (!args.empty() && !args[0].quoted && args[0].text == "actor") return parseActorTarget(command, args);
    return parseGroundPoint(command, args, "walk-to needs <x> <y> or actor \"<name>\"");
}

// press-walk and expect-near: <x> <y> [within <distance>] (1 unit unless told)
std::string parseNearPoint(Command& command, std::vector<Token>& args) {
    command.within = 1.0f;
    std::string reason = parseWithin(command, args);
    if (!reason.empty()) return reason;
    return parseGroundPoint(command, args, "the point needs two coordinates");
}

// expect-still <seconds> [within <distance>] (0.05 units unless told)
std::string parseExpectStillArguments(Command& command, std::vector<Token>& args) {
    command.within = 0.05f;
    std::string reason = parseWithin(command, args);
    if (!reason.empty()) return reason;
    if (args.size() != 1 || !parseNumber(args[0].text, command.seconds) || command.seconds <= 0.0 ||
        command.seconds > 60.0)
        return "expect-still needs a number of seconds from 0 to 60";
    return "";
}

// wheel <steps>
std::string parseWheelArguments(Command& command, std::vector<Token>& args) {
    double steps = 0.0;
    if (args.size() != 1 || !parseNumber(args[0].text, steps) || steps != std::floor(steps) || steps == 0.0 ||
        std::fabs(steps) > 20.0)
        return "wheel needs a whole number of steps from -20 to 20, not 0";
    command.steps = static_cast<int>(steps);
    return "";
}

// click-again [<n>]: 1 to 200 clicks (one unless told)
std::string parseClickAgainArguments(Command& command, std::vector<Token>& args) {
    double clicks = 1.0;
    if (args.size() > 1 || (args.size() == 1 && (!parseNumber(args[0].text, clicks) || clicks != std::floor(clicks) ||
                                                 clicks < 1.0 || clicks > 200.0)))
        return "click-again needs a whole number of clicks from 1 to 200";
    command.steps = static_cast<int>(clicks);
    return "";
}

// move-by <dx> <dy>: whole pixels, each within 1000
std::string parseMoveByArguments(Command& command, std::vector<Token>& args) {
    double dx = 0.0, dy = 0.0;
    if (args.size() != 2 || !parseNumber(args[0].text, dx) || !parseNumber(args[1].text, dy) ||
        dx != std::floor(dx) || dy != std::floor(dy) || std::fabs(dx) > 1000.0 || std::fabs(dy) > 1000.0)
        return "move-by needs two whole numbers of pixels from -1000 to 1000";
    command.x = static_cast<float>(dx);
    command.y = static_cast<float>(dy);
    return "";
}

// key <key> [with <held>], tap <key>, hold <key> <seconds>; a key may be written Shift+<key>.
std::string parseKeyArguments(Command& command, std::vector<Token>& args) {
    using Kind = Command::Kind;
    // key <key> with <held>: the held key goes down first and up last (Shift and F6).
    if (command.kind == Kind::Key && args.size() == 3 && !args[1].quoted && args[1].text == "with") {
        command.held = args[2].text;
        if (bindingIndexOf(command.held) < 0 && keyCodeOf(command.held) == 0)
            return "no such key or binding: " + command.held;
        args.resize(1);
    }
    const size_t wanted = command.kind == Kind::Hold ? 2 : 1;
    if (args.size() != wanted) return command.kind == Kind::Hold ? "hold needs a key and seconds" : "one key";
    command.text = args[0].text;
    // "Shift+<key>": Shift goes down first and up last, around the key.
    if (command.text.size() > 6 && toLowerCase(command.text.substr(0, 6)) == "shift+") {
        if (!command.held.empty()) return "a key held twice: Shift+ and with";
        command.held = "SHIFT";
        command.text = command.text.substr(6);
    }
    // A binding is known by its name, whatever key it holds now.
    if (bindingIndexOf(command.text) < 0 && keyCodeOf(command.text) == 0)
        return "no such key or binding: " + command.text;
    if (command.kind == Kind::Hold &&
        (!parseNumber(args[1].text, command.seconds) || command.seconds <= 0.0 || command.seconds > 60.0))
        return "the time held is not a number of seconds from 0 to 60";
    return "";
}

// One non-empty text in quotes (typed text, log text, a label, a message, a picture's name).
std::string parseOneText(Command& command, std::vector<Token>& args) {
    if (args.size() != 1 || !args[0].quoted || args[0].text.empty()) return "one non-empty text in quotes";
    command.text = args[0].text;
    return "";
}

// expect-text-height "<text>" <pixels> (a whole number from 1 to 200)
std::string parseTextHeightArguments(Command& command, std::vector<Token>& args) {
    double pixels = 0.0;
    if (args.size() != 2 || !args[0].quoted || args[0].text.empty() || args[1].quoted ||
        !parseNumber(args[1].text, pixels) || pixels != std::floor(pixels) || pixels < 1.0 || pixels > 200.0)
        return "expect-text-height needs a non-empty text in quotes and a whole number of pixels from 1 to 200";
    command.text = args[0].text;
    command.pixels = static_cast<int>(pixels);
    return "";
}

// expect "<condition>" [on "<actor>"]
std::string parseExpectArguments(Command& command, std::vector<Token>& args) {
    if (args.empty() || !args[0].quoted) return "the condition text in quotes is missing";
    command.text = args[0].text;
    if (args.size() == 1) return "";
    if (args.size() == 3 && !args[1].quoted && args[1].text == "on" && args[2].quoted && !args[2].text.empty()) {
        command.actor = args[2].text;
        return "";
    }
    return "after the condition only on \"<actor>\" may follow";
}

// expect-file "<path below the save folder>"
std::string parseExpectFileArguments(Command& command, std::vector<Token>& args) {
    if (args.size() != 1 || !args[0].quoted) return "one path in quotes";
    if (!isSavePath(args[0].text)) return "the path must lie below the save folder";
    command.text = args[0].text;
    return "";
}

// picture <name>
std::string parsePictureArguments(Command& command, std::vector<Token>& args) {
    if (args.size() != 1 || args[0].quoted || !isPictureName(args[0].text))
        return "the picture needs a name of letters, digits, '_' and '-'";
    command.text = args[0].text;
    return "";
}

// remember <name>, expect-remembered <name> [within <distance>] (0.1 units unless told)
std::string parseRememberedName(Command& command, std::vector<Token>& args) {
    if (command.kind == Command::Kind::ExpectRemembered) {
        command.within = 0.1f;
        if (std::string reason = parseWithin(command, args); !reason.empty()) return reason;
    }
    if (args.size() != 1 || args[0].quoted || !isPictureName(args[0].text))
        return "the name is one word of letters, digits, '_' and '-'";
    command.text = args[0].text;
    return "";
}

// wait <seconds>
std::string parseWaitArguments(Command& command, std::vector<Token>& args) {
    if (args.size() != 1 || !parseNumber(args[0].text, command.seconds) || command.seconds <= 0.0 ||
        command.seconds > 60.0)
        return "wait needs a number of seconds from 0 to 60";
    return "";
}

// expect-moved, quit, check-layout
std::string parseNoArguments(Command&, std::vector<Token>& args) { return args.empty() ? "" : "no arguments"; }
// ---- the running driver ----

// One bag slot that holds something, as it is saved.
struct CarriedSlot {
    int32_t slot = 0;
    std::string item;  // the item type's section name
    int32_t count = 0;
    float amount = 0.0f;
    double value = 0.0;
    int wielded = 0, noDrop = 0, linkedSlot = -1;
    bool operator==(const CarriedSlot& o) const {
        return slot == o.slot && item == o.item && count == o.count && amount == o.amount && value == o.value &&
               wielded == o.wielded && noDrop == o.noDrop && linkedSlot == o.linkedSlot;
    }
};

// What `remember` notes: where the player stands, its coins and its bag.
struct Carried {
    float x = 0.0f, y = 0.0f;
    double money = 0.0;
    std::vector<CarriedSlot> bag;
};

struct Driver {
    Script script;
    std::string folder;
    size_t pc = 0;
    int phase = 0;
    uint32_t commandStart = 0;       // on the play clock
    double commandWallStart = 0.0;   // on the wall clock, for the timeout's other half
    bool finished = false;
    int pictures = 0;
    int clickX = 0, clickY = 0;
    int key = 0;
    int heldKey = 0;           // key ... with: the key held down around it
    uint64_t settleFrom = 0;  // the GUI pass count when the last input went out
    uint32_t settleTick = 0;
    double settleWall = 0.0;
    PlayClock clock;  // the game's time while the script plays
    // The log as the driver saw it: the in-memory log is emptied at every flush.
    std::string log;
    size_t liveOffset = 0;   // how much of the in-memory log is in `log`
    size_t logCursor = 0;    // wait-log searches from here
    size_t errorScanFrom = 0;
    bool errorBoxSeen = false;
    bool errorBoxExpected = false;  // the open box was awaited by expect-error
    uint64_t errorBoxPasses = 0;
    std::string errorBoxText;
    bool walkStart = false;  // where the player stood when the last input command began
    float walkX = 0.0f, walkY = 0.0f;
    int walkKeys = 0;        // the walk keys walk-to holds down, as kWalk* bits
    float walkBest = 0.0f;   // walk-to: the nearest the player has come to the target
    uint32_t walkProgressTick = 0;  // when it last came a little nearer
    uint32_t detourUntil = 0;       // while ahead of this tick, the player steps around
    int detours = 0;
    float stillX = 0.0f, stillY = 0.0f;  // expect-still: where the player stood at its start
    int wheelLeft = 0;                    // wheel: notches still to send, one a pump
    int clicksLeft = 0;                   // click-again: clicks still to make
    WalkWay walkWay;                      // walk-to's way through the path graph
    std::map<std::string, Carried> remembered;  // remember: what the player carried, by name
};

Driver* driver = nullptr;

void absorbLog() {
    const std::string& live = getGameLog().text();
    if (live.size() < driver->liveOffset) driver->liveOffset = 0;  // emptied without a flush
    driver->log.append(live, driver->liveOffset, std::string::npos);
    driver->liveOffset = live.size();
}

// An artefact of the run: written whole (never half), without the syncs a player's files get.
void writeLogFile() {
    platform::safeWriteFile(driver->folder + "/log.txt", driver->log, platform::Durability::Rebuildable);
}

void onLogFlush(const std::string& text) {
    if (!driver) return;
    if (text.size() >= driver->liveOffset) driver->log.append(text, driver->liveOffset, std::string::npos);
    driver->liveOffset = 0;
    writeLogFile();
}

std::string twoDigits(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

// The last presented frame as a PNG in the artefact folder; the reason on failure.
std::string savePicture(View& view, const std::string& fileName) {
    const ScreenCapture capture = view.captureScreen();
    if (capture.width <= 0 || capture.height <= 0) return "no frame to take a picture of";
    std::vector<uint8_t> rgb(static_cast<size_t>(capture.width) * capture.height * 3);
    for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3] = capture.pixels[i * 4 + 2];
        rgb[i * 3 + 1] = capture.pixels[i * 4 + 1];
        rgb[i * 3 + 2] = capture.pixels[i * 4];
    }
    if (!writePngFile(driver->folder + "/" + fileName, rgb.data(), capture.width, capture.height, PngEffort::Fastest))
        return "the picture could not be written";
    return "";
}

[[noreturn]] void fail(View& view, const std::string& reason) {
    const Command* command = driver->pc < driver->script.commands.size() ? &driver->script.commands[driver->pc] : nullptr;
    const int line = command ? command->line : driver->script.errorLine;
    const std::string what = command ? command->source : std::string("script");
    savePicture(view, "fail_" + twoDigits(driver->pictures + 1) + ".png");
    absorbLog();
    const std::string message = "Play test failed at line " + std::to_string(line) + ": " + what + ": " + reason;
    driver->log += message + "\n";
    writeLogFile();
    getGameLog().setFlushObserver(nullptr);
    getGameLog().writeLine(message);
    getGameLog().flush();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

Actor* playerActor() { return getSinglePlayer().getPlayer(); }

Actor* actorNamed(const std::string& name, int index) {
    if (!currentWorld) return nullptr;
    int seen = 0;
    for (Actor* actor : currentWorld->actors)
        if (actor && actor->getDisplayName(true) == name && ++seen == index) return actor;
    return nullptr;
}

std::string formatPoint(float x, float y) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f %.2f", static_cast<double>(x), static_cast<double>(y));
    return buffer;
}

// The labels of the last drawn frame, for a failure's reason.
std::string shownLabels(const View& view) {
    std::string out;
    for (const View::ClickRegion& region : view.lastFrameClickRegions()) {
        if (out.size() > 400) {
            out += ", ...";
            break;
        }
        out += (out.empty() ? " (shown: \"" : ", \"") + region.label + "\"";
    }
    return out.empty() ? " (none shown)" : out + ")";
}

bool onScreen(const View& view, int x, int y) { return x >= 0 && y >= 0 && x < view.width() && y < view.height(); }

// Drops a way still being searched for (a finished walk leaves none behind).
void dropWalkPath() { driver->walkWay.drop(currentWorld); }

// Asks the world's path finder for a way from the player to the target.
void askWalkPath(const Actor& player, float tx, float ty) {
    if (!currentWorld) return dropWalkPath();
    b2Fixture* fixture = player.body ? player.body->GetFixtureList() : nullptr;
    driver->walkWay.ask(*currentWorld, player.x, player.y, tx, ty, fixture);
}

// Where an actor is aimed at on the screen: the middle of its body, where picking measures from.
void actorToPixel(View& view, Actor& actor, int& x, int& y) {
    view.worldToPixel(vmath::Vector3{actor.x, actor.y, actor.getElevation() + actor.getCenterHeight()}, x, y);
}

// Where the click goes, from the last drawn frame; the reason when there is no such place.
std::string findClickPoint(View& view, const Command& command, int& x, int& y) {
    switch (command.target) {
    case Command::Target::Label: {
        const std::vector<View::ClickRegion>& regions = view.lastFrameClickRegions();
        const std::string wanted = trim(command.text, kBlanks);
        // Exact labels first; a label holding the text (a marker or a count beside it) only
        // when no label is exactly the text.
        for (const bool exact : {true, false}) {
            int seen = 0;
            for (const View::ClickRegion& region : regions) {
                const std::string label = trim(region.label, kBlanks);
                const bool match = exact ? label == wanted : label.find(wanted) != std::string::npos;
                if (!match || ++seen != command.index) continue;
                x = (region.x1 + region.x2) / 2;
                y = (region.y1 + region.y2) / 2;
                if (!onScreen(view, x, y)) return "the region \"" + command.text + "\" lies outside the window";
                return "";
            }
        }
        return "no region \"" + command.text + "\" in the last drawn frame" + shownLabels(view);
    }
    case Command::Target::Actor: {
        Actor* actor = actorNamed(command.text, command.index);
        if (!actor) return "no actor \"" + command.text + "\" in the world";
        actorToPixel(view, *actor, x, y);
        if (!onScreen(view, x, y)) return "the actor \"" + command.text + "\" is not on the screen";
        // A player does not click a bot through a button or a window lying over it.
        for (const View::ClickRegion& region : view.lastFrameClickRegions())
            if (x >= region.x1 && x < region.x2 && y >= region.y1 && y < region.y2)
                return "the actor \"" + command.text + "\" lies under \"" + region.label + "\"";
        return "";
    }
    case Command::Target::Ground:
        if (!currentWorld) return "no world to click on";
        view.worldToPixel(vmath::Vector3{command.x, command.y, 0.0f}, x, y);
        if (!onScreen(view, x, y)) {
            const Actor* player = playerActor();
            return "the ground point is not on the screen" +
                   (player ? " (the player stands at " + formatPoint(player->x, player->y) + ")" : std::string());
        }
        return "";
    }
    return "no target";
}

// What drives or holds the player, for a failure's reason: its tasks, its steering and
// the mouse buttons the window holds down.
std::string whatDrivesThePlayer(const View& view, const Actor& player) {
    std::string out;
    if (const Brain* brain = player.getBrain()) {
        out += ", " + std::to_string(brain->tasks.size()) + " tasks";
        for (const BrainTask& task : brain->tasks) out += " " + std::to_string(task.type);
        if (brain->hasStopTask()) out += ", held by a stop task";
        out += ", steering " + formatPoint(brain->moveVectorX, brain->moveVectorY);
    }
    if (view.leftDown) out += ", the left button is down";
    if (view.rightDown) out += ", the right button is down";
    if (!view.inputEnabled) out += ", the window's input is off";
    return out;
}

void noteWalkStart() {
    const Actor* player = playerActor();
    driver->walkStart = player != nullptr;
    if (player) {
        driver->walkX = player->x;
        driver->walkY = player->y;
    }
}

void pushTextInPieces(const std::string& text) {
    // The window layer's text events carry a few characters each, as typing does.
    for (size_t i = 0; i < text.size(); i += 8) platform::pushText(text.substr(i, 8));
}

// A command's turn: Again keeps it for the next pump, Done moves on to the next command.
// Waiting is a command's own answer only (runCommand makes it Again): not yet, and the
// command fails with its reason once its time is out.
enum class Turn { Again, Done, Waiting };

// The walk keys as bits, in the order of kWalkBindings.
constexpr int kWalkUp = 1, kWalkDown = 2, kWalkLeft = 4, kWalkRight = 8;
constexpr KeyBindingAction kWalkBindings[4] = {kBindWalkUp, kBindWalkDown, kBindWalkLeft, kBindWalkRight};

// Presses and releases walk keys until exactly `wanted` are held.
void holdWalkKeys(int wanted) {
    for (int k = 0; k < 4; ++k) {
        const int bit = 1 << k;
        if ((wanted & bit) == (driver->walkKeys & bit)) continue;
        platform::pushKeyEvent(getOptions().keyBindings[static_cast<size_t>(kWalkBindings[k])], (wanted & bit) != 0);
    }
    driver->walkKeys = wanted;
}

// The keys of the one of the eight directions the keys give nearest to (dx, dy); up is +y.
int walkKeysToward(float dx, float dy) {
    static const int kSectors[8] = {kWalkRight,           kWalkRight | kWalkUp,  kWalkUp,   kWalkUp | kWalkLeft,
                                    kWalkLeft,            kWalkLeft | kWalkDown, kWalkDown, kWalkDown | kWalkRight};
    const double quarterTurns = std::round(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) / (M_PI / 4.0));
    return kSectors[((static_cast<int>(quarterTurns) % 8) + 8) % 8];
}

bool repeats(const Command& command) { return !command.until.empty() || !command.untilShown.empty(); }

// Whether the last drawn frame has a clickable region with the label.
bool regionShown(const View& view, const std::string& label) {
    for (const View::ClickRegion& region : view.lastFrameClickRegions())
        if (trim(region.label, kBlanks) == trim(label, kBlanks)) return true;
    return false;
}

// Whether the last drawn frame has a region with the label that lies wholly in the window.
bool regionWhole(const View& view, const std::string& label) {
    for (const View::ClickRegion& region : view.lastFrameClickRegions())
        if (trim(region.label, kBlanks) == trim(label, kBlanks) && region.x1 >= 0 && region.y1 >= 0 &&
            region.x2 <= view.width() && region.y2 <= view.height())
            return true;
    return false;
}

// Whether the condition text holds on the actor named (the player when no name is given);
// the reason when it does not.
bool conditionHolds(const std::string& actorName, const std::string& condition, std::string& reason) {
    Actor* actor = actorName.empty() ? playerActor() : actorNamed(actorName, 1);
    if (!actor) {
        reason = actorName.empty() ? "there is no player" : "no actor \"" + actorName + "\" in the world";
        return false;
    }
    if (evaluateConditionText(*actor, condition, nullptr)) return true;
    reason = "the condition does not hold";
    return false;
}

// Whether a click's `until` condition holds (on the player, or on the actor named), or its
// `until-shown` label is shown.
bool untilHolds(const View& view, const Command& command, std::string& reason) {
    if (!command.untilShown.empty()) {
        if (regionShown(view, command.untilShown)) return true;
        reason = "no region \"" + command.untilShown + "\" in the last drawn frame";
        return false;
    }
    return conditionHolds(command.actor, command.until, reason);
}

Carried carriedBy(const Actor& player) {
    Carried carried;
    carried.x = player.x;
    carried.y = player.y;
    carried.money = player.getVariable(VarMoney);
    for (size_t i = 0; i < player.inventory.size(); ++i) {
        const InventorySlot& s = player.inventory[i];
        if (s.count <= 0) continue;
        const ItemType* type = InfoHandler::getItemTypeIgnoringDifficulty(s.itemTypeId);
        carried.bag.push_back({static_cast<int32_t>(i), type ? type->sectionName : "item " + std::to_string(s.itemTypeId),
                               s.count, s.amount, s.value, s.wielded, s.noDrop, s.linkedSlot});
    }
    return carried;
}

std::string describeSlot(const CarriedSlot* s) {
    if (!s) return "nothing";
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " x%d (charge %g, value %g%s%s, link %d)", s->count,
                  static_cast<double>(s->amount), s->value, s->wielded ? ", wielded" : "", s->noDrop ? ", kept" : "",
                  s->linkedSlot);
    return s->item + numbers;
}

// How the player's state differs from the one remembered; empty when it does not (the
// position within `within`).
std::string carriedDifferences(const Carried& was, const Carried& is, float within) {
    std::string out;
    const float away = std::hypot(is.x - was.x, is.y - was.y);
    if (!(away <= within)) {
        char by[32];
        std::snprintf(by, sizeof by, "%.2f", static_cast<double>(away));
        out += "; the player stands at " + formatPoint(is.x, is.y) + ", " + by + " from " + formatPoint(was.x, was.y);
    }
    if (is.money != was.money) {
        char coins[80];
        std::snprintf(coins, sizeof coins, "; the coins are %g, were %g", is.money, was.money);
        out += coins;
    }
    // Both bags in slot order: each slot that differs, with what it holds now and held then.
    size_t a = 0, b = 0;
    while (a < was.bag.size() || b < is.bag.size()) {
        const CarriedSlot* then = a < was.bag.size() ? &was.bag[a] : nullptr;
        const CarriedSlot* now = b < is.bag.size() ? &is.bag[b] : nullptr;
        const int32_t slot = std::min(then ? then->slot : INT32_MAX, now ? now->slot : INT32_MAX);
        if (then && then->slot != slot) then = nullptr;
        if (now && now->slot != slot) now = nullptr;
        if (then) ++a;
        if (now) ++b;
        if (then && now && *then == *now) continue;
        out += "; bag slot " + std::to_string(slot) + " holds " + describeSlot(now) + ", held " + describeSlot(then);
    }
    return out.empty() ? out : out.substr(2);
}

void startSettling() {
    driver->settleTick = platform::tickCount();
    driver->settleWall = platform::monotonicSeconds();
}

// Whether a wait begun at the play clock's `tick` and the wall clock's `wall` has run out.
bool outOfTime(uint32_t tick, double wall, double timeout) {
    return PlayClock::timedOut(static_cast<double>(platform::tickCount() - tick) / 1000.0,
                               platform::monotonicSeconds() - wall, timeout);
}

// The key a key, tap or hold command presses, and the key held around it (none: 0), as the
// bindings hold them now.
void takeKeys(View& view, const Command& command) {
    driver->key = keyCodeOf(command.text);
    driver->heldKey = command.held.empty() ? 0 : keyCodeOf(command.held);
    if (driver->key == 0 || (!command.held.empty() && driver->heldKey == 0)) fail(view, "the binding holds no key");
}

// Input is taken at the pump it was pushed in; two drawn frames later the screens have
// acted on it and drawn their answer.
Turn settled(View& view, const Command& command) {
    if (view.guiPassCount() >= driver->settleFrom + 2) return Turn::Done;
    if (outOfTime(driver->settleTick, driver->settleWall, command.timeout)) fail(view, "no frame was drawn after the input");
    return Turn::Again;
}

// Input went out at this pump: the command goes on to `phase` and waits there until the
// screens have answered it (settled).
Turn awaitAnswer(View& view, int phase) {
    driver->phase = phase;
    driver->settleFrom = view.guiPassCount();
    startSettling();
    return Turn::Again;
}

// The seconds of the play clock since the current command began.
double secondsWaited() { return static_cast<double>(platform::tickCount() - driver->commandStart) / 1000.0; }

// Where the player stands and how far that is from a point, for a failure's reason.
std::string playerAwayFrom(const Actor& player, float distance, float x, float y) {
    char away[32];
    std::snprintf(away, sizeof away, "%.2f", static_cast<double>(distance));
    return "the player stands at " + formatPoint(player.x, player.y) + ", " + away + " from " + formatPoint(x, y);
}

// ---- each command's turn (the command table below names them) ----
// A turn answers Again (its input must be taken first, or it waits), Done (the next command
// follows), or Waiting with the reason the command fails with when its time runs out.

// A repeated click on someone who has wandered off the screen: the player goes after them
// by the walk keys until they are back in sight.
void followOffScreenTarget(View& view, const Command& command) {
    const Actor* player = playerActor();
    Actor* target =
        command.target == Command::Target::Actor && repeats(command) ? actorNamed(command.text, command.index) : nullptr;
    int x = 0, y = 0;
    if (target) actorToPixel(view, *target, x, y);
    if (player && target && !onScreen(view, x, y))
        holdWalkKeys(walkKeysToward(target->x - player->x, target->y - player->y));
    else
        holdWalkKeys(0);
}

// A click's first turn: done when its `until` already holds; else the mouse goes to the
// target once it is found.
Turn aimClick(View& view, const Command& command, std::string& reason) {
    if (repeats(command) && untilHolds(view, command, reason)) return Turn::Done;
    reason = findClickPoint(view, command, driver->clickX, driver->clickY);
    if (!reason.empty()) {
        followOffScreenTarget(view, command);
        return Turn::Waiting;
    }
    holdWalkKeys(0);
    noteWalkStart();
    platform::pushMouseMove(driver->clickX, driver->clickY);
    driver->phase = 1;
    return Turn::Again;
}

// click: the mouse moves to the target, the button goes down and, a pump later, up; a click
// with `until` goes again every half second until its condition holds.
Turn runClick(View& view, const Command& command, std::string& reason) {
    if (driver->phase == 0) return aimClick(view, command, reason);
    if (driver->phase == 1) {
        platform::pushMouseButton(1, true, driver->clickX, driver->clickY);
        driver->phase = 2;
        return Turn::Again;
    }
    if (driver->phase == 2) {
        platform::pushMouseButton(1, false, driver->clickX, driver->clickY);
        return awaitAnswer(view, 3);
    }
    if (!repeats(command)) return settled(view, command);
    if (driver->phase == 3) {
        if (settled(view, command) == Turn::Again) return Turn::Again;
        driver->phase = 4;
        startSettling();
    }
    // The click was taken; the next one goes half a second later unless the condition
    // holds by then.
    if (untilHolds(view, command, reason)) return Turn::Done;
    if (platform::tickCount() - driver->settleTick >= 500) driver->phase = 0;
    return Turn::Waiting;
}

// A walk's first turn: where the player starts from, no progress and no way asked yet.
void beginWalk(uint32_t now) {
    noteWalkStart();
    driver->phase = 1;
    driver->walkBest = 1e30f;
    driver->walkProgressTick = now;
    driver->detourUntil = 0;
    driver->detours = 0;
    dropWalkPath();
}

// Holds the walk keys toward the next point of the way to (tx, ty). The way the map's path
// graph gives, asked at the start, again when the target has moved off its end, and
// whenever the player is held up; straight on while it is being searched for or when there
// is none. A player held up also steps sideways for a moment, to one side and then the
// other, further each time, as a person would.
void steerWalk(const Actor& player, float tx, float ty, uint32_t now) {
    if (driver->walkWay.needsAsking(currentWorld, tx, ty)) askWalkPath(player, tx, ty);
    const float distance = std::hypot(tx - player.x, ty - player.y);
    if (distance < driver->walkBest - 0.25f) {
        driver->walkBest = distance;
        driver->walkProgressTick = now;
    } else if (now - driver->walkProgressTick > 1000 && now >= driver->detourUntil) {
        ++driver->detours;
        // Longer each time, to alternate sides: the search along a long obstacle widens
        // both ways until one end is found.
        driver->detourUntil = now + 700 * static_cast<uint32_t>(std::min(driver->detours, 8));
        driver->walkProgressTick = driver->detourUntil;
        driver->walkBest = 1e30f;
        askWalkPath(player, tx, ty);
    }
    float wx = tx, wy = ty;
    driver->walkWay.nextPoint(currentWorld, player.x, player.y, tx, ty, wx, wy);
    const float sx = wx - player.x, sy = wy - player.y;
    if (now < driver->detourUntil) {
        const float side = driver->detours % 2 ? 1.0f : -1.0f;
        holdWalkKeys(walkKeysToward(-sy * side + sx * 0.3f, sx * side + sy * 0.3f));
    } else {
        holdWalkKeys(walkKeysToward(sx, sy));
    }
}

// walk-to: the walk keys steer the player to the point or actor until it is within reach.
Turn runWalkTo(View& view, const Command& command, std::string& reason) {
    const uint32_t now = platform::tickCount();
    if (driver->phase == 0) beginWalk(now);
    if (driver->phase == 2) return settled(view, command);
    const Actor* player = playerActor();
    Actor* target = command.target == Command::Target::Actor ? actorNamed(command.text, command.index) : nullptr;
    if (!player || (command.target == Command::Target::Actor && !target)) {
        holdWalkKeys(0);
        reason = !player ? "there is no player" : "no actor \"" + command.text + "\" in the world";
        return Turn::Waiting;
    }
    const float tx = target ? target->x : command.x, ty = target ? target->y : command.y;
    const float distance = std::hypot(tx - player->x, ty - player->y);
    if (distance <= command.within) {
        holdWalkKeys(0);
        dropWalkPath();
        return awaitAnswer(view, 2);
    }
    steerWalk(*player, tx, ty, now);
    reason = playerAwayFrom(*player, distance, tx, ty) + whatDrivesThePlayer(view, *player);
    return Turn::Waiting;
}

// tap: a key's press and release.
Turn runTap(View& view, const Command& command, std::string&) {
    if (driver->phase != 0) return settled(view, command);
    takeKeys(view, command);
    noteWalkStart();
    // Both in one pump: the window's events of this frame hold the press and its release.
    if (driver->heldKey != 0) platform::pushKeyEvent(driver->heldKey, true);
    platform::pushKeyEvent(driver->key, true);
    platform::pushKeyEvent(driver->key, false);
    if (driver->heldKey != 0) platform::pushKeyEvent(driver->heldKey, false);
    return awaitAnswer(view, 1);
}

// point: the mouse moves over the target and stays.
Turn runPoint(View& view, const Command& command, std::string& reason) {
    if (driver->phase != 0) return settled(view, command);
    reason = findClickPoint(view, command, driver->clickX, driver->clickY);
    if (!reason.empty()) return Turn::Waiting;
    platform::pushMouseMove(driver->clickX, driver->clickY);
    return awaitAnswer(view, 1);
}

// click-again: the button goes down where the mouse stands and up three frames later, three
// frames before the next click, as a person clicks again and again on one spot; the mouse
// does not move, whatever is drawn there now.
Turn runClickAgain(View& view, const Command& command, std::string&) {
    constexpr uint64_t kFramesEach = 3;
    if (driver->phase == 0) {
        holdWalkKeys(0);
        noteWalkStart();
        driver->clicksLeft = command.steps;
        driver->phase = 1;
    }
    if (driver->phase != 1 && view.guiPassCount() < driver->settleFrom + kFramesEach) {
        if (outOfTime(driver->settleTick, driver->settleWall, command.timeout))
            fail(view, "no frame was drawn after the input");
        return Turn::Again;
    }
    if (driver->phase == 3) {
        if (--driver->clicksLeft == 0) return Turn::Done;
        driver->phase = 1;
    }
    const bool down = driver->phase == 1;
    platform::pushMouseButton(1, down, view.mouseX, view.mouseY);
    return awaitAnswer(view, down ? 2 : 3);
}

// move-by: the mouse moves that many pixels from where it stands (a spot off a target's
// middle, for click-again).
Turn runMoveBy(View& view, const Command& command, std::string&) {
    if (driver->phase != 0) return settled(view, command);
    driver->clickX = view.mouseX + static_cast<int>(command.x);
    driver->clickY = view.mouseY + static_cast<int>(command.y);
    platform::pushMouseMove(driver->clickX, driver->clickY);
    return awaitAnswer(view, 1);
}

// press and release: the mouse moves to the target, then the left button goes down or up.
Turn runPressOrRelease(View& view, const Command& command, std::string& reason) {
    const bool press = command.kind == Command::Kind::Press;
    if (driver->phase == 0) {
        reason = findClickPoint(view, command, driver->clickX, driver->clickY);
        if (!reason.empty()) return Turn::Waiting;
        if (press) {
            holdWalkKeys(0);
            noteWalkStart();
        }
        platform::pushMouseMove(driver->clickX, driver->clickY);
        driver->phase = 1;
        return Turn::Again;
    }
    if (driver->phase == 1) {
        platform::pushMouseButton(1, press, driver->clickX, driver->clickY);
        return awaitAnswer(view, 2);
    }
    return settled(view, command);
}

// press-walk: the left button held on a ground point until the player is within reach.
Turn runPressWalk(View& view, const Command& command, std::string& reason) {
    if (driver->phase == 3) return settled(view, command);
    const Actor* player = playerActor();
    if (!player) {
        reason = "there is no player";
        return Turn::Waiting;
    }
    const float distance = std::hypot(command.x - player->x, command.y - player->y);
    if (driver->phase == 2 && distance <= command.within) {
        platform::pushMouseButton(1, false, driver->clickX, driver->clickY);
        return awaitAnswer(view, 3);
    }
    // The mouse stays on the ground point while the camera follows the player.
    reason = findClickPoint(view, command, driver->clickX, driver->clickY);
    if (!reason.empty()) return Turn::Waiting;
    if (driver->phase == 0) {
        holdWalkKeys(0);
        noteWalkStart();
    }
    platform::pushMouseMove(driver->clickX, driver->clickY);
    if (driver->phase == 0) {
        driver->phase = 1;
        return Turn::Again;
    }
    if (driver->phase == 1) {
        platform::pushMouseButton(1, true, driver->clickX, driver->clickY);
        driver->phase = 2;
    }
    reason = playerAwayFrom(*player, distance, command.x, command.y);
    return Turn::Waiting;
}

// wheel: the notches one a pump, as a hand turns the wheel.
Turn runWheel(View& view, const Command& command, std::string&) {
    if (driver->phase == 0) {
        driver->wheelLeft = std::abs(command.steps);
        driver->phase = 1;
    }
    if (driver->phase != 1) return settled(view, command);
    if (driver->wheelLeft > 0) {
        platform::pushWheel(command.steps > 0 ? 1 : -1);
        --driver->wheelLeft;
        return Turn::Again;
    }
    return awaitAnswer(view, 2);
}

// expect-near: the player stands within reach of the point.
Turn runExpectNear(View&, const Command& command, std::string& reason) {
    const Actor* player = playerActor();
    if (!player) {
        reason = "there is no player";
        return Turn::Waiting;
    }
    const float distance = std::hypot(command.x - player->x, command.y - player->y);
    if (distance <= command.within) return Turn::Done;
    reason = playerAwayFrom(*player, distance, command.x, command.y);
    return Turn::Waiting;
}

// expect-still: the player stays where it stood at the start for the seconds given.
Turn runExpectStill(View& view, const Command& command, std::string&) {
    const double waited = secondsWaited();
    const Actor* player = playerActor();
    if (!player) fail(view, "there is no player");
    if (driver->phase == 0) {
        driver->stillX = player->x;
        driver->stillY = player->y;
        driver->phase = 1;
    }
    const float moved = std::hypot(player->x - driver->stillX, player->y - driver->stillY);
    if (moved > command.within) {
        char by[32];
        std::snprintf(by, sizeof by, "%.2f", static_cast<double>(moved));
        char after[32];
        std::snprintf(after, sizeof after, "%.2f", waited);
        fail(view, "the player moved from " + formatPoint(driver->stillX, driver->stillY) + " to " +
                       formatPoint(player->x, player->y) + " (" + by + ") after " + after + " s" +
                       whatDrivesThePlayer(view, *player));
    }
    return waited >= command.seconds ? Turn::Done : Turn::Again;
}

// expect-drawn and expect-not-drawn: whether the last drawn frame's GUI drew the picture.
Turn runExpectDrawn(View& view, const Command& command, std::string& reason) {
    const std::vector<std::string>& drawn = view.lastFrameImages();
    const bool found = std::find(drawn.begin(), drawn.end(), command.text) != drawn.end();
    if (found == (command.kind == Command::Kind::ExpectDrawn)) return Turn::Done;
    reason = found ? "the last drawn frame drew \"" + command.text + "\""
                   : "the last drawn frame did not draw \"" + command.text + "\"";
    return Turn::Waiting;
}

// expect-text and expect-no-text: whether the last drawn frame's GUI drew a text holding it.
Turn runExpectText(View& view, const Command& command, std::string& reason) {
    bool found = false;
    for (const guilayout::FrameItem& item : view.lastFrameDrawList())
        found = found || (item.command.kind == GuiDrawKind::Text && item.command.text.find(command.text) != std::string::npos);
    if (found == (command.kind == Command::Kind::ExpectText)) return Turn::Done;
    reason = found ? "the last drawn frame drew a text holding \"" + command.text + "\""
                   : "the last drawn frame drew no text holding \"" + command.text + "\"";
    return Turn::Waiting;
}

// expect-text-height: a text holding it drawn in the last frame with letters that high.
Turn runExpectTextHeight(View& view, const Command& command, std::string& reason) {
    std::string heights;
    for (const guilayout::FrameItem& item : view.lastFrameDrawList()) {
        const GuiDrawCommand& c = item.command;
        if (c.kind != GuiDrawKind::Text || c.text.find(command.text) == std::string::npos) continue;
        const int height = view.getLetterHeight(c.text, c.font);
        if (height >= command.pixels) return Turn::Done;
        heights += (heights.empty() ? "" : ", ") + std::to_string(height) + " px (font " + std::to_string(c.font) + ")";
    }
    reason = heights.empty() ? "the last drawn frame drew no text holding \"" + command.text + "\""
                             : "the texts holding \"" + command.text + "\" stand " + heights + ", less than " +
                                   std::to_string(command.pixels) + " px";
    return Turn::Waiting;
}

// key and hold: the key goes down, and up a pump later (hold: once its seconds are over).
Turn runKeyOrHold(View& view, const Command& command, std::string&) {
    if (driver->phase == 0) {
        takeKeys(view, command);
        noteWalkStart();
        if (driver->heldKey != 0) platform::pushKeyEvent(driver->heldKey, true);
        platform::pushKeyEvent(driver->key, true);
        driver->phase = 1;
        return Turn::Again;
    }
    if (driver->phase == 1) {
        if (command.kind == Command::Kind::Hold && secondsWaited() < command.seconds) return Turn::Again;
        platform::pushKeyEvent(driver->key, false);
        if (driver->heldKey != 0) platform::pushKeyEvent(driver->heldKey, false);
        return awaitAnswer(view, 2);
    }
    return settled(view, command);
}

// key-down / key-up: the key (and Shift before it, or after it going up) changes once and
// stays so.
Turn runKeyDownOrUp(View& view, const Command& command, std::string&) {
    if (driver->phase != 0) return settled(view, command);
    takeKeys(view, command);
    const bool down = command.kind == Command::Kind::KeyDown;
    if (down && driver->heldKey != 0) platform::pushKeyEvent(driver->heldKey, true);
    platform::pushKeyEvent(driver->key, down);
    if (!down && driver->heldKey != 0) platform::pushKeyEvent(driver->heldKey, false);
    return awaitAnswer(view, 1);
}

// type: the text as the window's text events.
Turn runType(View& view, const Command& command, std::string&) {
    if (driver->phase != 0) return settled(view, command);
    pushTextInPieces(command.text);
    return awaitAnswer(view, 1);
}

// wait-log: the text comes in the log after what the last wait-log found.
Turn runWaitLog(View&, const Command& command, std::string& reason) {
    const size_t at = driver->log.find(command.text, driver->logCursor);
    if (at != std::string::npos) {
        driver->logCursor = at + command.text.size();
        return Turn::Done;
    }
    reason = "\"" + command.text + "\" did not come in the log";
    return Turn::Waiting;
}

// expect: the condition holds on the player or the actor named.
Turn runExpect(View&, const Command& command, std::string& reason) {
    return conditionHolds(command.actor, command.text, reason) ? Turn::Done : Turn::Waiting;
}

// expect-moved: the player has left where it stood when the last input command began.
Turn runExpectMoved(View&, const Command&, std::string& reason) {
    const Actor* player = playerActor();
    if (!driver->walkStart) {
        reason = "no click, key or hold began with a player in the world";
        return Turn::Waiting;
    }
    if (player && std::hypot(player->x - driver->walkX, player->y - driver->walkY) > 0.5f) return Turn::Done;
    reason = "the player did not move from " + formatPoint(driver->walkX, driver->walkY);
    return Turn::Waiting;
}

// expect-file: a file lies at the path below the save folder.
Turn runExpectFile(View&, const Command& command, std::string& reason) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(getUserSavePath(command.text), ec)) return Turn::Done;
    reason = "no file \"" + command.text + "\" in the save folder";
    return Turn::Waiting;
}

// picture: the last presented frame, numbered, and the log so far, in the artefact folder.
Turn runPicture(View& view, const Command& command, std::string& reason) {
    ++driver->pictures;
    reason = savePicture(view, twoDigits(driver->pictures) + "_" + command.text + ".png");
    if (!reason.empty()) fail(view, reason);
    absorbLog();
    writeLogFile();
    return Turn::Done;
}

// mark: the wall's monotonic time, in the log the driver writes when the script ends (not
// here, so a mark adds no file write to the time it measures).
Turn runMark(View&, const Command& command, std::string&) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", platform::monotonicSeconds());
    absorbLog();
    driver->log += "mark " + command.text + " " + seconds + "\n";
    return Turn::Done;
}

// wait: the seconds of the game's time pass.
Turn runWait(View&, const Command& command, std::string&) {
    return secondsWaited() >= command.seconds ? Turn::Done : Turn::Again;
}

// quit: the window is asked to close, as its close button does.
Turn runQuit(View&, const Command&, std::string&) {
    if (driver->phase != 0) return Turn::Done;
    platform::pushQuit();
    driver->phase = 1;
    return Turn::Again;
}

// expect-error: an error box holding the text is open (stepAtPump watches the boxes).
Turn runExpectError(View&, const Command& command, std::string& reason) {
    if (driver->errorBoxExpected) return Turn::Done;
    reason = "no error box with \"" + command.text + "\"";
    return Turn::Waiting;
}

// expect-message: the text is among the messages on the screen.
Turn runExpectMessage(View& view, const Command& command, std::string& reason) {
    for (const View::TextMessage& message : view.textMessages)
        if (message.text == command.text) return Turn::Done;
    reason = "no message \"" + command.text + "\" on the screen";
    return Turn::Waiting;
}

// expect-centred: the actor is drawn within a tenth of the window of its middle.
Turn runExpectCentred(View& view, const Command& command, std::string& reason) {
    Actor* actor = actorNamed(command.text, 1);
    if (!actor) {
        reason = "no actor \"" + command.text + "\" in the world";
        return Turn::Waiting;
    }
    int x = 0, y = 0;
    actorToPixel(view, *actor, x, y);
    if (std::abs(2 * x - view.width()) <= view.width() / 5 && std::abs(2 * y - view.height()) <= view.height() / 5)
        return Turn::Done;
    reason = "\"" + command.text + "\" is drawn at " + std::to_string(x) + ", " + std::to_string(y);
    return Turn::Waiting;
}

// check-layout: the last drawn frame's commands against its presented pixels.
Turn runCheckLayout(View& view, const Command&, std::string& reason) {
    ScreenCapture capture = view.captureScreen();
    guilayout::Frame frame{view.width(), view.height(), view.lastFrameDrawList(), {}};
    if (capture.width == frame.width && capture.height == frame.height) frame.bgra = std::move(capture.pixels);
    frame.tooltipForControl = view.lastFrameTooltipControl(frame.tooltipControl);
    frame.tooltipClearOf = view.lastFrameTooltipClearOf();
    const std::vector<guilayout::Fault> faults =
        guilayout::checkFrame(frame, [&view](const GuiDrawCommand& c) { return view.measureTextForLayout(c); });
    if (faults.empty()) return Turn::Done;
    reason = std::to_string(faults.size()) + " layout faults:";
    for (const guilayout::Fault& fault : faults) reason += "\n  " + fault.describe();
    reason += "\n ";
    return Turn::Waiting;
}

// remember: what the player carries and where it stands, under the name.
Turn runRemember(View& view, const Command& command, std::string&) {
    const Actor* player = playerActor();
    if (!player) fail(view, "there is no player");
    driver->remembered[command.text] = carriedBy(*player);
    return Turn::Done;
}

// expect-remembered: the player carries what it carried then and stands where it stood.
Turn runExpectRemembered(View&, const Command& command, std::string& reason) {
    const Actor* player = playerActor();
    if (!player) {
        reason = "there is no player";
        return Turn::Waiting;
    }
    reason = carriedDifferences(driver->remembered[command.text], carriedBy(*player), command.within);
    return reason.empty() ? Turn::Done : Turn::Waiting;
}

// expect-shown: the last drawn frame has a clickable region with the label.
Turn runExpectShown(View& view, const Command& command, std::string& reason) {
    if (regionShown(view, command.text)) return Turn::Done;
    reason = "no region \"" + command.text + "\" in the last drawn frame" + shownLabels(view);
    return Turn::Waiting;
}

// expect-whole: that region lies wholly inside the window.
Turn runExpectWhole(View& view, const Command& command, std::string& reason) {
    if (regionWhole(view, command.text)) return Turn::Done;
    reason =
        "no region \"" + command.text + "\" wholly inside the window in the last drawn frame" + shownLabels(view);
    return Turn::Waiting;
}

// ---- the command table ----

// One command: the word its line starts with, whether it takes a trailing
// "timeout <seconds>" (the commands that wait for something), how its arguments are read
// and one pump's turn of it.
struct PlayCommand {
    const char* word;
    Command::Kind kind;
    bool waits;
    std::string (*parse)(Command& command, std::vector<Token>& args);
    Turn (*run)(View& view, const Command& command, std::string& reason);
};

constexpr PlayCommand kPlayCommands[] = {
    {"click", Command::Kind::Click, true, parseClickArguments, runClick},
    {"key", Command::Kind::Key, false, parseKeyArguments, runKeyOrHold},
    {"hold", Command::Kind::Hold, false, parseKeyArguments, runKeyOrHold},
    {"type", Command::Kind::Type, false, parseOneText, runType},
    {"wait-log", Command::Kind::WaitLog, true, parseOneText, runWaitLog},
    {"expect", Command::Kind::Expect, true, parseExpectArguments, runExpect},
    {"expect-moved", Command::Kind::ExpectMoved, true, parseNoArguments, runExpectMoved},
    {"expect-file", Command::Kind::ExpectFile, true, parseExpectFileArguments, runExpectFile},
    {"expect-shown", Command::Kind::ExpectShown, true, parseOneText, runExpectShown},
    {"expect-centred", Command::Kind::ExpectCentred, true, parseOneText, runExpectCentred},
    {"walk-to", Command::Kind::WalkTo, true, parseWalkToArguments, runWalkTo},
    {"expect-message", Command::Kind::ExpectMessage, true, parseOneText, runExpectMessage},
    {"expect-error", Command::Kind::ExpectError, true, parseOneText, runExpectError},
    {"picture", Command::Kind::Picture, false, parsePictureArguments, runPicture},
    {"mark", Command::Kind::Mark, false, parseRememberedName, runMark},
    {"wait", Command::Kind::Wait, false, parseWaitArguments, runWait},
    {"quit", Command::Kind::Quit, false, parseNoArguments, runQuit},
    {"tap", Command::Kind::Tap, false, parseKeyArguments, runTap},
    {"key-down", Command::Kind::KeyDown, false, parseKeyArguments, runKeyDownOrUp},
    {"key-up", Command::Kind::KeyUp, false, parseKeyArguments, runKeyDownOrUp},
    {"click-again", Command::Kind::ClickAgain, false, parseClickAgainArguments, runClickAgain},
    {"move-by", Command::Kind::MoveBy, false, parseMoveByArguments, runMoveBy},
    {"press", Command::Kind::Press, true, parseClickTarget, runPressOrRelease},
    {"release", Command::Kind::Release, true, parseClickTarget, runPressOrRelease},
    {"press-walk", Command::Kind::PressWalk, true, parseNearPoint, runPressWalk},
    {"wheel", Command::Kind::Wheel, false, parseWheelArguments, runWheel},
    {"expect-near", Command::Kind::ExpectNear, true, parseNearPoint, runExpectNear},
    {"expect-still", Command::Kind::ExpectStill, false, parseExpectStillArguments, runExpectStill},
    {"expect-drawn", Command::Kind::ExpectDrawn, true, parseOneText, runExpectDrawn},
    {"expect-not-drawn", Command::Kind::ExpectNotDrawn, true, parseOneText, runExpectDrawn},
    {"expect-text", Command::Kind::ExpectText, true, parseOneText, runExpectText},
    {"expect-no-text", Command::Kind::ExpectNoText, true, parseOneText, runExpectText},
    {"expect-text-height", Command::Kind::ExpectTextHeight, true, parseTextHeightArguments, runExpectTextHeight},
    {"check-layout", Command::Kind::CheckLayout, true, parseNoArguments, runCheckLayout},
    {"remember", Command::Kind::Remember, false, parseRememberedName, runRemember},
    {"expect-remembered", Command::Kind::ExpectRemembered, true, parseRememberedName, runExpectRemembered},
    {"expect-whole", Command::Kind::ExpectWhole, true, parseOneText, runExpectWhole},
    {"point", Command::Kind::Point, true, parseClickTarget, runPoint},
};

const PlayCommand* playCommandNamed(const std::string& word) {
    for (const PlayCommand& command : kPlayCommands)
        if (word == command.word) return &command;
    return nullptr;
}

const PlayCommand* playCommandOf(Command::Kind kind) {
    for (const PlayCommand& command : kPlayCommands)
        if (command.kind == kind) return &command;
    return nullptr;
}

// Parses one line's tokens after the command word into `command`; the reason on failure.
std::string parseArguments(Command& command, const PlayCommand& entry, std::vector<Token> args) {
    // A trailing "timeout <seconds>" on the commands that wait.
    if (args.size() >= 2 && !args[args.size() - 2].quoted && args[args.size() - 2].text == "timeout") {
        if (!entry.waits) return "this command does not wait";
        double seconds = 0.0;
        if (!parseNumber(args.back().text, seconds) || seconds <= 0.0 || seconds > kLongestWait)
            return "the timeout is not a number of seconds from 0 to 600";
        command.timeout = seconds;
        args.resize(args.size() - 2);
    }
    return entry.parse(command, args);
}

// One pump's work on the current command: Again keeps it for the next pump (its input
// must be taken first, or it waits), Done moves on. Timeouts fail here.
Turn runCommand(View& view, const Command& command) {
    std::string reason;
    const PlayCommand* entry = playCommandOf(command.kind);
    const Turn turn = entry ? entry->run(view, command, reason) : Turn::Waiting;
    if (turn != Turn::Waiting) return turn;
    if (outOfTime(driver->commandStart, driver->commandWallStart, command.timeout)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", command.timeout);
        fail(view, reason + " within " + limit + " s");
    }
    return Turn::Again;
}
void start(View& view) {
    const char* scriptPath = std::getenv("TALLOWFEN_PLAY_SCRIPT");
    const std::string path = scriptPath ? scriptPath : "";
    const char* artefacts = std::getenv("TALLOWFEN_PLAY_ARTEFACTS");
    driver = new Driver;
    if (artefacts && *artefacts) {
        driver->folder = artefacts;
    } else {
        const std::filesystem::path p(path);
        driver->folder = (p.parent_path() / (p.stem().string() + "-artefacts")).string();
    }
    platform::createFolders(driver->folder);
    getGameLog().setFlushObserver(onLogFlush);
    absorbLog();
    view.setRecordingClickRegions(true);
    driver->clock.start(platform::tickCount());
    driver->commandStart = platform::tickCount();
    driver->commandWallStart = platform::monotonicSeconds();

    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(path, kMaxScriptBytes, bytes) != platform::WholeFileRead::Read) {
        driver->script.errorLine = 0;
        fail(view, "the script \"" + path + "\" could not be read");
    }
    driver->script = parseScript(std::string(bytes.begin(), bytes.end()));
    if (driver->script.errorLine != 0) {
        driver->script.commands.clear();
        fail(view, driver->script.error);
    }
}

} // namespace

Script parseScript(const std::string& text) {
    Script script;
    std::vector<std::string> remembered;  // the names remembered so far
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(start, end - start), kBlanks);
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::vector<Token> tokens;
        std::string reason;
        Command command;
        command.line = lineNumber;
        command.source = line;
        if (!tokenize(line, tokens)) {
            reason = "a quote is left open";
        } else if (tokens[0].quoted) {
            reason = "a line starts with its command";
        } else {
            const PlayCommand* entry = playCommandNamed(tokens[0].text);
            if (entry) {
                command.kind = entry->kind;
                reason = parseArguments(command, *entry, std::vector<Token>(tokens.begin() + 1, tokens.end()));
            } else {
                reason = "unknown command \"" + tokens[0].text + "\"";
            }
        }
        if (reason.empty() && command.kind == Command::Kind::Remember) remembered.push_back(command.text);
        if (reason.empty() && command.kind == Command::Kind::ExpectRemembered &&
            std::find(remembered.begin(), remembered.end(), command.text) == remembered.end())
            reason = "nothing is remembered as \"" + command.text + "\" on an earlier line";
        if (!reason.empty()) {
            script.errorLine = lineNumber;
            script.error = reason;
            script.commands.clear();
            return script;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

int keyCodeOf(const std::string& key) {
    if (key.empty()) return 0;
    const std::string wanted = toLowerCase(key);
    const int binding = bindingIndexOf(key);
    if (binding >= 0) return getOptions().keyBindings[static_cast<size_t>(binding)];
    if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
        return toLowerCase(key)[0] - 'a' + 'A';
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key[0];
    double number = 0.0;
    if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
        char* end = nullptr;
        const long value = std::strtol(key.c_str() + 2, &end, 16);
        return end && *end == '\0' && value > 0 && value < 256 ? static_cast<int>(value) : 0;
    }
    if (parseNumber(key, number)) return number >= 1 && number < 256 && number == std::floor(number) ? static_cast<int>(number) : 0;
    for (int code = 1; code < 256; ++code)
        if (toLowerCase(getKeyName(code)) == wanted) return code;
    return 0;
}

void WalkWay::ask(World& world, float fromX, float fromY, float toX, float toY, b2Fixture* requester) {
    drop(&world);
    world_ = &world;
    toX_ = toX;
    toY_ = toY;
    asked_ = true;
    trimmed_ = false;
    world.pathFinder.requestPath(&points_, fromX, fromY, toX, toY, &status_, requester);
}

void WalkWay::drop(World* current) {
    // A way asked in another world went with that world's finder.
    if (asked_ && status_ == 1 && current && world_ == current) current->pathFinder.cancelRequest(&points_);
    asked_ = false;
    status_ = 0;
    points_.clear();
    world_ = nullptr;
}

bool WalkWay::answered(const World* current) const {
    return asked_ && status_ != 1 && current && world_ == current;
}

bool WalkWay::needsAsking(const World* current, float toX, float toY) const {
    if (!asked_ || !current || world_ != current) return true;
    return answered(current) && std::hypot(toX - toX_, toY - toY_) > 3.0f;
}

void WalkWay::nextPoint(const World* current, float x, float y, float toX, float toY, float& outX, float& outY) {
    outX = toX;
    outY = toY;
    if (!answered(current)) return;
    // The answer's first point is where the player stood when it asked, and it ends where
    // the target stood (a found way twice, its end node and the asked point; a search that
    // found nothing answers with just the two ends): the player has moved on from the one,
    // and the walk ends at the target where it is now.
    if (!trimmed_) {
        trimmed_ = true;
        if (!points_.empty()) points_.erase(points_.begin());
        while (!points_.empty() && static_cast<float>(points_.back().x) == toX_ &&
               static_cast<float>(points_.back().y) == toY_)
            points_.pop_back();
    }
    while (!points_.empty() &&
           std::hypot(static_cast<float>(points_.front().x) - x, static_cast<float>(points_.front().y) - y) < 1.0f)
        points_.erase(points_.begin());
    if (points_.empty()) return;
    outX = static_cast<float>(points_.front().x);
    outY = static_cast<float>(points_.front().y);
}

void PlayClock::start(uint32_t tick) {
    startTick_ = tick;
    frames_ = 0;
    platform::holdTickCountForTests(tick);
}

void PlayClock::step() {
    ++frames_;
    platform::holdTickCountForTests(now());
}

uint32_t PlayClock::now() const {
    return startTick_ + static_cast<uint32_t>(frames_ * 1000u / kFramesPerSecond);
}

bool PlayClock::timedOut(double gameSeconds, double wallSeconds, double timeout) {
    return gameSeconds >= timeout && wallSeconds >= timeout;
}

bool isOn() {
    static const bool on = [] {
        const char* path = std::getenv("TALLOWFEN_PLAY_SCRIPT");
        return path != nullptr && *path != '\0';
    }();
    return on;
}

void stepAtPump(View& view) {
    if (!driver) start(view);
    // One frame of the game's time at every pump; the loop's frame after it reads it.
    driver->clock.step();
    absorbLog();
    if (driver->finished) return;
    // An error reported since the last look fails the command being run.
    const size_t hit = driver->log.find(kLoggedError, driver->errorScanFrom);
    if (hit != std::string::npos) {
        const size_t lineEnd = driver->log.find('\n', hit);
        fail(view, "the log reports an error: " +
                       driver->log.substr(hit, lineEnd == std::string::npos ? std::string::npos : lineEnd - hit));
    }
    const size_t keep = std::char_traits<char>::length(kLoggedError) - 1;
    driver->errorScanFrom = driver->log.size() > keep ? driver->log.size() - keep : 0;
    // An error box fails once it has been drawn, so the picture shows it; its text is the
    // log's last line (the box logs it as it opens).
    if (view.errorBoxOpen) {
        if (!driver->errorBoxSeen) {
            driver->errorBoxSeen = true;
            driver->errorBoxPasses = view.guiPassCount();
            const size_t end = driver->log.find_last_not_of('\n');
            const size_t start = end == std::string::npos ? 0 : driver->log.rfind('\n', end);
            driver->errorBoxText =
                end == std::string::npos ? "" : driver->log.substr(start == std::string::npos ? 0 : start + 1,
                                                                   end - (start == std::string::npos ? 0 : start + 1) + 1);
        }
        // The box may open inside the command that caused it (a click waits for its frames):
        // an expect-error on this line or the next awaits it.
        for (size_t at = driver->pc; at < driver->pc + 2 && at < driver->script.commands.size(); ++at) {
            const Command& next = driver->script.commands[at];
            if (next.kind == Command::Kind::ExpectError && driver->errorBoxText.find(next.text) != std::string::npos)
                driver->errorBoxExpected = true;
        }
        if (!driver->errorBoxExpected) {
            if (view.guiPassCount() > driver->errorBoxPasses)
                fail(view, "an error box is shown: " + driver->errorBoxText);
            return;
        }
    } else {
        driver->errorBoxSeen = false;
        driver->errorBoxExpected = false;
    }

    // Commands that finish without input (checks, pictures) let the next one start in the
    // same turn; a command that injected input waits for the next pump.
    for (int guard = 0; guard < 64 && driver->pc < driver->script.commands.size(); ++guard) {
        if (runCommand(view, driver->script.commands[driver->pc]) == Turn::Again) return;
        ++driver->pc;
        driver->phase = 0;
        driver->commandStart = platform::tickCount();
        driver->commandWallStart = platform::monotonicSeconds();
    }
    if (driver->pc >= driver->script.commands.size()) {
        driver->finished = true;
        view.setRecordingClickRegions(false);
        writeLogFile();
    }
}

} // namespace playdriver
