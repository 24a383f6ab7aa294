// The voice over a decoder slot: level mapping, skipped repeats, muting, frequency and
// positional volume and pan.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Options.h"
#include "graphics/View.h"
#include "sound/CAudio.h"
#include "sound/DecoderFixture.h"

namespace voicetest {
namespace {

// Each test opens a fresh CAudio over a one-second in-memory sine on the fixture's decoder. The
// sound volume option and CameraBounds are globals the tests change, so both are saved here and
// restored in TearDown.
class Voice : public soundtest::DecoderFixture {
protected:
    void SetUp() override {
        DecoderFixture::SetUp();
        savedVolume_ = getOptions().soundVolume;
        savedBounds_ = CameraBounds;
        getOptions().soundVolume = 1.0;
        sample = soundtest::memorySample(1.0);
    }
    void TearDown() override {
        // The voice goes before the decoder fixture tears down, so its slot is handed back while
        // the decoder and its slots still exist.
        voice.reset();
        getOptions().soundVolume = savedVolume_;
        CameraBounds = savedBounds_;
        DecoderFixture::TearDown();
    }
    // Replacing the previous voice releases its slot, so a test can call this once per case in a
    // loop; a failed open fails the test without stopping it.
    CAudio& openVoice(bool loop = false) {
        voice = std::make_unique<CAudio>();
        EXPECT_TRUE(voice->open(sample->streams[0]->vorbisFile.get(), "tone.ogg", decoder.get(), loop, sample->format, false,
            sample->length));
        return *voice;
    }
    // The device buffer behind the voice's slot; tests read it to see what the voice sent, and
    // write to it to detect a skipped call.
    platform::AudioBuffer& buffer() { return *voice->slot()->buffer; }

    std::unique_ptr<SoundSample> sample;
    std::unique_ptr<CAudio> voice;

private:
    double savedVolume_ = 1.0;
    CameraRect savedBounds_;
};

TEST_F(Voice, LevelsBecomeHundredthsOfDecibel) {
    constexpr float t = kAudibilityThreshold;
    // A level whose remapped value below 0.01 is exactly 0.001.
    const float remapsTo0001 = 0.001f * (0.01f - t) / 0.01f + t;
    struct Case { double soundVolume; float level; int32_t volume; };
    // The expected volume is 1000 * log10 of the applied level, in hundredths of a decibel: 0.1
    // gives -1000 and 0.01 gives -2000. Tiny, negative and NaN levels all floor at -10000, and 5.0
    // is held at 0.
    const Case cases[] = {
        {1.0, 1.0f, 0}, {0.5, 1.0f, -1204}, {1.0, 0.1f, -1000}, {1.0, 0.01f, -2000}, {1.0, remapsTo0001, -3000},
        {1.0, 5e-10f, -10000}, {1.0, -1.0f, -10000}, {1.0, std::nanf(""), -10000}, {1.0, 5.0f, 0},
    };
    for (const Case& c : cases) {
        // Reopening before each case resets the last sent value, so a level equal to the previous
        // case's level is still sent.
        openVoice();
        getOptions().soundVolume = c.soundVolume;
        voice->setVolume(c.level);
        EXPECT_NEAR(buffer().volume(), c.volume, 1) << c.soundVolume << " " << c.level;
    }
    getOptions().soundVolume = 0.5;
    openVoice().setVolume(1.0f);
    // 1000 * log10(0.0625) is about -1204, the same buffer volume as the soundVolume 0.5 case in
    // the table.
    EXPECT_FLOAT_EQ(voice->appliedVolume(), 0.0625f);
    EXPECT_EQ(buffer().volume(), -1204);
}

TEST_F(Voice, FirstValueAlwaysSentThenRepeatsSkipped) {
    CAudio& v = openVoice();
    // A fresh voice starts with an applied value that the first setVolume can never repeat, so
    // that first value is always sent.
    EXPECT_EQ(v.appliedVolume(), 123456.0f);
    v.setVolume(0.5f);
    // 1000 * log10(0.5) is about -301.
    EXPECT_EQ(buffer().volume(), -301);
    buffer().setVolume(-5000); // so a skipped call shows
    v.setVolume(0.5f);
    EXPECT_EQ(buffer().volume(), -5000);

    v.setFrequency(1.0f, 100, 200000);
    // The factor scales the sample's 44100 Hz rate: 1.0 gives 44100, and 1.5 below gives 66150.
    EXPECT_EQ(buffer().frequency(), 44100);
    buffer().setFrequency(1234);
    v.setFrequency(1.005f, 100, 200000); // within 0.01
    EXPECT_EQ(buffer().frequency(), 1234);
    v.setFrequency(1.5f, 100, 200000);
    EXPECT_EQ(buffer().frequency(), 66150);

    v.updatePositional(1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(buffer().pan(), 500);
    buffer().setPan(0);
    v.updatePositional(1.0f, 5.05f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f); // pan moves by 0.005
    EXPECT_EQ(buffer().pan(), 0);
}

TEST_F(Voice, FrequencyFactorClampedToTheDeviceRange) {
    struct Case { float factor; int32_t lowest, highest, expected; };
    // 2 * 44100 = 88200 fits the range; a 48000 ceiling cuts it to 48000; 0.001 * 44100 = 44.1 is
    // raised to the 100 floor; 0.5 gives 22050.
    const Case cases[] = {{2.0f, 100, 200000, 88200}, {2.0f, 100, 48000, 48000}, {0.001f, 100, 200000, 100},
        {0.5f, 100, 200000, 22050}};
    for (const Case& c : cases) {
        openVoice().setFrequency(c.factor, c.lowest, c.highest);
        EXPECT_EQ(buffer().frequency(), c.expected) << c.factor;
    }
}

TEST_F(Voice, InaudibleVoiceIsMutedAndResumes) {
    CAudio& v = openVoice(true);
    // The decoder thread never runs here, so one pass by hand fills the slot before the voice can
    // start.
    decoder->pass();
    ASSERT_TRUE(v.hasData());
    v.setVolume(1.0f);
    ASSERT_TRUE(v.start());
    EXPECT_TRUE(buffer().isPlaying());
    // A level this low mutes the voice on its next tick, and muting stops the buffer.
    v.setVolume(5e-7f);
    v.tick(0.1f);
    EXPECT_TRUE(v.muted());
    EXPECT_FALSE(buffer().isPlaying());
    v.tick(10.0f); // a looping voice stays
    EXPECT_NE(v.slot(), nullptr);
    // A level of 1e-3 is audible again, so the next tick unmutes the voice and the buffer plays
    // once more.
    v.setVolume(1e-3f);
    v.tick(0.1f);
    EXPECT_FALSE(v.muted());
    EXPECT_TRUE(buffer().isPlaying());
}

TEST_F(Voice, MutedOneShotEndsAfterItsLengthAndAFifth) {
    CAudio& v = openVoice(false);
    decoder->pass();
    v.setVolume(0.0f);
    v.start();
    DecoderSlot* slot = v.slot();
    // The sample lasts 1.0 s, so a muted one-shot ends only when its time passes 1.2 s; four ticks
    // of 0.3 s reach 1.2 s but do not pass it.
    for (int i = 0; i < 4; ++i) v.tick(0.3f); // 1.2 s: not past yet
    EXPECT_FALSE(v.isFinished());
    // The total is now 1.25 s, past the limit.
    v.tick(0.05f);
    EXPECT_TRUE(v.isFinished());
    EXPECT_TRUE(slot->releaseRequested);
    // The voice only asks for release; the slot becomes free on the decoder's next pass.
    decoder->pass();
    EXPECT_TRUE(slot->free);
}

TEST_F(Voice, PausedVoiceResumesOnlyIfStarted) {
    CAudio& v = openVoice(true);
    // Pausing works before start, but resuming plays the buffer only if start was called.
    v.setPaused(true);
    EXPECT_TRUE(v.paused());
    v.setPaused(false);
    EXPECT_FALSE(buffer().isPlaying()); // never started
    v.start();
    v.setPaused(true);
    EXPECT_FALSE(buffer().isPlaying());
    v.setPaused(false);
    EXPECT_TRUE(buffer().isPlaying());
}

TEST_F(Voice, StopAndDestructionHandTheSlotBack) {
    CAudio& v = openVoice();
    DecoderSlot* slot = v.slot();
    v.start();
    // Stop silences the buffer and asks for release at once; the slot is freed on the following
    // pass.
    v.stop();
    EXPECT_TRUE(v.isFinished());
    EXPECT_TRUE(slot->releaseRequested);
    EXPECT_EQ(slot->buffer->volume(), platform::kAudioSilence);
    decoder->pass();
    EXPECT_TRUE(slot->free);

    openVoice();
    slot = voice->slot();
    // Destroying an open voice asks for release, just as stop does.
    voice.reset();
    EXPECT_TRUE(slot->releaseRequested);

    // Detached at shutdown: the decoder already freed the slot; nothing is touched.
    openVoice();
    slot = voice->slot();
    // stopAllStreams frees the slot itself. After detach, stop and destruction leave the slot
    // alone, so releaseRequested stays false.
    decoder->stopAllStreams();
    EXPECT_TRUE(slot->free);
    voice->detach();
    voice->stop();
    EXPECT_TRUE(voice->isFinished());
    voice.reset();
    EXPECT_FALSE(slot->releaseRequested);
}

TEST_F(Voice, PositionalVolumeFallsWithDistance) {
    struct Case { float sx, base, a1, a2, a3, applied; };
    const Case cases[] = {
        {1.0f, 1.0f, 1, 0, 0, 0.9995f},            // t raised to 1
        {25.0f, 1.0f, 1, 0, 0, 0.005f},            // t = 10: 1/100 - 0.005
        {5.0f, 1.0f, 0, 0, 0.5f, 1.0f},            // capped at 1
        {5.0f, 0.3f, 0, 0, 0.5f, 0.3f},            // capped at the base
        {25.0f, 1.0f, 0, 1, 0, 0.1f},              // 1/10
    };
    for (const Case& c : cases) {
        // Only x distance varies, with the listener at the origin; a1, a2 and a3 weight the
        // falloff terms.
        openVoice().updatePositional(c.base, c.sx, 0.0f, 0.0f, 0.0f, c.a1, c.a2, c.a3);
        // Values below 0.01 go through the same low-level remap as setVolume, so the expected
        // value is remapped too.
        const float expected = c.applied < 0.01f
            ? (c.applied - kAudibilityThreshold) * 0.01f / (0.01f - kAudibilityThreshold)
            : c.applied;
        EXPECT_NEAR(voice->appliedVolume(), expected, 1e-5f) << c.sx;
    }
}

TEST(SoundPan, SideOfTheScreenClippedAtTheCameraRange) {
    const CameraRect saved = CameraBounds;
    // Only the vertical camera bounds are set; the cases above and below the screen depend on
    // them.
    CameraBounds.minY = -10.0f;
    CameraBounds.maxY = 10.0f;
    struct Case { float sx, sy, pan; };
    const Case cases[] = {
        {0.05f, 80.0f, 0.0f}, {5.0f, 0.0f, 0.5f}, {10.0f, 0.0f, 1.0f}, {30.0f, 3.0f, 1.0f}, {-5.0f, 3.0f, -0.5f},
        {10.0f, -20.0f, 0.5f},  // above the screen: leaves it at x 5
        {10.0f, 40.0f, 0.25f},  // below: leaves it at x 2.5
        {-40.0f, -100.0f, -0.4f},
    };
    for (const Case& c : cases) EXPECT_NEAR(computeSoundPan(c.sx, c.sy, 0.0f, 0.0f), c.pan, 1e-5f) << c.sx << "," << c.sy;
    // CameraBounds is global, so it is restored for the tests that follow.
    CameraBounds = saved;
}

} // namespace
} // namespace voicetest
