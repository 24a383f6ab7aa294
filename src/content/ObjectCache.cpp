#include "content/ObjectCache.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "content/LoaderConventions.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "platform/WholeFile.h"

std::vector<std::unique_ptr<PreloadedObjFile>> preloadedObjFiles;
std::vector<std::unique_ptr<PreloadedModel>> preloadedModels;

namespace {

constexpr int32_t kSectionGetPreloadedModelFile = 202;
constexpr int32_t kSectionGetPreloadedObjFile = 203;
// 16-bit indices address this many vertices.
constexpr size_t kMaxModelVertices = 65536;

std::string cacheName(const std::string& path) {
    return replaceAll(path, "\\", "/");
}

// Opens the content file behind the cache name; null (and the log line when asked) when
// it cannot be opened.
// Every byte of the cached file `name`; false (with the missing file logged when asked)
// when it cannot be opened. `read` tells whether the whole file was read.
bool readCached(const std::string& name, bool log, std::vector<uint8_t>& bytes, bool& read) {
    ModConfig& config = getModConfig();
    const std::string file = config.contentFilePath(config.resolvePath(name));
    const platform::WholeFileRead result = file.empty()
                                               ? platform::WholeFileRead::NotOpened
                                               : platform::readWholeFile(file, platform::kMaxCachedModelFileBytes, bytes);
    if (result == platform::WholeFileRead::NotOpened) {
        if (log) getGameLog().writeText("Could not load file " + name + "\n");
        return false;
    }
    read = result == platform::WholeFileRead::Read;
    return true;
}

// --- OBJ text, read as the C library's formatted input reads it, with C-locale numbers ---

class ObjText {
public:
    explicit ObjText(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    static constexpr int kEnd = -1;

    int get() { return position_ < bytes_.size() ? bytes_[position_++] : kEnd; }
    bool atEnd() const { return position_ >= bytes_.size(); }

    // Skips to just after the next "\n", or to the end.
    void skipLine() {
        while (position_ < bytes_.size() && bytes_[position_++] != '\n') {
        }
    }
    void skipSpace() {
        while (position_ < bytes_.size() && isSpace(bytes_[position_])) ++position_;
    }
    // A literal of the pattern: taken only when it is the next character.
    bool match(char c) {
        if (position_ < bytes_.size() && bytes_[position_] == static_cast<uint8_t>(c)) {
            ++position_;
            return true;
        }
        return false;
    }
    // "%f": leading white space skipped, then a number by C-locale rules.
    bool scanFloat(float& value) {
        skipSpace();
        const char* begin = reinterpret_cast<const char*>(bytes_.data()) + position_;
        const char* end = reinterpret_cast<const char*>(bytes_.data()) + bytes_.size();
        const char* start = begin;
        if (start < end && *start == '+') {
            ++start;
            if (start < end && *start == '-') return false;
        }
        double parsed = 0.0;
        const auto result = std::from_chars(start, end, parsed, std::chars_format::general);
        if (result.ptr == start) return false;
        if (result.ec == std::errc::result_out_of_range) {
            // Too large gives infinity, too small gives zero, as the C library's reading does.
            const char* exponent = std::find_if(start, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
            const bool tiny = exponent != result.ptr && exponent + 1 < result.ptr && exponent[1] == '-';
            parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (*start == '-') parsed = -parsed;
        }
        if (std::isfinite(parsed) && std::fabs(parsed) > FLT_MAX)
            parsed = parsed < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        value = static_cast<float>(parsed);
        position_ += static_cast<size_t>(result.ptr - begin);
        return true;
    }
    // "%d": leading white space skipped, then a decimal number (kept within 64 bits).
    // Gives 1 when read, 0 when the next character is no number, kEnd at the end.
    int scanInt(int64_t& value) {
        skipSpace();
        if (atEnd()) return kEnd;
        size_t at = position_;
        bool negative = false;
        if (bytes_[at] == '+' || bytes_[at] == '-') {
            negative = bytes_[at] == '-';
            ++at;
        }
        if (at >= bytes_.size() || !isDigit(bytes_[at])) return 0;
        int64_t number = 0;
        while (at < bytes_.size() && isDigit(bytes_[at])) {
            if (number < (std::numeric_limits<int64_t>::max() - 9) / 10) number = number * 10 + (bytes_[at] - '0');
            ++at;
        }
        value = negative ? -number : number;
        position_ = at;
        return 1;
    }

private:
    static bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
    static bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
};

struct TextureCoordinate {
    float u = 0, v = 0;
};

struct Normal {
    float x = 0, y = 0, z = 0;
};

// Reads the three numbers of a "v" or "vn" line ("%f %f %f\n"); numbers that are not
// there stay 0.
void readTriple(ObjText& text, float& a, float& b, float& c) {
    a = b = c = 0;
    if (text.scanFloat(a) && text.scanFloat(b) && text.scanFloat(c)) text.skipSpace();
}

// 1-based index into a list of `size` entries.
bool validIndex(int64_t index, size_t size) {
    return index >= 1 && static_cast<uint64_t>(index) <= size;
}

// Reads the OBJ text into the model; false on a reading error.
bool readObj(ObjText& text, PreloadedModel& model) {
    std::vector<TextureCoordinate> coordinates;
    std::vector<Normal> normals;
    for (;;) {
        const int c = text.get();
        if (c == ObjText::kEnd || c == 255) break;
        switch (c) {
        case '#':
        case 'g':
        case 's':
        case 'u':
            text.skipLine();
            break;
        case 'v': {
            const int kind = text.get();
            if (kind == ' ') {
                ModelVertex vertex;
                float x, y, z;
                readTriple(text, x, y, z);
                vertex.x = x;
                vertex.y = y;
                vertex.z = -z;
                if (model.vertices.size() >= kMaxModelVertices) return false;
                model.vertices.push_back(vertex);
                model.boundingSphere.addPoint(vertex.x, vertex.y, vertex.z);
            } else if (kind == 'n') {
                Normal normal;
                readTriple(text, normal.x, normal.y, normal.z);
                normal.z = -normal.z;
                normals.push_back(normal);
            } else if (kind == 't') {
                TextureCoordinate coordinate;
                if (text.scanFloat(coordinate.u) && text.scanFloat(coordinate.v)) text.skipSpace();
                coordinate.v = 1.0f - coordinate.v;
                coordinates.push_back(coordinate);
            } else {
                return false;
            }
            break;
        }
        case 'f': {
            int next = text.get();
            int elements = 0;
            // A face ends at its line break; the end of the file ends it as well.
            while (next != '\n' && next != '\r' && next != ObjText::kEnd) {
                int64_t p = 0, t = 0, k = 0;
                int read = text.scanInt(p);
                if (read == 1) {
                    if (text.match('/') && text.scanInt(t) == 1) {
                        read = 2;
                        if (text.match('/') && text.scanInt(k) == 1) read = 3;
                    }
                }
                if (read == 0 || read == ObjText::kEnd) break; // the face ends where the reading stopped
                if (read != 2 && read != 3) return false;
                // Indices outside their lists would read beyond them: the file is broken.
                if (!validIndex(p, model.vertices.size()) || !validIndex(t, coordinates.size())) return false;
                if (read == 3 && !validIndex(k, normals.size())) return false;
                if (p != t) {
                    if (model.vertices.size() >= kMaxModelVertices) return false;
                    const ModelVertex copy = model.vertices[static_cast<size_t>(p - 1)];
                    model.vertices.push_back(copy);
                    p = static_cast<int64_t>(model.vertices.size());
                }
                ModelVertex& vertex = model.vertices[static_cast<size_t>(p - 1)];
                vertex.u = coordinates[static_cast<size_t>(t - 1)].u;
                vertex.v = coordinates[static_cast<size_t>(t - 1)].v;
                if (read == 3) {
                    const Normal& normal = normals[static_cast<size_t>(k - 1)];
                    vertex.nx = normal.x;
                    vertex.ny = normal.y;
                    vertex.nz = normal.z;
                }
                model.indices.push_back(static_cast<uint16_t>(p - 1));
                ++elements;
                next = text.get();
            }
            // Only triangles can be drawn; a line that holds no face element adds nothing.
            if (elements != 0 && elements != 3) return false;
            break;
        }
        default:
            break;
        }
    }
    for (size_t i = 0; i + 2 < model.indices.size(); i += 3) std::swap(model.indices[i], model.indices[i + 1]);
    return true;
}

} // namespace

void releaseModelBuffers(PreloadedModel& model) {
    if (model.bufferDevice) {
        model.bufferDevice->release(model.vertexBuffer);
        model.bufferDevice->release(model.indexBuffer);
    }
    model.vertexBuffer = {};
    model.indexBuffer = {};
    model.bufferDevice = nullptr;
}

PreloadedObjFile* getPreloadedObjFile(const std::string& path, bool log) {
    ProfilerScope section(kSectionGetPreloadedObjFile);
    const std::string name = cacheName(path);
    for (const auto& entry : preloadedObjFiles)
        if (entry->name == name) return entry.get();

    std::vector<uint8_t> bytes;
    bool read = false;
    if (!readCached(name, log, bytes, read)) return nullptr;

    ByteStream stream;
    uint32_t length = 0;
    if (read) stream.initFromData(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!read || !stream.readUInt32(length) || !stream.canHold(length, 1)) {
        // The length field promises more than the file holds: nothing of it is trusted.
        InfoHandler::reportDataError("Info Handler: ERROR: Object file " + name +
            " is damaged: it is shorter than its length field says.\n");
        return nullptr;
    }
    auto entry = std::make_unique<PreloadedObjFile>();
    entry->name = name;
    entry->size = length;
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    bytes.resize(length);
    bytes.shrink_to_fit();
    entry->data = std::move(bytes);
    preloadedObjFiles.push_back(std::move(entry));
    return preloadedObjFiles.back().get();
}

PreloadedModel* getPreloadedModelFile(const std::string& path, bool log) {
    ProfilerScope section(kSectionGetPreloadedModelFile);
    const std::string name = cacheName(path);
    for (const auto& model : preloadedModels)
        if (model->name == name) return model.get();

    std::vector<uint8_t> bytes;
    bool read = false;
    if (!readCached(name, log, bytes, read)) return nullptr;

    auto model = std::make_unique<PreloadedModel>();
    model->name = name;
    ObjText text(bytes);
    if (!read || !readObj(text, *model)) {
        InfoHandler::reportDataError("Error reading model: " + name);
        return nullptr;
    }
    preloadedModels.push_back(std::move(model));
    return preloadedModels.back().get();
}

void clearPreloadedObjFiles() {
    preloadedObjFiles.clear();
}

void clearPreloadedModels() {
    for (const auto& model : preloadedModels) releaseModelBuffers(*model);
    preloadedModels.clear();
}

void releasePreloadedModelBuffers() {
    for (const auto& model : preloadedModels) releaseModelBuffers(*model);
}
