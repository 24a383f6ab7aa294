#pragma once
// An input event of the window waiting in the view's queue (ViewInputQueue.cpp).
#include <cstdint>

#include "platform/gl/GlWindow.h"

struct PendingInput {
    platform::WindowEvent event;
    uint32_t pump = 0;    // the pump it came in
    bool waited = false;  // it already waited for a box's commit (it waits once)
};
