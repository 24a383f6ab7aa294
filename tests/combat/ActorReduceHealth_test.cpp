// The health loss's nesting guard: refused when the depth, its own section counted, is
// 490 or more.
#include <gtest/gtest.h>

#include "combat/ActorReduceHealth.h"
#include "engine/Profiler.h"

TEST(ActorReduceHealth, RefusedAtDepth490CountingItsOwnSection) {
    struct Case {
        int openBefore; // depth before the call
        bool applied;
    };
    for (const Case c : {Case{488, true}, Case{489, false}, Case{495, false}, Case{1, true}}) {
        while (getProfiler().depth() < c.openBefore) getProfiler().beginSection(299);
        EXPECT_EQ(ActorReduceHealth(4, -1, 5.0f, 0, 0, 0, 0, "poison", true, "", true, 0), c.applied) << c.openBefore;
        EXPECT_EQ(getProfiler().depth(), c.openBefore);
        while (getProfiler().depth() > 1) getProfiler().endSection();
    }
}
