// The OBJ model reader's fuzz target; see ObjReaderFuzz.h.
#include "content/fuzz/ObjReaderFuzz.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/ObjectCache.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "fuzz/FuzzContentRoot.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

namespace {

namespace fs = std::filesystem;

// The shared fuzz content root with one model file the inputs are written into, indexed
// once so the cache finds it by name.
bool setUp() {
    // Moves the process's current folder into the fuzz content root, so every relative path used
    // later, including the one each input is written to, resolves inside it.
    fs::current_path(fuzzsupport::fuzzContentRoot());
    fs::create_directories("mainmod/models");
    // The empty file has to exist before the index is built, or the cache could not find
    // "models/fuzz.obj" by name; its contents are replaced for every input.
    std::ofstream("mainmod/models/fuzz.obj", std::ios::binary) << "";
    getModConfig().buildFileIndex();
    // Flushing here keeps messages from setting up out of the first input's log.
    getGameLog().flush();
    return true;
}

// Splits text into lines that keep their trailing newline, so joining the pieces gives back the
// text byte for byte; "v 1\nf 1" gives "v 1\n" and "f 1", and empty text gives no lines.
std::vector<std::string> splitKeepingEnds(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends at the text's end instead of past it.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string interestingNumber(Random& random, bool index) {
    static const char* const indices[] = {"0", "1", "2", "3", "-1", "65535", "65536", "65537", "2147483648",
        "-2147483649", "99999999999999999999999", "+3", "4"};
    static const char* const floats[] = {"0", "-0", "1", "-1.5", "nan", "inf", "-inf", "1e39", "-1e39", "1e-50",
        "3.4028235e38", "0x1p3", "1e", ".", "+-1"};
    // The bounds 13 and 15 are the lengths of the two arrays and must change with them; face lines
    // get the index list, every other line the float list.
    return index ? indices[random.below(13)] : floats[random.below(15)];
}

} // namespace

int fuzzObjReader(const uint8_t* data, size_t size) {
    // A function-local static, so the content root is set up by the first input only.
    static const bool ready = setUp();
    (void)ready;
    {
        // The inner scope closes the stream, so the bytes are on disk before the cache opens the
        // file.
        std::ofstream out("mainmod/models/fuzz.obj", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // An input the reader refuses is accepted silently; only a model that loads is checked, and
    // any broken rule aborts so the fuzzer keeps the input as a crash.
    if (const PreloadedModel* model = getPreloadedModelFile("models/fuzz.obj", false)) {
        // Indices are uint16_t, so at most 65536 vertices can be reached, and each triangle takes
        // three indices.
        if (model->indices.size() % 3 != 0 || model->vertices.size() > 65536) std::abort();
        for (uint16_t index : model->indices)
            if (index >= model->vertices.size()) std::abort();
    }
    // Without emptying the cache the next input would get this model back instead of reading the
    // file again.
    clearPreloadedModels();
    getGameLog().flush();
    return 0;
}

size_t mutateObj(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = splitKeepingEnds(text);
    // Text with no lines, and one call in 16, falls back to the plain byte mutator.
    if (lines.empty() || random.oneIn(16)) return bytes(data, size, maxSize);
    // The line is picked before the kind of edit, so every case below acts on the same index;
    // inserts go in front of it.
    const size_t pick = random.below(uint32_t(lines.size()));
    switch (random.below(7)) {
    case 0: { // one number of a line
        std::string& line = lines[pick];
        std::vector<size_t> starts;
        // A number starts after a space or a slash; for "f 1/2 3\n" the starts are 2, 4 and 6.
        for (size_t i = 1; i < line.size(); ++i)
            if ((line[i - 1] == ' ' || line[i - 1] == '/') && line[i] != ' ' && line[i] != '\n') starts.push_back(i);
        if (starts.empty()) break;
        const size_t start = starts[random.below(uint32_t(starts.size()))];
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '/' && line[end] != '\n' && line[end] != '\r') ++end;
        // Only lines starting with 'f' get index values; all other lines get float values.
        line.replace(start, end - start, interestingNumber(random, line[0] == 'f'));
        break;
    }
    case 1: { // a face element more or less
        std::string& line = lines[pick];
        if (line.empty() || line[0] != 'f') break;
        const size_t space = line.rfind(' ');
        // The space must lie past position 1 so at least one element is left: "f 1 2 3\n" becomes
        // "f 1 2\n", while "f 1\n" gets an element appended instead.
        if (random.oneIn(2) && space != std::string::npos && space > 1) {
            const bool ended = line.back() == '\n';
            line.resize(space);
            if (ended) line += '\n';
        } else {
            // The newline comes off before the new element is added and goes back on at the end,
            // so the element lands inside the line.
            const bool ended = !line.empty() && line.back() == '\n';
            if (ended) line.pop_back();
            line += " " + interestingNumber(random, true) + "/" + interestingNumber(random, true) +
                    (random.oneIn(2) ? "/" + interestingNumber(random, true) : "") + (ended ? "\n" : "");
        }
        break;
    }
    case 2: { // a new line of one of the kinds
        static const char* const forms[] = {"v 1 2 3\n", "vt 0.5 0.25\n", "vn 0 0 1\n", "f 1/1 2/2 3/3\n",
            "f 1/1/1 2/2/1 3/3/1\n", "g group\n", "# note\n", "vx 1\n", "f\n", "usemtl a\n", "s off\n"};
        // The new line goes in front of the picked one.
        lines.insert(lines.begin() + ptrdiff_t(pick), forms[random.below(11)]);
        break;
    }
    case 3: // drop or double a line
        if (random.oneIn(2)) lines.erase(lines.begin() + ptrdiff_t(pick));
        else lines.insert(lines.begin() + ptrdiff_t(pick), lines[pick]);
        break;
    case 4: { // a line end
        std::string& line = lines[pick];
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            line += random.oneIn(2) ? "\r\n" : "\r";
        }
        break;
    }
    case 5: // many faces over the same vertices
        // Twenty equal triangles appended at the end stress the reader's handling of repeated
        // faces.
        for (int i = 0; i < 20; ++i) lines.push_back("f 1/1 2/2 3/3\n");
        break;
    default:
        lines[pick] = fuzzfields::mutateBytes(lines[pick], bytes, 16);
        break;
    }
    std::string out;
    // Joining the lines gives the whole text back with the one edit applied.
    for (const std::string& line : lines) out += line;
    return fuzzfields::putBack(out, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
// libFuzzer's own byte mutator, passed to mutateObj as its fallback.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzObjReader(data, size); }
// libFuzzer calls this hook instead of its default mutation when it is defined.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateObj(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
