#pragma once
// The Huffman text compressor behind the old bit-stream records. Until its tables arrive
// the references are only counted, so the engine's start and stop already pair them.
// Main thread only.
#include "engine/StandInCalls.h"

class TextCompressor {
public:
    static void addReference() {
        ++references();
        noteStandInCall("TextCompressor::addReference");
    }
    static void removeReference() {
        if (references() > 0) --references();
        noteStandInCall("TextCompressor::removeReference");
    }
    static int& references() {
        static int count = 0;
        return count;
    }
};
