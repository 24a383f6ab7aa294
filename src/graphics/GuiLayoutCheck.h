#pragma once
// The layout check of one drawn GUI frame: every text must be readable where it is drawn.
// It reads the frame's draw commands in the order they were executed (each with its draw
// layer) and reports, for each text:
//   - outside the window: its measured rectangle leaves the window;
//   - cut by its box: a wrapped text whose lines run below the box it is drawn into;
//   - past its panel: it leaves the smallest rectangle drawn before it, in its layer or a
//     lower one, that holds its middle (its panel, button or edit box; pictures are not
//     taken for panels, as their pixels seldom fill their rectangles);
//   - covered: a picture or filled rectangle drawn later in its layer hides part of it (a
//     veil over all of it shades it with the rest of the screen and is no fault); a message
//     or notice (GuiDrawRole::Message) is covered by any picture or filled rectangle drawn
//     later in its layer or a higher one over any part of it (a window opened over it),
//     except a see-through veil over all of it and a tooltip;
//   - over an icon or button: it is printed over a picture no taller than one and a half of
//     its lines (an icon, a button) drawn before it in its layer on the same sheet, the
//     picture under part of its letters (its line box without the leading). A text with all
//     its letters inside such a picture is its label or count; an icon inside a control's
//     frame that holds all the letters too is part of that control (a number on a button
//     over the corner of its icon); an icon a panel or picture drawn between them hides is
//     not seen;
//   - over a shown picture: its letters lie on part of a picture shown for what it shows
//     (GuiDrawRole::Picture, a mod's picture in the browser), of any size, drawn before or
//     after it in its layer; a panel or picture drawn between the picture and the text that
//     hides the picture there (a window opened over the page) lets it be;
//   - overprint: it overlaps another text of the same layer;
//   - line through: a line, rule or border runs through or under its glyphs (the rows of its
//     line box between the leading above its capitals and below its descenders): a drawn
//     line of its sheet in its layer or a lower one (a steep one through the text's middle),
//     or, in the drawn frame's pixels, a band beside the text no thicker than half a line,
//     even along its length and lighter or darker than the rows on both sides, that goes on
//     under the text between its letters (a picture's rule, a panel's or a box's edge; one
//     that begins inside or under a word and runs on is through it, however long the word,
//     and an ornament on the rule beside the text does not hide it); a
//     text hidden by a later picture or opaque fill, or under an opaque tooltip, is not read
//     from the pixels;
//   - low contrast: the ratio of relative luminance (WCAG) between its colour and the colour
//     under it is below 3:1. The colour under it comes from the drawn frame's pixels inside
//     its rectangle when they are given (those farthest from the text's colour), else from
//     the last opaque filled rectangle drawn under it; unknown, it is not judged.
// Deliberate overlaps are told by the commands' role (GuiDrawRole; a page's messages lie on
// the page's sheet, judged as its other texts and for windows over them): a shadow lies under its
// own text and is judged for nothing but the window; a tooltip lies over the page as a
// panel of its own, so its texts never overprint the page's and a page's text never counts
// a tooltip's box as its panel. A tooltip's box is judged as a panel over the page:
//   - covered by a see-through tooltip: a page text under a tooltip box that is not opaque
//     (the page shows through the tooltip's text); under an opaque one its contrast is
//     judged against the page, as the pixels there are the tooltip's;
//   - covered by its own tooltip: a page text of the control the tooltip explains (the
//     frame names the control and its label) under the tooltip's box;
//   - tooltip over: a tooltip's box (told by its text) over the control it explains or over
//     a part of the window the frame keeps clear of tooltips (the minimap's corner).
// Measuring is the caller's: the view measures with the font a text is drawn with
// (View::measureTextForLayout); tests may give their own. Any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/GuiDrawCommand.h"

namespace guilayout {

// Pixels, y down from the top of the window.
struct PixelRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

// Where a text's letters lie, and for a wrapped text the box it is drawn into.
struct TextExtent {
    PixelRect ink;
    bool boxed = false;
    PixelRect box;
};

struct FrameItem {
    GuiDrawCommand command;
    int layer = 0;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<FrameItem> items;  // in the order they were drawn
    // The presented frame (width x height, BGRA, top row first), or empty.
    std::vector<uint8_t> bgra;
    // The control the frame's tooltip explains with its label, when it names one.
    bool tooltipForControl = false;
    PixelRect tooltipControl{};
    // The parts of the window the frame's tooltips keep clear of (the minimap in its corner,
    // a list of names one of them describes).
    std::vector<PixelRect> tooltipClearOf{};
};

using TextMeasure = std::function<TextExtent(const GuiDrawCommand&)>;

enum class FaultKind {
    OutsideWindow, CutByBox, PastPanel, Covered, Overprint, LowContrast, RuleThrough, TooltipOver, OverIcon, OverPicture
};

struct Fault {
    FaultKind kind = FaultKind::Overprint;
    std::string text;   // the text at fault
    std::string other;  // the other text (overprint), the cover's or panel's description
    PixelRect rect;     // the text's rectangle
    double contrast = 0.0;
    // One line: what, which texts and where.
    std::string describe() const;
};

// The least contrast a text that tells the player something keeps to its background.
constexpr double kMinimumContrast = 3.0;

// The WCAG contrast ratio of two colours (alpha ignored), from 1 to 21.
double contrastRatio(uint32_t colourA, uint32_t colourB);

// Every fault of the frame, in drawing order of the texts at fault.
std::vector<Fault> checkFrame(const Frame& frame, const TextMeasure& measure);

} // namespace guilayout
