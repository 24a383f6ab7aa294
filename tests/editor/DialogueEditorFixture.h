#pragma once
// The dialogue editor through its own loop on the pickers' windowless view: a bot in an
// editor world, as the bot panel hands it over (its script editor looks the bot up there
// by id), a pass script that runs at
// the start of each pass, keys held with Ctrl, the errors reportError showed and the
// log's text. The page's own widgets are clicked at a hand's pace: the press in the pass that
// the script names, the release at the start of the next one, so a button acts in the pass
// after the one that pressed it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "actor/Actor.h"
#include "actor/DialogueRecord.h"
#include "editor/DialogueEditor.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "world/World.h"

namespace dialoguetest {

constexpr int kControlKey = 0x11;

// What reportError showed, in order.
inline std::vector<std::string>& shownErrors() {
    static std::vector<std::string> errors;
    return errors;
}

// A node of a hand-made dialogue.
inline DialogueNode dialogueNode(int32_t id, bool reply, const std::string& text, std::vector<int32_t> followUps = {}) {
    DialogueNode n;
    n.id = id;
    n.firstFlag = reply ? 1 : 0;
    n.text = text;
    n.replyIds = std::move(followUps);
    return n;
}

class DialogueEditorFixture : public pickertest::PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        shownErrors().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { shownErrors().push_back(message); });
        world_ = new World(view.get(), true);
        currentWorld = world_;
        botActor_ = world_->createActorInSlot(7, ActorBot);
        ASSERT_NE(botActor_, nullptr);
    }
    void TearDown() override {
        currentWorld = nullptr;
        delete world_;
        world_ = nullptr;
        botActor_ = nullptr;
        PickerFixture::TearDown();
    }

    Actor& bot() { return *botActor_; }
    const Actor& bot() const { return *botActor_; }

    // Runs the dialogue editor on the bot; `script` runs at the start of each pass with its
    // number from 1 (the first pass draws the first frame).
    void runEditor(std::function<void(int)> script) {
        onPass = [script = std::move(script)](View&, int pass) {
            script(pass);
            return true;
        };
        editor.run(botActor_, nullptr, view.get(), world_);
    }

    // Ctrl held with a key pressed in this pass; the next pass's releaseControl lets go.
    static void pressWithControl(int key) {
        platform::pushKeyEvent(kControlKey, true);
        platform::pushKeyEvent(key, true);
        platform::pushKeyEvent(key, false);
    }
    static void releaseControl() { platform::pushKeyEvent(kControlKey, false); }

    // The bot's dialogue as its stream: two dialogues are equal when these are.
    std::vector<uint8_t> dialogueBytes() const {
        ByteStream out;
        SerializeDialogue(out, *botActor_);
        return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
    }
    // The node texts in list order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const DialogueNode& n : botActor_->dialogue) out.push_back(n.text);
        return out;
    }
    DialogueNode* nodeOf(int32_t id) { return botActor_->getDialogueNode(id); }

    std::string logText() const { return getGameLog().text(); }

    // Every region of the last drawn frame with this label, left to right, top to bottom
    // as drawn; the n-th one clicked, its press in this pass and its release in the next.
    bool clickNth(const std::string& label, size_t n) const {
        const std::vector<View::ClickRegion> all = regions(label);
        EXPECT_LT(n, all.size()) << "no widget " << n << " labelled \"" << label << "\"";
        if (n >= all.size()) return false;
        clickAt((all[n].x1 + all[n].x2) / 2, (all[n].y1 + all[n].y2) / 2);
        return true;
    }

    DialogueEditor editor;

private:
    World* world_ = nullptr;
    Actor* botActor_ = nullptr;
};

} // namespace dialoguetest
