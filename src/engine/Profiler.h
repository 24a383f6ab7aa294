#pragma once
// Numbered sections around every non-trivial operation: a call tree with the milliseconds
// spent and the entries per place, the stack of open sections and the milliseconds per
// script condition and action kind. The depth (open sections plus the root) is also the
// program's nesting guard. Main thread only; the crash callback reads the stack unlocked.
#include <cstdint>
#include <memory>
#include <string>

constexpr int kProfilerSectionCount = 367;   // ids 1..366; slot 0 collects ids out of range
constexpr int kProfilerStackSize = 500;      // open sections, the root included
constexpr int kProfilerScriptKinds = 256;

struct ProfilerNode {
    explicit ProfilerNode(int32_t sectionId) : id(sectionId) {}
    int32_t id;
    uint32_t milliseconds = 0;
    int32_t calls = 0;
    uint32_t startTick = 0;
    std::unique_ptr<ProfilerNode> children[kProfilerSectionCount];
};

class Profiler {
public:
    using TickSource = uint32_t (*)();
    // Name of a script kind for the report (the script definitions know them).
    using ScriptKindNamer = std::string (*)(int kind, bool isAction);

    Profiler();
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Ids outside 1..366 are counted under slot 0 ("NULL") and still pair with their end.
    // Past 500 open sections a begin is only counted; its end undoes the count.
    void beginSection(int32_t id) {
        if (depth_ >= kProfilerStackSize) {
            ++overflow_;
            return;
        }
        if (id < 1 || id >= kProfilerSectionCount) id = 0;
        ProfilerNode* node = current_->children[id].get();
        if (!node) node = addChild(id);
        current_ = node;
        stack_[depth_++] = node;
        node->startTick = ticks_();
        ++node->calls;
    }
    // Leaves the innermost section; an end with nothing open is ignored.
    void endSection() {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (depth_ <= 1) return;
        current_->milliseconds += ticks_() - current_->startTick;
        --depth_;
        current_ = stack_[depth_ - 1];
    }

    // Open sections on the stack, the root included (1 when none is open).
    int32_t depth() const { return depth_; }
    // Begins counted past the full stack and not yet ended.
    int32_t overflow() const { return overflow_; }
    const ProfilerNode& root() const { return *root_; }
    const ProfilerNode* stackEntry(int position) const {
        return position >= 0 && position < depth_ ? stack_[position] : nullptr;
    }

    // Throws the tree away and starts a new root; script times are kept.
    void reset();
    // Writes the tree and the script times to the log, then resets.
    void report();
    // Writes the open sections (at most 100) to the log.
    void stackReport();

    void startScriptTimer() { scriptTimerStart_ = ticks_(); }
    // Adds the ticks since startScriptTimer to the kind's time; kinds outside 0..255 are dropped.
    void addScriptTime(int kind, bool isAction);
    int32_t actionTime(int kind) const;
    int32_t conditionTime(int kind) const;

    // Seams, nullptr restoring the default: the millisecond tick source (platform::coarseTickCount,
    // cheap enough for thousands of sections a frame) and the script kind names (the kind's number).
    void setTickSource(TickSource source);
    void setScriptKindNamer(ScriptKindNamer namer);

private:
    ProfilerNode* addChild(int32_t id);
    void writeNode(const ProfilerNode& node, int depth, double total);

    ProfilerNode* stack_[kProfilerStackSize] = {};
    int32_t depth_ = 1;
    int32_t overflow_ = 0;
    ProfilerNode* current_ = nullptr;
    std::unique_ptr<ProfilerNode> root_;
    int32_t actionTimes_[kProfilerScriptKinds] = {};
    int32_t conditionTimes_[kProfilerScriptKinds] = {};
    uint32_t scriptTimerStart_ = 0;
    TickSource ticks_;
    ScriptKindNamer scriptNamer_ = nullptr;
};

Profiler& getProfiler();

// The name of a section as written in reports; "NULL" for ids outside 1..366 and for 350.
const char* getProfilerSectionName(int32_t id);

// Holds a section open for the scope it lives in, so every way out closes it.
class ProfilerScope {
public:
    explicit ProfilerScope(int32_t section) { getProfiler().beginSection(section); }
    ~ProfilerScope() { getProfiler().endSection(); }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;
};
