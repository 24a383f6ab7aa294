// The hovered target's name while the player attacks it, through the real camera on the
// brain tests' fighting world: "Cancel Combat" stands at the top of the screen (120 px
// wide, 60 to 85 px down), and the name, drawn above the target, never lies on it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/CombatFixture.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "world/World.h"

namespace {

class CancelCombatLabelTest : public braintest::CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        testsupport::freshSession();
        session().view = view_;
        session().showUI = 1;
        session().playerUpdated = 1;
    }
    void TearDown() override {
        testsupport::freshSession();
        CombatFixture::TearDown();
    }
    static SinglePlayer& session() { return getSinglePlayer(); }

    // The queued text, first found in any layer.
    std::optional<GuiDrawCommand> queuedText(const std::string& words) const {
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : view_->queuedCommandsForTests(l))
                if (c.kind == GuiDrawKind::Text && c.text == words) return c;
        return std::nullopt;
    }
};

TEST_F(CancelCombatLabelTest, TheTargetsNameStaysOffCancelCombat) {
    Actor* target = nullptr;
    Actor* player = fighterFacing(3.0f, &target, 0);
    session().playerId = 0;
    give(*player, 0, kSword, 1);
    target->name = "Bog Hound";
    const float w = static_cast<float>(view_->width()), h = static_cast<float>(view_->height());
    const float s = view_->getFontScale();

    // The camera over the fight, moved along y until the target stands where its name,
    // 0.07 of the screen and 20 px above it, would have its middle on the button's.
    const float wanted = 72.5f * s / h + 0.07f + 20.0f * s / h;
    const vmath::Vector3 at{static_cast<float>(target->getNodeX()), static_cast<float>(target->getNodeY()),
                            static_cast<float>(target->nodeZ)};
    float bestY = 0.0f, bestMiss = 1.0f;
    for (int i = -2000; i <= 2000; ++i) {
        const float y = static_cast<float>(i) * 0.01f;
        view_->setCamera({target->x, y, -25.0f}, {target->x, y, 0.0f}, 0.0f, 0.0f);
        const float miss = std::fabs(view_->worldToScreen(at).y - wanted);
        if (miss < bestMiss) {
            bestMiss = miss;
            bestY = y;
        }
    }
    ASSERT_LT(bestMiss, 2.0f / h);
    view_->setCamera({target->x, bestY, -25.0f}, {target->x, bestY, 0.0f}, 0.0f, 0.0f);
    const ScreenPoint p = view_->worldToScreen(at);
    view_->setMouseForTests(static_cast<int>(std::lround(p.x * w)), static_cast<int>(std::lround(p.y * h)));

    // One frame: the bar with "Cancel Combat", then the hover over the target.
    session().updateCombatBar(0.1f);
    ASSERT_EQ(session().reticleShown, 1);
    session().guiTookMouse = 0;
    session().handleWorldMouse();

    const std::optional<GuiDrawCommand> cancel = queuedText("Cancel Combat");
    const std::optional<GuiDrawCommand> name = queuedText("Bog Hound");
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(name);
    const float nameW = view_->getTextWidth("Bog Hound", name->font), nameH = view_->getFontHeight(name->font);
    const float left = name->points[0].x - nameW * 0.5f, right = name->points[0].x + nameW * 0.5f;
    const float top = name->points[0].y - nameH * 0.5f, bottom = name->points[0].y + nameH * 0.5f;
    const float buttonLeft = 0.5f - 60.0f * s / w, buttonRight = 0.5f + 60.0f * s / w;
    const float buttonTop = 60.0f * s / h, buttonBottom = 85.0f * s / h;
    const bool overlaps = left < buttonRight && right > buttonLeft && top < buttonBottom && bottom > buttonTop;
    EXPECT_FALSE(overlaps) << "the name from " << top * h << " to " << bottom * h << " px down, the button from "
                           << buttonTop * h << " to " << buttonBottom * h;
}

} // namespace
