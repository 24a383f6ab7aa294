/*
 * Three ways of moving the same 27-byte round of six typed values, repeated 1,000 times, are
 * timed: through WriteCursor and ReadCursor, through ByteStream's own write and read calls, and as
 * raw memcpy through put and take. A 1 MiB block is also moved through write and read, against two
 * memcpy calls. Each stream path writes into one stream, then reads back through a second stream
 * made by initFromData over the first one's bytes. compareInOneRun times a stream lambda and a
 * copy lambda back to back in each iteration and adds up both times. Bytes processed counts the
 * writes and the reads, hence the factor 2.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/ByteStream.h"

// Typed values and one large block written and read back through ByteStream, against memcpy
// of the same values into a plain buffer. The "...VsMemcpy" benchmarks run both in every
// iteration (so a loaded machine slows both alike) and print the counter "ratio", the
// stream's time over the copies': typed values through cursors at most 2x, large blocks about
// 1x. The typed values through the stream's own calls, one by one, are printed beside them.
namespace {

constexpr int kValues = 1000;  // rounds of the mixed values below per iteration
// 1 + 2 + 4 + 4 + 8 + 8 = 27 bytes per round, so 27,000 bytes each way per iteration.
constexpr int kRoundBytes = 1 + 2 + 4 + 4 + 8 + 8;
// 1 << 20 = 1,048,576 bytes.
constexpr int32_t kBlockBytes = 1 << 20;

// One round each way: the mixed values written, then read back and summed, through cursors
// as the record code writes and reads its sections.
void streamTypedRound(ByteStream& out) {
    // Empties the output stream that is kept between iterations, so each round starts writing at
    // byte 0.
    out.reset();
    {
        // The enclosing braces end the cursor's lifetime before out's data and size are taken.
        ByteStream::WriteCursor w(out);
        for (int i = 0; i < kValues; ++i) {
            w.writeUInt8(uint8_t(i));
            w.writeInt16(int16_t(i));
            w.writeInt32(i);
            w.writeFloat(float(i));
            w.writeDouble(double(i));
            w.writeInt64(i);
        }
    }
    ByteStream in;
    // The reader is built from exactly the bytesUsed bytes that were written.
    in.initFromData(out.data(), out.bytesUsed());
    uint8_t u8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    float f = 0;
    double d = 0;
    int64_t i64 = 0;
    int64_t sum = 0;
    {
        // Values are read in the order they were written; any other order would mix up the fields.
        ByteStream::ReadCursor r(in);
        for (int i = 0; i < kValues; ++i) {
            r.readUInt8(u8);
            r.readInt16(i16);
            r.readInt32(i32);
            r.readFloat(f);
            r.readDouble(d);
            r.readInt64(i64);
            // Adding every value into sum uses each read, so the reads cannot be dropped.
            sum += u8 + i16 + i32 + int64_t(f) + int64_t(d) + i64;
        }
    }
    benchmark::DoNotOptimize(sum);
}

// The same through the stream's own calls, value by value.
void streamDirectTypedRound(ByteStream& out) {
    out.reset();
    for (int i = 0; i < kValues; ++i) {
        out.writeUInt8(uint8_t(i));
        out.writeInt16(int16_t(i));
        out.writeInt32(i);
        out.writeFloat(float(i));
        out.writeDouble(double(i));
        out.writeInt64(i);
    }
    ByteStream in;
    in.initFromData(out.data(), out.bytesUsed());
    uint8_t u8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    float f = 0;
    double d = 0;
    int64_t i64 = 0;
    int64_t sum = 0;
    for (int i = 0; i < kValues; ++i) {
        in.readUInt8(u8);
        in.readInt16(i16);
        in.readInt32(i32);
        in.readFloat(f);
        in.readDouble(d);
        in.readInt64(i64);
        sum += u8 + i16 + i32 + int64_t(f) + int64_t(d) + i64;
    }
    benchmark::DoNotOptimize(sum);
}


// memcpy stores at any offset. After the uint8, the int16 lands at offset 1, which is not aligned
// for a direct typed store.
template <class T>
inline void put(uint8_t* buffer, size_t& at, T value) {
    std::memcpy(buffer + at, &value, sizeof value);
    at += sizeof value;
}
template <class T>
inline void take(const uint8_t* buffer, size_t& at, T& value) {
    std::memcpy(&value, buffer + at, sizeof value);
    at += sizeof value;
}

void memcpyTypedRound(std::vector<uint8_t>& buffer) {
    uint8_t* raw = buffer.data();
    // Hides the pointer from the optimiser so the stores through it are kept.
    benchmark::DoNotOptimize(raw);
    size_t at = 0;
    for (int i = 0; i < kValues; ++i) {
        put(raw, at, uint8_t(i));
        put(raw, at, int16_t(i));
        put(raw, at, int32_t(i));
        put(raw, at, float(i));
        put(raw, at, double(i));
        put(raw, at, int64_t(i));
    }
    // Makes the writes count as done before the read pass begins.
    benchmark::ClobberMemory();
    at = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    float f = 0;
    double d = 0;
    int64_t i64 = 0;
    int64_t sum = 0;
    for (int i = 0; i < kValues; ++i) {
        take(raw, at, u8);
        take(raw, at, i16);
        take(raw, at, i32);
        take(raw, at, f);
        take(raw, at, d);
        take(raw, at, i64);
        sum += u8 + i16 + i32 + int64_t(f) + int64_t(d) + i64;
    }
    benchmark::DoNotOptimize(sum);
}


void BM_ByteStreamTypedValues(benchmark::State& state) {
    ByteStream out;
    for (auto _ : state) streamTypedRound(out);
    // 1,000 × 27 × 2 = 54,000 bytes per iteration: each value is written once and read once.
    state.SetBytesProcessed(state.iterations() * kValues * kRoundBytes * 2);
}
BENCHMARK(BM_ByteStreamTypedValues);

void BM_ByteStreamDirectTypedValues(benchmark::State& state) {
    ByteStream out;
    for (auto _ : state) streamDirectTypedRound(out);
    state.SetBytesProcessed(state.iterations() * kValues * kRoundBytes * 2);
}
BENCHMARK(BM_ByteStreamDirectTypedValues);

void BM_MemcpyTypedValues(benchmark::State& state) {
    // Exactly kValues × kRoundBytes bytes, the most that put writes; put itself checks no bounds.
    std::vector<uint8_t> buffer(size_t(kValues) * kRoundBytes);
    for (auto _ : state) memcpyTypedRound(buffer);
    state.SetBytesProcessed(state.iterations() * kValues * kRoundBytes * 2);
}
BENCHMARK(BM_MemcpyTypedValues);

void BM_ByteStreamLargeBlock(benchmark::State& state) {
    const std::vector<uint8_t> block(size_t(kBlockBytes), 0x5A);
    std::vector<uint8_t> back(block.size());
    ByteStream out;
    for (auto _ : state) {
        out.reset();
        out.write(kBlockBytes, block.data());
        ByteStream in;
        in.initFromData(out.data(), out.bytesUsed());
        in.read(kBlockBytes, back.data());
        // Observing back and clobbering memory keeps the read into back from being removed.
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    // 2 × 1,048,576 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * int64_t(kBlockBytes) * 2);
}
BENCHMARK(BM_ByteStreamLargeBlock);

void BM_MemcpyLargeBlock(benchmark::State& state) {
    const std::vector<uint8_t> block(size_t(kBlockBytes), 0x5A);
    std::vector<uint8_t> buffer(block.size());
    std::vector<uint8_t> back(block.size());
    for (auto _ : state) {
        // The ClobberMemory call between the copies keeps the second copy from being folded into a
        // direct copy from block.
        std::memcpy(buffer.data(), block.data(), block.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), buffer.data(), buffer.size());
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlockBytes) * 2);
}
BENCHMARK(BM_MemcpyLargeBlock);

// Both sides of one comparison, timed in the same iteration.
template <class Stream, class Copy>
void compareInOneRun(benchmark::State& state, Stream stream, Copy copy, int64_t bytes) {
    using Clock = std::chrono::steady_clock;
    // Totals across all iterations, so ratio is the total stream time over the total copy time.
    double streamSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        stream();
        const auto middle = Clock::now();
        copy();
        const auto end = Clock::now();
        streamSeconds += std::chrono::duration<double>(middle - start).count();
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    // If the copies took no measurable time, ratio is 0 rather than a division by zero.
    state.counters["ratio"] = copySeconds > 0 ? streamSeconds / copySeconds : 0;
    state.SetBytesProcessed(state.iterations() * bytes);
}



void BM_ByteStreamTypedValuesVsMemcpy(benchmark::State& state) {
    ByteStream out;
    std::vector<uint8_t> buffer(size_t(kValues) * kRoundBytes);
    // Both lambdas capture by reference, so out and buffer persist across iterations, as in the
    // separate benchmarks.
    compareInOneRun(state, [&] { streamTypedRound(out); }, [&] { memcpyTypedRound(buffer); },
        int64_t(kValues) * kRoundBytes * 2);
}
BENCHMARK(BM_ByteStreamTypedValuesVsMemcpy);

void BM_ByteStreamDirectTypedValuesVsMemcpy(benchmark::State& state) {
    ByteStream out;
    std::vector<uint8_t> buffer(size_t(kValues) * kRoundBytes);
    compareInOneRun(state, [&] { streamDirectTypedRound(out); }, [&] { memcpyTypedRound(buffer); },
        int64_t(kValues) * kRoundBytes * 2);
}
BENCHMARK(BM_ByteStreamDirectTypedValuesVsMemcpy);

void BM_ByteStreamLargeBlockVsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> block(size_t(kBlockBytes), 0x5A);
    std::vector<uint8_t> back(block.size());
    std::vector<uint8_t> buffer(block.size());
    ByteStream out;
    // The same steps as BM_ByteStreamLargeBlock and BM_MemcpyLargeBlock, placed side by side in
    // one iteration.
    compareInOneRun(state,
        [&] {
            out.reset();
            out.write(kBlockBytes, block.data());
            ByteStream in;
            in.initFromData(out.data(), out.bytesUsed());
            in.read(kBlockBytes, back.data());
            benchmark::DoNotOptimize(back.data());
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(buffer.data(), block.data(), block.size());
            benchmark::ClobberMemory();
            std::memcpy(back.data(), buffer.data(), buffer.size());
            benchmark::DoNotOptimize(back.data());
            benchmark::ClobberMemory();
        },
        int64_t(kBlockBytes) * 2);
}
BENCHMARK(BM_ByteStreamLargeBlockVsMemcpy);

} // namespace
