/*
 * Collects timings in a tree of nodes keyed by numeric section id and writes them to the game log.
 * The profiler starts with a root node of id 1, which is both the bottom of its stack and the
 * current node, and addChild hangs fresh nodes under the current one. report walks the tree from
 * the root. For each node it prints the share of the total time, the share without children, the
 * milliseconds per call and the call count. It then lists the per-kind script action and condition
 * times and finally resets the tree. Script times are read from a replaceable tick source, and
 * getProfiler hands out one shared instance.
 */
#include "engine/Profiler.h"

#include "engine/GameLog.h"
#include "platform/Clock.h"

namespace {

// Indexed directly by section id, so entry 0 is the placeholder that out-of-range ids also map to;
// the order must match the ids used by callers.
const char* const kSectionNames[kProfilerSectionCount] = {
    "NULL",
    "root",
    "server_animate_world",
    "server_animate_world_pos",
    "server_animate_world_pos_B",
    "server_animate_world_bodyparts",
    "server_animate_world_bodyparts_A",
    "server_animate_world_bodyparts_B",
    "server_update_physics",
    "server_update_physics_static_forces",
    "server_update_physics_particles",
    "server_update_physics_box2d",
    "server_update_physics_proxies",
    "server_update_physics_attached",
    "server_update_physics_grid",
    "server_update_scripts",
    "server_update_scripts_AI",
    "server_update_scripts_world",
    "server_update_scripts_world_actors",
    "server_update_scripts_world_actors_anim",
    "server_update_scripts_world_actors_light",
    "server_update_scripts_world_actors_forces",
    "playerScripts",
    "actorScripts",
    "EnableClosestLamps",
    "SpriteSceneNodeSetTexture",
    "SpriteSceneNodeCreateVertexBuffer",
    "client_render_scene_render_particles1",
    "client_render_scene_render_particles2",
    "client_render_scene_render_particles3",
    "SpriteSceneNodeRenderRender2",
    "server_update_scripts_bots",
    "server_update_scripts_bots_actorControlEvent",
    "server_update_connection",
    "client_update_scripts",
    "client_update_physics",
    "client_update_connection",
    "client_ProcessPackets",
    "client_animate_world",
    "client_render_scene",
    "client_render_scene_clearbuffers",
    "client_render_scene_render_objects",
    "client_render_scene_render_names",
    "client_render_scene_render_GUI",
    "client_render_scene_render_console",
    "render_particles",
    "update_particles",
    "client_render_debug",
    "client_render_misc",
    "client_render_scene_flip",
    "server_time",
    "client_time",
    "main_loop",
    "server_networking",
    "client_networking",
    "server_editor",
    "vertex_lights",
    "server_update_camera",
    "server_update_audio",
    "audio_submitbuffer",
    "audio_decode",
    "audio_openfile",
    "audio_openVorbisFromMemory",
    "view_showerror",
    "audio_openvoice",
    "audio_vorbisSeek",
    "audio_waitForDecoder",
    "audio_seekStart",
    "audio_remove",
    "audio_updatePositional",
    "floorcalc",
    "floorcalcRelease",
    "floorcalcOptimize",
    "floorcalcGeometry",
    "floorcalcAlphamap",
    "floorcalcAlphamap4",
    "floorcalcAlphamap5",
    "createFloor",
    "FloorSceneNode_",
    "floorcalcLights",
    "floorrender",
    "floorrenderDynamicLights",
    "floorrenderWater",
    "raycast",
    "pathfinder",
    "pathfinderNewPaths",
    "update_properties",
    "ScriptItemsActivateItem",
    "actor_key_scripts",
    "actor_point_hands",
    "create_particleEffect",
    "fireProjectile1",
    "fireProjectile2",
    "fireProjectileLoad",
    "fireProjectileLoad2",
    "newActor",
    "newActor1",
    "newActor2",
    "actor_add_body_part",
    "actor_update_body_part",
    "input",
    "actor_update_body_part2",
    "actor_update_body_part3",
    "actor_update_body_partScenery",
    "actor_update_body_partSprite",
    "inputSinglePlayer",
    "actor_add_body_part1",
    "actor_add_body_part2",
    "brain_getNewActions",
    "brain_lookForEnemies",
    "brain_move",
    "brain_actions",
    "brain_follower",
    "brain_isClearLine",
    "brain_move_rays",
    "raycastTerrain",
    "raycastBots",
    "raycastBots1",
    "raycastBots2",
    "ActorGridUpdate1",
    "ActorGridUpdate2",
    "view_gui_textedit",
    "view_gui_button_text",
    "view_gui_button_text_lit",
    "scriptEditorShowConditionSelector",
    "view_gui_renderTextSingle",
    "view_gui_renderVertices",
    "view_gui_renderTriangle",
    "view_gui_renderTextArea",
    "view_gui_renderRect",
    "view_gui_renderImage",
    "view_getCharacterFromPos",
    "calculateVisibility",
    "ensureArraySize",
    "ActorGridaddActorToGrid",
    "ActorGridUpdateCover",
    "ScenerySceneNodeRender",
    "ScenerySceneNodeRenderEdge",
    "SpriteSceneNodeRender",
    "SpriteSceneNodeRenderLights",
    "SpriteSceneNodeRenderRender",
    "singleplayerNormal",
    "singleplayerDialogue",
    "singleplayer1",
    "singleplayer2",
    "renderMainMap",
    "renderMap",
    "LayeringSceneNodeRender",
    "LayeringSceneNodeUpdateAbsolutePosition",
    "LayeringSceneNodeUpdateZOrder",
    "run_map_scripts_actions",
    "run_map_scripts_conditions",
    "actorUpdateProperties",
    "actorUpdatePropertiesJoints",
    "fireProjectileP1",
    "fireProjectileP2",
    "fireProjectileP3",
    "fireProjectileP4",
    "server_update_physics_usedandunused",
    "turnPhysicsOff0",
    "turnPhysicsOff1",
    "turnPhysicsOff2",
    "ActorRecreatePhysics",
    "ActorGridaddActorTypeNormal",
    "ActorGridaddActorTypeBot",
    "ActorGridaddActorTypeItem",
    "server_animate_world_pos2",
    "gui_textboxDraw",
    "gui_imageDraw",
    "gui_text_widthDraw",
    "gui_textDraw",
    "server_animate_world_bodyparts_texture",
    "floorrenderTexture1",
    "floorrenderTextureOthers",
    "treesrender",
    "LightLevelAtPoint",
    "DynamicLightLevelAtPoint",
    "pathfinderUpdate",
    "update_actor_grid",
    "update_actor_misc",
    "get_texture",
    "actor_update",
    "update_actor_food",
    "load_races",
    "load_items",
    "load_info",
    "singlePlayerMouseUpdate",
    "createbot",
    "makeBot",
    "unserialize",
    "render",
    "animate",
    "physics",
    "rendermenu",
    "render_HUD",
    "render_inventory",
    "render_gui",
    "loadTexture",
    "lookForTexture",
    "server_update_physics_proxies2",
    "LayeringSceneNodeRemoveChild",
    "server_animate_world_bodyparts_matrixstuff",
    "getPreloadedModelFile",
    "getPreloadedObjFile",
    "findReferencingActors",
    "ModScreenRenderMod3",
    "ModScreenRenderMod2",
    "temp_1",
    "temp_2",
    "temp_3",
    "temp_4",
    "start_single_player_game_",
    "scripts",
    "update_actor",
    "ScenerySceneNodeRenderTop",
    "LayeringSceneNodeRenderChildren",
    "itemEditor1",
    "itemEditor2",
    "DynamicLights",
    "update_actorScripts",
    "actor_script_update",
    "actor_visual_update",
    "update_actor_botKeyEvent",
    "actorCreateJoint",
    "actorUpdateJoint",
    "ActorGridaddActorTypeTerrain",
    "createFloor2",
    "render_GUI_Circle",
    "render_GUI_Line",
    "render_GUI_Text",
    "render_GUI_Rect",
    "render_GUI_Image",
    "render_GUI_1",
    "render_GUI_2",
    "render_GUI_EditBox",
    "render_minimap",
    "reveal_minimap",
    "ANT_AI",
    "BIRD_AI",
    "render_rocks",
    "assignTextureToTile",
    "createAlphaMapGridPiece1",
    "createAlphaMapGridPiece2",
    "createAlphaMapGridPiece3",
    "createAlphaMapGridPiece4",
    "createAlphaMapGridPiece5",
    "createAlphaMapGridPiece6",
    "soundUpdate",
    "soundStart",
    "soundUpdateVolume",
    "soundSetVolume",
    "soundStop",
    "ActorGetHealthPercent",
    "playSound",
    "playPositionalSound",
    "server_update_scripts_world_actors_anim1",
    "server_update_scripts_world_actors_anim2",
    "server_update_scripts_world_actors_anim3",
    "createMinimap",
    "device_reset",
    "device_lost",
    "loadTexture_mipmaps",
    "loadTexture_jpg",
    "loadTexture_png",
    "loadTexture_png1",
    "loadTexture_png2",
    "brain_action_combat",
    "brain_action_follow_actor",
    "brain_action_idle",
    "brain_action_look_at",
    "brain_action_look_around",
    "brain_action_use_actor",
    "brain_action_goto",
    "brain_action_chat",
    "saveWorld",
    "loadWorld",
    "brain",
    "ActorReduceHealth",
    "LayeringSceneNodeAddFlat",
    "LayeringSceneNodeRemoveFlat",
    "unserializeActor",
    "save_screen_shot",
    "take_screen_shot",
    "world_release_scheduled_actors",
    "deleteActor",
    "audioStopVoice",
    "sceneryCreateVertexBuffer",
    "calculateBridges",
    "DynamicLights2",
    "RockSceneNodeRender",
    "ModelSceneNodeRender",
    "actor_update_body_partModel",
    "FrustumCullTest",
    "server_animate_body_parts",
    "server_animate_body_parts1",
    "ModelSceneNodeLoad",
    "playerHasFollower1",
    "playerHasFollower2",
    "getVariableIdentifier1",
    "OnHitScripts",
    "OnDamageScripts",
    "BotDied",
    "OnDeathScripts",
    "loadWorldLoadActors",
    "loadWorldLoadMinimap",
    "loadWorldUpdateGrid",
    "loadWorldBlockedSquares",
    "loadWorldFreeline",
    "loadWorldFloorPhysics",
    "loadWorldNewPaths",
    "loadWorldCalculateLights",
    "FreeLineAddLine",
    "AddWaterLine",
    "ActorGiveItem",
    "ScriptResolveRandomItem",
    "ToggleInventory",
    "IsClearLine",
    "server_update_rayPhysics",
    "ModScreenRender",
    "ModScreenRenderMods",
    "ModScreenRenderMod",
    "ModScreenRenderDisplaySettings",
    "WorldCreateObject",
    "ActorLoadFile",
    "WorldHandleLoadedActor",
    "WorldCreateActorsFromFile",
    "WorldHandleJointsAndScriptsForCopiedActors",
    "renderPlayerPointWaiting",
    "render_textmessages",
    "render_logbook",
    "autosaves",
    "render_togglebuttons",
    "SaveGame",
    "LoadGame",
    "actorSerialize",
    "SavePlayerData",
    "SavePlayerDataFollowers",
    "SerializeWaitingScripts",
    "SerializeDialogue",
    "SerializeMapScript",
    "SavePlayerData1",
    "SavePlayerData2",
    "SavePlayerData3",
    "SavePlayerData4",
    "SavePlayerData5",
    "SavePlayerData6",
    "SavePlayerData7",
    "SavePlayerData8",
    "SavePlayerData9",
    "SavePlayerData10",
    "NULL",
    "SavePlayerData12",
    "SerializeBodyPart",
    "SerializeAnimations",
    "actorSerialize1",
    "actorSerialize2",
    "actorSerialize3",
    "actorSerialize4",
    "actorSerialize5",
    "actorSerialize6",
    "actorSerialize7",
    "actorSerialize8",
    "actorSerialize9",
    "render_GUI_3",
    "brain_move2",
    "brain_ammo",
    "ScenerySceneNodeRenderTop2",
};

// Fallback namer for the script time lists: writes the kind as a decimal number and ignores
// whether it is an action or a condition.
std::string kindNumber(int kind, bool) { return std::to_string(kind); }

} // namespace

const char* getProfilerSectionName(int32_t id) {
    // Ids below 1 or at or past the table size give "NULL" instead of indexing outside
    // kSectionNames.
    if (id < 1 || id >= kProfilerSectionCount) return "NULL";
    return kSectionNames[id];
}

// The root starts as stack entry 0 and as the current node, so addChild works before anything has
// been pushed; ticks default to the coarse tick count.
Profiler::Profiler() : root_(std::make_unique<ProfilerNode>(1)), ticks_(&platform::coarseTickCount) {
    stack_[0] = root_.get();
    current_ = root_.get();
}

Profiler::~Profiler() = default;

ProfilerNode* Profiler::addChild(int32_t id) {
    // Assigning into the slot replaces any existing child with the same id, and the unique_ptr
    // destroys that old child's whole subtree.
    current_->children[id] = std::make_unique<ProfilerNode>(id);
    return current_->children[id].get();
}

// Builds a new root and drops the old tree. Then every stack slot is nulled before the root goes
// back into slot 0, so no pointer into the freed tree is left. Depth returns to 1 and the overflow
// count to 0.
void Profiler::reset() {
    root_ = std::make_unique<ProfilerNode>(1);
    for (auto& entry : stack_) entry = nullptr;
    stack_[0] = root_.get();
    current_ = root_.get();
    depth_ = 1;
    overflow_ = 0;
}

// Writes one line per node with nonzero milliseconds. It still descends into the children of a
// silent node, so timed sections under an untimed parent are reported.
void Profiler::writeNode(const ProfilerNode& node, int depth, double total) {
    if (node.milliseconds != 0) {
        uint32_t childMilliseconds = 0;
        for (const auto& child : node.children)
            if (child) childMilliseconds += child->milliseconds;
        // Example: with a total of 100 ms, a node of 60 ms over 3 calls with one 15 ms child gives
        // share 60, ownShare 45 and perCall 20.
        const double share = static_cast<double>(node.milliseconds) / total * 100.0;
        const double ownShare =
            (static_cast<double>(node.milliseconds) - static_cast<double>(childMilliseconds)) / total * 100.0;
        // Integer division that rounds down, so 5 ms over 3 calls gives 1; zero calls give 0
        // instead of dividing by zero.
        const uint32_t perCall = node.calls > 0 ? node.milliseconds / static_cast<uint32_t>(node.calls) : 0;

        GameLog& log = getGameLog();
        // perCall is an integer, so the "!" mark appears once a node averages at least 1 ms per
        // call.
        log.writeText(perCall > 0.3 ? "!" : " ");
        // Two spaces per level of depth, then the depth itself as a number, so the root's direct
        // children print at depth 1.
        for (int level = 0; level < depth; ++level) log.writeText("  ");
        log.writeInt(depth).writeText("  ");
        log.writeText(getProfilerSectionName(node.id)).writeText(": ");
        log.writeDouble(share).writeText("% ");
        log.writeUnsigned(perCall);
        // The own share in parentheses is printed only when children took part of the time and
        // something above 0.001 % is left.
        if (ownShare != share && ownShare > 0.001) {
            log.writeText("ms (").writeDouble(ownShare).writeText("%) ").writeInt(node.calls);
        } else {
            log.writeText("ms ").writeInt(node.calls);
        }
        log.writeText("\n");
    }
    // Children are visited in slot order, that is by section id, not by time spent.
    for (const auto& child : node.children)
        if (child) writeNode(*child, depth + 1, total);
}

// The percentages are relative to the sum of the root's direct children, not to the root's own
// milliseconds.
void Profiler::report() {
    GameLog& log = getGameLog();
    log.writeText("Profiler report: \n");
    uint32_t total = 0;
    for (const auto& child : root_->children)
        if (child) total += child->milliseconds;
    writeNode(*root_, 0, static_cast<double>(total));

    // Without a namer set through setScriptKindNamer, kinds print as bare numbers via kindNumber.
    const ScriptKindNamer namer = scriptNamer_ ? scriptNamer_ : &kindNumber;
    log.writeText("Script Action times:\n");
    for (int kind = 0; kind < kProfilerScriptKinds; ++kind) {
        // Kinds with no recorded time, or a non-positive total, are left out of the list.
        if (actionTimes_[kind] <= 0) continue;
        log.writeText("  ").writeText(namer(kind, true)).writeText(": ");
        log.writeInt(actionTimes_[kind]).writeText("ms").writeText("\n");
    }
    log.writeText("Script Condition times:\n");
    for (int kind = 0; kind < kProfilerScriptKinds; ++kind) {
        if (conditionTimes_[kind] <= 0) continue;
        log.writeText("  ").writeText(namer(kind, false)).writeText(": ");
        log.writeInt(conditionTimes_[kind]).writeText("ms").writeText("\n");
    }
    // Clears only the section tree; actionTimes_ and conditionTimes_ are not touched here, so they
    // keep adding up across reports.
    reset();
}

void Profiler::stackReport() {
    GameLog& log = getGameLog();
    log.writeText("Profiler stack report:\n");
    // Prints at most the first 100 stack entries whatever depth_ says.
    const int count = depth_ < 100 ? depth_ : 100;
    for (int position = 0; position < count; ++position) {
        const ProfilerNode* node = stack_[position];
        // A null slot prints as section 0, that is "NULL".
        log.writeText("  ").writeText(getProfilerSectionName(node ? node->id : 0)).writeText("\n");
    }
}

// Adds the ticks elapsed since scriptTimerStart_ to the kind's action or condition total; kinds
// outside 0 to kProfilerScriptKinds - 1 are ignored.
void Profiler::addScriptTime(int kind, bool isAction) {
    if (kind < 0 || kind >= kProfilerScriptKinds) return;
    // Unsigned subtraction still gives the right difference when the tick counter has wrapped
    // between start and now.
    const uint32_t elapsed = ticks_() - scriptTimerStart_;
    // With a coarse tick source, short scripts often measure 0 and add nothing.
    if (elapsed == 0) return;
    if (isAction) {
        actionTimes_[kind] += static_cast<int32_t>(elapsed);
    } else {
        conditionTimes_[kind] += static_cast<int32_t>(elapsed);
    }
}

// Out-of-range kinds read as 0 rather than indexing outside the array.
int32_t Profiler::actionTime(int kind) const {
    return kind >= 0 && kind < kProfilerScriptKinds ? actionTimes_[kind] : 0;
}

int32_t Profiler::conditionTime(int kind) const {
    return kind >= 0 && kind < kProfilerScriptKinds ? conditionTimes_[kind] : 0;
}

// A null source restores platform::coarseTickCount, so ticks_ is never left null.
void Profiler::setTickSource(TickSource source) { ticks_ = source ? source : &platform::coarseTickCount; }

void Profiler::setScriptKindNamer(ScriptKindNamer namer) { scriptNamer_ = namer; }

// One function-local static instance, constructed on the first call and shared by every caller
// afterwards.
Profiler& getProfiler() {
    static Profiler profiler;
    return profiler;
}
