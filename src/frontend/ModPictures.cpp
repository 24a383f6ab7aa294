/*
 * Keeps one texture for each path and fitted size among the launcher's list pictures, and reads
 * and decodes the files on one worker thread. The main thread alone owns held_, and it shares
 * jobs_ with the worker under mutex_. picture() adds a job, decodeLoop runs it and marks it done,
 * and a later picture() call takes the result and makes the texture. endFrame drops entries not
 * asked for since the previous call and cancels or discards their jobs; cancelDecode_ lets a
 * dropped decode end while it runs.
 */
#include "frontend/ModPictures.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "frontend/ModListLoad.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/WholeFile.h"

ModPictureCache::ModPictureCache() {
    decoder_ = std::make_unique<Decoder>(*this);
    decoder_->start();
}

// The flags are set before the join. Without stop_ the decoder's wait would never end, and
// cancelDecode_ cuts short a decode under way so the join does not wait for it.
ModPictureCache::~ModPictureCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        cancelDecode_ = true;
    }
    wake_.notify_all();
    decoder_.reset(); // joins
    // Textures made on a view that is gone went with its device.
    if (theView && theView == view_) releaseAll();
}

// Sizes are clamped before the key is made, so 0 x 9999 shares the entry of 1 x 256. A new path is
// refused when it is empty or when kMaxHeldModPictures entries are held; nothing is queued then.
LoadedTexture* ModPictureCache::picture(const std::string& path, int32_t width, int32_t height) {
    width = std::clamp(width, int32_t(1), kModPictureMaxWidth);
    height = std::clamp(height, int32_t(1), kModPictureMaxHeight);
    const Key key{path, width, height};
    auto found = held_.find(key);
    if (found == held_.end()) {
        if (path.empty() || held_.size() >= kMaxHeldModPictures) return nullptr;
        found = held_.emplace(key, Held{}).first;
        queueDecode(key);
    }
    Held& held = found->second;
    held.asked = true;
    // A file the worker had not fetched yet is looked for again now and then.
    if (held.state == State::Missing && ++held.framesMissing >= kModPictureRetryFrames) {
        held.state = State::Waiting;
        held.framesMissing = 0;
        queueDecode(key);
    }
    // Only a Waiting entry polls its job. A Failed one stays failed until it is let go and asked
    // for again.
    if (held.state == State::Waiting) takeDecoded(key, held);
    return held.state == State::Ready ? held.texture.get() : nullptr;
}

// A fresh job is made when none exists. For a job still running after letGo, clearing dropped
// makes decodeLoop keep its result, or run it again if it was cancelled.
void ModPictureCache::queueDecode(const Key& key) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_[key].dropped = false; // a running decode of it that was dropped counts again
    }
    wake_.notify_all();
}

// An absent or unfinished job leaves the entry Waiting. The state becomes Ready only when both the
// decode and the texture succeed, so a failed upload reads as Failed. view_ lets the destructor
// release textures only on the view that made them.
void ModPictureCache::takeDecoded(const Key& key, Held& held) {
    bool ok = false, missing = false;
    DecodedPicture decoded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto job = jobs_.find(key);
        if (job == jobs_.end() || !job->second.done) return;
        ok = job->second.ok;
        missing = job->second.missing;
        decoded = std::move(job->second.picture);
        jobs_.erase(job);
    }
    held.state = missing ? State::Missing : State::Failed;
    if (!ok) return;
    const std::string& path = std::get<0>(key);
    held.texture = std::make_unique<LoadedTexture>();
    held.texture->resolvedPath = path;
    held.texture->requestedPath = path;
    if (held.texture->makeFromPicture(decoded)) {
        held.state = State::Ready;
        view_ = theView;
    } else {
        held.texture.reset();
    }
}

// A running job is not erased, because decodeLoop writes back to it; it is marked dropped so the
// worker erases it. A waiting or finished job is erased here with any decoded pixels. One cancel
// flag is enough because only one decode runs at a time.
void ModPictureCache::letGo(const Key& key, Held& held) {
    if (held.texture) held.texture->releaseTexture();
    held.texture.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto job = jobs_.find(key);
    if (job == jobs_.end()) return;
    if (job->second.running) {
        job->second.dropped = true; // the decoder throws its result away
        cancelDecode_ = true;       // and ends the decode at once
    } else {
        jobs_.erase(job);
    }
}

// An entry survives only if picture() asked for it since the previous call; the flag is then
// cleared for the next frame.
void ModPictureCache::endFrame() {
    for (auto it = held_.begin(); it != held_.end();) {
        if (!it->second.asked) {
            letGo(it->first, it->second);
            it = held_.erase(it);
        } else {
            it->second.asked = false;
            ++it;
        }
    }
}

void ModPictureCache::releaseAll() {
    for (auto& [key, held] : held_) letGo(key, held);
    held_.clear();
}

// decodingBytes_ holds the running decode's file size.
uint64_t ModPictureCache::bytesHeld() {
    uint64_t bytes = 0;
    for (const auto& entry : held_)
        if (entry.second.texture && entry.second.texture->texture) bytes += uint64_t(entry.second.texture->byteCount);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : jobs_) bytes += entry.second.picture.bgra.size();
    return bytes + decodingBytes_;
}

// An empty jobs_ counts as idle; idle_ is signalled after each decode ends.
bool ModPictureCache::waitUntilIdleForTests(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, most, [this] {
        return std::all_of(jobs_.begin(), jobs_.end(), [](const auto& entry) { return entry.second.done; });
    });
}

void ModPictureCache::decodeLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        auto next = jobs_.end();
        // The worker waits for a job neither running nor done. stop_ wins over pending jobs, which
        // are abandoned.
        wake_.wait(lock, [&] {
            next = std::find_if(jobs_.begin(), jobs_.end(),
                                [](const auto& entry) { return !entry.second.running && !entry.second.done; });
            return stop_ || next != jobs_.end();
        });
        if (stop_) return;
        const Key key = next->first;
        next->second.running = true;
        // Cleared as this job starts, so a cancel meant for an earlier job cannot end this one.
        cancelDecode_ = false;
        lock.unlock();

        std::vector<uint8_t> bytes;
        DecodedPicture decoded;
        // Reading and decoding run without the lock, so the main thread never waits on them.
        const platform::WholeFileRead read = platform::readWholeFile(std::get<0>(key), kMaxModPictureBytes, bytes);
        bool ok = read == platform::WholeFileRead::Read;
        if (ok) {
            {
                std::lock_guard<std::mutex> counted(mutex_);
                decodingBytes_ = bytes.size();
            }
            // The budget is what kMaxModPictureDecodeBytes leaves after the file bytes, so the
            // file and the decode together stay within it.
            ok = decodeJpegFitted(bytes.data(), bytes.size(), std::get<1>(key), std::get<2>(key),
                                  kMaxModPictureDecodeBytes - bytes.size(), decoded,
                                  &cancelDecode_) == DecodeStatus::Complete;
        }
        // The file bytes are freed before the result is published.
        std::vector<uint8_t>().swap(bytes);

        lock.lock();
        decodingBytes_ = 0;
        const auto job = jobs_.find(key);
        // A dropped job is erased. A cancelled one that was asked for again goes back to not
        // running and not done, so the next pass runs it. Otherwise the result is stored, with
        // missing set only when the file could not be opened.
        if (job != jobs_.end()) {
            if (job->second.dropped) {
                jobs_.erase(job);
            } else if (!ok && cancelDecode_) {
                // Let go and asked for again while it ran: the cancelled decode runs anew.
                job->second.running = false;
            } else {
                job->second.running = false;
                job->second.done = true;
                job->second.ok = ok;
                job->second.missing = read == platform::WholeFileRead::NotOpened;
                job->second.picture = std::move(decoded);
            }
        }
        idle_.notify_all();
    }
}
