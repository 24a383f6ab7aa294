#pragma once
// The decoder thread: all Ogg Vorbis decoding happens here. It owns 100 slots; a slot in
// use holds one voice's ring buffer (three 32768-byte blocks) and the decoder state of the
// voice's stream. While a slot is in use the thread walks the slots every
// `kDecoderPeriodMs` (and at once when a stream opens) and refills each block the play
// position has left behind, with decoded sound while the stream has data and with silence
// after its end; it marks a one-shot slot finished when the play position crosses the end
// of the data, and it frees the slots the main thread hands back. With every slot free it
// sleeps until a stream opens or the streams stop.
//
// Locking: `audioMutex` guards the slot records, the slot buffers' lifetime and the
// streams' decoder states while a slot reads them. The thread holds it for one slot at a
// time; the main thread takes it to open a slot, to stop every stream, and while the
// engine frees all its sounds. The main thread hands a slot back only by setting its
// release flag. `free`, `finished`, `releaseRequested`, `bytesWritten` and
// `lastDecodeTime` are atomics because the voices and the debug count read them without
// the mutex.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/Thread.h"
#include "platform/AudioDevice.h"
#include "sound/SoundSample.h"

// The one audio mutex shared by the main thread and the decoder; it lives for the whole run.
extern std::mutex audioMutex;

constexpr uint32_t kDecoderBlockBytes = 32768;
constexpr uint32_t kDecoderRingBytes = 3 * kDecoderBlockBytes;
constexpr int kDecoderSlotCount = 100;
// A block lasts at least 170 ms (48 kHz stereo, 16 bits) and the ring holds three, so a
// pass every 10 ms refills a block long before the play position reaches it.
constexpr int kDecoderPeriodMs = 10;

struct DecoderSlot {
    std::atomic<bool> free{true};
    std::atomic<bool> releaseRequested{false};
    std::atomic<bool> finished{false};
    OggVorbis_File* vorbisFile = nullptr;
    bool loop = false;
    bool endOfData = false;
    std::string fileName;
    int32_t loopsDone = 0;
    std::atomic<uint32_t> lastDecodeTime{0};
    platform::AudioBuffer* buffer = nullptr;
    uint32_t playCursor = 0;
    uint32_t previousPlayCursor = 0;
    std::atomic<uint32_t> bytesWritten{0};
    uint32_t writeOffset = 0;
    uint32_t endOffset = 0;
};

class OggDecoderThread : public openutils::Thread {
public:
    explicit OggDecoderThread(platform::AudioDevice* device);
    ~OggDecoderThread() override;

    // Main thread: a slot with a new ring buffer for the stream, or null (no free slot, or
    // the device refused the buffer: the search then ends).
    DecoderSlot* openStream(OggVorbis_File* vorbisFile, bool loop, const std::string& fileName, const WaveFormat& format);
    // Main thread: makes a stream's decoder state free for a new play. Slots handed back
    // (release flag set) that still refer to it forget it under the mutex: the decoder
    // frees such a slot without reading it again. False (nothing changed) while a slot in
    // play refers to it.
    bool claimStream(const OggVorbis_File* vorbisFile);
    // Main thread: ends the run loop after its pass and frees every slot in use.
    void stopAllStreams();
    // Main thread, without the mutex: slots in use that decoded within the last second.
    int countRecentStreams() const;

    void run() override;
    // One pass over the slots (the body of the run loop; tests step it by hand).
    void pass();
    // Passes finished so far (a test paces its mixing to the running thread with it).
    uint32_t passCount() const { return passes_.load(); }

    DecoderSlot& slot(int index) { return slots_[index]; }

private:
    platform::AudioBuffer* createStreamBuffer(const WaveFormat& format);
    void handleSlot(DecoderSlot& slot);
    bool allSlotsFree() const;

    std::mutex& mutex_;
    std::array<DecoderSlot, kDecoderSlotCount> slots_;
    std::atomic<bool> stopRequested_{false};
    std::condition_variable wake_; // with `mutex_`: a stream opened or the streams stopped
    bool wakeRequested_ = false;   // under `mutex_`
    std::atomic<uint32_t> passes_{0};
    platform::AudioDevice* device_ = nullptr;
};
