#pragma once
// Test helpers for the one session object: a fresh session, an exact play time.
#include <new>

#include "platform/Clock.h"
#include "singleplayer/SinglePlayer.h"

namespace testsupport {

// The session as the program builds it (every field at its built value; the GUI and
// the menu of the old one deleted).
inline void freshSession() {
    SinglePlayer& session = getSinglePlayer();
    session.~SinglePlayer();
    new (&session) SinglePlayer();
}

// Sets the session's play time to an exact value: the clock is held for the rest of the
// test (the shared test entry releases it after every test).
inline void setPlayTime(double seconds) {
    constexpr uint32_t kHeldTick = 1000000u;
    platform::holdTickCountForTests(kHeldTick);
    SinglePlayer& session = getSinglePlayer();
    session.playTimeClockStart = kHeldTick;
    session.playTimeStored = seconds;
}

} // namespace testsupport
