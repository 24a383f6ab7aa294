// The info box of a trader's goods in the open trade window: the goods stand in rows of
// name and price, so the box of the row under the mouse stands beside the trader's panel,
// never over the rows above or below it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TradeFixture.h"

namespace tradetest {
namespace {

// The window's pictures at their sizes (the bag and the shop 256 x 512, the quick bar
// 1024 x 128), so the panels take their places; the GUI made again to load them.
class TraderInfoBox : public TradeFixture {
protected:
    void SetUp() override {
        TradeFixture::SetUp();
        if (HasFatalFailure()) return;
        writeContent("gui/inventoryback.png", testsupport::solidPng(256, 512, 200, 40, 40, 255));
        writeContent("gui/shop.png", testsupport::solidPng(256, 512, 230, 217, 181, 255));
        writeContent("gui/quickslots.png", testsupport::solidPng(1024, 128, 40, 40, 200, 255));
        gui.reset();
        gui = std::make_unique<FerrowsGUI>(view.get(), kPlayerId);
    }
};

TEST_F(TraderInfoBox, TheHoveredGoodsBoxStandsLeftOfTheTradersRows) {
    for (int32_t i = 0; i < 4; ++i) {
        goods(100 + i, "Ware" + std::to_string(i), i + 1).description = "Sold by the piece.";
        put(*trader, i, 100 + i, 1);
    }
    getSinglePlayer().conversationPartner = kTraderId;
    // The trader's panel on this 1024 x 768 screen at font scale 1: 281.6 px wide at the
    // right edge, its first cell 8 px in and 26 px down, the cells 48 px apart.
    const float panelLeft = 1.0f - 281.6f / 1024.0f;
    const float panelTop = 0.5f - 256.0f / 768.0f;
    const int cellX = static_cast<int>(panelLeft * 1024.0f + 8.0f + 24.0f);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const int cellY = static_cast<int>(panelTop * 768.0f + 26.0f + 48.0f * static_cast<float>(row) + 24.0f);
        // Two frames: the first lays the window out, the second hovers the cell.
        for (int frame = 0; frame < 2; ++frame) {
            clearFrame();
            setMouse(cellX, cellY);
            gui->renderInventory(-1, kTraderId, false, false, -1, 0.016f, false, true, false);
        }
        int boxTexts = 0;
        for (const GuiDrawCommand& c : layer(2)) {
            if (c.kind != GuiDrawKind::Text || c.role != GuiDrawRole::Tooltip) continue;
            ++boxTexts;
            const float right = c.points[1].x > c.points[0].x ? c.points[1].x
                                                                : c.points[0].x + view->getTextWidth(c.text, c.font);
            EXPECT_LE(right, panelLeft) << "\"" << c.text << "\" reaches " << right * 1024.0f << " px, the panel "
                                        << panelLeft * 1024.0f;
        }
        EXPECT_GE(boxTexts, 2) << "the box with its title and text";
    }
}

} // namespace
} // namespace tradetest
