// The graphics tab driven through the editor's input: the body-part tree's labels, its red
// duplicates and its Add, Del and Clone buttons with their id rules, the kind buttons, the
// properties' move to the right-hand panel, the rotate, move and origin handles in the
// view, and one undo step for each change.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ObjectPanelFixture.h"
#include "PanelFixture.h"
#include "actor/BodyPart.h"
#include "content/ObjectCache.h"
#include "engine/ModConfig.h"
#include "editor/GraphicsTab.h"
#include "graphics/GuiLayoutCheck.h"
#include "support/LayoutFaults.h"
#include "support/PictureFiles.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace editortest {
namespace {

// Fill that fillOf reads for a tree row, and the outline colour of the "Part ID:" text, when a
// part shares its Part ID with another.
constexpr uint32_t kRed = 0xFFFF0000u;
// Fill of a tree row whose Part ID is not shared with any other part.
constexpr uint32_t kTreeGrey = 0xFFC8C8C8u;

// Fixture whose helpers read the last drawn frame: click regions come in pixels, while draw-list
// points are fractions of the view, so fillOf and the Part ID label search multiply them by
// width() and height().
class GraphicsTab : public ObjectPanelInput {
protected:
    float width() const { return static_cast<float>(view_->width()); }
    float height() const { return static_cast<float>(view_->height()); }

    // A part under the parent (tree id -1: the root) with that tree id and Part ID.
    BodyPart* part(Actor* actor, int32_t id, int32_t parent, const std::string& texture = "graphics/object/a.png") {
        // part() builds a record with the given tree id and parent, and leaves the Part ID to the
        // record's default.
        BodyPartRecord record;
        record.id = id;
        record.parentId = parent;
        record.texturePath = texture;
        BodyPart* added = actor_add_body_part(actor, record);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_NE(added, nullptr);
        actor_update_body_part(actor, actor->getRootBodyPart());
        return added;
    }
    // The graphics tab's state, read by the tests for selectedPart and dragMode.
    GraphicsTabState& tab() { return editor->objectPanel.graphicsTab; }

    // The widgets of the last frame with this label, in drawing order.
    std::vector<View::ClickRegion> regions(const std::string& label) const {
        // Regions are kept in the order the frame drew them, so index n in clickNth counts
        // same-labelled widgets from the first drawn.
        std::vector<View::ClickRegion> out;
        for (const View::ClickRegion& r : view_->lastFrameClickRegions())
            if (r.label == label) out.push_back(r);
        return out;
    }
    // Clicks the centre of the n-th widget with this label; a failed ASSERT_LT ends only this
    // helper, so the calling test goes on and reports further failures.
    void clickNth(const std::string& label, size_t n) {
        const std::vector<View::ClickRegion> all = regions(label);
        ASSERT_LT(n, all.size()) << label;
        click((all[n].x1 + all[n].x2) / 2, (all[n].y1 + all[n].y2) / 2);
    }
    // The fill of the last frame's outlined rectangle that the labelled widget covers.
    uint32_t fillOf(const View::ClickRegion& r) const {
        // Every black-outlined rectangle under the widget's centre is checked, and the last one
        // drawn wins; a frame with no match gives 0.
        const float cx = (r.x1 + r.x2) * 0.5f, cy = (r.y1 + r.y2) * 0.5f;
        uint32_t fill = 0;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList()) {
            const GuiDrawCommand& c = item.command;
            if (c.kind != GuiDrawKind::Rect || c.outlineColor != 0xFF000000u) continue;
            // Draw-list points are fractions of the view, turned into pixels here to compare with
            // the click region.
            const float x1 = c.points[0].x * width(), y1 = c.points[0].y * height();
            const float x2 = c.points[1].x * width(), y2 = c.points[1].y * height();
            // Rectangles 200 px wide or more are ignored, so only one narrow enough to be a single
            // tree row sets the fill.
            if (cx > x1 && cx < x2 && cy > y1 && cy < y2 && x2 - x1 < 200.0f) fill = c.color;
        }
        return fill;
    }
    // One fill per same-labelled row, in drawing order, so a duplicated label gives a vector of
    // two.
    std::vector<uint32_t> treeFills(const std::string& label) const {
        std::vector<uint32_t> out;
        for (const View::ClickRegion& r : regions(label)) out.push_back(fillOf(r));
        return out;
    }
    void anchorPixel(const BodyPart* p, int& x, int& y) const {
        // The anchor is the part-local point minus the offset over the size, e.g. offsetX 2 and
        // size 4 give local x -0.5, taken to world space and then to a pixel.
        const vmath::Vector3 a = vmath::transformCoord(
            vmath::Vector3{-p->offsetX / p->size, -p->offsetY / p->size, 0.0f}, p->node->getWorldMatrix());
        view_->projectToPixel(a, x, y);
    }
    bool frameShowsText(const std::string& text) const {
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == text) return true;
        return false;
    }
    // The layout tests expect this to return an empty string.
    std::string layoutFaults() const { return testsupport::layoutFaults(*view_); }
};

TEST_F(GraphicsTab, TreeLabelsAreTextureFileNamesAndSharedPartIdsShowRed) {
    Actor* thing = object(1, 0.0f, 0.0f);
    struct Case {
        const char* texture;
        const char* label;
    };
    // The expected labels: a texture under graphics/object written with one kind of separator
    // loses that whole prefix, a mixed one loses only its first folder, and paths not under it
    // keep their full text.
    const Case cases[] = {{"graphics/object/crate.png", "crate.png"},
                          {"graphics\\object\\barrel.png", "barrel.png"},
                          {"graphics\\object/mixed.png", "object/mixed.png"},
                          {"plain.png", "plain.png"},
                          {"/lead.png", "/lead.png"}};
    // Tree ids 0 to 4 follow the case order, so id 0 is crate.png, 1 barrel.png and 4 /lead.png;
    // crate.png still has Part ID 0, which barrel.png takes below.
    int32_t id = 0;
    for (const Case& c : cases) part(thing, id++, -1, c.texture);
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    // The root row is labelled "root" and is drawn once, apart from the five parts.
    ASSERT_EQ(regions("root").size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        ASSERT_EQ(regions(c.label).size(), 1u);
        EXPECT_EQ(fillOf(regions(c.label)[0]), kTreeGrey);
    }

    // Two parts sharing a Part ID are both red; a part with the root's id turns only the root red.
    thing->findBodyPart(1)->slotNumber = 0;
    thing->getRootBodyPart()->slotNumber = 77;
    thing->findBodyPart(4)->slotNumber = 77;
    // A frame has to be drawn before the fills show the new Part IDs.
    step();
    EXPECT_EQ(fillOf(regions("crate.png")[0]), kRed);
    EXPECT_EQ(fillOf(regions("barrel.png")[0]), kRed);
    EXPECT_EQ(fillOf(regions("object/mixed.png")[0]), kTreeGrey);
    EXPECT_EQ(fillOf(regions("root")[0]), kRed);
    EXPECT_EQ(fillOf(regions("/lead.png")[0]), kTreeGrey);
    // The function behind the red: true for crate.png, which shares 0 with barrel.png, and false
    // for /lead.png, whose only match is the root.
    EXPECT_TRUE(hasDuplicatePartId(thing, thing->findBodyPart(0)));
    EXPECT_FALSE(hasDuplicatePartId(thing, thing->findBodyPart(4)));
}

TEST_F(GraphicsTab, AddDelAndCloneFollowTheIdRulesAndAreOneUndoStepEach) {
    Actor* thing = object(1, 0.0f, 0.0f);
    // Non-root Part IDs 1, 2 and 3; the highest tree id 7.
    part(thing, 1, -1, "graphics/object/one.png");
    part(thing, 2, -1, "graphics/object/two.png");
    BodyPart* three = part(thing, 7, -1, "graphics/object/three.png");
    three->slotNumber = 3;
    part(thing, 5, 7, "graphics/object/child.png")->slotNumber = 2;
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    // The actor's record before each action, so the undo loop can compare each undo with the state
    // it should restore.
    std::vector<std::vector<uint8_t>> before;

    // "Add" on the root: tree id 8, Part ID 8, selected.
    before.push_back(recordOf(thing));
    clickNth("Add", 0);
    BodyPart* added = thing->findBodyPart(8);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->slotNumber, 8);
    EXPECT_EQ(added->parentId, -1);
    EXPECT_EQ(added->texturePath, "graphics/object/default.png");
    EXPECT_EQ(tab().selectedPart, added);

    // "Clone" of the part with Part ID 3: a sibling subtree whose top takes the smallest
    // free id (4, since 8 is the added part's), its child keeping its own.
    before.push_back(recordOf(thing));
    clickNth("Clone", 2);
    EXPECT_EQ(tab().selectedPart, nullptr);
    std::vector<BodyPart*> copies;
    for (BodyPart* p : thing->collectBodyParts())
        if (p->texturePath == "graphics/object/three.png") copies.push_back(p);
    ASSERT_EQ(copies.size(), 2u);
    // The copy is whichever of the two matches is not the original pointer.
    BodyPart* copy = copies[0] == three ? copies[1] : copies[0];
    EXPECT_EQ(copy->slotNumber, 4);
    EXPECT_EQ(copy->parentId, -1);
    ASSERT_EQ(copy->children.size(), 1u);
    EXPECT_EQ(copy->children[0]->slotNumber, 2);
    // The cloned child gets a new tree id but keeps Part ID 2.
    EXPECT_NE(copy->children[0]->id, 5);

    // "Del" of the original subtree.
    before.push_back(recordOf(thing));
    clickNth("Del", 2);
    EXPECT_EQ(thing->findBodyPart(7), nullptr);
    EXPECT_EQ(thing->findBodyPart(5), nullptr);
    EXPECT_EQ(tab().selectedPart, nullptr);

    // Walks i from the last action down to 0, so each undo must give back the record taken just
    // before the action it undoes; the actor is fetched again by its id rather than through the
    // old pointer.
    for (size_t i = before.size(); i-- > 0;) {
        ASSERT_TRUE(editor->undoLast());
        thing = world_->getActor(1);
        ASSERT_NE(thing, nullptr);
        // firstDifference is put in the failure message to show where the records part.
        EXPECT_EQ(recordOf(thing), before[i]) << "undo " << i << " " << firstDifference(recordOf(thing), before[i]);
    }
}

TEST_F(GraphicsTab, PartIdTextGivesItsLeadingNumberCutToSixteenBits) {
    struct Case {
        const char* text;
        int32_t id;
    };
    // Only leading digits count, and text that starts otherwise (letters, a minus, nothing) gives
    // 0; 70000 - 65536 = 4464; 99999999999 is beyond int32, and its expected value is the full
    // number mod 65536, 59391, computed in 64 bits.
    for (const Case& c : {Case{"abc", 0}, Case{"70000", 4464}, Case{"12x4", 12}, Case{"", 0}, Case{"65535", 65535},
                          Case{"-3", 0}, Case{"99999999999", 99999999999LL % 65536}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingPartId(c.text), c.id);
    }
}

TEST_F(GraphicsTab, ATypedPartIdIsOneUndoStepAndADuplicateStaysRed) {
    Actor* thing = object(1, 0.0f, 0.0f);
    // The first part is given Part ID 5, so the second part's typed ID can be checked against it.
    part(thing, 0, -1, "graphics/object/first.png")->slotNumber = 5;
    BodyPart* second = part(thing, 1, -1, "graphics/object/second.png");
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    clickLabel("second.png");
    ASSERT_EQ(tab().selectedPart, second);
    // The box lies right of its label.
    int labelX = -1, labelY = -1;
    // The last "Part ID:" text drawn gives the label's top-left in pixels.
    for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Text && item.command.text == "Part ID:") {
            labelX = static_cast<int>(item.command.points[0].x * width());
            labelY = static_cast<int>(item.command.points[0].y * height());
        }
    ASSERT_GE(labelX, 0);
    const size_t undoCount = editor->undoRecords.size();
    // 100 px right and 8 px down from the label's corner lands inside the edit box.
    click(labelX + 100, labelY + 8);
    for (int i = 0; i < 6; ++i) {
        platform::pushKeyEvent(0x08, true);
        platform::pushKeyEvent(0x08, false);
    }
    platform::pushText("70005");
    // The text is put in with one frame, and the key pushed after it is handled over the next two.
    step();
    platform::pushKeyEvent(0x0D, true);
    platform::pushKeyEvent(0x0D, false);
    step();
    step();
    // 70005 cut to sixteen bits is 4469, as in leadingPartId.
    EXPECT_EQ(second->slotNumber, 70005 % 65536);
    // Typing and committing the ID adds exactly one undo record, not one per key.
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    // 4469 differs from the first part's 5, so no duplicate.
    EXPECT_FALSE(hasDuplicatePartId(thing, second));

    // Written directly to match the first part's 5; the next frame has to show the duplicate.
    second->slotNumber = 5;
    step();
    bool redLabel = false;
    for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Text && item.command.text == "Part ID:") redLabel = item.command.outlineColor == kRed;
    EXPECT_TRUE(redLabel);
    EXPECT_EQ(treeFills("second.png"), std::vector<uint32_t>{kRed});
    EXPECT_EQ(treeFills("first.png"), std::vector<uint32_t>{kRed});
}

TEST_F(GraphicsTab, EachToggleFlipsItsFlagAsOneUndoStep) {
    Actor* thing = object(1, 0.0f, 0.0f);
    BodyPart* p = part(thing, 0, -1);
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    clickLabel("a.png");
    ASSERT_EQ(tab().selectedPart, p);
    struct Case {
        const char* label;
        std::function<int()> value;
        int after;
    };
    // Each expected value is the flag after one click: Cone puts 4 in effect3d and Sheet then
    // takes it back to 0, while Z Write starts set and so ends at 0.
    const Case cases[] = {
        {"Hidden", [&] { return int(thing->hidden); }, 1},
        {"Mini", [&] { return int(thing->onMinimap); }, 1},
        {"Tall Object", [&] { return int(thing->tallObject); }, 1},  // objects start low
        {"Affected by terrain", [&] { return int(thing->fixedElevation); }, 1},
        {"Additive blend", [&] { return int(p->additive); }, 1},
        {"Cast shadow", [&] { return int(p->castShadow); }, 1},
        {"Cone", [&] { return int(p->effect3d); }, 4},
        {"Sheet", [&] { return int(p->effect3d); }, 0},
        {"Face Camera", [&] { return int(p->faceCamera); }, 1},
        {"Twosided", [&] { return int(p->twoSided); }, 1},
        {"Z Write", [&] { return int(p->zWrite); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t undoCount = editor->undoRecords.size();
        clickLabel(c.label);
        EXPECT_EQ(c.value(), c.after);
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        // Moves the pointer to the rest spot so it is no longer over the button before the next
        // case clicks.
        moveTo(kRestX, kRestY);
    }
    // None of the toggles changes which object the editor has selected.
    EXPECT_EQ(editor->selected(), thing);
}

TEST_F(GraphicsTab, AnOldEditorMarkIsClearedWithoutTheAltitudeRowThatFrame) {
    Actor* thing = object(1, 0.0f, 0.0f);
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    // "down" is part of the altitude row, shown while the mark is clear.
    ASSERT_TRUE(shows("down"));
    thing->editorMark = 1;
    // The frame that finds the mark clears it and leaves the altitude row out.
    step();
    EXPECT_EQ(thing->editorMark, 0);
    EXPECT_FALSE(shows("down"));
    // The frame after that has a clear mark and draws the row again.
    step();
    EXPECT_TRUE(shows("down"));
}

TEST_F(GraphicsTab, KindButtonsResetTheirFieldsAndAPolygonRunsTheTerrainPanel) {
    Actor* thing = object(1, 0.0f, 0.0f);
    BodyPart* p = part(thing, 0, -1);
    // Values other than the polygon defaults, so the reset to size 1 and scale 2.5 shows.
    p->textureScaleX = p->textureScaleY = 7.0f;
    p->size = 3.0f;
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    clickLabel("a.png");
    ASSERT_EQ(tab().selectedPart, p);
    EXPECT_FALSE(shows("Texture scale X:"));

    // Matches the closed outline the polygon button gives: five vertices, from (-1,-1) round the
    // unit square back to the start, all at z 0.
    const auto isSquare = [](const Polygon& outline) {
        const float expected[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
        if (outline.vertices.size() != 5) return false;
        for (size_t i = 0; i < 5; ++i)
            if (outline.vertices[i].x != expected[i][0] || outline.vertices[i].y != expected[i][1] ||
                outline.vertices[i].z != 0.0f)
                return false;
        return true;
    };
    // Two rounds show that switching between polygon and sprite repeats the same resets, each as
    // one undo step.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        size_t undoCount = editor->undoRecords.size();
        clickLabel("polygon");
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        EXPECT_TRUE(isSquare(p->outline));
        EXPECT_EQ(p->texturePath, "graphics/terrain/default.png");
        EXPECT_EQ(p->size, 1.0f);
        EXPECT_EQ(p->textureScaleX, 2.5f);
        EXPECT_EQ(p->textureScaleY, 2.5f);
        EXPECT_TRUE(p->ownOutline && p->terrainStyle);
        step();
        EXPECT_TRUE(frameShowsText("Texture scale X:")) << "the terrain panel runs for a polygon part";

        // 4 is the value the Cone toggle sets, put here so the sprite button's reset of effect3d
        // to 0 can be seen.
        p->effect3d = 4;
        undoCount = editor->undoRecords.size();
        clickLabel("sprite");
        EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
        EXPECT_TRUE(p->outline.vertices.empty());
        EXPECT_EQ(p->texturePath, "graphics/object/default.png");
        EXPECT_EQ(p->terrainStyle, 0);
        EXPECT_EQ(p->ownOutline, 1);
        EXPECT_EQ(p->effect3d, 0);
        step();
        EXPECT_TRUE(shows("Cone"));
    }

    p->texturePath = "graphics/object/kept.png";
    // The model button sets a model path and keeps the part's texture.
    clickLabel("model");
    EXPECT_EQ(p->modelPath, "teapot.obj");
    EXPECT_EQ(p->texturePath, "graphics/object/kept.png");
    step();
    EXPECT_TRUE(shows("select model"));
    EXPECT_FALSE(shows("Cone"));
}

TEST_F(GraphicsTab, PropertiesMoveToTheRightPanelOnceTheTreeEndsNearTheBottom) {
    struct Case {
        int parts;
        bool polygon;  // the first part: its terrain rows do not fit below even a short tree
        bool right;
    };
    int32_t actorId = 0;
    // One sprite part leaves the properties on the left; twenty parts make the tree reach near the
    // bottom; one polygon part is enough on its own.
    for (const Case& c : {Case{1, false, false}, Case{20, false, true}, Case{1, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.parts << (c.polygon ? " polygon" : ""));
        Actor* thing = object(++actorId, 0.0f, 0.0f);
        for (int i = 0; i < c.parts; ++i) part(thing, i, -1);
        if (c.polygon) {
            BodyPart* first = thing->findBodyPart(0);
            first->ownOutline = first->terrainStyle = 1;
            // Four vertices, ending back at the first.
            for (const auto& [vx, vy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}})
                first->outline.addVertex(vx, vy, 0.0f);
            // The part is updated after its outline is set.
            actor_update_body_part(thing, first);
        }
        selectOnTab(thing, ObjectPanel::kTabGraphics);
        tab().selectPart(editor->view, thing->findBodyPart(0));
        // A polygon part's first frame measures its rows; the edit boxes of a frame last
        // one more.
        for (int i = 0; i < 3; ++i) step();
        const View::ClickRegion* kind = region("polygon");
        ASSERT_NE(kind, nullptr);
        // The polygon button's left edge past the view's middle means the properties were drawn in
        // the right-hand panel.
        EXPECT_EQ(kind->x1 > view_->width() / 2, c.right);
        EXPECT_EQ(layoutFaults(), "");
        // Clears the world so each case starts from an empty one.
        clearWorld();
    }
}

TEST_F(GraphicsTab, HandleAnglesSnapTowardZeroAndStayWithinOneTurn) {
    struct Case {
        float raw;
        bool snap;
        float angle;
    };
    // Without snap the angle wraps into one turn: -10 to 350, 370 to 10, 725 to 5; with snap it
    // drops toward zero to a 22.5 step: 44 to 22.5, 359 to 337.5, -10 to 0, -30 to -22.5, which
    // wraps to 337.5, while 360 stays 360.
    for (const Case& c : {Case{-10.0f, false, 350.0f}, Case{-10.0f, true, 0.0f}, Case{370.0f, false, 10.0f},
                          Case{44.0f, true, 22.5f}, Case{359.0f, true, 337.5f}, Case{360.0f, true, 360.0f},
                          Case{-30.0f, true, 337.5f}, Case{725.0f, false, 5.0f}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_FLOAT_EQ(handleAngle(c.raw, c.snap), c.angle);
    }
}

TEST_F(GraphicsTab, PressesOutsideTheCircleRotateAndInsideMoveInTheParentsFrame) {
    Actor* thing = object(1, 0.0f, 0.0f);
    thing->setAngle(1.5707963f);
    thing->updateTransform(true);
    BodyPart* p = part(thing, 0, -1);
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    tab().selectPart(editor->view, p);
    step();
    int ax = 0, ay = 0;
    // Pixel of the part's anchor, where the circle of the handle is centred.
    anchorPixel(p, ax, ay);

    // Inside the circle: the part follows the mouse; the object turned a quarter, so a move
    // to the right on screen is a move along the part's parent's y.
    const vmath::Vector3 from = groundAt(static_cast<float>(ax + 10), static_cast<float>(ay));
    const vmath::Vector3 to = groundAt(static_cast<float>(ax + 110), static_cast<float>(ay));
    size_t undoCount = editor->undoRecords.size();
    // Starts 10 px right of the anchor, inside the circle, so this drag moves the part.
    drag(ax + 10, ay, ax + 110, ay);
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    EXPECT_EQ(tab().dragMode, 0);
    vmath::Matrix4 turn = thing->getWorldMatrix();
    // Clearing the translation leaves only the object's turn, which takes the part's local x and y
    // into world axes.
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
    const vmath::Vector3 moved = vmath::transformCoord(vmath::Vector3{p->x, p->y, 0.0f}, turn);
    EXPECT_GT(std::fabs(p->y), 1.0f) << "the part moved along its parent's y";
    EXPECT_NEAR(moved.x, to.x - from.x, 1e-3f);
    EXPECT_NEAR(moved.y, to.y - from.y, 1e-3f);
    EXPECT_EQ(editor->selected(), thing);

    // Outside: a quarter turn about the anchor, on 22.5 degree steps with Ctrl.
    anchorPixel(p, ax, ay);
    const float start = p->angleZ;
    // 100 px right of the anchor is outside the circle, so this press starts a rotation.
    press(ax + 100, ay);
    // Going from right of the anchor to below it on screen is the quarter turn checked next.
    moveTo(ax, ay + 100);
    // A quarter turn clockwise on screen: the angle goes down by 90 (mod 360).
    EXPECT_NEAR(std::fmod(p->angleZ - start + 360.0f, 360.0f), 270.0f, 0.5f);
    holdControl(true);
    // A point at about 45 degrees from the anchor; with Control held the angle has to fall on a
    // 22.5 step.
    moveTo(ax + 70, ay + 71);
    EXPECT_EQ(std::fmod(p->angleZ, 22.5f), 0.0f) << p->angleZ;
    release(ax + 70, ay + 71);
    holdControl(false);
    EXPECT_EQ(tab().dragMode, 0);
}

TEST_F(GraphicsTab, MoveOriginShiftsTheOffsetsWithTheMouse) {
    Actor* thing = object(1, 0.0f, 0.0f);
    BodyPart* p = part(thing, 0, -1);
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    tab().selectPart(editor->view, p);
    step();
    // The origin handle is a widget in the view, found by its label and pressed at its centre.
    const View::ClickRegion* button = region("Move origin");
    ASSERT_NE(button, nullptr);
    const int bx = (button->x1 + button->x2) / 2, by = (button->y1 + button->y2) / 2;
    const vmath::Vector3 from = groundAt(static_cast<float>(bx), static_cast<float>(by));
    const vmath::Vector3 to = groundAt(static_cast<float>(bx + 60), static_cast<float>(by - 40));
    const size_t undoCount = editor->undoRecords.size();
    press(bx, by);
    // Pressing the handle starts drag mode 3.
    EXPECT_EQ(tab().dragMode, 3);
    moveTo(bx + 60, by - 40);
    release(bx + 60, by - 40);
    EXPECT_EQ(tab().dragMode, 0);
    EXPECT_EQ(editor->undoRecords.size(), undoCount + 1);
    // The offsets change by the ground distance the mouse moved, in world x and y.
    EXPECT_NEAR(p->offsetX, to.x - from.x, 1e-3f);
    EXPECT_NEAR(p->offsetY, to.y - from.y, 1e-3f);
}

TEST_F(GraphicsTab, ARightClickDropsThePartButNotTheObject) {
    Actor* thing = object(1, 0.0f, 0.0f);
    BodyPart* p = part(thing, 0, -1);
    selectOnTab(thing, ObjectPanel::kTabGraphics);
    clickLabel("a.png");
    ASSERT_EQ(tab().selectedPart, p);
    // Button 3 at a spot in the view away from the panel.
    click(900, 500, 3);
    EXPECT_EQ(tab().selectedPart, nullptr);
    EXPECT_EQ(editor->selected(), thing);
}

TEST_F(GraphicsTab, EveryKindOfPartPassesTheLayoutCheck) {
    struct Case {
        const char* kind;
    };
    for (const Case& c : {Case{"sprite"}, Case{"model"}, Case{"polygon"}}) {
        SCOPED_TRACE(c.kind);
        Actor* thing = object(1, 0.0f, 0.0f);
        part(thing, 0, -1);
        selectOnTab(thing, ObjectPanel::kTabGraphics);
        clickLabel("a.png");
        clickLabel(c.kind);
        // Moves the pointer to rest before two frames, which give each kind's rows time to be laid
        // out before the check.
        moveTo(kRestX, kRestY);
        step();
        step();
        EXPECT_EQ(layoutFaults(), "");
        clearWorld();
    }
}

// "select model" through the file browser the map maker clicks in: a model whose name holds
// a letter beyond ASCII, written in UTF-8 (as the editor writes names) or in Latin-1 (an
// older version's), is shown and kept as the game's text, and the kept name opens the file.
class GraphicsTabModelPicker : public paneltest::PanelFixture {};

TEST_F(GraphicsTabModelPicker, AChosenModelIsKeptAsTheGamesTextAndOpensItsFile) {
    // A minimal OBJ: three vertices, one texture coordinate and one triangle, so three indices are
    // expected once it is loaded.
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
    struct Case {
        const char* name;
        const char* onDisk;
    };
    // The bytes of the same name written in each encoding, used as the file name on disk.
    const Case cases[] = {{"UTF-8", "Caf\xC3\xA9"}, {"Latin-1", "Caf\xE9"}};
    int32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The models folder is emptied first, so each case finds only its own file.
        std::filesystem::remove_all(root + "/mainmod/models");
        write(std::string("mainmod/models/") + c.onDisk + ".obj", obj);
        write("mainmod/graphics/object/a.png", testsupport::solidPng(4, 4, 200, 100, 50, 255));
        // The file index is built again so it lists the newly written files.
        getModConfig().buildFileIndex();
        // Clearing the preloaded models makes the later load read this case's file rather than the
        // previous one's.
        clearPreloadedModels();

        Actor* thing = world->createActorInSlot(++id, ActorObject);
        BodyPartRecord record;
        record.id = 0;
        record.parentId = -1;
        record.texturePath = "graphics/object/a.png";
        ASSERT_NE(actor_add_body_part(thing, record), nullptr);
        editor->objectPanel.tab = ObjectPanel::kTabGraphics;
        editor->selectActor(thing);
        frame();
        clickWidget("a.png");
        clickWidget("model");
        BodyPart* p = editor->objectPanel.graphicsTab.selectedPart;
        ASSERT_NE(p, nullptr);
        bool listedAsText = false;
        // Runs on each pass of the browser: the second opens ".", the third records whether the
        // name shows as the game's text and clicks it, the fourth presses load.
        onPass = [&](View&, int pass) {
            if (pass == 2) click(".");
            if (pass == 3) {
                listedAsText = region("Caf\xE9") != nullptr;
                click("Caf\xE9");
            }
            if (pass == 4) click("load");
            return true;
        };
        // The browser runs inside this click with onPass steering it, and onPass is cleared right
        // after so later frames run without it.
        clickWidget("select model");
        onPass = nullptr;
        EXPECT_TRUE(listedAsText);
        EXPECT_EQ(p->modelPath, "Caf\xE9.obj");
        ModConfig& config = getModConfig();
        // The kept name resolves back to the file written on disk for this case, whichever
        // encoding it used.
        EXPECT_EQ(config.contentFilePath(config.resolvePath("models/" + p->modelPath)),
                  std::string("mainmod/models/") + c.onDisk + ".obj");
        // Loading through the kept name proves it reaches the file, and the index count checks the
        // triangle was read.
        const PreloadedModel* model = getPreloadedModelFile("models/" + p->modelPath, true);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->indices.size(), 3u);
        // Deselecting, removing the actors and drawing a frame leaves the editor empty before the
        // next case's actor.
        editor->deselectAll();
        world->removeAllActors();
        frame();
    }
    // The preloaded models are cleared once more after the last case.
    clearPreloadedModels();
}

}  // namespace
}  // namespace editortest
