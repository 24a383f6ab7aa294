// What a bot says: its dialogue nodes for conversations with the player, the queue of
// speech lines shown in its bubble (the overlay paces them), and its attitude toward the
// sides, shared with the actors of its relation group.
#include <algorithm>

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

void Actor::removeDialogueNode(int32_t nodeId) {
    // The references go first, so reply cycles and self-answers end the recursion.
    for (DialogueNode& node : dialogue)
        node.replyIds.erase(std::remove(node.replyIds.begin(), node.replyIds.end(), nodeId), node.replyIds.end());
    if (DialogueNode* node = getDialogueNode(nodeId)) {
        if (!node->firstFlag) {
            const std::vector<int32_t> replies = node->replyIds; // the list changes below
            for (int32_t reply : replies) removeDialogueNode(reply);
        }
    }
    auto it = std::find_if(dialogue.begin(), dialogue.end(), [&](const DialogueNode& n) { return n.id == nodeId; });
    if (it != dialogue.end()) dialogue.erase(it);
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
    if (id == kPlayerId) return 1.0;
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
