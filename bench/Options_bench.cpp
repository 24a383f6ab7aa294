// Per-mod stored values: reading one of 1,000 values of the options store (the target is
// under 1 µs a read), and writing a changed one (a safe write of the whole file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/Options.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStoredValues = 1000;
constexpr int32_t kModId = 7;

// A config folder of its own holding 1,000 values of one mod, made once.
struct StoreWithValues {
    fs::path root;

    StoreWithValues() {
        root = fs::temp_directory_path() / ("tallowfen-bench-options-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        for (int i = 0; i < kStoredValues; ++i) getOptions().setModVariable(kModId, name(i), i * 0.25);
    }
    ~StoreWithValues() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    static std::string name(int i) { return "questStage" + std::to_string(i); }
};

StoreWithValues& store() {
    static StoreWithValues values;
    return values;
}

void BM_GetModVariable(benchmark::State& state) {
    store();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getOptions().getModVariable(kModId, StoreWithValues::name(i)));
        i = (i + 397) % kStoredValues;
    }
}
BENCHMARK(BM_GetModVariable);

void BM_SetModVariableChanged(benchmark::State& state) {
    store();
    double value = 0.0;
    for (auto _ : state) {
        value += 1.0;
        getOptions().setModVariable(kModId, StoreWithValues::name(500), value);
    }
}
BENCHMARK(BM_SetModVariableChanged)->Unit(benchmark::kMicrosecond);

} // namespace
