// The PNG and JPEG decoder fuzz targets; see PictureReaderFuzz.h.
#include "graphics/fuzz/PictureReaderFuzz.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "graphics/TextureDecoder.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

namespace {

// Only results that claim success are checked: the size must be positive, within kMaxTextureSide
// on each side, exactly four bytes per pixel and within kMaxTextureBytes. Any breach aborts, which
// the fuzzer records as a crash. The product is formed in 64 bits so that two int sides cannot
// overflow. For example, a 2 by 3 picture must carry 24 bytes.
void checkPicture(DecodeStatus status, const DecodedPicture& picture) {
    if (status == DecodeStatus::Failed) return;
    const uint64_t bytes = uint64_t(picture.width) * uint64_t(picture.height) * 4;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxTextureSide ||
        picture.height > kMaxTextureSide || bytes != picture.bgra.size() || bytes > kMaxTextureBytes)
        std::abort();
}

// --- PNG ---

struct Chunk {
    // The four-character chunk type, such as IHDR or IDAT.
    std::string type;
    // The chunk's data without its length and checksum fields. The stored checksum is dropped on
    // parsing, and buildPng computes a new one.
    std::string data;
};

// Only the first eight bytes are compared and written. The string's closing null is never used.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum, 12
// bytes plus the data. Parsing stops quietly at the first length that runs past the end, so a
// truncated file keeps the chunks before it. For example, a 13-byte first chunk starting at offset
// 8 moves the next one to 8 + 12 + 13 = 33. A file counts as a PNG only if its first chunk is a
// 13-byte IHDR, so the mutators can edit fixed header offsets.
bool parsePng(const std::string& file, std::vector<Chunk>& chunks) {
    if (file.compare(0, 8, std::string(kPngSignature, 8)) != 0) return false;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = fuzzfields::get32be(file, at);
        // The loop condition makes at + 12 no larger than the file size, so this subtraction
        // cannot wrap.
        if (length > file.size() - at - 12) break;
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return !chunks.empty() && chunks.front().type == "IHDR" && chunks.front().data.size() == 13;
}

std::string buildPng(const std::vector<Chunk>& chunks, bool breakOneSum, Random& random) {
    std::string out(kPngSignature, 8);
    // When no checksum is to be broken, the index is set to one past the last chunk and so matches
    // none.
    const size_t broken = breakOneSum ? random.below(uint32_t(chunks.size())) : chunks.size();
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::string head(4, '\0');
        fuzzfields::put32be(head, 0, uint32_t(chunks[i].data.size()));
        std::string body = chunks[i].type + chunks[i].data;
        uint32_t sum = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
        // Flipping the lowest bit makes this one chunk's checksum wrong, which exercises the
        // decoder's checksum handling.
        if (i == broken) sum ^= 1;
        std::string tail(4, '\0');
        fuzzfields::put32be(tail, 0, sum);
        out += head + body + tail;
    }
    return out;
}

// The output is capped near 1 MiB. The loop stops once that much has come out, at stream end, on
// any zlib error, or when inflate leaves buffer space unused, which means the input has run out.
// Whatever was inflated before an error is still returned.
std::string inflateAll(const std::string& compressed) {
    std::string out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK && out.size() < (1u << 20)) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (stream.avail_out != 0 && result == Z_OK) break;
    }
    inflateEnd(&stream);
    return out;
}

// Uses the highest compression level. On failure it returns an empty string, so the IDAT chunk
// built from it is empty.
std::string deflateAll(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

// --- JPEG ---

struct Segment {
    uint8_t marker = 0;
    // Empty for markers without a length field.
    std::string payload; // after the length field
    std::string coded;   // the coded data after a scan header
};

// These markers carry no length field: start and end of image, the restart markers D0 to D7, and
// 0x01.
bool hasLength(uint8_t marker) {
    return !(marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7));
}

// The start-of-image marker is consumed here and not stored, because buildJpeg writes it itself.
// Extra 0xFF fill bytes before a marker are skipped, so a rebuilt file drops them. A stored length
// counts its own two bytes. A bad length ends parsing, keeping the segments read so far. Nothing
// after the end-of-image marker is kept.
bool parseJpeg(const std::string& file, std::vector<Segment>& segments) {
    if (file.size() < 4 || uint8_t(file[0]) != 0xFF || uint8_t(file[1]) != 0xD8) return false;
    size_t at = 2;
    while (at + 2 <= file.size()) {
        if (uint8_t(file[at]) != 0xFF) return false;
        while (at + 1 < file.size() && uint8_t(file[at + 1]) == 0xFF) ++at;
        if (at + 2 > file.size()) break;
        Segment segment;
        segment.marker = uint8_t(file[at + 1]);
        at += 2;
        if (hasLength(segment.marker)) {
            const uint32_t length = fuzzfields::get16be(file, at);
            if (length < 2 || at + length > file.size()) return !segments.empty();
            segment.payload = file.substr(at + 2, length - 2);
            at += length;
        }
        // After a scan header, the coded data runs to the next 0xFF followed by a byte that is
        // neither zero nor a restart marker. Stuffed FF 00 pairs and restarts therefore stay
        // inside coded. For example, 12 FF 00 34 FF D9 stops at the FF of FF D9.
        if (segment.marker == 0xDA) {
            size_t end = at;
            while (end + 1 < file.size()) {
                const uint8_t next = uint8_t(file[end + 1]);
                if (uint8_t(file[end]) == 0xFF && next != 0 && !(next >= 0xD0 && next <= 0xD7)) break;
                ++end;
            }
            // If no such marker is found, the coded data runs to the end of the file.
            if (end + 1 >= file.size()) end = file.size();
            segment.coded = file.substr(at, end - at);
            at = end;
        }
        segments.push_back(std::move(segment));
        if (segments.back().marker == 0xD9) break;
    }
    return !segments.empty();
}

// Each length is recomputed from the payload plus two, so payload edits never leave a stale
// length. For markers without a length, any payload is not written.
std::string buildJpeg(const std::vector<Segment>& segments) {
    std::string out = "\xFF\xD8";
    for (const Segment& segment : segments) {
        out += '\xFF';
        out += char(segment.marker);
        if (hasLength(segment.marker)) {
            std::string length(2, '\0');
            fuzzfields::put16be(length, 0, uint32_t(segment.payload.size() + 2));
            out += length + segment.payload;
        }
        out += segment.coded;
    }
    return out;
}

// Frame markers are C0 to CF, excluding C4 (Huffman tables), C8 and CC (arithmetic conditioning).
bool isFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Picks uniformly among the segments that match. If none match it returns null, and the calling
// case then changes nothing.
Segment* findSegment(std::vector<Segment>& segments, bool (*match)(uint8_t), Random& random) {
    std::vector<Segment*> found;
    for (Segment& segment : segments)
        if (match(segment.marker)) found.push_back(&segment);
    return found.empty() ? nullptr : found[random.below(uint32_t(found.size()))];
}

} // namespace

// Always returns 0; any finding comes from checkPicture aborting.
int fuzzPngReader(const uint8_t* data, size_t size) {
    DecodedPicture picture;
    checkPicture(decodePngTexture(data, size, picture), picture);
    return 0;
}

int fuzzJpegReader(const uint8_t* data, size_t size) {
    DecodedPicture picture;
    checkPicture(decodeJpegTexture(data, size, picture), picture);
    return 0;
}

// Falls back to the given byte mutator when the input is not a parsable PNG, and also once in 20
// times to keep raw mutations. Otherwise it makes one structural change, then rebuilds the file
// with fresh checksums, breaking one of them once in 16.
size_t mutatePng(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    std::vector<Chunk> chunks;
    const std::string file(reinterpret_cast<const char*>(data), size);
    if (!parsePng(file, chunks) || random.oneIn(20)) return bytes(data, size, maxSize);
    std::string& header = chunks.front().data;
    bool cut = false;
    switch (random.below(8)) {
    case 0: // a side
        // IHDR offset 0 holds the width and offset 4 the height.
        fuzzfields::put32be(header, random.oneIn(2) ? 0 : 4, random.interesting(32));
        break;
    case 1: // depth, colour type, interlacing
        // Mostly a power of two from 1 to 16 (1 << 0..4).
        header[8] = char(random.oneIn(4) ? random.interesting(8) : (1u << random.below(5)));
        if (random.oneIn(2)) {
            static const uint8_t types[] = {0, 2, 3, 4, 6};
            header[9] = char(random.oneIn(8) ? random.interesting(8) : types[random.below(5)]);
        }
        if (random.oneIn(3)) header[12] = char(random.oneIn(4) ? random.interesting(8) : random.below(2));
        break;
    case 2: { // the pixel rows themselves: inflate, change, deflate into one IDAT
        std::string compressed;
        std::vector<Chunk> kept;
        size_t firstData = chunks.size();
        for (size_t i = 0; i < chunks.size(); ++i) {
            if (chunks[i].type == "IDAT") {
                compressed += chunks[i].data;
                // Records where the first IDAT fell among the kept chunks. If there is none,
                // firstData stays past the end and the new IDAT is appended. For example, IHDR
                // IDAT IDAT IEND becomes IHDR IDAT IEND, with the joined and changed data at index
                // 1.
                if (firstData == chunks.size()) firstData = kept.size();
            } else {
                kept.push_back(chunks[i]);
            }
        }
        std::string raw = inflateAll(compressed);
        raw = fuzzfields::mutateBytes(raw, bytes, 256);
        kept.insert(kept.begin() + ptrdiff_t(firstData < kept.size() ? firstData : kept.size()),
                    Chunk{"IDAT", deflateAll(raw)});
        chunks = kept;
        break;
    }
    case 3: { // the bytes of one chunk
        Chunk& chunk = chunks[random.below(uint32_t(chunks.size()))];
        chunk.data = fuzzfields::mutateBytes(chunk.data, bytes);
        break;
    }
    case 4: { // drop, double or move a chunk
        // The index ranges from 1 to size - 1, so IHDR at index 0 is never dropped, doubled or
        // moved. With only IHDR present, i is 1 and the case does nothing.
        const size_t i = 1 + random.below(uint32_t(chunks.size() - 1 ? chunks.size() - 1 : 1));
        if (i >= chunks.size()) break;
        const uint32_t how = random.below(3);
        if (how == 0) chunks.erase(chunks.begin() + ptrdiff_t(i));
        else if (how == 1) chunks.insert(chunks.begin() + ptrdiff_t(i), chunks[i]);
        else std::swap(chunks[i], chunks[1 + random.below(uint32_t(chunks.size() - 1))]);
        break;
    }
    case 5: { // a palette or transparency chunk of odd length
        static const char* const types[] = {"PLTE", "tRNS", "gAMA", "sBIT"};
        Chunk chunk{types[random.below(4)], std::string(random.below(800), char(random.below(256)))};
        // Inserted straight after IHDR, as 0 to 799 copies of one byte.
        chunks.insert(chunks.begin() + 1, chunk);
        break;
    }
    case 6: // split the data in two chunks
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].type == "IDAT" && chunks[i].data.size() > 1) {
                // The cut point lies in [1, size - 1], so both halves are non-empty. Only the
                // first IDAT longer than one byte is split.
                const size_t at = 1 + random.below(uint32_t(chunks[i].data.size() - 1));
                Chunk second{"IDAT", chunks[i].data.substr(at)};
                chunks[i].data.resize(at);
                chunks.insert(chunks.begin() + ptrdiff_t(i + 1), second);
                break;
            }
        break;
    default:
        cut = true;
        break;
    }
    std::string out = buildPng(chunks, random.oneIn(16), random);
    // Keeps the signature and truncates to a length from 8 up to one byte short of the built file.
    // This can also cut through a deliberately broken checksum.
    if (cut && out.size() > 8) out.resize(8 + random.below(uint32_t(out.size() - 8)));
    return fuzzfields::putBack(out, data, maxSize);
}

// Same fallback rule as mutatePng. The JPEG is rebuilt with recomputed segment lengths.
size_t mutateJpeg(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    std::vector<Segment> segments;
    const std::string file(reinterpret_cast<const char*>(data), size);
    if (!parseJpeg(file, segments) || random.oneIn(20)) return bytes(data, size, maxSize);
    bool cut = false;
    switch (random.below(10)) {
    case 0: // a frame side
        if (Segment* frame = findSegment(segments, isFrame, random))
            fuzzfields::put16be(frame->payload, random.oneIn(2) ? 1 : 3, random.interesting(16));
        break;
    case 1: // component count, sampling factors, table numbers
        if (Segment* frame = findSegment(segments, isFrame, random)) {
            std::string& p = frame->payload;
            // Offset 5 is the component count. Each component then takes three bytes, its sampling
            // factors at +1 and its table number at +2, for up to four components.
            if (p.size() >= 6 && random.oneIn(4)) p[5] = char(random.below(6));
            const size_t component = 6 + 3 * size_t(random.below(4));
            if (component + 2 < p.size()) {
                if (random.oneIn(2)) p[component + 1] = char(random.oneIn(3) ? random.interesting(8)
                                                                             : ((1 + random.below(4)) << 4) | (1 + random.below(4)));
                else p[component + 2] = char(random.below(5));
            }
            // Offset 0 is the sample precision.
            if (random.oneIn(6) && !p.empty()) p[0] = char(random.oneIn(2) ? 12 : random.interesting(8));
        }
        break;
    case 2: // the frame kind
        if (Segment* frame = findSegment(segments, isFrame, random)) {
            static const uint8_t kinds[] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC9, 0xCA, 0xC5};
            frame->marker = kinds[random.below(7)];
        }
        break;
    case 3: // scan parameters: spectral range, successive approximation, selectors
        if (Segment* scan = findSegment(segments, [](uint8_t m) { return m == 0xDA; }, random)) {
            std::string& p = scan->payload;
            if (p.size() >= 3) {
                // The last three scan-header bytes hold the spectral range and the successive
                // approximation.
                const size_t at = p.size() - 3 + random.below(3);
                p[at] = char(random.oneIn(3) ? random.interesting(8) : random.below(64));
            }
            // Odd offsets 1, 3, 5 and so on: the first byte is followed by two-byte selector
            // pairs.
            if (p.size() > 2 && random.oneIn(3)) p[1 + 2 * random.below(uint32_t(p.size() / 2))] = char(random.below(256));
        }
        break;
    case 4: // a table (Huffman, quantisation, arithmetic conditioning)
        if (Segment* table = findSegment(segments, [](uint8_t m) { return m == 0xC4 || m == 0xDB || m == 0xCC; }, random))
            table->payload = fuzzfields::mutateBytes(table->payload, bytes, 32);
        break;
    case 5: { // a restart interval
        Segment restart;
        restart.marker = 0xDD;
        restart.payload.assign(2, '\0');
        fuzzfields::put16be(restart.payload, 0, random.interesting(16));
        // The new restart interval is inserted before a random existing segment, so it never goes
        // after the last one.
        segments.insert(segments.begin() + ptrdiff_t(random.below(uint32_t(segments.size()))), restart);
        break;
    }
    case 6: // the coded data
        if (Segment* scan = findSegment(segments, [](uint8_t m) { return m == 0xDA; }, random)) {
            // Truncates to a strictly shorter length.
            if (random.oneIn(3) && !scan->coded.empty()) scan->coded.resize(random.below(uint32_t(scan->coded.size())));
            else scan->coded = fuzzfields::mutateBytes(scan->coded, bytes, 64);
        }
        break;
    case 7: { // drop or double a segment
        // parseJpeg only succeeds with at least one segment, so the index is valid.
        const size_t i = random.below(uint32_t(segments.size()));
        if (random.oneIn(2)) segments.erase(segments.begin() + ptrdiff_t(i));
        else segments.insert(segments.begin() + ptrdiff_t(i), segments[i]);
        break;
    }
    case 8: { // any segment's bytes
        Segment& segment = segments[random.below(uint32_t(segments.size()))];
        // For markers without a length field, buildJpeg does not write the payload, so this change
        // has no effect.
        segment.payload = fuzzfields::mutateBytes(segment.payload, bytes, 16);
        break;
    }
    default:
        cut = true;
        break;
    }
    std::string out = buildJpeg(segments);
    // Keeps the start-of-image marker and truncates to a length from 2 up to one byte short of the
    // built file.
    if (cut && out.size() > 2) out.resize(2 + random.below(uint32_t(out.size() - 2)));
    return fuzzfields::putBack(out, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
// libFuzzer's own mutator. The custom mutators pass it on as their byte mutator.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
#if defined(TALLOWFEN_FUZZ_PNG)
// Built with TALLOWFEN_FUZZ_PNG, the target and its mutator are for PNG; otherwise they are for
// JPEG.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzPngReader(data, size); }
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutatePng(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzJpegReader(data, size); }
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateJpeg(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
#endif
