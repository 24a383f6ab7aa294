#pragma once
// The editor's colours, one name each, as 0xAARRGGBB. Panels, pickers and overlays take
// their text, fills and markers from here; a colour that only one widget uses and that says
// what it marks (a race row, a tree's reply) stays beside that widget.

#include <cstdint>

namespace editorpalette {

// Text and outlines.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A panel's background and the buttons on it.
constexpr uint32_t kPanelFill = 0xFFA0A0A0u;
constexpr uint32_t kButtonFill = 0xFFB4B4B4u;
constexpr uint32_t kLightGrey = 0xFFC8C8C8u;
constexpr uint32_t kGrey = 0xFF808080u;        // a window's or a page's clear fill
constexpr uint32_t kPaleGreen = 0xFFB4FFB4u;   // a chosen or confirmed row

// The world's clear colour behind the editor and its pickers.
constexpr uint32_t kWorldClear = 0xFF008000u;

// Markers over the world.
constexpr uint32_t kSelectionCircle = 0xB2FF0000u;  // the selected actor's circle
constexpr uint32_t kHalfRed = 0x80FF0000u;           // a chosen marker, a link, a band
constexpr uint32_t kHalfWhite = 0x80FFFFFFu;         // a guide line over the ground
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;

}  // namespace editorpalette
