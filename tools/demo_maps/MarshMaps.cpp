// The maps out on the fen, reached by the east gate and the world map: the Eelmarsh
// Landing and the far places of the world map.
//
// "eelmarsh.map": the causeway comes in from Tallowfen's east gate at the west edge and
// runs to a plank landing on the Eel Water in the east. South of it a pair of Bog Hounds
// lies up in the reeds behind the first of Marra's traps; on the willow rise to the
// south-east two Mireling archers keep a camp around a peat fire, with a reed hut, and the
// second trap lies at the foot of their rise, at the edge of their sight; the herons fish
// the north pool where the third trap is sunk, with a second pack of hounds beyond it. Each trap is one "Quest|Marra's Eel
// Basket" lying on the bank; the item's own pickup script moves Marra's quest on.
// "sedgehollow.map" and "drownedabbey.map" are the small far places of the world map.
#include "DemoMapKit.h"

#include <string>

#include "actor/Actor.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace demomaps {

namespace marsh {
namespace {

constexpr const char* kBasket = "Quest|Marra's Eel Basket";

// A point of the recipe that must lie on dry ground (people, items and props never stand
// in the pools).
void checkDry(const DemoMap& map, float x, float y, const std::string& what) {
    if (groundAt(map, x, y).height >= FloorSceneNode::kSeaLevel - 0.2f)
        throw KitError(what + " would stand in the water");
}

Actor& bot(World& world, const DemoMap& map, const std::string& race, const std::string& side,
           const std::string& name, float x, float y, float facing) {
    checkDry(map, x, y, name);
    return placeBot(world, race, side, name, x, y, facing);
}

Actor& item(World& world, const DemoMap& map, const std::string& type, int32_t count, float x, float y) {
    checkDry(map, x, y, type);
    return placeItem(world, type, count, x, y);
}

// A prop standing fast on dry ground: posts and stacks are not pushed about by walkers.
Actor& fixedProp(World& world, const DemoMap& map, const std::string& objectFile, const std::string& name, float x,
                 float y, float facing) {
    checkDry(map, x, y, name);
    Actor& prop = placeProp(world, objectFile, name, x, y, facing);
    prop.density = 0.0f;
    ActorRecreatePhysics(&prop);
    return prop;
}

// A square of four walls (a gap in the south wall for the door) under a roof, on the
// ground at the point.
void hut(World& world, const DemoMap& map, const std::string& name, float x, float y, float half) {
    checkDry(map, x, y, name);
    const float ground = groundAt(map, x, y).height;
    const float door = 0.8f;
    TerrainPiece wall;
    wall.form = TerrainForm::Wall;
    wall.height = 2.2f;
    wall.picture = "props/reed_clump.png";
    wall.elevation = ground;
    wall.x = x;
    wall.y = y;
    const float t = 0.25f; // wall thickness
    wall.name = name + " north wall";
    wall.outline = {{-half, half - t}, {half, half - t}, {half, half}, {-half, half}};
    placeTerrain(world, wall);
    wall.name = name + " east wall";
    wall.outline = {{half - t, -half}, {half, -half}, {half, half}, {half - t, half}};
    placeTerrain(world, wall);
    wall.name = name + " west wall";
    wall.outline = {{-half, -half}, {-half + t, -half}, {-half + t, half}, {-half, half}};
    placeTerrain(world, wall);
    wall.name = name + " south wall";
    wall.outline = {{-half, -half}, {-door, -half}, {-door, -half + t}, {-half, -half + t}};
    placeTerrain(world, wall);
    wall.name = name + " door post";
    wall.outline = {{door, -half}, {half, -half}, {half, -half + t}, {door, -half + t}};
    placeTerrain(world, wall);
    TerrainPiece roof;
    roof.name = name + " roof";
    roof.form = TerrainForm::Bump;
    roof.height = 0.8f;
    roof.picture = "props/reed_clump.png";
    roof.roof = true;
    roof.elevation = ground - 2.2f;
    roof.x = x;
    roof.y = y;
    roof.outline = {{-half - 0.4f, -half - 0.4f}, {half + 0.4f, -half - 0.4f}, {half + 0.4f, half + 0.4f},
                    {-half - 0.4f, half + 0.4f}};
    placeTerrain(world, roof);
}

// The way back: a gate post whose scripts travel to the map when the player comes close
// or uses it; the player arrives at the marker item of that type on the map.
Actor& gate(World& world, const DemoMap& map, const std::string& name, const std::string& toMap,
            const std::string& arrivalMarker, float x, float y) {
    Actor& post = fixedProp(world, map, "props/lantern_post", name, x, y, 0.0f);
    const std::string travel =
        "travelToMap(\"" + toMap + "\"," + std::to_string(itemNamed(arrivalMarker)) + ",0,0)";
    MapScript& near = addScript(post, "travel when near", "Timed", "IF playerIsNear(2.5) THEN " + travel);
    near.minInterval = near.maxInterval = 0.25f;
    addScript(post, "travel when used", "Use", "IF THEN " + travel);
    return post;
}

// A waymark post whose use opens the far places on the world map and shows it.
Actor& waymark(World& world, const DemoMap& map, float x, float y) {
    Actor& post = fixedProp(world, map, "props/lantern_post", "Waymark", x, y, 0.0f);
    addScript(post, "the fen's ways", "Use",
              "IF THEN openArea(\"Sedge Hollow\",0) AND openArea(\"Drowned Abbey\",0) AND showWorldMap(0)");
    return post;
}

DemoMap eelmarsh() {
    DemoMap map;
    map.file = "eelmarsh.map";
    map.size = 48;
    map.causeways = {{{{-80.0f, 0.0f}, {-40.0f, 0.0f}, {-20.0f, -3.0f}, {0.0f, 0.0f}, {16.0f, 6.0f}, {30.0f, 6.0f}},
                      2.0f},
                     // The track up to the Mireling camp.
                     {{{0.0f, 0.0f}, {10.0f, -12.0f}, {18.0f, -24.0f}}, 1.0f}};
    map.pools = {{8.0f, -18.0f, 9.0f}, {-14.0f, 22.0f, 10.0f}, {18.0f, 28.0f, 8.0f}, {44.0f, 6.0f, 11.0f},
                 {-34.0f, -26.0f, 9.0f}};
    map.rises = {{26.0f, -30.0f, 12.0f}, {-32.0f, 30.0f, 10.0f}};
    map.posts = {{32.0f, 2.5f, "mooring_post.obj", "Mooring post"},
                 {32.0f, 9.5f, "mooring_post.obj", "Mooring post"},
                 {-46.0f, -3.5f, "mooring_post.obj", "Gate post"},
                 {-46.0f, 3.5f, "mooring_post.obj", "Gate post"}};
    map.cameraX = -38.0;
    map.cameraY = 0.0;
    map.populate = [map](World& world) {
        // The way in from Tallowfen and the way back.
        item(world, map, "Markers|Spawn Point", 1, -38.0f, 0.0f);
        gate(world, map, "West Gate", "home", "Markers|East Gate Arrival", -45.0f, 0.0f);
        waymark(world, map, -34.0f, 3.5f);
        Actor& landing = placeMapScripts(world, "Eelmarsh Landing");
        addScript(landing, "open the landing", "EnterMap", "IF THEN openArea(\"Eelmarsh Landing\",0)");

        // Marra's traps, each at the edge of one danger, not in its middle, so that a new
        // hand with a knife (and Warden Hesk, whom Marra sends along) can take all three: one
        // where the hounds' reeds meet the causeway's bank (the pair comes out for whoever
        // takes it; nobody outruns a hound, but a pair is a fight a new hand wins), one at the
        // foot of the archers' rise beside the track, just inside their sight (they see 7
        // units, no farther than the screen shows: it lies 6.7 from the western archer), one
        // in the herons' pool.
        item(world, map, kBasket, 1, 1.0f, -9.0f);
        item(world, map, kBasket, 1, 18.0f, -22.0f);
        item(world, map, kBasket, 1, -12.0f, 11.0f);

        // Bog Hounds: a pair lying up in the reeds behind the first trap, and the pack beyond
        // the herons' pool.
        bot(world, map, "Bog Hound", "Bog Beasts", "Bog Hound", -5.0f, -14.0f, 30.0f);
        bot(world, map, "Bog Hound", "Bog Beasts", "Bog Hound", -3.0f, -17.0f, 60.0f);
        bot(world, map, "Bog Hound", "Bog Beasts", "Bog Hound", 4.0f, 17.0f, 200.0f);
        bot(world, map, "Bog Hound", "Bog Beasts", "Bog Hound", 7.0f, 15.0f, 220.0f);

        // The Mireling archers' camp round a peat fire, with a reed hut: two archers, one
        // either side of the fire.
        bot(world, map, "Mireling", "Mirelings", "Mireling Archer", 22.5f, -27.0f, 135.0f);
        bot(world, map, "Mireling", "Mirelings", "Mireling Archer", 29.5f, -27.0f, 45.0f);
        Actor& fire = placeLight(world, 26.0f, -30.0f, 255, 150, 70, 9.0f, 1.0f);
        fire.setName("Peat fire");
        addEffect(fire, "peat_fire_ember");
        hut(world, map, "Reed hut", 31.0f, -35.0f, 2.0f);
        item(world, map, "Ammo|Reed Arrow", 12, 24.0f, -32.0f);

        // The herons fishing the north pool.
        bot(world, map, "Grey Heron", "Bog Beasts", "Grey Heron", -5.0f, 16.0f, 120.0f);
        bot(world, map, "Grey Heron", "Bog Beasts", "Grey Heron", -21.0f, 14.0f, 60.0f);
        bot(world, map, "Grey Heron", "Bog Beasts", "Grey Heron", -3.0f, 26.0f, 180.0f);
        bot(world, map, "Mire Toad", "Bog Beasts", "Mire Toad", -22.0f, -18.0f, 0.0f);

        // The landing: a plank jetty out over the Eel Water, a lantern at its foot.
        TerrainPiece jetty;
        jetty.name = "Landing jetty";
        jetty.form = TerrainForm::Sheet;
        jetty.height = 0.2f;
        jetty.picture = "props/willow_trunk.png";
        jetty.bridge = true;
        jetty.elevation = 3.0f;
        jetty.x = 36.0f;
        jetty.y = 6.0f;
        jetty.outline = {{-5.0f, -1.2f}, {5.0f, -1.2f}, {5.0f, 1.2f}, {-5.0f, 1.2f}};
        placeTerrain(world, jetty);
        // Its rails, along both sides from the bank out and across its end, just outside
        // the planks. On a bridge the water's edge does not stop a walker, so without them a
        // walker would step off the planks onto the Eel Water and be held there by its
        // edge; a walker beside a rail stands clear of the planks, so the edge stops them.
        TerrainPiece rail;
        rail.form = TerrainForm::Wall;
        rail.height = 0.9f;
        rail.picture = "props/willow_trunk.png";
        rail.elevation = jetty.elevation;
        rail.x = jetty.x;
        rail.y = jetty.y;
        rail.name = "Jetty rail";
        rail.outline = {{-3.0f, 1.2f}, {5.3f, 1.2f}, {5.3f, 1.5f}, {-3.0f, 1.5f}};
        placeTerrain(world, rail);
        rail.outline = {{-3.0f, -1.5f}, {5.3f, -1.5f}, {5.3f, -1.2f}, {-3.0f, -1.2f}};
        placeTerrain(world, rail);
        rail.outline = {{5.0f, -1.2f}, {5.3f, -1.2f}, {5.3f, 1.2f}, {5.0f, 1.2f}};
        placeTerrain(world, rail);
        placeLight(world, 31.0f, 6.0f, 255, 210, 140, 7.0f, 2.5f).setName("Landing lantern");
        placeLight(world, -44.0f, 0.0f, 255, 210, 140, 6.0f, 2.5f).setName("Gate lantern");

        // A peat hummock by the causeway and a bog oak stump.
        TerrainPiece hummock;
        hummock.name = "Peat hummock";
        hummock.form = TerrainForm::Bump;
        hummock.height = 1.2f;
        hummock.picture = "props/peat_stone.png";
        hummock.x = -22.0f;
        hummock.y = -9.0f;
        hummock.elevation = groundAt(map, hummock.x, hummock.y).height;
        hummock.outline = {{-2.0f, -1.0f}, {0.0f, -2.2f}, {2.2f, -0.6f}, {1.4f, 1.8f}, {-1.6f, 1.6f}};
        placeTerrain(world, hummock);
        fixedProp(world, map, "props/peat_stack", "Peat stack", -28.0f, 5.0f, 20.0f);

        // Mist and marsh gas over the water.
        Actor& mist = placeMapScripts(world, "Eel Water mist");
        mist.setPosition(42.0f, 6.0f);
        addEffect(mist, "fen_mist");
        Actor& gas = placeMapScripts(world, "Marsh gas");
        gas.setPosition(-14.0f, 22.0f);
        addEffect(gas, "marsh_gas");

        // Where the bots find their ways, the sounds of the reeds, random encounters.
        addPathNodes(world, {{-40.0f, 0.0f}, {-30.0f, -1.5f}, {-20.0f, -3.0f}, {-10.0f, -1.5f}, {0.0f, 0.0f},
                             {8.0f, 3.0f}, {16.0f, 6.0f}, {24.0f, 6.0f}, {30.0f, 6.0f}, {5.0f, -6.0f},
                             {10.0f, -12.0f}, {14.0f, -18.0f}, {18.0f, -24.0f}, {24.0f, -28.0f}, {-4.0f, -10.0f},
                             {-6.0f, 8.0f}, {-12.0f, 11.0f}, {4.0f, 12.0f}});
        paintSoundscape(world, "Reedbeds", 8.0f, -18.0f, 14.0f);
        paintSoundscape(world, "Reedbeds", -14.0f, 22.0f, 15.0f);
        paintSoundscape(world, "Reedbeds", 44.0f, 6.0f, 14.0f);
        setEncounterRaces(world, {"Bog Hound", "Mire Toad"}, {"Mireling"});
        item(world, map, "Markers|Encounter Point", 1, -18.0f, 6.0f);
        item(world, map, "Markers|Encounter Point", 1, 36.0f, -12.0f);
        return true;
    };
    return map;
}

// Sedge Hollow's two reedcutters, who talk as the villagers of Tallowfen do: Aldo tells of the
// soaked stacks and the sluice above the cuttings while the hollow's quest is open, and
// thanks the player once it is done; Wenna tells of the abbey bell that rang in the night
// until it is silent.
void placeReedcutters(World& world, const DemoMap& map) {
    Actor& aldo = bot(world, map, "Reedcutter", "Reedcutters", "Reedcutter Aldo", 2.0f, -6.0f, 270.0f);
    addDialogue(aldo,
                {{"greet",
                  "Aldo leans on his sickle, fen water black to his knees. \"Sedge Hollow, such as it is: two "
                  "cutters, one hut and a winter's peat.\"",
                  "",
                  {"stacks", "shut", "bye"}},
                 {"stacks", "What happened to the peat stacks?",
                  "IF NOT questStateIs(\"peatstack\",\"done\") THEN", {"soaked"}},
                 {"shut", "The water is off your stacks.", "IF questStateIs(\"peatstack\",\"done\") THEN",
                  {"dry"}},
                 {"bye", "Good cutting, Aldo.", "", {}},
                 {"soaked",
                  "\"Soaked through, both of them. Somebody's opened the sluice above the cuttings, up the bank "
                  "north of the causeway, and the water's run down onto the stacks for days. Shut it and "
                  "they'll dry by winter; my back won't take me up there.\"",
                  "",
                  {"bye"}},
                 {"dry",
                  "\"I saw the water stop. The stacks will dry by winter, and nobody in the hollow will "
                  "freeze. Take the dry end of the hut whenever you pass.\"",
                  "",
                  {"bye"}}});
    Actor& wenna = bot(world, map, "Reedcutter", "Reedcutters", "Reedcutter Wenna", 9.0f, -8.0f, 200.0f);
    addDialogue(wenna,
                {{"greet",
                  "Wenna ties off a bundle of sedge with her teeth. \"Watch your feet. Half this hollow is "
                  "water pretending to be ground.\"",
                  "",
                  {"night", "silent", "bye"}},
                 {"night", "Anything stirring out here at night?",
                  "IF NOT questStateIs(\"abbeybell\",\"done\") THEN", {"bell"}},
                 {"silent", "The abbey bell won't ring again.", "IF questStateIs(\"abbeybell\",\"done\") THEN",
                  {"slept"}},
                 {"bye", "Good cutting, Wenna.", "", {}},
                 {"bell",
                  "\"The bell of the drowned abbey rang again last night, and there's been nobody to ring it "
                  "these hundred years. The waymark will show you the abbey if you've the stomach for it. I'd "
                  "not go near that flooded tower after dark.\"",
                  "",
                  {"bye"}},
                 {"slept",
                  "\"Slept the whole night through, first time this month. Whatever you found out there, "
                  "thank you for it.\"",
                  "",
                  {"bye"}}});
}

DemoMap sedgeHollow() {
    DemoMap map;
    map.file = "sedgehollow.map";
    map.size = 28;
    map.causeways = {{{{-50.0f, 4.0f}, {-12.0f, 2.0f}, {0.0f, 0.0f}, {10.0f, -6.0f}}, 1.5f}};
    map.pools = {{14.0f, 14.0f, 8.0f}, {-14.0f, -14.0f, 7.0f}};
    map.rises = {{6.0f, -12.0f, 9.0f}};
    map.cameraX = -18.0;
    map.cameraY = 2.0;
    map.soundscape = 2; // "Reedbeds"
    map.populate = [map](World& world) {
        item(world, map, "Markers|Spawn Point", 1, -20.0f, 3.0f);
        waymark(world, map, -22.0f, 6.0f);
        Actor& hollow = placeMapScripts(world, "Sedge Hollow");
        addScript(hollow, "the soaked stack", "EnterMap",
                  "IF NOT hasQuest(\"peatstack\") THEN openArea(\"Sedge Hollow\",0) AND "
                  "setQuestState(\"peatstack\",\"start\")");
        // The hamlet on its rise: the soaked peat stacks, two reedcutters.
        fixedProp(world, map, "props/peat_stack", "Soaked peat stack", 4.0f, -10.0f, 10.0f);
        fixedProp(world, map, "props/peat_stack", "Soaked peat stack", 8.0f, -14.0f, 70.0f);
        placeReedcutters(world, map);
        hut(world, map, "Cutters' hut", 10.0f, -16.0f, 1.8f);
        placeLight(world, 6.0f, -9.0f, 255, 190, 120, 6.0f, 2.0f).setName("Hollow lamp");
        // The sluice above the cuttings, jammed open.
        Actor& sluice = fixedProp(world, map, "props/lantern_post", "Sluice", 10.0f, 6.0f, 0.0f);
        MapScript& jammed = addScript(sluice, "jammed open", "Timed",
                                      "IF playerIsNear(3) AND questStateIs(\"peatstack\",\"start\") THEN "
                                      "setQuestState(\"peatstack\",\"sluice\")");
        jammed.minInterval = jammed.maxInterval = 0.5f;
        addScript(sluice, "shut it", "Use",
                  "IF questStateIs(\"peatstack\",\"sluice\") THEN setQuestState(\"peatstack\",\"done\") AND "
                  "giveExperience(40)");
        // A starved Mireling skulker in the reeds north of the causeway, out of the cutters'
        // sight and of the way in's: it keeps to its place until someone comes for it, and
        // one arrow fells it.
        Actor& skulker = bot(world, map, "Mireling Skulker", "Mirelings", "Mireling Skulker", -6.0f, 12.0f, 200.0f);
        skulker.setVariable(VarMaxHealthOverride, 3.0);
        skulker.setVariable(VarHealth, 3.0);
        addPathNodes(world, {{-20.0f, 3.0f}, {-12.0f, 2.0f}, {0.0f, 0.0f}, {6.0f, -4.0f}, {10.0f, 4.0f}});
        paintSoundscape(world, "Open Fen", 6.0f, -12.0f, 8.0f);
        return true;
    };
    return map;
}

DemoMap drownedAbbey() {
    DemoMap map;
    map.file = "drownedabbey.map";
    map.size = 28;
    map.causeways = {{{{-50.0f, -6.0f}, {-14.0f, -4.0f}, {0.0f, 0.0f}}, 1.5f}};
    map.pools = {{12.0f, 10.0f, 12.0f}, {-10.0f, 16.0f, 6.0f}};
    map.rises = {{-4.0f, -12.0f, 9.0f}};
    map.cameraX = -18.0;
    map.cameraY = -4.0;
    map.clock = 300.0f; // dusk over the water
    map.populate = [map](World& world) {
        item(world, map, "Markers|Spawn Point", 1, -20.0f, -5.0f);
        waymark(world, map, -22.0f, -2.0f);
        Actor& abbey = placeMapScripts(world, "The Drowned Abbey");
        addScript(abbey, "the bell rang", "EnterMap",
                  "IF NOT hasQuest(\"abbeybell\") THEN openArea(\"Drowned Abbey\",0) AND "
                  "setQuestState(\"abbeybell\",\"start\")");
        // The ruined nave on the rise: broken walls without a roof.
        const float ground = groundAt(map, -4.0f, -12.0f).height;
        TerrainPiece wall;
        wall.form = TerrainForm::Wall;
        wall.height = 3.0f;
        wall.picture = "props/peat_stone.png";
        wall.elevation = ground;
        wall.x = -4.0f;
        wall.y = -12.0f;
        wall.name = "Nave wall";
        wall.outline = {{-5.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 3.4f}, {-5.0f, 3.4f}};
        placeTerrain(world, wall);
        wall.name = "Nave wall";
        wall.outline = {{-5.0f, -3.4f}, {-1.0f, -3.4f}, {-1.0f, -3.0f}, {-5.0f, -3.0f}};
        placeTerrain(world, wall);
        wall.name = "Apse wall";
        wall.outline = {{4.6f, -3.4f}, {5.0f, -3.4f}, {5.0f, 1.0f}, {4.6f, 1.0f}};
        placeTerrain(world, wall);
        // The flooded bell tower out in the water, and what rings the bell.
        Actor& tower = fixedProp(world, map, "props/lantern_post", "Bell tower", 2.0f, 0.5f, 0.0f);
        MapScript& climb = addScript(tower, "the tower", "Timed",
                                     "IF playerIsNear(4) AND questStateIs(\"abbeybell\",\"start\") THEN "
                                     "setQuestState(\"abbeybell\",\"tower\")");
        climb.minInterval = climb.maxInterval = 0.5f;
        Actor& wisp = bot(world, map, "Marsh Wisp", "Evildoers", "Bell Wisp", 4.0f, -2.0f, 180.0f);
        addEffect(wisp, "wisp_glow");
        addScript(wisp, "the bell is silent", "Death",
                  "IF hasQuest(\"abbeybell\") THEN setQuestState(\"abbeybell\",\"done\") AND giveExperience(60)");
        placeLight(world, -4.0f, -12.0f, 120, 220, 200, 8.0f, 1.5f).setName("Cold light");
        addPathNodes(world, {{-20.0f, -5.0f}, {-14.0f, -4.0f}, {-6.0f, -2.0f}, {0.0f, 0.0f}, {-4.0f, -12.0f}});
        paintSoundscape(world, "Reedbeds", 12.0f, 10.0f, 12.0f);
        setEncounterRaces(world, {"Marsh Wisp"}, {"Mireling"});
        item(world, map, "Markers|Encounter Point", 1, -12.0f, -16.0f);
        return true;
    };
    return map;
}

} // namespace
} // namespace marsh

std::vector<DemoMap> marshMaps() {
    return {marsh::eelmarsh(), marsh::sedgeHollow(), marsh::drownedAbbey()};
}

} // namespace demomaps
