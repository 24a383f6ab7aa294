#pragma once
// Shared by the script editor's files: pixel sizes as screen fractions, the colours of its
// buttons (the editor's palette and its own) and the readings of typed numbers. Its files
// name these inside their functions (a using-directive at file scope would reach the next
// file of the folder's unity batch). Main thread only.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/EditorPalette.h"
#include "graphics/View.h"

namespace scriptlayout {

constexpr int kFont = 0;
using editorpalette::kBlack;
using editorpalette::kButtonFill;
using editorpalette::kWhite;
constexpr uint32_t kWindowFill = editorpalette::kGrey;
constexpr uint32_t kSetFill = 0xFFFF6464u;    // NOT or SINGLE set
constexpr uint32_t kClearFill = 0xFF64FF64u;  // NOT clear
constexpr uint32_t kMatchFill = editorpalette::kPaleGreen;  // a parameter choice matching the typed text
// The element ids the editor draws: uniform in [0, kElementIdEnd).
constexpr uint32_t kElementIdEnd = 2147483647u;

// One pixel as a fraction of the screen's width and height.
inline float pixelX(const View& v) { return 1.0f / static_cast<float>(std::max(1, v.width())); }
inline float pixelY(const View& v) { return 1.0f / static_cast<float>(std::max(1, v.height())); }

// The number at the start of the text as the C library reads it, else 0; saturated to 32 bits.
inline int32_t leadingInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}
inline double leadingDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

} // namespace scriptlayout
