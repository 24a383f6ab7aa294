/*
 * Mixes sound in software: each AudioBuffer keeps its samples in a 16-bit ring, and AudioDevice
 * sums every playing buffer into one stereo 16-bit stream at kAudioOutputRate, resampling by
 * linear interpolation and applying volume and pan. open must come first, since createBuffer
 * refuses buffers while the device is closed. Callers fill a buffer by calling lock, writing into
 * the returned staging memory, and then unlock, which copies it into the ring under the mixer's
 * lock. With open(true), SDL's callback pulls frames through mix; with open(false) there is no
 * device and callers call mix themselves, guarded by mixMutex_. The test failure hooks make a
 * chosen step fail and record its name in failedStep_.
 */
#include "platform/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace audiodevice {
namespace {
// One failure mode is shared by all devices; each guarded step checks it before doing any real
// work.
std::atomic<AudioDevice::Failure> failureForTests{AudioDevice::Failure::None};
bool failing(AudioDevice::Failure step) { return failureForTests.load() == step; }
} // namespace
} // namespace audiodevice

// Converts hundredths of a decibel to linear amplitude: -2000 gives 10^-1 = 0.1, and -600 gives
// about 0.5.
float audioGain(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= kAudioSilence) return 0.0f;
    if (hundredthsOfDb >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

AudioBuffer::AudioBuffer(const AudioFormat& format, uint32_t bytes)
    : format_(format), size_(bytes), ring_(bytes / 2, 0) {
    // This stores the rate unclamped; createBuffer clamps it with the device's range right after
    // construction.
    frequency_.store(format.samplesPerSecond);
}

void AudioBuffer::setVolume(int32_t hundredthsOfDb) {
    // Volume never exceeds 0, so gain never rises above 1.
    volume_.store(std::clamp(hundredthsOfDb, kAudioSilence, 0), std::memory_order_relaxed);
}

// Positive pan attenuates the left channel and negative pan the right, as mixBuffer applies it.
void AudioBuffer::setPan(int32_t pan) { pan_.store(std::clamp(pan, -10000, 10000), std::memory_order_relaxed); }

void AudioBuffer::setFrequency(int32_t samplesPerSecond) {
    frequency_.store(std::clamp(samplesPerSecond, minFrequency_, maxFrequency_), std::memory_order_relaxed);
}

// The mixer's position serves as both the play and the write cursor, as a frame-aligned byte
// offset.
void AudioBuffer::getCurrentPosition(uint32_t* play, uint32_t* write) const {
    const uint32_t cursor = playCursor_.load(std::memory_order_acquire);
    if (play) *play = cursor;
    if (write) *write = cursor;
}

void AudioBuffer::setPlayCursorForTests(uint32_t byteOffset) {
    const uint32_t align = static_cast<uint32_t>(format_.blockAlign());
    // Wraps and rounds down to a whole frame: with size 4096 and blockAlign 4, offset 4103 becomes
    // 7, then 4.
    const uint32_t cursor = (byteOffset % size_) / align * align;
    playCursor_.store(cursor, std::memory_order_release);
    readFrame_ = cursor / align; // tests step the cursor while no mixer runs
}

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() { close(); }

void AudioDevice::setFailureForTests(Failure failure) { audiodevice::failureForTests.store(failure); }

int32_t AudioDevice::open(bool output) {
    // Closing first means a reopen drops the old device and every buffer.
    close();
    failedStep_ = "";
    if (audiodevice::failing(Failure::Open)) {
        failedStep_ = "DirectSoundCreate8";
        return -1;
    }
    if (audiodevice::failing(Failure::Format)) {
        failedStep_ = "SetFormat";
        return -1;
    }
    // Sized for the largest chunk, so mix's assign does not allocate inside the callback.
    accumulator_.assign(2 * kAudioMaxPeriodFrames, 0.0f);
    if (output) {
        if (const int result = SDL_InitSubSystem(SDL_INIT_AUDIO); result < 0) {
            failedStep_ = "DirectSoundCreate8";
            return result;
        }
        SDL_AudioSpec want{};
        want.freq = kAudioOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kAudioMaxPeriodFrames;
        want.callback = &AudioDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            failedStep_ = "DirectSoundCreate8";
            return -1;
        }
        // mix writes exactly this layout, so any other obtained spec fails as the format step.
        if (have.freq != want.freq || have.format != want.format || have.channels != want.channels) {
            SDL_CloseAudioDevice(id);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            failedStep_ = "SetFormat";
            return -1;
        }
        deviceId_ = id;
    }
    open_ = true;
    // Unpausing starts the callback, only once open_ is set.
    if (deviceId_ != 0) SDL_PauseAudioDevice(deviceId_, 0);
    return 0;
}

void AudioDevice::close() {
    if (deviceId_ != 0) {
        SDL_CloseAudioDevice(deviceId_); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceId_ = 0;
    }
    std::lock_guard<std::mutex> lock(mixMutex_);
    buffers_.clear();
    open_ = false;
}

void AudioDevice::setFrequencyRangeForTests(int32_t lowest, int32_t highest) {
    minFrequency_ = lowest;
    maxFrequency_ = highest;
}

// With a device, SDL's lock keeps the callback out; without one, the mutex that mix takes does.
void AudioDevice::lockMixer() {
    if (deviceId_ != 0) SDL_LockAudioDevice(deviceId_);
    else mixMutex_.lock();
}

void AudioDevice::unlockMixer() {
    if (deviceId_ != 0) SDL_UnlockAudioDevice(deviceId_);
    else mixMutex_.unlock();
}

AudioBuffer* AudioDevice::createBuffer(const AudioFormat& format, uint32_t bytes) {
    if (!open_ || audiodevice::failing(Failure::Buffer)) return nullptr;
    // Accepts 1 or 2 channels, a positive rate, whole frames only, and at most 16 MiB.
    if (format.channels < 1 || format.channels > 2 || format.samplesPerSecond <= 0 || bytes == 0 ||
        bytes % static_cast<uint32_t>(format.blockAlign()) != 0 || bytes > (1u << 24))
        return nullptr;
    auto buffer = std::make_unique<AudioBuffer>(format, bytes);
    // The range is copied before setFrequency so the clamp uses this device's limits.
    buffer->minFrequency_ = minFrequency_;
    buffer->maxFrequency_ = maxFrequency_;
    buffer->setFrequency(format.samplesPerSecond);
    AudioBuffer* made = buffer.get();
    lockMixer();
    buffers_.push_back(std::move(buffer));
    unlockMixer();
    return made;
}

void AudioDevice::releaseBuffer(AudioBuffer* buffer) {
    if (!buffer) return;
    buffer->stop();
    std::unique_ptr<AudioBuffer> gone; // freed after the mixer's lock is let go
    lockMixer();
    for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
        if (it->get() == buffer) {
            gone = std::move(*it);
            buffers_.erase(it);
            break;
        }
    }
    unlockMixer();
}

// Reads the list without taking the mixer's lock.
size_t AudioDevice::bufferCount() const { return buffers_.size(); }

uint8_t* AudioDevice::lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes) {
    if (!buffer || audiodevice::failing(Failure::Lock)) return nullptr;
    // Comparing against size - offset after checking offset avoids overflow in offset + bytes.
    if (bytes == 0 || offset > buffer->size_ || bytes > buffer->size_ - offset) return nullptr;
    // The caller writes zeroed staging memory rather than the ring, so nothing is heard until
    // unlock; a second lock before unlock replaces the staging.
    buffer->staging_.assign(bytes, 0);
    buffer->lockedOffset_ = offset;
    buffer->lockedBytes_ = bytes;
    return buffer->staging_.data();
}

void AudioDevice::unlock(AudioBuffer* buffer) {
    if (!buffer || buffer->lockedBytes_ == 0) return;
    lockMixer();
    // Copying under the mixer's lock stops the callback from reading a half-written block;
    // resetting lockedBytes_ to zero makes a repeated unlock do nothing.
    std::memcpy(reinterpret_cast<uint8_t*>(buffer->ring_.data()) + buffer->lockedOffset_, buffer->staging_.data(),
        buffer->lockedBytes_);
    unlockMixer();
    buffer->lockedBytes_ = 0;
}

namespace audiodevice {
namespace {

// Adds one buffer's sound to the stereo float accumulator and moves its read position.
void mixBuffer(AudioBuffer& buffer, std::vector<int16_t>& ring, double& readFrame, int32_t channels,
    int32_t volume, int32_t pan, int32_t frequency, float* acc, int32_t frames) {
    const int32_t ringFrames = static_cast<int32_t>(ring.size()) / channels;
    if (ringFrames <= 0) return;
    // Frames of the buffer advanced per output frame: 0.5 when the output rate is twice the
    // buffer's frequency.
    const double step = static_cast<double>(frequency) / kAudioOutputRate;
    const float gain = audioGain(volume);
    if (gain == 0.0f) { // silent, but the position moves on as it would while heard
        readFrame = std::fmod(readFrame + step * frames, static_cast<double>(ringFrames));
        return;
    }
    // For example, pan 2000 leaves the left channel at gain × 0.1 and the right at full gain.
    const float left = gain * (pan > 0 ? audioGain(-pan) : 1.0f);
    const float right = gain * (pan < 0 ? audioGain(pan) : 1.0f);
    constexpr float kScale = 1.0f / 32768.0f;
    const int16_t* data = ring.data();
    double pos = readFrame;
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t index = static_cast<int32_t>(pos);
        const float frac = static_cast<float>(pos - index);
        // Interpolation wraps to frame 0 at the end, so the ring plays as a loop.
        const int32_t next = index + 1 == ringFrames ? 0 : index + 1;
        if (channels == 1) {
            const float a = data[index], b = data[next];
            const float s = (a + (b - a) * frac) * kScale;
            acc[2 * i] += s * left;
            acc[2 * i + 1] += s * right;
        } else {
            const float al = data[2 * index], bl = data[2 * next];
            const float ar = data[2 * index + 1], br = data[2 * next + 1];
            acc[2 * i] += (al + (bl - al) * frac) * kScale * left;
            acc[2 * i + 1] += (ar + (br - ar) * frac) * kScale * right;
        }
        pos += step;
        while (pos >= ringFrames) pos -= ringFrames;
    }
    readFrame = pos;
    (void)buffer;
}

} // namespace
} // namespace audiodevice

void AudioDevice::mix(int16_t* out, int32_t frames) {
    // With no SDL device the caller drives mixing, so the mutex must keep out lock, unlock and
    // buffer changes.
    const bool pulled = deviceId_ == 0;
    if (pulled) mixMutex_.lock(); // SDL's callback already runs under the device's lock
    int32_t done = 0;
    while (done < frames) {
        // Chunks never exceed kAudioMaxPeriodFrames, the size open reserved for the accumulator.
        const int32_t chunk = std::min(frames - done, kAudioMaxPeriodFrames);
        accumulator_.assign(2 * static_cast<size_t>(chunk), 0.0f);
        for (const auto& owned : buffers_) {
            AudioBuffer& buffer = *owned;
            if (!buffer.playing_.load(std::memory_order_acquire)) continue;
            audiodevice::mixBuffer(buffer, buffer.ring_, buffer.readFrame_, buffer.format_.channels,
                buffer.volume_.load(std::memory_order_relaxed), buffer.pan_.load(std::memory_order_relaxed),
                buffer.frequency_.load(std::memory_order_relaxed), accumulator_.data(), chunk);
            // The cursor is the truncated read frame times blockAlign, so it always falls on a
            // frame boundary.
            buffer.playCursor_.store(static_cast<uint32_t>(buffer.readFrame_) *
                    static_cast<uint32_t>(buffer.format_.blockAlign()),
                std::memory_order_release);
        }
        // The sum of several buffers can pass full scale, so it is clamped to the 16-bit range.
        for (int32_t i = 0; i < 2 * chunk; ++i)
            out[2 * done + i] = static_cast<int16_t>(std::clamp(accumulator_[i] * 32768.0f, -32768.0f, 32767.0f));
        done += chunk;
    }
    if (pulled) mixMutex_.unlock();
}

std::vector<int16_t> AudioDevice::mix(int32_t frames) {
    // Negative frame counts yield an empty result.
    std::vector<int16_t> out(2 * static_cast<size_t>(std::max(frames, 0)));
    mix(out.data(), frames);
    return out;
}

void AudioDevice::callback(void* self, uint8_t* stream, int length) {
    // Each stereo 16-bit frame is 4 bytes, so length / 4 is the number of frames to mix.
    static_cast<AudioDevice*>(self)->mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

} // namespace platform
