// The ground, props and saving shared by every demo map recipe (see DemoMapKit.h).
#include "DemoMapKit.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorLoadFile.h"
#include "actor/BodyPart.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/LoadInfo.h"
#include "content/Terrain.h"
#include "engine/ModInfo.h"
#include "engine/RandomGenerator.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "engine/GameLog.h"
#include "graphics/PngWriter.h"
#include "gui/FerrowsGUI.h"
#include "terrain/FloorSceneNode.h"
#include "engine/ModConfig.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace demomaps {

// These terrain set names are used as texture keys in groundAt, as the keys of the minimap colour
// table, and as the names makeDemoMaps requires the loaded content to hold before it writes any
// map.
const char* const kMarsh = "Tallowfen Marsh";
const char* const kReeds = "Reed Marsh";
const char* const kWater = "Open Water";
const char* const kWillows = "Willow Carr";
const char* const kGravel = "Causeway Gravel";

namespace {

// Heights grow downwards: the sea level is 7.0, so ground above it (a larger height) lies
// under water.
constexpr float kMarshHeight = 5.6f;
// At 7.9 a pool's centre lies 0.9 below the sea level of 7.0, so it is flooded and painted as open
// water, and it stays under the 7.95 clamp in groundAt.
constexpr float kPoolHeight = 7.9f;
// At 3.2 a causeway stands higher than the 5.6 marsh around it, because a smaller height is
// higher.
constexpr float kCausewayHeight = 3.2f;
// At 1.0 a rise is the highest ground; writeMinimapPicture also measures its shading from this
// height, where the light factor is exactly 1.15.
constexpr float kRiseHeight = 1.0f;

// The position of v between the edges is clamped to 0..1 and then eased with the cubic 3t²−2t³.
// For example, edges 2 and 4 with v = 3 give t = 0.5 and a result of 0.5. Any v at or below edge0
// gives 0, and any v at or above edge1 gives 1.
float smoothstep(float edge0, float edge1, float v) {
    const float t = std::fmin(1.0f, std::fmax(0.0f, (v - edge0) / (edge1 - edge0)));
    return t * t * (3.0f - 2.0f * t);
}

// Linear blend: t = 0 gives a, t = 1 gives b, and t = 0.25 lies a quarter of the way from a to b.
float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// The point is projected onto the line through a and b, and the projection parameter is clamped so
// the nearest point stays on the segment. With a = (0,0), b = (10,0) and p = (5,3), t is 0.5 and
// the distance is 3. With p = (12,0), t clamps to 1 and the distance is 2. A zero-length segment
// uses t = 0, which gives the distance to a.
float distanceToSegment(float px, float py, std::pair<float, float> a, std::pair<float, float> b) {
    const float dx = b.first - a.first, dy = b.second - a.second;
    const float lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0.0f ? ((px - a.first) * dx + (py - a.second) * dy) / lengthSquared : 0.0f;
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    return std::hypot(px - (a.first + t * dx), py - (a.second + t * dy));
}

// The smallest distance over each pair of consecutive points. A causeway with fewer than two
// points returns 1e9, which fades to a weight of 0 in groundAt, so it changes nothing.
float distanceToCauseway(const Causeway& causeway, float x, float y) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < causeway.points.size(); ++i)
        best = std::fmin(best, distanceToSegment(x, y, causeway.points[i], causeway.points[i + 1]));
    return best;
}

// What the script parser reported while the kit checked a script text.
std::vector<std::string>& parserReports() {
    // A function-local static that the capture-free error handler lambda in checkedScript can
    // reach. checkedScript clears it before each parse.
    static std::vector<std::string> reports;
    return reports;
}

// Component parameters are matched to definition parameters by position, up to the shorter list.
// Empty values are skipped. Only the items, races, sides and questName kinds are looked up by
// name, and a quest is checked for existence only.
void checkParameterNames(const ScriptComponent& component, const ScriptDefinition& definition,
                         const std::string& text) {
    for (size_t i = 0; i < component.parameters.size() && i < definition.parameters.size(); ++i) {
        const std::string& kind = definition.parameters[i].kind;
        const std::string& value = component.parameters[i].text;
        if (value.empty()) continue;
        try {
            if (kind == "items") itemNamed(value);
            else if (kind == "races") raceNamed(value);
            else if (kind == "sides") sideNamed(value);
            else if (kind == "questName") checkQuest(value, {});
        } catch (const KitError& error) {
            // The lookup's KitError is thrown again with the whole script text appended, so the
            // message shows which script named the missing thing.
            throw KitError(std::string(error.what()) + " (in the script \"" + text + "\")");
        }
    }
}

// isCondition chooses between the condition table and the action table. A component whose
// definition id is in neither chosen table throws before its parameters are looked at.
void checkComponents(const std::vector<ScriptComponent>& components, bool isCondition, const std::string& text) {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    for (const ScriptComponent& component : components) {
        const ScriptDefinition* definition =
            isCondition ? definitions.getCondition(component.definitionId) : definitions.getAction(component.definitionId);
        if (!definition) throw KitError("a script names no known condition or action: \"" + text + "\"");
        checkParameterNames(component, *definition, text);
    }
}

} // namespace

// ---- definitions by name ----

int32_t raceNamed(const std::string& name) {
    // A negative id or a missing race record both count as an unknown race.
    const int32_t id = InfoHandler::getRaceIdByName(name);
    if (id < 0 || !InfoHandler::getRace(id, false)) throw KitError("the main content has no race \"" + name + "\"");
    return id;
}

uint8_t sideNamed(const std::string& name) {
    // The index from getSideIndex is confirmed by comparing the record's own name with the
    // requested name. A placeholder side is refused even when its name matches.
    const uint8_t index = InfoHandler::getSideIndex(name);
    const Side* side = InfoHandler::getSide(index);
    if (!side || side->name != name || side->isPlaceholder)
        throw KitError("the main content has no side \"" + name + "\"");
    return index;
}

int32_t itemNamed(const std::string& section) {
    // The item is looked up ignoring difficulty, so an item defined only for some difficulties
    // still counts as present.
    const int32_t id = InfoHandler::getItemTypeIdByName(section);
    if (id < 0 || !InfoHandler::getItemTypeIgnoringDifficulty(id))
        throw KitError("the main content has no item \"" + section + "\"");
    return id;
}

// Every listed state must have state text. An empty list, as checkParameterNames passes, checks
// only that the quest exists.
void checkQuest(const std::string& id, const std::vector<std::string>& states) {
    const Quest* quest = InfoHandler::getQuest(id);
    if (!quest) throw KitError("the main content has no quest \"" + id + "\"");
    for (const std::string& state : states)
        if (!quest->getStateText(state))
            throw KitError("the quest \"" + id + "\" has no state \"" + state + "\"");
}

// ---- placing ----

Actor& placeBot(World& world, const std::string& race, const std::string& side, const std::string& name, float x,
                float y, float facingDegrees) {
    // Both names are resolved before the bot is created, so a bad race or side throws without
    // leaving an actor in the world.
    const int32_t raceId = raceNamed(race);
    const uint8_t sideIndex = sideNamed(side);
    Actor* bot = world.createBot(-1, raceId, x, y);
    if (!bot) throw KitError("no actor id left for the bot \"" + name + "\"");
    bot->setName(name);
    bot->side = sideIndex;
    // Relations are copied by side index. At most 256 are copied, because side indices are
    // uint8_t.
    if (const Side* record = InfoHandler::getSide(sideIndex)) {
        const size_t count = std::min<size_t>(record->relations.size(), 256);
        for (size_t i = 0; i < count; ++i) bot->setRelationToSide(static_cast<uint8_t>(i), true, record->relations[i]);
    }
    bot->setAngleDegrees(facingDegrees);
    return *bot;
}

// The name is checked first, then the count. Zero or negative counts throw.
Actor& placeItem(World& world, const std::string& item, int32_t count, float x, float y) {
    const int32_t id = itemNamed(item);
    if (count < 1) throw KitError("no pieces of \"" + item + "\" to place");
    Actor* actor = world.createItemOnGround(id, count, count, x, y, 0.0);
    // An actor that comes back already marked for removal counts as a failed placement, the same
    // as a null actor.
    if (!actor || actor->removeRequested) throw KitError("the item \"" + item + "\" could not be placed");
    return *actor;
}

void giveItems(Actor& actor, const std::string& item, int32_t count) {
    const int32_t id = itemNamed(item);
    if (count < 1) throw KitError("no pieces of \"" + item + "\" to give");
    // Only a negative result from ActorGiveItem counts as failure.
    if (ActorGiveItem(&actor, id, count, -1, false, false, -1, count, 0.0) < 0)
        throw KitError("\"" + actor.name + "\" took no \"" + item + "\"");
}

Actor& placeProp(World& world, const std::string& objectFile, const std::string& name, float x, float y,
                 float facingDegrees) {
    // The object file's path is checked through the content file index before any actor is
    // created, so a missing file throws without adding an actor.
    const std::string path = "objects/" + objectFile + ".ob2";
    if (getModConfig().contentFilePath(getModConfig().resolvePath(path)).empty())
        throw KitError("the main content has no object file \"" + path + "\"");
    Actor* actor = world.createActor(ActorObject, true);
    if (!actor) throw KitError("no actor id left for \"" + name + "\"");
    if (!ActorLoadFile(actor, path, true)) throw KitError("the object file \"" + path + "\" did not load");
    actor->setType(ActorObject);
    actor->setName(name);
    actor->setPosition(x, y);
    actor->setAngleDegrees(facingDegrees);
    // The transform is rebuilt after the position and angle are set, so it reflects both.
    actor->updateTransform(true);
    return *actor;
}

Actor& placeContainer(World& world, const std::string& objectFile, const std::string& name, float x, float y) {
    Actor& container = placeProp(world, objectFile, name, x, y, 0.0f);
    // The Use script goes through addScript, so its text is parsed and checked like any recipe
    // script.
    addScript(container, "open", "Use", "IF THEN openContainer(0,0,0)");
    return container;
}

Actor& placeLight(World& world, float x, float y, int32_t red, int32_t green, int32_t blue, float radius,
                  float height) {
    // Each colour channel may lie anywhere in −255..255, negatives included. Writing the radius
    // test as !(radius > 0) also rejects NaN.
    if (red < -255 || red > 255 || green < -255 || green > 255 || blue < -255 || blue > 255 || !(radius > 0.0f))
        throw KitError("a light's colour or radius is out of range");
    Actor* light = world.createActor(ActorLight, true);
    if (!light) throw KitError("no actor id left for a light");
    light->lightRed = red;
    light->lightGreen = green;
    light->lightBlue = blue;
    light->lightArea = radius;
    light->setAltitude(height);
    light->setPosition(x, y);
    return *light;
}

void addPathNodes(World& world, const std::vector<std::pair<float, float>>& points) {
    // A fresh world's path graph has no room until it is made.
    if (world.pathFinder.capacity == 0) world.pathFinder.newPaths({}, 0);
    // Each node must lie strictly inside ±getMapSize on both axes. A point exactly on the edge
    // throws.
    for (const auto& [x, y] : points) {
        if (std::fabs(x) >= world.getMapSize() || std::fabs(y) >= world.getMapSize())
            throw KitError("a path node lies outside the map");
        // The node count is compared before and after addNode, so a node the graph silently drops
        // is reported as an error.
        const int32_t before = world.pathFinder.used;
        world.pathFinder.addNode(x, y);
        if (world.pathFinder.used != before + 1) throw KitError("the path graph refused a node");
    }
}

Actor& placeMapScripts(World& world, const std::string& name) {
    Actor* actor = world.createActor(ActorObject, true);
    if (!actor) throw KitError("no actor id left for the map's scripts");
    actor->setName(name);
    // Hidden, so the carrier of the map's scripts is not shown in the game.
    actor->setHidden(true);
    return *actor;
}

// ---- scripts and dialogue ----

MapScript checkedScript(const std::string& text) {
    // The checks run in order: parser reports, then emptiness, then the print round trip, then
    // that every component's definition and named parameters exist.
    parserReports().clear();
    // While parsing runs, the error box handler collects the parser's messages instead of showing
    // them.
    errorhooks::setErrorBoxHandler([](const std::string& message) { parserReports().push_back(message); });
    MapScript script = parseScriptText(text);
    // The text is printed, parsed again and printed again. Comparing the two prints catches an
    // element that is lost or changed between the text form and the parsed script.
    const std::string printed = scriptToText(script);
    const std::string again = scriptToText(parseScriptText(printed));
    // The handler is removed before any of the throws below, so a failing script does not leave it
    // installed.
    errorhooks::setErrorBoxHandler(nullptr);
    if (!parserReports().empty()) throw KitError("the script \"" + text + "\" does not parse: " + parserReports().front());
    // A script with no condition groups and no actions in either branch is refused as empty.
    if (script.actions.empty() && script.elseActions.empty() && script.conditionGroups.empty())
        throw KitError("the script \"" + text + "\" holds nothing");
    if (printed != again) throw KitError("the script \"" + text + "\" does not print back to itself");
    for (const ScriptConditionGroup& group : script.conditionGroups) checkComponents(group.components, true, text);
    checkComponents(script.actions, false, text);
    checkComponents(script.elseActions, false, text);
    return script;
}

MapScript& addScript(Actor& actor, const std::string& name, const std::string& activation, const std::string& text,
                     int32_t runLimit) {
    // The name is turned into a type and back into a name. A name the lookup does not know comes
    // back different and is refused.
    const int32_t type = getScriptActivationType(activation);
    if (getScriptActivationTypeName(type) != activation)
        throw KitError("no script activation type \"" + activation + "\"");
    // The checked script is copied into the actor's list only after every check passes. The
    // returned reference points to the stored copy.
    MapScript script = checkedScript(text);
    script.name = name;
    script.activationType = type;
    script.runLimit = runLimit;
    actor.mapScripts.push_back(std::move(script));
    return actor.mapScripts.back();
}

// Two passes are needed. The first adds every node and maps each key to its new id, so that the
// second pass can link replies to lines that come later in the table.
void addDialogue(Actor& actor, const std::vector<DialogueLine>& lines) {
    if (lines.empty()) throw KitError("an empty dialogue for \"" + actor.name + "\"");
    std::map<std::string, int32_t> ids;
    std::vector<int32_t> added;
    for (const DialogueLine& line : lines) {
        DialogueNode node;
        node.text = line.text;
        if (!line.script.empty()) node.scripts.push_back(checkedScript(line.script));
        const int32_t id = actor.addDialogueNode(std::move(node));
        // A duplicate key throws, because two lines under one key would make the links ambiguous.
        if (!ids.emplace(line.key, id).second) throw KitError("the dialogue line \"" + line.key + "\" is given twice");
        added.push_back(id);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        DialogueNode* node = actor.getDialogueNode(added[i]);
        for (const std::string& key : lines[i].next) {
            const auto found = ids.find(key);
            // Each key in a line's next list must name a line of this same table.
            if (found == ids.end()) throw KitError("the dialogue line \"" + key + "\" is missing");
            node->replyIds.push_back(found->second);
        }
    }
    actor.getDialogueNode(added.front())->editorFlag = 1; // the talk starts here
}

// The base is a gentle roll around 5.6. Pools, rises and causeways each contribute a weight from 0
// to 1 that pulls the height toward their own level. For a pool of radius 10, the weight is 1
// within 5.5, 0.5 at 7.75 and 0 from 10 outward. A rise is flat out to 0.4 of its radius. A
// causeway is full within halfWidth and fades out over the next 3 units.
Ground groundAt(const DemoMap& map, float x, float y) {
    // The marsh rolls a little.
    float height = kMarshHeight + 0.35f * std::sin(x * 0.21f) * std::cos(y * 0.17f) + 0.2f * std::sin((x + y) * 0.09f);
    // Where shapes of one kind overlap, the strongest weight of that kind is kept, not the sum.
    float pool = 0.0f, rise = 0.0f, causeway = 0.0f;
    for (const Pool& p : map.pools) {
        const float d = std::hypot(x - p.x, y - p.y);
        pool = std::fmax(pool, 1.0f - smoothstep(p.radius * 0.55f, p.radius, d));
    }
    for (const Rise& r : map.rises) {
        const float d = std::hypot(x - r.x, y - r.y);
        rise = std::fmax(rise, 1.0f - smoothstep(r.radius * 0.4f, r.radius, d));
    }
    for (const Causeway& c : map.causeways) {
        const float d = distanceToCauseway(c, x, y);
        causeway = std::fmax(causeway, 1.0f - smoothstep(c.halfWidth, c.halfWidth + 3.0f, d));
    }
    // The blends are applied in a fixed order: pool, then rise, then causeway. A later blend
    // overrides an earlier one, so a causeway crossing a pool keeps its 3.2 height.
    height = mix(height, kPoolHeight, pool);
    height = mix(height, kRiseHeight, rise);
    // The causeway is built up over everything it crosses.
    height = mix(height, kCausewayHeight, causeway);
    // Within the heights a map file can store (a level past the low limit would wrap).
    height = std::fmin(7.95f, std::fmax(-9.95f, height));

    const char* texture = kMarsh;
    // The first matching case wins. For example, a pool fringe with weight 0.2 on 5.6 ground gives
    // 5.6 + 0.2 × 2.3 = 6.06. That is not under the 7.0 sea level, and its pool weight is over
    // 0.05, so it becomes Reed Marsh.
    if (causeway > 0.6f) texture = kGravel;
    else if (height > FloorSceneNode::kSeaLevel) texture = kWater;
    else if (pool > 0.05f) texture = kReeds;
    else if (rise > 0.3f) texture = kWillows;
    return {height, texture};
}

namespace {

// The minimap picture's colour of each terrain set, seen from above.
struct GroundColour {
    // The texture pointer holds the terrain set's name. Entries are matched by comparing strings,
    // not by comparing pointers.
    const char* texture;
    float red, green, blue;
};
// The first entry, Marsh, is the fallback colour for a texture that is not in the table.
const GroundColour kGroundColours[] = {
    {kMarsh, 92.0f, 100.0f, 56.0f},  {kReeds, 134.0f, 136.0f, 70.0f}, {kWater, 50.0f, 78.0f, 96.0f},
    {kWillows, 52.0f, 80.0f, 40.0f}, {kGravel, 164.0f, 150.0f, 118.0f},
};

// The value is clamped to 0..255 and rounded to the nearest integer. For example, 127.6 becomes
// 128 and 300 becomes 255.
uint8_t channel(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

} // namespace

bool writeMinimapPicture(const DemoMap& map, const World& world, const std::string& path) {
    // The square the game's minimap shows the picture over: the whole map, or the borders'
    // square when the map fits its minimap to them.
    const MinimapFit fit = minimapFitOf(&world);
    // Without a fit, the picture spans −size..size. For size 36 the span is 72, and the centre of
    // the first column lies at x ≈ −35.86. With a fit, the span shrinks by fit.scale and the
    // offsets place its corner as a fraction of the full 2·size width.
    const double size = world.getMapSize();
    const double spanX = fit.on ? 2.0 * size / fit.scale : 2.0 * size;
    // The picture is square, so the vertical span equals the horizontal one.
    const double spanY = spanX;
    const double left = fit.on ? fit.offX * 2.0 * size - size : -size;
    const double bottom = fit.on ? fit.offY * 2.0 * size - size : -size;
    std::vector<uint8_t> rgb(static_cast<size_t>(kMinimapPictureSide) * kMinimapPictureSide * 3);
    for (int32_t row = 0; row < kMinimapPictureSide; ++row) {
        // The top row is the map's north edge.
        const double fy = 1.0 - (row + 0.5) / kMinimapPictureSide;
        for (int32_t column = 0; column < kMinimapPictureSide; ++column) {
            const double fx = (column + 0.5) / kMinimapPictureSide;
            const float x = static_cast<float>(left + fx * spanX), y = static_cast<float>(bottom + fy * spanY);
            const Ground ground = groundAt(map, x, y);
            // The colour starts as Marsh and is replaced by the last table entry whose name
            // matches the ground's texture.
            GroundColour colour = kGroundColours[0];
            for (const GroundColour& c : kGroundColours)
                if (std::string(c.texture) == ground.texture) colour = c;
            // Higher ground (a smaller height: heights grow downward) is drawn lighter.
            const float light = 1.15f - 0.05f * (ground.height - kRiseHeight);
            uint8_t* pixel = &rgb[(static_cast<size_t>(row) * kMinimapPictureSide + column) * 3];
            pixel[0] = channel(colour.red * light);
            pixel[1] = channel(colour.green * light);
            pixel[2] = channel(colour.blue * light);
        }
    }
    // The fixed props as dark dots.
    for (const Post& post : map.posts) {
        // The post's position is mapped into pixel coordinates with the same span and offsets as
        // the ground. The y axis is flipped so north is at the top.
        const int32_t cx = static_cast<int32_t>((post.x - left) / spanX * kMinimapPictureSide);
        const int32_t cy = static_cast<int32_t>((1.0 - (post.y - bottom) / spanY) * kMinimapPictureSide);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t px = cx + dx, py = cy + dy;
                // The 3×3 dot is clipped at the picture's edges, so a post near or past the border
                // paints only its in-range pixels.
                if (px < 0 || py < 0 || px >= kMinimapPictureSide || py >= kMinimapPictureSide) continue;
                uint8_t* pixel = &rgb[(static_cast<size_t>(py) * kMinimapPictureSide + px) * 3];
                pixel[0] = 40;
                pixel[1] = 34;
                pixel[2] = 26;
            }
    }
    // A failure to create the folder is ignored here. writePngFile then fails, and its result is
    // what the function returns.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return writePngFile(path, rgb.data(), kMinimapPictureSide, kMinimapPictureSide);
}

// The only case that returns null is when no actor can be created. A body part that fails to add
// leaves the actor without a model.
Actor* placeModel(World& world, const Post& post) {
    Actor* actor = world.createActor(ActorObject, true);
    if (!actor) return nullptr;
    actor->name = post.name;
    actor->x = post.x;
    actor->y = post.y;
    // A single root part: id 0 and no parent (−1).
    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.texturePath = "graphics/terrain/props/willow_trunk.png";
    BodyPart* part = actor_add_body_part(actor, record);
    if (part) part->modelPath = post.model;
    return actor;
}

bool writeDemoMap(const DemoMap& map) {
    // The configured world size is set before the World is constructed, and the floor below is
    // resized to the same size.
    getModConfig().worldSize = map.size;
    World world(nullptr, false);
    world.setClock(map.clock);
    world.cameraStartX = map.cameraX;
    world.cameraStartY = map.cameraY;
    world.setMusic(map.music);
    world.defaultSoundscape = map.soundscape;

    // After the resize, the floor's grid side and half size give the vertex coordinates: vertex
    // (r, c) lies at ((r − half)·cell, (c − half)·cell).
    FloorSceneNode& floor = *world.floor;
    floor.resize(map.size);
    const int32_t side = floor.getGridSize();
    const int32_t half = floor.getHalfSize();
    // The floor draws whole chunks only; the player walks up to the map's size either way.
    // A size whose last drawn chunk stops short of it would let the player walk into black.
    const float drawnFrom = static_cast<float>(-half) * FloorSceneNode::kCellSize;
    const float drawnTo =
        static_cast<float>(floor.getChunkLimit() * FloorSceneNode::kChunkSize - half) * FloorSceneNode::kCellSize;
    // The map is refused when the drawn range from drawnFrom to drawnTo does not cover −size..size
    // on both ends. Nothing has been written at this point.
    if (drawnFrom > static_cast<float>(-map.size) || drawnTo < static_cast<float>(map.size)) {
        std::fprintf(stderr, "%s: the floor is drawn from %.1f to %.1f, short of the edges at %d: choose another size\n",
                     map.file, static_cast<double>(drawnFrom), static_cast<double>(drawnTo), map.size);
        return false;
    }
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) {
            const float x = static_cast<float>(r - half) * FloorSceneNode::kCellSize;
            const float y = static_cast<float>(c - half) * FloorSceneNode::kCellSize;
            const Ground ground = groundAt(map, x, y);
            // Vertices are stored row-major: r steps along x and c along y.
            const int32_t vertex = r * side + c;
            floor.setVertexHeight(vertex, ground.height);
            floor.setCellTexture(vertex, static_cast<uint16_t>(floor.addTexture(ground.texture)));
        }
    floor.setWaterTexture("graphics/terrain/fen_water.png");
    floor.setWaterSpeed(0.6f);

    // Fixed props are placed before the recipe's populate step. A failure to place one aborts the
    // whole map.
    for (const Post& post : map.posts)
        if (!placeModel(world, post)) return false;
    try {
        // populate is optional. Both a false return and a KitError leave the map unwritten.
        if (map.populate && !map.populate(world)) {
            std::fprintf(stderr, "%s: the recipe names something the main content lacks\n", map.file);
            return false;
        }
    } catch (const KitError& error) {
        std::fprintf(stderr, "%s: %s\n", map.file, error.what());
        return false;
    }

    // Every map carries its minimap picture: without one the game shows no minimap and
    // no area map.
    const std::string name = std::filesystem::path(map.file).stem().string();
    world.minimapImage = "minimaps/" + name + ".png";
    // The picture is written before the map is saved, so a failed picture means no map file is
    // written either.
    if (!writeMinimapPicture(map, world, "mainmod/" + world.minimapImage)) {
        std::fprintf(stderr, "%s: the minimap picture could not be written\n", map.file);
        return false;
    }
    // The cell terrains and the terrain table the game's load derives from the textures and
    // heights, so the file holds the table a load gives and an editor save of the unchanged
    // map writes the same floor.
    floor.updateCellTerrains(0, side, 0, side);
    const std::string path = "mainmod/maps/" + std::string(map.file);
    // The map is saved under mainmod/maps below the working folder that makeDemoMaps moved into.
    const bool saved = saveWorld(&world, path, false, nullptr);
    std::printf("%s %s: %d x %d vertices, %zu textures\n", saved ? "wrote" : "FAILED", path.c_str(), side, side,
                floor.getTextures().size());
    return saved;
}

int makeDemoMaps(const std::string& root) {
    std::error_code ec;
    // If the change of folder fails or the folder lacks mainmod/script, the function returns 2
    // before anything is loaded.
    std::filesystem::current_path(root, ec);
    if (ec || !std::filesystem::is_directory("mainmod/script")) return 2;
    // An error here is ignored. It shows up later as a failed save of each map.
    std::filesystem::create_directories("mainmod/maps", ec);

    // The folder is registered as the installed main mod and its file index is built before any
    // content lookup, because the kit's checks resolve paths through that index.
    ModInfo mod;
    mod.isMainMod = true;
    mod.isInstalled = true;
    mod.name = "mainmod";
    mod.folder = "mainmod";
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    // The script definitions ship beside the program; the generator reads those of the folder.
    getModConfig().exeFolder = std::filesystem::current_path().string() + "/";
    getScriptDefinitions().load();
    // No message box in a tool: a report goes to the error stream and fails the run.
    static bool reported;
    reported = false;
    errorhooks::setErrorBoxHandler([](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        reported = true;
    });
    load_info();
    errorhooks::setErrorBoxHandler(nullptr);
    // Any message during load_info fails the run with 1, even if loading went on past it.
    if (reported) return 1;
    // Each terrain set that groundAt paints with must exist before any map is built.
    for (const char* name : {kMarsh, kReeds, kWater, kWillows, kGravel})
        if (!InfoHandler::getTerrainSet(name)) {
            std::fprintf(stderr, "the main content has no terrain set \"%s\"\n", name);
            return 1;
        }

    // The maps carry a date; pinned, so a rebuilt tool writes the same bytes.
    setMapDateStamp("Dec 12 2026");

    bool ok = true;
    std::vector<DemoMap> maps = homeMaps();
    // The home maps come first, then the marsh maps.
    for (DemoMap& map : marshMaps()) maps.push_back(std::move(map));
    for (const DemoMap& map : maps) {
        // The seed is reset before each map, so each map's bytes do not depend on which maps came
        // before it.
        seedRandom(20261212); // the floor's seed comes from the game's generator
        // writeDemoMap is called before the && so every map is still attempted after an earlier
        // failure.
        ok = writeDemoMap(map) && ok;
    }
    // The game log is flushed once, after all the maps have been written.
    getGameLog().flush();
    return ok ? 0 : 1;
}

} // namespace demomaps

// ---- demo-marsh ----
#include "content/ParticleType.h"
#include "content/SoundScape.h"

namespace demomaps {

// Checks come first: at least three outline points, a picture present in the content, a positive
// height (which also rejects NaN) and a finite elevation. A bad piece then throws before any actor
// is created.
Actor& placeTerrain(World& world, const TerrainPiece& piece) {
    if (piece.outline.size() < 3) throw KitError("the terrain \"" + piece.name + "\" needs three points or more");
    const std::string picture = "graphics/terrain/" + piece.picture;
    if (getModConfig().contentFilePath(getModConfig().resolvePath(picture)).empty())
        throw KitError("the main content has no picture \"" + picture + "\"");
    if (!(piece.height > 0.0f) || !std::isfinite(piece.elevation))
        throw KitError("the terrain \"" + piece.name + "\" has no height");
    Actor* terrain = world.createActor(ActorTerrain, true);
    if (!terrain) throw KitError("no actor id left for \"" + piece.name + "\"");
    terrain->setName(piece.name);
    Polygon outline;
    for (const auto& [px, py] : piece.outline) outline.addVertex(px, py, 0.0f);
    // The first point is appended again so that the chain shape closes.
    outline.addVertex(piece.outline.front().first, piece.outline.front().second, 0.0f); // closed
    terrain->makeChainShape(outline, 1.0f);
    terrain->roof = piece.roof ? 1 : 0;
    terrain->bridge = piece.bridge ? 1 : 0;
    // Roofs and bridges are walked under and over; walls and bumps stand in the way.
    terrain->terrainPhysics = piece.roof || piece.bridge ? 0 : 1;
    // tallObject is set only for walls that are not bridges. Bumps, sheets and bridge walls stay
    // low.
    terrain->tallObject = piece.form == TerrainForm::Wall && !piece.bridge ? 1 : 0;
    // The root part holds the look the terrain's graphics are rebuilt from.
    BodyPart& root = *terrain->rootBodyPart;
    root.texturePath = picture;
    // The form's enum value (0 to 2) is stored as the root part's effect3d.
    root.effect3d = static_cast<uint8_t>(piece.form);
    root.height = piece.height;
    root.textureScaleX = root.textureScaleY = 0.25f;
    // The graphics are rebuilt from the root part's texture, form, height and scale, so those
    // fields must be set first.
    terrain->rebuildTerrainGraphics();
    // The elevation is applied negated as the actor's altitude.
    terrain->setAltitude(-piece.elevation);
    terrain->setPosition(piece.x, piece.y);
    terrain->updateTransform(true);
    return *terrain;
}

void paintSoundscape(World& world, const std::string& soundscape, float x, float y, float radius) {
    const SoundScape* found = nullptr;
    // Linear search through the table. When several entries share a name, the last one wins.
    for (const SoundScape& entry : soundScapeTable)
        if (entry.name == soundscape) found = &entry;
    // The id must fit the uint8_t that the grid stores per cell.
    if (!found || found->id > 255) throw KitError("the main content has no sound scape \"" + soundscape + "\"");
    if (world.soundscapeHalfCells == 0) world.resizeSoundscapeGrid(static_cast<int32_t>(world.getMapSize()));
    // Every cell whose centre lies within the radius.
    constexpr float kCell = 6.0f;
    // Sample points step by 6 from the square's corner and keep those within the radius. For
    // example, radius 6 gives a 3×3 grid of samples, of which the centre and the four axial points
    // (distance 6) are painted and the corners (≈8.49) are not.
    for (float cx = x - radius; cx <= x + radius; cx += kCell)
        for (float cy = y - radius; cy <= y + radius; cy += kCell)
            if (std::hypot(cx - x, cy - y) <= radius) world.setSoundscapeAt(static_cast<uint8_t>(found->id), cx, cy);
}

void addEffect(Actor& actor, const std::string& particleType) {
    const int32_t id = InfoHandler::getParticleTypeId(particleType);
    // Ids of 0 or below are treated as absent. The name comparison then confirms that the lookup
    // found the requested type.
    const ParticleType* type = id > 0 ? InfoHandler::getParticleType(id) : nullptr;
    if (!type || type->name != particleType) throw KitError("the main content has no particle type \"" + particleType + "\"");
    // The Start script is named after the particle type, and its text goes through the same checks
    // as every other script.
    addScript(actor, particleType, "Start", "IF THEN addParticles(\"" + particleType + "\",0)");
}

void setEncounterRaces(World& world, const std::vector<std::string>& normal, const std::vector<std::string>& hard) {
    // Both lists are cleared first, so a second call replaces the encounter races instead of
    // adding to them. Each race id is narrowed to int16_t.
    world.normalEncounterRaces.clear();
    world.hardEncounterRaces.clear();
    for (const std::string& race : normal) world.normalEncounterRaces.push_back(static_cast<int16_t>(raceNamed(race)));
    for (const std::string& race : hard) world.hardEncounterRaces.push_back(static_cast<int16_t>(raceNamed(race)));
}

} // namespace demomaps
