// The mixer, pulled by hand: sine fixtures written through lock/unlock, played, and the
// output measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/AudioDevice.h"

using platform::AudioBuffer;
using platform::AudioDevice;
using platform::AudioFormat;

namespace audiodevicetest {
namespace {

// The ring's size in bytes. It holds 24576 stereo 16-bit frames of four bytes each, or 49152 mono
// frames, and 65536 + 32768 ends exactly at it.
constexpr uint32_t kRing = 98304;
constexpr double kPi = 3.14159265358979323846;

// Fills the whole ring with a sine of `hz` at the buffer's rate (both channels alike).
void writeSine(AudioDevice& device, AudioBuffer* buffer, double hz, double amplitude) {
    const AudioFormat format = buffer->format();
    uint8_t* bytes = device.lock(buffer, 0, buffer->size());
    ASSERT_NE(bytes, nullptr);
    // The frame count is the locked size divided by blockAlign. Two bytes go to each channel, so
    // this fixture assumes 16-bit samples.
    const uint32_t frames = buffer->size() / format.blockAlign();
    for (uint32_t f = 0; f < frames; ++f) {
        // At 44100 Hz a 441 Hz sine repeats every 100 frames. std::lround keeps each sample within
        // half a unit of the exact sine, which the 1.5 tolerances below allow for.
        const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * f / format.samplesPerSecond)));
        for (int c = 0; c < format.channels; ++c) std::memcpy(bytes + (f * format.channels + c) * 2, &v, 2);
    }
    device.unlock(buffer);
}

// Returns the largest absolute sample on one channel. The stride of 2 treats the mix output as
// interleaved stereo.
double peak(const std::vector<int16_t>& out, int channel) {
    double best = 0;
    for (size_t i = channel; i < out.size(); i += 2) best = std::max(best, std::abs(static_cast<double>(out[i])));
    return best;
}

// Counts the frames where a channel goes from negative to zero or above. Over one second of output
// this is the pitch in Hz, give or take one.
int risingZeroCrossings(const std::vector<int16_t>& out, int channel) {
    int n = 0;
    for (size_t i = channel + 2; i < out.size(); i += 2) n += out[i - 2] < 0 && out[i] >= 0;
    return n;
}

struct PulledDevice : ::testing::Test {
    AudioDevice device;
    // Opening with false leaves each test to drive the mixer itself through mix().
    void SetUp() override { ASSERT_EQ(device.open(false), 0); }
    // The failure switch is static and shared by every AudioDevice, so it is reset here before it
    // can reach the next test.
    void TearDown() override { AudioDevice::setFailureForTests(AudioDevice::Failure::None); }
    AudioBuffer* sine(int channels, int rate, double hz = 441.0, double amplitude = 16000.0) {
        AudioBuffer* buffer = device.createBuffer(AudioFormat{channels, rate}, kRing);
        // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void. On a null buffer, writing is skipped and null is returned.
        EXPECT_NE(buffer, nullptr);
        if (buffer) writeSine(device, buffer, hz, amplitude);
        return buffer;
    }
};

TEST_F(PulledDevice, GainFollowsHundredthsOfDecibel) {
    struct Case { int32_t volume; double gain; };
    // Volume is in hundredths of a decibel. For example, -600 is -6 dB, a gain of 10^(-6/20) ≈
    // 0.501, and -2000 gives 0.1. -10000 and below are silent, and a positive volume stays at
    // unity gain.
    const Case cases[] = {{0, 1.0}, {-600, std::pow(10.0, -0.3)}, {-2000, 0.1}, {-4000, 0.01}, {-10000, 0.0},
        {-20000, 0.0}, {700, 1.0}};
    AudioBuffer* buffer = sine(2, 44100);
    buffer->play();
    for (const Case& c : cases) {
        buffer->setVolume(c.volume);
        const auto out = device.mix(4410);
        // The tolerance is 1% of the expected peak plus 1.5 for sample rounding. At -600 the peak
        // must lie within 8019 ± 81.7.
        EXPECT_NEAR(peak(out, 0), 16000.0 * c.gain, 16000.0 * c.gain * 0.01 + 1.5) << c.volume;
        EXPECT_NEAR(peak(out, 1), 16000.0 * c.gain, 16000.0 * c.gain * 0.01 + 1.5) << c.volume;
    }
    buffer->setVolume(-10000);
    // Here the output must be exact zeros, not just small values.
    for (int16_t s : device.mix(1000)) ASSERT_EQ(s, 0); // exact silence
}

TEST_F(PulledDevice, PanAttenuatesTheOtherSideAndMonoFeedsBoth) {
    struct Case { int32_t pan; double left, right; };
    // Pan attenuates only the opposite side, on the same decibel scale. At +2000 the left drops to
    // 0.1 while the right stays full, and ±10000 or beyond mutes the other side.
    const Case cases[] = {{0, 1, 1}, {2000, 0.1, 1}, {-2000, 1, 0.1}, {10000, 0, 1}, {-10000, 1, 0}, {-30000, 1, 0}};
    for (int channels : {1, 2}) {
        AudioBuffer* buffer = sine(channels, 44100);
        buffer->play();
        for (const Case& c : cases) {
            buffer->setPan(c.pan);
            const auto out = device.mix(4410);
            EXPECT_NEAR(peak(out, 0), 16000.0 * c.left, 16000.0 * c.left * 0.01 + 1.5) << channels << " " << c.pan;
            EXPECT_NEAR(peak(out, 1), 16000.0 * c.right, 16000.0 * c.right * 0.01 + 1.5) << channels << " " << c.pan;
        }
        // Releasing the buffer keeps it from adding to the next round's output.
        device.releaseBuffer(buffer);
    }
}

TEST_F(PulledDevice, VoiceAtItsOwnRateKeepsItsPitch) {
    // 441 Hz written at 22050 Hz is still 441 Hz in the 44100 Hz output.
    AudioBuffer* buffer = sine(1, 22050);
    EXPECT_EQ(buffer->frequency(), 22050);
    buffer->play();
    // 44100 output frames are one second at the output rate, so the rising crossings count the
    // pitch directly.
    const auto out = device.mix(44100);
    EXPECT_NEAR(risingZeroCrossings(out, 0), 441, 3);
    EXPECT_NEAR(peak(out, 1), 16000.0, 200.0);
    // The cursor is a byte offset. 22050 mono frames × 2 bytes = 44100, which is under 98304, so
    // the modulo changes nothing.
    uint32_t play = 0;
    buffer->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, (22050u * 2u) % kRing); // half a frame per output frame, two bytes each

    // Twice the frequency: an octave up.
    buffer->setFrequency(44100);
    EXPECT_NEAR(risingZeroCrossings(device.mix(44100), 0), 882, 4);
}

TEST_F(PulledDevice, FrequencyClampedToTheDeviceRange) {
    AudioBuffer* defaults = device.createBuffer(AudioFormat{2, 44100}, kRing);
    defaults->setFrequency(1000000);
    // With no range set, the frequency is clamped to 100 through 200000 Hz.
    EXPECT_EQ(defaults->frequency(), 200000);
    defaults->setFrequency(5);
    EXPECT_EQ(defaults->frequency(), 100);
    // The narrowed range is only checked on a buffer created after this call.
    device.setFrequencyRangeForTests(1000, 50000);
    AudioBuffer* narrow = device.createBuffer(AudioFormat{2, 44100}, kRing);
    narrow->setFrequency(88200);
    EXPECT_EQ(narrow->frequency(), 50000);
    narrow->setFrequency(500);
    EXPECT_EQ(narrow->frequency(), 1000);
}

TEST_F(PulledDevice, StoppedVoiceResumesWhereItStopped) {
    AudioBuffer* buffer = sine(2, 44100);
    // Starting at 1 shows that getCurrentPosition really wrote the 0 read back.
    uint32_t play = 1;
    buffer->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    device.mix(1000); // not playing: the cursor stays
    buffer->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);

    buffer->play();
    const auto first = device.mix(1000);
    buffer->stop();
    buffer->getCurrentPosition(&play, nullptr);
    // 1000 stereo frames × 4 bytes puts the cursor at byte 4000.
    EXPECT_EQ(play, 4000u);
    // A stopped buffer contributes exact zeros and keeps its cursor.
    for (int16_t s : device.mix(500)) ASSERT_EQ(s, 0);
    buffer->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4000u);

    buffer->play();
    const auto resumed = device.mix(1000);
    // The same sine, continued: frame 1000 of the ring comes first.
    const double expected = 16000.0 * std::sin(2 * kPi * 441.0 * 1000 / 44100);
    // Frame 1000 is ten whole 100-frame periods in, so the expected sample is about 0.
    EXPECT_NEAR(resumed[0], expected, 1.5);
    buffer->getCurrentPosition(&play, nullptr);
    // Another 1000 frames adds 4000 bytes, giving 8000.
    EXPECT_EQ(play, 8000u);
}

TEST_F(PulledDevice, PlayCursorWrapsAroundTheRing) {
    AudioBuffer* buffer = sine(2, 44100);
    buffer->play();
    device.mix(30000); // the ring holds 24576 stereo frames
    uint32_t play = 0, write = 0;
    buffer->getCurrentPosition(&play, &write);
    // 30000 frames × 4 = 120000 bytes. After one wrap past 98304 that leaves 21696, the same as
    // (30000 − 24576) × 4.
    EXPECT_EQ(play, (30000u - 24576u) * 4u);
    EXPECT_EQ(write, play);
}

TEST_F(PulledDevice, LockRefusesBlocksOutsideTheRing) {
    AudioBuffer* buffer = device.createBuffer(AudioFormat{2, 44100}, kRing);
    // 65536 + 32769 runs one byte past the end of the ring. An offset past the end and a zero
    // length are refused too, while reaching the end exactly is accepted.
    EXPECT_EQ(device.lock(buffer, 65536, 32768 + 1), nullptr);
    EXPECT_EQ(device.lock(buffer, kRing + 4, 4), nullptr);
    EXPECT_EQ(device.lock(buffer, 0, 0), nullptr);
    EXPECT_NE(device.lock(buffer, 65536, 32768), nullptr);
    device.unlock(buffer);
    EXPECT_EQ(device.createBuffer(AudioFormat{3, 44100}, kRing), nullptr);
    // 98302 is not a multiple of the four-byte stereo frame. Like three channels or a zero rate,
    // it is refused at creation.
    EXPECT_EQ(device.createBuffer(AudioFormat{2, 44100}, 98302), nullptr);
    EXPECT_EQ(device.createBuffer(AudioFormat{2, 0}, kRing), nullptr);
}

TEST_F(PulledDevice, TestHookFailsEachStep) {
    AudioBuffer* buffer = device.createBuffer(AudioFormat{2, 44100}, kRing);
    AudioDevice::setFailureForTests(AudioDevice::Failure::Lock);
    EXPECT_EQ(device.lock(buffer, 0, 32768), nullptr);
    AudioDevice::setFailureForTests(AudioDevice::Failure::Buffer);
    EXPECT_EQ(device.createBuffer(AudioFormat{2, 44100}, kRing), nullptr);

    // The fixture's device is already open, so open failures are checked on a second device.
    AudioDevice other;
    AudioDevice::setFailureForTests(AudioDevice::Failure::Open);
    EXPECT_NE(other.open(false), 0);
    EXPECT_STREQ(other.failedStep(), "DirectSoundCreate8");
    EXPECT_FALSE(other.isOpen());
    AudioDevice::setFailureForTests(AudioDevice::Failure::Format);
    EXPECT_NE(other.open(true), 0);
    EXPECT_STREQ(other.failedStep(), "SetFormat");
    // A device whose open failed hands out no buffers.
    EXPECT_EQ(other.createBuffer(AudioFormat{2, 44100}, kRing), nullptr);
}

TEST(AudioDeviceOutput, DummyDriverPlaysThroughTheCallback) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioDevice device;
    ASSERT_EQ(device.open(true), 0);
    AudioBuffer* buffer = device.createBuffer(AudioFormat{2, 44100}, kRing);
    ASSERT_NE(buffer, nullptr);
    buffer->play();
    uint32_t play = 0;
    // Polls up to 400 × 5 ms, two seconds in all, for the callback to move the cursor off 0.
    for (int i = 0; i < 400 && play == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        buffer->getCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
    device.releaseBuffer(buffer);
    EXPECT_EQ(device.bufferCount(), 0u);
    device.close();
}

} // namespace
} // namespace audiodevicetest
