#pragma once
// Small helpers the view's GUI and text files share (graphics only).

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace viewpixels {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kHalfPi = 1.5707963705062866f;

// A window side as a divisor: never 0, so layouts of a minimised window stay finite.
inline float safeSize(int pixels) { return pixels > 0 ? static_cast<float>(pixels) : 1.0f; }

// The pixels of a window side (from 0) that a GUI rectangle's side from `from` to `to`
// (fractions of the side) holds: every pixel p with from <= p / size <= to, edges included,
// as View::isMouseOver asks it of the mouse, in the same float arithmetic. The renderer
// fills and frames exactly these, so a rectangle is drawn on the pixels where it is clicked
// in a window of any size. `last` below `first`: none.
struct PixelSpan {
    int first = 0, last = -1;
};
inline PixelSpan pixelSpan(float from, float to, int pixels) {
    const float size = safeSize(pixels);
    // Far outside the window nothing is seen: keep the search short and the ints finite.
    const float lo = std::clamp(std::isfinite(from) ? from : 0.0f, -4.0f, 4.0f);
    const float hi = std::clamp(std::isfinite(to) ? to : 0.0f, -4.0f, 4.0f);
    const auto at = [size](int p) { return static_cast<float>(p) / size; };
    PixelSpan span;
    span.first = static_cast<int>(std::ceil(lo * size));
    while (at(span.first - 1) >= lo) --span.first;
    while (at(span.first) < lo) ++span.first;
    span.last = static_cast<int>(std::floor(hi * size));
    while (at(span.last + 1) <= hi) ++span.last;
    while (at(span.last) > hi) --span.last;
    return span;
}

} // namespace viewpixels
