#include "platform/CrashHook.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/FolderHandle.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"

// What happens in a crash, in this order, on the crashing thread:
//   - the callback (the game's log and save-slot files),
//   - the report folder: the added files and "report.txt",
//   - the restart with the restart argument when asked (never from a restarted run),
//   - the signal again with its default action.
// The steps after the callback use only system calls on paths worked out at install time
// and fixed buffers: the heap may be what broke. A crash inside a step skips that step, and
// so does a step still running at its deadline: an alarm is set before each step, and the
// SIGALRM handler jumps back to the step loop as a crash inside the step does. The alarm
// is meant for the process, so a thread other than the crashing one that receives it
// passes it on to the crashing thread.

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kAltStackSize = 1024 * 1024;

struct AddedFile {
    std::string path;
    std::string name; // the part after the last '/'
    std::string description;
};

struct HookState {
    bool installed = false;
    CrashHookSettings settings;
    std::string reportRoot; // "<documents>/Tallowfen/crash_reports", empty without documents
    std::string programPath;
    std::vector<const char*> restartArgv;
    std::function<void()> callback;
    std::mutex filesLock;
    std::vector<AddedFile> files;
    struct sigaction previous[kSignalCount]{};
    std::terminate_handler previousTerminate = nullptr;
    pid_t installThread = 0;
    void* altStack = nullptr;
    std::vector<std::string> commandLine;
    bool restartedRun = false; // worked out at install
};

HookState& hook() {
    static HookState* state = new HookState; // never destroyed: a crash may come at exit
    return *state;
}

thread_local void* threadAltStack = nullptr;

// Crash in progress: the thread handling it, the step it has reached, the way back.
std::atomic<pid_t> handlingThread{0};
volatile sig_atomic_t crashStep = 0;
volatile sig_atomic_t crashSignal = 0;
volatile sig_atomic_t stepDeadline = 10; // seconds, copied from the settings at install
sigjmp_buf resumeStep;
char crashReason[512];
char reportFolder[4096];

// A line builder on a fixed buffer; what does not fit is cut.
struct FixedText {
    char data[8192];
    size_t length = 0;

    FixedText& add(const char* text) {
        while (text && *text && length + 1 < sizeof(data)) data[length++] = *text++;
        data[length] = '\0';
        return *this;
    }
    FixedText& add(long value) {
        char digits[24];
        int count = 0;
        unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : value;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        if (value < 0) add("-");
        char text[2] = {0, 0};
        while (count > 0) {
            text[0] = digits[--count];
            add(text);
        }
        return *this;
    }
    const char* c_str() const { return data; }
};

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void tellStderr(const char* text) {
    writeAll(STDERR_FILENO, text, std::strlen(text));
}

// Creates `path` and its parents (in a copy); existing folders are fine.
bool makeFolders(const char* path) {
    char buffer[4096];
    const size_t length = std::strlen(path);
    if (length == 0 || length >= sizeof(buffer)) return false;
    std::memcpy(buffer, path, length + 1);
    for (size_t i = 1; i <= length; ++i) {
        if (buffer[i] != '/' && buffer[i] != '\0') continue;
        const char kept = buffer[i];
        buffer[i] = '\0';
        if (mkdir(buffer, 0755) != 0 && errno != EEXIST) return false;
        buffer[i] = kept;
    }
    return true;
}

bool copyFile(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        const char* data = buffer;
        size_t left = static_cast<size_t>(got);
        while (left > 0) {
            const ssize_t written = write(out, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                ok = false;
                break;
            }
            data += written;
            left -= static_cast<size_t>(written);
        }
        if (!ok) break;
    }
    close(in);
    if (close(out) != 0) ok = false;
    return ok;
}

void runCallback() {
    HookState& state = hook();
    if (!state.callback) return;
    try {
        state.callback();
    } catch (...) {
        tellStderr("Crash callback failed.\n");
    }
}

// Makes "<root>/<Y_M_D h_m_s>" (a second crash in the same second gets "_2", "_3", ...).
bool makeReportFolder(const std::string& root, FixedText& stamp) {
    if (!makeFolders(root.c_str())) return false;
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    stamp.add(static_cast<long>(local.tm_year + 1900)).add("_").add(static_cast<long>(local.tm_mon + 1));
    stamp.add("_").add(static_cast<long>(local.tm_mday)).add(" ").add(static_cast<long>(local.tm_hour));
    stamp.add("_").add(static_cast<long>(local.tm_min)).add("_").add(static_cast<long>(local.tm_sec));
    for (long attempt = 1; attempt < 100; ++attempt) {
        FixedText folder;
        folder.add(root.c_str()).add("/").add(stamp.c_str());
        if (attempt > 1) folder.add("_").add(attempt);
        if (folder.length + 1 >= sizeof(reportFolder)) return false;
        if (mkdir(folder.c_str(), 0755) == 0) {
            std::memcpy(reportFolder, folder.c_str(), folder.length + 1);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The mark goes in before anything else, so whatever the crash lets the report reach, its
// folder is known as the hook's.
void markReportFolder() {
    FixedText markPath;
    markPath.add(reportFolder).add("/").add(kCrashReportMarkFile);
    const int fd = open(markPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        tellStderr("Crash report: its folder could not be marked.\n");
        return;
    }
    writeAll(fd, kCrashReportMarkText, std::strlen(kCrashReportMarkText));
    close(fd);
}

void writeReport() {
    HookState& state = hook();
    if (state.reportRoot.empty()) {
        tellStderr("Crash report not saved: no documents folder.\n");
        return;
    }
    FixedText stamp;
    if (!makeReportFolder(state.reportRoot, stamp)) {
        tellStderr("Crash report not saved: the report folder cannot be made.\n");
        return;
    }
    markReportFolder();
    FixedText report;
    report.add("Application: ").add(state.settings.appName.c_str()).add("\n");
    report.add("Version: ").add(state.settings.appVersion.c_str()).add("\n");
    report.add("Subject: ").add(state.settings.subject.c_str()).add("\n");
    report.add("Time: ").add(stamp.c_str()).add("\n");
    report.add("Signal: ").add(signalName(crashSignal)).add(" (").add(static_cast<long>(crashSignal)).add(")\n");
    if (crashReason[0]) report.add("Reason: ").add(crashReason).add("\n");
    report.add("Restarted run: ").add(startedByCrashRestart() ? "yes" : "no").add("\n");
    report.add("Files:\n");

    // The list may be changing on another thread; wait a little for it, then go ahead.
    bool locked = false;
    for (int i = 0; i < 100 && !locked; ++i) {
        locked = state.filesLock.try_lock();
        if (!locked) usleep(1000);
    }
    for (const AddedFile& file : state.files) {
        FixedText target;
        target.add(reportFolder).add("/").add(file.name.c_str());
        const bool copied = copyFile(file.path.c_str(), target.c_str());
        report.add("  ").add(file.name.c_str()).add(" (").add(file.description.c_str()).add(")");
        if (!copied) report.add(": could not be copied from ").add(file.path.c_str());
        report.add("\n");
    }
    if (locked) state.filesLock.unlock();

    FixedText reportPath;
    reportPath.add(reportFolder).add("/report.txt");
    const int fd = open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeAll(fd, report.data, report.length);
        fsync(fd);
        close(fd);
    }
    FixedText note;
    note.add("Crash report saved in ").add(reportFolder).add("\n");
    tellStderr(note.c_str());
}

void restartProgram() {
    HookState& state = hook();
    if (!state.settings.restartAfterCrash || state.restartedRun) return;
    if (state.programPath.empty() || state.restartArgv.empty()) return;
    const char* program = state.programPath.c_str();
    char* const* argv = const_cast<char* const*>(state.restartArgv.data());
    // vfork: no fork handlers and no heap locks, which a crash may have left taken.
    const pid_t child = vfork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        close_range(3, ~0U, 0);
        execv(program, argv);
        _exit(127);
    }
    if (child < 0) tellStderr("Crash restart failed.\n");
}

[[noreturn]] void dieBySignal(int signal) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// The value of the summary's line "<key>: ..."; false when it has none.
bool summaryLine(const std::string& summary, const std::string& key, std::string& value) {
    for (std::size_t at = 0; at < summary.size();) {
        std::size_t end = summary.find('\n', at);
        if (end == std::string::npos) end = summary.size();
        if (summary.compare(at, key.size() + 2, key + ": ") == 0) {
            value = summary.substr(at + key.size() + 2, end - at - key.size() - 2);
            return true;
        }
        at = end + 1;
    }
    return false;
}

// A report of the hook from before it marked its folders: its summary in the hook's form,
// naming the folder's own time.
bool isUnmarkedHookReport(const FolderHandle& folder, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (readWholeFileIn(folder, "report.txt", 64 * 1024, bytes, WholeFileLinks::Refused) != WholeFileRead::Read)
        return false;
    const std::string summary(bytes.begin(), bytes.end());
    std::string time, signal;
    if (summary.rfind("Application: ", 0) != 0 || !summaryLine(summary, "Time", time) || time.empty() ||
        !summaryLine(summary, "Signal", signal))
        return false;
    if (name == time) return true;
    // "<time>_<n>": a later crash of the same second, n from 2.
    if (name.size() < time.size() + 2 || name.compare(0, time.size() + 1, time + "_") != 0) return false;
    const std::string n = name.substr(time.size() + 1);
    return n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos && n[0] != '0' && n != "1";
}

// A step ran out of time: back to the step loop, which goes on with the next step.
void onStepDeadline(int) {
    const pid_t crashing = handlingThread.load();
    if (crashing == 0) return;
    if (crashing != gettid()) {
        tgkill(getpid(), crashing, SIGALRM);
        return;
    }
    tellStderr("Crash handling: a step ran out of time and was skipped.\n");
    siglongjmp(resumeStep, 1);
}

void armStepDeadlines() {
    struct sigaction action{};
    action.sa_handler = onStepDeadline;
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
}

[[noreturn]] void handleCrash(int signal, const char* reason) {
    const pid_t self = gettid();
    pid_t expected = 0;
    if (!handlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) siglongjmp(resumeStep, 1); // the step that crashed is skipped
        for (;;) pause(); // another thread reports; the process ends with it
    }
    crashSignal = signal;
    size_t length = reason ? std::strlen(reason) : 0;
    if (length >= sizeof(crashReason)) length = sizeof(crashReason) - 1;
    if (length) std::memcpy(crashReason, reason, length);
    crashReason[length] = '\0';

    crashStep = 0;
    armStepDeadlines();
    sigsetjmp(resumeStep, 1);
    while (crashStep < 3) {
        const int step = crashStep;
        crashStep = step + 1;
        alarm(static_cast<unsigned>(stepDeadline));
        if (step == 0) runCallback();
        else if (step == 1) writeReport();
        else restartProgram();
    }
    alarm(0);
    dieBySignal(crashSignal);
}

void onSignal(int signal, siginfo_t*, void*) {
    handleCrash(signal, nullptr);
}

void onTerminate() {
    FixedText reason;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason.add("uncaught exception: ").add(e.what());
        } catch (...) {
            reason.add("uncaught exception of an unknown type");
        }
    } else {
        reason.add("std::terminate called");
    }
    handleCrash(SIGABRT, reason.c_str());
}

void* makeAltStack() {
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackSize);
        return nullptr;
    }
    return memory;
}

void dropAltStack(void* memory) {
    if (!memory) return;
    stack_t stack{};
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    munmap(memory, kAltStackSize);
}

bool holdsArgument(const std::vector<std::string>& commandLine, const std::string& argument) {
    if (argument.empty()) return false;
    for (size_t i = 1; i < commandLine.size(); ++i)
        if (commandLine[i] == argument) return true;
    return false;
}

} // namespace

bool installCrashHook(const CrashHookSettings& settings, std::string& error) {
    HookState& state = hook();
    if (state.installed) uninstallCrashHook();

    state.settings = settings;
    state.restartedRun = holdsArgument(state.commandLine, settings.restartArgument);
    state.reportRoot = crashReportsFolder();
    state.programPath = programPath();
    state.restartArgv.clear();
    if (!state.programPath.empty()) {
        state.restartArgv.push_back(state.programPath.c_str());
        if (!state.settings.restartArgument.empty()) state.restartArgv.push_back(state.settings.restartArgument.c_str());
        state.restartArgv.push_back(nullptr);
    }
    tzset(); // the local time of a report is worked out while crashing
    stepDeadline = settings.stepDeadlineSeconds < 1 ? 1 : settings.stepDeadlineSeconds;

    state.altStack = makeAltStack();
    if (!state.altStack) {
        error = std::string("Cannot make the crash handler's stack: ") + std::strerror(errno);
        return false;
    }
    state.installThread = gettid();

    struct sigaction action{};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &state.previous[i]) != 0) {
            error = std::string("Cannot catch ") + signalName(kSignals[i]) + ": " + std::strerror(errno);
            for (int j = 0; j < i; ++j) sigaction(kSignals[j], &state.previous[j], nullptr);
            dropAltStack(state.altStack);
            state.altStack = nullptr;
            return false;
        }
    }
    state.previousTerminate = std::set_terminate(onTerminate);
    state.installed = true;
    return true;
}

void uninstallCrashHook() {
    HookState& state = hook();
    if (!state.installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &state.previous[i], nullptr);
    std::set_terminate(state.previousTerminate);
    // The stack can only be taken back on the thread that uses it.
    if (state.installThread == gettid()) dropAltStack(state.altStack);
    state.altStack = nullptr;
    state.installed = false;
}

bool installCrashHookForThread() {
    if (threadAltStack) return true;
    threadAltStack = makeAltStack();
    return threadAltStack != nullptr;
}

void uninstallCrashHookForThread() {
    dropAltStack(threadAltStack);
    threadAltStack = nullptr;
}

void setCrashCallback(std::function<void()> callback) {
    hook().callback = std::move(callback);
}

void addFileToCrashReports(const std::string& path, const std::string& description) {
    AddedFile file;
    file.path = path;
    const auto slash = path.find_last_of('/');
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    file.description = description;
    if (file.name.empty()) return;
    HookState& state = hook();
    std::lock_guard<std::mutex> lock(state.filesLock);
    state.files.push_back(std::move(file));
}

void testCrash() {
    raise(SIGSEGV);
    std::abort(); // only when SIGSEGV was not fatal
}

bool startedByCrashRestart() {
    const HookState& state = hook();
    return holdsArgument(state.commandLine, state.installed ? state.settings.restartArgument : "/restart");
}

std::string crashReportsFolder() {
    const std::optional<std::string> documents = documentsFolder();
    return documents && !documents->empty() ? *documents + "/Tallowfen/crash_reports" : std::string();
}

const char* const kCrashReportMarkFile = ".tallowfen-crash-report";
const char* const kCrashReportMarkText = "Tallowfen crash report\n";

bool isCrashHookReportFolder(const FolderHandle& folder, const std::string& name) {
    std::vector<uint8_t> mark;
    const std::string text = kCrashReportMarkText;
    switch (readWholeFileIn(folder, kCrashReportMarkFile, text.size(), mark, WholeFileLinks::Refused)) {
    case WholeFileRead::Read: return std::string(mark.begin(), mark.end()) == text;
    case WholeFileRead::NotOpened: return !folder.holds(kCrashReportMarkFile) && isUnmarkedHookReport(folder, name);
    default: return false; // something else at the mark's name: no mark of ours
    }
}

void noteCommandLine(int argc, char** argv) {
    HookState& state = hook();
    state.commandLine.clear();
    for (int i = 0; i < argc; ++i) state.commandLine.emplace_back(argv[i] ? argv[i] : "");
}

} // namespace platform
