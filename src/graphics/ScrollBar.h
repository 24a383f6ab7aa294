#pragma once
// The scroll bar: the one GUI element kept from frame to frame. A list window makes it
// with its range and a change callback, registers it with the View (View::addScrollBar)
// in the draw layer it belongs to, and reads its position while laying out the list. The
// View draws every registered bar and handles its mouse at the start of each GUI pass, so
// a bar reacts one pass after the list was laid out. Owners unregister a bar
// (View::removeScrollBar) before deleting it. Main thread only.
#include <climits>
#include <functional>

class LoadedTexture;
class View;

class ScrollBar {
public:
    // The rectangle (screen fractions) includes the two arrow squares, each as long as the
    // bar is thick. onChange (may be empty) is called with the first position at once.
    ScrollBar(View* view, bool horizontal, int position, int pageSize, int minimum, int entries, double x1, double y1,
              double x2, double y2, std::function<void(int)> onChange);
    ~ScrollBar();
    ScrollBar(const ScrollBar&) = delete;
    ScrollBar& operator=(const ScrollBar&) = delete;

    // maximum := entries + 1 - page size; the position is kept in range (the minimum wins
    // when the maximum lies below it).
    void setRange(int entries, int minimum, int position, int pageSize);
    // Clamped into range; onChange only when the position really changes.
    void setPosition(int p);
    int getPosition() const { return position; }
    // The mouse was over the bar's arrows, track or knob, or the knob was dragged, in the
    // last drawing.
    bool isHovered() const { return hovered; }
    // The mouse is over the bar with its arrows, in its current place.
    bool isUnderMouse() const;
    // Draws the bar into the current draw layer and handles its input (View::renderGui).
    void render();

    int layer = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the track, without the arrows
    int wheelStep = 1;
    View* view = nullptr;
    bool horizontal = false;
    int position = INT_MIN;
    int minimum = 0;
    int maximum = 0;
    int pageSize = 0;
    bool dragging = false;
    int x1Px = 0, y1Px = 0, x2Px = 0, y2Px = 0;
    int dragOffset = 0;
    std::function<void(int)> onChange;
    LoadedTexture* arrowTexture = nullptr;
    bool hovered = false;
    // The part of this bar the held left button went down on (none: the press began
    // elsewhere). Only that part answers the button while it is held, so a bar that moves
    // under a held pointer (its page laid out again at another text size) takes no press
    // that began on something else: an arrow's press is one step, and only a press on the
    // track moves the knob to the pointer. Where bars overlap, a press belongs to the one
    // drawn on top there (View::isScrollBarCoveredAtMouse); the bars under it take none and
    // show no hover outline there. The release that ends a bar's press is the bar's too:
    // no button under the pointer takes it as a click (View::isPressHeldByScrollBar).
    enum class Part { None, Knob, Track, Back, Forward };
    Part pressedPart = Part::None;
};
