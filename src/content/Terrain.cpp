/*
 * Loads terrain props, terrains and terrain sets from their ini files and manages the prop
 * textures they hold. loadTerrain reads props into a local list, copies each prop that a terrain
 * names into that terrain, then builds sets whose roles hold pointers into terrains, and finally
 * adds one single set per terrain. Because sets point into terrains, terrains must not grow once
 * readSets runs, which fixes the order of the reads. Textures are taken and given back per prop
 * through the loadTextures and releaseTextures calls, and a terrain reached from several sets or
 * roles shares one set of references.
 */
#include "content/Terrain.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

std::vector<Terrain> terrains;
std::vector<TerrainSet> terrainSets;

namespace {

const char* const kFallbackTexture = "graphics/default.png";

// Prop sizes scale the decoration objects and the radius of their Box2D circles.
constexpr float kPropMaxSize = 100.0f;

// The bounds are passed to checkedReal under the "Terrain" heading, together with the section and
// key; the default bounds span the float range.
float readReal(const IniSection& fields, const std::string& section, const char* key, float defaultValue,
    float minimum = -3.402823466e38f, float maximum = 3.402823466e38f) {
    return InfoHandler::checkedReal(fields, "Terrain", section, key, defaultValue, minimum, maximum);
}

void readProps(const std::string& contentPath, std::vector<TerrainProp>& props) {
    IniFile ini = InfoHandler::openDefinitionFile(contentPath);
    for (const std::string& section : ini.getSections()) {
        const IniSection fields = ini.section(section);
        TerrainProp prop;
        prop.name = section;
        // Only the two sizes are bounded, to 0..kPropMaxSize; for example, a written maxSize of
        // 250 is handed to checkedReal with the bounds 0 and 100.
        prop.minSize = readReal(fields, section, "minSize", 1.0f, 0.0f, kPropMaxSize);
        prop.maxSize = readReal(fields, section, "maxSize", 1.0f, 0.0f, kPropMaxSize);
        prop.minHeight = readReal(fields, section, "minHeight", 2.0f);
        prop.maxHeight = readReal(fields, section, "maxHeight", 2.0f);
        prop.minFoliageHeight = readReal(fields, section, "minFoliageHeight", 3.0f);
        prop.maxFoliageHeight = readReal(fields, section, "maxFoliageHeight", 3.0f);
        prop.probability = readReal(fields, section, "probability", 0.1f);
        prop.randomizeLocation = readReal(fields, section, "randomizeLocation", 0.1f);
        prop.heightMin = readReal(fields, section, "heightMin", 0.0f);
        prop.heightMax = readReal(fields, section, "heightMax", 0.0f);
        prop.usePerlin = fields.getBool("usePerlin", false);
        prop.floorProp = fields.getString("floorProp", "");
        prop.slopeProbability = readReal(fields, section, "slopeProbability", 0.0f);
        prop.onTopOfGround = fields.getBool("onTopOfGround", true);
        prop.treeFoliage = fields.getString("treeFoliage", "");
        // This must follow the treeFoliage read, because that value picks the default here.
        prop.sway = readReal(fields, section, "sway", prop.treeFoliage.empty() ? 0.0f : 1.0f);
        prop.treeTrunk = fields.getString("treeTrunk", "");
        prop.object = fields.getStringList("object", {});
        prop.rockTexture = fields.getStringList("rockTexture", {});
        props.push_back(std::move(prop));
    }
    ini.close();
}

void readTerrains(const std::string& contentPath, const std::vector<TerrainProp>& props) {
    IniFile ini = InfoHandler::openDefinitionFile(contentPath);
    for (const std::string& section : ini.getSections()) {
        const IniSection fields = ini.section(section);
        Terrain terrain;
        terrain.name = section;
        terrain.footStepSound = fields.getString("footStepSound", "");
        terrain.visibilityMultiplier = readReal(fields, section, "visibilityMultiplier", 1.0f);
        // Props are matched by exact name and the first match is copied into the terrain; a name
        // that matches no prop is skipped without a report.
        for (const std::string& propName : fields.getStringList("props", {})) {
            for (const TerrainProp& prop : props) {
                if (prop.name == propName) {
                    terrain.props.push_back(prop);
                    break;
                }
            }
        }
        // index is the terrain's position before push_back, so terrains[i].index equals i as long
        // as nothing else inserts into terrains.
        terrain.index = static_cast<int32_t>(terrains.size());
        terrains.push_back(std::move(terrain));
    }
    ini.close();
}

// Fills one role of the set from the key of that name.
void readRole(const IniSection& fields, const std::string& resolvedPath, const std::string& section, const char* key,
    std::vector<Terrain*>& role, bool reportEmpty) {
    const std::vector<std::string> names = fields.getStringList(key, {});
    // An empty list for a role called with reportEmpty is both reported and logged, but the set is
    // still built; only ground passes true.
    if (names.empty() && reportEmpty) {
        const std::string message = resolvedPath + " Ground element must contain at least one terrain.\n";
        InfoHandler::reportDataError(message);
        getGameLog().writeText(message);
    }
    for (const std::string& name : names) {
        if (Terrain* terrain = InfoHandler::getTerrain(name)) {
            role.push_back(terrain);
        } else if (InfoHandler::ownModRuleApplies()) {
            const std::string message = resolvedPath + " Terrain " + name +
                " not found. It is specified in terrain set: " + section + "\n";
            InfoHandler::reportDataError(message);
            getGameLog().writeText(message);
        }
    }
}

void readSets(const std::string& contentPath) {
    // The path is resolved here, not inside the open call, so the same resolved path can head each
    // error message that readRole writes.
    const std::string resolved = getModConfig().resolvePath(contentPath);
    IniFile ini = InfoHandler::openResolvedFile(resolved);
    for (const std::string& section : ini.getSections()) {
        const IniSection fields = ini.section(section);
        TerrainSet set;
        set.name = section;
        readRole(fields, resolved, section, "ground", set.ground, true);
        readRole(fields, resolved, section, "sea", set.sea, false);
        readRole(fields, resolved, section, "coral", set.coral, false);
        readRole(fields, resolved, section, "beach", set.beach, false);
        readRole(fields, resolved, section, "slope", set.slope, false);
        readRole(fields, resolved, section, "upperbeach", set.upperbeach, false);
        terrainSets.push_back(std::move(set));
    }
    ini.close();
}

// One reference of the texture of `path` in `slot`, releasing what the slot held.
void takeTexture(LoadedTexture*& slot, const std::string& path) {
    // Releasing before the lookup keeps at most one reference in the slot when loadTextures runs
    // again; with no view or an empty path, the slot ends null.
    if (slot) slot->release();
    slot = nullptr;
    if (path.empty() || !theView) return;
    slot = theView->lookForTexture(path, false, kFallbackTexture);
}

// A null slot is left as it is, so a second release gives back nothing more.
void dropTexture(LoadedTexture*& slot) {
    if (slot) slot->release();
    slot = nullptr;
}

} // namespace

void TerrainProp::loadTextures() {
    takeTexture(floorPropTexture, floorProp);
    takeTexture(treeFoliageTexture, treeFoliage);
    takeTexture(treeTrunkTexture, treeTrunk);
    // Rock textures are rebuilt from scratch, and a rock path that yields no texture still pushes
    // null, so rockTextures keeps the positions of rockTexture.
    for (LoadedTexture*& texture : rockTextures) dropTexture(texture);
    rockTextures.clear();
    for (const std::string& path : rockTexture) {
        LoadedTexture* texture = nullptr;
        takeTexture(texture, path);
        rockTextures.push_back(texture);
    }
}

void TerrainProp::releaseTextures() {
    dropTexture(floorPropTexture);
    dropTexture(treeFoliageTexture);
    dropTexture(treeTrunkTexture);
    for (LoadedTexture*& texture : rockTextures) dropTexture(texture);
    rockTextures.clear();
}

void Terrain::loadTextures() {
    for (TerrainProp& prop : props) prop.loadTextures();
}

void Terrain::releaseTextures() {
    for (TerrainProp& prop : props) prop.releaseTextures();
}

namespace {

template <typename Operation>
void forEachTerrain(TerrainSet& set, Operation operation) {
    // A single set visits only ground.front(), its one terrain; an empty ground does nothing.
    if (set.single) {
        if (!set.ground.empty()) operation(*set.ground.front());
        return;
    }
    // A terrain listed in several roles is visited once for each listing; the release-first rule
    // in takeTexture keeps this from piling up references.
    for (const std::vector<Terrain*>* role : {&set.sea, &set.coral, &set.beach, &set.upperbeach, &set.ground, &set.slope})
        for (Terrain* terrain : *role) operation(*terrain);
}

} // namespace

// Loading two sets that share a terrain leaves one reference per path. Releasing either set drops
// the textures for both, because they belong to the terrain's props.
void TerrainSet::loadTextures() {
    forEachTerrain(*this, [](Terrain& terrain) { terrain.loadTextures(); });
}

void TerrainSet::releaseTextures() {
    forEachTerrain(*this, [](Terrain& terrain) { terrain.releaseTextures(); });
}

namespace InfoHandler {

void loadTerrain() {
    // Textures still held by the old records go back to the store before the records do.
    for (Terrain& terrain : terrains) terrain.releaseTextures();
    terrainSets.clear();
    terrains.clear();

    // props lives only for this load; terrains keep their own copies, so the list needs no
    // textures and no further storage.
    std::vector<TerrainProp> props;
    for (const std::string& path : definitionFilePaths("terrainprops.ini")) readProps(path, props);
    for (const std::string& path : definitionFilePaths("terrain.ini")) readTerrains(path, props);
    // Sets are read after terrains because readRole looks names up with getTerrain and stores
    // pointers into terrains.
    for (const std::string& path : definitionFilePaths("terrainsets.ini")) readSets(path);
    // Single sets are appended after every ini set, so getTerrainSet finds an ini set named like a
    // terrain before that terrain's own single set.
    for (Terrain& terrain : terrains) {
        TerrainSet set;
        set.single = true;
        set.name = terrain.name;
        set.ground.push_back(&terrain);
        terrainSets.push_back(std::move(set));
    }
}

Terrain* getTerrain(const std::string& name) {
    for (Terrain& terrain : terrains)
        if (terrain.name == name) return &terrain;
    return nullptr;
}

TerrainSet* getTerrainSet(const std::string& name) {
    for (TerrainSet& set : terrainSets)
        if (set.name == name) return &set;
    return nullptr;
}

} // namespace InfoHandler
