// One undo snapshot of the dialogue editor: a whole dialogue of 500 nodes (NPC lines with
// their replies, texts of a sentence or two, a condition or an event script each) recorded
// onto the undo stack and taken back with undo, which records the redo snapshot and reads
// the dialogue back into the bot. Measured inside the editor's loop on the scripted view.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "editor/DialogueEditor.h"
#include "editor/EditorModalLoop.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

std::vector<DialogueNode> fiveHundredNodes() {
    std::vector<DialogueNode> nodes;
    for (int32_t id = 0; id < 500; ++id) {
        DialogueNode n;
        n.id = id;
        const bool reply = id % 4 != 0;  // each line offers three replies
        n.firstFlag = reply ? 1 : 0;
        n.text = reply ? "Tell me about the old causeway, and who keeps the toll there." :
                         "\"The fen keeps its own counsel, #player. Few walk the causeway after dark.\"";
        if (!reply) {
            n.replyIds = {id + 1, id + 2, id + 3};
            n.editorValueA = 0.03;
            n.editorValueB = 0.1 + 0.001 * id;
        } else {
            n.replyIds = {(id / 4 + 1) * 4 % 500};
        }
        MapScript script;
        script.id = id * 7919;
        script.name = reply ? "Condition" : "Event";
        script.activationType = 3;
        ScriptComponent element;
        element.definitionId = 12;
        element.parameters.resize(2);
        element.parameters[0].text = "fen_toll_paid";
        element.parameters[1].text = "1";
        if (reply) {
            script.conditionGroups.resize(1);
            script.conditionGroups[0].components.push_back(element);
        } else {
            script.actions.push_back(element);
        }
        n.scripts.push_back(std::move(script));
        nodes.push_back(std::move(n));
    }
    return nodes;
}

void BM_DialogueSnapshotRecordAndUndo(benchmark::State& state) {
    getOptions().windowed = true;
    getOptions().screenWidth = 1280;
    getOptions().screenHeight = 720;
    Actor bot;
    bot.type = ActorBot;
    bot.dialogue = fiveHundredNodes();
    DialogueEditor editor;
    ScriptedView script;
    // The first pass of the editor's loop measures, then the window closes.
    bool measured = false;
    script.onPump = [&](View&) {
        if (measured) return false;
        measured = true;
        for (auto _ : state) {
            editor.recordSnapshot(true);
            editor.undo();
        }
        return false;
    };
    useScriptedViewForTests(script);
    EditorModalLoop::setBackgroundSleepForTests([](uint32_t) {});
    {
        View view;
        theView = &view;
        editor.run(&bot, nullptr, &view, currentWorld);
        theView = nullptr;
    }
    EditorModalLoop::setBackgroundSleepForTests(nullptr);
    useScriptedViewForTests(std::nullopt);
    state.counters["nodes"] = static_cast<double>(bot.dialogue.size());
}
BENCHMARK(BM_DialogueSnapshotRecordAndUndo)->Unit(benchmark::kMillisecond);

} // namespace
