// The layout check of a drawn frame: a table of small frames, each with one fault or one
// allowed overlap, measured with a fixed-pitch stand-in font (10 x 20 pixels a letter), and
// the check on a real view's recorded frame with the game's fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/GuiFixture.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace guilayouttest {

using guilayout::FaultKind;

// Every builder frame is this many pixels. Builders divide pixel positions by these values to get
// screen fractions, and fixedPitch multiplies them back, so text(250, 100, ...) is stored as 0.25,
// 0.2 and measured again at 250, 100.
constexpr int kWidth = 1000, kHeight = 500;
// The colours are ARGB, with alpha in the top byte, and all four here are opaque. The pixel tests
// split a colour into bytes from the lowest: blue, green, red.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kParchment = 0xFFE8D9B0u, kGold = 0xFFFFD100u;

// Ten pixels a letter, twenty a line; a box text breaks only at "\n".
guilayout::TextExtent fixedPitch(const GuiDrawCommand& c) {
    // Only the box branch sets boxed and box. A single-line text comes back with ink alone.
    guilayout::TextExtent e;
    // The first point is the text's anchor in fractions, scaled back to frame pixels.
    const float x = c.points[0].x * kWidth, y = c.points[0].y * kHeight;
    // A box text is recognised by its second point lying right of its first. text() makes both
    // points equal, so single labels take the lower path. A box with x2 not greater than x1 would
    // be measured as one line too.
    if (c.points[1].x > c.points[0].x) {
        // Counts lines and the longest run of letters between "\n"s. For "one\ntwo\nthree" this
        // gives 3 lines and a longest run of 5, so the ink is 50 x 60 pixels.
        int lines = 1;
        size_t longest = 0, run = 0;
        for (char ch : c.text) {
            if (ch == '\n') {
                ++lines;
                run = 0;
            } else {
                longest = std::max(longest, ++run);
            }
        }
        // The ink grows from the box's top-left corner. For box(100, 100, 300, 130,
        // "one\ntwo\nthree") the ink reaches down to 160, while the box ends at 130, which is the
        // wrapped-lines case.
        e.ink = {x, y, x + 10.0f * static_cast<float>(longest), y + 20.0f * static_cast<float>(lines)};
        e.boxed = true;
        e.box = {x, y, c.points[1].x * kWidth, c.points[1].y * kHeight};
        return e;
    }
    // The width counts bytes of the string, at ten pixels each. "Constitution" at x 100 spans 100
    // to 220, so a "3" at 180 lies inside it.
    const float w = 10.0f * static_cast<float>(c.text.size());
    // A centred text is split around x. A vertically centred one starts half a line (10 pixels)
    // above y.
    const float left = c.centerX ? x - w / 2 : x, top = c.centerY ? y - 10.0f : y;
    e.ink = {left, top, left + w, top + 20.0f};
    return e;
}

// Frame builders in pixels.
struct FrameBuilder {
    // The frame starts with no items. Only the pixel tests fill its pixel buffer, after building.
    guilayout::Frame frame{kWidth, kHeight, {}, {}};
    // Each later add() is stamped with this layer until a case changes it. The builder calls are
    // the drawing order the check sees.
    int layer = 0;
    // Each later add() is stamped with this role as well. Cases switch it between calls to mark
    // shadow, tooltip, message or picture commands, then switch back to Page.
    GuiDrawRole role = GuiDrawRole::Page;
    LoadedTexture* picture = reinterpret_cast<LoadedTexture*>(&frame);  // never drawn, only present

    // Both points are the same, so fixedPitch measures this as one line. The colour goes into
    // outlineColor, and the contrast cases rely on that field carrying the letters' colour.
    FrameBuilder& text(float x, float y, const std::string& s, uint32_t colour = kWhite) {
        GuiDrawCommand c;
        c.kind = GuiDrawKind::Text;
        // Text, rect and line points are stored top-down, as pixel y over kHeight. Only image()
        // flips y.
        c.points[0] = c.points[1] = {x / kWidth, y / kHeight};
        c.text = s;
        c.outlineColor = colour;
        return add(c);
    }
    // A wrapped text inside a box from x1,y1 to x2,y2. It is measured as a box as long as x2
    // exceeds x1.
    FrameBuilder& box(float x1, float y1, float x2, float y2, const std::string& s, uint32_t colour = kWhite) {
        GuiDrawCommand c;
        c.kind = GuiDrawKind::Text;
        c.points[0] = {x1 / kWidth, y1 / kHeight};
        c.points[1] = {x2 / kWidth, y2 / kHeight};
        c.text = s;
        c.outlineColor = colour;
        return add(c);
    }
    // The fill's alpha decides how a rectangle is judged. The tooltip cases expect a Covered fault
    // under an alpha of C8 or B0, and none under FF.
    FrameBuilder& rect(float x1, float y1, float x2, float y2, uint32_t fill) {
        GuiDrawCommand c;
        c.kind = GuiDrawKind::Rect;
        c.points[0] = {x1 / kWidth, y1 / kHeight};
        c.points[1] = {x2 / kWidth, y2 / kHeight};
        c.color = fill;
        return add(c);
    }
    // A picture's four corners, with y flipped to fractions from the bottom. image(740, 105, 780,
    // 135) stores y 0.79 for the top corners and 0.73 for the bottom ones.
    FrameBuilder& image(float x1, float y1, float x2, float y2) {
        GuiDrawCommand c;
        c.kind = GuiDrawKind::Image;
        c.texture = picture;
        // Points 0 and 1 are the top edge, left then right. Points 2 and 3 are the bottom edge.
        c.points[0] = {x1 / kWidth, 1.0f - y1 / kHeight};
        c.points[1] = {x2 / kWidth, 1.0f - y1 / kHeight};
        c.points[2] = {x1 / kWidth, 1.0f - y2 / kHeight};
        c.points[3] = {x2 / kWidth, 1.0f - y2 / kHeight};
        return add(c);
    }
    // A line between two points, top-down like rect, with its colour in color rather than
    // outlineColor.
    FrameBuilder& line(float x1, float y1, float x2, float y2, uint32_t colour) {
        GuiDrawCommand c;
        c.kind = GuiDrawKind::Line;
        c.points[0] = {x1 / kWidth, y1 / kHeight};
        c.points[1] = {x2 / kWidth, y2 / kHeight};
        c.color = colour;
        return add(c);
    }
    // A framed rectangle. rect() has already pushed the item, so the edge colour is patched onto
    // the last item rather than built in.
    FrameBuilder& outline(float x1, float y1, float x2, float y2, uint32_t fill, uint32_t edge) {
        rect(x1, y1, x2, y2, fill);
        frame.items.back().command.outlineColor = edge;
        return *this;
    }
    // c is taken by value, so stamping the current role and layer changes only the stored copy.
    // Every builder method ends here, which is what makes the calls chainable.
    FrameBuilder& add(GuiDrawCommand c) {
        c.role = role;
        frame.items.push_back({c, layer});
        return *this;
    }
};

// One table row. name labels the SCOPED_TRACE, and build fills a fresh builder. texts runs in step
// with faults, and an empty second string means that fault's other text is not compared.
struct Case {
    const char* name;
    void (*build)(FrameBuilder&);
    std::vector<FaultKind> faults;  // in order
    std::vector<std::pair<std::string, std::string>> texts;  // each fault's text and other text
};

// Each case's expectations follow from fixedPitch's 10 x 20 letters. Most cases lay a full-window
// opaque rectangle first, so that texts have a panel and a known background.
const Case kCases[] = {
    {"numbers printed over their labels",
     [](FrameBuilder& f) {
         // Both texts share the rows 100 to 120, and "3" (180 to 190) lies inside "Constitution"
         // (100 to 220). That gives one Overprint, naming the earlier text first.
         f.rect(0, 0, 1000, 500, kBlack).text(100, 100, "Constitution").text(180, 100, "3");
     },
     {FaultKind::Overprint},
     {{"Constitution", "3"}}},
    {"a heading on the first slot's line",
     [](FrameBuilder& f) {
         // The heading spans 420 to 510 across rows 100 to 120, and the slot spans 400 to 490
         // across rows 112 to 132. They share eight rows, and the fault is expected in layer 1
         // just as in layer 0.
         f.layer = 1;
         f.rect(0, 0, 1000, 500, kBlack).text(420, 100, "Load Game").text(400, 112, "1: Unused");
     },
     {FaultKind::Overprint},
     {{"Load Game", "1: Unused"}}},
    {"texts of different layers may lie over each other",
     [](FrameBuilder& f) {
         // Both texts are at 100,100 but in layers 0 and 1. The case expects no fault, so
         // overprinting is only reported within one layer.
         f.rect(0, 0, 1000, 500, kBlack).text(100, 100, "Health");
         f.layer = 1;
         f.text(100, 100, "Paused");
     },
     {},
     {}},
    {"a name past its panel's edge",
     [](FrameBuilder& f) { f.rect(600, 100, 760, 300, kBlack).text(605, 110, "Tobin the Chandler"); },
     {FaultKind::PastPanel},
     {{"Tobin the Chandler", ""}}},
    {"typed letters taller than the name box",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kBlack).rect(400, 200, 600, 214, kWhite).text(405, 198, "Wren", kBlack); },
     {FaultKind::PastPanel},
     {{"Wren", ""}}},
    {"a name under the close button drawn after it",
     [](FrameBuilder& f) {
         // The panel (600 to 900) now holds the whole name (605 to 785). The picture drawn after
         // it covers the name's ink at 740 to 780, so the fault is Covered, not PastPanel.
         f.rect(600, 100, 900, 300, kBlack).text(605, 110, "Tobin the Chandler").image(740, 105, 780, 135);
     },
     {FaultKind::Covered},
     {{"Tobin the Chandler", ""}}},
    {"a text past the window",
     [](FrameBuilder& f) { f.text(960, 470, "Exit Game"); },
     {FaultKind::OutsideWindow},
     {{"Exit Game", ""}}},
    {"wrapped lines running below their box",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kBlack).box(100, 100, 300, 130, "one\ntwo\nthree"); },
     {FaultKind::CutByBox},
     {{"one\ntwo\nthree", ""}}},
    {"white on a white highlight",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 400, 125, kWhite).text(105, 102, "Eel Traps"); },
     {FaultKind::LowContrast},
     {{"Eel Traps", ""}}},
    {"gold on parchment",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kParchment).text(105, 102, "Rush Bread", kGold); },
     {FaultKind::LowContrast},
     {{"Rush Bread", ""}}},
    {"a shadow under its own text",
     [](FrameBuilder& f) {
         // The shadow sits one pixel off its own text with the same string. The case expects
         // neither an Overprint nor a contrast fault for its black on parchment.
         f.rect(0, 0, 1000, 500, kParchment);
         f.role = GuiDrawRole::Shadow;
         f.text(101, 101, "12", kBlack);
         f.role = GuiDrawRole::Page;
         f.text(100, 100, "12", 0xFF3A2A10u);
     },
     {},
     {}},
    {"an opaque tooltip over the page's texts",
     [](FrameBuilder& f) {
         // An opaque (FF) tooltip box covers both page texts in layer 2 without a fault. Its own
         // texts do not touch each other: "Strength" ends at 115 and the box text starts at 120.
         f.layer = 2;
         f.rect(0, 0, 1000, 500, kBlack).text(100, 100, "Strength").text(100, 140, "Dexterity");
         f.role = GuiDrawRole::Tooltip;
         f.rect(90, 90, 400, 200, 0xFF000000u).text(95, 95, "Strength").box(95, 120, 395, 190, "Hits harder.");
     },
     {},
     {}},
    {"a see-through tooltip over the page's texts",
     [](FrameBuilder& f) {
         // The same layout with an alpha of C8 gives one Covered fault for each page text under
         // the box, in drawing order. "Luck" at 600 lies outside the box's 90 to 400.
         f.layer = 2;
         f.rect(0, 0, 1000, 500, kBlack).text(100, 100, "Strength").text(100, 140, "Dexterity").text(600, 100, "Luck");
         f.role = GuiDrawRole::Tooltip;
         f.rect(90, 90, 400, 200, 0xC8000000u).text(95, 95, "Strength").box(95, 120, 395, 190, "Hits harder.");
     },
     {FaultKind::Covered, FaultKind::Covered},
     {{"Strength", "by a see-through tooltip at 90,90 size 310x110"}, {"Dexterity", ""}}},
    {"an opaque tooltip over the label of the switch it explains",
     [](FrameBuilder& f) {
         // The control rectangle is the checkbox (100 to 120) plus its label "Enable Mods" (124 to
         // 234), hence 100,100 size 134x20.
         f.layer = 2;
         f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 120, 120, 0xFF635849u).text(124, 100, "Enable Mods");
         f.text(100, 300, "Enable Automatic Updates");
         f.frame.tooltipForControl = true;
         f.frame.tooltipControl = {100, 100, 234, 120};
         f.role = GuiDrawRole::Tooltip;
         // The tooltip box (140 to 700 by 96 to 124) overlaps the label. The result is a Covered
         // fault on the label, and a TooltipOver on the tooltip's text against the control.
         f.rect(140, 96, 700, 124, 0xFF000000u).text(144, 100, "Enabling mods makes the game fetch a list");
         // Elsewhere on the page the opaque box may lie over texts that are not its control's.
         f.rect(90, 290, 500, 330, 0xFF000000u).text(94, 300, "Turns updates on");
     },
     {FaultKind::Covered, FaultKind::TooltipOver},
     {{"Enable Mods", "by the tooltip of its own control at 140,96 size 560x28"},
      {"Enabling mods makes the game fetch a list", "the control it explains at 100,100 size 134x20"}}},
    {"an opaque tooltip below the switch it explains",
     [](FrameBuilder& f) {
         // The box's top at 124 is below the control's bottom at 120. It overlaps the control
         // horizontally only, and no fault is expected.
         f.layer = 2;
         f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 120, 120, 0xFF635849u).text(124, 100, "Enable Mods");
         f.frame.tooltipForControl = true;
         f.frame.tooltipControl = {100, 100, 234, 120};
         f.role = GuiDrawRole::Tooltip;
         f.rect(110, 124, 700, 152, 0xFF000000u).text(114, 128, "Enabling mods makes the game fetch a list");
     },
     {},
     {}},
    {"a tooltip's box over the switch it explains, clear of its label",
     [](FrameBuilder& f) {
         // The box (20 to 118 by 112 to 150) reaches the checkbox but not the label at 124. The
         // case expects only TooltipOver, charged to the tooltip's text, and no Covered.
         f.layer = 2;
         f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 120, 120, 0xFF635849u).text(124, 100, "Enable Mods");
         f.frame.tooltipForControl = true;
         f.frame.tooltipControl = {100, 100, 234, 120};
         f.role = GuiDrawRole::Tooltip;
         f.rect(20, 112, 118, 150, 0xFF000000u).text(24, 120, "Fetches");
     },
     {FaultKind::TooltipOver},
     {{"Fetches", "the control it explains at 100,100 size 134x20"}}},
    {"an item's name reaching into the corner kept clear of tooltips, and one beside it",
     [](FrameBuilder& f) {
         // The picture runs past the window on three sides without an OutsideWindow fault.
         // tooltipClearOf is given directly in frame pixels, unlike the commands.
         f.rect(0, 0, 1000, 500, kBlack).image(800, -10, 1010, 200);
         f.frame.tooltipClearOf = {{800, 0, 1000, 200}};
         f.role = GuiDrawRole::Tooltip;
         // The first tooltip box (650 to 850 by 150 to 180) enters the kept-clear part, which
         // starts at 800. The second box ends at 790 and passes.
         f.rect(650, 150, 850, 180, 0xFF000000u).text(655, 155, "Eel Basket");
         f.rect(590, 210, 790, 240, 0xFF000000u).text(595, 215, "Reed Basket");
     },
     {FaultKind::TooltipOver},
     {{"Eel Basket", "a part kept clear of tooltips at 800,0 size 200x200"}}},
    {"a tooltip over a row of small buttons: its box is its panel",
     [](FrameBuilder& f) {
         // A strip 30 pixels tall with two grey buttons. The see-through tooltip (180 to 370 by 0
         // to 24) spans both buttons, and its text (184 to 354 by 4 to 24) is expected to pass.
         f.layer = 2;
         f.rect(0, 0, 1000, 30, kBlack).rect(250, 2, 273, 25, 0xFFB4B4B4u).rect(275, 2, 298, 25, 0xFFB4B4B4u);
         f.role = GuiDrawRole::Tooltip;
         f.rect(180, 0, 370, 24, 0xC8000000u).text(184, 4, "Create New Object");
     },
     {},
     {}},
    {"two texts of one tooltip on each other",
     [](FrameBuilder& f) {
         // The tooltip's own texts overlap: "Strength" covers rows 95 to 115 and the box text
         // starts at 105. Two texts of one tooltip are reported as an Overprint like any page
         // texts.
         f.layer = 2;
         f.role = GuiDrawRole::Tooltip;
         f.rect(90, 90, 400, 200, 0xFF000000u).text(95, 95, "Strength").box(95, 105, 395, 190, "Hits harder.");
     },
     {FaultKind::Overprint},
     {{"Strength", "Hits harder."}}},
    {"a window opened over the corner's messages",
     [](FrameBuilder& f) {
         // The box text's ink is 15 to 155 by 30 to 90. The picture drawn after it overlaps that
         // ink, and no fault is expected for this Page-role text. The message-role cases below do
         // fault.
         f.rect(0, 0, 1000, 500, kBlack).box(15, 30, 206, 100, "Marra asked me\nto empty her\neel traps.");
         f.image(20, 55, 82, 117);
     },
     {},
     {}},
    {"a see-through tooltip over the label of the switch it explains",
     [](FrameBuilder& f) {
         // The same as the opaque control case, but with an alpha of B0 and the box starting at
         // 110. Both faults are still expected, and the other text names the see-through box at
         // 110,96 size 590x28.
         f.layer = 2;
         f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 120, 120, 0xFF635849u).text(124, 100, "Enable Mods");
         f.frame.tooltipForControl = true;
         f.frame.tooltipControl = {100, 100, 234, 120};
         f.role = GuiDrawRole::Tooltip;
         f.rect(110, 96, 700, 124, 0xB0000000u).text(114, 100, "Enabling mods makes the game fetch a list");
     },
     {FaultKind::Covered, FaultKind::TooltipOver},
     {{"Enable Mods", "by a see-through tooltip at 110,96 size 590x28"},
      {"Enabling mods makes the game fetch a list", "the control it explains at 100,100 size 134x20"}}},
    {"typed text the colour of its edit box",
     [](FrameBuilder& f) {
         // The text and its edit box share one colour. The other text is expected to be that
         // background colour as six hex digits without alpha, taken from the last opaque rectangle
         // under the text.
         f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 350, 125, kParchment).text(103, 102, "Reedwater", kParchment);
     },
     {FaultKind::LowContrast},
     {{"Reedwater", "#E8D9B0"}}},
    {"the bag's tabs opened over the quest notice in the corner",
     [](FrameBuilder& f) {
         // The message-role notice: a veil, an icon, a title box and a body box. The body's ink is
         // 15 to 205 by 35 to 75.
         f.role = GuiDrawRole::Message;
         f.rect(10, 10, 225, 80, 0x66000000u).image(15, 15, 31, 31).box(36, 15, 220, 35, "Eel Traps");
         f.box(15, 35, 220, 75, "Marra asked me\nto empty her traps.");
         f.role = GuiDrawRole::Page;
         f.layer = 1;
         // The layer-1 pictures and rectangle overlap only the body, not the title, which ends at
         // row 35. Only one Covered fault is expected, and it names the first picture, at 60,40.
         f.image(60, 40, 124, 104).image(110, 40, 174, 104).rect(65, 100, 400, 400, 0xFF2A251Eu);
     },
     {FaultKind::Covered},
     {{"Marra asked me\nto empty her traps.", "by a window over the message: a picture at 60,40 size 64x64"}}},
    {"a window of the same layer over a message, wholly",
     [](FrameBuilder& f) {
         // The message text (20 to 130 by 20 to 40) lies wholly under a same-layer page rectangle
         // drawn after it, which gives a Covered fault. "Stats" on that rectangle passes.
         f.rect(0, 0, 1000, 500, kBlack);
         f.role = GuiDrawRole::Message;
         f.text(20, 20, "Game saved!");
         f.role = GuiDrawRole::Page;
         f.rect(10, 10, 400, 300, 0xFF2A251Eu).text(30, 60, "Stats");
     },
     {FaultKind::Covered},
     {{"Game saved!", "by a window over the message: a rectangle at 10,10 size 390x290"}}},
    {"a veil, a tooltip and a window beside the messages leave them be",
     [](FrameBuilder& f) {
         // None of these overlaps is expected to fault. The layer-1 window starts at 300, beside
         // the messages, and the full-screen veil has an alpha of A0. The opaque layer-2 tooltip
         // covers "Eel Traps" (15 to 105 by 35 to 55).
         f.rect(0, 0, 1000, 500, kBlack);
         f.role = GuiDrawRole::Message;
         f.rect(10, 10, 225, 60, 0x66000000u).text(15, 15, "Game saved!").text(15, 35, "Eel Traps");
         f.role = GuiDrawRole::Page;
         f.layer = 1;
         f.rect(300, 10, 700, 400, 0xFF2A251Eu).text(320, 30, "Stats");
         f.rect(-10, -10, 1010, 510, 0xA0000000u);
         f.layer = 2;
         f.role = GuiDrawRole::Tooltip;
         f.rect(20, 30, 300, 58, 0xFF000000u).text(24, 34, "Items");
     },
     {},
     {}},
    {"a darkening veil drawn over the whole screen",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kBlack).text(100, 100, "Game saved!").rect(-10, -10, 1010, 510, 0xA0000000u); },
     {},
     {}},
    {"a picture drawn past its visible edge holds no text",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kBlack).image(100, 20, 900, 120).text(460, 105, "Back"); },
     {},
     {}},
    {"a rule drawn through a title",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kParchment).text(400, 100, "Quest Log", kBlack).line(300, 108, 700, 108, 0xFF6E5537u); },
     {FaultKind::RuleThrough},
     {{"Quest Log", "a line from 300,108 to 700,108"}}},
    {"a rule under a title, drawn before it",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kParchment).line(300, 112, 700, 112, 0xFF6E5537u).text(400, 100, "Quest Log", kBlack); },
     {FaultKind::RuleThrough},
     {{"Quest Log", ""}}},
    {"a line down through the middle of a label, and one past its end",
     [](FrameBuilder& f) {
         // The vertical line at x 150 crosses "Inventory" (105 to 195 by 100 to 120).
         f.rect(0, 0, 1000, 500, kBlack).text(105, 100, "Inventory").line(150, 90, 150, 130, kWhite);
         // This line at x 193 is two pixels inside the measured right edge at 195, yet only one
         // fault is expected in the case.
         f.text(105, 200, "Inventory").line(193, 190, 193, 230, kWhite);
     },
     {FaultKind::RuleThrough},
     {{"Inventory", "a line from 150,90 to 150,130"}}},
    {"a rule beginning inside a title's last letter and running on",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kParchment).text(400, 100, "Talents", kBlack).line(465, 108, 700, 108, 0xFF6E5537u); },
     {FaultKind::RuleThrough},
     {{"Talents", "a line from 465,108 to 700,108"}}},
    {"a line of no length (a marker's dot) under a label",
     [](FrameBuilder& f) { f.rect(0, 0, 1000, 500, kBlack).line(160, 110, 160.4f, 110.3f, kWhite).text(105, 100, "Inventory"); },
     {},
     {}},
    {"a path's line under the help panel a text lies on",
     [](FrameBuilder& f) {
         // The path line runs from 700,0 to 900,200, so x = 700 + y. A see-through panel is drawn
         // between the line and the box text on the panel, and no fault is expected.
         f.rect(0, 0, 1000, 500, kBlack).line(900, 200, 700, 0, 0xFFFF0000u);
         f.rect(760, 20, 990, 90, 0xC8808080u).box(765, 25, 985, 85, "Path tool.\nClick to add.", kBlack);
     },
     {},
     {}},
    {"rules above and below a title, in its leading, and a framed button's label",
     [](FrameBuilder& f) {
         // The rules at rows 101 and 119 lie inside the ink's 100 to 120 but outside the rows of
         // the letters. The case expects no fault, while row 108 in the earlier cases does fault.
         f.rect(0, 0, 1000, 500, kParchment).line(300, 101, 700, 101, 0xFF6E5537u).line(300, 119, 700, 119, 0xFF6E5537u);
         f.text(400, 100, "Quest Log", kBlack);
         // A framed button's label sits inside the outlined rectangle, with edge colour white. It
         // is expected to pass.
         f.outline(100, 300, 300, 330, 0xFF2A251Eu, kWhite).text(150, 305, "Close");
     },
     {},
     {}},
    {"the points line printed over a talent's button and its lock, drawn before it",
     [](FrameBuilder& f) {
         // A button, its lock, and the button again, all at 240 to 270 by 395 to 425.
         f.rect(0, 0, 1000, 500, kBlack).image(240, 395, 270, 425).image(244, 399, 266, 421).image(240, 395, 270, 425);
         // The text spans 100 to 250, which reaches 10 pixels into the pictures drawn before it.
         // One OverIcon is expected, naming the first picture.
         f.text(100, 400, "Talents left: 1");
     },
     {FaultKind::OverIcon},
     {{"Talents left: 1", "a picture at 240,395 size 30x30"}}},
    {"a button's label, a number on its button over the icon's corner, a window over a bar of icons",
     [](FrameBuilder& f) {
         // A label inside its button (510 to 550 within 500 to 560) passes.
         f.rect(0, 0, 1000, 500, kBlack).image(500, 100, 560, 128).text(510, 104, "Skip");
         // A number over a nested icon's corner passes.
         f.image(400, 100, 430, 128).image(404, 104, 426, 124).text(420, 106, "3");
         // A text on a rectangle drawn over a picture passes.
         f.image(100, 300, 128, 328).rect(50, 250, 400, 450, 0xFF2A251Eu).text(110, 310, "Backpack");
     },
     {},
     {}},
    {"a mod's state line running onto its picture, and a text the picture is drawn over",
     [](FrameBuilder& f) {
         // Picture-role images are judged by OverPicture, whichever was drawn first.
         f.rect(0, 0, 1000, 500, 0xFF383838u);
         f.role = GuiDrawRole::Picture;
         f.image(600, 20, 840, 147);
         f.role = GuiDrawRole::Page;
         // This text is 51 letters long, so it reaches 710 and runs into the picture starting at
         // 600.
         f.text(200, 120, "Update Error: the package is damaged. Click to Play");
         f.text(700, 300, "Marsh Lights");
         f.role = GuiDrawRole::Picture;
         // This picture is drawn after "Marsh Lights" (700 to 820 by 300 to 320) and still faults.
         f.image(600, 280, 840, 407);
     },
     {FaultKind::OverPicture, FaultKind::OverPicture},
     {{"Update Error: the package is damaged. Click to Play", "a picture at 600,20 size 240x127"},
      {"Marsh Lights", "a picture at 600,280 size 240x127"}}},
    {"texts beside a mod's picture, a window opened over it, a tooltip and a higher layer on it",
     [](FrameBuilder& f) {
         // None of these passes close to the picture's 600 to 840 is expected to fault.
         f.rect(0, 0, 1000, 500, 0xFF383838u);
         f.role = GuiDrawRole::Picture;
         f.image(600, 20, 840, 147);
         f.role = GuiDrawRole::Page;
         // "Update Error:" ends at 330 and the second text ends at 540, both left of the picture.
         f.text(200, 120, "Update Error:").text(440, 20, "14.11.2023");
         // The rectangle drawn over the picture carries "Version". The tooltip and the layer-1
         // text also lie on the picture.
         f.rect(500, 50, 900, 100, 0xFF2A251Eu).text(620, 60, "Version");
         f.role = GuiDrawRole::Tooltip;
         f.rect(700, 110, 900, 140, kBlack).text(705, 115, "Click");
         f.role = GuiDrawRole::Page;
         f.layer = 1;
         f.text(620, 30, "Remove mod?");
     },
     {},
     {}},
    {"a page laid out well",
     [](FrameBuilder& f) {
         // Every text has a panel, and the picture (280 to 310) lies right of "3" (250 to 260).
         // The box text's ink (110 to 220 by 170 to 210) fits its box, and the light text
         // contrasts with the dark panel.
         f.rect(0, 0, 1000, 500, kBlack).rect(100, 100, 500, 300, 0xFF2A251Eu);
         f.text(110, 110, "Strength").text(250, 110, "3").text(110, 140, "Dexterity").image(280, 105, 310, 135);
         f.box(110, 170, 490, 290, "A long text\nin two lines", 0xFFD6CDBCu);
     },
     {},
     {}},
};

// Runs every table case through checkFrame with fixedPitch. The described faults are attached to
// each failure message.
TEST(GuiLayoutCheck, EachFaultIsReportedWithItsTextsAndTheAllowedKindsAreNot) {
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        FrameBuilder builder;
        test.build(builder);
        // checkFrame takes the measuring function, so the same check runs here with fixed-width
        // letters and on a view with the view's fonts.
        const std::vector<guilayout::Fault> faults = guilayout::checkFrame(builder.frame, fixedPitch);
        std::string all;
        for (const guilayout::Fault& f : faults) all += f.describe() + "\n";
        // A size mismatch stops the case before the loop, which indexes test.faults and test.texts
        // by the fault's position.
        ASSERT_EQ(faults.size(), test.faults.size()) << all;
        for (size_t i = 0; i < faults.size(); ++i) {
            EXPECT_EQ(faults[i].kind, test.faults[i]) << all;
            EXPECT_EQ(faults[i].text, test.texts[i].first) << all;
            if (!test.texts[i].second.empty()) {
                EXPECT_EQ(faults[i].other, test.texts[i].second) << all;
                // describe() must quote the other text as well as the field holding it.
                EXPECT_NE(faults[i].describe().find(test.texts[i].second), std::string::npos) << all;
            }
            // Only the first three characters must appear in describe(), so a description that
            // escapes or shortens a text still passes. For "one\ntwo\nthree" only "one" is
            // searched.
            EXPECT_NE(faults[i].describe().find(test.texts[i].first.substr(0, 3)), std::string::npos) << all;
        }
    }
}

// A picture has no fill colour, so the contrast for the gold letters can come only from the
// frame's pixels.
TEST(GuiLayoutCheck, TheBackgroundIsReadFromTheDrawnPixelsUnderTheText) {
    // A light picture (no known colour) under gold letters: only the pixels tell.
    FrameBuilder builder;
    // The whole-frame picture carries no known colour. "Rush Bread" measures 100 to 200 by 100 to
    // 120.
    builder.image(0, 0, 1000, 500).text(100, 100, "Rush Bread", kGold);
    // The pixel buffer is row-major, four bytes a pixel, kWidth x kHeight.
    builder.frame.bgra.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    // Writes blue, green, red from the colour's low bytes and sets alpha to FF in every pixel.
    auto paint = [&](uint32_t colour) {
        for (size_t i = 0; i < builder.frame.bgra.size(); i += 4) {
            builder.frame.bgra[i] = colour & 0xFF;
            builder.frame.bgra[i + 1] = (colour >> 8) & 0xFF;
            builder.frame.bgra[i + 2] = (colour >> 16) & 0xFF;
            builder.frame.bgra[i + 3] = 0xFF;
        }
        // A quarter of the text's box in the text's colour, as letters would be.
        for (int y = 100; y < 120; ++y)
            for (int x = 100; x < 125; ++x) {
                uint8_t* p = builder.frame.bgra.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
                p[0] = kGold & 0xFF;
                p[1] = (kGold >> 8) & 0xFF;
                p[2] = (kGold >> 16) & 0xFF;
            }
    };
    // Gold on parchment pixels is expected to give a LowContrast ratio below 1.5.
    paint(kParchment);
    std::vector<guilayout::Fault> faults = guilayout::checkFrame(builder.frame, fixedPitch);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, FaultKind::LowContrast);
    EXPECT_LT(faults[0].contrast, 1.5);
    // The same letters on a dark background pass.
    paint(0xFF302010u);
    EXPECT_TRUE(guilayout::checkFrame(builder.frame, fixedPitch).empty());
    // Without pixels and without a known colour the contrast is not judged.
    builder.frame.bgra.clear();
    EXPECT_TRUE(guilayout::checkFrame(builder.frame, fixedPitch).empty());
}

// A tooltip's opaque box hides the page texts under it while it is shown: their pixels are
// the tooltip's, so they are judged against the page they lie on (a text readable there
// passes, one too dark for its panel still fails), never against the tooltip's black.
TEST(GuiLayoutCheck, APageTextUnderAnOpaqueTooltipIsJudgedAgainstItsPage) {
    // Two runs. Black letters on a light grey page should pass, and near-black letters on a black
    // page should fail.
    for (const uint32_t ink : {kBlack, 0xFF202020u}) {
        FrameBuilder builder;
        // The page rectangle is opaque, so its fill is the known colour under "Play" (100 to 140
        // by 100 to 120).
        builder.rect(0, 0, 500, 300, ink == kBlack ? 0xFFB4B4B4u : kBlack).text(100, 100, "Play", ink);
        builder.role = GuiDrawRole::Tooltip;
        // The opaque tooltip box (90 to 400 by 90 to 130) lies over "Play". "Smooth" is white at
        // 200,95.
        builder.rect(90, 90, 400, 130, kBlack).text(200, 95, "Smooth", kWhite);
        // The presented frame: the tooltip's black box over the page, its text white.
        builder.frame.bgra.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0xFF);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool tooltip = x >= 90 && x < 400 && y >= 90 && y < 130;
                const bool letters = y >= 95 && y < 115 && x >= 200 && x < 215;
                // Under "Play" the pixels are the tooltip's black. A black "Play" passes only if
                // it is judged against the page's grey rather than those pixels.
                const uint8_t grey = letters ? 0xFF : tooltip ? 0x00 : ink == kBlack ? 0xB4 : 0x00;
                // The same row-major, four-bytes-a-pixel indexing as the other pixel tests.
                uint8_t* p = builder.frame.bgra.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
                p[0] = p[1] = p[2] = grey;
            }
        const std::vector<guilayout::Fault> faults = guilayout::checkFrame(builder.frame, fixedPitch);
        std::string all;
        for (const guilayout::Fault& f : faults) all += f.describe() + "\n";
        // Black ink on the grey page gives no fault. Near-black ink on the black page gives
        // exactly one LowContrast fault, on "Play", and none on "Smooth".
        if (ink == kBlack) {
            EXPECT_TRUE(faults.empty()) << all;
        } else {
            ASSERT_EQ(faults.size(), 1u) << all;
            EXPECT_EQ(faults[0].kind, FaultKind::LowContrast) << all;
            EXPECT_EQ(faults[0].text, "Play") << all;
        }
    }
}

// A rule or border that is part of a picture shows only in the drawn pixels: a band beside
// the text, even along its length, lighter or darker than the rows on both sides, in the
// rows of the glyphs and going on between the letters. Cases: a dialog's dark rule through
// its title, a panel's golden edge under the line said last, the same rule above the
// title's glyphs, a rule that stops short of the title on both sides, the edges of an
// icon and a checkbox beside a name; a rule that begins inside or under the title and runs
// on (a sheet's gold rule under a heading), also where a star on it breaks the rule further
// on, and one that begins just past the title.
TEST(GuiLayoutCheck, ARuleOrBorderInThePicturesPixelsThroughATextIsSeen) {
    // Colours only drawn into pixels. No command carries them, so the check can find the rules
    // only in the pixels.
    constexpr uint32_t kRule = 0xFF6E5537u, kPanel = 0xFF433B33u, kWorld = 0xFF3F4930u, kBorder = 0xFFC0A060u;
    struct Band {
        int x1, x2, y1, y2;
        uint32_t colour;
    };
    struct RuleCase {
        const char* name;
        uint32_t above, below;  // the background above and below row 105
        std::vector<Band> bands;
        uint32_t ink;
        bool fault;
    };
    // The title's ink is 400 to 490 by 100 to 120, and the glyph rows drawn below are 104 to 116.
    // The bands that fault cross those rows inside the ink's columns (a rule starting at 470 or
    // 440). Bands above row 104, bands stopping at 395 and resuming at 495, and a band starting at
    // 491 pass.
    const RuleCase cases[] = {
        {"a dark rule through a title", kParchment, kParchment, {{300, 700, 107, 109, kRule}}, kBlack, true},
        {"a golden edge under the line said last", kWorld, kPanel, {{0, 1000, 103, 112, kBorder}}, 0xFFFF7A7Fu, true},
        {"the rule above the title's glyphs", kParchment, kParchment, {{300, 700, 100, 102, kRule}}, kBlack, false},
        {"a rule that stops short of the title",
         kParchment,
         kParchment,
         {{300, 395, 107, 109, kRule}, {495, 700, 107, 109, kRule}},
         kBlack,
         false},
        {"an icon's and a checkbox's edges beside a name",
         kParchment,
         kParchment,
         {{370, 396, 103, 105, kRule}, {370, 396, 115, 117, kRule}, {504, 520, 106, 108, kRule}},
         kBlack,
         false},
        {"a rule that begins inside the title's last letters and runs on",
         kParchment,
         kParchment,
         {{470, 700, 107, 109, kRule}},
         kBlack,
         true},
        {"a rule that begins under the title and runs on past a star beside it",
         kParchment,
         kParchment,
         {{440, 700, 107, 109, kRule}, {512, 524, 98, 118, kGold}},
         kBlack,
         true},
        {"a rule that begins just past the title's last letter",
         kParchment,
         kParchment,
         {{491, 700, 107, 109, kRule}},
         kBlack,
         false},
    };
    for (const RuleCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        FrameBuilder builder;
        // A whole-frame picture carries no colour, so only the pixels can show the rule.
        builder.image(0, 0, 1000, 500).text(400, 100, "Quest Log", rc.ink);
        builder.frame.bgra.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0xFF);
        // Leaves alpha at the FF set above.
        auto put = [&](int x, int y, uint32_t colour) {
            uint8_t* p = builder.frame.bgra.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
            p[0] = colour & 0xFF;
            p[1] = (colour >> 8) & 0xFF;
            p[2] = (colour >> 16) & 0xFF;
        };
        // Rows above 105 take the above colour and the rest the below colour. This gives the
        // golden-edge case its change of background under the text.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) put(x, y, y < 105 ? rc.above : rc.below);
        for (const Band& b : rc.bands)
            for (int y = b.y1; y < b.y2; ++y)
                for (int x = b.x1; x < b.x2; ++x) put(x, y, b.colour);
        // The letters: a stroke in every other four columns of the glyphs' rows.
        for (int y = 104; y < 117; ++y)
            for (int x = 400; x < 490; ++x)
                if ((x / 4) % 2 == 0) put(x, y, rc.ink);
        // Only whether any RuleThrough appears is compared. Other faults, such as contrast, may
        // come and go.
        const std::vector<guilayout::Fault> faults = guilayout::checkFrame(builder.frame, fixedPitch);
        std::string all;
        for (const guilayout::Fault& f : faults) all += f.describe() + "\n";
        bool ruled = false;
        for (const guilayout::Fault& f : faults) ruled = ruled || f.kind == FaultKind::RuleThrough;
        EXPECT_EQ(ruled, rc.fault) << all;
        if (rc.fault) {
            // describe() of a RuleThrough starts with this wording and quotes the text.
            EXPECT_NE(all.find("line through: \"Quest Log\""), std::string::npos) << all;
        }
    }
}

// The ratio is (lighter luminance + 0.05) / (darker luminance + 0.05). It is the same in either
// argument order: white on black gives 1.05 / 0.05 = 21, and a colour against itself gives 1.
TEST(GuiLayoutCheck, ContrastRatioFollowsRelativeLuminance) {
    EXPECT_NEAR(guilayout::contrastRatio(kWhite, kBlack), 21.0, 1e-9);
    EXPECT_NEAR(guilayout::contrastRatio(kBlack, kWhite), 21.0, 1e-9);
    EXPECT_NEAR(guilayout::contrastRatio(0xFF777777u, kWhite), 4.48, 0.01);
    EXPECT_NEAR(guilayout::contrastRatio(kGold, kGold), 1.0, 1e-9);
}

// The view keeps the drawn frame's commands with their layers and roles while recording,
// and measures texts with the fonts they are drawn with.
class RecordedFrame : public guitest::GuiFixture {};

TEST_F(RecordedFrame, TheDrawnFrameIsKeptInOrderWithLayersAndRolesAndMeasuredByItsFont) {
    // The drawn frame's commands are kept only while recording, so this comes before the frame.
    view->setRecordingClickRegions(true);
    // The calls draw layer 1 first and then layer 0, to show that the kept list is sorted by
    // layer, not by call order.
    scriptedFrame([&] {
        view->drawLayer = 1;
        view->drawRect(0.1f, 0.1f, 0.5f, 0.5f, 0, 0xFF000000u);
        view->drawText(0.12f, 0.12f, "Constitution", kDisplayFont, false, false, 0xFFFFFFFFu, 0);
        view->drawLayer = 0;
        view->drawRole = GuiDrawRole::Shadow;
        view->drawText(0.2f, 0.8f, "Health", 3, false, false, 0xFF000000u, 0);
        view->drawRole = GuiDrawRole::Page;
        view->setTooltip("Hits harder.");
    });
    // From the shown frame, the list holds the shadow text in layer 0, then layer 1's rectangle
    // and text in call order, and the tooltip's text last.
    const std::vector<guilayout::FrameItem>& items = view->lastFrameDrawList();
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0].command.text, "Health");
    EXPECT_EQ(items[0].layer, 0);
    EXPECT_EQ(items[0].command.role, GuiDrawRole::Shadow);
    EXPECT_EQ(items[1].command.kind, GuiDrawKind::Rect);
    EXPECT_EQ(items[1].layer, 1);
    EXPECT_EQ(items[2].command.text, "Constitution");
    EXPECT_EQ(items[2].command.role, GuiDrawRole::Page);
    EXPECT_EQ(items.back().command.text, "Hits harder.");
    EXPECT_EQ(items.back().command.role, GuiDrawRole::Tooltip);
    // Rendering leaves the role at Page after drawing the tooltip.
    EXPECT_EQ(view->drawRole, GuiDrawRole::Page);

    const guilayout::TextExtent e = view->measureTextForLayout(items[2].command);
    // The ink is in window pixels: 0.12 x 1024 is about 122.9.
    EXPECT_NEAR(e.ink.left, 0.12f * 1024, 1.0f);
    // The width and height come from the same font sizes as getTextWidth and getFontHeight, scaled
    // by 1024 and 768.
    EXPECT_NEAR(e.ink.width(), view->getTextWidth("Constitution", kDisplayFont) * 1024, 1.5f);
    EXPECT_NEAR(e.ink.height(), view->getFontHeight(kDisplayFont) * 768, 0.5f);
    EXPECT_FALSE(e.boxed);

    // Built without pixels, so contrast is judged against the opaque black rectangle under
    // "Constitution".
    guilayout::Frame frame{view->width(), view->height(), items, {}};
    const auto measure = [&](const GuiDrawCommand& c) { return view->measureTextForLayout(c); };
    EXPECT_TRUE(guilayout::checkFrame(frame, measure).empty());
}

// A check box's tooltip, as the first-run switches show theirs: on an opaque box clear of
// the box and its label, so the drawn frame passes the check that names the control.
TEST_F(RecordedFrame, ASwitchsTooltipStandsClearOfItsLabelOnAnOpaqueBox) {
    view->setRecordingClickRegions(true);
    // The long tip is the text the tooltip box is sized for.
    const std::string tip = "Enabling mods makes the game fetch a list of mods from the server, and enables easy "
                            "automatic mod installation.";
    // The pointer on the box's middle, as a click leaves it.
    view->setMouseForTests(static_cast<int>(0.3f * 1024) + 10, static_cast<int>(0.4f * 768) + 10);
    scriptedFrame([&] {
        view->drawLayer = 0;
        view->drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFF1A1A1Au);
        // The box is 20 x 20 pixels from 0.3, 0.4. The label is drawn beside it with font 2 in
        // white.
        view->checkbox(0.3f, 0.4f, 0.3f + 20.0f / 1024, 0.4f + 20.0f / 768, true, tip, "Enable Mods", 2,
                       0xFFFFFFFFu);
    });
    const std::vector<guilayout::FrameItem>& items = view->lastFrameDrawList();
    guilayout::Frame frame{view->width(), view->height(), items, {}};
    // Fills the control's pixel rectangle from the last frame. The test stops if the frame named
    // no control.
    ASSERT_TRUE(view->lastFrameTooltipControl(frame.tooltipControl));
    frame.tooltipForControl = true;
    const auto measure = [&](const GuiDrawCommand& c) { return view->measureTextForLayout(c); };
    const GuiDrawCommand* label = nullptr;
    const GuiDrawCommand* box = nullptr;
    for (const guilayout::FrameItem& item : items) {
        if (item.command.kind == GuiDrawKind::Text && item.command.text == "Enable Mods") label = &item.command;
        if (item.command.kind == GuiDrawKind::Rect && item.command.role == GuiDrawRole::Tooltip) box = &item.command;
    }
    ASSERT_NE(label, nullptr);
    ASSERT_NE(box, nullptr);
    // The top byte of the box's ARGB fill must be FF, so the page does not show through.
    EXPECT_EQ(box->color >> 24, 0xFFu) << "the tooltip's box shows the page through";
    const guilayout::PixelRect ink = measure(*label).ink;
    // A rectangle's y is taken top-down, without the flip that pictures get.
    const float boxTop = box->points[0].y * 768, boxBottom = box->points[1].y * 768;
    const float boxLeft = box->points[0].x * 1024, boxRight = box->points[1].x * 1024;
    // The two are apart when any edge separates them. Touching edges count as apart.
    const bool apart = boxTop >= ink.bottom || boxBottom <= ink.top || boxLeft >= ink.right || boxRight <= ink.left;
    EXPECT_TRUE(apart) << "the tooltip lies over its switch's label";
    std::string all;
    for (const guilayout::Fault& f : guilayout::checkFrame(frame, measure)) all += f.describe() + "\n";
    EXPECT_EQ(all, "");
}

// A hovered thing's name (a tooltip of no control) by a part of the window kept clear of
// tooltips (the minimap in its corner) stands out of it: left of it, or below it where the
// window leaves no room on its left; the drawn frame passes the check that names the part.
TEST_F(RecordedFrame, ATooltipStandsOutOfThePartsKeptClearOfIt) {
    // The view and its recording persist over the loop, and each scriptedFrame records anew.
    view->setRecordingClickRegions(true);
    const struct {
        const char* what;
        int mouseX, mouseY;
        float partLeft;
        bool leftOfIt;
    } cases[] = {
        {"pointed under the corner's left edge", 850, 100, 0.8f, true},
        {"pointed right of the corner's left edge", 950, 30, 0.8f, true},
        {"a part as wide as the window but a bit", 100, 50, 0.05f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->setMouseForTests(c.mouseX, c.mouseY);
        scriptedFrame([&] {
            view->drawLayer = 0;
            view->drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFF1A1A1Au);
            // The part is given in fractions: left, top, right, bottom.
            view->keepTooltipClearOf(c.partLeft, 0.0f, 1.0f, 0.25f);
            view->setTooltip("Marra's Eel Basket");
        });
        const std::vector<guilayout::FrameItem>& items = view->lastFrameDrawList();
        const GuiDrawCommand* box = nullptr;
        for (const guilayout::FrameItem& item : items)
            if (item.command.kind == GuiDrawKind::Rect && item.command.role == GuiDrawRole::Tooltip) box = &item.command;
        ASSERT_NE(box, nullptr);
        // The box's points are converted to pixels the same top-down way as the checkbox's.
        const guilayout::PixelRect b{box->points[0].x * 1024, box->points[0].y * 768, box->points[1].x * 1024,
                                     box->points[1].y * 768};
        const float partLeft = c.partLeft * 1024, partBottom = 0.25f * 768;
        if (c.leftOfIt)
            EXPECT_LE(b.right, partLeft) << "the box reaches " << b.right;
        else
            EXPECT_GE(b.top, partBottom) << "the box starts " << b.top;
        // Whichever side the box takes, it must stay inside the window.
        EXPECT_GE(b.left, 0.0f);
        EXPECT_LE(b.bottom, 768.0f);
        guilayout::Frame frame{view->width(), view->height(), items, {}};
        // The view reports the kept-clear parts in pixels, compared within half a pixel of 819.2
        // or 51.2.
        frame.tooltipClearOf = view->lastFrameTooltipClearOf();
        ASSERT_EQ(frame.tooltipClearOf.size(), 1u);
        EXPECT_NEAR(frame.tooltipClearOf[0].left, partLeft, 0.5f);
        std::string all;
        for (const guilayout::Fault& f :
             guilayout::checkFrame(frame, [&](const GuiDrawCommand& cmd) { return view->measureTextForLayout(cmd); }))
            all += f.describe() + "\n";
        EXPECT_EQ(all, "");
    }
}

} // namespace guilayouttest

namespace guilayouttest {

// A real edit box holding a typed name: drawn in the box's white it cannot be read and the
// check says so against the box's white; drawn black it passes.
TEST_F(RecordedFrame, TypedTextInAnEditBoxIsJudgedAgainstTheBoxItSitsOn) {
    // Two runs: first text in the box's white, then black.
    view->setRecordingClickRegions(true);
    for (const uint32_t colour : {0xFFFFFFFFu, 0xFF000000u}) {
        SCOPED_TRACE(colour);
        // The same string is edited and drawn. Both frames call textEdit identically, so the
        // second frame records the box.
        std::string name = "Reedwater";
        scriptedFrame([&] {
            view->drawLayer = 0;
            view->drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFF1A1A1Au);
            // The box spans 0.3 to 0.6 across, and 24 pixels from 0.4 down.
            view->textEdit(name, nullptr, 0.3f, 0.4f, 0.6f, 0.4f + 24.0f / 768, name, colour, true, false, 2, 0);
        });
        // The box is drawn at the frame's end: the frame after holds it.
        scriptedFrame([&] {
            view->drawLayer = 0;
            view->drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFF1A1A1Au);
            view->textEdit(name, nullptr, 0.3f, 0.4f, 0.6f, 0.4f + 24.0f / 768, name, colour, true, false, 2, 0);
        });
        // Built without pixels, so the background is the last opaque rectangle under the text.
        guilayout::Frame frame{view->width(), view->height(), view->lastFrameDrawList(), {}};
        const auto measure = [&](const GuiDrawCommand& c) { return view->measureTextForLayout(c); };
        bool drawn = false;
        // Guards the contrast check below against a frame where the typed text is absent.
        for (const guilayout::FrameItem& item : frame.items) drawn = drawn || item.command.text == "Reedwater";
        ASSERT_TRUE(drawn) << "the typed text is not in the frame";
        const std::vector<guilayout::Fault> faults = guilayout::checkFrame(frame, measure);
        std::string all;
        for (const guilayout::Fault& f : faults) all += f.describe() + "\n";
        // Black letters pass. continue skips the checks for the white run.
        if (colour == 0xFF000000u) {
            EXPECT_EQ(all, "");
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << all;
        EXPECT_EQ(faults[0].kind, FaultKind::LowContrast) << all;
        EXPECT_EQ(faults[0].text, "Reedwater");
        // The background named is the box's white, not the page's dark fill under the box.
        EXPECT_EQ(faults[0].other, "#FFFFFF") << all;
    }
}

TEST_F(RecordedFrame, FitTextKeepsATextThatFitsAndShortensOneThatDoesNotWithAnEllipsis) {
    const std::string name = "Tobin the Chandler";
    // Widths are in the same units as fitText's limit, so the cases scale this width directly.
    const float whole = view->getTextWidth(name, kDisplayFont);
    ASSERT_GT(whole, 0.0f);
    struct Case {
        float width;
        const char* expected;  // nullptr: a shortened head
    } cases[] = {
        {whole, "Tobin the Chandler"},
        {whole * 2, "Tobin the Chandler"},
        {whole * 0.7f, nullptr},
        {view->getTextWidth("Tobin ...", kDisplayFont), "Tobin..."},  // the blank before the dots goes
        {0.0f, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // fitText returns the text whole when it fits the width. Otherwise it returns the longest
        // head that fits plus "...", with blanks before the dots dropped. At width zero it returns
        // "..." alone.
        const std::string shown = view->fitText(name, kDisplayFont, c.width);
        if (c.expected) {
            EXPECT_EQ(shown, c.expected);
            continue;
        }
        // A shortened result keeps at least one letter before the dots. Its head is a prefix of
        // the name (rfind at position 0), and it fits the width.
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        EXPECT_EQ(name.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
        EXPECT_LE(view->getTextWidth(shown, kDisplayFont), c.width);
        // The longest head that fits: the next longer one would not.
        size_t next = shown.size() - 3;
        std::string longer;
        do {
            std::string head = name.substr(0, ++next);
            while (!head.empty() && head.back() == ' ') head.pop_back();
            longer = head + "...";
        } while (longer == shown);
        // That next longer candidate must overflow the width, which proves that shown was the
        // longest head that fits.
        EXPECT_GT(view->getTextWidth(longer, kDisplayFont), c.width) << longer;
    }
}

} // namespace guilayouttest
