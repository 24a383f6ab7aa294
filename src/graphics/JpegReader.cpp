#include "graphics/JpegReader.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct DecodeErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onDecodeError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeErrorExit*>(info->err)->jump, 1);
}

// Warnings are silent, except the two that say the coded data ran out: libjpeg would fill
// the rest of the picture with grey and call it complete; here the stream broke off.
void onDecodeMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) onDecodeError(info);
    ++info->err->num_warnings;
}

void ignoreMessage(j_common_ptr) {}

std::atomic<JpegProgressHook> progressHookForTests{nullptr};

// libjpeg's progress monitor: called before each row of blocks is taken in (every scan of a
// multi-scan stream is read inside jpeg_start_decompress) and before each output row.
struct DecodeProgress {
    jpeg_progress_mgr manager;
    JpegRowReceiver* receiver;
    uint64_t maxBlockPasses; // 0: no bound
    int scansCounted;        // the scans whose blocks are in blockPasses
    uint64_t blockPasses;
};

// The blocks the scan being read passes over: every block of each component it codes.
uint64_t scanBlocks(const jpeg_decompress_struct& info) {
    uint64_t blocks = 0;
    for (int c = 0; c < info.comps_in_scan; ++c)
        blocks += uint64_t(info.cur_comp_info[c]->width_in_blocks) * uint64_t(info.cur_comp_info[c]->height_in_blocks);
    return blocks;
}

void onDecodeProgress(j_common_ptr info) {
    const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    DecodeProgress& progress = *reinterpret_cast<DecodeProgress*>(info->progress);
    const int scans = decompress->input_scan_number;
    if (const JpegProgressHook hook = progressHookForTests.load()) hook(scans);
    // A scan's header is read before it is first asked about here, its data after.
    bool overWork = false;
    if (progress.maxBlockPasses != 0 && scans > progress.scansCounted && scans <= kMaxJpegScans) {
        progress.scansCounted = scans;
        progress.blockPasses += scanBlocks(*decompress);
        overWork = progress.blockPasses > progress.maxBlockPasses;
    }
    if (scans > kMaxJpegScans || overWork || progress.receiver->cancelled()) {
        // No message of libjpeg's ended it: the caps, or the receiver.
        info->err->msg_code = scans > kMaxJpegScans ? kJpegTooManyScans : overWork ? kJpegTooMuchWork : 0;
        std::longjmp(reinterpret_cast<DecodeErrorExit*>(info->err)->jump, 1);
    }
}

// Coded blocks of the frame, every component counted.
uint64_t blockCount(const jpeg_decompress_struct& info) {
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t(info.comp_info[c].width_in_blocks) * uint64_t(info.comp_info[c].height_in_blocks);
    return blocks;
}

class PictureReceiver final : public JpegRowReceiver {
public:
    explicit PictureReceiver(JpegPicture& picture) : picture_(picture) {}
    bool start(int32_t width, int32_t height, uint64_t decoderBytes) override {
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 3;
        if (bytes + decoderBytes > kMaxJpegDecodeBytes) return false;
        picture_.width = width;
        picture_.height = height;
        picture_.rowsDecoded = 0;
        picture_.rgb.assign(size_t(bytes), 0);
        return true;
    }
    void row(int32_t y, const uint8_t* rgb) override {
        std::copy(rgb, rgb + size_t(picture_.width) * 3, picture_.rgb.begin() + ptrdiff_t(size_t(y) * size_t(picture_.width) * 3));
        picture_.rowsDecoded = y + 1;
    }

private:
    JpegPicture& picture_;
};

} // namespace

JpegReadStatus readJpegRows(const uint8_t* bytes, size_t size, int32_t maxSide, JpegRowReceiver& receiver,
                            int* errorCode) {
    if (errorCode) *errorCode = 0;
    if (!bytes || size == 0) return JpegReadStatus::Failed;
    jpeg_decompress_struct info{};
    DecodeErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onDecodeError;
    error.manager.emit_message = onDecodeMessage;
    error.manager.output_message = ignoreMessage;
    // Everything the jump must not lose lives behind these pointers, set before setjmp and
    // never changed after it.
    std::vector<uint8_t>* const row = new std::vector<uint8_t>();
    std::vector<uint8_t>* const rgbRow = new std::vector<uint8_t>();
    volatile bool started = false;
    DecodeProgress progress{};
    progress.manager.progress_monitor = onDecodeProgress;
    progress.receiver = &receiver;
    progress.maxBlockPasses = receiver.maxBlockPasses();
    if (setjmp(error.jump)) {
        if (errorCode) *errorCode = error.manager.msg_code;
        jpeg_destroy_decompress(&info);
        delete row;
        delete rgbRow;
        return started ? JpegReadStatus::Partial : JpegReadStatus::Failed;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.manager;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > JDIMENSION(maxSide) || info.image_height > JDIMENSION(maxSide) ||
        blockCount(info) > uint64_t(size) * 8) {
        // A side past the limit is the reader's bound, not a damaged stream.
        if (errorCode && info.image_width > 0 && info.image_height > 0 &&
            (info.image_width > JDIMENSION(maxSide) || info.image_height > JDIMENSION(maxSide)))
            *errorCode = kJpegTooLarge;
        jpeg_destroy_decompress(&info);
        delete row;
        delete rgbRow;
        return JpegReadStatus::Failed;
    }
    if (info.num_components >= 3) info.out_color_space = JCS_RGB;
    const int denominator = receiver.scaleDenominator(int32_t(info.image_width), int32_t(info.image_height));
    if (denominator == 2 || denominator == 4 || denominator == 8) {
        info.scale_num = 1;
        info.scale_denom = unsigned(denominator);
    }
    jpeg_calc_output_dimensions(&info);
    // A progressive or multi-scan stream keeps every coefficient (64 of 2 bytes a block).
    const bool buffered = info.progressive_mode || info.comps_in_scan < info.num_components;
    const uint64_t decoderBytes = buffered ? blockCount(info) * 128 : 0;
    if (!receiver.start(int32_t(info.output_width), int32_t(info.output_height), decoderBytes)) {
        if (errorCode) *errorCode = kJpegTooLarge;
        jpeg_destroy_decompress(&info);
        delete row;
        delete rgbRow;
        return JpegReadStatus::Failed;
    }
    jpeg_start_decompress(&info);
    started = true;
    const int components = info.output_components;
    const int32_t width = int32_t(info.output_width);
    row->assign(size_t(width) * size_t(components), 0);
    rgbRow->assign(size_t(width) * 3, 0);
    while (info.output_scanline < info.output_height) {
        const int32_t y = int32_t(info.output_scanline);
        JSAMPROW rowPointer = row->data();
        if (jpeg_read_scanlines(&info, &rowPointer, 1) != 1) break;
        uint8_t* out = rgbRow->data();
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = row->data() + size_t(x) * size_t(components);
            out[x * 3 + 0] = in[0];
            out[x * 3 + 1] = components >= 3 ? in[1] : in[0];
            out[x * 3 + 2] = components >= 3 ? in[2] : in[0];
        }
        receiver.row(y, out);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete row;
    delete rgbRow;
    return JpegReadStatus::Complete;
}

JpegReadStatus readJpeg(const uint8_t* bytes, size_t size, int32_t maxSide, JpegPicture& picture, int* errorCode) {
    JpegPicture decoded;
    PictureReceiver receiver(decoded);
    const JpegReadStatus status = readJpegRows(bytes, size, maxSide, receiver, errorCode);
    if (status != JpegReadStatus::Failed) picture = std::move(decoded);
    return status;
}

void setJpegProgressHookForTests(JpegProgressHook hook) {
    progressHookForTests = hook;
}
