#pragma once
// What the waiting-script runner (Actor::runScripts) keeps across one world's runs: the
// serials that tell queued lists apart and the lists being executed right now. An action
// may change the owner's lists, so the runner finds its list again by serial; a list being
// executed is never executed again from inside one of its own actions, whichever actor's
// run the action starts. The world owns one; every actor of it runs with it. Main thread.
#include <cstdint>
#include <vector>

struct WaitingScript;

class WaitingScriptRuns {
public:
    // The list's serial, given on its first run (never 0).
    uint32_t serialOf(WaitingScript& script);
    // An action of the list with this serial asked for a run that would execute it again.
    bool isExecuting(uint32_t serial) const;
    // The index of the list with the serial; -1 when it is gone.
    static int32_t find(const std::vector<WaitingScript>& scripts, uint32_t serial);

    // Marks a list as executing for its lifetime.
    class Executing {
    public:
        Executing(WaitingScriptRuns& runs, uint32_t serial) : runs_(runs) { runs_.executing_.push_back(serial); }
        ~Executing() { runs_.executing_.pop_back(); }
        Executing(const Executing&) = delete;
        Executing& operator=(const Executing&) = delete;

    private:
        WaitingScriptRuns& runs_;
    };

private:
    uint32_t lastSerial_ = 0;
    std::vector<uint32_t> executing_;
};
