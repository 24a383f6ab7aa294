// The info box on the View's draw layers: its width from the body text (capped) or the
// wider title, its height with and without a warning, the shift from the right edge,
// above or hanging below the point and never above the top margin, layer 2 with the
// caller's layer kept, and the warning drawn as given.
#include <gtest/gtest.h>

#include <string>

#include "GuiObjectFixture.h"

namespace guiobjecttest {
namespace {

// The box as queued: its rectangle and its texts in order.
struct QueuedBox {
    GuiDrawCommand rect;
    std::vector<GuiDrawCommand> texts;
};

class InfoBoxTest : public GuiObjectFixture {
protected:
    // One px at font scale 1 across and down.
    float pxW() const { return view->getFontScale() / 1024.0f; }
    float pxH() const { return view->getFontScale() / 768.0f; }
    // How far the body moves down for a title line taller than three pads.
    float titleGap() const { return std::max(30.0f * pxH(), view->getFontHeight(kDisplayFont)) - 30.0f * pxH(); }
    // The body's box reaches the tails its letters hang below its last line.
    float tails() const { return view->getFontRowHeight(kReadingFont) - view->getFontHeight(kReadingFont); }

    QueuedBox draw(const std::string& title, const std::string& text, float x, float y, bool below,
                   const std::string& warning = "") {
        clearFrame();
        view->drawLayer = 1;
        drawInfoBox(title, text, x, y, below, warning);
        EXPECT_EQ(view->drawLayer, 1) << "the caller's layer comes back";
        EXPECT_TRUE(layer(0).empty());
        EXPECT_TRUE(layer(1).empty());
        QueuedBox box;
        const std::vector<GuiDrawCommand> queued = layer(2);
        EXPECT_FALSE(queued.empty());
        if (queued.empty()) return box;
        box.rect = queued[0];
        for (size_t i = 1; i < queued.size(); ++i) box.texts.push_back(queued[i]);
        return box;
    }
    // A text whose width in the reading font passes the given px.
    std::string textWiderThan(float px) {
        std::string text = "Lorem";
        while (view->getTextWidth(text, kReadingFont) <= px * pxW()) text += " ipsum dolor";
        return text;
    }
};

TEST_F(InfoBoxTest, ColoursOrderAndTheCallersLayer) {
    const QueuedBox box = draw("Sword", "A sharp blade.", 0.3f, 0.5f, true);
    EXPECT_EQ(box.rect.kind, GuiDrawKind::Rect);
    EXPECT_EQ(box.rect.color, 0xff000000u);  // opaque: nothing shows through its text
    EXPECT_EQ(box.rect.outlineColor, 0x80ffffffu);
    ASSERT_EQ(box.texts.size(), 2u);
    EXPECT_EQ(box.texts[0].text, "Sword");
    EXPECT_EQ(box.texts[0].font, 5);
    EXPECT_EQ(box.texts[0].outlineColor, 0xffa5a62eu);
    EXPECT_FLOAT_EQ(box.texts[0].points[0].x, 0.3f);
    EXPECT_FLOAT_EQ(box.texts[0].points[0].y, 0.5f);
    EXPECT_EQ(box.texts[1].text, "A sharp blade.");
    EXPECT_EQ(box.texts[1].font, kReadingFont);
    EXPECT_EQ(box.texts[1].outlineColor, 0x80ffffffu);
    // The body starts three pads below the title's top, or below the title's line when
    // that is taller.
    EXPECT_NEAR(box.texts[1].points[0].y, 0.5f + 30.0f * pxH() + titleGap(), 1e-6);
}

// Our title face is taller than three pads: the title and the body never meet, whatever the
// title, and both stay inside the box.
TEST_F(InfoBoxTest, TheTitleKeepsOffTheBodyText) {
    ASSERT_GT(view->getFontHeight(kDisplayFont), 30.0f * pxH()) << "the case this guards needs a tall title face";
    for (const char* title : {"Strength", "Constitution", "Agy"}) {
        draw(title, "Raises the damage of blows and the weight you carry.", 0.3f, 0.3f, true);
        EXPECT_EQ(layoutFaultsOfQueued(), "") << title;
        draw(title, "Cuts.", 0.3f, 0.3f, true, "Too heavy for you");
        EXPECT_EQ(layoutFaultsOfQueued(), "") << title;
    }
}

TEST_F(InfoBoxTest, WidthFromTheCappedTextOrTheWiderTitle) {
    const std::string longTitle = "An Exceedingly Long Item Title";
    const std::string wide = textWiderThan(600.0f);
    struct Case {
        const char* name;
        std::string title, text;
        float innerWidth;  // w: the wider of the capped text and the title, plus one pad
    };
    const Case cases[] = {
        {"short text under a long title", longTitle, "Heavy.",
         view->getTextWidth(longTitle, kDisplayFont) + 10.0f * pxW()},
        {"text of 600 px wraps at 200", "Scroll", wide, 200.0f * pxW() + 10.0f * pxW()},
        {"short text and title", "Key", "Opens the gate.",
         std::max(view->getTextWidth("Opens the gate.", kReadingFont), view->getTextWidth("Key", kDisplayFont)) +
             10.0f * pxW()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueuedBox box = draw(c.title, c.text, 0.2f, 0.4f, true);
        ASSERT_EQ(box.texts.size(), 2u);
        // The rectangle is the inner width plus a pad on each side.
        EXPECT_NEAR(box.rect.points[1].x - box.rect.points[0].x, c.innerWidth + 20.0f * pxW(), 1e-5);
        // The body wraps at the inner width, down to the box's lower pad.
        const GuiDrawCommand& body = box.texts[1];
        EXPECT_NEAR(body.points[1].x - body.points[0].x, c.innerWidth, 1e-5);
        const float h = view->getTextHeight(c.text, kReadingFont, c.innerWidth) + tails() + 20.0f * pxH() + titleGap();
        EXPECT_NEAR(box.rect.points[1].y - box.rect.points[0].y, h + 20.0f * pxH(), 1e-5);
        EXPECT_NEAR(body.points[1].y, box.rect.points[1].y, 1e-5);
    }
}

TEST_F(InfoBoxTest, PlacementBesideThePointAndOnTheScreen) {
    const std::string text = "Restores some health.";
    const float w = std::max(view->getTextWidth(text, kReadingFont), view->getTextWidth("Potion", kDisplayFont)) +
                    10.0f * pxW();
    const float h = view->getTextHeight(text, kReadingFont, w) + tails() + 20.0f * pxH() + titleGap();
    const float padX = 10.0f * pxW(), padY = 10.0f * pxH();
    struct Case {
        const char* name;
        float x, y;
        bool below;
        float left, top;  // where the title lands
    };
    const Case cases[] = {
        {"below hangs from the point", 0.3f, 0.5f, true, 0.3f, 0.5f},
        {"above ends at the point", 0.3f, 0.5f, false, 0.3f, 0.5f - h - padY},
        {"the right edge moves it left", 0.99f, 0.5f, true, 1.0f - w - 15.0f * pxW(), 0.5f},
        {"above near the top starts at the margin", 0.3f, 0.05f, false, 0.3f, padY},
        {"below from above the screen starts at the margin", 0.3f, -0.2f, true, 0.3f, padY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueuedBox box = draw("Potion", text, c.x, c.y, c.below);
        ASSERT_EQ(box.texts.size(), 2u);
        EXPECT_NEAR(box.texts[0].points[0].x, c.left, 1e-5);
        EXPECT_NEAR(box.texts[0].points[0].y, c.top, 1e-5);
        EXPECT_NEAR(box.rect.points[0].x, c.left - padX, 1e-5);
        EXPECT_NEAR(box.rect.points[0].y, c.top - padY, 1e-5);
        EXPECT_NEAR(box.rect.points[1].y, c.top + h + padY, 1e-5);
    }
    // At the right edge the box ends 15 px before it, its outer pad included.
    const QueuedBox edge = draw("Potion", text, 0.99f, 0.5f, true);
    EXPECT_NEAR(edge.rect.points[1].x, 1.0f - 15.0f * pxW() + padX, 1e-5);
}

TEST_F(InfoBoxTest, AWarningGoesBetweenTitleAndTextAsGiven) {
    const std::string text = "Cuts through armour.";
    const QueuedBox plain = draw("Axe", text, 0.3f, 0.3f, true, "");
    ASSERT_EQ(plain.texts.size(), 2u);

    const std::string warning = "Too heavy for #player";
    const QueuedBox warned = draw("Axe", text, 0.3f, 0.3f, true, warning);
    ASSERT_EQ(warned.texts.size(), 3u);
    const GuiDrawCommand& shown = warned.texts[1];
    EXPECT_EQ(shown.text, warning) << "the warning keeps its macros";
    EXPECT_EQ(shown.font, kReadingFont);
    EXPECT_EQ(shown.outlineColor, 0xffff4040u);
    const float w = std::max(view->getTextWidth(text, kReadingFont), view->getTextWidth("Axe", kDisplayFont)) +
                    10.0f * pxW();
    const float warningHeight = view->getTextHeight(warning, kReadingFont, w);
    EXPECT_NEAR(shown.points[0].y, 0.3f + 30.0f * pxH() + titleGap(), 1e-6);
    EXPECT_NEAR(shown.points[1].x - shown.points[0].x, w, 1e-5);
    EXPECT_NEAR(warned.texts[2].points[0].y, plain.texts[1].points[0].y + warningHeight, 1e-6);
    EXPECT_NEAR((warned.rect.points[1].y - warned.rect.points[0].y) - (plain.rect.points[1].y - plain.rect.points[0].y),
                warningHeight, 1e-6);
    // Title and text go through the text macros.
    EXPECT_EQ(warned.texts[0].text, expandTextMacros("Axe", nullptr));
    EXPECT_EQ(warned.texts[2].text, expandTextMacros(text, nullptr));
}

} // namespace
} // namespace guiobjecttest
