// Writes the main content's demo maps through the game's own map saver: each is a fen of
// the main content's terrains (low marsh ground, open water pools edged with reeds, a gravel
// causeway raised above the marsh, willow carr on a rise) with the people, props and
// scripts its recipe places. The recipes and their shared kit live in demo_maps/. Every
// map is drawn with the same fixed seed, so the same files come out every run.
//
//   ninja -C build make_demo_maps
//   build/make_demo_maps .        (the folder that holds mainmod/)
#include <cstdio>
#include <string>

#include "demo_maps/DemoMapKit.h"

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
    const int result = demomaps::makeDemoMaps(root);
    if (result == 2) std::fprintf(stderr, "usage: make_demo_maps <folder holding mainmod/ and data/>\n");
    return result;
}
