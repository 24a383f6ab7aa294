#pragma once
// Small helpers the view's GUI and text files share (graphics only).

#include <cstdint>

namespace viewpixels {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kHalfPi = 1.5707963705062866f;

// A window side as a divisor: never 0, so layouts of a minimised window stay finite.
inline float safeSize(int pixels) { return pixels > 0 ? static_cast<float>(pixels) : 1.0f; }

} // namespace viewpixels
