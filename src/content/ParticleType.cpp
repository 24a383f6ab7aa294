/*
 * Builds the particle-type table from the particle definition files, and converts the legacy
 * line-based particles.dat into ini form. loadParticleTypes runs the conversion first when it is
 * due. It then releases the held texture references, empties the table, puts the template back
 * under -1 and reads each definition file with its own id window. loadParticleFile fills every
 * missing key from that template. The name index is rebuilt only after both files are read, so
 * name lookups see the whole table. The conversion reads records into ParticleType values and
 * writes them through IniText: id, texture and colours always, other values only where they differ
 * from a default-constructed template.
 */
#include "content/ParticleType.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/SafeWrite.h"

std::unordered_map<int32_t, ParticleType> particleTypeTable;
// Reset to 1 on every load, so it stays at least 1 even when nothing above id 0 is stored.
int32_t highestParticleTypeId = 1;

namespace {

// Table key of the template record; a section without an id key also reads as -1.
constexpr int32_t kTemplateId = -1;
// Width of each definition file's id window: the first file is checked against 0..500, the second
// against 500..1000.
constexpr int32_t kWindowSize = 500;
// Buffer size for each line read from the legacy file.
constexpr int kLegacyLineSize = 2000;
// A legacy record is one id line followed by 19 value lines.
constexpr int kLegacyRecordLines = 20;

// Name -> the lowest id of that name, rebuilt with the table.
std::unordered_map<std::string, int32_t>& nameIndex() {
    static std::unordered_map<std::string, int32_t> index;
    return index;
}

// Saturates instead of wrapping: strtoll's 64-bit result for "3000000000" becomes 2147483647.
int32_t clampToInt32(long long value) {
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The C library's text-to-integer reading: the leading number, 0 when there is none.
int32_t leadingInteger(const std::string& text) {
    // For example, " 42abc" gives 42 (strtoll skips leading white space), and "abc" gives 0.
    return clampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

// Same reading for reals: "0.5x" gives 0.5, and text with no number gives 0.
float leadingReal(const std::string& text) {
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// Drops the table's texture references before the records go.
void releaseTextures() {
    // Each record holds one reference to its texture. Setting the pointer to null after releasing
    // it keeps a later call (releaseParticleTextures, then a load) from releasing the same
    // reference twice.
    for (auto& entry : particleTypeTable) {
        if (entry.second.textureHandle) entry.second.textureHandle->release();
        entry.second.textureHandle = nullptr;
    }
}

void loadParticleFile(const std::string& contentPath, int32_t windowStart) {
    IniFile ini = InfoHandler::openDefinitionFile(contentPath);
    const std::vector<std::string> sections = ini.getSections();
    // .at throws when the template is missing, so loadParticleTypes must insert it before any file
    // is read.
    const ParticleType& base = particleTypeTable.at(kTemplateId);

    // Merged section names are only reported here; the loop below still reads every listed
    // section.
    for (const std::string& section : sections) {
        if (InfoHandler::isMergedSection(ini, section))
            InfoHandler::reportDataError("Info Handler: ERROR: Two particles with the name: " + section + "\n");
    }

    // Collected at most once per file, on the first repeated id, and passed to nextFreeId together
    // with the table check.
    std::vector<int32_t> fileIds; // gathered when a repeated id first needs them
    bool fileIdsRead = false;
    for (size_t position = 0; position < sections.size(); ++position) {
        const std::string& section = sections[position];
        ParticleType type;
        type.name = section;
        const IniSection fields = ini.section(section);
        type.id = fields.getLong("id", -1);
        // The first section is exempt (the converted file starts with the id-less "default"
        // section). The report alone does not skip the section; the window check below decides
        // that.
        if (position > 0 && type.id < 0)
            InfoHandler::reportDataError("Info Handler: ERROR: Particle has no ID: " + section + "\n");
        // A section that fails the window check is dropped before anything is stored.
        if (!InfoHandler::checkIdWindow("Particle", type.id, windowStart, windowStart + kWindowSize)) continue;

        // Every key the section lacks takes the template's value; for example, no sizeMin gives
        // 1.0.
        type.texture = fields.getString("texture", base.texture);
        type.blend_type = fields.getLong("blend_type", base.blend_type);
        type.fadeType = fields.getLong("fadeType", base.fadeType);
        type.sizeMin = InfoHandler::checkedReal(fields, "Particle", section, "sizeMin", base.sizeMin);
        type.sizeMax = InfoHandler::checkedReal(fields, "Particle", section, "sizeMax", base.sizeMax);
        type.max_speed = InfoHandler::checkedReal(fields, "Particle", section, "max_speed", base.max_speed);
        type.min_speed = InfoHandler::checkedReal(fields, "Particle", section, "min_speed", base.min_speed);
        type.max_speed_z = InfoHandler::checkedReal(fields, "Particle", section, "max_speed_z", base.max_speed_z);
        type.life_time_min = InfoHandler::checkedReal(fields, "Particle", section, "life_time_min", base.life_time_min);
        type.life_time_max = InfoHandler::checkedReal(fields, "Particle", section, "life_time_max", base.life_time_max);
        type.emitTimeMin = InfoHandler::checkedReal(fields, "Particle", section, "emitTimeMin", base.emitTimeMin);
        type.emitTimeMax = InfoHandler::checkedReal(fields, "Particle", section, "emitTimeMax", base.emitTimeMax);
        type.emitterArea = InfoHandler::checkedReal(fields, "Particle", section, "emitterArea", base.emitterArea);
        type.emitterOffsetZ = InfoHandler::checkedReal(fields, "Particle", section, "emitterOffsetZ", base.emitterOffsetZ);
        type.simultaneousEmitCount = fields.getLong("simultaneousEmitCount", base.simultaneousEmitCount);
        type.gravity = InfoHandler::checkedReal(fields, "Particle", section, "gravity", base.gravity);
        type.fadeInPercent = InfoHandler::checkedReal(fields, "Particle", section, "fadeInPercent", base.fadeInPercent);
        type.removeIfOutsideCamera = fields.getBool("removeIfOutsideCamera", base.removeIfOutsideCamera);
        type.emitAngle = InfoHandler::checkedReal(fields, "Particle", section, "emitAngle", base.emitAngle);
        type.color_min = fields.getIntList("color_min", base.color_min);
        type.color_middle = fields.getIntList("color_middle", base.color_middle);
        type.color_max = fields.getIntList("color_max", base.color_max);

        // A positive id already in the table, from this file or the earlier one, is rejected and
        // reported with the next free id as a suggestion, so the first section holding it wins. Id
        // 0 is not covered here and falls through to replacement below.
        if (type.id > 0 && particleTypeTable.count(type.id) > 0) {
            if (!fileIdsRead) {
                fileIds = InfoHandler::sectionIds(ini, sections, -1);
                fileIdsRead = true;
            }
            const int32_t next = InfoHandler::nextFreeId(
                windowStart, [](int32_t id) { return particleTypeTable.count(id) > 0; }, fileIds);
            InfoHandler::reportDataError(InfoHandler::duplicateIdMessage("particles", type.id, section, next));
            continue;
        }

        // The texture record is taken once the section is known to be stored, so every
        // reference the table holds is released again at the next load.
        if (theView)
            type.textureHandle =
                theView->lookForTexture("graphics/particles/" + type.texture, false, "graphics/default.png");
        auto stored = particleTypeTable.find(type.id);
        if (stored != particleTypeTable.end()) { // id 0 again: the later section replaces it
            // Without this, the replaced record's texture reference would be overwritten
            // unreleased.
            if (stored->second.textureHandle) stored->second.textureHandle->release();
            stored->second = std::move(type);
        } else {
            stored = particleTypeTable.emplace(type.id, std::move(type)).first;
        }
        // Only stored ids raise it; skipped and rejected sections leave it unchanged.
        highestParticleTypeId = std::max(highestParticleTypeId, stored->first);
    }
    ini.close();
}

// Table iteration order is unspecified, so the lowest id is kept by comparison, not by insertion
// order. A name held by ids 7 and 3 ends as 3 either way.
void rebuildNameIndex() {
    auto& index = nameIndex();
    index.clear();
    for (const auto& [id, type] : particleTypeTable) {
        if (id == kTemplateId) continue;
        auto [it, added] = index.emplace(type.name, id);
        if (!added && id < it->second) it->second = id;
    }
}

// --- the legacy "script/particles.dat" ----------------------------------------------------

// One record of the legacy file, as its lines give it.
struct LegacyParticle {
    ParticleType type;
    std::vector<int32_t> colors[3];
};

// "10, 20" gives 10 and 20, padded to {10,20,255,255}. More than four numbers are kept here;
// setColor later writes only the first four.
std::vector<int32_t> legacyColor(const std::string& line) {
    std::vector<std::string> pieces;
    splitString(pieces, line, ",");
    std::vector<int32_t> color;
    for (const std::string& piece : pieces) color.push_back(leadingInteger(piece));
    // Each colour is written as four numbers; a short line is padded with full intensity.
    while (color.size() < 4) color.push_back(255);
    return color;
}

// Reads the 19 lines after the id into the record; false when the file ends first.
bool readLegacyRecord(std::FILE* file, int32_t id, ParticleType& type) {
    std::vector<std::string> lines;
    char buffer[kLegacyLineSize];
    // A record cut short returns false before any field is set, so the caller drops it whole.
    while (lines.size() < kLegacyRecordLines - 1) {
        if (!readTrimmedLine(buffer, kLegacyLineSize, file)) return false;
        lines.emplace_back(buffer);
    }
    // The line order is fixed: name, texture, two sizes, blend type, two speeds, two lifetimes,
    // fade-in, three colours, two emit times, emit count, area, fade type and gravity. min_speed,
    // emitterOffsetZ and emitAngle have no line and keep their defaults.
    type.id = id;
    type.name = lines[0];
    type.texture = lines[1];
    type.sizeMin = leadingReal(lines[2]);
    type.sizeMax = leadingReal(lines[3]);
    type.blend_type = leadingInteger(lines[4]);
    type.max_speed = leadingReal(lines[5]);
    type.max_speed_z = leadingReal(lines[6]);
    type.life_time_min = leadingReal(lines[7]);
    type.life_time_max = leadingReal(lines[8]);
    type.fadeInPercent = leadingReal(lines[9]);
    type.color_min = legacyColor(lines[10]);
    type.color_middle = legacyColor(lines[11]);
    type.color_max = legacyColor(lines[12]);
    type.emitTimeMin = leadingReal(lines[13]);
    type.emitTimeMax = leadingReal(lines[14]);
    type.simultaneousEmitCount = leadingInteger(lines[15]);
    type.emitterArea = leadingReal(lines[16]);
    type.fadeType = leadingInteger(lines[17]);
    type.gravity = leadingReal(lines[18]);
    type.removeIfOutsideCamera = true;
    return true;
}

// The ini text as the one-value writers would leave it when called key by key on a new
// file: sections and keys in order of first writing (names matched ignoring case), a
// repeated key taking the later value in place. Built whole and written once.
class IniText {
public:
    // Because matching ignores case, records named "Smoke" and "smoke" share one section. That
    // section keeps the first spelling, and the later record's keys overwrite the earlier ones.
    void set(const std::string& section, const std::string& key, const std::string& value) {
        auto found = std::find_if(sections_.begin(), sections_.end(),
            [&](const Section& s) { return equalsIgnoreCase(s.name, section); });
        if (found == sections_.end()) {
            sections_.push_back({section, {}});
            found = sections_.end() - 1;
        }
        for (auto& [name, text] : found->keys) {
            if (equalsIgnoreCase(name, key)) {
                text = value;
                return;
            }
        }
        found->keys.emplace_back(key, value);
    }
    void setInt(const std::string& section, const std::string& key, int32_t value) {
        char buffer[32];
        // For example, 500 becomes "500".
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
        set(section, key, buffer);
    }
    void setFloat(const std::string& section, const std::string& key, float value) {
        char buffer[255];
        // %f always gives six decimals; 0.2f becomes "0.200000".
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
        set(section, key, buffer);
    }
    void setColor(const std::string& section, const std::string& key, const std::vector<int32_t>& color) {
        std::string text;
        // Only the first four numbers are written, joined by commas without spaces. An empty
        // vector writes an empty value.
        for (size_t i = 0; i < 4 && i < color.size(); ++i) {
            if (i > 0) text += ",";
            text += intToString(color[i]);
        }
        set(section, key, text);
    }
    // Sections and keys come out in insertion order, one "key=value" per line.
    std::string text() const {
        std::string out;
        for (const Section& section : sections_) {
            out += "[" + section.name + "]\n";
            for (const auto& [key, value] : section.keys) out += key + "=" + value + "\n";
        }
        return out;
    }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::vector<Section> sections_;
};

// A section name the ini file can hold as it is.
bool isWritableSectionName(const std::string& name) {
    // Rejects the empty name and any name containing brackets, '=', ';' or line breaks; the
    // converter reports and skips such records.
    return !name.empty() && name.find_first_of("[]=;\r\n") == std::string::npos;
}

// Id and texture are always written, and the colours always in full. Every other value is written
// only where it differs from the template, so reading the file back fills the rest from an equal
// template.
void writeLegacyRecord(IniText& out, const ParticleType& type, const ParticleType& base) {
    const std::string& s = type.name;
    out.setInt(s, "id", type.id);
    out.set(s, "texture", type.texture);
    auto real = [&](const char* key, float value, float baseValue) {
        if (value != baseValue) out.setFloat(s, key, value);
    };
    auto integer = [&](const char* key, int32_t value, int32_t baseValue) {
        if (value != baseValue) out.setInt(s, key, value);
    };
    integer("blend_type", type.blend_type, base.blend_type);
    real("sizeMin", type.sizeMin, base.sizeMin);
    real("sizeMax", type.sizeMax, base.sizeMax);
    real("max_speed", type.max_speed, base.max_speed);
    real("max_speed_z", type.max_speed_z, base.max_speed_z);
    real("life_time_min", type.life_time_min, base.life_time_min);
    real("life_time_max", type.life_time_max, base.life_time_max);
    real("emitTimeMin", type.emitTimeMin, base.emitTimeMin);
    real("emitTimeMax", type.emitTimeMax, base.emitTimeMax);
    real("emitterArea", type.emitterArea, base.emitterArea);
    integer("fadeType", type.fadeType, base.fadeType);
    integer("simultaneousEmitCount", type.simultaneousEmitCount, base.simultaneousEmitCount);
    real("gravity", type.gravity, base.gravity);
    if (type.removeIfOutsideCamera != base.removeIfOutsideCamera)
        out.set(s, "removeIfOutsideCamera", type.removeIfOutsideCamera ? "true" : "false");
    real("fadeInPercent", type.fadeInPercent, base.fadeInPercent);
    out.setColor(s, "color_min", type.color_min);
    out.setColor(s, "color_middle", type.color_middle);
    out.setColor(s, "color_max", type.color_max);
}

// Written first, under the id-less section name "default". The loader exempts the first section
// from the missing-id report.
void writeTemplate(IniText& out, const ParticleType& base) {
    const std::string s = "default";
    out.set(s, "texture", base.texture);
    out.setInt(s, "blend_type", base.blend_type);
    out.setFloat(s, "sizeMin", base.sizeMin);
    out.setFloat(s, "sizeMax", base.sizeMax);
    out.setFloat(s, "max_speed", base.max_speed);
    out.setFloat(s, "max_speed_z", base.max_speed_z);
    out.setFloat(s, "life_time_min", base.life_time_min);
    out.setFloat(s, "life_time_max", base.life_time_max);
    out.setFloat(s, "emitTimeMin", base.emitTimeMin);
    out.setFloat(s, "emitTimeMax", base.emitTimeMax);
    out.setFloat(s, "emitterArea", base.emitterArea);
    out.setInt(s, "fadeType", base.fadeType);
    out.setInt(s, "simultaneousEmitCount", base.simultaneousEmitCount);
    out.setFloat(s, "gravity", base.gravity);
    out.set(s, "removeIfOutsideCamera", base.removeIfOutsideCamera ? "true" : "false");
    out.setFloat(s, "fadeInPercent", base.fadeInPercent);
    out.setColor(s, "color_min", base.color_min);
    out.setColor(s, "color_middle", base.color_middle);
    out.setColor(s, "color_max", base.color_max);
}

} // namespace

namespace InfoHandler {

void convertParticlesDat() {
    ModConfig& config = getModConfig();
    if (config.activeMod.isOwnMod)
        reportDataError("Converting particles.dat to particles.ini. You might as well delete the old particles.dat, "
                        "so you won't accidentally edit it.");
    GameLog& log = getGameLog();
    log.writeText("Info Handler: Load particles\n");
    // With no legacy file, this returns before the completion line is logged.
    std::FILE* file = config.openContentFile(config.getModFilePath("script/particles.dat"));
    if (!file) return;

    std::vector<ParticleType> records;
    char buffer[kLegacyLineSize];
    bool ended = false;
    bool cut = false;
    while (readTrimmedLine(buffer, kLegacyLineSize, file)) {
        const std::string first = buffer;
        if (first == "end_of_file") {
            ended = true;
            break;
        }
        ParticleType type;
        // The id is the id line's leading number; a line with no number gives id 0.
        if (!readLegacyRecord(file, leadingInteger(first), type)) {
            cut = true;
            break;
        }
        records.push_back(std::move(type));
        // Ids must run 0, 1, 2 and so on: the n-th record needs id n-1, so the third record needs
        // id 2. A mismatch is only reported and the record is kept. The 64-bit sum keeps id
        // INT32_MAX from overflowing.
        if (static_cast<int64_t>(records.size()) != static_cast<int64_t>(records.back().id) + 1)
            reportDataError("Error loading particles. Particle ID numbers must be consequtive.");
    }
    std::fclose(file);
    if (!ended) {
        // The file stops early: what was read in whole is kept, a record cut short is not.
        reportDataError(std::string("Info Handler: ERROR: particles.dat ends without \"end_of_file\".") +
            (cut ? " Its last particle is incomplete and was dropped." : "") + "\n");
    }

    // A default-constructed record, equal to the template loadParticleTypes inserts, so omitted
    // values read back unchanged.
    const ParticleType base;
    IniText out;
    writeTemplate(out, base);
    for (const ParticleType& type : records) {
        if (!isWritableSectionName(type.name)) {
            reportDataError("Info Handler: ERROR: Particle name cannot be written to particles.ini: \"" +
                replaceAll(replaceAll(type.name, "\r", " "), "\n", " ") + "\". The particle was skipped.\n");
            continue;
        }
        writeLegacyRecord(out, type, base);
    }
    const std::string target = config.getModFilePath("script/particles.ini");
    // A failed write is only reported; the completion line is still logged.
    if (!platform::safeWriteFile(target, out.text()))
        reportDataError("Info Handler: ERROR: Could not write " + target + "\n");
    log.writeText("Info Handler: Loaded particles\n");
}

void loadParticleTypes() {
    ModConfig& config = getModConfig();
    // Conversion runs only for the player's own mod, and only when the legacy file opens and the
    // ini does not, so an existing ini is never overwritten.
    if (config.activeMod.isOwnMod) {
        std::FILE* legacy = config.openContentFile(config.getModFilePath("script/particles.dat"));
        std::FILE* current = config.openContentFile(config.getModFilePath("script/particles.ini"));
        const bool due = legacy != nullptr && current == nullptr;
        if (legacy) std::fclose(legacy);
        if (current) std::fclose(current);
        if (due) {
            convertParticlesDat();
            // The new file is not in the content index yet; without it the main content's
            // file would be read in its place.
            const std::string written = config.getModFilePath("script/particles.ini");
            // Rebuilds only when the written file can be found and the resolver would still pick a
            // different file for the path.
            if (!config.contentFilePath(written).empty() && config.resolvePath("script/particles.ini") != written)
                config.buildFileIndex();
        }
    }

    // References are released before the records go; clearing first would lose the texture
    // pointers unreleased.
    releaseTextures();
    particleTypeTable.clear();
    // loadParticleFile reads defaults through .at(-1), so the template must be back before either
    // file is read.
    particleTypeTable.emplace(kTemplateId, ParticleType());
    highestParticleTypeId = 1;
    const std::vector<std::string> paths = definitionFilePaths("particles.ini");
    loadParticleFile(paths[0], 0);
    // The second file's window starts where the first one ends.
    loadParticleFile(paths[1], kWindowSize);
    rebuildNameIndex();
}

void releaseParticleTextures() {
    releaseTextures();
}

const ParticleType* getParticleType(int32_t id) {
    // Id -1 finds the template record.
    const auto found = particleTypeTable.find(id);
    return found == particleTypeTable.end() ? nullptr : &found->second;
}

int32_t getParticleTypeId(const std::string& name) {
    if (name.empty()) return -1;
    const auto found = nameIndex().find(name);
    if (found != nameIndex().end()) return found->second;
    // A name with no match falls back to its leading number: "12" with no type named "12" gives
    // 12, and an unknown "spark" gives 0.
    return leadingInteger(name);
}

} // namespace InfoHandler
