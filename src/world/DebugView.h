#pragma once
// The debug overlay: lines and points drawn over a frame for debugging. The engine empties
// it at the end of every frame. Main thread only.
class DebugView {
public:
    static void clear();
};
