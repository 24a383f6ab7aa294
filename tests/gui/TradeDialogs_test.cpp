// The trade and steal questions as the player meets them: their own loop on the scripted
// view (keys, clicks and the window closing come from the test's pump), the quantity and
// price texts, the slider bounded by the payer's money, no "OK" for what the player cannot
// afford; the headless answers that never wait; the coin display; the trading window's
// closing keys.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "TradeFixture.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"

namespace tradetest {
namespace {

// The questions run their real loop; each pass's pump runs `onPass` (false: the window
// closes).
class TradeDialogs : public TradeFixture {
protected:
    void adjustScript(ScriptedView& script) override {
        script.runModalBoxes = true;
        script.onPump = [this](View& v) {
            ++passes;
            if (passes > 40) return false;  // a question that never ends fails, never hangs
            return onPass ? onPass(v, passes) : true;
        };
    }
    void SetUp() override {
        TradeFixture::SetUp();
        if (HasFatalFailure()) return;
        goods(10, "Apple", 4); // bought for 4, sold for 2
        player->setVariable(VarMoney, 100.0);
        trader->setVariable(VarMoney, 100.0);
    }
    // Before a question: no passes yet, no texts drawn.
    void begin(std::function<bool(View&, int)> script) {
        passes = 0;
        onPass = std::move(script);
        view->releaseTextTextures();
    }
    InventorySlot apples(int32_t count) {
        InventorySlot slot;
        slot.itemTypeId = 10;
        slot.count = count;
        slot.amount = static_cast<float>(count);
        return slot;
    }
    bool drawn(const std::string& text) const {
        for (const TextTexture& t : view->textTexturesForTests())
            if (t.command.text == text) return true;
        return false;
    }
    // A left click (press, then release a pass later) on a drawn text.
    bool clickText(const std::string& text, int pass, int pressPass) {
        for (const TextTexture& t : view->textTexturesForTests()) {
            if (t.command.text != text) continue;
            const int x = static_cast<int>(t.command.points[0].x * 1024), y = static_cast<int>(t.command.points[0].y * 768);
            if (pass == pressPass) pushLeft(true, x, y);
            if (pass == pressPass + 1) pushLeft(false, x, y);
            return true;
        }
        return false;
    }
    static std::function<bool(View&, int)> keyAt(int key, int atPass) {
        return [key, atPass](View& v, int pass) {
            if (pass == atPass) v.pressKeyForTests(key);
            return true;
        };
    }

    std::function<bool(View&, int)> onPass;
    int passes = 0;
};

struct QuantityCase {
    const char* verb;
    bool selling;
    bool free;
    int32_t count;
    int32_t position;  // set on the slider, when there is one
    const char* message;
    bool coins;
};

TEST_F(TradeDialogs, QuantityTextsInSingularAndPluralWithAndWithoutAPrice) {
    const QuantityCase cases[] = {
        {"Buy", false, false, 7, 3, "Buy 3 Apples for 12 gold pieces?", true},
        {"Buy", false, false, 1, 1, "Buy 1 Apple for 4 gold pieces?", true},
        {"Sell", true, false, 5, 5, "Sell 5 Apples for 10 gold pieces?", true},
        {"Move", true, true, 5, 2, "Move 2 Apples", false},
        {"Drop", true, true, 1, 1, "Drop 1 Apple", false},
    };
    for (const QuantityCase& c : cases) {
        SCOPED_TRACE(c.message);
        begin([&](View& v, int pass) {
            if (pass == 2 && !v.scrollBars.empty()) v.scrollBars.back()->setPosition(c.position);
            if (pass == 3) v.pressKeyForTests(keys::kEnter);
            return true;
        });
        EXPECT_EQ(gui->askTradeQuantity(trader, c.verb, apples(c.count), c.selling, c.free), c.position);
        EXPECT_EQ(passes, 3);
        EXPECT_TRUE(drawn(c.verb)); // the title
        EXPECT_TRUE(drawn(c.message));
        EXPECT_EQ(drawn("100"), c.coins); // the player's money beside a price
        EXPECT_TRUE(drawn("OK"));
        EXPECT_TRUE(view->scrollBars.empty());
        EXPECT_FALSE(view->isKeyPressed(keys::kEnter));
    }
}

TEST_F(TradeDialogs, TheSliderReachesOnlyWhatThePayerCanAfford) {
    struct Case {
        const char* what;
        bool selling;
        double playerMoney;
        double traderMoney;
        int32_t count;
        int32_t largest;  // 0: no slider
    } cases[] = {
        {"the player buys 3 of 7 for 13", false, 13, 0, 7, 3},
        {"the trader pays for 2 of 7 with 5", true, 0, 5, 7, 2},
        {"money for everything", false, 1000, 0, 7, 7},
        {"money for one only", false, 5, 0, 7, 0},
        {"a single item", false, 1000, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->setVariable(VarMoney, c.playerMoney);
        trader->setVariable(VarMoney, c.traderMoney);
        int minimum = -1, maximum = -1;
        begin([&](View& v, int pass) {
            if (pass == 2 && !v.scrollBars.empty()) {
                minimum = v.scrollBars.back()->minimum;
                maximum = v.scrollBars.back()->maximum;
                v.scrollBars.back()->setPosition(1000);
            }
            if (pass == 3) v.pressKeyForTests(keys::kEnter);
            return true;
        });
        const int32_t chosen =
            gui->askTradeQuantity(trader, c.selling ? "Sell" : "Buy", apples(c.count), c.selling, false);
        if (c.largest == 0) {
            EXPECT_EQ(maximum, -1) << "no slider";
            EXPECT_EQ(chosen, 1);
        } else {
            EXPECT_EQ(minimum, 1);
            EXPECT_EQ(maximum, c.largest);
            EXPECT_EQ(chosen, c.largest);
        }
    }
}

TEST_F(TradeDialogs, APurchaseThePlayerCannotAffordOffersOnlyCancel) {
    player->setVariable(VarMoney, 3.0);
    begin([](View& v, int pass) {
        if (pass == 2) v.pressKeyForTests(keys::kEnter); // does nothing without "OK"
        if (pass == 4) v.pressKeyForTests(keys::kEscape);
        return true;
    });
    EXPECT_EQ(gui->askTradeQuantity(trader, "Buy", apples(2), false, false), 0);
    EXPECT_EQ(passes, 4);
    EXPECT_TRUE(drawn("Cancel"));
    EXPECT_FALSE(drawn("OK"));
}

TEST_F(TradeDialogs, EscCancelsAClickOnOkConfirmsAndClosingKeepsTheQuantity) {
    const int32_t presentsBefore = device->presentCount();
    begin(keyAt(keys::kEscape, 2));
    EXPECT_EQ(gui->askTradeQuantity(trader, "Move", apples(5), true, true), 0);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(device->presentCount(), presentsBefore + 2); // each pass presents its frame

    begin([this](View&, int pass) {
        clickText("OK", pass, 2);
        return true;
    });
    EXPECT_EQ(gui->askTradeQuantity(trader, "Move", apples(5), true, true), 1);
    EXPECT_EQ(passes, 3);

    // The window closes while 4 are chosen: the dialog ends with 4 after that pass.
    begin([](View& v, int pass) {
        if (pass == 2) v.scrollBars.back()->setPosition(4);
        return pass < 3;
    });
    EXPECT_EQ(gui->askTradeQuantity(trader, "Drop", apples(5), true, true), 4);
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(view->scrollBars.empty());
}

TEST_F(TradeDialogs, TheStealQuestionAnswersYesAndNoByKeyClickAndClosing) {
    Actor* apple = world->createActorInSlot(9, ActorItem);
    apple->itemTypeId = 10;
    apple->itemCount = 3;
    apple->ownerId = kTraderId;
    struct Case {
        const char* what;
        std::function<bool(View&, int)> script;
        bool answer;
    } cases[] = {
        {"Enter", keyAt(keys::kEnter, 2), true},
        {"Esc", keyAt(keys::kEscape, 2), false},
        {"a click on Yes", [this](View&, int pass) { clickText("Yes", pass, 2); return true; }, true},
        {"a click on No", [this](View&, int pass) { clickText("No", pass, 2); return true; }, false},
        {"closing the window", [](View&, int pass) { return pass < 2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin(c.script);
        EXPECT_EQ(gui->askSteal(*apple, *trader), c.answer);
        EXPECT_LE(passes, 3);
        EXPECT_TRUE(drawn("Steal?"));
        EXPECT_TRUE(drawn("Are you sure you want to steal 3 Apples from Merchant?"));
    }
    apple->itemCount = 1;
    trader->setName("Old Bram");
    begin(keyAt(keys::kEnter, 1));
    EXPECT_TRUE(gui->askSteal(*apple, *trader));
    EXPECT_TRUE(drawn("Are you sure you want to steal 1 Apple from Old Bram?"));
}

// Without the boxes' loop (no window, dialogs off, a test's own answer) nothing waits: the
// questions are asked as the view's yes/no question.
using HeadlessTradeDialogs = TradeFixture;

TEST_F(HeadlessTradeDialogs, QuestionsAnswerAtOnceThroughTheMessageBox) {
    goods(10, "Apple", 4);
    InventorySlot slot;
    slot.itemTypeId = 10;
    slot.count = 5;
    player->setVariable(VarMoney, 10.0);
    EXPECT_EQ(gui->askTradeQuantity(trader, "Buy", slot, false, false), 1); // the test's box says yes
    player->setVariable(VarMoney, 3.0);
    EXPECT_EQ(gui->askTradeQuantity(trader, "Buy", slot, false, false), 0); // no "OK" to say yes to
    Actor* apple = world->createActorInSlot(9, ActorItem);
    apple->itemTypeId = 10;
    apple->itemCount = 2;
    EXPECT_TRUE(gui->askSteal(*apple, *trader));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Buy: Buy 1 Apple for 4 gold pieces?",
                                               "Buy: Buy 1 Apple for 4 gold pieces?",
                                               "Steal?: Are you sure you want to steal 2 Apples from Merchant?"}));
    slot.count = 0;
    EXPECT_EQ(gui->askTradeQuantity(trader, "Buy", slot, false, false), 0); // nothing to ask about
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(HeadlessTradeDialogs, CoinsShowTheWholeAmountOverTheCornerPoint) {
    gui->drawCoins(1234.7, 0.5f, 0.5f);
    const std::vector<GuiDrawCommand> images = ofKind(0, GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, gui->texture(GuiTexture::InventoryCoins));
    EXPECT_FLOAT_EQ(images[0].points[3].x, 0.5f); // lower right corner (y stored bottom-up)
    EXPECT_FLOAT_EQ(images[0].points[3].y, 0.5f);
    const std::vector<GuiDrawCommand> texts = ofKind(0, GuiDrawKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1234");
    EXPECT_EQ(texts[0].font, 5);
    EXPECT_TRUE(texts[0].centerX);
    EXPECT_LT(texts[0].points[0].x, 0.5f);
    EXPECT_LT(texts[0].points[0].y, 0.5f);
}

TEST_F(HeadlessTradeDialogs, EscOrTheInventoryKeyClosesTrading) {
    const std::array<int32_t, kKeyBindingCount> savedBindings = getOptions().keyBindings;
    getOptions().keyBindings[kBindOpenInventory] = 'I';
    SinglePlayer& session = getSinglePlayer();
    session.conversationPartnerId = kTraderId;
    for (int key : {static_cast<int>(keys::kEscape), static_cast<int>('I')}) {
        SCOPED_TRACE(key);
        session.conversationPartner = kTraderId;
        gui->tradeScrollBar = std::make_unique<ScrollBar>(view.get(), false, 0, 10, 0, 12, 0.9, 0.2, 0.92, 0.8, nullptr);
        view->addScrollBar(gui->tradeScrollBar.get(), 0);
        view->drawLayer = 2;

        // A frame without either key: the inventory window shows the trader.
        EXPECT_FALSE(gui->renderLootWindow(0.016f, kTraderId));
        EXPECT_EQ(view->drawLayer, 0);
        EXPECT_EQ(session.conversationPartner, kTraderId);

        view->pressKeyForTests(key);
        EXPECT_FALSE(gui->renderLootWindow(0.016f, kTraderId));
        EXPECT_EQ(session.conversationPartner, -1);
        EXPECT_EQ(session.conversationPartnerId, kTraderId); // the conversation partner stays
        EXPECT_EQ(gui->tradeScrollBar, nullptr);
        EXPECT_TRUE(view->scrollBars.empty());
        EXPECT_FALSE(view->isKeyPressed(key)); // consumed
        view->endInputFrame();
    }
    session.conversationPartnerId = -1;
    getOptions().keyBindings = savedBindings;
}

} // namespace
} // namespace tradetest
