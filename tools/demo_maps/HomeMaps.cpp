// The title screen's backdrop, "menu.map", and a new game's start map, "home.map": the
// village of Tallowfen on its rise beside the causeway.
//
// home.map's people and what they offer:
// - Marra, the eel catcher by the west moorings, gives "eeltraps": asked about her traps
//   before the quest is taken, she asks for her three baskets; accepted, the quest starts;
//   her hand-in reply shows only in the state "collected" with the three baskets carried,
//   and pays candles, coins, experience and her eel spear ("done"). Her greeting asks for
//   nothing, so it holds once her quest is done.
// - Pell the Reedcutter stands by the spawn point and tells a newcomer where Marra lives:
//   the gravel track that leaves the causeway west of him, south-west down the bank to the
//   mooring posts; once her quest is done he sends nobody to her and has news of the fen. A
//   signpost stands where the track leaves the causeway, and the wardens' notice says the
//   same on its first page.
// - Marra, Tobin and Warden Hesk rest at their places between visitors (their races' idle),
//   so a player who comes back late still finds them; Hesk on the gate road until he joins.
// - Tobin the Chandler trades from his pack (a Reed Bow and arrows among it) and from the goods on his table (his own
//   items on the ground), and has coin enough to buy what a Bog Hound drops. He is a
//   Fenfolk Trader: he rests at his stall and keeps out of fights, so he stays there.
// - Warden Hesk, on the road to the east gate, joins the player's party, announced; Marra
//   sends the player to him when she gives her quest and when asked again.
// - The Shed Chest holds a random bundle, decided the first time it is opened.
// - The Causeway Notice on its post opens the wardens' notice.
// - One weak Bog Hound prowls the yard behind the shed; toads sit at the pools' edges.
// - The east gate travels to the Eelmarsh Landing through the session's map change; the
//   Landing's west gate brings the player back to the "East Gate Arrival" marker by it.
// - The map's first EnterMap gives the player a Reed Knife and 20 Tallow Coins and opens
//   Tallowfen on the world map (quietly), so the world map a waymark out on the fen shows
//   leads home.
#include "DemoMapKit.h"

#include <tuple>
#include <utility>

#include "actor/Actor.h"
#include "world/World.h"

namespace demomaps {
namespace home {
namespace {

bool populateMenu(World& world) {
    // Villagers on the causeway at dusk, candles lit along it.
    placeBot(world, "Fenfolk", "Fenfolk", "Reed Cutter", -9.0f, 0.5f, 80.0f);
    placeBot(world, "Fenfolk", "Fenfolk", "Peat Digger", -6.5f, 1.5f, 250.0f);
    placeBot(world, "Eel Catcher", "Fenfolk", "Eel Catcher", 8.0f, 0.0f, 190.0f);
    for (const auto& [x, y] : {std::pair{-14.0f, -6.0f}, std::pair{6.0f, 5.0f}, std::pair{-3.0f, 3.0f}})
        placeLight(world, x, y, 255, 170, 90, 7.0f, 2.5f);
    addPathNodes(world, {{-30.0f, -1.5f}, {-12.0f, 1.0f}, {4.0f, 0.0f}, {22.0f, 1.5f}});
    return true;
}

void placeMarra(World& world) {
    Actor& marra = placeBot(world, "Eel Catcher", "Fenfolk", "Marra", -25.0f, -13.0f, 210.0f);
    // Her greeting holds in every state of her quest; she asks for the baskets only before it
    // is taken (the reply that leads there is offered only then).
    addDialogue(marra,
                {{"greet",
                  "Old Marra's Eel Traps, the village calls them, as if I'd nothing else to my name.",
                  "",
                  {"traps", "pending", "handIn", "bye"}},
                 {"traps", "Are the traps still out?", "IF NOT hasQuest(\"eeltraps\") THEN", {"asks"}},
                 {"asks", "Three baskets out on the Eelmarsh, and these knees won't wade that far any more.", "",
                  {"accept", "refuse", "bye"}},
                 {"accept", "I'll wade out and empty them for you.", "IF NOT hasQuest(\"eeltraps\") THEN", {"accepted"}},
                 {"refuse", "Not today, Marra.", "IF NOT hasQuest(\"eeltraps\") THEN", {"refused"}},
                 {"pending", "I haven't found your traps yet.", "IF questStateIs(\"eeltraps\",\"start\") THEN",
                  {"directions"}},
                 {"handIn", "Here are your baskets, all three, and heavy with it.",
                  "IF questStateIs(\"eeltraps\",\"collected\") AND Playerhasitem(\"Quest|Marra's Eel Basket\",3) THEN",
                  {"paid"}},
                 {"bye", "Goodbye, Marra.", "", {}},
                 {"accepted",
                  "Bless you. Out the east gate and along the causeway to the Landing. One basket sits where "
                  "the hounds' reeds meet the bank, one below the Mirelings' rise, one in the herons' pool. "
                  "Don't wade out alone: Warden Hesk keeps the road to the east gate. Ask him to walk the "
                  "causeway with you. And don't follow the lights.",
                  "IF THEN setQuestState(\"eeltraps\",\"start\")",
                  {"bye"}},
                 {"refused", "Suit yourself. The eels won't mind waiting. I will.", "", {}},
                 {"directions",
                  "East gate, then the causeway to the Landing. Three baskets, tied to stakes. Take Warden Hesk "
                  "with you, you'll find him on the road to the gate; two hounds lie up by the first basket.",
                  "",
                  {"bye"}},
                 {"paid",
                  "Full, every one. Take these candles and the coin, and my old spear. I'll not be wading "
                  "again, and it's a shame to let it rust.",
                  "IF THEN removePlayerItem(\"Quest|Marra's Eel Basket\",3) AND givePlayerItem(\"Misc|Tallow "
                  "Candle\",5,-1) AND givePlayerItem(\"Misc|Tallow Coin\",30,-1) AND giveExperience(150) AND "
                  "givePlayerItem(\"Weapons|Eel Spear\",1,-1) AND completeQuest(\"eeltraps\",\"done\")",
                  {}}});
}

// The way to Marra for a newcomer: a reedcutter beside the spawn point who points her out,
// and a signpost where her track leaves the causeway.
void placeWayToMarra(World& world) {
    Actor& pell = placeBot(world, "Reedcutter", "Fenfolk", "Pell the Reedcutter", -16.5f, 2.5f, 300.0f);
    // His words follow Marra's quest: he sends a newcomer to her until she has her eels (the
    // way to her is offered only while her quest is not done), and then has news of his own.
    addDialogue(pell,
                {{"greet",
                  "Pell straightens from his bundle of reeds. \"Mind the bank, it's soft after the rain. New to "
                  "Tallowfen?\"",
                  "",
                  {"work", "whereStarted", "eelsIn", "bye"}},
                 {"work", "I am. Is there work here for a newcomer?", "IF NOT hasQuest(\"eeltraps\") THEN",
                  {"toMarra"}},
                 {"whereStarted", "Where do I find Marra again?",
                  "IF hasQuest(\"eeltraps\") AND NOT questStateIs(\"eeltraps\",\"done\") THEN", {"way"}},
                 {"eelsIn", "Marra's baskets are in, all three.", "IF questStateIs(\"eeltraps\",\"done\") THEN",
                  {"heard"}},
                 {"bye", "Thanks, Pell.", "", {}},
                 {"toMarra",
                  "\"Then go and see Old Marra, she's asking for anyone with sound knees. She lives at the west "
                  "moorings: the gravel track leaves the causeway just west of here, by the signpost, and runs "
                  "south-west down the bank to her mooring posts.\"",
                  "",
                  {"whereAgain", "bye"}},
                 {"whereAgain", "Where do I find Marra again?", "", {"way"}},
                 {"way",
                  "\"Walk west along the causeway to the signpost, take the track off to your left, "
                  "south-west, and follow it down to the posts by the big pool. She'll be by her posts; she "
                  "always is.\"",
                  "",
                  {"bye"}},
                 {"heard",
                  "\"So the whole causeway's heard. Out past the hounds and back with all your fingers: you'll "
                  "do. Mind the lights out on the fen all the same; they lead nobody home.\"",
                  "",
                  {"bye"}}});

    Actor& sign = placeProp(world, "props/lantern_post", "Signpost: West Moorings, Marra", -16.0f, -2.2f, 0.0f);
    addScript(sign, "read", "Use",
              "IF THEN ShowMessage(\"West Moorings: Marra the eel catcher. Follow the track south-west, down "
              "the bank.\")");
}

void placeTobin(World& world) {
    Actor& tobin = placeBot(world, "Fenfolk Trader", "Fenfolk", "Tobin the Chandler", 4.0f, -10.0f, 90.0f);
    // His pack, and coin to buy with.
    giveItems(tobin, "Food|Rush Bread", 8);
    giveItems(tobin, "Misc|Tallow Candle", 12);
    giveItems(tobin, "Food|Smoked Eel", 4);
    giveItems(tobin, "Lights|Rush Torch", 3);
    giveItems(tobin, "Remedies|Marsh Salve", 4);
    giveItems(tobin, "Ammo|Reed Arrow", 30);
    giveItems(tobin, "Weapons|Reed Bow", 1);
    tobin.setVariable(VarMoney, 200.0);
    // His table: goods he owns lying beside him.
    for (const auto& [item, count, x, y] :
         {std::tuple{"Misc|Tallow Candle", 6, 5.5f, -11.5f}, std::tuple{"Food|Rush Bread", 4, 6.5f, -11.0f}}) {
        Actor& good = placeItem(world, item, count, x, y);
        good.ownerId = tobin.id;
    }
    addDialogue(tobin, {{"greet",
                         "Tobin scrapes a thumb of wax from his apron. \"Candles, bread, and a fair price for "
                         "hound pelts. What'll it be?\"",
                         "",
                         {"wares", "bye"}},
                        {"wares", "Show me what you have.", "", {"trade"}},
                        {"bye", "Another time.", "", {}},
                        {"trade", "He turns back the oilcloth over his pack.", "IF THEN startConversation()",
                         {"wares", "bye"}}});
}

void placeHesk(World& world) {
    Actor& hesk = placeBot(world, "Marsh Warden", "Fenfolk", "Warden Hesk", 16.0f, 1.0f, 180.0f);
    giveItems(hesk, "Armor|Reed Shield", 1);
    addDialogue(hesk, {{"greet",
                        "Warden Hesk leans on his spear. \"The lanterns out east want tending, and the hounds "
                        "are bold this year.\"",
                        "",
                        {"join", "bye"}},
                       {"join", "Walk the causeway with me.", "IF NOT playerHasFollower(\"Warden Hesk\") THEN", {"joined"}},
                       {"bye", "Keep your lantern lit, Warden.", "", {}},
                       {"joined", "\"Aye. Two spears are better than one out there.\"", "IF THEN joinParty(0,1)", {}}});
}

bool populateHome(World& world) {
    // The map's own scripts: the first arrival gets a knife and a little money, and the
    // village is on the world map from then on.
    Actor& scripts = placeMapScripts(world, "Tallowfen");
    addScript(scripts, "welcome", "EnterMap",
              "IF THEN givePlayerItem(\"Weapons|Reed Knife\",1,-1) AND givePlayerItem(\"Misc|Tallow Coin\",20,-1) AND "
              "openArea(\"Tallowfen\",0)",
              1);

    // Where a new game puts the player: on the causeway, west of the yard.
    placeItem(world, "Markers|Spawn Point", 1, -14.0f, 1.0f);

    placeMarra(world);
    placeWayToMarra(world);
    placeTobin(world);
    placeHesk(world);

    Actor& chest = placeContainer(world, "props/peat_stack", "Shed Chest", 10.0f, -14.0f);
    giveItems(chest, "Loot|Shed Bundle", 1);

    Actor& notice = placeProp(world, "props/lantern_post", "Causeway Notice", -8.0f, 3.5f, 0.0f);
    // A copy of the notice lies at the foot of the post for the taking.
    placeItem(world, "Documents|Causeway Notice", 1, -7.4f, 2.8f);
    addScript(notice, "read", "Use", "IF THEN openDocument(\"file=documents/notice.txt\",\"graphics/documents/notice_paper.png\","
              "\"graphics/documents/notice_paper.png\")");

    Actor& gate = placeProp(world, "props/lantern_post", "East Gate", 54.0f, 4.5f, 0.0f);
    addScript(gate, "travel", "Use", "IF THEN travelToMap(\"eelmarsh\",0,0,0)");
    // Who comes back from the Eelmarsh steps in here, just inside the gate.
    placeItem(world, "Markers|East Gate Arrival", 1, 51.0f, 4.0f);

    // One weak hound in the yard behind the shed, well away from the villagers.
    Actor& hound = placeBot(world, "Bog Hound", "Bog Beasts", "", 16.0f, -24.0f, 120.0f);
    hound.setVariable(VarMaxHealthOverride, 14.0);
    hound.setVariable(VarHealth, 14.0);

    // Toads at the edges of the pools; nobody minds them.
    placeBot(world, "Mire Toad", "Bog Beasts", "", -27.0f, -11.0f, 40.0f);
    placeBot(world, "Mire Toad", "Bog Beasts", "", 22.0f, -3.0f, 300.0f);

    // Candles at the chandler's, the notice, the signpost to Marra and the gate.
    for (const auto& [x, y] :
         {std::pair{4.5f, -12.0f}, std::pair{-8.0f, 4.0f}, std::pair{-16.0f, -1.7f}, std::pair{54.0f, 5.0f}})
        placeLight(world, x, y, 255, 175, 95, 8.0f, 2.5f);

    addPathNodes(world, {{-40.0f, 3.0f}, {-25.0f, 1.5f}, {-18.0f, 0.5f}, {-21.0f, -5.0f}, {-12.0f, 0.5f},
                         {0.0f, -2.0f}, {4.0f, -12.0f}, {12.0f, -18.0f}, {16.0f, -26.0f}, {-24.0f, -10.0f},
                         {14.0f, 0.5f}, {28.0f, 2.0f}, {42.0f, 3.5f}, {52.0f, 4.0f}, {20.0f, 16.0f},
                         {34.0f, 36.0f}});
    return true;
}

} // namespace
} // namespace home

std::vector<DemoMap> homeMaps() {
    DemoMap menu;
    menu.file = "menu.map";
    menu.size = 36;
    // One causeway straight across the middle with a gentle bend, pools either side.
    menu.causeways = {{{{-60.0f, -4.0f}, {-20.0f, 2.0f}, {12.0f, -1.0f}, {60.0f, 5.0f}}, 2.0f}};
    menu.pools = {{-18.0f, -16.0f, 9.0f}, {10.0f, 15.0f, 11.0f}, {28.0f, -18.0f, 7.0f}};
    menu.rises = {{-28.0f, 22.0f, 12.0f}};
    menu.posts = {{-14.0f, -8.0f, "mooring_post.obj", "Mooring post"},
                  {6.0f, 7.0f, "mooring_post.obj", "Mooring post"}};
    menu.cameraX = 0.0;
    menu.cameraY = 0.0;
    // Dusk: the day's clock a little past seven in the evening.
    menu.clock = 221.0f;
    menu.populate = home::populateMenu;

    DemoMap home;
    home.file = "home.map";
    // 62, not 60: the floor is drawn in whole chunks, and at 60 the last one short of the
    // north and east edges is left out, so the player could walk a unit and a half past the
    // drawn ground (writeDemoMap refuses such a size).
    home.size = 62;
    // The causeway comes in from the west to a gravel yard at the middle, then runs on
    // north-east, with a spur east to the gate; the village stands on a rise south of the
    // yard. Marra's track leaves the causeway west of the spawn point and runs south-west
    // down the bank to her moorings.
    home.causeways = {{{{-100.0f, 10.0f}, {-50.0f, 4.0f}, {-12.0f, 0.0f}, {0.0f, 0.0f}}, 2.0f},
                      {{{0.0f, 0.0f}, {22.0f, 18.0f}, {40.0f, 48.0f}, {60.0f, 100.0f}}, 1.5f},
                      {{{-6.0f, -4.0f}, {6.0f, -4.0f}}, 5.0f},
                      {{{6.0f, -2.0f}, {26.0f, 2.0f}, {60.0f, 4.5f}}, 1.5f},
                      {{{-18.0f, 0.5f}, {-21.0f, -5.0f}, {-23.5f, -10.5f}}, 1.0f}};
    home.pools = {{-36.0f, -22.0f, 12.0f}, {-30.0f, 30.0f, 9.0f}, {30.0f, -10.0f, 10.0f},
                  {44.0f, 26.0f, 8.0f}, {-62.0f, 44.0f, 14.0f}, {58.0f, -52.0f, 16.0f}};
    home.rises = {{8.0f, -30.0f, 16.0f}, {-58.0f, -56.0f, 14.0f}};
    home.posts = {{-29.0f, -15.0f, "mooring_post.obj", "Mooring post"},
                  {-27.0f, -18.0f, "mooring_post.obj", "Mooring post"},
                  {22.0f, -5.0f, "mooring_post.obj", "Mooring post"},
                  {38.0f, 21.0f, "mooring_post.obj", "Mooring post"},
                  {-24.0f, 24.0f, "fen/eel_trap.obj", "Eel trap"}};
    home.cameraX = 0.0;
    home.cameraY = -4.0;
    home.populate = home::populateHome;
    return {menu, home};
}

} // namespace demomaps
