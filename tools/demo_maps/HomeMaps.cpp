// The title screen's backdrop, "menu.map", and a new game's start map, "home.map": the
// village of Tallowfen on its rise beside the causeway.
#include "DemoMapKit.h"

namespace demomaps {

std::vector<DemoMap> homeMaps() {
    DemoMap menu;
    menu.file = "menu.map";
    menu.size = 36;
    // One causeway straight across the middle with a gentle bend, pools either side.
    menu.causeways = {{{{-60.0f, -4.0f}, {-20.0f, 2.0f}, {12.0f, -1.0f}, {60.0f, 5.0f}}, 2.0f}};
    menu.pools = {{-18.0f, -16.0f, 9.0f}, {10.0f, 15.0f, 11.0f}, {28.0f, -18.0f, 7.0f}};
    menu.rises = {{-28.0f, 22.0f, 12.0f}};
    menu.posts = {{-14.0f, -8.0f, "mooring_post.obj", "Mooring post"},
                  {6.0f, 7.0f, "mooring_post.obj", "Mooring post"}};
    menu.cameraX = 0.0;
    menu.cameraY = 0.0;

    DemoMap home;
    home.file = "home.map";
    home.size = 60;
    // The causeway comes in from the west to a gravel yard at the middle, then runs on
    // north-east; the village stands on a rise south of the yard.
    home.causeways = {{{{-100.0f, 10.0f}, {-50.0f, 4.0f}, {-12.0f, 0.0f}, {0.0f, 0.0f}}, 2.0f},
                      {{{0.0f, 0.0f}, {22.0f, 18.0f}, {40.0f, 48.0f}, {60.0f, 100.0f}}, 1.5f},
                      {{{-6.0f, -4.0f}, {6.0f, -4.0f}}, 5.0f}};
    home.pools = {{-36.0f, -22.0f, 12.0f}, {-30.0f, 30.0f, 9.0f}, {30.0f, -10.0f, 10.0f},
                  {44.0f, 26.0f, 8.0f}, {-62.0f, 44.0f, 14.0f}, {58.0f, -52.0f, 16.0f}};
    home.rises = {{8.0f, -30.0f, 16.0f}, {-58.0f, -56.0f, 14.0f}};
    home.posts = {{-29.0f, -15.0f, "mooring_post.obj", "Mooring post"},
                  {-27.0f, -18.0f, "mooring_post.obj", "Mooring post"},
                  {22.0f, -5.0f, "mooring_post.obj", "Mooring post"},
                  {38.0f, 21.0f, "mooring_post.obj", "Mooring post"},
                  {-24.0f, 24.0f, "fen/eel_trap.obj", "Eel trap"}};
    home.cameraX = 0.0;
    home.cameraY = -4.0;
    return {menu, home};
}

} // namespace demomaps
