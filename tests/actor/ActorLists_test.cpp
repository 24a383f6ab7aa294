// The small lists of an actor: tags, sounds, lights, texture replacements, held actors.
#include "ActorFeatureFixture.h"

namespace {

using actortest::ActorFeatureFixture;

class ActorLists : public ActorFeatureFixture {};

// Tags compare exactly: "Door" and "door" both stay, a repeated "Door" is ignored and the order of
// first addition is kept.
TEST_F(ActorLists, TagsAreExactAndUnique) {
    Actor* crate = make(1, ActorObject);
    crate->addTag("Door");
    crate->addTag("door");
    crate->addTag("Door");
    EXPECT_EQ(crate->tags, (std::vector<std::string>{"Door", "door"}));
    EXPECT_TRUE(crate->hasTag("door"));
    EXPECT_FALSE(crate->hasTag("DOOR"));
    // Removing a tag that is not there leaves the list unchanged.
    crate->removeTag("missing");
    EXPECT_EQ(crate->tags.size(), 2u);
    crate->removeTag("Door");
    EXPECT_EQ(crate->tags, std::vector<std::string>{"door"});
}

TEST_F(ActorLists, SoundsFollowTheActorAndLoopsAreKeptByName) {
    SoundEngine& sound = getSoundEngine();
    Actor* crate = make(4, ActorObject);
    // playSound with an empty name plays nothing and returns 0, while startLoopSound with an empty
    // name returns -1 further down.
    EXPECT_EQ(crate->playSound(""), 0);
    const int32_t once = crate->playSound("creak");
    ASSERT_GE(once, 0);
    // A one-shot sound is tied to the actor's id 4 and has flag 0; loops get a nonzero flag.
    EXPECT_EQ(sound.playingSounds().at(once).actorId, 4);
    EXPECT_EQ(sound.playingSounds().at(once).flag, 0);
    crate->stopSound("creak");
    testsupport::updateSoundsForTests(); // the stop takes effect
    EXPECT_FALSE(sound.isPlaying(once));

    const int32_t loop = crate->startLoopSound("fire");
    ASSERT_GE(loop, 0);
    EXPECT_NE(sound.playingSounds().at(loop).flag, 0);
    const size_t playing = sound.playingSounds().size();
    EXPECT_EQ(crate->startLoopSound("fire"), loop); // still playing: nothing starts
    EXPECT_EQ(sound.playingSounds().size(), playing);
    // The list holds one entry per loop name.
    ASSERT_EQ(crate->loopSounds.size(), 1u);

    sound.stopSound(loop, true); // ended on its own: the entry stays until asked again
    EXPECT_EQ(crate->loopSounds.size(), 1u);
    // The ended loop starts anew under a fresh id. The existing entry is updated rather than a
    // second one added.
    const int32_t again = crate->startLoopSound("fire");
    EXPECT_NE(again, loop);
    ASSERT_EQ(crate->loopSounds.size(), 1u);
    EXPECT_EQ(crate->loopSounds[0].soundId, again);

    EXPECT_EQ(crate->startLoopSound(""), -1); // nothing plays: not remembered
    EXPECT_EQ(crate->loopSounds.size(), 1u);

    const int32_t wind = crate->startLoopSound("wind");
    // Stopping by name removes only the "fire" entry. "wind" keeps playing until stopAllLoopSounds
    // empties the list.
    crate->stopLoopSound("fire");
    testsupport::updateSoundsForTests();
    EXPECT_FALSE(sound.isPlaying(again));
    ASSERT_EQ(crate->loopSounds.size(), 1u);
    crate->stopAllLoopSounds();
    testsupport::updateSoundsForTests();
    EXPECT_FALSE(sound.isPlaying(wind));
    EXPECT_TRUE(crate->loopSounds.empty());
}

TEST_F(ActorLists, CarriedLightsAndTheLightOfALightActor) {
    Actor* torch = make(1, ActorObject);
    // The arguments are red, green, blue, shadow flag, body part, an offset, offsetY, heightOffset
    // and targetRadius, as the checks on the first light show. Its radius starts at 0.
    torch->addAttachedLight(255, 128, -20, 1, 3, 0.5, -0.5, -2.0, 3.005);
    torch->addAttachedLight(255, 128, -20, 1, -1, 0.0, 0.0, 0.0, 3.02);
    ASSERT_EQ(torch->attachedLights.size(), 2u);
    const DynamicLight& first = torch->attachedLights[0];
    EXPECT_EQ(first.targetRadius, 3.005f);
    EXPECT_EQ(first.radius, 0.0f);
    EXPECT_EQ(first.bodyPartId, 3);
    EXPECT_EQ(first.offsetY, -0.5f);
    EXPECT_EQ(first.heightOffset, -2.0f);
    EXPECT_EQ(first.blue, -20);

    // A match needs the same colour and shadow flag and a radius close to the one given. 3.0
    // matches 3.005 but not 3.02, and one light goes per call.
    torch->removeAttachedLight(255, 128, -20, 0, 3.0); // other shadow flag
    EXPECT_EQ(torch->attachedLights.size(), 2u);
    torch->removeAttachedLight(255, 128, -20, 1, 3.0); // matches 3.005, not 3.02
    ASSERT_EQ(torch->attachedLights.size(), 1u);
    EXPECT_EQ(torch->attachedLights[0].targetRadius, 3.02f);
    torch->removeAttachedLight(255, 128, -20, 1, 3.0);
    EXPECT_EQ(torch->attachedLights.size(), 1u);
    torch->clearAttachedLights();
    EXPECT_TRUE(torch->attachedLights.empty());

    // A light actor builds its light from its own fields: id, lightArea as the radius, position,
    // elevation, colour and lightNoShadows as the shadow flag.
    Actor* lamp = make(2, ActorLight);
    lamp->x = 3.0f;
    lamp->y = -4.0f;
    lamp->lightArea = 7.5;
    lamp->lightRed = 10;
    lamp->lightGreen = 20;
    lamp->lightBlue = 30;
    lamp->lightNoShadows = 1;
    const DynamicLight light = lamp->getDynamicLight();
    EXPECT_EQ(light.lightId, 2);
    EXPECT_EQ(light.radius, 7.5f);
    EXPECT_EQ(light.x, 3.0f);
    EXPECT_EQ(light.y, -4.0f);
    EXPECT_EQ(light.height, lamp->getElevation());
    EXPECT_EQ(light.red, 10);
    EXPECT_EQ(light.blue, 30);
    EXPECT_EQ(light.shadowFlag, 1);
    EXPECT_EQ(light.extraFlag, 0);
}

TEST_F(ActorLists, TextureReplacementAnswersWhetherTheListChanged) {
    Actor* bot = make(1, ActorBot);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The call answers whether the list changed. Removing an absent entry, or setting the same
    // pair again, gives false.
    EXPECT_FALSE(bot->setTextureReplacement("red", ""));
    EXPECT_TRUE(bot->textureReplacements.empty());
    EXPECT_TRUE(bot->setTextureReplacement("red", "blue"));
    EXPECT_FALSE(bot->setTextureReplacement("red", "blue"));
    EXPECT_TRUE(bot->setTextureReplacement("Red", "green")); // exact comparison
    // Replacing "red" keeps it at the front; an empty replacement then removes it.
    EXPECT_TRUE(bot->setTextureReplacement("red", "gold"));
    EXPECT_EQ(bot->textureReplacements, (Pairs{{"red", "gold"}, {"Red", "green"}}));
    EXPECT_TRUE(bot->setTextureReplacement("red", ""));
    EXPECT_EQ(bot->textureReplacements, (Pairs{{"Red", "green"}}));
}

TEST_F(ActorLists, AttachingDetachingAndRemovingHeldActors) {
    Actor* cart = make(1, ActorObject);
    Actor* horse = make(2, ActorObject);
    Actor* barrel = make(3, ActorObject);
    // Holding sets the held actor's holderId and adds an entry with its id and offsets.
    cart->addAttachment(*barrel, 1.0, 0.5, 0.25);
    EXPECT_EQ(barrel->holderId, 1);
    ASSERT_EQ(cart->attachments.size(), 1u);
    EXPECT_EQ(cart->attachments[0].actorId, 3);
    EXPECT_EQ(cart->attachments[0].offsetY, 0.5f);

    horse->addAttachment(*barrel, 0.0, 0.0, 0.0); // moves from the cart to the horse
    EXPECT_TRUE(cart->attachments.empty());
    EXPECT_EQ(horse->attachments.size(), 1u);
    EXPECT_EQ(barrel->holderId, 2);

    barrel->detachFromHolder();
    EXPECT_TRUE(horse->attachments.empty());
    EXPECT_EQ(barrel->holderId, -1);

    horse->removeAttachment(*cart); // not held: still gets no holder
    cart->holderId = 5;
    // The horse has no entry for the cart, yet removeAttachment still resets the cart's holderId
    // from 5 to -1.
    horse->removeAttachment(*cart);
    EXPECT_EQ(cart->holderId, -1);
}

TEST_F(ActorLists, DetachingInAnEditorWorldClearsEveryHoldersEntry) {
    Actor* a = make(1, ActorObject);
    Actor* b = make(2, ActorObject);
    Actor* held = make(3, ActorObject);
    a->attachments.push_back(ActorAttachment{3, 0, 0, 0});
    b->attachments.push_back(ActorAttachment{3, 0, 0, 0});
    // Both a and b list the held actor, but its holderId names only a.
    held->holderId = 1;

    held->detachFromHolder(); // a game world asks only the holder
    EXPECT_TRUE(a->attachments.empty());
    EXPECT_EQ(b->attachments.size(), 1u);

    a->attachments.push_back(ActorAttachment{3, 0, 0, 0});
    // In an editor world, every actor's entry for the held actor is removed.
    world_->editorFlag = 1;
    held->detachFromHolder();
    EXPECT_TRUE(a->attachments.empty());
    EXPECT_TRUE(b->attachments.empty());
    EXPECT_EQ(held->holderId, -1);
}

TEST_F(ActorLists, HeldActorsFollowTheHoldersPositionAndFacing) {
    Actor* holder = make(1, ActorObject);
    Actor* held = make(2, ActorObject);
    Actor* second = make(3, ActorObject);
    holder->setPositionClamped(5.0f, 5.0f, true);
    holder->setAngle(static_cast<float>(M_PI / 2));
    // The holder is at (5, 5) facing π/2. Its entries are one at offset (1, 0), one for id 99
    // which has no actor, and one at offset (0, 2) with an extra angle of 0.5.
    holder->attachments = {ActorAttachment{2, 1.0f, 0.0f, 0.0f}, ActorAttachment{99, 0, 0, 0},
                           ActorAttachment{3, 0.0f, 2.0f, 0.5f}};
    holder->updateAttachments();

    ASSERT_EQ(holder->attachments.size(), 2u); // the vanished actor's entry goes
    EXPECT_EQ(held->holderId, 1);
    // Rotating (1, 0) by π/2 gives (0, 1), so the first held actor lands at (5, 6) and takes the
    // holder's angle.
    EXPECT_NEAR(held->getX(), 5.0f, 1e-5);
    EXPECT_NEAR(held->getY(), 6.0f, 1e-5);
    EXPECT_NEAR(held->getAngle(), M_PI / 2, 1e-6);
    EXPECT_EQ(second->holderId, 1);
    // Rotating (0, 2) by π/2 gives (-2, 0), which puts the second actor at (3, 5); its angle is
    // the holder's plus 0.5.
    EXPECT_NEAR(second->getX(), 3.0f, 1e-5);
    EXPECT_NEAR(second->getY(), 5.0f, 1e-5);
    EXPECT_NEAR(second->getAngle(), M_PI / 2 + 0.5, 1e-6);
}

} // namespace
