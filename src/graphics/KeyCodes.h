#pragma once

// The key numbers the view hands out (View::isKeyDown and friends): the window layer turns
// its own key symbols into these, so the game's code and the stored key bindings keep one
// numbering. Only the keys the view itself tests are named here.
namespace keys {

constexpr int kBackspace = 0x08;
constexpr int kEnter = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kAlt = 0x12;
constexpr int kEscape = 0x1B;

}  // namespace keys
