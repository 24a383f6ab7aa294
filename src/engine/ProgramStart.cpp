#include "engine/ProgramStart.h"

#include <cstdio>
#include <string>

#include "platform/CrashHook.h"
#include "platform/UserFolders.h"
#include "platform/gl/GlWindow.h"

int runProgram(int argc, char** argv) {
    platform::noteCommandLine(argc, argv);
    const std::string exe = platform::programPath();
    const auto slash = exe.find_last_of('/');
    if (slash != std::string::npos && slash > 0) platform::setWorkingFolder(exe.substr(0, slash + 1));

    platform::CrashHookSettings crash;
    crash.appName = "Tallowfen";
    crash.appVersion = "1.0";
    crash.subject = "Tallowfen 1.0 Error Report";
    std::string error;
    if (!platform::installCrashHook(crash, error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }

    platform::GlWindow window;
    if (window.create("Tallowfen", 1280, 720, false, true, error)) {
        while (window.pumpEvents(nullptr)) {
            window.clear(0.05f, 0.06f, 0.08f);
            window.present();
        }
    } else {
        std::fprintf(stderr, "Tallowfen: cannot open the window: %s\n", error.c_str());
    }
    window.destroy();
    platform::uninstallCrashHook();
    return 0;
}
