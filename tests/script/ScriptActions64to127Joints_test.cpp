// Actions 64-127 on joints: every joint involving the target (its own and those of other
// actors that name it) is changed and rebuilt, or removed; the rest angle turn stays in
// range and returns at once for huge and infinite angles.
#include <chrono>
#include <cmath>
#include <limits>

#include "ScriptActions64to127Fixture.h"
#include "engine/Profiler.h"

namespace catalogtest {
namespace {

constexpr int32_t kJointRebuildSection = 224;

class JointActions : public Actions64to127 {
protected:
    void SetUp() override {
        Actions64to127::SetUp();
        target = placed(5, ActorObject, 0.0f, 0.0f);
        other = placed(6, ActorObject, 2.0f, 0.0f);
        stranger = placed(7, ActorObject, 4.0f, 0.0f);
    }
    int32_t rebuilds() const {
        const ProfilerNode* node = getProfiler().root().children[kJointRebuildSection].get();
        return node ? node->calls : 0;
    }
    Actor* target = nullptr;
    Actor* other = nullptr;
    Actor* stranger = nullptr;
};

TEST_F(JointActions, LengthOnlyForDistanceJointsThatDiffer) {
    ActorJoint& own = addJoint(*target, *other, JointDistance);
    ActorJoint& held = addJoint(*other, *target, JointDistance);
    ActorJoint& hinge = addJoint(*target, *other, JointRevolute);
    ActorJoint& unrelated = addJoint(*other, *stranger, JointDistance);
    own.lengthOrAngle = 2.0f;
    held.lengthOrAngle = 3.0f;
    getProfiler().reset();
    action(69, target, {num(3.0)});
    EXPECT_EQ(own.lengthOrAngle, 3.0f);
    EXPECT_EQ(held.lengthOrAngle, 3.0f);
    EXPECT_EQ(hinge.lengthOrAngle, 0.0f);
    EXPECT_EQ(unrelated.lengthOrAngle, 0.0f);
    EXPECT_EQ(rebuilds(), 1); // the joint that already had the length is left alone
    getProfiler().reset();
    action(69, target, {num(3.0)});
    EXPECT_EQ(rebuilds(), 0);
}

TEST_F(JointActions, RestAngleForcesAndTurns) {
    ActorJoint& own = addJoint(*target, *other, JointRevolute);
    ActorJoint& held = addJoint(*other, *target, JointRevolute);
    ActorJoint& rope = addJoint(*target, *other, JointDistance);
    getProfiler().reset();
    action(78, target, {num(90)});
    const float quarter = static_cast<float>(90 * 0.017453293005625408);
    EXPECT_EQ(own.springAngle, quarter);
    EXPECT_EQ(held.springAngle, quarter);
    EXPECT_EQ(rope.springAngle, 0.0f);
    EXPECT_EQ(rebuilds(), 2);
    getProfiler().reset();
    action(78, target, {num(90)});
    EXPECT_EQ(rebuilds(), 0);

    held.motorSpeed = 2.0f;
    held.frequency = 4.0f;
    getProfiler().reset();
    action(83, target, {num(2.0), num(4.0)}); // rotate force, resume force
    EXPECT_EQ(own.motorSpeed, 2.0f);
    EXPECT_EQ(own.frequency, 4.0f);
    EXPECT_EQ(rebuilds(), 1);

    // A turn always rebuilds, also by 0 degrees.
    getProfiler().reset();
    action(79, target, {num(0)});
    EXPECT_EQ(rebuilds(), 2);
    EXPECT_EQ(own.springAngle, quarter);
}

TEST_F(JointActions, TurnedRestAnglesStayInOneTurn) {
    ActorJoint& hinge = addJoint(*target, *other, JointRevolute);
    const float fullTurn = 6.2831854820251465f;
    struct Case {
        float start;
        double degrees;
    };
    const Case cases[] = {{0.0f, 360.0}, {1.0f, 360.0}, {1.0f, -720.0}, {6.0f, 45.0}, {0.5f, -90.0}, {0.0f, 1e6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        hinge.springAngle = c.start;
        action(79, target, {num(c.degrees)});
        EXPECT_GE(hinge.springAngle, 0.0f);
        EXPECT_LE(hinge.springAngle, fullTurn);
    }
    // Ordinary values keep the loop's single-precision result.
    hinge.springAngle = 6.0f;
    action(79, target, {num(45)});
    float expected = static_cast<float>(6.0f + 45 * 0.017453293005625408);
    expected -= fullTurn;
    EXPECT_EQ(hinge.springAngle, expected);
}

// A huge turn used to subtract a full turn at a time for ever: it returns at once now, and
// a turn that is not finite leaves the angle as it was.
TEST_F(JointActions, HugeAndInfiniteTurnsReturnAtOnce) {
    ActorJoint& hinge = addJoint(*target, *other, JointRevolute);
    const auto start = std::chrono::steady_clock::now();
    hinge.springAngle = 1.0f;
    action(79, target, {num(1e30)});
    EXPECT_TRUE(std::isfinite(hinge.springAngle));
    EXPECT_GE(hinge.springAngle, 0.0f);
    EXPECT_LE(hinge.springAngle, 6.2831854820251465f);
    for (double turn : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        SCOPED_TRACE(turn);
        hinge.springAngle = 1.0f;
        action(79, target, {num(turn)});
        EXPECT_EQ(hinge.springAngle, 1.0f);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Numbers that are not finite never reach the physics engine: no joint changes.
TEST_F(JointActions, NumbersThatAreNotFiniteChangeNoJoint) {
    ActorJoint& rope = addJoint(*target, *other, JointDistance);
    ActorJoint& hinge = addJoint(*target, *other, JointRevolute);
    rope.lengthOrAngle = 2.0f;
    hinge.springAngle = 1.0f;
    hinge.motorSpeed = 3.0f;
    hinge.frequency = 4.0f;
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    getProfiler().reset();
    for (double bad : {infinity, -infinity, nan, 1e300}) {
        SCOPED_TRACE(bad);
        action(69, target, {num(bad)});
        action(78, target, {num(bad)});
        action(83, target, {num(bad), num(1.0)});
        action(83, target, {num(1.0), num(bad)});
    }
    EXPECT_EQ(rope.lengthOrAngle, 2.0f);
    EXPECT_EQ(hinge.springAngle, 1.0f);
    EXPECT_EQ(hinge.motorSpeed, 3.0f);
    EXPECT_EQ(hinge.frequency, 4.0f);
    EXPECT_EQ(rebuilds(), 0);
}

TEST_F(JointActions, RemovalByKindAndAll) {
    addJoint(*target, *other, JointDistance);
    addJoint(*target, *other, JointRevolute);
    addJoint(*other, *target, JointDistance);
    addJoint(*other, *target, JointRevolute);
    addJoint(*other, *stranger, JointDistance);
    addJoint(*target, *other, JointWeld);

    action(96, target);
    ASSERT_EQ(target->joints.size(), 2u);
    EXPECT_EQ(target->joints[0]->kind, JointRevolute);
    EXPECT_EQ(target->joints[1]->kind, JointWeld);
    ASSERT_EQ(other->joints.size(), 2u);
    EXPECT_EQ(other->joints[0]->kind, JointRevolute);
    EXPECT_EQ(other->joints[1]->partnerId, stranger->id);

    action(97, target);
    ASSERT_EQ(target->joints.size(), 1u);
    EXPECT_EQ(target->joints[0]->kind, JointWeld);
    ASSERT_EQ(other->joints.size(), 1u);

    addJoint(*other, *target, JointRevolute);
    action(84, target);
    EXPECT_TRUE(target->joints.empty());
    ASSERT_EQ(other->joints.size(), 1u); // the joint to the stranger stays
    EXPECT_EQ(other->joints[0]->partnerId, stranger->id);
}

} // namespace
} // namespace catalogtest
