// A fuzz target built without libFuzzer (tests/CMakeLists.txt, tallowfen_add_fuzzer): every
// file named on the command line, and every file of every folder named, goes once through the
// target's entry point, as libFuzzer runs a target over its seeds. A target that crashes or
// aborts on one ends the run there; the files are named as they go, so the last one named is
// the culprit. A folder without files fails the run: a replay of nothing proves nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// The targets' own mutators fall back on libFuzzer's; a replay never mutates.
extern "C" size_t LLVMFuzzerMutate(uint8_t*, size_t size, size_t) { return size; }

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path named = argv[i];
        std::error_code ec;
        if (fs::is_directory(named, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(named, ec))
                if (entry.is_regular_file()) files.push_back(entry.path());
            if (files.empty()) {
                std::fprintf(stderr, "replay: no input in the folder %s\n", named.c_str());
                return 1;
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::is_regular_file(named, ec)) {
            inputs.push_back(named);
        } else {
            std::fprintf(stderr, "replay: no file or folder %s\n", named.c_str());
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <input file or folder>...\n", argv[0]);
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "replay: %s could not be read\n", input.c_str());
            return 1;
        }
        std::printf("replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replay: %zu inputs read\n", inputs.size());
    return 0;
}
