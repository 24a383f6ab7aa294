#pragma once
// Runs the real program under the play driver, as a new player would meet it: a copy of
// the built game folder (or a given command line), a fresh HOME with its XDG folders, windowed 1280 x 720 (or no
// options file at all), no audio
// device, the online services off. The artefacts (pictures, the driver's log, stderr) stay
// in build/test-artefacts/play/<name>/ after the run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace playtest {

struct PlayResult {
    bool exited = false;      // ended by itself in time (not killed, not by a signal)
    int exitCode = -1;
    std::string errors;       // what the program wrote on stderr
    std::string artefacts;    // the artefact folder
    std::string log;          // the program's own log file, as it ended
};

struct PlayRun {
    std::string script;                  // the play script (absolute)
    std::string name;                    // the artefact folder's name
    // Runs on the copied game folder before the start (remove a map, ...); only without a
    // command.
    std::function<void(const std::string& gameFolder)> prepareGame;
    // Runs on the fresh HOME (its Documents and .config folders made, the options written)
    // before the start: what an earlier run left there.
    std::function<void(const std::string& home)> prepareHome;
    // The command line; empty: the copied program itself.
    std::vector<std::string> command;
    // Where it starts; empty: a fresh folder of its own.
    std::string workingFolder;
    // Off: no options file, as on a new user's very first start (full screen at the
    // desktop's size, the first-run questions, the update check as the game sets it).
    bool optionsFile = true;
    // On (with the options file): the store holds only the window's settings, without the
    // answers of the first-run questions, so they are asked as on a first start; the online
    // services stay off all the same (no web server is named).
    bool firstStart = false;
    // Runs after the program ended, on the copied game folder (empty with a command) and
    // the temporary HOME, before both are removed.
    std::function<void(const std::string& gameFolder, const std::string& home)> afterRun;
    int secondsAllowed = 240;
    // The data folder (XDG_DATA_HOME) inside the fresh HOME.
    std::string dataFolder = ".local/share";
};

// The folder build/test-artefacts/play/<name> (emptied first).
std::string artefactFolder(const std::string& name);
PlayResult runPlay(const PlayRun& run);

// A picture the driver wrote: its size and whether all its pixels are one colour.
struct PictureFacts {
    bool read = false;
    int width = 0, height = 0;
    bool uniform = true;
    std::vector<uint8_t> bgra;
};
PictureFacts readPicture(const std::string& path);

} // namespace playtest
