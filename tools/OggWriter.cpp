/*
 * Encodes interleaved float samples into an in-memory Ogg Vorbis stream using libvorbis VBR mode,
 * and can write that stream to a file. encode first sends the three header packets, then feeds
 * audio in chunks of up to 1024 frames and appends every finished page. An empty result means
 * failure.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace oggwriter {

namespace {

// An Ogg page is its header bytes followed by its body bytes, so they are appended in that order.
void append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> encode(const std::vector<float>& samples, int channels, int rate, float quality) {
    std::vector<uint8_t> out;
    // Only mono or stereo with a positive rate is accepted; anything else returns the empty
    // failure result.
    if (channels < 1 || channels > 2 || rate <= 0) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "Tallowfen OggWriter");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number is fixed, so every run stamps pages with the same value.
    ogg_stream_init(&stream, 20260);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(out, page);
    // Leftover samples that do not fill a whole frame are dropped: 5 stereo samples give 2 frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool end = false;
    while (!end) {
        const size_t chunk = std::min<size_t>(1024, frames - done);
        if (chunk == 0) {
            // Writing zero frames tells libvorbis the input has ended, so it emits the final
            // packets.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(out, page);
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
        // The loop ends after the end-of-input pass; the flush below writes any page still held
        // back.
        if (chunk == 0) end = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) append(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

bool writeFile(const std::string& path, const std::vector<float>& samples, int channels, int rate, float quality) {
    const std::vector<uint8_t> bytes = encode(samples, channels, rate, quality);
    if (bytes.empty()) return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The file is closed even after a short write; success needs both a full write and a clean
    // close.
    return std::fclose(out) == 0 && written;
}

} // namespace oggwriter
