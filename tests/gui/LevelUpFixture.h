#pragma once
// The level-up window and the talent tree on the GUI tests' running game: a 512 x 512
// dialog picture, talents defined per test (levelTable and talentTable are restored
// afterwards), script texts caught by the test runner instead of run, scripted frames
// with the mouse and helpers that find drawn pictures and texts on the view's layers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "content/Talent.h"
#include "script/ScriptRuntime.h"
#include "support/SessionHelpers.h"

namespace guiobjecttest {

constexpr int32_t kVarSkillPointsForTests = 48;
constexpr int32_t kVarTalentPointsForTests = 49;

// A rectangle in screen fractions, y down.
struct ScreenRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    int centreX() const { return static_cast<int>((left + right) * 0.5f * 1024.0f); }
    int centreY() const { return static_cast<int>((top + bottom) * 0.5f * 768.0f); }
};

class LevelUpFixture : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::freshSession();
        getSinglePlayer().view = view.get();
        getSinglePlayer().playerId = kPlayerId;
        writeContent("gui/newleveldialog0.png", testsupport::solidPng(512, 512, 200, 180, 120, 255));
        savedTalents_ = talentTable;
        talentTable.clear();
        for (Level& level : levelTable) level.talents.clear();
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t) {
            ranScripts.push_back(std::to_string(target) + ":" + text);
            return true;
        });
        player->setVariable(VarExperienceLevel, 1.0);
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        talentTable = savedTalents_;
        testsupport::freshSession();
        GuiObjectFixture::TearDown();
    }

    // A talent listed under the level (index into levelTable).
    Talent& addTalent(size_t level, const std::string& id, int32_t x, int32_t y, const std::string& requirement = "") {
        Talent t;
        t.id = id;
        t.name = "Name of " + id;
        t.desc = "About " + id;
        t.x = x;
        t.y = y;
        t.requirement = requirement;
        t.icon = id + ".png";
        talentTable.push_back(t);
        while (levelTable.size() <= level) levelTable.push_back(Level{});
        levelTable[level].talents.push_back(id);
        return talentTable.back();
    }
    Talent& talent(const std::string& id) {
        for (Talent& t : talentTable)
            if (t.id == id) return t;
        return talentTable.front();
    }

    // One frame with the mouse at the pixel, pressed in it when asked.
    template <typename Draw>
    void frame(int x, int y, bool press, Draw draw) {
        clearFrame();
        setMouse(x, y);
        view->leftPressed = press;
        view->leftDown = press;
        draw();
        view->leftPressed = false;
        view->leftDown = false;
    }

    // Every queued picture of the record, in drawing order (all layers).
    std::vector<ScreenRect> images(LoadedTexture* picture) const {
        std::vector<ScreenRect> out;
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l))
                if (c.kind == GuiDrawKind::Image && c.texture == picture)
                    out.push_back({c.points[0].x, 1.0f - c.points[0].y, c.points[3].x, 1.0f - c.points[3].y});
        return out;
    }
    std::vector<ScreenRect> images(const std::string& path) { return images(gui->heldPicture(path)); }
    // The first queued text that equals the words.
    std::optional<GuiDrawCommand> text(const std::string& words) const {
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l))
                if (c.kind == GuiDrawKind::Text && c.text == words) return c;
        return std::nullopt;
    }
    // Any queued text containing the words.
    bool textContains(const std::string& words) const {
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l))
                if (c.kind == GuiDrawKind::Text && c.text.find(words) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> ranScripts;
    std::vector<Talent> savedTalents_;
};

} // namespace guiobjecttest
