/*
 * Turns a world into map-file bytes and reads such bytes back into a world. The file is a version
 * byte, then a length-prefixed world block, the floor's section, a length-prefixed record for each
 * saved actor, a sentinel, and an optional minimap JPEG. saveWorld first copies the existing file
 * to a backup name that nothing holds yet, then writes the new bytes. loadWorldFromBytes captures
 * the world's block before it removes the actors, then reads the file in three steps: readMap
 * fills the world, rollBack restores the captured block when the read fails, and rebuildWorld
 * rebuilds what depends on the map when it succeeds. While an actor record is being read, its id
 * is held in currentUpdatedActorId, and that value is put back to -1 on every way out.
 */
#include "world/MapFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "actor/OldActorRecord.h"
#include "content/ParticleType.h"
#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "engine/StepHook.h"
#include "graphics/LoadedTexture.h"
#include "graphics/MinimapImage.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "sound/SoundEngine.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFileLoad.h"
#include "world/WorldBlock.h"
#include "world/World.h"

namespace {

// Profiler sections.
constexpr int32_t kSectionSaveWorld = 274;
constexpr int32_t kSectionLoadWorld = 275;
constexpr int32_t kSectionUnserializeActor = 280;
constexpr int32_t kSectionLoadActors = 303;
constexpr int32_t kSectionLoadMinimap = 304;
constexpr int32_t kSectionUpdateGrid = 305;
constexpr int32_t kSectionBlockedSquares = 306;
constexpr int32_t kSectionFreeline = 307;
constexpr int32_t kSectionFloorPhysics = 308;
constexpr int32_t kSectionNewPaths = 309;
constexpr int32_t kSectionCalculateLights = 310;

// The value is taken modulo 100, so a tm_year of 125 prints as "25" and 7 prints as "07".
std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// When set through setMapBackupTimeForTests, the backup name uses this time instead of the clock.
std::optional<std::tm> pinnedBackupTime;

// If localtime fails, the fields stay zeroed rather than the call failing.
std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (const std::tm* local = std::localtime(&now)) parts = *local;
    return parts;
}

// Month, day and year, two digits each and separated by dots; tm_mon counts from 0, hence the +1.
std::string dateText(const std::tm& t) {
    return twoDigits(t.tm_mon + 1) + "." + twoDigits(t.tm_mday) + "." + twoDigits(t.tm_year);
}

std::string timeText(const std::tm& t, const char* separator) {
    return twoDigits(t.tm_hour) + separator + twoDigits(t.tm_min) + separator + twoDigits(t.tm_sec);
}

// A name of at most 255 bytes; a longer one is cut with a warning in the log.
void writeCappedName(ByteStream& out, const std::string& name, const char* what) {
    // The cut keeps the first kMapFileMaxNameBytes bytes. readMapName cuts to the same length, so
    // a saved name and a loaded one agree.
    if (name.size() > kMapFileMaxNameBytes) {
        getGameLog()
            .writeText("Warning: the ")
            .writeText(what)
            .writeText(" name is longer than 255 characters and is saved cut short.\n");
        out.writeString(std::string_view(name).substr(0, kMapFileMaxNameBytes));
        return;
    }
    out.writeString(name);
}

// The grid the writer stores: the world's grid when it has the size the map size asks for,
// otherwise an empty grid of that size (no sound scape anywhere).
std::vector<uint8_t> soundscapeCells(const World& world) {
    // The half size comes from the map size truncated to an integer: a map size of 125 gives 125 /
    // 6 + 5 = 25, so the grid is 50 × 50 = 2500 cells. A world grid of any other length is not
    // written; it is replaced by zeros.
    const int32_t half = static_cast<int32_t>(world.mapSize) / 6 + 5;
    const size_t cells = size_t(2 * half) * size_t(2 * half);
    if (world.soundscapeGrid.size() == cells) return world.soundscapeGrid;
    return std::vector<uint8_t>(cells, 0);
}

} // namespace

// ---- particle-effect record ----

void writeParticleEffect(ByteStream& stream, const ParticleEffectRecord& effect) {
    // The field order and widths must match both readers. Four int32 fields and seven doubles make
    // 72 bytes, which is the per-effect size that readWorldBlock checks with canHold.
    stream.writeInt32(effect.slot);
    stream.writeInt32(effect.particleTypeId);
    stream.writeDouble(effect.offsetX);
    stream.writeDouble(effect.offsetY);
    stream.writeDouble(effect.offsetZ);
    stream.writeDouble(effect.velocityX);
    stream.writeDouble(effect.velocityY);
    stream.writeDouble(effect.velocityZ);
    stream.writeInt32(effect.actorId);
    stream.writeDouble(effect.lifetime);
    stream.writeInt32(effect.bodyPart);
}

// The record is decoded into a local first. On a short read or a slot outside 0..kMapFileMaxCount,
// the read position goes back to where it started and the output is left untouched.
bool readParticleEffect(ByteStream& stream, ParticleEffectRecord& effect) {
    ParticleEffectRecord e;
    const int32_t start = stream.readPosition();
    const bool ok = stream.readInt32(e.slot) && stream.readInt32(e.particleTypeId) && stream.readDouble(e.offsetX) &&
                    stream.readDouble(e.offsetY) && stream.readDouble(e.offsetZ) && stream.readDouble(e.velocityX) &&
                    stream.readDouble(e.velocityY) && stream.readDouble(e.velocityZ) && stream.readInt32(e.actorId) &&
                    stream.readDouble(e.lifetime) && stream.readInt32(e.bodyPart);
    if (!ok || e.slot < 0 || e.slot > kMapFileMaxCount) {
        stream.setReadPosition(start);
        return false;
    }
    effect = e;
    return true;
}

// The same fields in the same order and widths, read from a bit stream; on failure the output is
// untouched, but the stream position is not restored.
bool readParticleEffectBits(BitStream& stream, ParticleEffectRecord& effect) {
    ParticleEffectRecord e;
    const bool ok = stream.readBits(&e.slot, 32) && stream.readBits(&e.particleTypeId, 32) &&
                    stream.readBits(&e.offsetX, 64) && stream.readBits(&e.offsetY, 64) &&
                    stream.readBits(&e.offsetZ, 64) && stream.readBits(&e.velocityX, 64) &&
                    stream.readBits(&e.velocityY, 64) && stream.readBits(&e.velocityZ, 64) &&
                    stream.readBits(&e.actorId, 32) && stream.readBits(&e.lifetime, 64) &&
                    stream.readBits(&e.bodyPart, 32);
    if (!ok || e.slot < 0 || e.slot > kMapFileMaxCount) return false;
    effect = e;
    return true;
}

// ---- effects between the world's list and the file ----

std::vector<ParticleEffectRecord> mapEffectsOf(const World& world) {
    std::vector<ParticleEffectRecord> records;
    if (world.editorFlag) return records; // an editor world keeps no running effects
    for (const auto& effect : world.particleEffects) {
        if (!effect || effect->actorId == 0) continue; // the player's effects live in the player file
        ParticleEffectRecord record;
        record.slot = effect->slot;
        record.particleTypeId = effect->particleTypeId;
        record.offsetX = effect->offsetX;
        record.offsetY = effect->offsetY;
        record.offsetZ = effect->offsetZ;
        record.velocityX = effect->velocityX;
        record.velocityY = effect->velocityY;
        record.velocityZ = effect->velocityZ;
        record.actorId = effect->actorId;
        record.lifetime = effect->lifetime;
        record.bodyPart = effect->bodyPart;
        records.push_back(record);
    }
    return records;
}

// Every field of the record is passed through except the lifetime, which is narrowed from double
// to float.
void startMapEffect(World& world, const ParticleEffectRecord& record) {
    // The lifetime is kept as a float, as the game always started loaded effects.
    world.createParticleEffect(record.slot, record.particleTypeId, record.actorId,
                               static_cast<float>(record.lifetime), record.bodyPart, record.offsetX, record.offsetY,
                               record.offsetZ, record.velocityX, record.velocityY, record.velocityZ);
}

// ---- saving ----

std::string mapBackupPath(const std::string& name, const std::string& documents, const std::string& date,
                          const std::string& time) {
    // Example with placeholders D and T: the name "maps/a.map" gives "maps/a.map_D_T.backup" next
    // to the map. When a documents folder is given, only the file name part is kept and placed in
    // that folder's backup subfolder.
    std::string backup = name + "_" + date + "_" + time + ".backup";
    if (documents.empty()) return backup;
    const std::string fileName = std::filesystem::path(backup).filename().string();
    return documents + "/Tallowfen/map_backup/" + fileName;
}

namespace mapfile {
namespace {
// Empty means writeWorldBlock stores the compile date instead; setMapDateStamp pins a fixed stamp
// in its place.
std::string pinnedDateStamp;
} // namespace
} // namespace mapfile

void setMapDateStamp(const std::string& stamp) {
    mapfile::pinnedDateStamp = stamp;
}

namespace {

void writeWorldBlock(const World& world, ByteStream& out) {
    // This stamp is the block's first string; readWorldBlock reads it, up to 257 bytes, and logs
    // it.
    out.writeString(mapfile::pinnedDateStamp.empty() ? std::string(__DATE__) : mapfile::pinnedDateStamp); // "Mmm dd yyyy"
    out.writeDouble(world.getClock());
    out.writeUInt8(world.startScriptsDone);
    out.writeDouble(world.mapSize);
    // With a view, the camera saved is the view's current centre; without one, it is the start
    // position the world was given.
    double cameraX = world.cameraStartX, cameraY = world.cameraStartY;
    if (world.view) {
        cameraX = world.view->getCenterWorldX();
        cameraY = world.view->getCenterWorldY();
    }
    out.writeDouble(cameraX);
    out.writeDouble(cameraY);
    for (double border : world.borders) out.writeDouble(border);
    out.writeUInt8(world.dayCycle);
    out.writeInt32(world.fixedLightR);
    out.writeInt32(world.fixedLightG);
    out.writeInt32(world.fixedLightB);
    out.writeUInt8(world.fogOn);
    out.writeInt32(world.fogR);
    out.writeInt32(world.fogG);
    out.writeInt32(world.fogB);
    out.writeDouble(world.fogStartOffset);
    out.writeDouble(world.fogEndOffset);
    out.writeUInt8(world.minimapFitsBorders);
    out.writeInt32(static_cast<int32_t>(world.reservedActorIds.size()));
    for (const auto& [key, value] : world.reservedActorIds) {
        out.writeInt32(key);
        out.writeInt32(value);
    }
    // The hard list comes first, then the normal one, each as a count followed by one uint16 per
    // race. Reading casts back to int16, so negative races survive the trip.
    for (const auto* list : {&world.hardEncounterRaces, &world.normalEncounterRaces}) {
        out.writeInt32(static_cast<int32_t>(list->size()));
        for (int16_t race : *list) out.writeUInt16(static_cast<uint16_t>(race));
    }
    writeCappedName(out, world.minimapImage, "minimap image");
    writeCappedName(out, world.music, "music");
    const std::vector<ParticleEffectRecord> effects = mapEffectsOf(world);
    out.writeInt32(static_cast<int32_t>(effects.size()));
    for (const ParticleEffectRecord& effect : effects) writeParticleEffect(out, effect);
    out.writeInt32(world.defaultSoundscape);
    // Run-length pairs of (run, value) with runs of at most 255. For example, 600 zero cells
    // become (255, 0), (255, 0), (90, 0). fillSoundscapeGrid refuses a run of 0 and any run that
    // passes the grid's end.
    const std::vector<uint8_t> cells = soundscapeCells(world);
    // The long runs of small values go through a cursor.
    {
        ByteStream::WriteCursor w(out);
        for (size_t i = 0; i < cells.size();) {
            size_t run = 1;
            while (run < 255 && i + run < cells.size() && cells[i + run] == cells[i]) ++run;
            w.writeUInt8(static_cast<uint8_t>(run));
            w.writeUInt8(cells[i]);
            i += run;
        }
    }
    // The live permanent nodes in slot order; a removed node's slot is not saved.
    const PathFinder& paths = world.pathFinder;
    std::vector<const PathNode*> nodes;
    for (int32_t slot = 0; slot < paths.used; ++slot)
        if (!paths.nodes[size_t(slot)].isFree()) nodes.push_back(&paths.nodes[size_t(slot)]);
    ByteStream::WriteCursor w(out);
    w.writeInt32(static_cast<int32_t>(nodes.size()));
    for (const PathNode* node : nodes) {
        w.writeDouble(node->x);
        w.writeDouble(node->y);
    }
    // Readers of version 23 and later read this list back; version 22 skips a length-prefixed list
    // here, and older versions have none.
    w.writeInt32(static_cast<int32_t>(world.freeActorIds.size()));
    for (int32_t id : world.freeActorIds) w.writeInt32(id);
}

bool isSavedWithMap(const Actor* actor) {
    return actor && !actor->removeRequested && actor->savedWithMap;
}

} // namespace

// The order of sections written here is the order readMap consumes them, so any change must be
// made on both sides.
std::vector<uint8_t> mapFileBytes(const World& world, const MinimapImage* minimap) {
    ByteStream file;
    file.writeUInt8(kMapFileVersion);
    ByteStream block;
    writeWorldBlock(world, block);
    // The length prefix lets the reader bound the block as its own stream and step past it in one
    // move.
    file.writeInt32(block.bytesUsed());
    file.write(block.bytesUsed(), block.data());
    // The floor section is written only when the world has a floor; readMap likewise asks the
    // floor to load only when one exists.
    if (world.floor) world.floor->save(file);

    // limit is one past the table index of the last saved actor, and at least 1. For example,
    // saved actors at indexes 2 and 7 give limit 8 and count 2. readActors reads limit only for
    // version 18 and later and does not use it.
    int32_t limit = 1;
    int32_t count = 0;
    for (size_t i = 0; i < world.actors.size(); ++i) {
        if (!isSavedWithMap(world.actors[i])) continue;
        limit = static_cast<int32_t>(i) + 1;
        ++count;
    }
    file.writeInt32(limit);
    file.writeInt32(count);
    ByteStream record;
    // Records go out in table order, each prefixed with its byte length; the single stream is
    // reset and reused for each record.
    for (const Actor* actor : world.actors) {
        if (!isSavedWithMap(actor)) continue;
        record.reset();
        actorSerialize(*actor, record);
        file.writeInt32(record.bytesUsed());
        file.write(record.bytesUsed(), record.data());
    }
    file.writeInt32(kMapFileSentinel);
    std::vector<uint8_t> jpeg;
    // The JPEG gets no length prefix: the reader passes every byte left in the file to the
    // decoder.
    if (minimap && !minimap->empty() && encodeMinimapJpeg(*minimap, jpeg)) {
        file.writeInt32(1);
        file.write(static_cast<int32_t>(jpeg.size()), jpeg.data());
    } else {
        file.writeInt32(0);
    }

    return std::vector<uint8_t>(file.data(), file.data() + file.bytesUsed());
}

void setMapBackupTimeForTests(const std::tm* pinned) {
    if (pinned) pinnedBackupTime = *pinned;
    else pinnedBackupTime.reset();
}

namespace {

// The dated backup name, or the first of "<name>_2.backup", "<name>_3.backup" ... that
// nothing holds yet: two saves within one second share the dated name, and a backup never
// replaces an earlier one. Empty when every name up to the cap is taken.
std::string freeBackupPath(const std::string& dated) {
    // Example: when "a_D_T.backup" exists, the next try is "a_D_T_2.backup", then "_3", and so on
    // up to "_1000". Only a name that symlink_status reports as not found is taken, so a dangling
    // link or a status error counts as occupied.
    constexpr int kMostBackupsASecond = 1000;
    const std::string stem = dated.substr(0, dated.size() - std::string_view(".backup").size());
    for (int n = 1; n <= kMostBackupsASecond; ++n) {
        const std::string candidate = n == 1 ? dated : stem + "_" + std::to_string(n) + ".backup";
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::symlink_status(candidate, ec);
        if (status.type() == std::filesystem::file_type::not_found) return candidate;
    }
    return std::string();
}

} // namespace

// The backup copies the old file before the new bytes replace it. A failed or impossible copy only
// logs a warning; the save goes ahead.
bool saveWorld(World* world, const std::string& name, bool makeBackup, const MinimapImage* minimap) {
    if (!world) return false;
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionSaveWorld);
    if (makeBackup) {
        const std::tm now = pinnedBackupTime ? *pinnedBackupTime : localNow();
        const std::optional<std::string> documents = platform::documentsFolder();
        std::string folderPart;
        if (documents) {
            folderPart = *documents;
            // The backup folder is created under the documents folder before the path is built;
            // when no documents folder is found, the backup is written next to the map.
            platform::createFolders(*documents + "/Tallowfen/map_backup");
        }
        const std::string dated = mapBackupPath(name, folderPart, dateText(now), timeText(now, "."));
        const std::string backup = freeBackupPath(dated);
        std::error_code ec;
        // Nothing is copied when no regular file exists under the name yet. The warning names the
        // dated path when no free name was found.
        if (std::filesystem::is_regular_file(name, ec) && (backup.empty() || !copyFile(name, backup)))
            getGameLog().writeText("Warning: couldn't copy ").writeText(name).writeText(" to ").writeText(backup.empty() ? dated : backup).writeText("\n");
    }

    const std::vector<uint8_t> bytes = mapFileBytes(*world, minimap);
    // The return value is whether the write succeeded. The profiler section is closed on both
    // outcomes.
    const bool saved = platform::safeWriteFile(name, bytes.data(), bytes.size());
    if (!saved) getGameLog().writeText("ERROR: Couldn't save ").writeText(name).writeText("\n");
    profiler.endSection();
    return saved;
}

// ---- loading ----

namespace {

using platform::secondsSince;

} // namespace

void showMapLoadingProgress(const std::string& text, int32_t percent) {
    if (theView) theView->showLoadingProgress(text, percent);
}

// Once ok is false, later calls do nothing, so a chain of reads needs only one check at the end.
// The length must fit in the bytes left. The text is then cut to kMapFileMaxNameBytes and at its
// first zero byte; for example, the four bytes "ab\0c" give "ab".
void readMapName(ByteStream& block, std::string& name, bool& ok) {
    if (!ok) return;
    int32_t length = 0;
    if (!block.readInt32(length) || length < 0 || length > block.bytesLeft()) {
        ok = false;
        return;
    }
    std::string text(reinterpret_cast<const char*>(block.data() + block.readPosition()), size_t(length));
    block.setReadPosition(block.readPosition() + length);
    if (text.size() > kMapFileMaxNameBytes) text.resize(kMapFileMaxNameBytes);
    if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    name = text;
}

// The grid must already have its size, which setMapSize sets, because the runs have to fill it
// exactly. With 2500 cells, nine runs of 255 fill 2295 cells, a run of 205 completes the grid, and
// a run of 206 is refused.
bool fillSoundscapeGrid(WorldBlock& block, const std::function<bool(uint8_t&, uint8_t&)>& nextRun) {
    const size_t cells = block.soundscapeGrid.size();
    size_t filled = 0;
    while (filled < cells) {
        uint8_t run = 0, id = 0;
        if (!nextRun(run, id) || run == 0 || filled + run > cells) return false;
        std::fill_n(block.soundscapeGrid.begin() + std::ptrdiff_t(filled), run, id);
        filled += run;
    }
    return true;
}

bool checkedMapSize(double size) {
    return std::isfinite(size) && size > 0.0 && size < 392.0;
}

// The sound-scape grid is sized from the new map size, so this must run before fillSoundscapeGrid.
void setMapSize(WorldBlock& block, double size) {
    block.mapSize = static_cast<float>(size);
    showMapLoadingProgress("Initializing ambient sounds", 6);
    sizeSoundscapeGrid(block);
}

// The camera's position is at z -30 over (x, y), and its target is the same x and y at z 0.
void placeCamera(WorldBlock& block, double x, double y) {
    block.cameraStartX = x;
    block.cameraStartY = y;
    block.camera = WorldBlock::Camera{vmath::Vector3{static_cast<float>(x), static_cast<float>(y), -30.0f},
                                      vmath::Vector3{static_cast<float>(x), static_cast<float>(y), 0.0f}, 0.0f, 0.0f};
}

namespace {

// The world block of versions 17 to 23 into `values`. False with `what` naming the damage.
bool readWorldBlock(int32_t version, ByteStream& block, WorldBlock& values, std::string& what) {
    // This is the default damage; the checks below overwrite it with a more specific one.
    what = "world block cut short";
    std::string build;
    if (!block.readString(build, 257)) return false;
    getGameLog().writeText("Map created with game version: ").writeText(build).writeText("\n");
    double clock = 0.0, size = 0.0, x = 0.0, y = 0.0;
    if (!block.readDouble(clock)) return false;
    values.storedClock = static_cast<float>(clock);
    if (!block.readUInt8(values.startScriptsDone) || !block.readDouble(size)) return false;
    if (!checkedMapSize(size)) {
        what = "bad map size";
        return false;
    }
    setMapSize(values, size);
    if (!block.readDouble(x) || !block.readDouble(y)) return false;
    placeCamera(values, x, y);
    for (double& border : values.borders)
        if (!block.readDouble(border)) return false;
    if (!block.readUInt8(values.dayCycle) || !block.readInt32(values.fixedLightR) || !block.readInt32(values.fixedLightG) ||
        !block.readInt32(values.fixedLightB))
        return false;
    values.fogOn = 0;
    values.fogR = values.fogG = values.fogB = 255;
    values.fogStartOffset = 10.0;
    values.fogEndOffset = 0.0;
    if (!block.readUInt8(values.fogOn) || !block.readInt32(values.fogR) || !block.readInt32(values.fogG) ||
        !block.readInt32(values.fogB) || !block.readDouble(values.fogStartOffset) ||
        !block.readDouble(values.fogEndOffset))
        return false;
    values.minimapFitsBorders = 0;
    // The minimap-fits-borders flag exists only from version 21; older maps keep 0.
    if (version >= 21 && !block.readUInt8(values.minimapFitsBorders)) return false;
    int32_t count = 0;
    if (!block.readInt32(count)) return false;
    // canHold(count, 8) demands that 8 bytes per pair remain, which is why the reads in the loop
    // below are not checked one by one. Only the value's range is checked; any key is accepted.
    if (count < 0 || count > kMapFileMaxCount || !block.canHold(uint64_t(count), 8)) {
        what = "bad reserved id count";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0, value = 0;
        block.readInt32(key);
        block.readInt32(value);
        if (value < 0 || value > kMapFileMaxCount) {
            what = "bad reserved id";
            return false;
        }
        values.reservedActorIds[key] = value;
    }
    values.hardEncounterRaces.clear();
    values.normalEncounterRaces.clear();
    // The count of each list is bounded by 2 bytes per race still left in the block, for the same
    // reason.
    for (auto* list : {&values.hardEncounterRaces, &values.normalEncounterRaces}) {
        if (!block.readInt32(count)) return false;
        if (count < 0 || count > kMapFileMaxCount || !block.canHold(uint64_t(count), 2)) {
            what = "bad encounter race count";
            return false;
        }
        list->reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            uint16_t race = 0;
            block.readUInt16(race);
            list->push_back(static_cast<int16_t>(race));
        }
    }
    values.minimapImage.clear();
    values.music.clear();
    bool ok = true;
    readMapName(block, values.minimapImage, ok);
    readMapName(block, values.music, ok);
    if (!ok) return false;
    showMapLoadingProgress("Loading particles", 7);
    if (!block.readInt32(count)) return false;
    // 72 bytes is the size of one written particle-effect record.
    if (count < 0 || count > kMapFileMaxCount || !block.canHold(uint64_t(count), 72)) {
        what = "bad particle effect count";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        ParticleEffectRecord record;
        if (!readParticleEffect(block, record)) {
            what = "bad particle effect";
            return false;
        }
        values.effects.push_back(record);
    }
    showMapLoadingProgress("Reading soundscape", 8);
    if (!block.readInt32(values.defaultSoundscape)) return false;
    // setMapSize has already sized the grid, so the runs must cover exactly that many cells.
    if (!fillSoundscapeGrid(values, [&](uint8_t& run, uint8_t& id) { return block.readUInt8(run) && block.readUInt8(id); })) {
        what = "bad soundscape runs";
        return false;
    }
    showMapLoadingProgress("Loading pathfinding", 9);
    if (!block.readInt32(count)) return false;
    if (count < 0 || count > kMapFileMaxCount || !block.canHold(uint64_t(count), 16)) {
        what = "bad path node count";
        return false;
    }
    values.pathNodes.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        double nx = 0.0, ny = 0.0;
        block.readDouble(nx);
        block.readDouble(ny);
        values.pathNodes.push_back(PathPoint{static_cast<float>(nx), static_cast<float>(ny)});
    }
    // Version 22 stores a length-prefixed byte list here, which is skipped unread. Older versions
    // have nothing here and keep the empty reusable-id list that mapBlockStart left.
    if (version == 22) {
        if (!block.readInt32(count)) return false;
        if (count < 0 || count > block.bytesLeft()) {
            what = "bad list length";
            return false;
        }
        block.setReadPosition(block.readPosition() + count);
    } else if (version >= 23) {
        if (!block.readInt32(count)) return false;
        if (count < 0 || count > kMapFileMaxCount || !block.canHold(uint64_t(count), 4)) {
            what = "bad reusable id count";
            return false;
        }
        values.freeActorIds.clear();
        values.freeActorIds.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            block.readInt32(id);
            if (id < 0 || id > kMapFileMaxCount) {
                what = "bad reusable id";
                return false;
            }
            values.freeActorIds.push_back(id);
        }
    }
    return true;
}

// Newer is kept apart from Damaged so that the caller rolls back without reporting the file as
// broken.
enum class LoadOutcome { Done, Damaged, Newer };

// The actors of the file. Damage names itself in `what`.
LoadOutcome readActors(World& world, int32_t version, ByteStream& file, std::string& what, uint32_t start) {
    int32_t limit = 0, count = 0;
    what = "actor list cut short";
    if (version >= 18 && !file.readInt32(limit)) return LoadOutcome::Damaged;
    if (!file.readInt32(count)) return LoadOutcome::Damaged;
    // Each record needs at least its 4-byte length word, so count × 4 bytes must remain.
    if (count < 0 || count > kMapFileMaxCount || !file.canHold(uint64_t(count), 4)) {
        what = "bad actor count";
        return LoadOutcome::Damaged;
    }
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionLoadActors);
    getGameLog().writeText("Map Load step 1 ").writeDouble(secondsSince(start)).writeText("\n");
    showMapLoadingProgress("Loading objects", 12);
    // Progress is reported every max(5, count / 50) records and runs from 13 to 78 percent. For
    // example, with count 1000 it is reported every 20 records, and record 500 shows 13 + 32 = 45.
    const int32_t every = std::max<int32_t>(5, count / 50);
    LoadOutcome outcome = LoadOutcome::Done;
    for (int32_t i = 0; i < count && outcome == LoadOutcome::Done; ++i) {
        if (i % every == 0) showMapLoadingProgress("Loading objects", 13 + 65 * i / std::max<int32_t>(count, 1));
        int32_t length = 0;
        // Each record becomes its own stream over bytes it does not own. The file position moves
        // past the record first, so a damaged record cannot shift where the next one starts.
        if (!file.readInt32(length) || length <= 0 || length > file.bytesLeft()) {
            what = "actor record " + std::to_string(i) + " cut short";
            outcome = LoadOutcome::Damaged;
            break;
        }
        const uint8_t* bytes = file.data() + file.readPosition();
        file.setReadPosition(file.readPosition() + length);
        ByteStream record;
        record.initFromData(bytes, length);
        uint16_t recordVersion = 0;
        int32_t id = -1;
        if (!peekActorRecordVersion(record, recordVersion)) {
            what = "actor record " + std::to_string(i) + " cut short";
            outcome = LoadOutcome::Damaged;
            break;
        }
        // The record version chooses between the byte-stream format and the older bit-stream
        // format.
        if (recordVersion >= kOldestByteStreamActorRecord) {
            // A first byte of 111 puts the id at offset 3; otherwise it is at offset 1. From
            // record version 186 the id is an int32, before that an int16.
            const int32_t at = bytes[0] == 111 ? 3 : 1;
            record.setReadPosition(at);
            int16_t shortId = 0;
            const bool idRead = recordVersion >= 186 ? record.readInt32(id) : (record.readInt16(shortId) && ((id = shortId), true));
            // The table's ceiling itself is refused: the next createActor would have no id.
            if (!idRead || id < 0 || id >= World::kMaxActorId) {
                what = "bad actor id";
                outcome = LoadOutcome::Damaged;
                break;
            }
            // The position is rewound so that unserialize reads the whole record from its start.
            record.resetReadPosition();
            currentUpdatedActorId = id;
            Actor* actor = world.createActorInSlot(id, 0);
            if (!actor) {
                what = "bad actor id";
                outcome = LoadOutcome::Damaged;
                break;
            }
            profiler.beginSection(kSectionUnserializeActor);
            const RecordReadResult result = unserialize(*actor, record, true);
            profiler.endSection();
            // A newer record stops the load as Newer, not as damage; in both cases the actor
            // already created is left for rollBack to remove.
            if (result == RecordReadResult::Newer) {
                outcome = LoadOutcome::Newer;
                what = "actor record of a newer version";
            } else if (result != RecordReadResult::Done) {
                what = "actor record " + std::to_string(i) + " damaged";
                outcome = LoadOutcome::Damaged;
            }
            if (outcome != LoadOutcome::Done) break;
            WorldHandleLoadedActor(actor);
        } else {
            // The old format is a marker byte, a 16-bit version only when the marker is 111, then
            // a packed 16-bit id. The whole record is then read again from memory.
            BitStream bits;
            bits.initFromData(bytes, length);
            uint8_t marker = 0;
            uint16_t oldVersion = 0, oldId = 0;
            bool ok = bits.readBits(&marker, 8);
            if (ok && marker == 111) ok = bits.readBits(&oldVersion, 16);
            ok = ok && bits.readPacked(&oldId, 16);
            if (!ok) {
                what = "actor record " + std::to_string(i) + " cut short";
                outcome = LoadOutcome::Damaged;
                break;
            }
            id = oldId;
            currentUpdatedActorId = id;
            Actor* actor = world.createActorInSlot(id, 0);
            if (!actor || unserializeOldFromMemory(*actor, bytes, length, false) < 0) {
                what = "actor record " + std::to_string(i) + " damaged";
                outcome = LoadOutcome::Damaged;
                break;
            }
            WorldHandleLoadedActor(actor);
        }
    }
    // This runs after every break, so no later code sees a stale actor id.
    currentUpdatedActorId = -1;
    profiler.endSection();
    if (outcome != LoadOutcome::Done) return outcome;
    // Id 0 is the player's: an actor saved there moves to the end of the table.
    if (!world.actors.empty() && world.actors[0]) {
        // Example: with 50 slots and an actor at slot 0, that actor becomes id 50, the table grows
        // to 51 slots, and slot 0 is empty again.
        Actor* moved = world.actors[0];
        const int32_t newId = static_cast<int32_t>(world.actors.size());
        world.actors.push_back(nullptr);
        world.actors[0] = nullptr;
        world.actors[size_t(newId)] = moved;
        moved->setId(newId);
    }
    return LoadOutcome::Done;
}

} // namespace

namespace {

// The outcome of reading a map into the world.
struct MapRead {
    bool damaged = false;
    bool newer = false;
    std::string what; // the damage, for the log
};

// Where a map's block starts from: the world's values, less its reusable ids (its actors
// are gone) and its default sound scape; its running effects and camera stay as they are
// unless the map places them.
WorldBlock mapBlockStart(const WorldBlock& before) {
    // Everything else, including values the file leaves unwritten, carries over from the world as
    // it was before the load.
    WorldBlock block = before;
    block.freeActorIds.clear();
    block.defaultSoundscape = 0;
    block.runningEffects.reset();
    block.camera.reset();
    return block;
}

// The world block at the file's read position: decoded into `loaded` and, once whole,
// applied to the world.
void readBlock(World& world, ByteStream& file, uint8_t version, WorldBlock& loaded, MapRead& read) {
    // From version 17 the block is a length-prefixed sub-stream, so the file position skips the
    // whole block even if decoding stops early. Older versions are read in place from the file
    // itself.
    if (version >= 17) {
        showMapLoadingProgress("Reading map file", 5);
        int32_t length = 0;
        if (!file.readInt32(length) || length < 0 || length > file.bytesLeft()) {
            read.damaged = true;
            read.what = "world block cut short";
            return;
        }
        ByteStream block;
        block.initFromData(file.data() + file.readPosition(), length);
        file.setReadPosition(file.readPosition() + length);
        read.damaged = !readWorldBlock(version, block, loaded, read.what);
    } else {
        read.damaged = !readOldWorldBlock(version, file, loaded, read.what);
    }
    // The world is changed only by a block that decoded completely; a damaged block leaves the
    // world's values untouched.
    if (!read.damaged) applyWorldBlock(world, loaded);
}

// Step 1: the file into the world (block, floor, actors, sentinel, minimap picture).
void readMap(World& world, const std::vector<uint8_t>& bytes, WorldBlock& loaded, MapRead& read, uint32_t start) {
    Profiler& profiler = getProfiler();
    GameLog& log = getGameLog();
    ByteStream file;
    file.initFromData(bytes.data(), static_cast<int32_t>(bytes.size()));
    uint8_t version = 0;
    if (!file.readUInt8(version) || version == 0) {
        read.damaged = true;
        read.what = "version 0";
        return;
    }
    // A newer file is reported to the user here and flagged, but not as damage, so
    // loadWorldFromBytes logs no broken-file error.
    if (version > kMapFileVersion) {
        read.newer = true;
        reportError("This file was saved with a newer version of the game. Please update your version.", false);
        return;
    }
    readBlock(world, file, version, loaded, read);
    if (read.damaged) return;

    showMapLoadingProgress("Initializing grid", 10);
    // The physics world and the actor grid are built from the map size the block just applied,
    // before the floor and the actors are read.
    world.createPhysicsWorld();
    world.actorGrid.resize(static_cast<int32_t>(world.mapSize));
    showMapLoadingProgress("Loading floor", 11);
    if (world.floor && !world.floor->load(file, static_cast<int32_t>(world.mapSize))) {
        read.damaged = true;
        read.what = "floor section refused";
        return;
    }
    const LoadOutcome outcome = readActors(world, version, file, read.what, start);
    read.damaged = outcome == LoadOutcome::Damaged;
    read.newer = outcome == LoadOutcome::Newer;
    if (read.damaged || read.newer) return;
    // The sentinel exists from version 20 on; mapFileBytes writes it after the last actor record.
    if (version >= 20) {
        int32_t sentinel = 0;
        if (!file.readInt32(sentinel)) {
            read.damaged = true;
            read.what = "sentinel missing";
            return;
        }
        if (sentinel != kMapFileSentinel) {
            read.damaged = true;
            read.what = "got checksum " + std::to_string(sentinel);
            return;
        }
    }
    profiler.beginSection(kSectionLoadMinimap);
    log.writeText("Loading minimap\n");
    showMapLoadingProgress("Loading minimap", 80);
    // The old picture is cleared first, so the previous map's picture never survives. A missing
    // flag counts as damage, but an unreadable JPEG only logs a warning.
    if (version >= 12) {
        world.minimapPicture = MinimapImage();
        int32_t flag = 0;
        if (!file.readInt32(flag)) {
            read.damaged = true;
            read.what = "minimap flag missing";
        } else if (flag != 0) {
            MinimapImage picture;
            if (decodeMinimapJpeg(file.data() + file.readPosition(), size_t(file.bytesLeft()), picture))
                world.minimapPicture = std::move(picture);
            else
                log.writeText("Warning: the map's minimap picture could not be read.\n");
        }
    }
    profiler.endSection();
}

// Step 2, on failure: nothing of a half-read map stays; the world is as it was before the
// load (as startWorld made it), with an empty wall index and a flat floor.
void rollBack(World& world, const WorldBlock& before) {
    // The actors go first; the saved block is then applied, and the physics world, grid and floor
    // are sized from the restored map size.
    world.removeAllActors();
    applyWorldBlock(world, before);
    world.createPhysicsWorld();
    world.actorGrid.resize(static_cast<int32_t>(world.mapSize));
    delete world.freeLine; // no walls of the map before stay behind
    // A fresh FreeLine has no cells, so every line is clear until the next successful load resets
    // it.
    world.freeLine = new FreeLine();
    if (world.floor) world.floor->resize(static_cast<int32_t>(world.mapSize));
    world.mapPath.clear();
}

// Step 3, on success: the grid, the floor's walkable cells and physics, the wall index, the
// path graph from the map's nodes, the lights and the fog.
void rebuildWorld(World& world, const std::vector<PathPoint>& nodes, uint32_t start) {
    Profiler& profiler = getProfiler();
    GameLog& log = getGameLog();
    const uint32_t actorsDone = platform::tickCount();
    log.writeText("Map Load Actors took ").writeDouble(secondsSince(start)).writeText("\n");
    profiler.beginSection(kSectionUpdateGrid);
    // Elevation caches are reset before each actor is placed in the grid, so none keeps a value
    // from before the load.
    for (Actor* actor : world.actors) {
        if (!actor) continue;
        actor->resetElevationCache();
        world.actorGrid.updateActor(actor);
    }
    profiler.endSection();
    profiler.beginSection(kSectionBlockedSquares);
    showMapLoadingProgress("Calculating paths", 81);
    if (world.floor) world.floor->updateAllAvailability();
    profiler.endSection();
    profiler.beginSection(kSectionFreeline);
    // reset sizes the wall grid from the loaded map size, and newPaths then files the terrain
    // outlines.
    world.freeLine->reset(&world);
    world.freeLine->newPaths();
    profiler.endSection();
    profiler.beginSection(kSectionFloorPhysics);
    showMapLoadingProgress("Creating floor physics", 82);
    if (world.floor) world.floor->createPhysicsGrid();
    log.writeText("Map Load freeLine->newPaths took ").writeDouble(secondsSince(actorsDone)).writeText("\n");
    profiler.endSection();
    profiler.beginSection(kSectionNewPaths);
    showMapLoadingProgress("Calculating paths", 83);
    const uint32_t pathsStart = platform::tickCount();
    // The path graph is built only from the node positions the map block stored.
    world.pathFinder.newPaths(nodes, static_cast<int32_t>(nodes.size()));
    log.writeText("Map pathFinder->newPaths took ").writeDouble(secondsSince(pathsStart)).writeText("\n");
    profiler.endSection();
    profiler.beginSection(kSectionCalculateLights);
    showMapLoadingProgress("Calculating lights", 84);
    const uint32_t lightsStart = platform::tickCount();
    // The bounds run from 0 to the int32 maximum on both axes.
    calculateLights(world.floor, 0, 0, 2147483647, 2147483647);
    log.writeText("Map calculateLights took ").writeDouble(secondsSince(lightsStart)).writeText("\n");
    profiler.endSection();
    if (world.view) world.view->freeUnreferencedTextures();
    // The colour is packed as 0xFF, R, G, B from the high byte down, each channel cut to 8 bits: R
    // 255, G 128, B 0 gives 0xFFFF8000, and a channel of 300 becomes 44.
    const uint32_t fogColour = 0xFF000000u + uint32_t(uint8_t(world.fogR)) * 65536u +
                               uint32_t(uint8_t(world.fogG)) * 256u + uint32_t(uint8_t(world.fogB));
    if (world.view)
        world.view->setFog(world.fogOn != 0, fogColour, static_cast<float>(world.fogStartOffset),
                           static_cast<float>(world.fogEndOffset));
}

} // namespace

bool loadWorld(World* world, const std::string& name) {
    // The lambda builds the step text only when it is asked for.
    reportStepWith([&name] { return "loadWorld " + name; });
    if (!world) return false;
    std::vector<uint8_t> bytes;
    // A missing file, an unreadable one, or one over kMaxMapFileBytes all return false before the
    // world is touched, apart from the list emptied below.
    if (platform::readWholeFile(name, platform::kMaxMapFileBytes, bytes) != platform::WholeFileRead::Read) {
        // The unique random item types are emptied by every load, also one that finds no file.
        world->uniqueRandomItemTypes.clear();
        return false;
    }
    return loadWorldFromBytes(world, name, bytes);
}

bool loadWorldFromBytes(World* world, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!world) return false;
    const uint32_t start = platform::tickCount();
    world->uniqueRandomItemTypes.clear();
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionLoadWorld);
    const std::tm now = localNow();
    GameLog& log = getGameLog();
    const ModInfo& mod = getModConfig().activeMod;
    log.writeText(std::string(52, '*') + "\n");
    log.writeText("MOD: ").writeText(mod.name).writeText(" ").writeInt(mod.id).writeText("\n");
    log.writeText(world->editorFlag ? "LOAD MAP (from editor): " : "LOAD MAP: ")
        .writeText(name)
        .writeText(" at " + dateText(now) + " " + timeText(now, ":") + "\n");

    // The world's block is captured before anything is removed, so rollBack can restore it.
    const WorldBlock before = captureWorldBlock(*world);
    getSoundEngine().stopAll();
    // mapPath names the file while it loads; rollBack clears it again.
    world->mapPath = name;
    world->removeAllActors();
    if (world->floor) world->floor->releaseGrids();

    // Read. A count or id that slipped past the checks may still ask for more memory
    // than there is: that is damage like any other, never the end of the game.
    MapRead read;
    WorldBlock loaded = mapBlockStart(before);
    // Sections that readMap or readActors open and leave open when an exception passes through are
    // closed back down to this depth.
    const int32_t sectionsOpen = profiler.depth();
    bool outOfMemory = false;
    try {
        readMap(*world, bytes, loaded, read, start);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::length_error&) {
        outOfMemory = true;
    }
    if (outOfMemory) {
        while (profiler.depth() > sectionsOpen) profiler.endSection();
        currentUpdatedActorId = -1;
        // Whatever readMap had recorded is replaced, so an out-of-memory read always rolls back as
        // damage.
        read = MapRead{true, false, "out of memory"};
    }

    // Check: a damaged or newer map leaves the world as it was.
    if (read.damaged || read.newer) {
        // A newer map was already reported inside readMap; only damage is logged and reported
        // here.
        if (read.damaged) {
            log.writeText("Error loading map, ").writeText(read.what).writeText("\n");
            reportError("Unfortunately this saved file is broken.", false);
        }
        rollBack(*world, before);
        // The load section opened at the start is closed on both the failure and the success path.
        profiler.endSection();
        return false;
    }

    // Rebuild what the map's values feed.
    rebuildWorld(*world, loaded.pathNodes, start);
    profiler.endSection();
    return true;
}
