/*
 * Keeps the game's log as one growing string and reports errors into it. Every write method
 * appends to that string; flush hands it to the flush observer, appends it to the file named by
 * setFile and then empties it. getGameLog owns the single log as a function-local static and, on
 * its first call, routes platform message boxes into it. reportError and reportDirectXError write
 * to the log, then show the error through a hook from errorhooks or fall back to other output. The
 * hooks are plain function pointers in file-scope variables, null until their owners set them.
 */
#include "engine/GameLog.h"

#include <cstdarg>
#include <cstdio>

#include "engine/ModConfig.h"
#include "platform/DirectXErrors.h"
#include "platform/MessageBox.h"

namespace {

// Fixed-size formatting for the number writers: big enough for any value they take
// ("%f" of the largest double is a little over 300 characters), so no number is cut.
constexpr size_t kNumberBuffer = 400;
// printf formats into this many bytes, so its text is cut at 2047 characters.
constexpr size_t kPrintfBuffer = 2048;
// Holds the "(DX) name - description" text; snprintf cuts anything longer.
constexpr size_t kDirectXBuffer = 1024;

// Each of these is checked for null before it is called.
errorhooks::ErrorBoxHandler errorBoxHandler = nullptr;
errorhooks::DeviceLostQuery deviceLostQuery = nullptr;
errorhooks::DeveloperModeQuery developerModeQuery = nullptr;

// Appends what snprintf put into `buffer` (its result `n`), never past the buffer's end.
void appendFormatted(std::string& text, const char* buffer, size_t size, int n) {
    // snprintf returns the length it wanted, not what fit: with n = 500 and size = 400, 399
    // characters are appended, leaving out the terminator; n <= 0 appends nothing.
    if (n > 0) text.append(buffer, static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1);
}

} // namespace

GameLog::GameLog() { text_.reserve(100000); }

GameLog& GameLog::writeText(const std::string& text) {
    text_ += text;
    return *this;
}

GameLog& GameLog::writeText(const char* text) {
    if (text) text_ += text;
    return *this;
}

GameLog& GameLog::writeLine(const std::string& text) {
    text_ += text;
    text_ += '\n';
    return *this;
}

GameLog& GameLog::writeInt(int32_t value) {
    char buffer[kNumberBuffer];
    appendFormatted(text_, buffer, sizeof buffer, std::snprintf(buffer, sizeof buffer, "%d", value));
    return *this;
}

GameLog& GameLog::writeShort(int16_t value) {
    char buffer[kNumberBuffer];
    appendFormatted(text_, buffer, sizeof buffer, std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value)));
    return *this;
}

GameLog& GameLog::writeUnsigned(uint32_t value) {
    char buffer[kNumberBuffer];
    appendFormatted(text_, buffer, sizeof buffer, std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(value)));
    return *this;
}

GameLog& GameLog::writeFloat(float value) {
    char buffer[kNumberBuffer];
    appendFormatted(text_, buffer, sizeof buffer, std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value)));
    return *this;
}

GameLog& GameLog::writeDouble(double value) {
    char buffer[kNumberBuffer];
    appendFormatted(text_, buffer, sizeof buffer, std::snprintf(buffer, sizeof buffer, "%f", value));
    return *this;
}

GameLog& GameLog::writeChar(char value) {
    text_ += value;
    return *this;
}

GameLog& GameLog::writePointer(const void* value) {
    char buffer[kNumberBuffer];
    appendFormatted(text_, buffer, sizeof buffer, std::snprintf(buffer, sizeof buffer, "%p", value));
    return *this;
}

GameLog& GameLog::writeBool(bool value) {
    text_ += value ? "true" : "false";
    return *this;
}

GameLog& GameLog::printf(const char* format, ...) {
    char buffer[kPrintfBuffer];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting error or empty result appends nothing and writes nothing to stderr.
    if (n <= 0) return *this;
    // Clamped as in appendFormatted, because vsnprintf reports the untruncated length.
    const size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    text_.append(buffer, length);
    std::fwrite(buffer, 1, length, stderr);
    return *this;
}

void GameLog::setFile(const std::string& path) {
    fileName_ = path;
    // "w" creates or empties the file; it is closed at once because flush reopens it in append
    // mode each time.
    if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
}

void GameLog::flush() {
    // The observer runs first, so it sees the text before it is cleared.
    if (flushObserver_) flushObserver_(text_);
    if (!fileName_.empty()) {
        if (std::FILE* file = std::fopen(fileName_.c_str(), "a")) {
            std::fwrite(text_.data(), 1, text_.size(), file);
            std::fclose(file);
        }
    }
    // Cleared even when no file is set or it won't open, so that text never reaches the file.
    text_.clear();
}

GameLog& getGameLog() {
    static GameLog log;
    // A static's initializer runs once, so the sink is attached only on the first call; the log
    // above is already constructed when the sink later calls back in.
    static const bool sinkAttached = [] {
        platform::setMessageBoxSink([](const std::string& caption, const std::string& text) {
            getGameLog().writeText(caption).writeText(": ").writeLine(text);
        });
        return true;
    }();
    (void)sinkAttached;
    return log;
}

bool ownModRuleHolds() {
    return getModConfig().activeMod.isOwnMod || (developerModeQuery && developerModeQuery());
}

void reportError(const std::string& message, bool developerOnly) {
    // A developer-only message that fails the rule is dropped entirely, not even logged.
    if (developerOnly && !ownModRuleHolds()) return;
    getGameLog().writeText(message);
    if (errorBoxHandler) {
        errorBoxHandler(message);
    } else {
        platform::showMessageBox("Error", message, {}, 0, true); // logged above
    }
}

void reportDirectXError(int32_t result, const char* file, int line) {
    // Non-negative results are success codes: nothing is logged.
    if (result >= 0) return;
    GameLog& log = getGameLog();
    log.writeText("DirectX Error ");
    char text[kDirectXBuffer];
    std::snprintf(text, sizeof text, "(DX) %s - %s", platform::directXErrorName(result).c_str(),
                  platform::directXErrorDescription(result).c_str());
    // Through printf the line also goes to stderr; a null file prints as an empty name.
    log.printf("%s(%d) : Error: %s\n", file ? file : "", line, text);
    if (deviceLostQuery && deviceLostQuery()) log.writeText("Device is LOST by the way...\n");
    // Flushed at once so the error is in the file even if the process goes down next.
    log.flush();
}

namespace errorhooks {
void setErrorBoxHandler(ErrorBoxHandler handler) { errorBoxHandler = handler; }
void setDeviceLostQuery(DeviceLostQuery query) { deviceLostQuery = query; }
void setDeveloperModeQuery(DeveloperModeQuery query) { developerModeQuery = query; }
} // namespace errorhooks
