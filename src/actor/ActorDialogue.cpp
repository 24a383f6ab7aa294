// What a bot says: its dialogue nodes for conversations with the player, the queue of
// speech lines shown in its bubble (the overlay paces them), and its attitude toward the
// sides, shared with the actors of its relation group.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "actor/Actor.h"
#include "content/Race.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

int32_t Actor::addDialogueNode(DialogueNode node) {
    int32_t nextId = 0;
    for (const DialogueNode& existing : dialogue) nextId = std::max(nextId, existing.id + 1);
    node.id = nextId;
    dialogue.push_back(std::move(node));
    return nextId;
}

DialogueNode* Actor::getDialogueNode(int32_t nodeId) {
    for (DialogueNode& node : dialogue)
        if (node.id == nodeId) return &node;
    return nullptr;
}

// Removing a node removes its reply tree depth first, replies in list order, and every
// reference to each removed id the moment that id is reached, so reply cycles and
// self-answers end the walk; a node with its first flag set goes without its replies. The
// walk keeps its own stack (a reply chain as long as the dialogue never touches the call
// stack) and does the reference and node erasing in one pass at the end:
// - the replies a node is walked with are its list less the ids reached before it (those
//   references would already be gone);
// - reaching an id for the k-th time finds its k-th node of that id (the earlier ones were
//   removed when their walks ended), so even repeated ids go as before.
void Actor::removeDialogueNode(int32_t nodeId) {
    std::unordered_map<int32_t, std::vector<size_t>> nodesById;
    for (size_t i = 0; i < dialogue.size(); ++i) nodesById[dialogue[i].id].push_back(i);
    std::unordered_map<int32_t, size_t> timesReached;
    std::vector<bool> removed(dialogue.size(), false);

    struct Step {
        std::vector<int32_t> replies;
        size_t next = 0;
    };
    std::vector<Step> stack;
    const auto reach = [&](int32_t id) {
        const size_t nth = timesReached[id]++;
        Step step;
        const auto found = nodesById.find(id);
        if (found != nodesById.end() && nth < found->second.size()) {
            const size_t index = found->second[nth];
            removed[index] = true;
            const DialogueNode& node = dialogue[index];
            if (!node.firstFlag) {
                for (int32_t reply : node.replyIds)
                    if (timesReached.find(reply) == timesReached.end()) step.replies.push_back(reply);
            }
        }
        stack.push_back(std::move(step));
    };
    reach(nodeId);
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.next < top.replies.size()) {
            const int32_t reply = top.replies[top.next++];
            reach(reply); // may move `top`
        } else {
            stack.pop_back();
        }
    }

    std::vector<DialogueNode> kept;
    kept.reserve(dialogue.size());
    for (size_t i = 0; i < dialogue.size(); ++i) {
        if (removed[i]) continue;
        DialogueNode& node = dialogue[i];
        node.replyIds.erase(std::remove_if(node.replyIds.begin(), node.replyIds.end(),
                                           [&](int32_t id) { return timesReached.count(id) != 0; }),
                            node.replyIds.end());
        kept.push_back(std::move(node));
    }
    dialogue = std::move(kept);
}

void Actor::say(SpeechLine line) {
    std::string text = replaceAll(line.text, "\\n", "\n");
    std::vector<std::string> variants;
    splitString(variants, text, "/");
    if (!variants.empty()) {
        const uint32_t pick = randomInt(0, static_cast<uint32_t>(variants.size()));
        text = trim(variants[pick], " \r\n");
    }
    if (getSinglePlayer().getPlayer()) text = expandTextMacros(text, this);
    if (!text.empty()) {
        for (const SpeechLine& queued : speechLines)
            if (queued.text == text) return;
    }
    // An empty line shows no bubble but holds the queue: a pause between lines.
    line.text = std::move(text);
    speechLines.push_back(std::move(line));
}

bool Actor::isSpeaking() const {
    return !speechLines.empty() && !speechLines.front().text.empty();
}

void Actor::removeFlaggedSpeechLines() {
    speechLines.erase(std::remove_if(speechLines.begin(), speechLines.end(),
                                     [](const SpeechLine& line) { return line.removable != 0; }),
                      speechLines.end());
}

double Actor::getRelationToSide(uint8_t sideNumber) const {
    if (raceId >= 1) {
        const Race* race = InfoHandler::getRace(raceId, true);
        if (race && race->nonHostile) return 1.0;
    }
    if (isPlayerActorId(id)) return 1.0;
    if (sideNumber >= sideRelations.size()) return 0.0;
    return sideRelations[sideNumber];
}

void Actor::setRelationToSide(uint8_t sideNumber, bool propagate, double value) {
    const Race* race = InfoHandler::getRace(raceId, true);
    if (race && race->nonHostile) value = 1.0;
    if (sideRelations.size() < static_cast<size_t>(sideNumber) + 1) sideRelations.resize(sideNumber + 1, 0.0);
    sideRelations[sideNumber] = std::clamp(value, -1.0, 1.0);
    if (!propagate || relationGroup.empty() || !world) return;
    for (Actor* other : world->actors)
        if (other && other->relationGroup == relationGroup) other->setRelationToSide(sideNumber, false, value);
}
