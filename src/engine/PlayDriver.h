#pragma once
// The play driver: plays the real program from a script, as a player would, for the
// end-to-end play tests. Off unless the environment variable TALLOWFEN_PLAY_SCRIPT names a
// script; then it takes a turn at every View::pumpMessages (so also inside modal loops),
// injects its input through the window layer's queue (platform::pushKeyEvent and friends)
// and checks what it is told to check. Everything above the queue runs as in play.
//
// A script has one command a line; blank lines and lines starting with '#' are skipped.
// Texts stand in double quotes.
//   click "<label>" [<n>]          the n-th (from 1) clickable region of the last drawn
//                                  frame with that label (exact, else containing it)
//   click actor "<name>" [<n>]     the n-th actor with that display name, through the camera
//   click ground <x> <y>           the ground point at world coordinates x, y
//   click ... until "<condition>" [on "<actor>"]
//   click ... until-shown "<label>"
//                                  clicks again, half a second after the last click was
//                                  taken, until the condition holds (an attack, one blow a
//                                  click) or a region with the label is drawn (a talk opens);
//                                  an actor off the screen is followed by the walk keys
//   walk-to <x> <y> [within <r>]   walks by the walk keys toward the point along the way the
//   walk-to actor "<name>" [<n>] [within <r>]
//                                  map's path graph gives, steering as it goes, until the
//                                  player is within r (default 1.5)
//   key <key>                      a press and release: a binding name ("keybindWalkUp" or
//                                  "WalkUp"), a key name as the key page shows it ("ESC"),
//                                  a letter or digit, or a virtual-key number; "Shift+<key>"
//                                  holds Shift down around the key (also for tap and hold)
//   key <key> with <held>          the same while another key is held: the held key goes
//                                  down before it and up after it ("key F6 with SHIFT")
//   tap <key>                      a press and its release inside one frame (a quick tap)
//   key-down <key>                 the key goes down and stays down for the lines after it
//                                  (a picture of what shows while a key is held); "Shift+"
//                                  puts Shift down first
//   key-up <key>                   the key held by key-down goes up ("Shift+": Shift last)
//   move-by <dx> <dy>              the mouse moves that many pixels (each within 1000) from
//                                  where it stands, pressing no button (a spot off a target's
//                                  middle; after press, a drag)
//   click-again [<n>]              n clicks (default 1) where the mouse stands, as a person
//                                  clicks again and again on one spot: the button down, up
//                                  three frames later, the next three frames after that;
//                                  the mouse does not move, whatever is drawn there now
//   press <target>                 the left button goes down over a click target (a label,
//                                  actor "<name>" [<n>] or ground <x> <y>) and stays down
//   release <target>               the mouse moves over the target and the button goes up
//   point <target>                 the mouse moves over the target and stays there, no
//                                  button pressed (a tooltip shows)
//   press-walk <x> <y> [within <r>]
//                                  the left button held down over the ground point, the
//                                  mouse kept on it as the camera moves, until the player
//                                  stands within r of it (default 1); then released
//   wheel <steps>                  mouse wheel notches (positive: away from the player)
//   hold <key> <seconds>           the key held down that long
//   type "<text>"                  typed text
//   wait-log "<text>"              waits for the text in the log after the last match
//   expect "<condition>" [on "<actor>"]
//                                  waits until the condition text holds on the actor (the
//                                  player without "on"); only conditions are evaluated
//   expect-moved                   waits until the player stands away from where it stood
//                                  when the last click, key or hold began
//   expect-file "<path>"           waits for a file under the player's save folder
//   expect-shown "<label>"         waits until the last drawn frame has a clickable region
//                                  with that label (a screen is up)
//   expect-whole "<label>"         the same, and the region lies wholly inside the window
//                                  (a list scrolled until an entry is all on the screen)
//   expect-message "<text>"        waits until the message appears among the screen's text
//                                  messages ("Game saved!")
//   expect-error "<text>"         waits until an error box is up whose text (its log line)
//                                  holds the text; that box, opened on this line or the
//                                  one before (the click that caused it), then fails
//                                  nothing, and the script closes it (click "OK")
//   expect-centred "<actor>"       waits until the actor is drawn in the middle fifth of the
//                                  window both ways (the camera follows it)
//   expect-near <x> <y> [within <r>]
//                                  waits until the player stands within r (default 1) of
//                                  the point
//   expect-still <seconds> [within <d>]
//                                  the player stays within d (default 0.05) of where it stood
//                                  when the command began, for that long; fails at once when
//                                  it leaves
//   expect-drawn "<picture>"       waits until the last drawn frame's GUI drew the picture
//                                  (its content path, "gui/minimap.png")
//   expect-not-drawn "<picture>"   waits until it did not
//   expect-text "<text>"           waits until the last drawn frame's GUI drew a text that
//                                  holds the text (a line that says something, no region)
//   expect-no-text "<text>"        waits until it drew none that holds it
//   expect-text-height "<text>" <pixels>
//                                  waits until the last drawn frame's GUI drew a text that
//                                  holds the text with letters at least that many pixels
//                                  high (its tallest letter above the baseline, in the font
//                                  it is drawn with); failing, it names the heights drawn
//   check-layout                   waits until the last drawn frame passes the layout check
//                                  (graphics/GuiLayoutCheck.h: no text outside the window,
//                                  past its panel, cut, covered, over another text, crossed
//                                  by a line, rule or border or of too little contrast);
//                                  failing, it names every offending text
//   remember <name>                notes under the name where the player stands, its coins
//                                  and the bag's whole contents (every slot that holds
//                                  something: the item, count, charge, value, wielded,
//                                  kept and quick-slot link)
//   expect-remembered <name> [within <d>]
//                                  waits until the player stands within d (default 0.1) of
//                                  the point noted under the name and its coins and bag
//                                  equal those noted; failing, it names every difference.
//                                  The name must be remembered on an earlier line
//   picture <name>                 the last presented frame as NN_<name>.png
//   mark <name>                    notes "mark <name> <seconds>" in the driver's log, the
//                                  seconds on the system's monotonic clock (the start
//                                  benchmark reads them to time the start to a frame)
//   wait <seconds>                 lets the game run that long (a fade settles)
//   quit                           the quit message, as closing the window
// Every waiting command (clicks wait for their target) ends with a failure after 20 s, or
// after `timeout <seconds>` given at the end of its line. A command that injects input ends
// once two frames have been drawn after its last event, so the next one sees their result.
//
// The game's time while a script plays is the play clock's (PlayClock): the tick count is
// held and moves on by one frame, a thirtieth of a second, at every pump. The world, its
// bots, the fades and the script's own seconds (wait, hold, expect-still, the pace of
// repeated clicks and of walks) run by frames, so a script plays the same on a loaded
// machine as on an idle one, where it only takes longer. A timeout fails a command once it
// has passed on the play clock and on the wall clock both: the loopback server and the
// game's worker threads keep the wall's time.
//
// Artefacts go to the folder TALLOWFEN_PLAY_ARTEFACTS names (default: beside the script,
// "<script name>-artefacts"): the pictures and "log.txt", the log as the driver saw it. A
// failure writes "fail_NN.png" and the log, prints "Play test failed at line N: <command>:
// <reason>" on stderr and ends the program with exit code 3. An error box (unless
// expect-error awaits it) or a log line "Info Handler: ERROR" fails the command being run.
// The driver reads only its script and writes only into its artefact folder. Give both paths absolute: the program makes its
// own folder the working folder at start.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "world/PathFinder.h"

class View;
class World;
class b2Fixture;

namespace playdriver {

struct Command {
    enum class Kind {
        Click, Key, Hold, Type, WaitLog, Expect, ExpectMoved, ExpectFile, ExpectShown, ExpectMessage, ExpectCentred, WalkTo,
        Picture, Mark, Wait, Quit, Tap, Press, Release, PressWalk, Wheel, ExpectNear, ExpectStill, ExpectDrawn,
        ExpectNotDrawn, CheckLayout, Remember, ExpectRemembered, ExpectWhole, ExpectError, Point, KeyDown, KeyUp,
        ExpectText, ExpectNoText, ExpectTextHeight, ClickAgain, MoveBy
    };
    enum class Target { Label, Actor, Ground };
    Kind kind = Kind::Quit;
    int line = 0;            // in the script, from 1
    std::string source;      // the line as written, without surrounding blanks
    Target target = Target::Label;
    std::string text;        // label, actor name, key, typed text, log text, condition, path, picture or
                             // remembered name
    std::string actor;       // expect ... on "<actor>", click ... until ... on "<actor>"
    std::string held;        // key ... with <held>, Shift+<key>: the key held around it
    std::string until;       // click ... until "<condition>"
    std::string untilShown;  // click ... until-shown "<label>"
    int index = 1;           // among equal labels or names, from 1
    float x = 0.0f, y = 0.0f;  // click ground, walk-to, press-walk, expect-near; move-by: pixels
    float within = 1.5f;     // walk-to, press-walk, expect-near, expect-still, expect-remembered
    double seconds = 0.0;    // hold, wait, expect-still
    int steps = 0;           // wheel; click-again: the clicks
    int pixels = 0;          // expect-text-height
    double timeout = 20.0;   // seconds
};

struct Script {
    std::vector<Command> commands;
    int errorLine = 0;       // 0: the script parsed
    std::string error;
};

// Parses a whole script; the first bad line stops it with its line number and reason.
Script parseScript(const std::string& text);

// The virtual-key code a key text names (binding names through the current options); 0
// when it names none.
int keyCodeOf(const std::string& key);

// walk-to's way through the world's path graph: asked of the world's path finder as a bot
// asks it, followed point by point. The finder writes into the way while it searches, so a
// way stays where it is (no copies) until it is dropped.
class WalkWay {
public:
    WalkWay() = default;
    WalkWay(const WalkWay&) = delete;
    WalkWay& operator=(const WalkWay&) = delete;

    // Asks for a way from the point to the target; an earlier question is dropped first.
    void ask(World& world, float fromX, float fromY, float toX, float toY, b2Fixture* requester);
    // Forgets the way; a search still running in the current world is cancelled.
    void drop(World* current);
    // Whether the finder has answered the last question asked in this world, with a way or
    // without one.
    bool answered(const World* current) const;
    // Whether to ask: nothing asked in this world yet, or the answer is for a target that
    // lies more than 3 units from this one.
    bool needsAsking(const World* current, float toX, float toY) const;
    // The point to steer for from (x, y): the next point of the answered way between its
    // ends that lies a unit or more away (nearer ones are passed), else the target itself.
    // The way's ends are where the player and the target stood when it was asked: the
    // player is never sent back to the one, and finishes at the target where it stands now.
    void nextPoint(const World* current, float x, float y, float toX, float toY, float& outX, float& outY);

private:
    std::vector<PathPoint> points_;
    int32_t status_ = 0;  // the finder's word: 1 searching, 0 a way found, 2 none (the straight line)
    bool asked_ = false;  // tells a found way (status 0) from nothing asked
    bool trimmed_ = false;  // the answer's ends are taken off
    const World* world_ = nullptr;
    float toX_ = 0.0f, toY_ = 0.0f;
};

// The game's time under the driver: the tick count (platform::tickCount, and the frame and
// world clocks that read it) held from the start and moved on one frame at every step.
class PlayClock {
public:
    static constexpr uint64_t kFramesPerSecond = 30;
    // Holds the tick count at `tick`.
    void start(uint32_t tick);
    // One frame on: the tick count is held at the start plus the frames' milliseconds
    // (1000 / 30 each, rounded down from the start, so 30 steps make a second exactly).
    void step();
    uint32_t now() const;
    // Whether a wait of `timeout` seconds has run out: past on the play clock and on the
    // wall clock both.
    static bool timedOut(double gameSeconds, double wallSeconds, double timeout);

private:
    uint32_t startTick_ = 0;
    uint64_t frames_ = 0;
};

// Whether TALLOWFEN_PLAY_SCRIPT was set when the program first asked (read once).
bool isOn();
// The driver's turn, from View::pumpMessages; starts the driver at its first call.
void stepAtPump(View& view);

} // namespace playdriver
