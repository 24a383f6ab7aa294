#pragma once
// The keys tests press, by the virtual-key code the game stores (the window layer maps
// them back to its own key symbols when they are pushed).
enum class TestKey : int {
    Backspace = 0x08,
    Enter = 0x0D,
    Shift = 0x10,
    Ctrl = 0x11,
    Alt = 0x12,
    Escape = 0x1B,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Right = 0x27,
    Delete = 0x2E,
    F1 = 0x70,
    ScrollLock = 0x91,
};

inline int virtualKeyOf(TestKey key) { return static_cast<int>(key); }
