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
    // Formats at most 2047 characters; the format must be a constant.
    GameLog& printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void setFile(const std::string& path);
    const std::string& fileName() const { return fileName_; }
    void flush();
    const std::string& text() const { return text_; }

private:
    std::string fileName_;
    std::string text_;
};

GameLog& getGameLog();

// Logs and shows a message to the player; developer-only messages only reach modders.
void reportError(const std::string& message, bool developerOnly);
// Logs a failed graphics call (result below 0) with its source position and flushes.
void reportDirectXError(int32_t result, const char* file, int line);
