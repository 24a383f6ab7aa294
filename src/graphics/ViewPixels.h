#pragma once
// Small helpers the view's GUI and text files share (graphics only).

namespace viewpixels {

// A window side as a divisor: never 0, so layouts of a minimised window stay finite.
inline float safeSize(int pixels) { return pixels > 0 ? static_cast<float>(pixels) : 1.0f; }

} // namespace viewpixels
