// A small program the crash-hook tests start and watch die. CRASH_CHILD_MODE says how it
// crashes, CRASH_CHILD_DIR where it notes its starts and callbacks, CRASH_CHILD_RESTART
// whether the hook restarts it. A restarted run (with "/restart") crashes the same way.
// With CRASH_CHILD_LOG and CRASH_CHILD_SLOT it adds files as the game does: the log at
// start ("Log File"), every file of the slot folder from its callback.
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/CrashHook.h"

namespace {

std::string folder;

void note(const std::string& file, const std::string& line) {
    if (FILE* out = std::fopen((folder + "/" + file).c_str(), "a")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

void writeThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// Deep enough to overflow any stack; the limit only keeps the compiler content.
int recurse(int depth) {
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    if (depth > 100000000) return block[0];
    return recurse(depth + 1) + block[0];
}

// A block freed twice while a second thread lives: the allocator finds the damage inside
// free with its arena locked and aborts there, so the next allocation of that arena (the
// callback's) waits for that lock for ever.
void freeTwiceWithASecondThread() {
    std::thread([] {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char* volatile block = static_cast<char*>(std::malloc(4000)); // past the per-thread cache
    char* volatile guard = static_cast<char*>(std::malloc(4000)); // keeps it off the top chunk
    block[0] = guard[0] = 1;
    std::free(block);
    std::free(block);
}

} // namespace

int main(int argc, char** argv) {
    platform::noteCommandLine(argc, argv);
    const char* mode = std::getenv("CRASH_CHILD_MODE");
    const char* dir = std::getenv("CRASH_CHILD_DIR");
    if (!mode || !dir) return 2;
    folder = dir;
    const std::string m = mode;
    note("starts.txt", argc > 1 ? std::string("start ") + argv[1] : std::string("start"));

    platform::CrashHookSettings settings;
    settings.appName = "Tallowfen";
    settings.appVersion = "1.006";
    settings.subject = "Tallowfen 1.006 Error Report";
    const char* restart = std::getenv("CRASH_CHILD_RESTART");
    settings.restartAfterCrash = restart && std::string(restart) == "1";
    settings.stepDeadlineSeconds = 1;
    std::string error;
    if (!platform::installCrashHook(settings, error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    const char* log = std::getenv("CRASH_CHILD_LOG");
    const char* slot = std::getenv("CRASH_CHILD_SLOT");
    if (log) {
        platform::addFileToCrashReports(log, "Log File");
    } else {
        platform::addFileToCrashReports(folder + "/added.txt", "Added File");
        platform::addFileToCrashReports(folder + "/absent.txt", "Absent File");
    }
    const std::string slotFolder = slot ? slot : "";
    platform::setCrashCallback([m, slotFolder] {
        if (!slotFolder.empty()) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(slotFolder, ec))
                if (entry.is_regular_file(ec))
                    platform::addFileToCrashReports(entry.path().string(), entry.path().filename().string());
        }
        // An allocation the arena's lock guards (too big for the thread cache, too small to
        // be mapped on its own).
        if (m == "heap") {
            char* volatile big = static_cast<char*>(std::malloc(60000));
            if (big) big[0] = 1;
        }
        note("callbacks.txt", "callback");
        if (m == "callback-crash") writeThroughNull();
    });

    if (m == "segv" || m == "callback-crash") writeThroughNull();
    else if (m == "abort") std::abort();
    else if (m == "exception") throw std::runtime_error("boom from the crash child");
    else if (m == "test") platform::testCrash();
    else if (m == "overflow") return recurse(0);
    else if (m == "heap") freeTwiceWithASecondThread();
    return 3;
}
