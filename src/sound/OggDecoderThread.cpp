/*
 * Runs a background thread that keeps each open stream's ring buffer filled with decoded Vorbis
 * PCM. The main thread claims slots with openStream and sets releaseRequested to give them back.
 * On each pass the thread frees flagged slots, writes one block per slot when a block fits, marks
 * a one-shot finished once playback passes its last block, and writes silence after it. The shared
 * mutex guards slot setup and the handling of each slot. The atomic fields are also read without
 * it. The thread sleeps until woken while every slot is free, and otherwise wakes every
 * kDecoderPeriodMs.
 */
#include "sound/OggDecoderThread.h"

#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstring>

#include "platform/Clock.h"

// One mutex for every decoder object; the constructor binds mutex_ to it by reference.
std::mutex audioMutex;

OggDecoderThread::OggDecoderThread(platform::AudioDevice* device) : mutex_(audioMutex), device_(device) {
    setName("oggdecoder");
}

// run exits only once stopRequested_ is set, which here happens only in stopAllStreams, so join
// blocks until then.
OggDecoderThread::~OggDecoderThread() { join(); }

platform::AudioBuffer* OggDecoderThread::createStreamBuffer(const WaveFormat& format) {
    if (!device_) return nullptr;
    // Each stream gets its own ring of kDecoderRingBytes.
    return device_->createBuffer(format.audioFormat(), kDecoderRingBytes);
}

DecoderSlot* OggDecoderThread::openStream(OggVorbis_File* vorbisFile, bool loop, const std::string& fileName,
    const WaveFormat& format) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (DecoderSlot& slot : slots_) {
        if (!slot.free.load()) continue;
        platform::AudioBuffer* buffer = createStreamBuffer(format);
        if (!buffer) return nullptr; // the search ends here
        slot.buffer = buffer;
        slot.vorbisFile = vorbisFile;
        // Every field from the slot's previous stream is reset. free is cleared last, still under
        // the mutex, so the thread never handles a half-set slot.
        slot.releaseRequested.store(false);
        slot.loop = loop;
        slot.endOfData = false;
        slot.fileName = fileName;
        slot.loopsDone = 0;
        slot.playCursor = 0;
        slot.previousPlayCursor = 0;
        slot.bytesWritten.store(0);
        slot.writeOffset = 0;
        slot.endOffset = 0;
        slot.finished.store(false);
        slot.lastDecodeTime.store(0);
        slot.free.store(false);
        // Wakes the thread so the first block is decoded at once, even if it was waiting with
        // every slot free.
        wakeRequested_ = true;
        wake_.notify_one();
        return &slot;
    }
    return nullptr;
}

// False while a live slot that is not being released still decodes this file. Otherwise, slots
// being released are unlinked from it so none point at it. A null file can always be claimed.
bool OggDecoderThread::claimStream(const OggVorbis_File* vorbisFile) {
    if (!vorbisFile) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const DecoderSlot& slot : slots_)
        if (!slot.free.load() && slot.vorbisFile == vorbisFile && !slot.releaseRequested.load()) return false;
    for (DecoderSlot& slot : slots_)
        if (!slot.free.load() && slot.vorbisFile == vorbisFile) slot.vorbisFile = nullptr;
    return true;
}

void OggDecoderThread::stopAllStreams() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Frees every slot at once without waiting for release flags, and makes run exit after its
    // current pass.
    stopRequested_.store(true);
    for (DecoderSlot& slot : slots_) {
        if (slot.free.load()) continue;
        if (slot.buffer) slot.buffer->stop();
        if (device_) device_->releaseBuffer(slot.buffer);
        slot.buffer = nullptr;
        slot.vorbisFile = nullptr;
        slot.releaseRequested.store(false);
        slot.free.store(true);
    }
    wakeRequested_ = true;
    wake_.notify_one();
}

// Reads only the atomic free flags; run calls it while holding the lock.
bool OggDecoderThread::allSlotsFree() const {
    for (const DecoderSlot& slot : slots_)
        if (!slot.free.load()) return false;
    return true;
}

int OggDecoderThread::countRecentStreams() const {
    const uint32_t now = platform::tickCount();
    int count = 0;
    for (const DecoderSlot& slot : slots_)
        if (!slot.free.load() && platform::ticksBetween(slot.lastDecodeTime.load(), now) <= 1000) ++count;
    return count;
}

void OggDecoderThread::run() {
    // The crash hook already covers every thread of the process: nothing to install here.
    while (!stopRequested_.load()) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate ignores spurious wake-ups; wakeRequested_ is cleared while the lock is
            // still held.
            const auto woken = [this] { return wakeRequested_ || stopRequested_.load(); };
            if (allSlotsFree())
                wake_.wait(lock, woken);
            else
                wake_.wait_for(lock, std::chrono::milliseconds(kDecoderPeriodMs), woken);
            wakeRequested_ = false;
        }
        // pass runs after this lock is dropped and relocks per slot, so openStream can run between
        // slots.
        pass();
    }
}

void OggDecoderThread::pass() {
    for (DecoderSlot& slot : slots_) {
        if (slot.free.load()) continue; // a slot opens under the mutex: the next pass sees it
        std::lock_guard<std::mutex> lock(mutex_);
        handleSlot(slot);
    }
    passes_.fetch_add(1);
}

void OggDecoderThread::handleSlot(DecoderSlot& slot) {
    if (slot.free.load()) return;
    // Release order: stop, give the buffer back, clear the links, and set free last.
    if (slot.releaseRequested.load()) {
        if (slot.buffer) slot.buffer->stop();
        if (device_) device_->releaseBuffer(slot.buffer);
        slot.buffer = nullptr;
        slot.vorbisFile = nullptr;
        slot.releaseRequested.store(false);
        slot.free.store(true);
        return;
    }
    if (!slot.buffer) return;
    slot.previousPlayCursor = slot.playCursor;
    uint32_t writeCursor = 0;
    slot.buffer->getCurrentPosition(&slot.playCursor, &writeCursor);
    uint32_t freeBytes = 0;
    // Before the first write, the free space is what lies past the write cursor. Afterwards it is
    // the gap from writeOffset up to the play cursor. Example, if the ring held 1000 bytes:
    // writeOffset 800 and playCursor 200 give 200 - 800 + 1000 = 400.
    if (slot.bytesWritten.load() == 0)
        freeBytes = kDecoderRingBytes - writeCursor;
    else if (slot.writeOffset > slot.playCursor)
        freeBytes = slot.playCursor - slot.writeOffset + kDecoderRingBytes;
    else
        freeBytes = slot.playCursor - slot.writeOffset; // equal offsets: the ring is full

    if (slot.endOfData) {
        // Finished when the play cursor passed endOffset since the last pass, either by moving
        // forward over it or by wrapping. Example: endOffset 400, previous cursor 350, current
        // 420.
        if (slot.playCursor >= slot.endOffset &&
            (slot.previousPlayCursor < slot.endOffset || slot.previousPlayCursor > slot.playCursor))
            slot.finished.store(true);
        // After the end, zero blocks are written ahead so the looping ring plays silence instead
        // of old audio.
        if (freeBytes > kDecoderBlockBytes) {
            if (uint8_t* block = device_->lock(slot.buffer, slot.writeOffset, kDecoderBlockBytes)) {
                std::memset(block, 0, kDecoderBlockBytes);
                device_->unlock(slot.buffer);
            }
            slot.writeOffset = (slot.writeOffset + kDecoderBlockBytes) % kDecoderRingBytes;
        }
        return;
    }
    // Only whole blocks are written.
    if (freeBytes < kDecoderBlockBytes) return;

    slot.lastDecodeTime.store(platform::tickCount());
    char block[kDecoderBlockBytes];
    std::memset(block, 0, sizeof block);
    uint32_t filled = 0;
    int bitstream = 0;
    // Fills the block with repeated ov_read calls: little-endian, 16-bit, signed samples. It
    // returns false on end of stream or error, leaving the rest of the block zero. A slot without
    // a file reads as ended.
    auto readOn = [&]() {
        while (filled < kDecoderBlockBytes) {
            const long got = slot.vorbisFile
                ? ov_read(slot.vorbisFile, block + filled, static_cast<int>(kDecoderBlockBytes - filled), 0, 2, 1, &bitstream)
                : 0;
            if (got <= 0) return false;
            filled += static_cast<uint32_t>(got);
        }
        return true;
    };
    if (!readOn()) {
        if (slot.loop) {
            // A looping stream rewinds and keeps filling the same block, so the loop point leaves
            // no zero gap.
            if (slot.vorbisFile) ov_pcm_seek_page(slot.vorbisFile, 0);
            readOn();
            ++slot.loopsDone;
        } else {
            slot.endOfData = true;
            // The end offset is the end of the block about to be written, so its zero padding
            // plays before finished is set.
            slot.endOffset = (slot.writeOffset + kDecoderBlockBytes) % kDecoderRingBytes;
        }
    }
    uint8_t* target = device_->lock(slot.buffer, slot.writeOffset, kDecoderBlockBytes);
    if (!target) {
        // writeOffset is not advanced either.
        slot.endOfData = true; // the end offset keeps its value
        return;
    }
    std::memcpy(target, block, kDecoderBlockBytes);
    device_->unlock(slot.buffer);
    // The running total makes hasData true and switches the free-space formula to the play-cursor
    // form.
    slot.bytesWritten.fetch_add(kDecoderBlockBytes);
    slot.writeOffset = (slot.writeOffset + kDecoderBlockBytes) % kDecoderRingBytes;
}
