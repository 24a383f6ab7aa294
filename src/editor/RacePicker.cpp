// The race picker's table, in pixels of the screen converted to fractions: the search box at
// the top left, the header at y 25 and 16-pixel rows from y 41, moved by the scroll offset;
// columns name 50, health 200, xp 250, damage 300, hlt*dam 350, weapon name 400. The list
// keeps race ids, never pointers: every reload rebuilds the race table.
#include "editor/RacePicker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/ItemType.h"
#include "content/Race.h"
#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"

namespace {

constexpr int kRaceFont = 0;
constexpr uint32_t kRaceBand = editorpalette::kHalfRed;
constexpr uint32_t kRaceRowPlain = 0xC8404040u;
constexpr uint32_t kRaceRowNotEnemy = 0xC84080A0u;
constexpr uint32_t kRaceRowCompanion = 0xC878A040u;
constexpr uint32_t kRaceHover = 0xC8FFFFFFu;
constexpr float kRaceHeaderTop = 25.0f;  // px
constexpr float kRaceRowHeight = 16.0f;  // px
constexpr float kRaceNameX = 50.0f, kRaceHealthX = 200.0f, kRaceXpX = 250.0f, kRaceDamageX = 300.0f,
                kRaceProductX = 350.0f, kRaceWeaponX = 400.0f;  // px
constexpr float kRaceReloadSeconds = 3.0f;
constexpr float kRaceEditedReloadSeconds = 5.0f;
constexpr float kRaceScrollableHeight = 0.8f;  // a shorter list does not scroll
constexpr int kKeypadPlus = 0x6B;
constexpr int kKeypadMinus = 0x6D;
constexpr const char* kRacesIni = "script/races.ini";

float weaponStrengthOf(const ItemType& type) {
    float strength = type.meleeDamage[0] / type.weaponSpeedMultiplier;
    if (!type.ammoItemIds.empty())
        if (const ItemType* ammo = itemTypes.find(type.ammoItemIds[0])) strength += ammo->meleeDamage[0];
    return strength;
}

// A shown number: the fraction cut off; what no 32-bit integer holds shows as its limit (0
// for not-a-number), as a weapon with speed multiplier 0 gives an endless strength.
std::string raceWholeNumber(float value) {
    if (std::isnan(value)) return "0";
    constexpr float kLow = static_cast<float>(std::numeric_limits<int32_t>::min());
    constexpr float kHigh = 2147483520.0f;  // the greatest float below 2^31
    return intToString(static_cast<int32_t>(std::clamp(value, kLow, kHigh)));
}

// A text of the table at its column's left edge (px), cut with "..." to end 2 pixels before
// the next column, so that a long name never runs into its neighbour.
void drawRaceCell(View& v, float left, float right, float top, const std::string& text) {
    const float W = static_cast<float>(std::max(1, v.width()));
    v.drawText(left / W, top, v.fitText(text, kRaceFont, (right - left - 2.0f) / W), kRaceFont, false, false,
               editorpalette::kWhite, 0);
}

// The mod's own "script/races.ini", the file the picker's edits go to. A mod without one (a
// mod made from the template) first gets a copy of the file its races were read from: one
// edited section alone would shadow every other race at the next content load. The file
// index is rebuilt, so that the picker's reload reads the file written. Empty when the
// copy could not be made (reported).
std::string ownRacesFile() {
    ModConfig& config = getModConfig();
    const std::string own = config.getModFilePath(kRacesIni);
    if (std::string found = config.contentFilePath(own); !found.empty()) return found;
    const std::string source = config.contentFilePath(config.resolvePath(kRacesIni));
    const size_t cut = own.find_last_of('/');
    if (cut != std::string::npos && cut > 0) platform::createFolders(own.substr(0, cut));
    if (!source.empty() && !copyFile(source, own)) {
        reportError("Error saving file: " + platform::pathToShownText(own), false);
        return std::string();
    }
    config.buildFileIndex();
    return own;
}

} // namespace

float findBestRaceWeapon(const std::vector<int32_t>& itemTypeIds, std::string& name) {
    float best = 0.0f;
    for (int32_t id : itemTypeIds) {
        const ItemType* type = itemTypes.find(id);
        if (!type) continue;
        const float strength = weaponStrengthOf(*type);
        if (strength > best) {
            best = strength;
            name = type->name;
        }
    }
    return best;
}

float raceDamage(const Race& race) {
    std::string unused;
    return race.weaponSpeedMultiplier * findBestRaceWeapon(race.defaultWeaponIds, unused);
}

float raceHealthTimesDamage(const Race& race) { return raceDamage(race) * race.defaultHealth; }

float raceStrengthKey(const Race& race) {
    float key = raceHealthTimesDamage(race);
    if (race.notEnemy) key += 10000.0f;
    if (race.companion) key += 20000.0f;
    return key;
}

bool compareRaceStrength(const Race* a, const Race* b) { return raceStrengthKey(*a) < raceStrengthKey(*b); }

std::vector<int32_t> racePickerList() {
    std::vector<Race*> races;
    for (int32_t id = 1; id < static_cast<int32_t>(raceTable.size()); ++id) {
        Race* race = InfoHandler::getRace(id, false);
        if (race && !race->isPlaceholder) races.push_back(race);
    }
    std::stable_sort(races.begin(), races.end(), compareRaceStrength);
    std::vector<int32_t> ids;
    ids.reserve(races.size());
    for (const Race* race : races) ids.push_back(race->id);
    return ids;
}

namespace {

// The band behind the health column and the column headings, moved with the list.
void drawRaceHeadings(View& v, float W, float H, float scroll) {
    const float headerTop = kRaceHeaderTop / H + scroll;
    v.drawRect(kRaceHealthX / W, 0.0f, kRaceXpX / W, 1.0f, 0, kRaceBand);
    drawRaceCell(v, kRaceHealthX, kRaceXpX, headerTop, "health");
    drawRaceCell(v, kRaceXpX, kRaceDamageX, headerTop, "xp");
    drawRaceCell(v, kRaceDamageX, kRaceProductX, headerTop, "damage");
    drawRaceCell(v, kRaceProductX, kRaceWeaponX, headerTop, "hlt*dam");
    drawRaceCell(v, kRaceWeaponX, W, headerTop, "weapon name");
}

// The cells of one race's row.
void drawRaceCells(View& v, float W, const Race& race, float rowTop) {
    std::string weapon;
    const float best = findBestRaceWeapon(race.defaultWeaponIds, weapon);
    const float damage = race.weaponSpeedMultiplier * best;
    drawRaceCell(v, kRaceNameX, kRaceHealthX, rowTop, race.name);
    drawRaceCell(v, kRaceHealthX, kRaceXpX, rowTop, raceWholeNumber(race.defaultHealth));
    drawRaceCell(v, kRaceXpX, kRaceDamageX, rowTop, raceWholeNumber(race.xpValue));
    drawRaceCell(v, kRaceDamageX, kRaceProductX, rowTop, raceWholeNumber(damage));
    drawRaceCell(v, kRaceProductX, kRaceWeaponX, rowTop, raceWholeNumber(damage * race.defaultHealth));
    drawRaceCell(v, kRaceWeaponX, W, rowTop, weapon);
}

// The health and xp cells under the mouse: keypad plus and minus change the value by 1 (20
// with Ctrl) in the race table and in the mod's races file at once. True when a value
// changed.
bool editRaceCells(View& v, float W, Race& race, float rowTop, float rowBottom) {
    struct Cell {
        float left, right;
        float* value;
        const char* key;
    };
    const Cell cells[] = {{kRaceHealthX, kRaceXpX, &race.defaultHealth, "defaultHealth"},
                          {kRaceXpX, kRaceDamageX, &race.xpValue, "xpValue"}};
    bool edited = false;
    for (const Cell& cell : cells) {
        if (!v.isMouseOver(cell.left / W, rowTop, cell.right / W, rowBottom)) continue;
        v.drawRect(cell.left / W, rowTop, cell.right / W, rowBottom, kRaceHover, 0);
        const float step = v.isControlDown() ? 20.0f : 1.0f;
        float change = 0.0f;
        if (v.isKeyPressed(kKeypadPlus)) {
            v.clearKey(kKeypadPlus);
            change = step;
        } else if (v.isKeyPressed(kKeypadMinus)) {
            v.clearKey(kKeypadMinus);
            change = -step;
        }
        if (change == 0.0f) continue;
        edited = true;
        *cell.value += change;
        const std::string file = ownRacesFile();
        if (!file.empty() &&
            !writeIniInt(file, race.name, cell.key,
                         static_cast<int32_t>(std::clamp(*cell.value, -2147483648.0f, 2147483520.0f))))
            reportError("Error saving file: " + platform::pathToShownText(file), false);
    }
    return edited;
}

// What the race rows of one pass did.
struct RaceRowsResult {
    float totalHeight = 0.0f;  // the listed rows' height
    int32_t chosen = -1;       // the race whose row was clicked
    bool edited = false;       // a value was changed with the keys
};

// The rows of the races that match the search, from below the headings; rows off the screen
// only count towards the height.
RaceRowsResult showRaceRows(View& v, const std::vector<int32_t>& list, const std::string& search, float scroll) {
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    RaceRowsResult result;
    const float rowHeight = kRaceRowHeight / H;
    float rowTop = (kRaceHeaderTop + kRaceRowHeight) / H + scroll;
    for (size_t k = 0; k < list.size(); ++k) {
        Race* race = InfoHandler::getRace(list[k], false);
        if (!race) continue;
        if (!search.empty() && toLowerCase(race->name).find(search) == std::string::npos &&
            toLowerCase(race->visibleName).find(search) == std::string::npos)
            continue;
        const float rowBottom = rowTop + rowHeight;
        if (rowBottom >= 0.0f && rowTop <= 1.0f) {
            uint32_t colour = race->companion ? kRaceRowCompanion : race->notEnemy ? kRaceRowNotEnemy : kRaceRowPlain;
            if (k % 2 == 0) colour = (colour & 0x00FFFFFFu) | 0x80000000u;
            // A row is clicked by its race's name (the play driver's target).
            v.recordClickRegion(race->name, 0.0f, rowTop, 1.0f, rowBottom);
            const bool overRow = v.isMouseOver(0.0f, rowTop, 1.0f, rowBottom);
            v.drawRect(0.0f, rowTop, 1.0f, rowBottom, overRow ? kRaceHover : 0, colour);
            if (overRow && v.wasMouseReleased()) result.chosen = race->id;
            drawRaceCells(v, W, *race, rowTop);
            if (editRaceCells(v, W, *race, rowTop, rowBottom)) result.edited = true;
        }
        rowTop = rowBottom;
        result.totalHeight += rowHeight;
    }
    return result;
}

}  // namespace

Race* pickRace(View& v) {
    EditorModalLoop loop(v);
    std::vector<int32_t> list;
    std::string search, searchShown;
    float scroll = 0.0f;
    float lastHeight = 0.0f;  // the list's height in the last pass
    float reloadIn = -1.0f;  // below 0: the first pass loads
    int32_t chosen = -1;
    bool done = false;

    while (!done) {
        if (!loop.beginPass()) done = true;
        reloadIn -= loop.seconds();
        if (reloadIn < 0.0f) {
            reloadIn = kRaceReloadSeconds;
            list.clear();
            load_races();
            list = racePickerList();
        }
        const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));

        v.drawText(4.0f / W, 2.0f / H, "Search", kRaceFont, false, false, editorpalette::kWhite, 0);
        if (v.textEdit(search, nullptr, 50.0f / W, 0.0f, 150.0f / W, 18.0f / H, searchShown, editorpalette::kBlack,
                       true, false, kRaceFont, 0))
            searchShown = toLowerCase(search);

        // A list that fitted last pass does not move, not even for one frame.
        scroll = std::min(scroll + v.wheel * 0.1f, 0.0f);
        if (lastHeight < kRaceScrollableHeight) scroll = 0.0f;
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
        }
        drawRaceHeadings(v, W, H, scroll);
        search = toLowerCase(search);

        const RaceRowsResult rows = showRaceRows(v, list, search, scroll);
        if (rows.chosen >= 0) {
            chosen = rows.chosen;
            done = true;
        }
        if (rows.edited) reloadIn = kRaceEditedReloadSeconds;
        if (rows.totalHeight < kRaceScrollableHeight) scroll = 0.0f;
        lastHeight = rows.totalHeight;

        loop.endPass(EditorModalLoop::Frame{editorpalette::kBlack, false, false});
    }
    loop.finish(false);
    return chosen >= 0 ? InfoHandler::getRace(chosen, false) : nullptr;
}
