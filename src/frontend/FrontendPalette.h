#pragma once
// The colours the front end's screens share, one name each (the launcher's own are in
// LauncherLayout.h): the title and pause menu, the option and save pages, the first-run
// questions, the update dialog, the feedback form, the crash-report box and the credits.
#include <cstdint>

namespace frontendpalette {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
// The menu's buttons' text (214, 205, 188), its "go on" button under the mouse (60, 225,
// 60) and the captions of its rows (150, 150, 150).
constexpr uint32_t kMenuText = 0xFFD6CDBCu, kGoOnHover = 0xFF3CE13Cu, kCaptionGrey = 0xFF969696u;
// The boxes of the first-run questions and of the update dialog: filled (26, 15, 4),
// outlined (104, 87, 69).
constexpr uint32_t kDialogFill = 0xFF1A0F04u, kDialogOutline = 0xFF685745u;
// A link that opens in the player's browser, and under the mouse.
constexpr uint32_t kLinkColour = 0xFFFFC850u, kLinkHover = 0xFFFFFFFFu;

} // namespace frontendpalette
