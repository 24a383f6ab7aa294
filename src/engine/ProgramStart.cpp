#include "engine/ProgramStart.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/FileHelpers.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "frontend/Updater.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ThreadPriority.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "singleplayer/SinglePlayer.h"

int32_t currentScriptConditionId = -1;
int32_t currentScriptActionId = -1;
int32_t currentUpdatedActorId = -1;

namespace {

bool devVersion = false;
bool restartRequested = false;
Updater* updater = nullptr;
std::string errorReportAddress;

ProgramStartHooks& hooks() {
    static ProgramStartHooks h;
    return h;
}

std::string programPath() {
    return hooks().programPath.empty() ? platform::programPath() : hooks().programPath;
}

void addToCrashReports(const std::string& path, const std::string& description) {
    if (hooks().addFileToCrashReports) hooks().addFileToCrashReports(path, description);
    else platform::addFileToCrashReports(path, description);
}

// The position after which the folder part of a program path ends: the last "/" (a "\" is
// an ordinary byte of a file name here); npos when there is none.
std::size_t folderSeparator(const std::string& path) {
    return path.find_last_of('/');
}

} // namespace

bool isDevVersion() { return devVersion; }
Updater* getUpdater() { return updater; }
std::string crashReportAddress() { return errorReportAddress; }

bool startProgramAfterRun(const std::string& program, const std::vector<std::string>& arguments, int inherited) {
    if (hooks().startProgram) return hooks().startProgram(program, arguments);
    return platform::startProgram(program, arguments, inherited);
}

void setDevVersionForTests(bool on) { devVersion = on; }
void setUpdaterForTests(Updater* testUpdater) { updater = testUpdater; }

void setProgramStartHooksForTests(ProgramStartHooks h) {
    hooks() = std::move(h);
}

std::string versionToString(float version) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", version);
    return text;
}

ProgramVersion readProgramVersion(const std::string& path) {
    ProgramVersion version;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return version;
    char line[kVersionLineLimit];
    if (readTrimmedLine(line, kVersionLineLimit, file)) {
        version.text = line;
        version.number = static_cast<float>(std::atof(line));
    }
    std::fclose(file);
    return version;
}

std::string logFileName(int year, int month, int day, int hour, int minute, int second) {
    return "log_" + std::to_string(year) + "_" + std::to_string(month) + "_" + std::to_string(day) + " " +
           std::to_string(hour) + "_" + std::to_string(minute) + "_" + std::to_string(second) + ".txt";
}

void restartGame() {
    getGameLog().writeText("Game engine: Restarting.\n");
    restartRequested = true;
    getOptions().save();
    if (theView) theView->destroyWindow();
}

int crashCallback() {
    GameLog& log = getGameLog();
    log.printf("****************************************************\n");
    log.printf("An unexpected error has occurred.\n");
    getProfiler().stackReport();
    if (currentScriptConditionId >= 0)
        log.printf("Error occurred while running script condition %d\n", currentScriptConditionId);
    if (currentScriptActionId >= 0) log.printf("Error occurred while running script action %d\n", currentScriptActionId);
    if (currentUpdatedActorId >= 0) log.printf("This bot was being updated %d\n", currentUpdatedActorId);
    if (const GameEngine* engine = theEngine) {
        log.printf("Frame count: %d\n", engine->frames);
        log.printf("Total time: %d\n", static_cast<int>(engine->totalTime));
    }
    log.flush();

    const std::string folder = getSaveSlotFolder(getOptions().currentSaveSlot);
    for (const std::string& name : listFolder(folder + "*.*")) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(folder + name, ec)) continue;
        addToCrashReports(folder + name, name);
    }
    return 1;
}

int runProgram(int argc, char** argv) {
    platform::noteCommandLine(argc, argv);
    devVersion = false;
    restartRequested = false;
    errorhooks::setDeveloperModeQuery(&isDevVersion);

    // The program's folder becomes the working folder.
    const std::string exe = programPath();
    const std::size_t separator = folderSeparator(exe);
    if (separator != std::string::npos && separator > 0) platform::setWorkingFolder(exe.substr(0, separator + 1));

    // The program's version.
    const ProgramVersion version = readProgramVersion("data/version.txt");
    getModConfig().programVersion = version.number;

    // What the crash hook is told.
    platform::CrashHookSettings crash;
    crash.appName = "Tallowfen";
    crash.appVersion = version.text;
    crash.subject = "Tallowfen " + version.text + " Error Report";
    crash.restartAfterCrash = true;
    crash.restartArgument = "/restart";
    const std::string webBase = platform::webServerBase(platform::workingFolder());
    errorReportAddress = platform::onlineAddress(webBase, "tallowfen_data/error2/");

    // A path that is too long: nothing else has been done yet.
    if (exe.size() > kMaxProgramPathLength) {
        platform::showMessageBox("Error",
                                 "Tallowfen is installed into a directory that is too long. Please install into a "
                                 "different directory.");
        return 1;
    }

    // The crash hook and its callback.
    std::string error;
    const bool installed = hooks().installCrashHook ? hooks().installCrashHook(crash, error)
                                                    : platform::installCrashHook(crash, error);
    if (!installed) {
        std::printf("%s\n", error.c_str());
        std::fflush(stdout);
        return 1;
    }
    platform::setCrashCallback([] { crashCallback(); });

    // A little more priority; a refusal is ignored.
    platform::raiseProcessPriority();

    // Build line and log file name.
    GameLog& log = getGameLog();
    log.writeText("Engine compile date: " __DATE__ " time: " __TIME__ "\n");
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    const std::string logName = logFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                            local.tm_min, local.tm_sec);
    log.writeText("Log file: ").writeText(logName).writeText("\n");

    // The log file: in the documents folder, else beside the program.
    if (const auto documents = platform::documentsFolder()) {
        const std::string logs = *documents + "/Tallowfen/logs";
        platform::createFolders(logs);
        log.setFile(logs + "/" + logName);
    } else {
        log.setFile(logName);
    }

    // The log goes with every crash report.
    addToCrashReports(log.fileName(), "Log File");

    // Without a web server address nothing is requested anywhere; the log says so once.
    if (webBase.empty())
        log.writeText("Game engine: Online services are off (no data/webserver.txt, no TALLOWFEN_WEB_SERVER)\n");

    // The options.
    log.writeText("Loading options\n");
    getOptions().load(version.number);

    // Developer mode: a "devVersion.txt" in the program folder.
    if (std::FILE* marker = std::fopen("devVersion.txt", "r")) {
        std::fclose(marker);
        devVersion = true;
    }

    // Program folder and file name for the updater.
    const std::string installPath = programPath();
    log.writeText("Install path: ").writeText(installPath).writeText("\n");
    const std::size_t split = folderSeparator(installPath);
    std::string programFolder = split == std::string::npos ? std::string() : installPath.substr(0, split + 1);
    const std::string programFile = split == std::string::npos ? installPath : installPath.substr(split + 1);
    // The key that update packages must be signed with lies in the real program folder.
    const std::string updateKeyPath = programFolder + "data/update_key.pub";
    if (devVersion) programFolder += "updateTest/";

    // The updater.
    updater = new Updater(programFolder, programFile, platform::onlineAddress(webBase, "tallowfenupdate/1006_vendara.txt"),
                          version.number, updateKeyPath);

    // The engine. Without a window and device nothing could be played: the boxes have
    // said so and the log why, and the program ends with a failure.
    bool viewStarted = false;
    {
        GameEngine* engine = new GameEngine(nullptr, version.number);
        viewStarted = theView && theView->ready;
        if (!viewStarted) log.writeText("Game engine: The graphics could not be started\n");
        engine->run();
        delete engine;
    }

    // Restart, else an accepted update.
    if (restartRequested) {
        platform::sleepMilliseconds(100);
        startProgramAfterRun(programPath(), {});
    } else if (updater && updater->isUpdateAccepted()) {
        updater->launchUpdaterProgram();
    }

    // Tear-down.
    delete updater;
    updater = nullptr;
    if (hooks().uninstallCrashHook) hooks().uninstallCrashHook();
    else platform::uninstallCrashHook();
    return viewStarted ? 0 : 1;
}
