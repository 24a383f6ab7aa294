#pragma once
// The one Ogg Vorbis encoder of the project (libvorbisenc): the content tool that makes
// the game's own sound effects and the sound tests' fixtures both go through it, so every
// Ogg file we have is made here from synthesised PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace oggwriter {

// Encodes interleaved float samples (-1..1, `channels` per frame) as Ogg Vorbis at `rate`
// with the VBR quality (-0.1 .. 1). Empty on failure.
std::vector<uint8_t> encode(const std::vector<float>& samples, int channels, int rate, float quality = 0.1f);

// Encodes and writes the file; false when encoding or writing fails.
bool writeFile(const std::string& path, const std::vector<float>& samples, int channels, int rate,
    float quality = 0.1f);

} // namespace oggwriter
