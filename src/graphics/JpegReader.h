#pragma once
// The game's one JPEG decompressor (textures, minimap pictures in map files). libjpeg's
// fatal-error exit jumps back into the reader, which cleans up and answers; no C++
// exception ever crosses the library. Stateless: safe on any thread.
//
// Before anything is allocated for the picture the declared size is checked against the
// bytes the file holds: every 8 x 8 block of every component costs at least one bit of
// coded data, so a file too short to hold that many blocks is refused (a tiny file cannot
// claim a huge picture). A stream that ends early (no more data, or a marker in the middle
// of coded data) counts as broken off, not as complete.
//
// The work of a decode is bounded too: every scan of a progressive (or otherwise multi-scan)
// stream passes over all of the picture's blocks, so a small file of thousands of scans could
// keep the decoder busy for a minute. A stream of more than kMaxJpegScans scans is refused
// when its scan after the last allowed one begins, a receiver can bound the blocks all the
// scans together pass over (`maxBlockPasses`, a cost that grows with the picture's size times
// its scans), and a receiver can end a running decode (`cancelled`, asked between rows of
// blocks).
#include <cstddef>
#include <cstdint>
#include <vector>

// Rows top to bottom, 3 bytes per pixel as the decoder gives them (red, green, blue, or
// the stream's first three components; a grey stream repeats its value three times).
struct JpegPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowsDecoded = 0;
    std::vector<uint8_t> rgb;
};

enum class JpegReadStatus {
    Failed,    // nothing decoded: damaged header, not a JPEG, a side above the limit, a
               // size the file's bytes cannot hold, or a picture the receiver refused
    Partial,   // the decoder stopped after the picture's size was known: the rows so far
               // are in the picture, the rest are 0
    Complete,
};

// Most bytes a picture and the decoder's own buffers may take while one JPEG is decoded.
constexpr uint64_t kMaxJpegDecodeBytes = 256ull * 1024 * 1024;

// The most scans a stream may have. Encoders write one scan (baseline), one per component,
// or about ten (progressive); libjpeg's own script for the finest progression stays far below.
constexpr int kMaxJpegScans = 100;
// The error code of a decode ended because the stream has more scans than kMaxJpegScans (no
// code of libjpeg's: those are never negative).
constexpr int kJpegTooManyScans = -1;
// The error code of a decode ended because its scans would pass over more blocks than the
// receiver's `maxBlockPasses` allows.
constexpr int kJpegTooMuchWork = -2;
// The error code of a decode refused for the picture's size before anything was decoded: a
// side above the reader's `maxSide`, or a picture the receiver refused (its bytes and the
// decoder's over the receiver's bound).
constexpr int kJpegTooLarge = -3;

// Receives a picture row by row.
class JpegRowReceiver {
public:
    virtual ~JpegRowReceiver() = default;
    // The picture's size before anything is decoded, and the bytes the decoder itself will
    // hold for it; false refuses the picture (Failed).
    virtual bool start(int32_t width, int32_t height, uint64_t decoderBytes) = 0;
    // Row `y`: width x 3 bytes (red, green, blue).
    virtual void row(int32_t y, const uint8_t* rgb) = 0;
    // Asked with the stored size before `start`: 1, 2, 4 or 8 decodes the picture at that
    // fraction of each side (libjpeg's scaled inverse DCT: a large picture wanted small
    // never exists at full size); `start` then gets the reduced size. Anything else is 1.
    virtual int scaleDenominator(int32_t /*width*/, int32_t /*height*/) { return 1; }
    // Asked between rows of blocks (also while the scans are read, before the first row):
    // true ends the decode there (Failed, or Partial once started). Any thread.
    virtual bool cancelled() { return false; }
    // The most coded blocks the decode may pass over, summed over its scans (each scan passes
    // over every block of the components it codes: an 8 x 8 block per component, so a grey
    // picture of one scan takes its pixels / 64): the decode ends when a scan begins that
    // would go past it (Failed, or Partial once started), before that scan's data is read.
    // 0 sets no bound beyond kMaxJpegScans. Asked once, before the stream is read.
    virtual uint64_t maxBlockPasses() { return 0; }
};

// Decodes the stream into the receiver. Partial when the receiver was started and the
// stream broke off; Failed when it was not started. `errorCode`, when given, receives
// libjpeg's message code of a fatal error, kJpegTooManyScans for a stream over the scan cap,
// kJpegTooMuchWork for one over the receiver's block passes, kJpegTooLarge for a picture
// too large for `maxSide` or the receiver, 0 otherwise (also for a decode the receiver cancelled).
JpegReadStatus readJpegRows(const uint8_t* bytes, size_t size, int32_t maxSide, JpegRowReceiver& receiver,
                            int* errorCode = nullptr);

// Decodes the stream into `picture` (refused when it and the decoder's buffers would take
// more than kMaxJpegDecodeBytes). On Failed `picture` is left as it was. `errorCode`, when
// given, receives libjpeg's message code of a fatal error (0 without one).
JpegReadStatus readJpeg(const uint8_t* bytes, size_t size, int32_t maxSide, JpegPicture& picture,
                        int* errorCode = nullptr);

// Test hook: called from the decoder each time it asks whether to go on, with the number of
// scans begun so far (before the scan cap and the receiver's cancel are looked at).
using JpegProgressHook = void (*)(int scansBegun);
void setJpegProgressHookForTests(JpegProgressHook hook);
