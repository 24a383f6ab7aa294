// The scroll bar (see ScrollBar.h). Positions run from minimum to maximum = entries + 1 -
// page size; when the list is shorter than a page the maximum lies below the minimum and
// the minimum wins. The knob is as long as the visible share of the list (at least half
// the bar's thickness); with nothing to scroll (maximum at or below the minimum) it lies
// at the track's start and every mouse action leaves the position at the minimum. A press
// belongs to the one part it went down on (ScrollBar::pressedPart) while the button is held,
// with the release that ends it, and to the one bar drawn on top at the press point where
// bars overlap; only that bar lights its outlines there.
#include "graphics/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/ViewPixels.h"

namespace {

using viewpixels::kHalfPi;
using viewpixels::safeSize;

constexpr float kPi = 3.1415927410125732f;

} // namespace

ScrollBar::ScrollBar(View* ownerView, bool isHorizontal, int startPosition, int page, int first, int entries,
                     double left, double top, double right, double bottom, std::function<void(int)> changed)
    : view(ownerView), horizontal(isHorizontal) {
    const double a = view ? view->getAspect() : 1.0;
    if (horizontal) {
        const double l = (bottom - top) / a;
        left += l;
        right -= l;
    } else {
        const double l = a * (right - left);
        top += l;
        bottom -= l;
    }
    onChange = std::move(changed);
    wheelStep = 1;
    x1 = left;
    y1 = top;
    x2 = right;
    y2 = bottom;
    position = INT_MIN;
    dragging = false;
    setRange(entries, first, startPosition, page);
    if (view) arrowTexture = view->lookForTexture("ui/scrollbararrow.png", true, "graphics/default.png");
}

ScrollBar::~ScrollBar() {
    if (!view) return;
    view->removeScrollBar(this);
    if (arrowTexture) arrowTexture->release();
}

void ScrollBar::setRange(int entries, int first, int startPosition, int page) {
    maximum = entries + 1 - page;
    minimum = first;
    pageSize = page;
    setPosition(startPosition);
}

void ScrollBar::setPosition(int p) {
    p = std::max(minimum, std::min(maximum, p));
    if (p == position) return;
    position = p;
    if (onChange) onChange(p);
}

void ScrollBar::render() {
    View& v = *view;
    const float W = safeSize(v.width()), H = safeSize(v.height());
    const double a = v.getAspect();
    const double ext = horizontal ? x2 - x1 : y2 - y1;
    const double thick = horizontal ? y2 - y1 : x2 - x1;
    const double screen = horizontal ? W : H;  // pixels along the bar
    const int mouse = horizontal ? v.mouseX : v.mouseY;
    x1Px = static_cast<int>(W * x1);
    y1Px = static_cast<int>(H * y1);
    x2Px = static_cast<int>(W * x2);
    y2Px = static_cast<int>(H * y2);
    const int startPx = horizontal ? x1Px : y1Px;
    const int endPx = horizontal ? x2Px : y2Px;
    const double trackStart = horizontal ? x1 : y1;
    hovered = false;

    v.drawRect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
               0xFF978B77u, 0xFF17140Fu);

    const int range = maximum - minimum;
    const int shown = maximum + pageSize - minimum;
    const double share = shown > 0 ? static_cast<double>(pageSize) / shown : 1.0;
    const double k = std::max(thick * 0.5, ext * share);
    const int travelPx = static_cast<int>(endPx - startPx - k * screen);
    auto knobStartOf = [&] {
        return range > 0 ? trackStart + static_cast<double>(position - minimum) / range * (ext - k) : trackStart;
    };
    auto overKnob = [&](double start) {
        return horizontal ? v.isMouseOver(static_cast<float>(start), static_cast<float>(y1),
                                          static_cast<float>(start + k), static_cast<float>(y2))
                          : v.isMouseOver(static_cast<float>(x1), static_cast<float>(start), static_cast<float>(x2),
                                          static_cast<float>(start + k));
    };
    // A place along the track in pixels as a position; the minimum when nothing scrolls.
    auto positionAt = [&](double pixels, double rounding) {
        if (range <= 0 || travelPx <= 0) return minimum;
        return static_cast<int>(static_cast<double>(range) * pixels / travelPx + minimum + rounding);
    };

    // The arrows: squares as long as the bar is thick beyond each end.
    struct Square {
        double left, top, right, bottom;
        float angle;
        int step;
        Part part;
    };
    Square squares[2];
    if (horizontal) {
        const double r = (y2 - y1) / a;
        squares[0] = {x1 - r, y1, x1, y2, kHalfPi, -1, Part::Back};
        squares[1] = {x2, y1, x2 + r, y2, -kHalfPi, 1, Part::Forward};
    } else {
        const double r = a * (x2 - x1);
        squares[0] = {x1, y1 - r, x2, y1, kPi, -1, Part::Back};
        squares[1] = {x1, y2, x2, y2 + r, 0.0f, 1, Part::Forward};
    }
    auto overSquare = [&](const Square& s) {
        return v.isMouseOver(static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                             static_cast<float>(s.bottom));
    };
    const bool overTrack =
        v.isMouseOver(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));

    // A press goes to the one part under the pointer (the knob, else an arrow, else the
    // track, where their edges meet); the part is this bar's until the button goes up. A
    // press where another bar is drawn over this one is that bar's alone.
    double knobStart = knobStartOf();
    const bool covered = v.isScrollBarCoveredAtMouse(this);
    if (v.wasMousePressed()) {
        pressedPart = covered                  ? Part::None
                      : overKnob(knobStart)      ? Part::Knob
                      : overSquare(squares[0])   ? Part::Back
                      : overSquare(squares[1])   ? Part::Forward
                      : overTrack                ? Part::Track
                                                 : Part::None;
    } else if (!v.isMouseDown()) {
        pressedPart = Part::None;
    }
    if (overKnob(knobStart)) {
        hovered = true;
        if (!dragging && v.wasMousePressed() && pressedPart == Part::Knob) {
            dragging = true;
            dragOffset = static_cast<int>(mouse - screen * knobStart);
        }
    } else if (overTrack) {
        hovered = true;
        if (v.isMouseDown() && pressedPart == Part::Track) setPosition(positionAt(mouse - startPx, 0.0));
    }

    const int notches = v.inputEnabled ? static_cast<int>(v.wheel) : 0;
    if (notches != 0) {
        setPosition(position - notches * wheelStep);
        v.wheel = 0.0f;  // the first bar drawn takes the whole wheel
    }

    if (dragging) {
        hovered = true;
        if (v.isMouseDown()) {
            setPosition(positionAt(mouse - dragOffset - startPx, 0.5));
        } else {
            dragging = false;
        }
    }
    knobStart = knobStartOf();
    if (horizontal) {
        v.recordClickRegion("Scroll bar knob", static_cast<float>(knobStart), static_cast<float>(y1),
                            static_cast<float>(knobStart + k), static_cast<float>(y2));
    } else {
        v.recordClickRegion("Scroll bar knob", static_cast<float>(x1), static_cast<float>(knobStart),
                            static_cast<float>(x2), static_cast<float>(knobStart + k));
    }
    // The outlines light for the bar a press would go to: a covered part stays dark.
    const bool knobLit = dragging || (!covered && overKnob(knobStart));
    const uint32_t knobOutline = knobLit ? 0xFFFFFFFFu : 0xFF27221Du;
    if (horizontal) {
        v.drawRect(static_cast<float>(knobStart), static_cast<float>(y1), static_cast<float>(knobStart + k),
                   static_cast<float>(y2), knobOutline, 0xFF635849u);
    } else {
        v.drawRect(static_cast<float>(x1), static_cast<float>(knobStart), static_cast<float>(x2),
                   static_cast<float>(knobStart + k), knobOutline, 0xFF635849u);
    }

    for (const Square& s : squares) {
        const float l = static_cast<float>(s.left), t = static_cast<float>(s.top);
        const float r = static_cast<float>(s.right), b = static_cast<float>(s.bottom);
        v.recordClickRegion(s.step < 0 ? (horizontal ? "Scroll left" : "Scroll up")
                                       : (horizontal ? "Scroll right" : "Scroll down"),
                            l, t, r, b);
        const bool over = v.isMouseOver(l, t, r, b);
        if (over) hovered = true;
        v.drawRect(l, t, r, b, over && !covered ? 0xFFFFFFFFu : 0xFF746B5Bu, 0xFF463E32u);
        v.drawImage((l + r) / 2, (t + b) / 2, arrowTexture, true, 0.9f, s.angle);
        if (over && v.wasMousePressed() && pressedPart == s.part) setPosition(position + s.step);
    }
    // A press let go in the frame it began (a quick tap) holds nothing into the next one.
    if (!v.leftDown) pressedPart = Part::None;
}

bool ScrollBar::isUnderMouse() const {
    if (!view) return false;
    const double a = view->getAspect();
    double left = x1, top = y1, right = x2, bottom = y2;
    if (horizontal) {
        left -= (y2 - y1) / a;
        right += (y2 - y1) / a;
    } else {
        top -= a * (x2 - x1);
        bottom += a * (x2 - x1);
    }
    return view->isMouseOver(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                             static_cast<float>(bottom));
}

bool View::isScrollBarCoveredAtMouse(const ScrollBar* bar) const {
    // The layers are drawn in turn, and in one layer the bars in registration order.
    const auto at = std::find(scrollBars.begin(), scrollBars.end(), bar);
    if (at == scrollBars.end()) return false;
    for (const ScrollBar* other : scrollBars) {
        if (other == bar) continue;
        const bool drawnLater = other->layer > bar->layer ||
                                (other->layer == bar->layer &&
                                 std::find(at + 1, scrollBars.end(), other) != scrollBars.end());
        if (drawnLater && other->isUnderMouse()) return true;
    }
    return false;
}

bool View::isPressHeldByScrollBar() const {
    // A knob's drag begins with a press on it: the part it went down on says it all.
    return std::any_of(scrollBars.begin(), scrollBars.end(),
                       [](const ScrollBar* bar) { return bar->pressedPart != ScrollBar::Part::None; });
}

void View::addScrollBar(ScrollBar* bar, int layer) {
    if (!bar) return;
    bar->layer = layer;
    scrollBars.push_back(bar);
}

void View::removeScrollBar(ScrollBar* bar) { scrollBars.erase(std::remove(scrollBars.begin(), scrollBars.end(), bar), scrollBars.end()); }
