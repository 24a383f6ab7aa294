// The anim tab driven through the editor's input: adding and naming animations, their ids
// by swap or growth, the length buttons, Play and Stop, keyframe drags on the timeline,
// field edits that insert interpolated keyframes, "Clear frame", the right click, and a
// part dragged in the view; each change that records one undo step records exactly one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ObjectPanelFixture.h"
#include "actor/Animation.h"
#include "actor/BodyPart.h"
#include "editor/AnimationTab.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "graphics/GuiLayoutCheck.h"
#include "support/LayoutFaults.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace editortest {
namespace {

// Drives the anim tab like a user and reads its answers from the last frame's draw list and click
// regions, converted to pixels.
class AnimationTab : public ObjectPanelInput {
protected:
    // Draw commands hold coordinates as fractions of the view; multiplying by width and height
    // gives pixels.
    float width() const { return static_cast<float>(view_->width()); }
    float height() const { return static_cast<float>(view_->height()); }
    // A reference into the editor's live state, so reads after a click or step see the change at
    // once.
    AnimTabState& tab() { return editor->objectPanel.animTab; }

    // An object with one sprite part (tree id 0) and, when asked, an animation of the length
    // with the part's keyframes at the frames (x and y set to the frame number).
    Actor* animated(int32_t length, const std::vector<int32_t>& keyFrames) {
        Actor* thing = object(1, 0.0f, 0.0f);
        BodyPartRecord record;
        record.id = 0;
        record.texturePath = "graphics/object/a.png";
        EXPECT_NE(actor_add_body_part(thing, record), nullptr);
        actor_update_body_part(thing, thing->getRootBodyPart());
        if (length > 0) {
            // The returned slot index is used instead of assuming slot 0.
            const int32_t index = thing->addAnimation(-1);
            Animation& a = thing->animations[static_cast<size_t>(index)];
            a.length = length;
            for (int32_t f : keyFrames) {
                Keyframe k;
                k.frame = f;
                // x and y equal the frame number, so an interpolated value is easy to predict:
                // halfway between keyframes at 0 and 4 both are 2.
                k.x = k.y = static_cast<float>(f);
                a.tracks[0].keyframes.push_back(k);
            }
        }
        return thing;
    }
    // Reads through the editor's selection and the open id, so it needs an animation open, as
    // after openFirst or an add.
    Animation& open() { return selectedActor()->animations[static_cast<size_t>(tab().getOpenAnimationId())]; }
    Actor* selectedActor() { return editor->selected(); }

    struct Box {
        float x1, y1, x2, y2;
        // The centre is truncated to whole pixels for clicking.
        int cx() const { return static_cast<int>((x1 + x2) / 2); }
        int cy() const { return static_cast<int>((y1 + y2) / 2); }
    };
    // The timeline's cells of the last frame, in frame order.
    std::vector<Box> cells() const {
        std::vector<Box> out;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList()) {
            const GuiDrawCommand& c = item.command;
            if (c.kind != GuiDrawKind::Rect) continue;
            const Box b{c.points[0].x * width(), c.points[0].y * height(), c.points[1].x * width(),
                        c.points[1].y * height()};
            // A rect about 18 pixels tall (within half a pixel) counts as a cell unless it has the
            // excluded colour; anything else in the frame is skipped.
            if (std::fabs((b.y2 - b.y1) - 18.0f) < 0.5f && c.color != 0xFFA0A0A0u) out.push_back(b);
        }
        return out;
    }
    void clickCell(int32_t frame) {
        const std::vector<Box> all = cells();
        // An ASSERT in a void helper ends only the helper, not the calling test.
        ASSERT_LT(static_cast<size_t>(frame), all.size());
        click(all[static_cast<size_t>(frame)].cx(), all[static_cast<size_t>(frame)].cy());
    }
    // The nth (from 0) widget of the last frame with this label.
    void clickNth(const std::string& label, size_t n) {
        size_t seen = 0;
        for (const View::ClickRegion& r : view_->lastFrameClickRegions()) {
            // The post-increment compares before counting, so n is zero-based among matching
            // labels only: with labels "0", "x", "0", n = 1 clicks the third region.
            if (r.label != label || seen++ != n) continue;
            click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
            return;
        }
        FAIL() << "no widget " << n << " labelled \"" << label << "\"";
    }
    // The pointer points into the track's keyframe vector, so the tests look it up again after
    // every edit instead of keeping it.
    const Keyframe* keyAt(const Animation& a, int32_t frame) const {
        for (const Keyframe& k : a.tracks[0].keyframes)
            if (k.frame == frame) return &k;
        return nullptr;
    }
    std::vector<int32_t> keyFrames(const Animation& a) const {
        std::vector<int32_t> out;
        for (const Keyframe& k : a.tracks[0].keyframes) out.push_back(k.frame);
        return out;
    }
    void openFirst(Actor* thing) {
        selectOnTab(thing, ObjectPanel::kTabAnim);
        tab().openAnimationById(thing, 0);
        // One step is needed so the next frame's draw list and regions exist for cells and
        // clickNth.
        step();
    }
    std::string layoutFaults() const { return testsupport::layoutFaults(*view_); }
};

TEST_F(AnimationTab, TheFirstAnimationIsDefaultAndEachAddIsOneUndoStep) {
    Actor* thing = animated(0, {});
    selectOnTab(thing, ObjectPanel::kTabAnim);
    const struct {
        const char* name;
        int32_t id;
    } expected[] = {{"default", 0}, {"Unnamed", 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Taken again for every add, so each pass checks exactly one new undo step.
        const size_t undoCount = editor->undoRecords.size();
        clickLabel("Add Animation");
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        EXPECT_EQ(tab().getOpenAnimationId(), e.id);
        EXPECT_EQ(thing->animations[static_cast<size_t>(e.id)].name, e.name);
        // The list shows "<id> <name>" only after a frame has been drawn.
        step();
        EXPECT_TRUE(shows(std::to_string(e.id) + " " + e.name));
    }
}

TEST_F(AnimationTab, IdsMoveBySwapOrGrowthWithinTheirRange) {
    struct Case {
        const char* text;
        int32_t id;
    };
    // Text that is not a plain number, or is negative or empty, gives 0; 300 is held at 127, and 7
    // is kept.
    for (const Case& c : {Case{"abc", 0}, Case{"300", 127}, Case{"-5", 0}, Case{"7", 7}, Case{"", 0}, Case{"3x", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(animTabIdFromText(c.text), c.id);
    }

    Actor* thing = animated(5, {0});
    thing->addAnimation(-1);
    thing->addAnimation(-1);
    // Three slots now: 0 holds the keyframe at frame 0, 2 is named "two".
    thing->animations[2].name = "two";
    selectOnTab(thing, ObjectPanel::kTabAnim);
    tab().openAnimationById(thing, 2);

    // Into a used slot: the two swap and the moved one stays open.
    tab().changeAnimationId(thing, 0);
    EXPECT_EQ(tab().getOpenAnimationId(), 0);
    EXPECT_EQ(thing->animations[0].name, "two");
    // The index fields follow the slots, and the animation that was in slot 0 now sits in slot 2
    // with its keyframe.
    EXPECT_EQ(thing->animations[0].index, 0);
    EXPECT_EQ(thing->animations[2].index, 2);
    EXPECT_EQ(keyFrames(thing->animations[2]), std::vector<int32_t>{0});

    // Past the end: slots up to it are deleted, the old slot too.
    tab().changeAnimationId(thing, 10);
    // Slots 0 to 10, so the moved animation is the last one.
    ASSERT_EQ(thing->animations.size(), 11u);
    EXPECT_EQ(tab().getOpenAnimationId(), 10);
    EXPECT_EQ(thing->animations[10].name, "two");
    EXPECT_EQ(thing->animations[10].index, 10);
    EXPECT_TRUE(thing->animations[0].deleted);
    for (size_t i = 3; i < 10; ++i) EXPECT_TRUE(thing->animations[i].deleted) << i;
    // Slot 2 holds the animation swapped there earlier, so it survives the move.
    EXPECT_FALSE(thing->animations[2].deleted);
}

TEST_F(AnimationTab, CloneTakesANewSlotAndDeleteEmptiesTheAnimation) {
    Actor* thing = animated(7, {0, 3});
    thing->animations[0].name = "walk";
    openFirst(thing);

    size_t undoCount = editor->undoRecords.size();
    clickLabel("Clone");
    // Unlike Delete below, Clone records no undo step.
    EXPECT_EQ(editor->undoRecords.size(), undoCount);
    ASSERT_EQ(thing->animations.size(), 2u);
    EXPECT_EQ(tab().getOpenAnimationId(), 1);
    EXPECT_EQ(thing->animations[1].index, 1);
    EXPECT_EQ(thing->animations[1].name, "walk");
    EXPECT_EQ(thing->animations[1].length, 7);
    EXPECT_EQ(keyFrames(thing->animations[1]), (std::vector<int32_t>{0, 3}));

    undoCount = editor->undoRecords.size();
    clickLabel("Delete");
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    // No animation is open afterwards; the slot is kept, flagged deleted with its keyframes
    // emptied, and the original is untouched.
    EXPECT_EQ(tab().getOpenAnimationId(), -1);
    EXPECT_TRUE(thing->animations[1].deleted);
    EXPECT_TRUE(keyFrames(thing->animations[1]).empty());
    EXPECT_EQ(keyFrames(thing->animations[0]), (std::vector<int32_t>{0, 3}));
    step();
    EXPECT_FALSE(shows("1 walk"));
    EXPECT_TRUE(shows("0 walk"));
}

TEST_F(AnimationTab, LengthButtonsStayInRangeAndDropKeyframesPastTheEnd) {
    struct Case {
        const char* button;
        int32_t length, newLength;
        size_t undoSteps;
        std::vector<int32_t> keysLeft;
    };
    // Length runs from 1 to 512, and keyframes at frames at or past the new length go: "-" from 5
    // to 4 keeps 0 to 3, "++" from 505 stops at 512, and "- -" reaches 1 over ten undo steps.
    const Case cases[] = {{"- -", 5, 1, 10, {0}},
                          {"-", 5, 4, 1, {0, 1, 2, 3}},
                          {"+", 512, 512, 1, {0, 1, 2, 3, 4}},
                          {"++", 505, 512, 1, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Actor* thing = animated(c.length, {0, 1, 2, 3, 4});
        openFirst(thing);
        const size_t undoCount = editor->undoRecords.size();
        clickLabel(c.button);
        EXPECT_EQ(open().length, c.newLength);
        EXPECT_EQ(editor->undoRecords.size(), undoCount + c.undoSteps);
        EXPECT_EQ(keyFrames(open()), c.keysLeft);
        // Each case builds its own actor, so the world is emptied between them.
        clearWorld();
    }
}

TEST_F(AnimationTab, ATypedSpeedIsKeptAsOneUndoStep) {
    Actor* thing = animated(5, {0});
    openFirst(thing);
    // The Speed slider is the frame's first (grey, without outline); its box lies right of it.
    float x2 = -1.0f, cy = -1.0f;
    for (const guilayout::FrameItem& item : view_->lastFrameDrawList()) {
        const GuiDrawCommand& c = item.command;
        // The x2 >= 0 test makes only the first matching rect count.
        if (c.kind != GuiDrawKind::Rect || c.color != 0xFFB4B4B4u || c.outlineColor != 0 || x2 >= 0.0f) continue;
        x2 = c.points[1].x * width();
        cy = (c.points[0].y + c.points[1].y) * 0.5f * height();
    }
    ASSERT_GE(x2, 0.0f);
    const size_t undoCount = editor->undoRecords.size();
    // Twenty pixels right of the slider's end lands inside its text box.
    click(static_cast<int>(x2) + 20, static_cast<int>(cy));
    platform::pushKeyEvent(0x23, true);
    platform::pushKeyEvent(0x23, false);
    // The same key is pressed twelve times before "2.5" is typed.
    for (int i = 0; i < 12; ++i) {
        platform::pushKeyEvent(0x08, true);
        platform::pushKeyEvent(0x08, false);
    }
    platform::pushText("2.5");
    step();
    platform::pushKeyEvent(0x0D, true);
    platform::pushKeyEvent(0x0D, false);
    // The value is checked only after two more frames have run.
    step();
    step();
    EXPECT_FLOAT_EQ(open().framesPerSecond, 2.5f);
    // Clicking, deleting and typing together make one undo step.
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    EXPECT_EQ(tab().getOpenAnimationId(), 0);
}

TEST_F(AnimationTab, PlayRunsAtSpeedTwentyAndStopRewinds) {
    Actor* thing = animated(5, {0, 4});
    openFirst(thing);
    ASSERT_TRUE(shows("Play"));
    ASSERT_TRUE(shows("Loop"));
    clickLabel("Play");
    // Play runs at speed 20 and leaves loop off until Loop is clicked.
    EXPECT_EQ(open().speed, 20.0f);
    EXPECT_EQ(open().loop, 0);
    step();
    EXPECT_TRUE(shows("Stop"));
    EXPECT_FALSE(shows("Play"));
    clickLabel("Stop");
    EXPECT_EQ(open().speed, 0.0f);
    // Stop both halts and rewinds the phase to 0.
    EXPECT_EQ(open().phase, 0.0f);
    step();
    EXPECT_TRUE(shows("Play"));
    clickLabel("Loop");
    EXPECT_EQ(open().loop, 1);
}

TEST_F(AnimationTab, TimelineDragsMoveKeyframesAndTheSameCellChangesNothing) {
    Actor* thing = animated(6, {0, 2});
    openFirst(thing);
    // One cell per frame, six for length 6.
    ASSERT_EQ(cells().size(), 6u);
    size_t undoCount = editor->undoRecords.size();
    const Box from = cells()[2], to = cells()[4];
    press(from.cx(), from.cy());
    // A press on a cell holding a keyframe starts drag mode 3; the release ends it at 0.
    EXPECT_EQ(tab().dragMode, 3);
    moveTo(to.cx(), to.cy());
    release(to.cx(), to.cy());
    EXPECT_EQ(tab().dragMode, 0);
    // The keyframe at 2 moves to 4, and the whole drag is one undo step.
    EXPECT_EQ(keyFrames(open()), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);

    undoCount = editor->undoRecords.size();
    // A click on the keyframe's own cell changes no keyframe and records no step, but still moves
    // the current frame to 4.
    clickCell(4);
    EXPECT_EQ(keyFrames(open()), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(editor->undoRecords.size(), undoCount);
    EXPECT_EQ(tab().frame, 4);
}

TEST_F(AnimationTab, FieldEditsInsertAnInterpolatedKeyframeFirst) {
    Actor* thing = animated(6, {0, 4});
    openFirst(thing);
    // With the part selected its fields are shown, so their reset buttons exist.
    tab().selectedPartId = 0;
    clickCell(2);
    ASSERT_EQ(tab().frame, 2);
    ASSERT_EQ(keyAt(open(), 2), nullptr);
    // The reset buttons in field order: Scale X, Scale Y, X ...
    clickNth("0", 2);
    const Keyframe* inserted = keyAt(open(), 2);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->x, 0.0f);
    // Neighbours at frames 0 and 4 have y 0 and 4, so frame 2 gets 2; only x is reset to 0.
    EXPECT_FLOAT_EQ(inserted->y, 2.0f) << "the other values lie between the neighbours";
}

TEST_F(AnimationTab, ClearFrameAtFrameZeroResetsWhileOtherKeyframesExist) {
    struct Case {
        std::vector<int32_t> keys;
        std::vector<int32_t> left;
        bool reset;
    };
    // With another keyframe present, the one at frame 0 is kept with default values (x 0, angleZ
    // 0, alpha 1); alone it is removed.
    for (const Case& c : {Case{{0, 4}, {0, 4}, true}, Case{{0}, {}, false}}) {
        SCOPED_TRACE(c.keys.size());
        Actor* thing = animated(6, c.keys);
        // Non-default values are set first so the reset can be seen.
        thing->animations[0].tracks[0].keyframes[0].x = 3.0f;
        thing->animations[0].tracks[0].keyframes[0].angleZ = 30.0f;
        thing->animations[0].tracks[0].keyframes[0].alpha = 0.5f;
        openFirst(thing);
        tab().selectedPartId = 0;
        step();
        const size_t undoCount = editor->undoRecords.size();
        clickLabel("Clear frame");
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        EXPECT_EQ(keyFrames(open()), c.left);
        if (c.reset) {
            const Keyframe* k = keyAt(open(), 0);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->x, 0.0f);
            EXPECT_EQ(k->angleZ, 0.0f);
            EXPECT_EQ(k->alpha, 1.0f);
        }
        clearWorld();
    }
}

TEST_F(AnimationTab, ARightClickDropsThePartThenClosesTheAnimation) {
    Actor* thing = animated(5, {0});
    openFirst(thing);
    tab().selectedPartId = 0;
    // Button 3 is the right click; the first drops the part, the second closes the animation, and
    // the actor stays selected throughout.
    click(900, 500, 3);
    EXPECT_EQ(tab().selectedPartId, -1);
    EXPECT_EQ(tab().getOpenAnimationId(), 0);
    click(900, 500, 3);
    EXPECT_EQ(tab().getOpenAnimationId(), -1);
    EXPECT_EQ(editor->selected(), thing);
}

TEST_F(AnimationTab, DraggingAPartInsertsTheFirstKeyframeAndIsOneUndoStep) {
    Actor* thing = animated(6, {});
    openFirst(thing);
    clickCell(3);
    BodyPart* part = thing->findBodyPart(0);
    ASSERT_NE(part->node, nullptr);
    int px = 0, py = 0;
    // The part's pivot in pixels, from the translation of its world matrix.
    view_->projectToPixel(getMatrixTranslation(part->node->getWorldMatrix()), px, py);
    // A press on the pivot selects the part; the next drag moves it.
    click(px, py);
    ASSERT_EQ(tab().selectedPartId, 0);
    const size_t undoCount = editor->undoRecords.size();
    // Ground points taken before the drag give the expected move in world units, b minus a.
    const vmath::Vector3 a = groundAt(static_cast<float>(px + 5), static_cast<float>(py));
    const vmath::Vector3 b = groundAt(static_cast<float>(px + 65), static_cast<float>(py + 30));
    drag(px + 5, py, px + 65, py + 30);
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    // A drag at frame 3 on an empty track adds a keyframe at frame 0 too, so the track becomes {0,
    // 3}.
    EXPECT_EQ(keyFrames(open()), (std::vector<int32_t>{0, 3}));
    const Keyframe* k = keyAt(open(), 3);
    ASSERT_NE(k, nullptr);
    EXPECT_NEAR(k->x, b.x - a.x, 1e-3f);
    EXPECT_NEAR(k->y, b.y - a.y, 1e-3f);
}

TEST_F(AnimationTab, APressOutsideTheCircleTurnsThePartOnStepsWithControl) {
    Actor* thing = animated(6, {});
    openFirst(thing);
    tab().selectedPartId = 0;
    step();
    BodyPart* part = thing->findBodyPart(0);
    int px = 0, py = 0;
    view_->projectToPixel(getMatrixTranslation(part->node->getWorldMatrix()), px, py);
    const size_t undoCount = editor->undoRecords.size();
    // 100 pixels right of the pivot lies outside the circle, so the press starts turning, drag
    // mode 1.
    press(px + 100, py);
    EXPECT_EQ(tab().dragMode, 1);
    // From right of the pivot to straight below it is a quarter turn.
    moveTo(px, py + 100);
    const Keyframe* k = keyAt(open(), 0);
    ASSERT_NE(k, nullptr);
    // A quarter turn clockwise on screen, brought into -180..180.
    EXPECT_NEAR(k->angleZ, -90.0f, 0.5f);
    // With control held the angle snaps to steps of 22.5 degrees and stays within -180 to 180.
    holdControl(true);
    moveTo(px + 60, py + 80);
    k = keyAt(open(), 0);
    EXPECT_EQ(std::fmod(k->angleZ, 22.5f), 0.0f) << k->angleZ;
    EXPECT_GE(k->angleZ, -180.0f);
    EXPECT_LE(k->angleZ, 180.0f);
    release(px + 60, py + 80);
    holdControl(false);
    EXPECT_EQ(tab().dragMode, 0);
    // The whole turn, snapped part included, is one undo step.
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
}

TEST_F(AnimationTab, AFrameAboveFiveHundredIsEditedWhileTheActorRefusesAndLogsItsPhase) {
    // Length 510 lets the timeline reach frames past 500.
    Actor* thing = animated(510, {0});
    openFirst(thing);
    tab().selectedPartId = 0;
    step();
    clickCell(505);
    ASSERT_EQ(tab().frame, 505);
    // Only log text added after this point is searched.
    const size_t logStart = getGameLog().text().size();
    for (int i = 0; i < 3; ++i) step();
    const std::string log = getGameLog().text().substr(logStart);
    size_t lines = 0;
    // Each match is counted by searching on from one past the last; three steps give three lines.
    for (size_t at = log.find("phase > 500"); at != std::string::npos; at = log.find("phase > 500", at + 1)) ++lines;
    EXPECT_EQ(lines, 3u);
    clickNth("0", 2);
    // The editor still inserts a keyframe at frame 505 when a field is reset.
    EXPECT_NE(keyAt(open(), 505), nullptr);
}

TEST_F(AnimationTab, TheTabPassesTheLayoutCheck) {
    Actor* thing = animated(12, {0, 5});
    thing->addAnimation(-1);
    thing->addAnimation(-1);
    thing->addAnimation(-1);
    openFirst(thing);
    // An empty string means no faults; the check runs again with a part selected, since that shows
    // the part's fields.
    EXPECT_EQ(layoutFaults(), "");
    tab().selectedPartId = 0;
    step();
    EXPECT_EQ(layoutFaults(), "");
}

// A name longer than its button in the animation list is shortened to the button, so the
// list's labels never run past their buttons into the panel's edge or each other.
TEST_F(AnimationTab, ALongAnimationNameStaysInsideItsListButton) {
    Actor* thing = animated(12, {0});
    thing->animations[0].name = "riverside reeds swaying";
    thing->addAnimation(-1);
    // A second list entry below the long name.
    thing->animations[1].name = "default sway";
    openFirst(thing);
    EXPECT_EQ(layoutFaults(), "");
}

}  // namespace
}  // namespace editortest
