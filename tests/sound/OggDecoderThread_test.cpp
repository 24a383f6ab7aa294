// The decoder's passes, stepped by hand with the play cursor moved by the test hook.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sound/DecoderFixture.h"
#include "support/Waits.h"

namespace decodertest {
namespace {

using platform::AudioDevice;

class Decoder : public soundtest::DecoderFixture {};

TEST_F(Decoder, FirstThreePassesFillTheRing) {
    auto sample = soundtest::memorySample(1.0, 2); // 176400 bytes of sound: more than the ring
    DecoderSlot* slot = open(*sample, false);
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(slot->free);
    const uint32_t expected[] = {32768, 65536, 98304, 98304};
    for (uint32_t written : expected) {
        decoder->pass();
        EXPECT_EQ(slot->bytesWritten, written);
        EXPECT_FALSE(slot->endOfData);
    }
    EXPECT_EQ(slot->writeOffset, 0u);
    EXPECT_GT(slot->lastDecodeTime.load(), 0u);
    EXPECT_EQ(decoder->countRecentStreams(), 1);
    // The ring holds the sine: played, it is heard.
    slot->buffer->play();
    const auto out = device.mix(2000);
    int16_t loudest = 0;
    for (int16_t s : out) loudest = std::max<int16_t>(loudest, s);
    EXPECT_GT(loudest, 8000);

    // The cursor leaves the first block behind: one more block is decoded.
    slot->buffer->stop();
    slot->buffer->setPlayCursorForTests(40000);
    decoder->pass();
    EXPECT_EQ(slot->bytesWritten, 131072u);
    EXPECT_EQ(slot->writeOffset, 32768u);
}

TEST_F(Decoder, ShortOneShotEndsWithSilenceAndFinishesAtItsEnd) {
    auto sample = soundtest::memorySample(0.05); // 4410 mono frames: 8820 bytes
    DecoderSlot* slot = open(*sample, false);
    decoder->pass();
    EXPECT_TRUE(slot->endOfData);
    EXPECT_EQ(slot->endOffset, 32768u);
    EXPECT_EQ(slot->bytesWritten, 32768u);
    slot->buffer->play();
    const auto out = device.mix(16384);
    int16_t before = 0, after = 0;
    for (size_t f = 0; f < 16384; ++f) {
        int16_t& side = f < 4400 ? before : after;
        if (f < 4400 || f > 4420) side = std::max<int16_t>(side, out[2 * f]);
    }
    EXPECT_GT(before, 8000);
    EXPECT_EQ(after, 0);
    slot->buffer->stop();

    struct Step { uint32_t cursor; bool finished; };
    const Step steps[] = {{20000, false}, {32766, false}, {32768, true}};
    for (const Step& step : steps) {
        slot->buffer->setPlayCursorForTests(step.cursor);
        decoder->pass();
        EXPECT_EQ(slot->finished, step.finished) << step.cursor;
    }
}

TEST_F(Decoder, EndAtTheRingStartIsFoundWhenTheCursorWraps) {
    auto sample = soundtest::memorySample(0.9); // runs out in the third block
    DecoderSlot* slot = open(*sample, false);
    for (int i = 0; i < 3; ++i) decoder->pass();
    EXPECT_TRUE(slot->endOfData);
    EXPECT_EQ(slot->endOffset, 0u);
    struct Step { uint32_t cursor; bool finished; };
    const Step steps[] = {{50000, false}, {90000, false}, {10000, true}};
    for (const Step& step : steps) {
        slot->buffer->setPlayCursorForTests(step.cursor);
        decoder->pass();
        EXPECT_EQ(slot->finished, step.finished) << step.cursor;
    }
}

TEST_F(Decoder, LoopingStreamRestartsOncePerBlockAndCounts) {
    auto sample = soundtest::memorySample(0.05);
    DecoderSlot* slot = open(*sample, true);
    decoder->pass();
    EXPECT_EQ(slot->loopsDone, 1);
    decoder->pass();
    EXPECT_EQ(slot->loopsDone, 2);
    EXPECT_FALSE(slot->endOfData);
    EXPECT_FALSE(slot->finished);
}

TEST_F(Decoder, FailedLockEndsTheData) {
    auto sample = soundtest::memorySample(1.0);
    DecoderSlot* slot = open(*sample, false);
    AudioDevice::setFailureForTests(AudioDevice::Failure::Lock);
    decoder->pass();
    EXPECT_TRUE(slot->endOfData);
    EXPECT_EQ(slot->bytesWritten, 0u);
    EXPECT_EQ(slot->endOffset, 0u);
}

TEST_F(Decoder, FailedBufferEndsTheSlotSearch) {
    auto sample = soundtest::memorySample(0.2);
    ASSERT_NE(open(*sample, false), nullptr);
    AudioDevice::setFailureForTests(AudioDevice::Failure::Buffer);
    EXPECT_EQ(open(*sample, false), nullptr);
    EXPECT_TRUE(decoder->slot(1).free); // later slots stay free
    AudioDevice::setFailureForTests(AudioDevice::Failure::None);
    EXPECT_EQ(open(*sample, false), &decoder->slot(1));
}

TEST_F(Decoder, ReleaseFlagFreesTheSlotAndTheHundredAndFirstGetsNone) {
    auto sample = soundtest::memorySample(0.2);
    std::vector<DecoderSlot*> slots;
    for (int i = 0; i < kDecoderSlotCount; ++i) {
        DecoderSlot* slot = decoder->openStream(sample->streams[0]->vorbisFile.get(), false, "x.ogg", sample->format);
        ASSERT_NE(slot, nullptr) << i;
        slots.push_back(slot);
    }
    EXPECT_EQ(decoder->openStream(sample->streams[0]->vorbisFile.get(), false, "x.ogg", sample->format), nullptr);
    EXPECT_EQ(device.bufferCount(), 100u);
    slots[42]->releaseRequested = true;
    decoder->pass();
    EXPECT_TRUE(slots[42]->free);
    EXPECT_EQ(slots[42]->buffer, nullptr);
    EXPECT_EQ(device.bufferCount(), 99u);
    EXPECT_EQ(decoder->openStream(sample->streams[0]->vorbisFile.get(), false, "x.ogg", sample->format), slots[42]);
    decoder->stopAllStreams();
    EXPECT_EQ(device.bufferCount(), 0u);
    for (DecoderSlot* slot : slots) EXPECT_TRUE(slot->free);
}

// The running thread against the mixer. Each mixing step waits for two of the thread's passes
// (one whole pass after the step), as a real device's period gives the thread time: mixing in a
// loop of its own on a busy machine could otherwise carry a voice once round its ring between
// two passes, which no device does. The waits count the thread's passes, not time (a hung
// thread is ended by the test runner's time limit); the mixing is bounded by its steps.
TEST_F(Decoder, ThreadFillsVoicesWhileTheMixerPlaysThem) {
    std::vector<std::unique_ptr<SoundSample>> samples;
    std::vector<DecoderSlot*> slots;
    decoder->start();
    for (int i = 0; i < 8; ++i) {
        samples.push_back(soundtest::memorySample(0.3, 1 + i % 2, i % 3 == 0 ? 22050 : 44100));
        DecoderSlot* slot = open(*samples.back(), i % 2 == 0);
        ASSERT_NE(slot, nullptr);
        slots.push_back(slot);
    }
    const auto twoPasses = [&] {
        const uint32_t from = decoder->passCount();
        testsupport::waitFor("two passes of the decoder thread", [&] { return decoder->passCount() - from >= 2; });
    };
    twoPasses(); // every slot's first block is written in the thread's first pass
    for (DecoderSlot* slot : slots) {
        ASSERT_GT(slot->bytesWritten.load(), 0u);
        slot->buffer->play();
        slot->buffer->setVolume(-600);
    }
    // 0.3 s of sound is played within 4 steps of 0.09 s; the end of its last block comes round
    // within one more turn of the ring (24 steps for the slowest voice, 22050 Hz mono).
    bool oneShotsFinished = false;
    for (int step = 0; step < 40 && !oneShotsFinished; ++step) {
        device.mix(4096); // 0.09 s of sound a step, the decoder refilling behind
        twoPasses();
        oneShotsFinished = true;
        for (size_t i = 1; i < slots.size(); i += 2) oneShotsFinished = oneShotsFinished && slots[i]->finished.load();
    }
    EXPECT_TRUE(oneShotsFinished);
    for (size_t i = 0; i < slots.size(); i += 2) EXPECT_FALSE(slots[i]->finished.load()); // loops go on
    slots[0]->releaseRequested = true;
    twoPasses();
    EXPECT_TRUE(slots[0]->free.load());
    decoder->stopAllStreams();
    decoder->join();
    EXPECT_EQ(device.bufferCount(), 0u);
}

} // namespace
} // namespace decodertest
