// The player's quests: one QuestState per started quest, in start order, completed ones
// moved to the front. Scripts start, advance and complete them; every change is announced
// by a text message and a sound. Quest ids compare exactly. Main thread (script actions
// and conditions run in the session update).
#include <algorithm>
#include <string>

#include "content/Quest.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace quests {
namespace {

constexpr int kCompletedCategory = 10;
constexpr int kStartedCategory = 11;
constexpr int kStateCategory = 12;

void play(const char* name) { getSoundEngine().playSound(name, false, 1.0f, 1.0f); }

// The index of the quest's state with that key; -1 when none.
int32_t stateIndex(const Quest& quest, const std::string& key) {
    for (size_t i = 0; i < quest.states.size(); ++i)
        if (quest.states[i].key == key) return static_cast<int32_t>(i);
    return -1;
}

} // namespace
} // namespace quests

void playQuestUpdatedSound(const std::string&) { quests::play("questUpdated"); }

SinglePlayer::QuestState* SinglePlayer::findOrStartQuest(const std::string& questId, bool start) {
    for (QuestState& quest : quests)
        if (quest.name == questId) return &quest;
    if (!start) return nullptr;
    View* v = getView();
    if (const Quest* definition = InfoHandler::getQuest(questId); definition && v)
        v->addTextMessage("Started quest: " + definition->name, quests::kStartedCategory);
    quests.push_back(QuestState{questId, std::string(), false, false});
    quests::play("questStarted");
    return &quests.back();
}

bool SinglePlayer::hasQuest(const std::string& questId) const {
    for (const QuestState& quest : quests)
        if (quest.name == questId) return true;
    return false;
}

bool SinglePlayer::isQuestCompleted(const std::string& questId) const {
    for (const QuestState& quest : quests)
        if (quest.name == questId) return quest.completed;
    return false;
}

void SinglePlayer::completeQuest(const std::string& questId, const std::string& stateKey) {
    QuestState* quest = findOrStartQuest(questId, true);
    if (quest->completed) return;
    View* v = getView();
    if (const Quest* definition = InfoHandler::getQuest(questId); definition && v)
        v->addTextMessage("Quest completed: " + definition->name, quests::kCompletedCategory);
    quest->completed = true;
    quest->state = stateKey;
    std::stable_partition(quests.begin(), quests.end(), [](const QuestState& q) { return q.completed; });
    quests::play("questComplete");
}

void SinglePlayer::setQuestState(const std::string& questId, const std::string& stateKey, bool forwardOnly) {
    const bool existed = hasQuest(questId);
    std::string message;
    QuestState* quest = findOrStartQuest(questId, true);
    const Quest* definition = quest->completed ? nullptr : InfoHandler::getQuest(questId);
    if (quest->completed) {
        // A completed quest keeps its last state; only the (empty) message follows.
    } else if (definition) {
        if (forwardOnly) {
            const int32_t current = quests::stateIndex(*definition, quest->state);
            // An undefined key counts as the first state.
            const int32_t next = std::max(quests::stateIndex(*definition, stateKey), 0);
            if (next > current) {
                if (next < static_cast<int32_t>(definition->states.size()))
                    message = definition->name + ": " + definition->states[static_cast<size_t>(next)].text;
                quest->state = stateKey;
                if (existed) quests::play("questUpdated");
            }
        } else {
            const int32_t index = quests::stateIndex(*definition, stateKey);
            if (index >= 0) message = definition->name + ": " + definition->states[static_cast<size_t>(index)].text;
            quest->state = stateKey;
            if (existed) quests::play("questUpdated");
        }
    } else {
        quest->state = stateKey;
        if (existed) quests::play("questUpdated");
    }
    if (!quest->active)
        if (View* v = getView()) v->addTextMessage(message, quests::kStateCategory);
}
