// Loading the definitions of a large mod: `load_info` on a generated mod holding every
// definition family (5,000 item types, 500 races with bases, default weapons and sounds,
// 1,000 particle types, 300 sounds and the hard-coded ones, sides with their relations,
// levels, talents, terrain props, terrains and sets, skills, sound scapes, named scripts,
// main map locations, quests and global flags), against a baseline that parses the same
// files with the ini library alone (same flags as IniFile) and reads every key of every
// section once with GetAllValues. Both run in every iteration, so a loaded machine slows
// both alike. The counter "ratio" is load_info's time over the baseline's (target at most
// 2.0). "content_load_loader_keys" keeps the earlier, easier baseline that reads only the
// keys the item, race, particle and sound loaders ask for.
#define SI_CONVERT_ICU
#include <SimpleIni.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "content/GlobalFlag.h"
#include "content/ItemType.h"
#include "content/LoadInfo.h"
#include "content/ParticleType.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/SoundDefinition.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 5000;      // the template and 4,999 more
constexpr int kRaces = 500;
constexpr int kParticles = 1000;  // 500 in each file
// Sound names run from fen_sound_0 to fen_sound_299. Every other family takes its sound reference
// modulo this count, so each reference names a sound that is written.
constexpr int kSounds = 300;

// The keys each loader reads from a section (the families' key lists).
const char* const kItemKeys[] = {"id", "override", "baseClass", "visibleName", "visibleNamePlural", "description",
    "AIHint", "randomItemFromCategory", "randomItemCategory", "randomCount", "randomUnique",
    "randomItemFromCategoryBagSize", "groundParticleEffect", "emitParticles", "cost", "autoPickup", "weaponSet",
    "damageType", "movable", "size", "onlyInEditor", "groupAngleDistribution", "spawnLocation", "wieldSlot",
    "ammoItems", "damageMultiplier", "stackable", "droppable", "spawnNormalEnemy", "spawnHardEnemy", "foodAmount",
    "moneyAmount", "defaultTab", "impossibleToPick", "wieldPictureSlot", "wieldPicture", "wieldPictureSize",
    "wieldOffsetX", "wieldOffsetY", "wieldOffsetZ", "wieldAngle", "wieldAngleZ", "wieldAngleX", "wieldAngleY",
    "wield3DEffect", "wieldOffsetRenderingOrder", "wieldModel", "replaceTexture", "wieldPictureTwoSided",
    "wieldPictureZWrite", "activateScript", "wieldScript", "unWieldScript", "outOfFuelScript", "activateSound",
    "pickupScript", "dropScript", "itemOnGroundScript", "activateKickBack", "highlightUntilUsed", "probability",
    "colletibleCount", "blockChance", "firstAimTime", "availableCondition", "availableConditionFailScript",
    "weaponSpeedMultiplier", "objectFile", "ammoHitEffectObject", "ammoPicture", "ammoPictureSize",
    "ammoMakePropOnHit", "ammoParticles", "ammoSoundLoop", "ammolightSize", "ammolightColour", "ammoHeight",
    "projectileInaccuracy", "projectileSpeed", "projectileLife", "projectileDistance",
    "projectileAffectedByGravity", "projectileVisible", "bulletFireScript", "bulletHitScript", "endlessAmmo",
    "removeAfterActivated", "reputationCostMultiplier", "ingredientsForCostCheck", "resultsForCostCheck",
    "easyDifficultyReplace", "normalDifficultyReplace", "hardDifficultyReplace", "impossibleDifficultyReplace",
    "meleeDamage0", "meleeDamage1", "meleeDamage2", "meleeDamage3", "meleeDamage4", "meleeDamage5", "meleeDamage6",
    "meleeDamage7", "meleeDamage8", "meleeDamage9", "meleeDamage10", "meleeDamage11", "meleeDamage12",
    "meleeDamage13", "meleeDamage14", "meleeDamage15", "meleeDamage16", "meleeDamage17", "meleeDamage18",
    "meleeDamage19", "meleeStunTime", "meleeArea", "meleeRange", "weaponSound", "wieldAnimation",
    "activateAnimationNumber", "activateAnimationSpeed", "healAmount", "armor", "showImage", "showImageAlpha",
    "showImageText", "showImageTextX", "showImageTextY", "showImageTextSize", "showImageDoublePage",
    "consumeFuelRate", "wieldConsumeFuelRate", "fuelItem", "turnIntoWhenFuelConsumed", "turnIntoWhenActivated",
    "glowR", "glowG", "glowB", "zOffset", "picture", "pictureOnGround"};

// Keys the race loader reads; only baselineLoad uses them.
const char* const kRaceKeys[] = {"id", "override", "baseClass", "visibleName", "damageClass", "objectName",
    "bloodTexture", "bloodParticle", "animationWalk", "animationStand", "combatAnimation", "alpha", "chaseTime",
    "useAnimation", "meleeHitAnimation", "blockedAnimation", "deathImage", "deathImageSize", "moveSpeed",
    "defaultHealth", "defaultMana", "walkAnimationSpeed", "defaultWeapon", "idleAnimationsList",
    "headTurningAnimationsList", "talkAnimationsList", "dialogueAnimationsList", "AIIdleStrategy",
    "replaceGraphics", "replaceModels", "defaultSkills", "foodConsumeSpeed", "size", "itemDrops", "chat",
    "turnSpeed", "weaponSpeedMultiplier", "seeDistance", "soundLoop", "hitYelp", "hitSound", "dieSound",
    "randomSound", "noticeEnemySound", "attackSound", "randomSoundAnimation", "description",
    "foodHealthRegenerateSpeed", "attackTimeRandomization", "baseAttackTime", "healthRegenerateSpeed",
    "footStepVolume", "showName", "invulnerable", "xpValue", "ghost", "textColour", "deadFoodItem", "useObjectUI",
    "nonHostile", "leftFootBodyPart", "rightFootBodyPart", "leftFootStepImage", "rightFootStepImage", "notEnemy",
    "companion", "draggable", "torsoBodyPart", "manaRegenerate", "manaRegenerateInCombat", "overrideSide",
    "immuneToDamage", "immuneToProjectiles", "immuneToPoison", "immuneToStun", "deflectProjectiles", "walkSway",
    "walkSwayTime", "attackWithStrategy", "startupScript", "moveAfterDeathTime", "dampingMultiplier",
    "groundFriction", "preventRoll", "imitateHostAttackPattern", "imitateHostAttackTarget", "preventAutoCombat",
    "physicsScale", "airplaneMovement", "masterAttackOffset", "healthRegenerateSpeedHardDifficulty",
    "affectedByDifficulty", "noPlayerAutoAttack", "availableWieldSlots", "talkDistance", "endlessAmmo",
    "merchantProfit", "startStunScript", "endStunScript", "itemStolenScript", "useInheritedGraphicsIfNotFound",
    "talkHeight", "immuneToDamageTypes", "density"};

// Particle keys, shared by both particle files in files.
const char* const kParticleKeys[] = {"id", "texture", "blend_type", "fadeType", "sizeMin", "sizeMax", "max_speed",
    "min_speed", "max_speed_z", "life_time_min", "life_time_max", "emitTimeMin", "emitTimeMax", "emitterArea",
    "emitterOffsetZ", "simultaneousEmitCount", "gravity", "fadeInPercent", "removeIfOutsideCamera", "emitAngle",
    "color_min", "color_middle", "color_max"};

const char* const kSoundKeys[] = {"files", "minVol", "maxVol", "bus", "minFreq", "maxFreq", "atnFactor1",
    "atnFactor2", "atnFactor3", "streamFromDisk", "backgroundMusicTimeMin", "backgroundMusicTimeMax",
    "randomizePosition", "combatMusicCanInterrupt"};

// One file for baselineLoad: its path and the key list (a pointer and a length into one of the
// static arrays above) to look up in each of its sections.
struct FamilyFile {
    std::string path;
    const char* const* keys;
    size_t keyCount;
};

std::string soundName(int i) { return "fen_sound_" + std::to_string(i); }
// Weapon section names. Items whose number is divisible by 4 use them, and races name them as
// defaultWeapon.
std::string weaponName(int i) { return "Weapons|Fen Blade " + std::to_string(i); }

// Makes the parent folders first. Binary mode writes the text as it is, with no newline
// translation.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The template section has id 0; the loop adds ids 1..4999.
std::string itemsText() {
    std::string out = "[Template|Fen Item]\nid=0\nvisibleName=Fen Item\ndamageMultiplier=1\nweaponSpeedMultiplier=1\n"
                      "droppable=true\nsize=0.4\n\n";
    for (int i = 1; i < kItems; ++i) {
        // Every fourth item (4, 8, ...) is a weapon with melee keys and a sound; the rest are
        // stackable goods.
        const bool weapon = i % 4 == 0;
        out += "[" + (weapon ? weaponName(i) : "Goods|Fen Thing " + std::to_string(i)) + "]\n";
        out += "id=" + std::to_string(i) + "\n";
        // For example, item 111 gets the base Goods|Fen Thing 11. Because i ends in 1, i - 100 is
        // odd and never a weapon number, so the base is always a Goods section written earlier.
        if (i > 100 && i % 10 == 1) out += "baseClass=Goods|Fen Thing " + std::to_string(i - 100) + "\n";
        out += "visibleName=Fen Thing " + std::to_string(i) + "\n";
        out += "description=A thing found in the fen, numbered " + std::to_string(i) + " by the reeve.\n";
        out += "cost=" + std::to_string(1 + i % 90) + "\n";
        // Gives sizes from 0.2 to 0.8.
        out += "size=0." + std::to_string(2 + i % 7) + "\n";
        out += "randomItemCategory=Cat" + std::to_string(i % 40) + "\n";
        out += "picture=thing" + std::to_string(i % 50) + ".png\n";
        if (weapon) {
            out += "weaponSet=melee\ndamageType=melee\nwieldSlot=0\nwieldAnimation=1\n";
            // meleeDamage0 ranges from 2.5 to 10.5.
            out += "meleeDamage0=" + std::to_string(2 + i % 9) + ".5\nmeleeRange=1.1\n";
            out += "weaponSound=" + soundName(i % kSounds) + "\n";
        } else {
            out += "stackable=true\nfoodAmount=" + std::to_string(i % 5) + "\n";
        }
        out += "\n";
    }
    return out;
}

std::string racesText() {
    std::string out;
    for (int i = 1; i <= kRaces; ++i) {
        out += "[Fen Creature " + std::to_string(i) + "]\n";
        out += "id=" + std::to_string(i) + "\n";
        // Races above 10 derive from one of races 1..10 (1 + i % 10; race 23 uses race 4). Those
        // races have no base of their own, so every chain is one step deep.
        if (i > 10) out += "baseClass=Fen Creature " + std::to_string(1 + i % 10) + "\n";
        out += "visibleName=Creature " + std::to_string(i) + "\n";
        // With i at most 500, 1 + i % 1000 equals i + 1, so the weapon number is 4 × (i + 1), from
        // 8 to 2004. That is always a multiple of 4 below 5000, so it names an existing weapon
        // item.
        out += "defaultWeapon=" + weaponName(4 * (1 + i % 1000)) + "\n";
        out += "hitSound=" + soundName(i % kSounds) + "\n";
        out += "dieSound=" + soundName((i + 1) % kSounds) + "\n";
        out += "attackSound=" + soundName((i + 2) % kSounds) + "\n";
        out += "moveSpeed=" + std::to_string(1 + i % 4) + ".5\ndefaultHealth=" + std::to_string(10 + i % 50) + "\n";
        out += "idleAnimationsList=1, 2, 3\nsize=1\n\n";
    }
    return out;
}

// Writes 500 sections with ids from firstId onward. Called with 0 and with 500, the two files
// together hold ids 0..999 with no repeats.
std::string particlesText(int firstId) {
    std::string out;
    for (int i = 0; i < kParticles / 2; ++i) {
        const int id = firstId + i;
        out += "[fen_particle_" + std::to_string(id) + "]\nid=" + std::to_string(id) + "\n";
        out += "texture=p" + std::to_string(id % 8) + ".png\nsizeMin=0.1\nsizeMax=0." + std::to_string(2 + id % 7) +
            "\nmax_speed=0.4\nlife_time_min=1\nlife_time_max=2\ncolor_min=200,210,220,0\ncolor_middle=210,220,230,"
            "120\ncolor_max=220,230,240,0\n\n";
    }
    return out;
}

// Each sound lists two files, s(i % 12) and t(i % 5).
std::string soundsText() {
    std::string out;
    for (int i = 0; i < kSounds; ++i)
        out += "[" + soundName(i) + "]\nfiles=s" + std::to_string(i % 12) + ".ogg, t" + std::to_string(i % 5) +
            ".ogg\nminFreq=0.9\nmaxFreq=1.1\nminVol=0.8\n\n";
    return out;
}

constexpr int kSides = 24;
constexpr int kLevels = 60;
constexpr int kTalents = 300;
constexpr int kTerrainProps = 200;
constexpr int kTerrains = 100;
constexpr int kTerrainSets = 20;
constexpr int kSkills = 100;
constexpr int kSoundScapes = 100;
constexpr int kScripts = 1000;
constexpr int kLocations = 200;
constexpr int kQuests = 500;
constexpr int kFlags = 1000;

// Forty sections, written into hardcodedsounds.ini.
std::string hardcodedSoundsText() {
    std::string out;
    for (int i = 0; i < 40; ++i)
        out += "[hard_sound_" + std::to_string(i) + "]\nfiles=h" + std::to_string(i) + ".ogg\nbus=sfx\n\n";
    return out;
}

// Each side lists its relation to sides 0, 3, 6, ..., 21, skipping itself. (i + j) % 3 - 1 yields
// -1, 0 or 1; for example, side 1 to side 3 gives 4 % 3 - 1 = 0.
std::string sidesText() {
    std::string out;
    for (int i = 0; i < kSides; ++i) {
        out += "[Fen Side " + std::to_string(i) + "]\nid=" + std::to_string(i) + "\n";
        for (int j = 0; j < kSides; j += 3)
            if (j != i) out += "Fen Side " + std::to_string(j) + "=" + std::to_string((i + j) % 3 - 1) + "\n";
        out += "\n";
    }
    return out;
}

// Level i names Talent i and Talent i + 1. The top level, 59, names Talent 60, which is within the
// 300 talents.
std::string levelsText() {
    std::string out;
    for (int i = 0; i < kLevels; ++i)
        out += "[Level " + std::to_string(i) + "]\nxpRequirement=" + std::to_string(100 + 10 * i) +
            "\nxpMultiplier=1." + std::to_string(i % 10) + "\ntalents=Talent " + std::to_string(i) + ", Talent " +
            std::to_string(i + 1) + "\nscript0=log(\"level " + std::to_string(i) + "\")\n\n";
    return out;
}

// Talents are laid out 12 to a row, with x = i % 12 and y = i / 12.
std::string talentsText() {
    std::string out;
    for (int i = 0; i < kTalents; ++i)
        out += "[Talent " + std::to_string(i) + "]\nname=Fen talent " + std::to_string(i) +
            "\ndesc=Learnt in the fen.\nx=" + std::to_string(i % 12) + "\ny=" + std::to_string(i / 12) +
            "\nicon=talent" + std::to_string(i % 9) + ".png\nskillLevel=" + std::to_string(1 + i % 3) + "\n\n";
    return out;
}

std::string terrainPropsText() {
    std::string out;
    for (int i = 0; i < kTerrainProps; ++i)
        out += "[Fen Prop " + std::to_string(i) + "]\nminSize=0.5\nmaxSize=1." + std::to_string(i % 10) +
            "\nprobability=0.0" + std::to_string(1 + i % 9) + "\nobject=objects/reed" + std::to_string(i % 7) +
            ".ob2\nusePerlin=" + (i % 2 ? "true" : "false") + "\n\n";
    return out;
}

// Each terrain names two props, i and i + 1, both modulo 200.
std::string terrainsText() {
    std::string out;
    for (int i = 0; i < kTerrains; ++i)
        out += "[Fen Terrain " + std::to_string(i) + "]\nfootStepSound=" + soundName(i % kSounds) +
            "\nvisibilityMultiplier=0.9\nprops=Fen Prop " + std::to_string(i % kTerrainProps) + ", Fen Prop " +
            std::to_string((i + 1) % kTerrainProps) + "\n\n";
    return out;
}

// Set i names terrains i, i + 20, i + 40 and i + 60. With i below 20 the highest is 79, within the
// 100 terrains.
std::string terrainSetsText() {
    std::string out;
    for (int i = 0; i < kTerrainSets; ++i)
        out += "[Fen Set " + std::to_string(i) + "]\nground=Fen Terrain " + std::to_string(i) + ", Fen Terrain " +
            std::to_string(i + 20) + "\nsea=Fen Terrain " + std::to_string(i + 40) + "\nbeach=Fen Terrain " +
            std::to_string(i + 60) + "\n\n";
    return out;
}

std::string skillsText() {
    std::string out;
    for (int i = 0; i < kSkills; ++i)
        out += "[Fen Skill " + std::to_string(i) + "]\nvisibleName=Skill " + std::to_string(i) +
            "\ndescription=A skill of the fen.\npicture=skill" + std::to_string(i % 6) +
            ".png\nrechargeTime=" + std::to_string(1 + i % 5) + "\nmanaCost=2.5\ncriticals=0.1 Hit, 0.2 Crit\n\n";
    return out;
}

// Sound scape ids run from 1 to 100, one above the loop index.
std::string soundScapesText() {
    std::string out;
    for (int i = 0; i < kSoundScapes; ++i)
        out += "[Scape " + std::to_string(i) + "]\nid=" + std::to_string(i + 1) + "\nloopSound=" +
            soundName(i % kSounds) + "\nrandomSounds=" + soundName((i + 1) % kSounds) + ", 0.5\nr=" +
            std::to_string(i % 255) + "\ng=40\nb=60\n\n";
    return out;
}

// Script i sets flag i % 1000, which globalflags.ini defines.
std::string scriptsText() {
    std::string out;
    for (int i = 0; i < kScripts; ++i)
        out += "[fen_script_" + std::to_string(i) + "]\nscript=setGlobal(\"fen_flag_" + std::to_string(i % kFlags) +
            "\", 1)\n\n";
    return out;
}

std::string mainMapText() {
    std::string out;
    for (int i = 0; i < kLocations; ++i)
        out += "[Place " + std::to_string(i) + "]\nvisibleName=Place " + std::to_string(i) + "\nx=" +
            std::to_string(i % 20) + ".5\ny=" + std::to_string(i / 20) + ".25\nmap=place" + std::to_string(i) +
            "\n\n";
    return out;
}

// Quest i belongs to Place i % 200, one of the main map locations.
std::string questsText() {
    std::string out;
    for (int i = 0; i < kQuests; ++i)
        out += "[fen_quest_" + std::to_string(i) + "]\nname=Quest " + std::to_string(i) +
            "\ndescription=Something in the fen.\nbelongsToMap=Place " + std::to_string(i % kLocations) +
            "\nstarted=You set out.\nhalfway=Half done.\ndone=Finished.\n\n";
    return out;
}

std::string globalFlagsText() {
    std::string out;
    for (int i = 0; i < kFlags; ++i)
        out += "[fen_flag_" + std::to_string(i) + "]\nusage=Set by script " + std::to_string(i) + "\n\n";
    return out;
}

// A program folder with an empty main content and one generated mod, made once.
struct GeneratedMod {
    // Temporary program folder, removed by the destructor.
    fs::path root;
    ModInfo mod;
    std::vector<FamilyFile> files;      // the four families and the keys their loaders read
    std::vector<std::string> everyFile; // every generated definition file

    GeneratedMod() {
        // The random suffix keeps separate runs from sharing, or deleting, each other's folder.
        root = fs::temp_directory_path() / ("tallowfen-bench-content-" + std::to_string(std::random_device{}()));
        // Creates the main content's script folder and leaves it empty.
        fs::create_directories(root / "mainmod" / "script");
        mod.id = 8;
        mod.name = "Generated";
        mod.isInstalled = true;
        // The mod lives under mods/8, matching its id of 8.
        mod.folder = (root / "mods" / "8").string();
        const fs::path script = fs::path(mod.folder) / "script";
        const fs::path scriptAdd = fs::path(mod.folder) / "script_add";
        writeText(script / "sounds.ini", soundsText());
        writeText(script / "items.ini", itemsText());
        writeText(script / "races.ini", racesText());
        writeText(script / "particles.ini", particlesText(0));
        // The second half of the particles goes into script_add, next to the first half in script.
        writeText(scriptAdd / "particles.ini", particlesText(kParticles / 2));
        const std::pair<const char*, std::string> others[] = {
            {"hardcodedsounds.ini", hardcodedSoundsText()}, {"sides.ini", sidesText()},
            {"levels.ini", levelsText()}, {"talents.ini", talentsText()},
            {"terrainprops.ini", terrainPropsText()}, {"terrain.ini", terrainsText()},
            {"terrainsets.ini", terrainSetsText()}, {"skills.ini", skillsText()},
            {"soundscapes.ini", soundScapesText()}, {"scripts.ini", scriptsText()},
            {"mainmap.ini", mainMapText()}, {"quests.ini", questsText()},
            {"globalflags.ini", globalFlagsText()}};
        // Starts with the five family files; the loop adds the thirteen others, giving 18 paths
        // for everyKeyParse.
        everyFile = {(script / "sounds.ini").string(), (script / "items.ini").string(),
            (script / "races.ini").string(), (script / "particles.ini").string(),
            (scriptAdd / "particles.ini").string()};
        for (const auto& [name, text] : others) {
            writeText(script / name, text);
            everyFile.push_back((script / name).string());
        }
        // Only the four families' five files, each paired with its loader's keys, for
        // baselineLoad.
        files = {
            {(script / "sounds.ini").string(), kSoundKeys, std::size(kSoundKeys)},
            {(script / "items.ini").string(), kItemKeys, std::size(kItemKeys)},
            {(script / "races.ini").string(), kRaceKeys, std::size(kRaceKeys)},
            {(script / "particles.ini").string(), kParticleKeys, std::size(kParticleKeys)},
            {(scriptAdd / "particles.ini").string(), kParticleKeys, std::size(kParticleKeys)},
        };
    }
    // activate moves the working directory into root, so the destructor first steps out to root's
    // parent and then deletes the folder. The error_code overloads keep the destructor from
    // throwing.
    ~GeneratedMod() {
        std::error_code error;
        fs::current_path(root.parent_path(), error);
        fs::remove_all(root, error);
    }

    // Makes the generated mod the active one (downloaded: nothing is reported).
    void activate() const {
        // From here on, relative paths resolve from root.
        fs::current_path(root);
        ModConfig& config = getModConfig();
        // The mod is set up first, then the file index is built.
        config.initializeMod(mod);
        config.buildFileIndex();
    }
};

GeneratedMod& generated() {
    // A function-local static: built on the first call and shared by all three benchmarks, so the
    // files are written once per process and removed at exit.
    static GeneratedMod instance;
    return instance;
}

// The baseline: parse each file as IniFile does and read each loader key of every section
// once. Gives the number of values seen, so nothing is optimised away.
size_t baselineLoad(const std::vector<FamilyFile>& files) {
    size_t values = 0;
    // Cleared before each lookup so found.size() counts only that key's values.
    CSimpleIniA::TNamesDepend found;
    for (const FamilyFile& file : files) {
        std::ifstream stream(file.path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // Constructor flags in SimpleIni's order: not UTF-8, several values per key allowed, no
        // multi-line values.
        CSimpleIniA ini(false, true, false);
        // A file that fails to parse (a negative result) is skipped and adds no values.
        if (ini.LoadData(bytes.data(), bytes.size()) < 0) continue;
        CSimpleIniA::TNamesDepend sections;
        ini.GetAllSections(sections);
        for (const auto& section : sections) {
            // Every loader key is looked up in every section, whether or not the section holds it.
            for (size_t k = 0; k < file.keyCount; ++k) {
                found.clear();
                // With multi-key on, a key repeated within a section yields all its values, and
                // each one is counted.
                ini.GetAllValues(section.pItem, file.keys[k], found);
                values += found.size();
            }
        }
    }
    return values;
}

// The baseline of the game's case: parse each file as IniFile does and read every key of
// every section once.
size_t everyKeyParse(const std::vector<std::string>& paths) {
    size_t values = 0;
    CSimpleIniA::TNamesDepend found;
    for (const std::string& path : paths) {
        std::ifstream stream(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        CSimpleIniA ini(false, true, false);
        if (ini.LoadData(bytes.data(), bytes.size()) < 0) continue;
        CSimpleIniA::TNamesDepend sections;
        ini.GetAllSections(sections);
        for (const auto& section : sections) {
            CSimpleIniA::TNamesDepend keys;
            // Here the keys come from the section itself, so exactly the keys present are read.
            ini.GetAllKeys(section.pItem, keys);
            for (const auto& key : keys) {
                found.clear();
                ini.GetAllValues(section.pItem, key.pItem, found);
                values += found.size();
            }
        }
    }
    return values;
}

double secondsOf(const std::chrono::steady_clock::duration& d) {
    return std::chrono::duration<double>(d).count();
}

template <class Baseline>
void contentLoadAgainst(benchmark::State& state, Baseline baseline) {
    const GeneratedMod& mod = generated();
    // Activates the mod again at the start of each run, because the load reads whichever mod is
    // active.
    mod.activate();
    double loadSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Only this call falls inside the reported time.
        load_info();
        const auto loaded = std::chrono::steady_clock::now() - start;
        getGameLog().flush(); // no log file here: only empties the text

        start = std::chrono::steady_clock::now();
        // The baseline's count is kept so its work is not optimised away.
        benchmark::DoNotOptimize(baseline(mod));
        const auto baselineTime = std::chrono::steady_clock::now() - start;

        loadSeconds += secondsOf(loaded);
        baselineSeconds += secondsOf(baselineTime);
        // With UseManualTime, the reported time is load_info's alone; the baseline is timed only
        // for the counters.
        state.SetIterationTime(secondsOf(loaded));
    }
    // Average baseline time per iteration, in milliseconds.
    state.counters["baseline_ms"] = 1000.0 * baselineSeconds / static_cast<double>(state.iterations());
    // Total load time over total baseline time; 0 if the baseline took no measurable time.
    state.counters["ratio"] = baselineSeconds > 0 ? loadSeconds / baselineSeconds : 0.0;
    // What the load made of the files, to see that it read them all.
    state.counters["items"] = static_cast<double>(itemTypes.size());
    // Races are counted through the name index.
    state.counters["races"] = static_cast<double>(raceNameIndex.size());
    state.counters["particles"] = static_cast<double>(particleTypeTable.size() - 1);
    state.counters["sounds"] = static_cast<double>(soundDefinitions.size());
    state.counters["quests"] = static_cast<double>(questTable.size());
    state.counters["flags"] = static_cast<double>(globalFlagTable.size());
}

void BM_content_load(benchmark::State& state) {
    // The main comparison: load_info against reading every key of all 18 generated files.
    contentLoadAgainst(state, [](const GeneratedMod& mod) { return everyKeyParse(mod.everyFile); });
}
// Runs for at least 2 seconds of manual time.
BENCHMARK(BM_content_load)->Name("content_load")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_content_load_loader_keys(benchmark::State& state) {
    // The lighter baseline, covering only the five family files and their loaders' keys.
    contentLoadAgainst(state, [](const GeneratedMod& mod) { return baselineLoad(mod.files); });
}
BENCHMARK(BM_content_load_loader_keys)
    ->Name("content_load_loader_keys")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The loader-keys baseline on its own, timed by the library, without activating the mod or running
// load_info.
void BM_content_load_baseline(benchmark::State& state) {
    const GeneratedMod& mod = generated();
    for (auto _ : state) benchmark::DoNotOptimize(baselineLoad(mod.files));
}
BENCHMARK(BM_content_load_baseline)->Name("content_load_baseline")->Unit(benchmark::kMillisecond);

} // namespace
