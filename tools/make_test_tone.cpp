// Writes the tone the tests play for every sound they make playable
// (tests/support/SoundsForTests.cpp): 6.5 seconds of a mono sine at 22050 Hz, long enough
// never to be culled by distance. The build runs it once into the build tree, so the test
// processes read the finished file instead of each encoding it again.
//   make_test_tone <file>
#include "OggWriter.h"

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_tone <file>\n");
        return 2;
    }
    std::vector<float> pcm(13 * 22050 / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.3f * static_cast<float>(std::sin(i * 0.125));
    if (!oggwriter::writeFile(argv[1], pcm, 1, 22050)) {
        std::fprintf(stderr, "make_test_tone: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
