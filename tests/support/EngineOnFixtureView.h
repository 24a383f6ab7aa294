#pragma once
// A game engine whose frames draw into the test fixture's view. The engine makes a view of
// its own when it is built, which is dropped for the fixture's; before the engine goes it
// is handed a view of its own again to delete with itself, so the fixture's view survives.
#include <memory>

#include "engine/GameEngine.h"
#include "graphics/View.h"

namespace testsupport {

inline std::unique_ptr<GameEngine> makeEngineOnFixtureView() {
    View* fixtureView = theView;
    auto engine = std::make_unique<GameEngine>(nullptr, 1.006f);
    delete theView;
    theView = fixtureView;
    theEngine = engine.get();
    engine->timeScale = 1.0;
    return engine;
}

inline void endEngineOnFixtureView(std::unique_ptr<GameEngine>& engine) {
    if (!engine) return;
    theView = new View();
    engine.reset();
}

} // namespace testsupport
