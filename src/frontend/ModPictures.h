#pragma once
// The mod browser's list pictures ("<data home>/Tallowfen/images/<id>.jpg": what the web server
// sent that decoded, within the worker's 16 MiB; read without waiting, only a regular file). The main thread asks for a picture at the size
// its entry draws it; the cache's own thread reads and decodes the file, at libjpeg's
// smallest scale that still covers that size, and takes it down to the size (aspect kept,
// never enlarged); the main thread then makes a one-level texture of it. A picture that no
// page asked for during a launcher frame is let go at that frame's end, and every picture
// when the launcher is left, so only the pictures on the screen are held. A picture whose
// file is not there yet (the mod-list worker fetches it while the page shows) is looked for
// again every kModPictureRetryFrames frames it is asked for, so it shows once it arrives.
//
// Memory bound: at most kMaxHeldModPictures pictures are held (asked for and not let go),
// each at most kModPictureMaxWidth x kModPictureMaxHeight pixels of 4 bytes, once as a
// texture or once decoded and waiting for the main thread: 16 x 512 KiB = 8 MiB. One decode
// runs at a time and takes at most kMaxModPictureDecodeBytes (the scaled picture, the fitted
// one and libjpeg's own buffers); a picture that would need more draws the stand-in.
// `bytesHeld` counts all three.
//
// Work bound: a decode reads at most kMaxJpegScans scans (a stream of more draws the
// stand-in), and letting its picture go (the page changed, the launcher left, the cache
// destroyed) ends a running decode at its next row of blocks, so the decoder never keeps the
// other pictures, or Exit, waiting.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "engine/Thread.h"
#include "graphics/TextureDecoder.h"

class LoadedTexture;
class View;

constexpr std::size_t kMaxHeldModPictures = 16;
constexpr int32_t kModPictureMaxWidth = 512;
constexpr int32_t kModPictureMaxHeight = 256;
constexpr uint64_t kMaxModPictureDecodeBytes = 64ull << 20;
// A missing picture is looked for again after this many frames of being asked for.
constexpr int32_t kModPictureRetryFrames = 30;
// The most bytes the cache holds at once.
constexpr uint64_t kModPictureCacheBound =
    uint64_t(kMaxHeldModPictures) * uint64_t(kModPictureMaxWidth) * uint64_t(kModPictureMaxHeight) * 4 +
    kMaxModPictureDecodeBytes;

class ModPictureCache {
public:
    ModPictureCache();
    // Stops and joins the decoder; lets the textures go while the view that made them lives.
    ~ModPictureCache();
    ModPictureCache(const ModPictureCache&) = delete;
    ModPictureCache& operator=(const ModPictureCache&) = delete;

    // Main thread. The picture of `path` fitted inside width x height pixels (each held to
    // the maximum sides): its texture, or null while it is decoded, when it cannot be
    // decoded, or while kMaxHeldModPictures others are held (the caller draws its stand-in).
    LoadedTexture* picture(const std::string& path, int32_t width, int32_t height);
    // Main thread, at the end of each launcher frame: pictures not asked for since the last
    // call are let go (a waiting or finished decode of them is dropped).
    void endFrame();
    // Main thread: every picture is let go (the launcher is left; the view may go next).
    void releaseAll();
    // Main thread: the bytes held now (textures, decoded pictures waiting, the running decode).
    uint64_t bytesHeld();
    // Main thread: the pictures held now (asked for and not let go).
    std::size_t picturesHeld() const { return held_.size(); }

    // Tests: blocks until no decode waits or runs, for `most` at most; false when a decode
    // still waited or ran then.
    bool waitUntilIdleForTests(std::chrono::milliseconds most);

private:
    using Key = std::tuple<std::string, int32_t, int32_t>;
    enum class State { Waiting, Ready, Failed, Missing };
    // Main thread only.
    struct Held {
        State state = State::Waiting;
        bool asked = false;
        int32_t framesMissing = 0; // while Missing: the frames it was asked for since
        std::unique_ptr<LoadedTexture> texture;
    };
    // Shared with the decoder under mutex_.
    struct Job {
        bool running = false;
        bool dropped = false;
        bool done = false;
        bool ok = false;
        bool missing = false; // the file could not be opened
        DecodedPicture picture;
    };

    class Decoder : public openutils::Thread {
    public:
        explicit Decoder(ModPictureCache& cache) : openutils::Thread("ModPictures"), cache_(cache) {}
        ~Decoder() override { join(); }
        void run() override { cache_.decodeLoop(); }

    private:
        ModPictureCache& cache_;
    };

    void decodeLoop();
    void queueDecode(const Key& key);
    void takeDecoded(const Key& key, Held& held);
    void letGo(const Key& key, Held& held);

    std::map<Key, Held> held_;
    View* view_ = nullptr; // the view the textures were made on

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<Key, Job> jobs_; // guarded by mutex_
    uint64_t decodingBytes_ = 0; // guarded by mutex_: the running decode's bound
    bool stop_ = false;           // guarded by mutex_
    // Ends the running decode: set under mutex_ when its job is dropped or the cache goes,
    // cleared by the decoder (under mutex_) when it starts the next one.
    std::atomic<bool> cancelDecode_{false};
    std::unique_ptr<Decoder> decoder_;
};
