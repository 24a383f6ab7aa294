/*
 * Builds an OggDecoderThread on a real AudioDevice opened without output and never starts its
 * thread. Tests drive decoding by calling its passes themselves. memorySample makes a SoundSample
 * from an in-memory sine Ogg and fills in its PCM format and length from the stream, as a voice or
 * slot opener needs them. TearDown stops every stream before the decoder is destroyed.
 */
#pragma once
// A decoder on a device opened without output, its thread not started: tests step its
// passes and the buffers' play cursors by hand. Samples are made in memory from sines.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <memory>
#include <vector>

#include "platform/AudioDevice.h"
#include "sound/OggDecoderThread.h"
#include "sound/SoundFixture.h"
#include "sound/SoundSample.h"

namespace soundtest {

// The sample keeps its opened stream in streams, where openVoice and open find it.
inline std::unique_ptr<SoundSample> memorySample(double seconds, int channels = 1, int rate = 44100) {
    auto sample = std::make_unique<SoundSample>();
    sample->data = sineOgg(seconds, channels, rate);
    sample->inMemory = true;
    auto stream = SoundStream::openFromMemory(*sample);
    EXPECT_NE(stream, nullptr);
    // A sample whose stream failed to open is returned without a format or length; the test has
    // already been marked failed.
    if (!stream) return sample;
    const vorbis_info* info = ov_info(stream->vorbisFile.get(), -1);
    sample->format.channels = static_cast<uint16_t>(info->channels);
    sample->format.samplesPerSecond = static_cast<uint32_t>(info->rate);
    // 16-bit samples take two bytes per channel, so mono gives a block of 2 and 88200 bytes per
    // second at 44100 Hz.
    sample->format.blockAlign = static_cast<uint16_t>(info->channels * 2);
    sample->format.avgBytesPerSecond = sample->format.samplesPerSecond * sample->format.blockAlign;
    // Length in seconds for the whole stream, which a muted one-shot uses to decide when it has
    // ended.
    sample->length = static_cast<float>(ov_time_total(stream->vorbisFile.get(), -1));
    sample->streams.push_back(std::move(stream));
    return sample;
}

class DecoderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(device.open(false), 0);
        decoder = std::make_unique<OggDecoderThread>(&device);
    }
    void TearDown() override {
        // Clears any failure a test injected, since the setting outlives the fixture.
        platform::AudioDevice::setFailureForTests(platform::AudioDevice::Failure::None);
        // Streams are stopped before the decoder is destroyed, so their slots are freed first.
        if (decoder) decoder->stopAllStreams();
        decoder.reset();
    }
    DecoderSlot* open(SoundSample& sample, bool loop) {
        SoundStream* stream = sample.acquireStream();
        if (!stream) return nullptr;
        // Rewinds the stream to its start, since an earlier test may have read from the shared
        // stream.
        ov_pcm_seek_page(stream->vorbisFile.get(), 0);
        return decoder->openStream(stream->vorbisFile.get(), loop, "test.ogg", sample.format);
    }

    platform::AudioDevice device;
    std::unique_ptr<OggDecoderThread> decoder;
};

} // namespace soundtest
