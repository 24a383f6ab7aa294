#include <gtest/gtest.h>

#include "gui/FerrowsGUI.h"

TEST(FerrowsGUI, MarksNewItemsInOrderAndMinusOneClearsThem) {
    FerrowsGUI gui;
    EXPECT_TRUE(gui.newItemSlots().empty());
    gui.markNewItem(3);
    gui.markNewItem(0);
    EXPECT_EQ(gui.newItemSlots(), (std::vector<int32_t>{3, 0}));
    gui.markNewItem(-1);
    EXPECT_TRUE(gui.newItemSlots().empty());
    gui.markNewItem(7);
    EXPECT_EQ(gui.newItemSlots(), (std::vector<int32_t>{7}));
}
