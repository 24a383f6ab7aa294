#pragma once
// The game's one log: an in-memory text that every subsystem appends to, reaching the
// log file only at flush points (crash, graphics error, game start, engine stop).
// Main thread only; the crash hook may also write while the process is going down.
#include <cstdint>
#include <string>

class GameLog {
public:
    GameLog();

    GameLog& writeText(const std::string& text);
    GameLog& writeText(const char* text);
    GameLog& writeLine(const std::string& text);
    GameLog& writeInt(int32_t value);
    GameLog& writeShort(int16_t value);
    GameLog& writeUnsigned(uint32_t value);
    GameLog& writeFloat(float value);
    GameLog& writeDouble(double value);
    GameLog& writeChar(char value);
    GameLog& writePointer(const void* value);
    GameLog& writeBool(bool value);
    // Formats at most 2047 characters; the format must be a constant. The formatted text
    // is also echoed to stderr as it is.
    GameLog& printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Stores the path and creates the file empty (an existing file is emptied).
    void setFile(const std::string& path);
    const std::string& fileName() const { return fileName_; }
    // Appends the text to the file, then empties the text, also when the file won't open.
    void flush();
    // Called with the text just before each flush empties it (the play driver follows the
    // whole log through it); nullptr detaches. A plain function, main thread.
    using FlushObserver = void (*)(const std::string& text);
    void setFlushObserver(FlushObserver observer) { flushObserver_ = observer; }
    const std::string& text() const { return text_; }

private:
    std::string fileName_;
    std::string text_;
    FlushObserver flushObserver_ = nullptr;
};

// The log; the first call also routes the platform's message boxes into it.
GameLog& getGameLog();

// Logs and shows a message to the player; developer-only messages only reach modders
// (see ownModRuleHolds).
void reportError(const std::string& message, bool developerOnly);
// Logs a failed graphics call (result below 0) with its source position and flushes.
void reportDirectXError(int32_t result, const char* file, int line);

// True when developer-only reports are shown: the active mod is the player's own mod
// (ModConfig::activeMod), or developer mode is on (in developer mode for every mod).
bool ownModRuleHolds();

// Hooks filled in by their owners so that the log needs neither the view nor the mod
// configuration to exist. Each takes a plain function (a lambda without captures will do);
// nullptr detaches it.
namespace errorhooks {
// The view's modal error box (view_showReportedError). Set while a view exists, cleared when it
// goes; without it reportError shows the system box captioned "Error".
using ErrorBoxHandler = void (*)(const std::string& message);
void setErrorBoxHandler(ErrorBoxHandler handler);
// The view's device test: true when the device is lost. Set while a view exists.
using DeviceLostQuery = bool (*)();
void setDeviceLostQuery(DeviceLostQuery query);
// Developer mode for the own-mod rule (start-up sets it to isDevVersion); without it
// developer mode counts as off.
using DeveloperModeQuery = bool (*)();
void setDeveloperModeQuery(DeveloperModeQuery query);
} // namespace errorhooks
