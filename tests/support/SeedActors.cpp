// Small actors of every kind for seeds and bad-number tests; see SeedActors.h.
#include "support/SeedActors.h"

#include <limits>

#include "actor/Actor.h"
#include "actor/Animation.h"
#include "actor/BodyPart.h"
#include "world/World.h"

namespace testsupport {
namespace {

// Written by the bad-value table into actor fields.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A closed square: the fifth vertex repeats the first; half 1.5 spans -1.5 to 1.5 on both axes.
Polygon squareOutline(float half) {
    Polygon outline;
    outline.addVertex(-half, -half, 0.0f);
    outline.addVertex(half, -half, 0.0f);
    outline.addVertex(half, half, 0.0f);
    outline.addVertex(-half, half, 0.0f);
    outline.addVertex(-half, -half, 0.0f);
    return outline;
}

// Part 0 is the root (parent -1); part 1 reuses the record, so it shares the texture and is placed
// at x 0.5 under part 0.
void addLooks(Actor& actor) {
    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.texturePath = "graphics/default.png";
    actor_add_body_part(&actor, record);
    record.id = 1;
    record.parentId = 0;
    record.x = 0.5f;
    actor_add_body_part(&actor, record);
    const int32_t index = actor.addAnimation(0);
    // addAnimation returns an index into animations, used to reach the new entry.
    Animation& wave = actor.animations[static_cast<size_t>(index)];
    wave.name = "wave";
    wave.length = 10;
    // Two tracks, with a keyframe only on track 1 at frame 5 of 10.
    wave.tracks.resize(2);
    Keyframe key;
    key.frame = 5;
    key.angleZ = 30.0f;
    key.scaleX = 0.5f;
    wave.tracks[1].keyframes = {key};
}

}  // namespace

// The slot order bot, box, item, chain object, terrain is the order BadPhysicsValue::actorIndex
// counts in.
std::vector<Actor*> makeSeedActors(World& world, int32_t firstId) {
    std::vector<Actor*> actors;
    Actor* bot = world.createActorInSlot(firstId, ActorBot);
    bot->shapeKind = ShapeCircle;
    bot->shapeWidth = bot->shapeHeight = 0.5f;
    bot->x = 2.5f;
    bot->y = -3.0f;
    bot->angle = 0.75f;
    bot->damping = 1.7f;
    bot->density = 1.0f;
    actors.push_back(bot);

    Actor* box = world.createActorInSlot(firstId + 1, ActorObject);
    box->shapeKind = ShapeRectangle;
    box->shapeWidth = 1.25f;
    box->shapeHeight = 0.5f;
    box->x = -4.0f;
    box->y = 6.5f;
    box->density = 2.0f;
    box->damping = 0.5f;
    addLooks(*box);
    actors.push_back(box);

    Actor* item = world.createActorInSlot(firstId + 2, ActorItem);
    item->shapeKind = ShapeCircle;
    item->shapeWidth = item->shapeHeight = 0.25f;
    item->x = 8.0f;
    item->y = 1.0f;
    item->itemTypeId = 3;
    item->itemCount = 2;
    actors.push_back(item);

    Actor* chain = world.createActorInSlot(firstId + 3, ActorObject);
    chain->makeChainShape(squareOutline(1.5f), 1.0f);
    chain->x = -9.0f;
    chain->y = -9.0f;
    chain->density = 0.0f;
    actors.push_back(chain);

    Actor* terrain = world.createActorInSlot(firstId + 4, ActorTerrain);
    terrain->makeChainShape(squareOutline(2.0f), 1.0f);
    terrain->x = 12.0f;
    terrain->y = -12.0f;
    actors.push_back(terrain);
    // Bodies are rebuilt only once every field is set, so each body matches its actor.
    for (Actor* actor : actors) ActorRecreatePhysics(actor);
    return actors;
}

const std::vector<BadPhysicsValue>& badPhysicsValues() {
    // Built once on the first call. Only the x and y entries are flagged as position damage; the
    // first chain entry copies the graphics outline into the physics outline so both carry the
    // NaN, while the second changes only the physics outline; indices 1 and 2 exist since the
    // outline has five vertices.
    static const std::vector<BadPhysicsValue> values = {
        {"bot damping -1", 0, [](Actor& a) { a.damping = -1.0f; }, false},
        {"bot damping -2.5e-35", 0, [](Actor& a) { a.damping = -2.5e-35f; }, false},
        {"box damping NaN", 1, [](Actor& a) { a.damping = kNaN; }, false},
        {"box damping infinite", 1, [](Actor& a) { a.damping = kInfinity; }, false},
        {"box density 1e-44", 1, [](Actor& a) { a.density = 1e-44f; }, false},
        {"box density -3", 1, [](Actor& a) { a.density = -3.0f; }, false},
        {"box density NaN", 1, [](Actor& a) { a.density = kNaN; }, false},
        {"box density 3e38", 1, [](Actor& a) { a.density = 3e38f; }, false},
        {"bot angle NaN", 0, [](Actor& a) { a.angle = kNaN; }, false},
        {"box width NaN", 1, [](Actor& a) { a.shapeWidth = kNaN; }, false},
        {"box height 1e30", 1, [](Actor& a) { a.shapeHeight = 1e30f; }, false},
        {"item radius infinite", 2, [](Actor& a) { a.shapeWidth = kInfinity; }, false},
        {"item bounciness NaN", 2, [](Actor& a) { a.bounciness = static_cast<double>(kNaN); }, false},
        {"chain point NaN", 3, [](Actor& a) { a.graphicsOutline.vertices[1].x = kNaN;
                                              a.physicsOutline = a.graphicsOutline; }, false},
        {"chain point -infinite", 3, [](Actor& a) { a.physicsOutline.vertices[2].y = -kInfinity; }, false},
        {"box x NaN", 1, [](Actor& a) { a.x = kNaN; }, true},
        {"bot y infinite", 0, [](Actor& a) { a.y = kInfinity; }, true},
        {"item x -infinite", 2, [](Actor& a) { a.x = -kInfinity; }, true},
    };
    return values;
}

}  // namespace testsupport
