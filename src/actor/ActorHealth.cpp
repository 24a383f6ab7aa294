// Health and mana from an actor's variables and race, the height texts float at, and the
// overlay the world draws over each visible actor every frame: label, floating text,
// speech bubble (which also paces the speech lines) and, for bots, name and health.
#include <algorithm>
#include <cstdint>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "combat/Brain.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

constexpr int32_t kActorGetHealthPercentSection = 252;
constexpr int32_t kVarMaxMana = 33;
constexpr double kOtherKindTalkOffset = -1.45;
constexpr uint32_t kOtherKindSpeechColour = 0xFFDCDC8Cu;

// Lines shorter than this stay 2 s, longer ones 13 s, unless they carry their own time.
constexpr double kShortestSpeech = 2.0;
constexpr double kLongestSpeech = 13.0;
// A bubble can be skipped with a right-click once it has been shown this long.
constexpr double kSkipAfterSeconds = 0.75;

// The height offset texts float at: up from the elevation by the race's talk height for a
// bot, 1.45 for every other kind (the height axis grows downward).
double talkOffsetOf(const Actor& actor) {
    if (actor.type != ActorBot) return kOtherKindTalkOffset;
    const Race* race = InfoHandler::getRace(actor.raceId, true);
    if (!race) return kOtherKindTalkOffset;
    return -(static_cast<double>(race->talkHeight) * race->size);
}

uint32_t withAlpha(uint32_t alpha, uint32_t rgb) {
    return (alpha << 24) | (rgb & 0x00FFFFFFu);
}

} // namespace

double Actor::getMaxHealth() const {
    const double overrideValue = getVariable(VarMaxHealthOverride);
    if (overrideValue > 0.0) return overrideValue;
    if (raceId < 0) return 0.0;
    const Race* race = InfoHandler::getRace(raceId, true);
    if (!race) return 0.0;
    return race->defaultHealth * (getVariable(VarConstitution) * getModConfig().getConstitutionMultiplier() + 1.0);
}

double Actor::getMaxMana() const {
    if (raceId < 0) return 0.0;
    const Race* race = InfoHandler::getRace(raceId, true);
    if (!race) return 0.0;
    return race->defaultMana + getVariable(kVarMaxMana);
}

// Health above the maximum is returned as it is, once, and then lowered to the maximum:
// content scripts read the overheal in that one call, so the order is kept.
double ActorGetHealthPercent(Actor* actor) {
    actorprofile::Section section(kActorGetHealthPercentSection);
    const double maxHealth = actor->getMaxHealth();
    if (maxHealth <= 0.0) return 0.0;
    const double fraction = actor->getVariable(VarHealth) * (1.0 / maxHealth);
    if (fraction < 0.0) return 0.0;
    if (fraction > 1.0) actor->setVariable(VarHealth, maxHealth);
    return fraction;
}

bool ActorHealsOnFood(Actor* actor) {
    if (!actor || actor->isPoisoned() || !(actor->getVariable(VarFood) > 0.0)) return false;
    const Race* race = InfoHandler::getRace(actor->raceId, true);
    if (!race || !(race->foodConsumeSpeed > 0.0f) || !(race->foodHealthRegenerateSpeed > 0.0f)) return false;
    if (ActorGetHealthPercent(actor) >= kFoodHealingLimit) return false;
    // In a fight the food waits: nothing heals while someone attacks the actor.
    Brain* brain = actor->getBrain();
    return !(brain && brain->isInCombat());
}

float Actor::getTalkZ() {
    return static_cast<float>(getElevation() + talkOffsetOf(*this));
}

float Actor::getCenterHeight() const {
    if (type == ActorBot) {
        const Race* race = InfoHandler::getRace(raceId, true);
        const double talk = race ? -(static_cast<double>(race->talkHeight) * race->size) : kOtherKindTalkOffset;
        return static_cast<float>(talk * 0.75);
    }
    return (minHeight + maxHeight) * 0.5f;
}

void Actor::setLabelText(const std::string& text) {
    labelOn = 1;
    labelText = expandTextMacros(text, this);
}

void Actor::clearLabelText() {
    labelOn = 0;
    labelText.clear();
}

void Actor::showFloatingText(const std::string& text, float seconds, double opacity) {
    floatingText = text;
    if (seconds > floatingTextTime) {
        floatingTextTime = seconds;
        floatingTextOpacity = opacity;
    }
}

void Actor::drawOverlay(float frameSeconds) {
    if (hidden) return;
    View* view = sceneView ? sceneView : theView;
    if (!view) return;

    const double talkOffset = talkOffsetOf(*this);
    const int entryLayer = view->drawLayer;
    const float width = static_cast<float>(std::max(1, view->width()));
    const float height = static_cast<float>(std::max(1, view->height()));
    const float scaledX = view->getFontScale() / width; // a scaled pixel
    const float scaledY = view->getFontScale() / height;
    const float realX = 1.0f / width; // a real pixel
    const float realY = 1.0f / height;
    Actor* player = getSinglePlayer().getPlayer();
    const float elevation = getElevation();

    // Label.
    if (labelOn && !labelText.empty()) {
        const ScreenPoint p = view->worldToScreen(vmath::Vector3{static_cast<float>(nodeX), static_cast<float>(nodeY), static_cast<float>(elevation)});
        const float x = p.x + 0.028f;
        const float w = std::min(view->getTextWidth(labelText, kBodyFont), 160.0f * scaledX);
        const float h = view->getTextHeight(labelText, kBodyFont, w);
        view->drawRect(x - 7.0f * scaledX, p.y - h / 2 - 4.0f * scaledY, x + w + 7.0f * scaledX,
                       p.y + h / 2 + 4.0f * scaledY, 0x40FFFFFFu, 0x80000000u);
        view->drawTextBox(x, p.y - h / 2, x + w, p.y + h / 2, labelText, kBodyFont, 0xFFFFFFFFu);
    }

    // Floating text.
    if (floatingTextTime > 0.0 && player) {
        view->drawLayer = 0;
        const ScreenPoint p = view->worldToScreen(vmath::Vector3{static_cast<float>(nodeX), static_cast<float>(nodeY), static_cast<float>(elevation + talkOffset)});
        floatingTextTime = std::max(0.0, floatingTextTime - frameSeconds);
        const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(floatingTextOpacity * 255.0)) & 0xFFu;
        uint32_t colour = withAlpha(alpha, type == ActorBot ? 0x00F200u : 0xDEDE00u);
        if (getRelationToSide(player->side) < 0.0) colour = withAlpha(alpha, 0xF20A00u);
        view->drawText(p.x + 2.0f * realX, p.y + 2.0f * realY, floatingText, kDisplayFont, true, true,
                       withAlpha(alpha, 0), 0);
        view->drawText(p.x, p.y, floatingText, kDisplayFont, true, true, colour, 0);
    }

    // Speech timing; a paused world holds the line on screen.
    if (!(world && world->paused)) {
        if (speechTimeLeft <= 0.0 && !speechLines.empty()) {
            const SpeechLine& first = speechLines.front();
            speechTimeLeft = first.duration;
            if (speechTimeLeft <= 0.0) {
                const double readingSpeed = getOptions().readingSpeed;
                speechTimeLeft = (static_cast<double>(first.text.size()) * 0.2) / (readingSpeed * (1.0 / 60.0));
                // Written so that an empty pause line with a reading speed of 0 (0 / 0) still
                // lasts the shortest time instead of holding the queue for ever.
                if (!(speechTimeLeft >= kShortestSpeech)) speechTimeLeft = kShortestSpeech;
                if (speechTimeLeft > kLongestSpeech) speechTimeLeft = kLongestSpeech;
            }
            speechDuration = speechTimeLeft;
        }
        if (speechTimeLeft > 0.0) {
            speechTimeLeft -= frameSeconds;
            if (speechTimeLeft <= 0.0 && !speechLines.empty()) speechLines.erase(speechLines.begin());
        }
    }

    // Speech bubble.
    if (!speechLines.empty() && !speechLines.front().text.empty()) {
        view->drawLayer = 1;
        const std::string text = speechLines.front().text;
        const ScreenPoint a = view->worldToScreen(vmath::Vector3{static_cast<float>(nodeX + 0.3), static_cast<float>(nodeY), static_cast<float>(elevation + talkOffset)});
        const float bx = a.x + 0.025f;
        const float by = a.y - 0.05f;
        const float w = std::min(view->getTextWidth(text, kDisplayFont), 280.0f * scaledX);
        const float h = view->getTextHeight(text, kDisplayFont, w);
        const float left = bx - 5.0f * scaledX;
        const float top = by - 2.0f * scaledY;
        const float right = bx + w + 5.0f * scaledX;
        const float bottom = by + h + 2.0f * scaledY;
        view->drawRect(left, top, right, bottom, 0, 0x50000000u);
        const bool mouseOver = view->isMouseOver(left, top, right, bottom);
        const float lower = std::min(by + h, a.y);
        const float upper = std::max(lower - 12.0f * realY, by);
        view->drawTriangle(a.x, a.y, left, lower, left, upper, 0, 0x50000000u);
        uint32_t colour = kOtherKindSpeechColour;
        if (type == ActorBot) {
            if (const Race* race = InfoHandler::getRace(raceId, true)) colour = race->textColour;
        }
        view->drawTextBox(bx, by, bx + w, by + h, text, kDisplayFont, colour);
        if (view->isRightButtonReleased() && mouseOver && speechDuration - speechTimeLeft > kSkipAfterSeconds)
            speechLines.erase(speechLines.begin());
    }

    // Name and health of a bot the player points at.
    if (overlayTime > 0.0 && type == ActorBot && player) {
        overlayTime -= frameSeconds;
        const std::string name = getDisplayName(true);
        if (getRelationToSide(player->side) < 0.0) {
            LoadedTexture* fill = nullptr;
            LoadedTexture* empty = nullptr;
            if (world) {
                fill = isPoisoned() ? world->healthBarPoisoned : world->healthBarFull;
                empty = world->healthBarEmpty;
            }
            view->drawMeter(0.5f, 50.0f * realY, empty, ActorGetHealthPercent(this), "", view->getFontScale(), fill);
            const float nameY = (50.0f - 30.0f) * realY;
            view->drawText(0.5f + 2.0f * realX, nameY + 2.0f * realY, name, kDisplayFont, true, true, 0xFF000000u,
                           0);
            view->drawText(0.5f, nameY, name, kDisplayFont, true, true, 0xFFFFFFFFu, 0);
        } else {
            const ScreenPoint p = view->worldToScreen(vmath::Vector3{static_cast<float>(nodeX), static_cast<float>(nodeY), static_cast<float>(elevation + talkOffset)});
            uint32_t colour = kOtherKindSpeechColour;
            if (const Race* race = InfoHandler::getRace(raceId, true)) colour = race->textColour;
            view->drawText(p.x + 2.0f * realX, p.y - 0.07f + 2.0f * realY, name, kDisplayFont, true, true,
                           0xFF000000u, 0);
            view->drawText(p.x, p.y - 0.07f, name, kDisplayFont, true, true, colour, 0);
        }
    }

    view->drawLayer = entryLayer;
}
