// The joint records of an actor and their Box2D joints: distance (spring or rigid),
// revolute (limit, motor or spring), the no-collision pair and the weld.
#include "actor/ActorJoint.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "engine/GameLog.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionActorCreateJoint = 223;
constexpr int32_t kSectionActorUpdateJoint = 224;

// Weld records naming this partner are set up at the midpoint already when only the
// partner's anchor and the reference angle are 0.
constexpr uint16_t kMidpointWeldPartner = 238;

ActorJoint* recordAt(Actor* actor, int32_t index) {
    if (!actor || index < 0 || static_cast<size_t>(index) >= actor->joints.size()) return nullptr;
    return actor->joints[static_cast<size_t>(index)];
}

void destroyJointsOfRecord(Actor& actor, const ActorJoint* record) {
    if (!actor.body || !actor.physicsWorld) return;
    const uintptr_t key = reinterpret_cast<uintptr_t>(record);
    std::vector<b2Joint*> doomed;
    for (b2JointEdge* edge = actor.body->GetJointList(); edge; edge = edge->next)
        if (edge->joint->GetUserData().pointer == key) doomed.push_back(edge->joint);
    for (b2Joint* joint : doomed) actor.physicsWorld->DestroyJoint(joint);
}

void setGroupIndex(b2Body* body, int16 group) {
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        b2Filter filter = fixture->GetFilterData();
        filter.groupIndex = group;
        fixture->SetFilterData(filter);
    }
}

// A spring: Box2D 2.4 takes stiffness and damping, converted from the frequency and the
// damping ratio; the length may then move freely between 0 and any length.
void makeSpring(b2DistanceJointDef& def, float frequency, float dampingRatio) {
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, def.bodyA, def.bodyB);
    def.minLength = 0.0f;
    def.maxLength = FLT_MAX;
}

} // namespace

bool actorCreateJoint(Actor* actor, int32_t index) {
    ActorJoint* record = recordAt(actor, index);
    if (!record) return false;
    actorprofile::Section section(kSectionActorCreateJoint);

    Actor* partner = actor->world ? actor->world->getActor(record->partnerId) : nullptr;
    if (!partner || partner == actor) {
        if (record->builtByPartner) return true;
        getGameLog().writeText("Broken joint in Actor ").writeInt(actor->id).writeText("\n");
        return false;
    }
    if (actor->hidden || partner->hidden) return true;
    if (!actor->body || !partner->body) {
        if (!partner->body) ActorRecreatePhysics(partner);
        if (!actor->body || !partner->body) return true;
    }
    if (record->builtByPartner) {
        for (size_t i = 0; i < partner->joints.size(); ++i) {
            ActorJoint* other = partner->joints[i];
            if (static_cast<int32_t>(other->partnerId) != actor->id) continue;
            other->builtByPartner = 0;
            actorUpdateJoint(partner, static_cast<int32_t>(i));
        }
        return true;
    }

    b2World* physics = actor->physicsWorld;
    b2Body* bodyA = actor->body;
    b2Body* bodyB = partner->body;
    const uintptr_t key = reinterpret_cast<uintptr_t>(record);
    switch (record->kind) {
    case JointDistance: {
        b2DistanceJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.localAnchorA.Set(record->anchorAX, record->anchorAY);
        def.localAnchorB.Set(record->anchorBX, record->anchorBY);
        def.length = record->lengthOrAngle;
        if (record->frequency > 0.0f) {
            makeSpring(def, record->frequency, 0.5f);
        } else {
            // Rigid: Box2D 2.4's default range would let the length drift.
            def.minLength = def.maxLength = def.length;
        }
        def.collideConnected = false;
        def.userData.pointer = key;
        physics->CreateJoint(&def);
        break;
    }
    case JointRevolute: {
        b2RevoluteJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.localAnchorA.Set(record->anchorAX, record->anchorAY);
        def.localAnchorB.Set(record->anchorBX, record->anchorBY);
        def.referenceAngle = record->lengthOrAngle;
        if (record->lowerAngle != record->upperAngle) {
            def.enableLimit = true;
            def.lowerAngle = record->lowerAngle;
            def.upperAngle = record->upperAngle;
        }
        if (record->motorSpeed != 0.0f) {
            def.enableMotor = true;
            def.motorSpeed = 20.0f * record->motorSpeed;
            def.maxMotorTorque = 20.0f * std::fabs(record->motorSpeed);
        } else if (record->frequency > 0.0f) {
            // The spring pulls a point beside the hinge toward the rest angle.
            b2DistanceJointDef spring;
            spring.bodyA = bodyA;
            spring.bodyB = bodyB;
            spring.localAnchorA.Set(record->anchorAX + 1.1f, record->anchorAY);
            spring.localAnchorB.Set(record->anchorBX + std::cos(-record->springAngle),
                                    record->anchorBY + std::sin(-record->springAngle));
            spring.length = 0.1f;
            makeSpring(spring, 0.1f * record->frequency, 0.4f);
            spring.collideConnected = false;
            spring.userData.pointer = key;
            physics->CreateJoint(&spring);
        }
        def.collideConnected = false;
        def.userData.pointer = key;
        physics->CreateJoint(&def);
        break;
    }
    case JointNoCollision:
        // No Box2D joint: both bodies go into group -1. Fixtures of group -1 never collide
        // with each other, so the pair also ignores every other body of group -1, not
        // only its partner.
        setGroupIndex(bodyA, -1);
        setGroupIndex(bodyB, -1);
        break;
    case JointWeld: {
        b2WeldJointDef def;
        const bool allZero = record->anchorAX == 0.0f && record->anchorAY == 0.0f && record->anchorBX == 0.0f &&
                             record->anchorBY == 0.0f && record->lengthOrAngle == 0.0f;
        const bool partnerRule = record->partnerId == kMidpointWeldPartner && record->anchorBX == 0.0f &&
                                 record->anchorBY == 0.0f && record->lengthOrAngle == 0.0f;
        if (allZero || partnerRule) {
            // First build: weld at the midpoint and keep the result, so later rebuilds
            // make the same joint wherever the actors are then.
            const b2Vec2 midpoint(0.5f * (actor->x + partner->x), 0.5f * (actor->y + partner->y));
            def.Initialize(bodyA, bodyB, midpoint);
            record->anchorAX = def.localAnchorA.x;
            record->anchorAY = def.localAnchorA.y;
            record->anchorBX = def.localAnchorB.x;
            record->anchorBY = def.localAnchorB.y;
            record->lengthOrAngle = def.referenceAngle;
        } else {
            def.bodyA = bodyA;
            def.bodyB = bodyB;
            def.localAnchorA.Set(record->anchorAX, record->anchorAY);
            def.localAnchorB.Set(record->anchorBX, record->anchorBY);
            def.referenceAngle = record->lengthOrAngle;
        }
        // Frequency 0: a rigid weld.
        b2AngularStiffness(def.stiffness, def.damping, 0.0f, 0.0f, bodyA, bodyB);
        def.collideConnected = false;
        def.userData.pointer = key;
        physics->CreateJoint(&def);
        break;
    }
    default:
        break;
    }
    return true;
}

void actorUpdateJoint(Actor* actor, int32_t index) {
    ActorJoint* record = recordAt(actor, index);
    if (!record) return;
    actorprofile::Section section(kSectionActorUpdateJoint);
    if (!actor->body) {
        ActorRecreatePhysics(actor);
        return;
    }
    destroyJointsOfRecord(*actor, record);
    actorCreateJoint(actor, index);
}

void Actor::addJoint(ActorJoint* record) {
    if (record) joints.push_back(record);
}

void Actor::addJointRecord(const ActorJoint& record) {
    addJoint(new ActorJoint(record));
}

void Actor::removeJoint(int32_t index) {
    ActorJoint* record = recordAt(this, index);
    if (!record) return;
    destroyJointsOfRecord(*this, record);
    delete record;
    joints.erase(joints.begin() + index);
}

void Actor::removeJointsExcept(int32_t keepId) {
    for (size_t i = 0; i < joints.size();) {
        if (static_cast<int32_t>(joints[i]->partnerId) != keepId) removeJoint(static_cast<int32_t>(i));
        else ++i;
    }
    if (!world) return;
    for (Actor* other : world->actors) {
        if (!other || other == this || other->id == keepId) continue;
        for (size_t i = 0; i < other->joints.size();) {
            if (static_cast<int32_t>(other->joints[i]->partnerId) == id) other->removeJoint(static_cast<int32_t>(i));
            else ++i;
        }
    }
}

void Actor::rotateJointAngles(float turn) {
    // A rebuild may drop broken records, so the revolute ones are noted first and each is
    // looked up again before it is turned.
    std::vector<ActorJoint*> revolute;
    for (ActorJoint* record : joints)
        if (record->kind == JointRevolute) revolute.push_back(record);
    for (ActorJoint* record : revolute) {
        if (std::find(joints.begin(), joints.end(), record) == joints.end()) continue;
        record->springAngle += turn;
        ActorRecreatePhysics(this);
    }
}
