#pragma once
// The sound output: one device at 44100 Hz stereo, 16-bit, and our own mixer over a set
// of secondary buffers (`AudioBuffer`), the model the sound engine is written against.
//
// A buffer is a ring of 16-bit PCM in the voice's own format (mono or stereo, its own
// rate). Played, it loops over the ring; stopped, it keeps its position. Volume is in
// hundredths of a decibel (gain 10^(v/2000), -10000 exact silence, positive values count
// as 0 dB), pan in the same unit on the far side (+-10000), frequency in source frames
// per second, clamped to the device's minimum and maximum. The mixer reads the ring at
// frequency / 44100 source frames per output frame with linear interpolation.
//
// Threads: the mixer runs on SDL's audio thread (or on the caller's thread through
// `mix`, which tests use with a device opened without output). Play, stop, volume, pan,
// frequency and the play position are atomics: any thread may use them without a lock.
// Buffers are added and removed, and locked blocks copied into the ring, under the
// mixer's lock (SDL_LockAudioDevice, or the device's own mutex without output), so the
// mixer never sees a half-made buffer nor a half-written block. The mixer never takes
// the sound engine's audio mutex.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The PCM layout of a buffer: 16-bit signed samples, 1 or 2 channels.
struct AudioFormat {
    int32_t channels = 2;
    int32_t samplesPerSecond = 44100;
    int32_t blockAlign() const { return channels * 2; }
};

constexpr int32_t kAudioOutputRate = 44100;
constexpr int32_t kAudioMaxPeriodFrames = 1024;
constexpr int32_t kAudioSilence = -10000;

class AudioBuffer {
public:
    AudioBuffer(const AudioFormat& format, uint32_t bytes);

    const AudioFormat& format() const { return format_; }
    uint32_t size() const { return size_; }

    // Starts looping over the ring from where it stands.
    void play() { playing_.store(true, std::memory_order_release); }
    // Stops; the play position stays where it is.
    void stop() { playing_.store(false, std::memory_order_release); }
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }

    void setVolume(int32_t hundredthsOfDb);
    int32_t volume() const { return volume_.load(std::memory_order_relaxed); }
    void setPan(int32_t pan);
    int32_t pan() const { return pan_.load(std::memory_order_relaxed); }
    // Clamped by the owning device's frequency range.
    void setFrequency(int32_t samplesPerSecond);
    int32_t frequency() const { return frequency_.load(std::memory_order_relaxed); }

    // Byte offsets into the ring: the play position (whole frames) and the position from
    // which writing is safe; the two are equal, since written blocks reach the ring under
    // the mixer's lock.
    void getCurrentPosition(uint32_t* play, uint32_t* write) const;

    // Test hook: moves the play position to a byte offset (rounded down to a frame).
    void setPlayCursorForTests(uint32_t byteOffset);

private:
    friend class AudioDevice;
    AudioFormat format_;
    uint32_t size_ = 0;
    int32_t minFrequency_ = 100;
    int32_t maxFrequency_ = 200000;
    std::atomic<bool> playing_{false};
    std::atomic<int32_t> volume_{0};
    std::atomic<int32_t> pan_{0};
    std::atomic<int32_t> frequency_{44100};
    std::atomic<uint32_t> playCursor_{0};
    // Mixer side, under the mixer's lock: the samples and the fractional read position.
    std::vector<int16_t> ring_;
    double readFrame_ = 0.0;
    // The block handed out by lock(), copied into the ring by unlock().
    std::vector<uint8_t> staging_;
    uint32_t lockedOffset_ = 0;
    uint32_t lockedBytes_ = 0;
};

class AudioDevice {
public:
    // Which step a test wants to fail.
    enum class Failure { None, Open, Format, Buffer, Lock };

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the output: with `output` false no SDL device is opened and the mixer runs
    // only through `mix` (tests). 0 on success; otherwise the failed step is told by
    // `failedStep` ("DirectSoundCreate8" for the device, "SetFormat" for the output
    // format) and the result is the code to log.
    int32_t open(bool output);
    const char* failedStep() const { return failedStep_; }
    void close();
    bool isOpen() const { return open_; }

    // The lowest and highest buffer frequency (100 and 200000 unless a test set them).
    int32_t minFrequency() const { return minFrequency_; }
    int32_t maxFrequency() const { return maxFrequency_; }
    void setFrequencyRangeForTests(int32_t lowest, int32_t highest);

    // A new silent, stopped buffer at the format's own rate; null when refused (a format
    // that is not 16-bit mono or stereo, a size that is not whole frames, the test hook).
    AudioBuffer* createBuffer(const AudioFormat& format, uint32_t bytes);
    // Stops and frees a buffer of this device; null is ignored.
    void releaseBuffer(AudioBuffer* buffer);
    size_t bufferCount() const;

    // Hands out `bytes` at `offset` of the ring for writing (must lie inside the ring);
    // null when refused. The bytes reach the ring at unlock.
    uint8_t* lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes);
    void unlock(AudioBuffer* buffer);

    // Mixes `frames` output frames (interleaved stereo) of every playing buffer.
    void mix(int16_t* out, int32_t frames);
    std::vector<int16_t> mix(int32_t frames);

    // Test hook: makes one step fail from now on (None restores success).
    static void setFailureForTests(Failure failure);

private:
    void lockMixer();
    void unlockMixer();
    static void callback(void* self, uint8_t* stream, int length);

    bool open_ = false;
    uint32_t deviceId_ = 0;
    const char* failedStep_ = "";
    int32_t minFrequency_ = 100;
    int32_t maxFrequency_ = 200000;
    std::mutex mixMutex_;
    std::vector<std::unique_ptr<AudioBuffer>> buffers_;
    std::vector<float> accumulator_;
};

// Gain of a level in hundredths of a decibel: 10^(v/2000), 0 at -10000 and below, 1 at 0
// and above.
float audioGain(int32_t hundredthsOfDb);

} // namespace platform
