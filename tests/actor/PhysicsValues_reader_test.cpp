// Bad numbers never reach Box2D: a table of hostile values written straight into actors,
// saved and loaded as a map (the path players take), through the race loader and through
// the setters scripts call. Debian's Box2D keeps its assertions, so each of these aborted
// the program before; now a non-finite position makes the record damaged, and everything
// else is made safe where the body is built, with the actor keeping what the body got.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/PhysicsValues.h"
#include "content/Race.h"
#include "support/SeedActors.h"
#include "world/MapFile.h"

namespace {

// Quiet NaN and positive infinity as floats, the hostile inputs the setter rows pass in; negating
// kInfinity gives the negative case.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// True only when both components are finite, so a NaN or an infinity in either one fails.
bool finiteVector(const b2Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Everything Box2D was handed is finite and in the range it asserts on.
void expectSaneBody(const Actor& actor, const std::string& context) {
    // Every failure inside this helper then names the row that caused it and the actor id, since
    // one call checks every actor in the world.
    SCOPED_TRACE(context + ", actor " + std::to_string(actor.id));
    // The actor's own fields are checked before the body so that a bodyless actor is still
    // covered.
    EXPECT_TRUE(std::isfinite(actor.x) && std::isfinite(actor.y) && std::isfinite(actor.angle));
    const b2Body* body = actor.body;
    // Without a body there is nothing Box2D was handed, so only the three actor fields above are
    // checked.
    if (!body) return;
    EXPECT_TRUE(finiteVector(body->GetPosition()));
    EXPECT_TRUE(std::isfinite(body->GetAngle()));
    EXPECT_TRUE(finiteVector(body->GetLinearVelocity()));
    EXPECT_TRUE(std::isfinite(body->GetLinearDamping()) && body->GetLinearDamping() >= 0.0f);
    EXPECT_TRUE(std::isfinite(body->GetAngularDamping()) && body->GetAngularDamping() >= 0.0f);
    // Mass, inertia and the local centre are checked only on dynamic bodies; static and kinematic
    // bodies carry no mass to check.
    if (body->GetType() == b2_dynamicBody) {
        EXPECT_TRUE(std::isfinite(body->GetMass()) && body->GetMass() > 0.0f);
        // Inertia is skipped when rotation is fixed and for chain actors, because in Box2D a chain
        // fixture adds no mass or inertia of its own.
        if (!body->IsFixedRotation() && actor.shapeKind != ShapeChain) {
            EXPECT_TRUE(std::isfinite(body->GetInertia()) && body->GetInertia() > 0.0f);
        }
        EXPECT_TRUE(finiteVector(body->GetLocalCenter()));
    }
    // Walks the body's fixture linked list until GetNext returns null, so each fixture is checked,
    // not just the first one.
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        EXPECT_TRUE(std::isfinite(fixture->GetDensity()) && fixture->GetDensity() >= 0.0f);
        EXPECT_TRUE(std::isfinite(fixture->GetRestitution()));
        const b2Shape* shape = fixture->GetShape();
        // m_radius is the circle radius for circles and the skin radius for polygons, so it is
        // checked for every shape type.
        EXPECT_TRUE(std::isfinite(shape->m_radius));
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            // Only the first m_count vertices of the fixed polygon array are in use; any slots
            // after them are not read.
            for (int32 i = 0; i < polygon->m_count; ++i) EXPECT_TRUE(finiteVector(polygon->m_vertices[i]));
        } else if (shape->GetType() == b2Shape::e_chain) {
            const auto* chain = static_cast<const b2ChainShape*>(shape);
            // A chain built from fewer than three entries counts as a failure here, whatever its
            // vertices are.
            EXPECT_GE(chain->m_count, 3);
            for (int32 i = 0; i < chain->m_count; ++i) EXPECT_TRUE(finiteVector(chain->m_vertices[i]));
        }
    }
}

// Adds the maps directory to the actor fixture because saveWorld in the map test writes to the
// relative path maps/bad.map.
class PhysicsValuesTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // create_directories does nothing when the directory exists, so repeated SetUp calls are
        // harmless.
        std::filesystem::create_directories("maps");
    }

    // Steps the world a few times, as the first frames after a load do.
    void step() {
        // Five fixed steps of 0.05 s, a quarter second in all, so values that pass the body build
        // but go bad in the solver still show up in expectSaneBody.
        for (int i = 0; i < 5; ++i) world_->updatePhysics(0.05f, true);
    }
};

// What each row leaves in the actor it was written into (after a load).
const std::map<std::string, std::function<void(const Actor&)>>& expectedAfterLoad() {
    using physicsvalues::kMaximumHalfExtent;
    using physicsvalues::kMinimumDensity;
    using physicsvalues::kMinimumHalfExtent;
    // Keyed by the row names of badPhysicsValues and built once on first use. at() throws for a
    // missing name, so every row without positionDamage needs an entry here.
    static const std::map<std::string, std::function<void(const Actor&)>> expected = {
        {"bot damping -1", [](const Actor& a) { EXPECT_EQ(a.damping, 0.0f); EXPECT_EQ(a.body->GetLinearDamping(), 0.0f); }},
        {"bot damping -2.5e-35", [](const Actor& a) { EXPECT_EQ(a.damping, 0.0f); EXPECT_EQ(a.body->GetAngularDamping(), 0.0f); }},
        {"box damping NaN", [](const Actor& a) { EXPECT_EQ(a.damping, 0.0f); }},
        {"box damping infinite", [](const Actor& a) { EXPECT_EQ(a.damping, std::numeric_limits<float>::max()); }},
        {"box density 1e-44", [](const Actor& a) {
             // A denormal density is raised to the minimum rather than kept as a value next to
             // zero.
             EXPECT_EQ(a.density, kMinimumDensity);
             // Checks that the raised density still gives a dynamic body.
             EXPECT_EQ(a.body->GetType(), b2_dynamicBody);
         }},
        {"box density -3", [](const Actor& a) { EXPECT_EQ(a.density, kMinimumDensity); }},
        {"box density NaN", [](const Actor& a) { EXPECT_EQ(a.density, physicsvalues::kDefaultDensity); }},
        {"box density 3e38", [](const Actor& a) { EXPECT_EQ(a.density, physicsvalues::kMaximumDensity); }},
        {"bot angle NaN", [](const Actor& a) { EXPECT_EQ(a.body->GetAngle(), 0.0f); }},
        {"box width NaN", [](const Actor& a) { EXPECT_EQ(a.shapeWidth, kMinimumHalfExtent); EXPECT_EQ(a.shapeHeight, 0.5f); }},
        {"box height 1e30", [](const Actor& a) { EXPECT_EQ(a.shapeHeight, kMaximumHalfExtent); }},
        {"item radius infinite", [](const Actor& a) {
             // An infinite radius ends at the minimum half-extent, not the maximum, the same as
             // the NaN width row. A non-finite size is therefore treated as unusable rather than
             // as very large, unlike the 1e30 height row.
             EXPECT_EQ(a.shapeWidth, kMinimumHalfExtent);
             // The circle fixture's radius equals the actor's stored width, so the field and the
             // body agree.
             EXPECT_EQ(a.body->GetFixtureList()->GetShape()->m_radius, kMinimumHalfExtent);
         }},
        {"item bounciness NaN", [](const Actor& a) { EXPECT_EQ(a.body->GetFixtureList()->GetRestitution(), 0.0f); }},
        {"chain point NaN", [](const Actor& a) {
             // ASSERT ends this lambda before the shape is dereferenced when the body got no
             // fixture.
             ASSERT_NE(a.body->GetFixtureList(), nullptr);
             EXPECT_EQ(static_cast<const b2ChainShape*>(a.body->GetFixtureList()->GetShape())->m_count, 4);  // 3 + closing
         }},
        {"chain point -infinite", [](const Actor& a) { EXPECT_NE(a.body->GetFixtureList(), nullptr); }},
    };
    // Returns a reference to the static map, so callers never copy it.
    return expected;
}

TEST_F(PhysicsValuesTest, BadNumbersInAMapLoadSafeOrFailAsDamage) {
    for (const testsupport::BadPhysicsValue& bad : testsupport::badPhysicsValues()) {
        SCOPED_TRACE(bad.name);
        // Each row starts from an empty world, so ids and indexes from the previous row cannot
        // leak into this one.
        world_->removeAllActors();
        std::vector<Actor*> actors = testsupport::makeSeedActors(*world_, 1);
        bad.apply(*actors[size_t(bad.actorIndex)]);
        ASSERT_TRUE(saveWorld(world_, "maps/bad.map", false, nullptr));
        getGameLog().flush();

        const bool loaded = loadWorld(world_, "maps/bad.map");
        // A non-finite position is the one case that must refuse the whole load. The log has to
        // name the damaged record by its index in the file.
        if (bad.positionDamage) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(getGameLog().text().find("Error loading map, actor record " + std::to_string(bad.actorIndex) +
                                               " damaged"),
                      std::string::npos);
            // After a refused load no actor slot is filled, so nothing half-built stays in the
            // world.
            for (const Actor* actor : world_->actors) EXPECT_EQ(actor, nullptr);  // as startWorld left it
            continue;
        }
        ASSERT_TRUE(loaded);
        // The seed actor at index n has id n + 1, so index 0 is looked up as actor 1.
        const Actor* hit = world_->getActor(1 + bad.actorIndex);
        ASSERT_NE(hit, nullptr);
        ASSERT_NE(hit->body, nullptr);
        expectedAfterLoad().at(bad.name)(*hit);
        // Stepping comes after the row's own checks, so those see the values as built and
        // expectSaneBody sees them after the solver has run.
        step();
        for (const Actor* actor : world_->actors)
            if (actor) expectSaneBody(*actor, bad.name);
    }
}

TEST_F(PhysicsValuesTest, RaceLoaderValuesAreMadeSafeOnTheBody) {
    const std::string races = root_ + "/mainmod/script/races.ini";
    std::filesystem::create_directories(std::filesystem::path(races).parent_path());
    // Eel (id 1) has a negative damping multiplier and a denormal density. Newt (id 2) has a NaN
    // multiplier.
    testsupport::writeFile(races, "[Eel]\nid=1\ndampingMultiplier=-1\ndensity=1e-44\n"
                                  "[Newt]\nid=2\ndampingMultiplier=nan\n");
    // Rebuilding the index lets load_races find the races.ini written just above.
    getModConfig().buildFileIndex();
    load_races();
    ASSERT_NE(InfoHandler::getRace(1, false), nullptr);
    // The negative multiplier is kept in the race unchanged; it is made safe only where the body
    // is built.
    ASSERT_EQ(InfoHandler::getRace(1, false)->dampingMultiplier, -1.0f);
    // NaN never leaves the loader: the template's 10 stays (and is reported).
    ASSERT_EQ(InfoHandler::getRace(2, false)->dampingMultiplier, 10.0f);

    for (int32_t raceId : {1, 2}) {
        SCOPED_TRACE(raceId);
        Actor* bot = make(raceId, ActorBot);
        bot->raceId = raceId;
        bot->shapeKind = ShapeCircle;
        bot->shapeWidth = 0.5f;
        bot->damping = 1.5f;
        ActorRecreatePhysics(bot);
        ASSERT_NE(bot->body, nullptr);
        // The linear damping is the actor damping times the race multiplier. Newt gives 1.5 × 10 =
        // 15. Eel gives 1.5 × −1 = −1.5, which is raised to 0.
        EXPECT_EQ(bot->body->GetLinearDamping(), raceId == 1 ? 0.0f : 15.0f);
        // Angular damping stays at the actor's 1.5 for both races, so the multiplier applies to
        // linear damping only.
        EXPECT_EQ(bot->body->GetAngularDamping(), 1.5f);
        const Race* race = InfoHandler::getRace(raceId, false);
        // A negative race density is skipped. Eel's 1e-44 passes this test and is then raised by
        // setDensity.
        if (race->density >= 0.0f) bot->setDensity(race->density);  // as a new bot of the race gets it
        step();
        expectSaneBody(*bot, "race");
    }
    // Actor 1 is Eel's bot: its denormal race density ends at kMinimumDensity.
    EXPECT_EQ(world_->getActor(1)->density, physicsvalues::kMinimumDensity);
}

TEST_F(PhysicsValuesTest, SettersHandBox2DOnlySafeValues) {
    struct Row {
        const char* name;
        std::function<void(Actor&)> set;
        std::function<void(const Actor&)> check;
    };
    // Each row has a setter and a check. The check runs right after the setter; expectSaneBody
    // runs again after stepping.
    const std::vector<Row> rows = {
        {"setDamping -1", [](Actor& a) { a.setDamping(-1.0f); },
         [](const Actor& a) { EXPECT_EQ(a.damping, 0.0f); EXPECT_EQ(a.body->GetLinearDamping(), 0.0f); }},
        {"setDamping NaN", [](Actor& a) { a.setDamping(kNaN); },
         [](const Actor& a) { EXPECT_EQ(a.body->GetAngularDamping(), 0.0f); }},
        {"setDensity 1e-44", [](Actor& a) { a.setDensity(1e-44f); },
         [](const Actor& a) { EXPECT_EQ(a.density, physicsvalues::kMinimumDensity); EXPECT_GT(a.body->GetInertia(), 0.0f); }},
        {"setDensity -infinite", [](Actor& a) { a.setDensity(-kInfinity); },
         [](const Actor& a) { EXPECT_EQ(a.body->GetFixtureList()->GetDensity(), physicsvalues::kMinimumDensity); }},
        {"setDensity NaN", [](Actor& a) { a.setDensity(kNaN); },
         [](const Actor& a) { EXPECT_EQ(a.density, physicsvalues::kDefaultDensity); }},
        {"setShapeSize NaN infinite", [](Actor& a) { a.setShapeSize(kNaN, kInfinity); },
         [](const Actor& a) {
             // NaN and +infinity both end at the minimum half-extent, matching the map rows for
             // width and radius.
             EXPECT_EQ(a.shapeWidth, physicsvalues::kMinimumHalfExtent);
             EXPECT_EQ(a.shapeHeight, physicsvalues::kMinimumHalfExtent);
         }},
        {"makeCircleShape NaN", [](Actor& a) { a.makeCircleShape(kNaN, 1.0f); },
         [](const Actor& a) { EXPECT_EQ(a.body->GetFixtureList()->GetShape()->m_radius, physicsvalues::kMinimumHalfExtent); }},
        {"setAngle NaN", [](Actor& a) { a.setAngle(kNaN); },
         [](const Actor& a) { EXPECT_EQ(a.angle, 0.0f); EXPECT_EQ(a.body->GetAngle(), 0.0f); }},
        {"setVelocity NaN infinite", [](Actor& a) { a.setVelocity(std::nan(""), -HUGE_VAL); },
         [](const Actor& a) { EXPECT_EQ(a.getVelocityX(), 0.0); EXPECT_EQ(a.getVelocityY(), 0.0); }},
        {"setPositionClamped NaN", [](Actor& a) { a.setPositionClamped(kNaN, kInfinity, true); },
         [](const Actor& a) { EXPECT_EQ(a.x, 0.0f); EXPECT_EQ(a.body->GetPosition().x, 0.0f); EXPECT_TRUE(std::isfinite(a.y)); }},
        {"damping -1 then rebuild", [](Actor& a) { a.damping = -1.0f; ActorRecreatePhysics(&a); },
         [](const Actor& a) { EXPECT_EQ(a.damping, 0.0f); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Actor* actor = make(1, ActorObject);
        actor->shapeKind = ShapeRectangle;
        actor->shapeWidth = 0.5f;
        actor->shapeHeight = 0.5f;
        // The actor starts away from the origin, so the 0 that the setPositionClamped row expects
        // comes from the clamp and not from the start position.
        actor->x = 3.0f;
        actor->y = 4.0f;
        // The body is built from these fields before the setter runs, so every setter acts on an
        // existing body.
        ActorRecreatePhysics(actor);
        ASSERT_NE(actor->body, nullptr);
        row.set(*actor);
        row.check(*actor);
        step();
        expectSaneBody(*actor, row.name);
        world_->removeAllActors();
    }
}

}  // namespace
