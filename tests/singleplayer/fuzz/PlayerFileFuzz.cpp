// The player-file reader's fuzz target; see PlayerFileFuzz.h.
#include "singleplayer/fuzz/PlayerFileFuzz.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "fuzz/FieldMutator.h"
#include "fuzz/FuzzContentRoot.h"
#include "singleplayer/PlayerFile.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;
using namespace playerfile;

namespace {

bool parseWhole(const std::vector<uint8_t>& file, PlayerFileData& data) {
    const uint8_t* payload = nullptr;
    size_t length = 0;
    return splitPlayerFile(file, payload, length) && readPlayerFilePayload(payload, length, data) == ReadResult::Done;
}

// One change to a parsed value: a field, a list grown or emptied, a text made long.
void mutateValue(PlayerFileData& d, Random& random) {
    switch (random.below(10)) {
    case 0: d.topCaption.assign(random.oneIn(2) ? 4998 : 5003, 'x'); break;
    case 1: d.inventory.resize(random.below(300)); d.inventoryCount = int32_t(d.inventory.size()); break;
    case 2: d.statusEffects.resize(random.below(40)); break;
    case 3: d.followers.clear(); break;
    case 4: if (!d.followers.empty()) d.followers.push_back(d.followers.front()); break;
    case 5: d.mapName = random.oneIn(2) ? "../up.map" : "sub/inner.map"; break;
    case 6: d.variables.emplace_back(int32_t(random.interesting(32)), double(random.interesting(32))); break;
    case 7: d.playerEffects.resize(random.below(260)); break;
    case 8: d.waitingScripts.resize(random.below(4)); break;
    default: d.clock = double(random.interesting(32)) * (random.oneIn(2) ? -1.0 : 1.0); break;
    }
}

}  // namespace

int fuzzPlayerFileReader(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    PlayerFileData value;
    value.topCaption = "before";
    const uint8_t* payload = nullptr;
    size_t length = 0;
    if (splitPlayerFile(file, payload, length)) {
        const ReadResult result = readPlayerFilePayload(payload, length, value);
        if (result != ReadResult::Done && value.topCaption != "before") std::abort();
        PlayerFileHeader header;
        readPlayerFileHeader(payload, length, header);
        if (result == ReadResult::Done) {
            // Written again (old followers are left out), the value reads back as the same bytes.
            const std::vector<uint8_t> again = playerFileBytes(value);
            PlayerFileData back;
            if (!parseWhole(again, back)) {
                // Only a map name the old form never checked (before version 6 there is none).
                if (value.version >= 6) std::abort();
            } else if (playerFileBytes(back) != again) {
                std::abort();
            }
        }
    }
    getGameLog().flush();
    return 0;
}

size_t mutatePlayerFile(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    std::string file(reinterpret_cast<const char*>(data), size);
    if (file.size() < 5 || random.oneIn(16)) return bytes(data, size, maxSize);
    switch (random.below(8)) {
    case 0: // the outer length
        fuzzfields::putLittle(file, 0, random.oneIn(2) ? random.interesting(32) : uint32_t(file.size() - 4 - random.below(3)), 4);
        break;
    case 1: { // the version, across the gates and between the forms
        static const uint8_t versions[] = {0, 1, 2, 4, 6, 7, 10, 11, 22, 23, 25, 35, 37, 39, 42, 43, 44, 45, 46, 47,
                                           48, 50, 51, 52, 255};
        file[4] = char(versions[random.below(sizeof versions)]);
        break;
    }
    case 2:
    case 3: { // a field of the parsed value, written back whole
        std::vector<uint8_t> bytesIn(file.begin(), file.end());
        PlayerFileData value;
        if (!parseWhole(bytesIn, value)) return bytes(data, size, maxSize);
        mutateValue(value, random);
        const std::vector<uint8_t> out = playerFileBytes(value);
        file.assign(out.begin(), out.end());
        break;
    }
    case 4:
    case 5: { // a number the field mutator finds, at the form's step
        const int step = uint8_t(file[4]) >= kOldestBytePlayerFile ? 8 : 1;
        if (!fuzzsupport::mutateFields(reinterpret_cast<uint8_t*>(file.data()) + 4, file.size() - 4, seed, step))
            return bytes(data, size, maxSize);
        break;
    }
    case 6:
        file.resize(4 + random.below(uint32_t(file.size() - 4)));
        break;
    default:
        file = fuzzfields::mutateBytes(file, bytes, 64);
        break;
    }
    return fuzzfields::putBack(file, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
// The fuzzer reads against the main content like the other record readers (the replay test
// brings its own).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::fuzzContentView();
    return fuzzPlayerFileReader(data, size);
}
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutatePlayerFile(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
