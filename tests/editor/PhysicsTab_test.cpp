// The physics tab driven through the editor's input: the shape buttons and fields, the
// collision toggles, adding joints through the picker, the joint properties and their
// gauges, anchor and shape handles, attaches, deleting, stale selections, and one undo step
// for every change that restores what it changed exactly.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "ObjectPanelFixture.h"
#include "actor/ActorRecords.h"
#include "engine/GameLog.h"
#include "graphics/GuiLayoutCheck.h"
#include "world/World.h"

namespace editortest {
namespace {

// A float value of pi for the gauge and dial angles; the target-angle test divides by it to count
// eighths of a turn.
constexpr float kPi = 3.14159265358979f;
// Key codes that typeInto pushes through platform::pushKeyEvent, each as a press followed by a
// release.
constexpr int kBackspaceKey = 0x08;
constexpr int kEnterKey = 0x0D;
constexpr int kEndKey = 0x23;

// Builds on ObjectPanelInput's clicks, steps and actor helpers, and adds ways to find the last
// frame's rectangles, to type into a value field, and to make joint record pairs directly without
// going through the tab.
class PhysicsTab : public ObjectPanelInput {
protected:
    // A screen rectangle in pixels.
    struct Box {
        // Pixel coordinates of a draw command's first point (x1, y1) and second point (x2, y2).
        float x1, y1, x2, y2;
        // The centre is truncated to an int: a box from x 10 to x 15 gives 12.
        int cx() const { return static_cast<int>((x1 + x2) / 2); }
        int cy() const { return static_cast<int>((y1 + y2) / 2); }
    };
    // The last frame's rectangles with this fill and outline, in drawing order.
    std::vector<Box> rects(uint32_t fill, uint32_t outline) const {
        // The draw list holds points as fractions of the screen, so each is multiplied by the
        // view's size: an x of 0.5 on a 1280-wide view becomes pixel 640.
        std::vector<Box> out;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList()) {
            const GuiDrawCommand& c = item.command;
            // Kind, fill and outline must all match exactly, so a rectangle with the same fill but
            // an outline is skipped.
            if (c.kind != GuiDrawKind::Rect || c.color != fill || c.outlineColor != outline) continue;
            out.push_back({c.points[0].x * width(), c.points[0].y * height(), c.points[1].x * width(),
                           c.points[1].y * height()});
        }
        return out;
    }
    float width() const { return static_cast<float>(view_->width()); }
    float height() const { return static_cast<float>(view_->height()); }
    // The value fields' sliders (grey, no outline): density, damping, bounciness, then the
    // selected joint's fields.
    Box slider(size_t n) const {
        // Sliders are counted in drawing order, so index 0 is the first grey box drawn.
        const std::vector<Box> all = rects(0xFFB4B4B4, 0);
        EXPECT_LT(n, all.size());
        // The EXPECT records a failure without stopping the test; the empty box that comes back
        // keeps the index inside the vector, so the caller then clicks near the origin.
        return n < all.size() ? all[n] : Box{0, 0, 0, 0};
    }
    // Types a number into the edit box beside slider n and commits it.
    void typeInto(size_t n, const std::string& text) {
        const Box s = slider(n);
        // Clicks 20 pixels right of the slider's right edge, at the slider's vertical centre,
        // which is where the edit box is expected.
        click(static_cast<int>(s.x2) + 20, s.cy());
        // End, then twelve Backspaces, empties a field holding at most twelve characters; a longer
        // text would keep its first characters.
        platform::pushKeyEvent(kEndKey, true);
        platform::pushKeyEvent(kEndKey, false);
        for (int i = 0; i < 12; ++i) {
            platform::pushKeyEvent(kBackspaceKey, true);
            platform::pushKeyEvent(kBackspaceKey, false);
        }
        platform::pushText(text);
        // A step between the text and Enter delivers the typed text in a frame of its own; two
        // more steps follow the commit before the caller checks the actor.
        step();
        platform::pushKeyEvent(kEnterKey, true);
        platform::pushKeyEvent(kEnterKey, false);
        step();
        step();
    }
    // Projects a world point to pixels, for pressing on handles and anchors.
    void pixelOfWorld(vmath::Vector3 p, int& x, int& y) const { view_->worldToPixel(p, x, y); }

    // A joint record pair as the tab makes it: the owning record in the higher id.
    static void join(Actor* higher, Actor* lower, const ActorJoint& values) {
        // The owner copy names the lower actor as its partner and has builtByPartner 0; the mirror
        // copy names the higher actor and has 1. Both ids are cast to 16 bits, so only small ids
        // are used with this helper.
        ActorJoint owner = values;
        owner.partnerId = static_cast<uint16_t>(lower->id);
        owner.builtByPartner = 0;
        higher->addJointRecord(owner);
        ActorJoint mirror = values;
        mirror.partnerId = static_cast<uint16_t>(higher->id);
        mirror.builtByPartner = 1;
        lower->addJointRecord(mirror);
        // Only the owner's physics is rebuilt here.
        ActorRecreatePhysics(higher);
    }
    // A default ActorJoint with just its kind set; every other field keeps ActorJoint's default.
    static ActorJoint ofKind(int32_t kind) {
        ActorJoint joint;
        joint.kind = kind;
        return joint;
    }
};

// ---- shape and body ----

TEST_F(PhysicsTab, ShapeButtonsKeepTheSizesAndEachIsOneUndoStep) {
    // Half-width 2 and half-height 1, so the circle case can show that the half-width is taken for
    // both sizes.
    Actor* box = object(1, 0.0f, 0.0f, 2.0f, 1.0f);
    selectOnTab(box, ObjectPanel::kTabPhysics);
    struct Case {
        const char* button;
        int32_t shape;
        float halfWidth, halfHeight;
        bool hasBody;
    };
    // In sequence: the circle takes the half-width for both sizes, the rectangle keeps them.
    const Case cases[] = {{"circle", ShapeCircle, 2.0f, 2.0f, true},
                          {"rectangle", ShapeRectangle, 2.0f, 2.0f, true},
                          {"none", ShapeNone, 2.0f, 2.0f, false}};
    // before[i] is the record just before click i, so undo i must bring it back exactly.
    std::vector<std::vector<uint8_t>> before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        before.push_back(recordOf(box));
        const size_t undoCount = editor->undoRecords.size();
        clickLabel(c.button);
        EXPECT_EQ(box->shapeKind, c.shape);
        EXPECT_EQ(box->shapeWidth, c.halfWidth);
        EXPECT_EQ(box->shapeHeight, c.halfHeight);
        EXPECT_EQ(box->getBody() != nullptr, c.hasBody);
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    }
    // i-- > 0 compares first and then decrements: with three snapshots it visits 2, 1 and 0,
    // undoing in reverse order.
    for (size_t i = before.size(); i-- > 0;) {
        ASSERT_TRUE(editor->undoLast());
        EXPECT_EQ(recordOf(box), before[i]) << "undo " << i;
    }
    // With all three steps undone, the actor is the original rectangle with a body again.
    EXPECT_EQ(box->shapeKind, ShapeRectangle);
    EXPECT_NE(box->getBody(), nullptr);
}

TEST_F(PhysicsTab, DensityZeroMakesTheBodyStaticAndAnyOtherDynamic) {
    Actor* box = object(1, 0.0f, 0.0f);
    selectOnTab(box, ObjectPanel::kTabPhysics);
    struct Case {
        const char* typed;
        b2BodyType type;
    };
    // Each value flips the body type relative to the previous case, so every case checks a real
    // change; 300 shows that a large density is still dynamic.
    const Case cases[] = {{"0", b2_staticBody}, {"0.5", b2_dynamicBody}, {"0", b2_staticBody}, {"300", b2_dynamicBody}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(0, c.typed);
        ASSERT_NE(box->getBody(), nullptr);
        EXPECT_EQ(box->getBody()->GetType(), c.type);
        // The effective density is positive exactly when the body is dynamic.
        EXPECT_EQ(box->getEffectiveDensity() > 0.0f, c.type == b2_dynamicBody);
    }
}

TEST_F(PhysicsTab, BouncinessOfExactlyTheDefaultStoresTheDefault) {
    Actor* box = object(1, 0.0f, 0.0f);
    selectOnTab(box, ObjectPanel::kTabPhysics);
    struct Case {
        const char* typed;
        double stored;
    };
    // Typing 0.2, the default, stores -1.0 rather than the number; other values are stored as
    // typed.
    const Case cases[] = {{"0.5", static_cast<double>(0.5f)}, {"0.2", -1.0}, {"0.25", static_cast<double>(0.25f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(2, c.typed);
        EXPECT_EQ(box->bounciness, c.stored);
    }
    // The default bounces by the body's kind once the body is made again.
    typeInto(2, "0.2");
    struct Kind {
        float density;
        float restitution;
    };
    // With the default stored, a dynamic body (density 1) bounces 0 and a static one (density 0)
    // bounces 0.2.
    for (const Kind k : {Kind{1.0f, 0.0f}, Kind{0.0f, 0.2f}}) {
        box->setDensity(k.density);
        ActorRecreatePhysics(box);
        ASSERT_NE(box->getBody(), nullptr);
        EXPECT_EQ(box->getBody()->GetFixtureList()->GetRestitution(), k.restitution) << "density " << k.density;
    }
}

TEST_F(PhysicsTab, AFieldDraggedOverFramesIsOneUndoStepPerSecond) {
    Actor* box = object(1, 0.0f, 0.0f);
    box->setDensity(2.0f);
    box->setDamping(3.0f);
    box->setBounciness(0.6);
    selectOnTab(box, ObjectPanel::kTabPhysics);
    struct Case {
        const char* field;
        size_t slider;
    };
    const Case cases[] = {{"density", 0}, {"damping", 1}, {"bounciness", 2}};
    // The held tick count starts high and moves on 5000 per field, so each field's drag starts
    // well after the previous one; the 1000 added below is the second named in the test.
    uint32_t tick = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        tick += 5000;
        platform::holdTickCountForTests(tick);
        const std::vector<uint8_t> before = recordOf(box);
        const size_t undoCount = editor->undoRecords.size();
        const Box s = slider(c.slider);
        // Maps a fraction along the slider to a pixel: with x1 at 100 and x2 at 300, at(0.3) is
        // 160.
        const auto at = [&](float along) { return static_cast<int>(s.x1 + along * (s.x2 - s.x1)); };
        press(at(0.3f), s.cy());
        moveTo(at(0.5f), s.cy());
        moveTo(at(0.7f), s.cy());
        // The press and both moves happen at one held tick, so together they make a single undo
        // step.
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        // A second later the drag takes one more step.
        tick += 1000;
        platform::holdTickCountForTests(tick);
        // After the tick has moved on, one further move adds the second step; the release adds
        // none.
        moveTo(at(0.6f), s.cy());
        release(at(0.6f), s.cy());
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 2);
        ASSERT_TRUE(editor->undoLast());
        ASSERT_TRUE(editor->undoLast());
        // The two undos must return the record byte for byte; firstDifference names where it
        // differs.
        EXPECT_EQ(recordOf(box), before) << firstDifference(recordOf(box), before);
    }
}

TEST_F(PhysicsTab, CollisionTogglesFlipTheirFlagAndRebuildTheBody) {
    Actor* box = object(1, 0.0f, 0.0f);
    selectOnTab(box, ObjectPanel::kTabPhysics);
    struct Case {
        const char* button;
        // A pointer to member, so one loop can read whichever flag the case's button toggles.
        uint8_t Actor::*flag;
    };
    const Case cases[] = {{"Bots", &Actor::collideBots},
                          {"Walls", &Actor::collideTerrain},
                          {"Objects", &Actor::collideObjects},
                          {"Player", &Actor::collidePlayer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::vector<uint8_t> before = recordOf(box);
        // The object starts with a body, so its fixture's mask is read without a null check.
        const uint16_t maskBefore = box->getBody()->GetFixtureList()->GetFilterData().maskBits;
        clickLabel(c.button);
        // Each case starts from the original record because the previous case was undone, so every
        // click turns its flag from set to 0.
        EXPECT_EQ(box->*c.flag, 0);
        ASSERT_NE(box->getBody(), nullptr);
        b2Filter wanted;
        // The rebuilt fixture must carry exactly the mask the actor computes from its new flags,
        // and that mask must differ from the old one.
        box->computeCollisionFilter(wanted);
        const uint16_t maskAfter = box->getBody()->GetFixtureList()->GetFilterData().maskBits;
        EXPECT_EQ(maskAfter, wanted.maskBits);
        EXPECT_NE(maskAfter, maskBefore);
        ASSERT_TRUE(editor->undoLast());
        EXPECT_EQ(recordOf(box), before);
    }
}

// ---- adding joints ----

TEST_F(PhysicsTab, AJointBelongsToTheHigherIdWithTheMirrorInTheLower) {
    struct Case {
        int32_t shown, picked;
    };
    // Both directions of the pick: whichever actor is shown, actor 7 (the higher id) ends up
    // owning the joint.
    for (const Case c : {Case{7, 3}, Case{3, 7}}) {
        SCOPED_TRACE("shown " + std::to_string(c.shown));
        Actor* seven = object(7, 4.0f, 0.0f);
        Actor* three = object(3, -2.0f, 0.0f);
        selectOnTab(world_->getActor(c.shown), ObjectPanel::kTabPhysics);
        seven->getElevation();  // the ground height the restored actors sample again
        three->getElevation();
        const std::vector<uint8_t> sevenBefore = recordOf(seven), threeBefore = recordOf(three);
        // The picker is made to return this id; pickerCalls records each request the tab makes to
        // it.
        pickerAnswer = c.picked;
        pickerCalls.clear();
        clickLabel("Distance Joint");

        ASSERT_EQ(pickerCalls.size(), 1u);
        // The request names the shown actor and asks for terrain, objects and body-only picks.
        EXPECT_EQ(pickerCalls[0].currentId, c.shown);
        EXPECT_TRUE(pickerCalls[0].terrain);
        EXPECT_TRUE(pickerCalls[0].objects);
        EXPECT_TRUE(pickerCalls[0].bodyOnly);
        ASSERT_EQ(seven->joints.size(), 1u);
        ASSERT_EQ(three->joints.size(), 1u);
        const ActorJoint& owner = *seven->joints[0];
        const ActorJoint& mirror = *three->joints[0];
        EXPECT_EQ(owner.kind, JointDistance);
        EXPECT_EQ(owner.partnerId, 3);
        EXPECT_EQ(owner.builtByPartner, 0);
        // The length is the gap between the actors at x 4 and x -2, that is 6.
        EXPECT_FLOAT_EQ(owner.lengthOrAngle, 6.0f);
        // A new distance joint has frequency 10.
        EXPECT_EQ(owner.frequency, 10.0f);
        EXPECT_EQ(owner.lowerAngle, 0.0f);
        EXPECT_EQ(owner.upperAngle, 0.0f);
        // Both anchors sit at their actors' centres, offset 0 in each actor's frame.
        EXPECT_NEAR(owner.anchorAX, 0.0f, 1e-6f);
        EXPECT_NEAR(owner.anchorBX, 0.0f, 1e-6f);
        EXPECT_EQ(mirror.partnerId, 7);
        EXPECT_EQ(mirror.builtByPartner, 1);
        EXPECT_EQ(mirror.lengthOrAngle, owner.lengthOrAngle);
        EXPECT_EQ(mirror.frequency, owner.frequency);
        // The new joint is selected as number 0.
        EXPECT_EQ(editor->objectPanel.physicsTab.selectedJoint, 0);

        // The joint's line shows from the next frame on, white while selected.
        step();
        // A white line must appear in the frame after the add, drawn for the selected joint.
        bool whiteLine = false;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            whiteLine |= item.command.kind == GuiDrawKind::Line && item.command.color == 0xFFFFFFFF;
        EXPECT_TRUE(whiteLine);

        // One step back takes both actors back.
        ASSERT_TRUE(editor->undoLast());
        EXPECT_EQ(recordOf(seven), sevenBefore) << firstDifference(recordOf(seven), sevenBefore);
        EXPECT_EQ(recordOf(three), threeBefore) << firstDifference(recordOf(three), threeBefore);
        // Each case starts from an empty world and no undo history, so actors 7 and 3 can be made
        // again.
        clearWorld();
        editor->clearUndoHistory();
    }
}

TEST_F(PhysicsTab, EachKindStoresItsLayout) {
    struct Case {
        const char* button;
        int32_t kind;
        // The shown actor 9 stands at x 4 and the other, 2, at x -2. The midpoint x 1 is -3 in the
        // owner's frame and 3 in the other's.
        float ownerAnchorX, otherAnchorX;  // the two actors stand on the x axis
        float frequency;
        bool bodyOnly;
    };
    // Distance: the anchors at the actors; rotate and attach: at the midpoint (x 1).
    const Case cases[] = {{"Distance Joint", JointDistance, 0.0f, 0.0f, 10.0f, true},
                          {"Rotate Joint", JointRevolute, -3.0f, 3.0f, 0.0f, true},
                          {"No Collision", JointNoCollision, 0.0f, 0.0f, 0.0f, false},
                          {"Attach", JointWeld, -3.0f, 3.0f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Actor* high = object(9, 4.0f, 0.0f);
        object(2, -2.0f, 0.0f);
        selectOnTab(high, ObjectPanel::kTabPhysics);
        pickerAnswer = 2;
        pickerCalls.clear();
        clickLabel(c.button);
        ASSERT_EQ(pickerCalls.size(), 1u);
        // Distance and rotate joints ask for body-only picks; no-collision and attach do not.
        EXPECT_EQ(pickerCalls[0].bodyOnly, c.bodyOnly);
        ASSERT_EQ(high->joints.size(), 1u);
        const ActorJoint& j = *high->joints[0];
        EXPECT_EQ(j.kind, c.kind);
        EXPECT_NEAR(j.anchorAX, c.ownerAnchorX, 1e-5f);
        EXPECT_NEAR(j.anchorBX, c.otherAnchorX, 1e-5f);
        EXPECT_NEAR(j.anchorAY, 0.0f, 1e-5f);
        // Only the distance joint gets a length, here 6; the other kinds store 0.
        EXPECT_NEAR(j.lengthOrAngle, c.kind == JointDistance ? 6.0f : 0.0f, 1e-5f);
        EXPECT_EQ(j.frequency, c.frequency);
        EXPECT_EQ(j.motorSpeed, 0.0f);
        EXPECT_EQ(j.springAngle, 0.0f);
        clearWorld();
    }
}

TEST_F(PhysicsTab, RefusedPicksAddNoJointAndKeepTheSnapshot) {
    struct Case {
        const char* what;
        const char* button;
        int32_t answer;
    };
    const Case cases[] = {{"Esc", "Distance Joint", kAnswerCurrent},
                          {"a click on nothing", "Rotate Joint", -1},
                          {"the object itself", "No Collision", 1},
                          {"a body-less actor", "Attach", 4},
                          {"a body-less actor for a distance joint", "Distance Joint", 4},
                          {"an id that names no actor", "No Collision", 99}};
    Actor* shown = object(1, 0.0f, 0.0f);
    object(2, 3.0f, 0.0f);
    // A placed actor without a shape, so it has no body to join.
    placed(4, ActorObject, -3.0f, 0.0f);  // no shape, no body
    selectOnTab(shown, ObjectPanel::kTabPhysics);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pickerAnswer = c.answer;
        const size_t undoCount = editor->undoRecords.size();
        // kAnswerCurrent, -1, the shown object's own id 1, the body-less actor 4 and the unknown
        // id 99 are each refused.
        clickLabel(c.button);
        // The button acts on the release and its frame ends with the refusal: the next
        // frame draws the tab whole again.
        step();
        // The actor list may hold empty slots; those are skipped.
        for (Actor* actor : world_->actors) {
            if (actor) {
                EXPECT_TRUE(actor->joints.empty()) << "actor " << actor->id;
            }
        }
        // A refusal still leaves exactly one undo step, the snapshot taken before the pick,
        // although nothing changed.
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        EXPECT_EQ(editor->objectPanel.physicsTab.selectedJoint, -1);
    }
    // A body-less partner is fine where no body is needed.
    pickerAnswer = 4;
    clickLabel("No Collision");
    EXPECT_EQ(shown->joints.size(), 1u);
}

// A joint record keeps its partner's id in 16 bits: a partner above 65535 would be cut to
// another actor's id, so the tab refuses such a pair.
TEST_F(PhysicsTab, APartnerIdTheRecordCannotHoldIsRefusedWithALogLine) {
    Actor* shown = object(3, 0.0f, 0.0f);
    Actor* far = object(70000, 3.0f, 0.0f);
    // 70000 - 65536 is 4464, the id that the cut would land on, so this test can check that no
    // joint appears on that actor.
    Actor* cutTo = object(70000 - 65536, -3.0f, 0.0f);  // what 70000 becomes in 16 bits
    selectOnTab(shown, ObjectPanel::kTabPhysics);
    // Only log text written after this point is searched.
    const size_t logStart = getGameLog().text().size();
    const size_t undoCount = editor->undoRecords.size();
    pickerAnswer = 70000;
    clickLabel("Distance Joint");
    EXPECT_TRUE(shown->joints.empty());
    EXPECT_TRUE(far->joints.empty());
    EXPECT_TRUE(cutTo->joints.empty());
    // The refused pick still leaves its one undo step.
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    const std::string log = getGameLog().text().substr(logStart);
    // The log line names both actors, the shown 3 and the picked 70000.
    EXPECT_NE(log.find("actors 3 and 70000"), std::string::npos) << log;
}

// ---- the joint list and the selected joint ----

TEST_F(PhysicsTab, JointsAreNumberedWorldWideOverOwningRecords) {
    Actor* two = object(2, 0.0f, 0.0f);
    Actor* five = object(5, 3.0f, 0.0f);
    Actor* nine = object(9, -3.0f, 0.0f);
    // Only owning records get numbers: two's mirror records count for nothing, so five's one joint
    // is 0 and nine's two joints are 1 and 2.
    join(five, two, ofKind(JointDistance));
    join(nine, two, ofKind(JointRevolute));
    join(nine, five, ofKind(JointNoCollision));
    struct Case {
        int32_t number;
        int32_t owner, index;
    };
    const Case cases[] = {{0, 5, 0}, {1, 9, 0}, {2, 9, 1}};
    for (const Case& c : cases) {
        EnumeratedJoint found;
        ASSERT_TRUE(findEnumeratedJoint(*world_, c.number, found)) << c.number;
        EXPECT_EQ(found.ownerId, c.owner) << c.number;
        EXPECT_EQ(found.index, c.index) << c.number;
    }
    EnumeratedJoint none;
    // Numbers past the last joint and negative numbers are both not found.
    EXPECT_FALSE(findEnumeratedJoint(*world_, 3, none));
    EXPECT_FALSE(findEnumeratedJoint(*world_, -1, none));

    // Shown on any object: the joint of number 1 (owned by 9) has the rotate properties.
    selectOnTab(two, ObjectPanel::kTabPhysics);
    struct Shown {
        int32_t number;
        const char* label;
    };
    for (const Shown s : {Shown{1, "Enable limits"}, Shown{0, "Delete selected joint"}}) {
        editor->objectPanel.physicsTab.selectedJoint = s.number;
        step();
        EXPECT_TRUE(shows(s.label)) << s.number;
        // Enable limits is offered only for joint 1, the rotate joint; the distance joint shows
        // only its delete button.
        EXPECT_EQ(shows("Enable limits"), s.number == 1);
    }
}

TEST_F(PhysicsTab, StaleJointAndAttachSelectionsShowNothing) {
    Actor* two = object(2, 0.0f, 0.0f);
    Actor* five = object(5, 3.0f, 0.0f);
    join(five, two, ofKind(JointDistance));
    selectOnTab(two, ObjectPanel::kTabPhysics);
    PhysicsTabState& state = editor->objectPanel.physicsTab;
    // Out-of-range numbers must show no joint or attach controls, and the tab falls back to its
    // add buttons.
    state.selectedJoint = 1;   // only joint 0 exists
    state.selectedAttach = 0;  // no attaches
    step();
    EXPECT_FALSE(shows("Delete selected joint"));
    EXPECT_FALSE(shows("Delete selected attach"));
    EXPECT_TRUE(shows("Distance Joint"));
    // The record goes (say an undo elsewhere): the selection now names nothing.
    state.selectedJoint = 0;
    // With five's owning record gone, only two's mirror is left, and a mirror gets no number, so
    // selection 0 names nothing.
    five->removeJoint(0);
    step();
    EXPECT_FALSE(shows("Delete selected joint"));
}

TEST_F(PhysicsTab, ARightClickDropsTheSelectedJointAndAttachButNotTheObject) {
    Actor* two = object(2, 0.0f, 0.0f);
    Actor* five = object(5, 3.0f, 0.0f);
    join(five, two, ofKind(JointDistance));
    // Makes five held by two, giving two the attach at index 0.
    five->attachToHolder(2);
    selectOnTab(two, ObjectPanel::kTabPhysics);
    PhysicsTabState& state = editor->objectPanel.physicsTab;
    struct Case {
        int32_t joint, attach;
    };
    for (const Case c : {Case{0, -1}, Case{-1, 0}}) {
        state.selectedJoint = c.joint;
        state.selectedAttach = c.attach;
        step();
        // While a joint or attach is selected, pointerFree is expected false.
        EXPECT_FALSE(editor->pointerFree);
        // The right click at (900, 600) must clear both selections while the object stays
        // selected.
        click(900, 600, 3);
        EXPECT_EQ(state.selectedJoint, -1);
        EXPECT_EQ(state.selectedAttach, -1);
        EXPECT_EQ(editor->selected(), two);
    }
}

TEST_F(PhysicsTab, DeleteKeyOrButtonRemovesTheSelectedJointAndEndsTheFrame) {
    for (const bool withKey : {true, false}) {
        SCOPED_TRACE(withKey ? "Delete key" : "button");
        Actor* two = object(2, 0.0f, 0.0f);
        Actor* five = object(5, 3.0f, 0.0f);
        join(five, two, ofKind(JointDistance));
        selectOnTab(two, ObjectPanel::kTabPhysics);
        editor->objectPanel.physicsTab.selectedJoint = 0;
        step();
        const std::vector<uint8_t> fiveBefore = recordOf(five);
        if (withKey) tap(kDeleteKey);
        else press(region("Delete selected joint")->x1 + 5, region("Delete selected joint")->y1 + 5);
        EXPECT_TRUE(five->joints.empty());
        EXPECT_EQ(editor->objectPanel.physicsTab.selectedJoint, -1);
        // Distance Joint missing from the frame shows that the frame stopped right after the
        // delete.
        EXPECT_FALSE(shows("Distance Joint")) << "the frame went on after the delete";
        EXPECT_EQ(editor->selected(), two) << "the key deleted the actor too";
        // The held press from the button case is released before undoing.
        if (!withKey) release(0, 0);
        ASSERT_TRUE(editor->undoLast());
        // The undo puts back five's joint record exactly.
        EXPECT_EQ(recordOf(five), fiveBefore);
        clearWorld();
        editor->clearUndoHistory();
    }
}

TEST_F(PhysicsTab, RotateJointGaugesAndButtonsSetTheirValues) {
    Actor* two = object(2, 0.0f, 0.0f);
    Actor* five = object(5, 3.0f, 0.0f);
    join(five, two, ofKind(JointRevolute));
    ActorJoint& joint = *five->joints[0];
    selectOnTab(two, ObjectPanel::kTabPhysics);
    editor->objectPanel.physicsTab.selectedJoint = 0;
    step();

    // Enable limits sets the limits to -0.5 and 0.5.
    clickLabel("Enable limits");
    EXPECT_EQ(joint.lowerAngle, -0.5f);
    EXPECT_EQ(joint.upperAngle, 0.5f);
    step();

    // The limit gauge: the angle from its centre, 0 pointing down, clamped to 0.05..pi.
    const Box gauge = rects(0xFFC8C8C8, 0).at(0);
    struct Gauge {
        const char* where;
        int dx, dy;  // pixels from the gauge's centre
        float limit;
    };
    // Left of the centre is a quarter turn from down, so pi/2; above is pi. The right point sits
    // one pixel above the centre line and is expected at the pi clamp; below clamps to 0.05.
    const Gauge gauges[] = {{"left", -20, 0, kPi / 2.0f}, {"above", 0, -20, kPi}, {"right", 20, -1, kPi},
                            {"below", 0, 20, 0.05f}};
    for (const Gauge& g : gauges) {
        SCOPED_TRACE(g.where);
        press(gauge.cx() + g.dx, gauge.cy() + g.dy);
        release(gauge.cx() + g.dx, gauge.cy() + g.dy);
        EXPECT_NEAR(joint.upperAngle, g.limit, 0.03f);
        // The gauge sets one limit and mirrors it, so lower is always minus upper.
        EXPECT_EQ(joint.lowerAngle, -joint.upperAngle);
        EXPECT_LE(joint.upperAngle, kPi);
        EXPECT_GE(joint.upperAngle, 0.05f);
    }

    // The rotate-force buttons: the speed, with the resume force off.
    joint.frequency = 5.0f;
    step();
    // Speeds 3, -8, 8 and 0, each with its own button label.
    for (const int speed : {3, -8, 8, 0}) {
        clickLabel("Rotate force " + std::to_string(speed));
        EXPECT_EQ(joint.motorSpeed, static_cast<float>(speed));
        EXPECT_EQ(joint.frequency, 0.0f);
    }
    // Disable limits sets both limits back to 0.
    clickLabel("Disable limits");
    EXPECT_EQ(joint.lowerAngle, 0.0f);
    EXPECT_EQ(joint.upperAngle, 0.0f);
}

TEST_F(PhysicsTab, TargetAngleDialTakesEighthsOfPiWithControl) {
    Actor* two = object(2, 0.0f, 0.0f);
    Actor* five = object(5, 3.0f, 0.0f);
    ActorJoint spring = ofKind(JointRevolute);
    // A non-zero frequency makes the dial appear.
    spring.frequency = 4.0f;
    join(five, two, spring);
    ActorJoint& joint = *five->joints[0];
    selectOnTab(two, ObjectPanel::kTabPhysics);
    editor->objectPanel.physicsTab.selectedJoint = 0;
    step();
    const Box dial = rects(0xFFC8C8C8, 0).at(0);  // no limits: no gauge
    struct Case {
        int dx, dy;
        bool control;
    };
    // The same point (-25, 9) is tried with and without Control: only with Control must it land on
    // a multiple of pi/8.
    const Case cases[] = {{-25, 9, true}, {13, -21, true}, {-25, 9, false}, {20, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + (c.control ? " ctrl" : ""));
        if (c.control) holdControl(true);
        press(dial.cx() + c.dx, dial.cy() + c.dy);
        release(dial.cx() + c.dx, dial.cy() + c.dy);
        if (c.control) holdControl(false);
        // The angle counted in eighths of pi: an angle of pi/4 gives 2.
        const float eighths = joint.springAngle * 8.0f / kPi;
        EXPECT_GE(joint.springAngle, 0.0f);
        EXPECT_LE(joint.springAngle, 2.0f * kPi);
        if (c.control) {
            EXPECT_NEAR(eighths, std::round(eighths), 1e-4f);
        } else {
            // Without Control, the angle must stay more than 1e-3 eighths from the nearest whole
            // eighth.
            EXPECT_GT(std::fabs(eighths - std::round(eighths)), 1e-3f);
        }
    }
}

TEST_F(PhysicsTab, DraggingADistanceAnchorWithControlLandsOnTheGrid) {
    Actor* two = object(2, 0.0f, 0.0f);
    Actor* five = object(5, 4.0f, 0.0f);
    ActorJoint values = ofKind(JointDistance);
    // The length 4 matches the actors' gap of 4 on the x axis.
    values.lengthOrAngle = 4.0f;
    join(five, two, values);
    ActorJoint& joint = *five->joints[0];
    selectOnTab(two, ObjectPanel::kTabPhysics);
    const std::vector<uint8_t> before = recordOf(five);

    int hx = 0, hy = 0;
    // The owner's anchor sits at its centre, so pressing at five's projected position grabs that
    // handle.
    pixelOfWorld(vmath::Vector3{five->x, five->y, five->getElevation()}, hx, hy);
    int tx = 0, ty = 0;
    // With Control, (5.37, 1.12) snaps to the grid point (5.5, 1).
    pixelOfWorld(vmath::Vector3{5.37f, 1.12f, 0.0f}, tx, ty);
    press(hx, hy);
    EXPECT_EQ(editor->objectPanel.physicsTab.dragHandle, 4);
    EXPECT_EQ(editor->objectPanel.physicsTab.selectedJoint, 0);
    holdControl(true);
    moveTo(tx, ty);
    holdControl(false);
    release(tx, ty);
    // A drag handle is held from press to release and is 0 after the release.
    EXPECT_EQ(editor->objectPanel.physicsTab.dragHandle, 0);
    // The owner's anchor in its own frame (the owner stands at (4, 0), unturned).
    EXPECT_FLOAT_EQ(joint.anchorAX, 1.5f);
    EXPECT_FLOAT_EQ(joint.anchorAY, 1.0f);
    // The other anchor stays at actor two's centre (0, 0), so the new length is the distance to
    // (5.5, 1).
    EXPECT_FLOAT_EQ(joint.lengthOrAngle, std::hypot(5.5f, 1.0f));
    EXPECT_EQ(two->x, 0.0f) << "the drag moved the shown actor";
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(recordOf(five), before);
}

TEST_F(PhysicsTab, DraggingARotateAnchorLaysTheJointOutAgainWithItsAngleInOneTurn) {
    struct Case {
        float ownerAngle, otherAngle;
        float reference;  // other minus owner, corrected by whole turns
    };
    // Other minus owner is -2, -0.5, 1 and 6.5; -2 becomes about 4.28 and 6.5 becomes about 0.22,
    // while -0.5 and 1 stay as they are.
    const Case cases[] = {{0.0f, -2.0f, -2.0f + 2.0f * kPi},
                          {0.0f, -0.5f, -0.5f},
                          {0.0f, 1.0f, 1.0f},
                          {-3.5f, 3.0f, 6.5f - 2.0f * kPi}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ownerAngle) + " " + std::to_string(c.otherAngle));
        Actor* two = object(2, 0.0f, 0.0f);
        Actor* five = object(5, 4.0f, 0.0f);
        five->setAngle(c.ownerAngle);
        two->setAngle(c.otherAngle);
        ActorJoint values = ofKind(JointRevolute);
        // The owner's anchor at the world point (2, 0), whatever its turn.
        values.anchorAX = -2.0f * std::cos(c.ownerAngle);
        values.anchorAY = 2.0f * std::sin(c.ownerAngle);
        join(five, two, values);
        selectOnTab(two, ObjectPanel::kTabPhysics);

        int hx = 0, hy = 0, tx = 0, ty = 0;
        // Pressing at the world point (2, 0) grabs the owner's anchor and selects joint 0.
        pixelOfWorld(vmath::Vector3{2.0f, 0.0f, five->getElevation()}, hx, hy);
        // With Control, (2.6, 0.9) snaps to (2.5, 1).
        pixelOfWorld(vmath::Vector3{2.6f, 0.9f, 0.0f}, tx, ty);
        press(hx, hy);
        EXPECT_EQ(editor->objectPanel.physicsTab.selectedJoint, 0);
        holdControl(true);
        moveTo(tx, ty);
        // Here the release comes before Control is let go.
        release(tx, ty);
        holdControl(false);

        // Laying the joint out again must keep a single owning record.
        ASSERT_EQ(five->joints.size(), 1u);
        const ActorJoint& joint = *five->joints[0];
        EXPECT_NEAR(joint.lengthOrAngle, c.reference, 1e-5f);
        // Both anchors are the grid point (2.5, 1) in their actor's frame.
        const auto local = [](float angle, float px, float py, float& lx, float& ly) {
            lx = px * std::cos(angle) + py * std::sin(angle);
            ly = -px * std::sin(angle) + py * std::cos(angle);
        };
        float ax = 0, ay = 0, bx = 0, by = 0;
        // The owner stands at x 4, so its offset to the grid point is (-1.5, 1).
        local(c.ownerAngle, 2.5f - 4.0f, 1.0f, ax, ay);
        local(c.otherAngle, 2.5f, 1.0f, bx, by);
        EXPECT_NEAR(joint.anchorAX, ax, 1e-5f);
        EXPECT_NEAR(joint.anchorAY, ay, 1e-5f);
        EXPECT_NEAR(joint.anchorBX, bx, 1e-5f);
        EXPECT_NEAR(joint.anchorBY, by, 1e-5f);
        clearWorld();
    }
}

TEST_F(PhysicsTab, EveryTextStaysReadableInItsPanel) {
    struct Case {
        const char* what;
        int32_t kind;
        bool limits, spring;
    };
    const Case cases[] = {{"no joint selected", -1, false, false},
                          {"distance joint", JointDistance, false, false},
                          {"rotate joint with limits and spring", JointRevolute, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* two = object(2, 0.0f, 0.0f);
        Actor* five = object(5, 4.0f, 0.0f);
        if (c.kind >= 0) {
            ActorJoint values = ofKind(c.kind);
            // The comma operator sets both limits whenever the case asks for limits.
            if (c.limits) values.lowerAngle = -0.5f, values.upperAngle = 0.5f;
            if (c.spring) values.frequency = 3.0f;
            join(five, two, values);
        }
        selectOnTab(two, ObjectPanel::kTabPhysics);
        // -1 selects no joint, so the first case draws the tab without joint properties.
        editor->objectPanel.physicsTab.selectedJoint = c.kind >= 0 ? 0 : -1;
        step();
        // Builds a layout-check frame from the last draw list and collects every fault as one line
        // each; any fault fails the case with its description.
        guilayout::Frame f{view_->width(), view_->height(), view_->lastFrameDrawList(), {}};
        std::string faults;
        for (const guilayout::Fault& fault :
             guilayout::checkFrame(f, [this](const GuiDrawCommand& cmd) { return view_->measureTextForLayout(cmd); }))
            faults += fault.describe() + "\n";
        EXPECT_EQ(faults, "");
        clearWorld();
    }
}

// ---- attaches and shape handles ----

TEST_F(PhysicsTab, DetachingKeepsTheHeldActorsPlaceAndIsOneUndoStep) {
    Actor* holder = object(1, -4.0f, 0.0f);
    Actor* held = object(2, 4.0f, 2.0f);
    held->setAngle(0.7f);
    // Attaching must keep the held actor's place and angle, as checked just below.
    const float heldX = held->x, heldY = held->y;
    const double heldAngle = held->getAngle();
    held->attachToHolder(1);
    ASSERT_EQ(holder->attachments.size(), 1u);
    EXPECT_EQ(held->x, heldX);
    EXPECT_EQ(held->y, heldY);
    EXPECT_EQ(held->getAngle(), heldAngle);
    selectOnTab(holder, ObjectPanel::kTabPhysics);

    int ax = 0, ay = 0, bx = 0, by = 0;
    pixelOfWorld(vmath::Vector3{holder->x, holder->y, holder->getElevation()}, ax, ay);
    // Both points are projected at the holder's elevation, and the click lands on the midpoint of
    // the line between them.
    pixelOfWorld(vmath::Vector3{held->x, held->y, holder->getElevation()}, bx, by);
    click((ax + bx) / 2, (ay + by) / 2);
    EXPECT_EQ(editor->objectPanel.physicsTab.selectedAttach, 0);
    // Selecting the attach keeps the holder as the selected object.
    EXPECT_EQ(editor->selected(), holder);
    const std::vector<uint8_t> holderBefore = recordOf(holder), heldBefore = recordOf(held);
    clickLabel("Delete selected attach");
    EXPECT_TRUE(holder->attachments.empty());
    EXPECT_EQ(held->holderId, -1);
    // Detaching also keeps the held actor's place and angle.
    EXPECT_EQ(held->x, heldX);
    EXPECT_EQ(held->y, heldY);
    EXPECT_EQ(held->getAngle(), heldAngle);
    EXPECT_EQ(editor->objectPanel.physicsTab.selectedAttach, -1);

    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(recordOf(holder), holderBefore) << firstDifference(recordOf(holder), holderBefore);
    EXPECT_EQ(recordOf(held), heldBefore);
    // The undo restores both records and the holder id.
    EXPECT_EQ(held->holderId, 1);
}

TEST_F(PhysicsTab, TheCircleHandleSetsTheRadiusOnHalfGridStepsWithControl) {
    Actor* ball = placed(1, ActorObject, 0.0f, 0.0f);
    // A circle of radius 1, with its physics rebuilt so the tab sees a body.
    ball->makeCircleShape(1.0f, 1.0f);
    ActorRecreatePhysics(ball);
    selectOnTab(ball, ObjectPanel::kTabPhysics);
    const std::vector<uint8_t> before = recordOf(ball);
    struct Case {
        float x;
        bool control;
        float radius;
    };
    // With Control, radii snap to quarter units: 2.37 is nearer 2.25 than 2.5, and 3.1 is nearer
    // 3.0.
    const Case cases[] = {{2.37f, true, 2.25f}, {3.1f, true, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int hx = 0, hy = 0, tx = 0, ty = 0;
        // The handle sits at (0, shapeWidth), so the second case presses at the radius the first
        // case left.
        pixelOfWorld(vmath::Vector3{0.0f, ball->shapeWidth, ball->getElevation()}, hx, hy);
        pixelOfWorld(vmath::Vector3{c.x, 0.0f, ball->getElevation()}, tx, ty);
        press(hx, hy);
        EXPECT_EQ(editor->objectPanel.physicsTab.dragHandle, 1);
        if (c.control) holdControl(true);
        moveTo(tx, ty);
        release(tx, ty);
        if (c.control) holdControl(false);
        // A circle keeps both sizes equal to the radius.
        EXPECT_EQ(ball->shapeWidth, c.radius);
        EXPECT_EQ(ball->shapeHeight, c.radius);
        EXPECT_EQ(editor->objectPanel.physicsTab.dragHandle, 0);
        EXPECT_EQ(ball->x, 0.0f) << "the drag moved the actor";
    }
    // Two drags, so two undos bring the record back to radius 1.
    ASSERT_TRUE(editor->undoLast());
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(recordOf(ball), before);
}

}  // namespace
}  // namespace editortest
