/*
 * Tests how Actor entities are created, replaced and deleted, and checks their small accessors
 * against the fixture's world, scene view and live-object counters. Creation is checked for each
 * kind: its default fields, the root body part, and for bots only an inventory and an AI brain.
 * The random draws for the idle sound timer and the key are replayed from a fixed seed. Deletion
 * is traced through the actor grid's onRemove hook to check the order of its teardown steps and
 * that sounds, physics bodies, body parts and texture references are released. Later tests cover
 * refiling in the grid on a type change, type and display names, setters and holder attachments.
 */
#include <box2d/box2d.h>

#include "ActorFixture.h"
#include "combat/Brain.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace {

using actortest::ActorFixture;

class ActorEntity : public ActorFixture {};

// Kinds 0 to 4 are built with id type + 1. Only the bot gets a brain, so the brain count rises by
// exactly one over the whole loop.
TEST_F(ActorEntity, EachKindGetsTheDefaultsOfItsKind) {
    const int32_t brainsBefore = liveBrainCount;
    for (int32_t type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        Actor* actor = make(type + 1, type);
        EXPECT_EQ(actor->type, type);
        EXPECT_EQ(actor->id, type + 1);
        EXPECT_EQ(actor->variables[VarThis], static_cast<float>(type + 1));
        EXPECT_EQ(actor->world, world_);
        EXPECT_EQ(actor->sceneView, view_);
        EXPECT_EQ(actor->tallObject, type == ActorObject ? 0 : 1);
        if (type == ActorBot) {
            ASSERT_EQ(actor->inventory.size(), 2u);
            EXPECT_EQ(actor->inventory[0].slotIndex, 0);
            EXPECT_EQ(actor->inventory[1].slotIndex, 1);
            EXPECT_LE(actor->inventory[1].count, 0);
            ASSERT_NE(actor->aiBrain, nullptr);
            EXPECT_EQ(actor->aiBrain->owner, actor);
        } else {
            EXPECT_TRUE(actor->inventory.empty());
            EXPECT_EQ(actor->aiBrain, nullptr);
        }

        // The root part: id -1, parent 0, a Wall with its terrain settings and a node.
        BodyPart* root = actor->rootBodyPart;
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->id, -1);
        EXPECT_EQ(root->parentId, 0);
        EXPECT_EQ(root->effect3d, 2);
        EXPECT_EQ(root->textureOffsetX, 0.5f);
        EXPECT_EQ(root->textureScaleY, 2.5f);
        EXPECT_EQ(root->height, 3.0f);
        EXPECT_TRUE(root->texturePath.empty());
        ASSERT_NE(root->node, nullptr);
        // The root's scene node is created detached, with no parent.
        EXPECT_EQ(root->node->getParent(), nullptr);
        EXPECT_EQ(actor->bodyPartList, std::vector<BodyPart*>{root});
        // Only the root, which has id -1, is in the list, so the first free id is 0.
        EXPECT_EQ(actor->getFreeBodyPartId(), 0);

        // A sample of the scalar defaults.
        EXPECT_EQ(actor->poseChanged, 1);
        EXPECT_EQ(actor->changed, 1);
        EXPECT_EQ(actor->positionChanged, 1);
        EXPECT_EQ(actor->poseFlag, 1);
        EXPECT_EQ(actor->itemTypeId, -1);
        EXPECT_EQ(actor->ownerId, -1);
        EXPECT_EQ(actor->holderId, -1);
        EXPECT_EQ(actor->standingOnId, -1);
        EXPECT_EQ(actor->shapeKind, ShapeNone);
        EXPECT_FLOAT_EQ(actor->damping, 1.7f);
        EXPECT_FLOAT_EQ(actor->sunlightFiltering, 0.35f);
        EXPECT_EQ(actor->elevationSampleX, -1000000000.0f);
        EXPECT_EQ(actor->bounciness, -1.0);
        EXPECT_EQ(actor->highlightTime, -1.0f);
        EXPECT_EQ(actor->tintTime, -1.0f);
        EXPECT_EQ(actor->draggingSoundId, -1);
        EXPECT_EQ(actor->inventoryLastSlot, 1);
        EXPECT_EQ(actor->worldHalfSize, world_->getMapSize());
        // The idle sound timer is drawn uniformly from [10, 30).
        EXPECT_GE(actor->idleSoundTimer, 10.0);
        EXPECT_LT(actor->idleSoundTimer, 30.0);
        // Per the formula at 233, the key is (r mod 4294967295 + 2^31) wrapped to 32 bits.
        // Reaching 2147483647 would need r mod 4294967295 to equal 2^32 - 1, which is out of
        // range; r = 0 gives -2147483648.
        EXPECT_NE(actor->key, 2147483647);
        EXPECT_EQ(actor->body, nullptr);
    }
    EXPECT_EQ(liveBrainCount, brainsBefore + 1);
}

TEST_F(ActorEntity, KeyAndIdleTimerComeFromTheGlobalGeneratorInOrder) {
    // Replay the draws of one creation: the idle sound timer first, then the key.
    seedRandom(2024);
    // The draw order matters: the timer is drawn first and the key second. Reseeding with 2024
    // makes make() repeat exactly these draws.
    const double idle = randomDouble(10.0, 30.0);
    const uint64_t r = nextRandomUInt32();
    const int32_t expectedKey = static_cast<int32_t>(static_cast<uint32_t>((r % 4294967295ULL) + 2147483648ULL));

    seedRandom(2024);
    Actor* first = make(1, ActorObject);
    EXPECT_EQ(first->idleSoundTimer, idle);
    EXPECT_EQ(first->key, expectedKey);
    Actor* second = make(2, ActorObject);
    // The first creation has already advanced the generator, so the second actor draws a different
    // key.
    EXPECT_NE(second->key, first->key);
}

TEST_F(ActorEntity, CreatingInAnOccupiedSlotReplacesTheActor) {
    const int32_t before = liveActorCount;
    const int32_t brains = liveBrainCount;
    Actor* old = make(3, ActorBot);
    EXPECT_EQ(liveActorCount, before + 1);
    // Making into occupied slot 3 deletes the old bot. The actor count stays the same, its brain
    // is freed, and the new actor becomes the spawned one.
    Actor* replacement = make(3, ActorItem);
    EXPECT_NE(replacement, nullptr);
    EXPECT_EQ(world_->getActor(3), replacement);
    EXPECT_EQ(liveActorCount, before + 1);
    EXPECT_EQ(liveBrainCount, brains);
    EXPECT_EQ(world_->getSpawnedActor(), replacement);
    (void)old;

    // With true, createActor chooses the id itself; here it yields 1, and the empty slots 2, 99
    // and -1 still return null.
    Actor* next = world_->createActor(ActorObject, true);
    EXPECT_EQ(next->id, 1);
    EXPECT_EQ(world_->getActor(-1), nullptr);
    EXPECT_EQ(world_->getActor(2), nullptr);
    EXPECT_EQ(world_->getActor(99), nullptr);
}

TEST_F(ActorEntity, DeleteActorEndsTheStunFirstAndReleasesEverythingOnce) {
    Race& race = addRace(1, "Reed Imp");
    race.startStunScript.clear();
    Actor* bot = make(4, ActorBot);
    bot->raceId = 1;
    bot->stunTime = 2.0f;
    bot->setColorTint(-100, -100, 100, 0.0f);

    const int32_t soundId = getSoundEngine().playPositionalSound("hum", bot->id, 1, 1.0f, 1.0f);
    bot->loopSounds.push_back(ActorLoopSound{"hum", soundId});
    bot->joints.push_back(new ActorJoint());

    // The body lives in this local b2World, so a body count of 0 afterwards shows that deleteActor
    // destroyed it through physicsWorld.
    b2World physics(b2Vec2(0.0f, 0.0f));
    bot->physicsWorld = &physics;
    b2BodyDef bodyDef;
    bot->body = physics.CreateBody(&bodyDef);

    const int32_t referencesBefore = textureReferences();
    BodyPartRecord record;
    record.id = 0;
    record.texturePath = "graphics/body.png";
    BodyPart* part = actor_add_body_part(bot, record);
    ASSERT_NE(part, nullptr);
    part->node = new LayeringSceneNode(view_->device);
    bot->rootBodyPart->node->addChild(part->node);
    // Each texture fetch adds one reference, so the two paths raise the count by 2; deletion must
    // bring it back.
    ASSERT_NE(get_texture(bot, "graphics/body.png"), nullptr);
    ASSERT_NE(get_texture(bot, "graphics/head.png"), nullptr);
    EXPECT_EQ(textureReferences(), referencesBefore + 2);

    // What the grid removal (step 5) sees: the stun already ended, the brain and the
    // loop sounds not yet gone.
    struct Seen {
        int32_t tintRed = 1;
        float tintTime = 1.0f;
        bool hadBrain = false;
        size_t loopSounds = 0;
    } seen;
    world_->actorGrid.onRemove = [&](const Actor* actor) {
        seen.tintRed = actor->tintRed;
        seen.tintTime = actor->tintTime;
        seen.hadBrain = actor->aiBrain != nullptr;
        seen.loopSounds = actor->loopSounds.size();
    };
    const int32_t actorsBefore = liveActorCount;
    const int32_t brainsBefore = liveBrainCount;
    const int32_t partsBefore = liveBodyPartCount;
    deleteActor(bot);
    // deleteActor is called directly here, so the test clears the world slot itself and the world
    // keeps no pointer to the freed actor.
    world_->actors[4] = nullptr;

    EXPECT_EQ(seen.tintRed, 0);
    EXPECT_EQ(seen.tintTime, 0.0f);
    EXPECT_TRUE(seen.hadBrain);
    EXPECT_EQ(seen.loopSounds, 1u);
    EXPECT_EQ(liveActorCount, actorsBefore - 1);
    EXPECT_EQ(liveBrainCount, brainsBefore - 1);
    // Two parts are freed: the root and the part added at 284.
    EXPECT_EQ(liveBodyPartCount, partsBefore - 2);
    // The stop is applied only on the sound engine's next update.
    testsupport::updateSoundsForTests(); // the stop takes effect
    EXPECT_FALSE(getSoundEngine().isPlaying(soundId));
    EXPECT_EQ(physics.GetBodyCount(), 0);
    EXPECT_EQ(textureReferences(), referencesBefore);
    EXPECT_TRUE(seen.hadBrain); // the grid removal ran, before the brain went
    // The hook captures the local seen, so it is cleared before that variable goes out of scope.
    world_->actorGrid.onRemove = {};
}

// Setting the same type leaves the grid alone. A new type removes the actor once and files it on
// the new kind's layer.
TEST_F(ActorEntity, SetTypeRefilesOnlyOnAChange) {
    Actor* actor = make(2, ActorObject);
    world_->actorGrid.updateActor(actor);
    int removals = 0;
    world_->actorGrid.onRemove = [&](const Actor*) { ++removals; };
    actor->setType(ActorObject);
    EXPECT_EQ(removals, 0);

    actor->setType(ActorItem);
    EXPECT_EQ(actor->type, ActorItem);
    EXPECT_EQ(removals, 1);
    // Filed anew as an item (layer 4) and no longer as an object (layer 0).
    ASSERT_EQ(actor->gridCells.size(), 1u);
    EXPECT_EQ(actor->gridCells[0].layer, 4);
    ActorGridIterator it;
    world_->actorGrid.query(it, 0, actor->x, actor->y, actor->x, actor->y);
    EXPECT_EQ(it.actor, nullptr);
    world_->actorGrid.query(it, 4, actor->x, actor->y, actor->x, actor->y);
    EXPECT_EQ(it.actor, actor);
    // The hook captures the local removals, so it is cleared before the test ends.
    world_->actorGrid.onRemove = {};
    EXPECT_EQ(actor->tallObject, 0); // fields of the old kind stay
}

TEST_F(ActorEntity, TypeNames) {
    Actor* actor = make(1, ActorObject);
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "object"}, {1, "item"}, {2, "terrain"}, {3, "bot"}, {4, "light"}, {7, "unknown type"}, {-1, "unknown type"}};
    for (const auto& [type, name] : cases) {
        actor->type = type;
        EXPECT_EQ(actor->getTypeName(), name) << type;
    }
}

TEST_F(ActorEntity, DisplayNamesDeriveFromRaceAndItemType) {
    addRace(2, "Fen Troll");
    addItemType(7, "Reed", "Reeds");

    Actor* bot = make(1, ActorBot);
    bot->raceId = 2;
    // With true, a nameless bot falls back to its race name; with false it stays empty until
    // setName gives it one.
    EXPECT_EQ(bot->getDisplayName(true), "Fen Troll");
    EXPECT_EQ(bot->getDisplayName(false), "");
    bot->setName("Grub");
    EXPECT_EQ(bot->getDisplayName(true), "Grub");

    Actor* item = make(2, ActorItem);
    item->itemTypeId = 7;
    item->name = "own";
    // Only a count of exactly 1 uses the singular; every other count, 0 included, prints the count
    // and the plural.
    const std::vector<std::pair<int32_t, std::string>> counts = {{1, "Reed"}, {3, "3 Reeds"}, {0, "0 Reeds"}};
    for (const auto& [count, expected] : counts) {
        item->itemCount = count;
        EXPECT_EQ(item->getDisplayName(true), expected) << count;
    }
    EXPECT_EQ(item->getDisplayName(false), "own");

    Actor* object = make(3, ActorObject);
    object->name = "Stump";
    EXPECT_EQ(object->getDisplayName(true), "Stump");
}

TEST_F(ActorEntity, SimpleSettersMarkWhatTheyChange) {
    Actor* actor = make(1, ActorObject);
    Actor* other = make(2, ActorObject);
    actor->changed = 0;
    actor->setAltitude(2.5);
    EXPECT_EQ(actor->altitude, 2.5);
    EXPECT_EQ(actor->changed, 1);
    // setAltitude marks the actor changed and resets the cached display elevation to -99999.
    EXPECT_EQ(actor->displayElevation, -99999.0f);

    actor->addRayIgnoredActor(*other);
    EXPECT_EQ(actor->rayIgnoredActors, std::vector<int32_t>{2});
    actor->addRemovedBodyPart(4);
    // The second add of 4 is ignored, so the list holds each id once.
    actor->addRemovedBodyPart(4);
    EXPECT_EQ(actor->getRemovedBodyParts(), std::vector<int32_t>{4});
    actor->linkedIds = {5, 6};
    actor->popLinkedId();
    actor->popLinkedId();
    // The third pop runs on an empty list and leaves it empty.
    actor->popLinkedId();
    EXPECT_TRUE(actor->linkedIds.empty());

    actor->angle = static_cast<float>(3.14159265358979 / 2);
    EXPECT_FLOAT_EQ(actor->getAngleDegrees(), 90.0f);
    other->x = 3.0f;
    other->y = 4.0f;
    // With the actor at the origin and the other at (3, 4): 3^2 + 4^2 = 25, with no square root
    // taken.
    EXPECT_EQ(actor->distanceSquaredTo(*other), 25.0f);

    actor->stunTime = 0.5f;
    EXPECT_TRUE(actor->isStunned());
    actor->setHidden(true);
    EXPECT_EQ(actor->hidden, 1);
}

TEST_F(ActorEntity, HoldersKeepAttachmentsByIdAndLetGo) {
    Actor* holder = make(1, ActorBot);
    Actor* held = make(2, ActorItem);
    held->x = 1.0f;
    // Attaching records the held actor's id and its offset from the holder (held x 1, holder at 0,
    // offset 1). Detaching removes the entry and resets holderId to -1.
    held->attachToHolder(1);
    ASSERT_EQ(holder->attachments.size(), 1u);
    EXPECT_EQ(holder->attachments[0].actorId, 2);
    EXPECT_FLOAT_EQ(holder->attachments[0].offsetX, 1.0f);
    EXPECT_EQ(held->holderId, 1);
    held->detachFromHolder();
    EXPECT_TRUE(holder->attachments.empty());
    EXPECT_EQ(held->holderId, -1);
}

} // namespace
