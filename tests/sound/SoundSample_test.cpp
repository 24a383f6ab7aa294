// Loading the sound definitions' files: memory and streamed samples, the stream pool,
// and the reports on missing, broken, large, off-rate and unreferenced files.
#include <gtest/gtest.h>

#include <filesystem>

#include "sound/SoundFixture.h"
#include "sound/SoundSample.h"

namespace soundsampletest {
namespace {

using soundtest::asText;
using soundtest::sineOgg;
using contenttest::reports;

size_t openDescriptors() {
    // Counts the entries in /proc/self/fd; the directory iterator's own descriptor is counted on
    // every call, so two counts can be compared.
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Each test loads into its own SampleTable; path() resolves a name the way define() does, which is
// also the table's key.
class SampleLoading : public soundtest::SoundFixture {
protected:
    SampleTable samples;
    std::string path(const std::string& relative) { return getModConfig().resolvePath(relative); }
};

TEST_F(SampleLoading, SharedFileIsReadOnce) {
    const auto bytes = sineOgg(1.0);
    // More than 2048 bytes keeps bytes.size() / 1024 above 1, so the expected kB figure in the log
    // is not trivially small.
    ASSERT_GT(bytes.size(), 2048u);
    modSound("sound/shared.ogg", asText(bytes));
    define("first", {"sound/shared.ogg"});
    define("second", {"sound/shared.ogg"});
    loadSoundSamples(samples);
    ASSERT_EQ(samples.size(), 1u);
    // Both definitions name the file, yet its size is counted once in the log.
    EXPECT_NE(logText().find("Preloaded sounds: " + std::to_string(bytes.size() / 1024) + "kB\n"), std::string::npos);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SampleLoading, InMemorySampleServesTwentyPlays) {
    modSound("sound/tone.ogg", asText(sineOgg(0.5, 2)));
    define("tone", {"sound/tone.ogg"});
    loadSoundSamples(samples);
    SoundSample& sample = *samples.at(path("sound/tone.ogg"));
    EXPECT_TRUE(sample.inMemory);
    EXPECT_EQ(sample.format.channels, 2);
    EXPECT_EQ(sample.format.samplesPerSecond, 44100u);
    EXPECT_EQ(sample.format.blockAlign, 4);
    // Two channels with blockAlign 4 give 2 bytes per sample; 44100 × 4 = 176400 bytes per second.
    EXPECT_EQ(sample.format.avgBytesPerSecond, 176400u);
    EXPECT_NEAR(sample.length, 0.5f, 0.01f);
    std::vector<SoundStream*> held;
    for (int i = 0; i < 20; ++i) {
        SoundStream* stream = sample.acquireStream();
        ASSERT_NE(stream, nullptr) << i;
        // acquireStream does not mark the stream as taken; the caller raises users, as each play
        // does.
        ++stream->users;
        held.push_back(stream);
    }
    EXPECT_EQ(sample.acquireStream(), nullptr); // the 21st
    --held[7]->users;
    // A stream whose users fall back to 0 is handed out again, and the pool does not grow past 20.
    EXPECT_EQ(sample.acquireStream(), held[7]); // a freed stream is reused
    EXPECT_EQ(sample.streams.size(), 20u);
}

TEST_F(SampleLoading, StreamedSamplePlaysOnceAtATime) {
    modSound("sound/music.ogg", asText(sineOgg(1.0)));
    define("music", {"sound/music.ogg"}, true);
    loadSoundSamples(samples);
    SoundSample& sample = *samples.at(path("sound/music.ogg"));
    EXPECT_FALSE(sample.inMemory);
    // A streamed sample keeps no bytes in memory and has one stream, so a second acquire fails
    // while the first is held.
    EXPECT_TRUE(sample.data.empty());
    EXPECT_NEAR(sample.length, 1.0f, 0.01f);
    SoundStream* stream = sample.acquireStream();
    ASSERT_NE(stream, nullptr);
    ++stream->users;
    EXPECT_EQ(sample.acquireStream(), nullptr);
    EXPECT_NE(logText().find("Preloaded sounds: 0kB\n"), std::string::npos); // streamed files do not count
}

TEST_F(SampleLoading, MissingAndBrokenFilesAreReportedAndLeftOut) {
    modSound("sound/broken.ogg", "this is not an ogg file at all");
    modSound("sound/brokenstream.ogg", "neither is this one");
    define("gone", {"sound/missing.ogg"});
    define("broken", {"sound/broken.ogg"});
    // The count is taken before loading, so a leaked descriptor from the refused streamed file
    // would show below.
    const size_t descriptors = openDescriptors();
    define("brokenstream", {"sound/brokenstream.ogg"}, true);
    loadSoundSamples(samples);
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(openDescriptors(), descriptors); // the refused streamed file was closed
    // The reports come in definition order: missing, broken in memory, broken streamed.
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_EQ(reports()[0], "Error: Could not find sound file " + path("sound/missing.ogg") +
            " in sound gone : No such file or directory\n");
    EXPECT_EQ(reports()[1], "Broken sound file " + path("sound/broken.ogg"));
    EXPECT_EQ(reports()[2], "Error: Could not open ogg file " + path("sound/brokenstream.ogg") +
            " in sound brokenstream :\n");
    // The broken in-memory file also leaves a line in the log.
    EXPECT_NE(logText().find("Error: Could not open ogg file (non-streaming)\n"), std::string::npos);
}

TEST_F(SampleLoading, LargeFileWarningAboveHalfAMegabyte) {
    const std::string ogg = asText(sineOgg(0.3));
    // Padding with zeros makes exact.ogg exactly 512000 bytes and over.ogg 512001; only the latter
    // is warned about.
    modSound("sound/exact.ogg", ogg + std::string(512000 - ogg.size(), '\0'));
    modSound("sound/over.ogg", ogg + std::string(512001 - ogg.size(), '\0'));
    define("exact", {"sound/exact.ogg"});
    define("over", {"sound/over.ogg"});
    loadSoundSamples(samples);
    EXPECT_EQ(logText().find("file " + path("sound/exact.ogg")), std::string::npos);
    // The warning gives the size in whole kB: 512001 / 1024 = 500.
    EXPECT_NE(logText().find("Audio load warning, file " + path("sound/over.ogg") +
                  " is 500kB. It would be better to use streamFromDisk=true\n"),
        std::string::npos);
}

TEST_F(SampleLoading, OffRateFilesAreListedAndStillLoad) {
    modSound("sound/low.ogg", asText(sineOgg(0.3, 1, 22050)));
    modSound("sound/fine.ogg", asText(sineOgg(0.3, 1, 44100)));
    define("low", {"sound/low.ogg", "sound/fine.ogg"});
    loadSoundSamples(samples);
    // The 22050 Hz file is listed in the report yet still loaded, so both files are in the table.
    EXPECT_EQ(samples.size(), 2u);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "The following files have sample rates that are not recommended. Convert them to the "
                            "sample rate of 44100.\n" +
            path("sound/low.ogg") + ": 22050\n");
}

TEST_F(SampleLoading, UnreferencedFilesOnlyUnderTheOwnModRule) {
    const std::string ogg = asText(sineOgg(0.2));
    modSound("sound/used.ogg", ogg);
    modSound("sound/extra.ogg", ogg);
    modSound("sound/birds/deep.ogg", ogg);
    modSound("sound/birds/readme.txt", "not a sound");
    define("used", {"sound/used.ogg"});
    loadSoundSamples(samples);
    EXPECT_TRUE(reports().empty()); // a downloaded mod: no report

    // Only once the mod is the player's own are unreferenced files reported.
    activateMod(true);
    samples.clear();
    loadSoundSamples(samples);
    ASSERT_EQ(reports().size(), 1u);
    // The files are named relative to the sound folder: the top-level file with a leading slash,
    // the subfolder file without; the used file and the text file are not listed.
    EXPECT_EQ(reports()[0], "Unreferenced sound files:\n/extra.ogg\nbirds/deep.ogg\n");
}

// Names beyond ASCII, in UTF-8 (as the editor writes names) or in Latin-1 (an older
// version's): the report names each unreferenced file as the game's text, and a file a
// definition names by its letters counts as referenced whichever encoding its name has.
TEST_F(SampleLoading, UnreferencedFilesAreNamedAsTheGamesText) {
    const std::string ogg = asText(sineOgg(0.2));
    activateMod(true);
    struct Case {
        const char* onDisk;
        const char* referencedAs;  // the definition's name for it; "" for none
        const char* reported;      // the report's line; "" for none
    };
    const Case cases[] = {
        {"sound/Caf\xC3\xA9.ogg", "", "/Caf\xE9.ogg"},
        {"sound/r\xC3\xA9\x64.ogg", "sound/r\xE9\x64.ogg", ""},
        {"sound/birds/m\xFCll.ogg", "", "birds/m\xFCll.ogg"},
        {"sound/birds/s\xF6ng.ogg", "sound/birds/s\xF6ng.ogg", ""},
        {"sound/\xC3\x85s/old.ogg", "", "\xC5s/old.ogg"},
    };
    // Each case's file is written under its on-disk name; the table mixes names that a definition
    // reaches in the other encoding with names no definition reaches.
    for (const Case& c : cases) modSound(c.onDisk, ogg);
    std::string expected = "Unreferenced sound files:\n";
    for (const Case& c : cases) {
        // A definition is made only where a case has a referenced name, and it names the file by
        // that name.
        if (*c.referencedAs) define(c.referencedAs, {c.referencedAs});
        if (*c.reported) expected += std::string(c.reported) + "\n";
    }
    loadSoundSamples(samples);
    // The two referenced cases load; the other three only appear in the report, in case order.
    EXPECT_EQ(samples.size(), 2u);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], expected);
}

TEST(VorbisCallbacks, MemorySourceTable) {
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        uint64_t start;
        int64_t offset;
        int whence;
        uint64_t expected;
    };
    // From position 4 in 10 bytes, every seek is clamped to 0..10: SEEK_SET −3 gives 0, SEEK_CUR
    // +9 gives 10, SEEK_END −4 gives 6; the unknown whence 7 leaves the position at 4.
    const Case cases[] = {
        {4, 3, SEEK_SET, 3},   {4, 30, SEEK_SET, 10}, {4, -3, SEEK_SET, 0},  {4, 2, SEEK_CUR, 6},
        {4, 6, SEEK_CUR, 10},  {4, 9, SEEK_CUR, 10},  {4, -2, SEEK_CUR, 2},  {4, -9, SEEK_CUR, 0},
        {4, 0, SEEK_END, 10},  {4, -4, SEEK_END, 6},  {4, 5, SEEK_END, 10},  {4, 1, 7, 4},
    };
    for (const Case& c : cases) {
        SoundStream stream;
        stream.data = bytes.data();
        stream.dataSize = bytes.size();
        stream.position = c.start;
        ::testing::internal::CaptureStdout();
        // Every seek returns 0, including the unknown whence, which prints a line to stdout that
        // the capture checks.
        EXPECT_EQ(VorbisSeek(&stream, c.offset, c.whence), 0);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(stream.position, c.expected) << c.offset << " " << c.whence;
        EXPECT_EQ(VorbisTell(&stream), static_cast<long>(c.expected));
        EXPECT_EQ(printed, c.whence == 7 ? "*** ERROR *** Unknown seek command in VorbisSeek\n" : "");
    }
    SoundStream stream;
    stream.data = bytes.data();
    stream.dataSize = bytes.size();
    stream.position = 6;
    uint8_t out[8] = {};
    // From position 6, 3 items of 2 bytes are asked but 4 bytes remain; the result is 4 and the
    // bytes 7 to 10 are copied.
    EXPECT_EQ(VorbisRead(out, 2, 3, &stream), 4u); // cut at the end
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[3], 10);
    // The first read left the position at 10, so both further reads return 0.
    EXPECT_EQ(VorbisRead(out, 1, 4, &stream), 0u);
    EXPECT_EQ(VorbisRead(out, SIZE_MAX, 2, &stream), 0u);
    EXPECT_EQ(VorbisClose(&stream), 0);
}

} // namespace
} // namespace soundsampletest
