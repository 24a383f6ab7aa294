// The map's ambient sound: the sound-scape grid (cells of 6 units, x-major), editor
// painting and its overlay, and the mix around the listener that plays each sound scape's
// day and night loops and random sounds at its share.
#include <algorithm>
#include <array>
#include <cmath>

#include "actor/Actor.h"
#include "content/SoundScape.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "sound/SoundEngine.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

constexpr double kCellSize = 6.0;
// The listener hears the cells and emitters within this many units.
constexpr double kHearingRange = 15.0;
// A sound scape at or below this share of the mix is stopped.
constexpr double kAudibleShare = 0.03;
constexpr double kRandomSoundOdds = 0.003;
constexpr float kPiF = 3.14159265f;
constexpr uint32_t kOutlineBlack = 0xFF000000u;
constexpr uint32_t kFillAlpha = 100u;

// Stops the day and night loops of a sound scape.
void stopPair(std::array<int32_t, 2>& pair) {
    for (int32_t& soundId : pair) {
        if (soundId < 0) continue;
        getSoundEngine().stopSound(soundId, false);
        soundId = -1;
    }
}

// Sets a playing loop's volume, or starts the loop and keeps its id.
void playLoop(int32_t& soundId, const std::string& name, float volume) {
    if (soundId >= 0)
        getSoundEngine().setVolume(soundId, volume);
    else
        soundId = getSoundEngine().playSound(name, true, volume, 1.0f);
}

} // namespace

bool World::getSoundscapeCell(double x, double y, int32_t& cellX, int32_t& cellY) const {
    const double side = 2.0 * soundscapeHalfCells;
    const double cx = std::trunc(x / kCellSize + soundscapeHalfCells);
    const double cy = std::trunc(y / kCellSize + soundscapeHalfCells);
    if (!(cx >= 0.0 && cx < side && cy >= 0.0 && cy < side)) return false; // NaN too
    cellX = static_cast<int32_t>(cx);
    cellY = static_cast<int32_t>(cy);
    return true;
}

void World::setSoundscapeAt(uint8_t id, double x, double y) {
    int32_t cx = 0, cy = 0;
    if (!getSoundscapeCell(x, y, cx, cy)) return;
    const size_t index = static_cast<size_t>(cx) * static_cast<size_t>(2 * soundscapeHalfCells) + cy;
    if (index < soundscapeGrid.size()) soundscapeGrid[index] = id;
}

void World::drawSoundscapeGrid() {
    if (!view) return;
    const int32_t side = 2 * soundscapeHalfCells;
    // The visible rectangle in cells relative to the map centre, clamped to the grid.
    const auto first = [&](float minimum) {
        return std::max(static_cast<double>(-soundscapeHalfCells), std::trunc(minimum / kCellSize - 1.0));
    };
    const auto end = [&](float maximum) {
        return std::min(static_cast<double>(soundscapeHalfCells), std::trunc(maximum / kCellSize + 1.0));
    };
    const double x0 = first(CameraBounds.minX), x1 = end(CameraBounds.maxX);
    const double y0 = first(CameraBounds.minY), y1 = end(CameraBounds.maxY);
    if (!(x0 < x1 && y0 < y1)) return;
    for (int32_t c = static_cast<int32_t>(x0); c < static_cast<int32_t>(x1); ++c) {
        for (int32_t r = static_cast<int32_t>(y0); r < static_cast<int32_t>(y1); ++r) {
            const int32_t cx = c + soundscapeHalfCells, cy = r + soundscapeHalfCells;
            if (cx < 0 || cx >= side || cy < 0 || cy >= side) continue;
            const uint8_t id = soundscapeGrid[static_cast<size_t>(cx) * static_cast<size_t>(side) + cy];
            const SoundScape* scape = InfoHandler::getSoundScape(id);
            if (!scape) continue;
            const ScreenPoint a = view->worldToScreen(vmath::Vector3{static_cast<float>(kCellSize * c), static_cast<float>(kCellSize * r), 0.0f});
            const ScreenPoint b = view->worldToScreen(vmath::Vector3{static_cast<float>(kCellSize * c + kCellSize), static_cast<float>(kCellSize * r + kCellSize), 0.0f});
            const uint32_t fill = (kFillAlpha << 24) | (uint32_t{scape->r} << 16) | (uint32_t{scape->g} << 8) |
                                  uint32_t{scape->b};
            view->drawRect(a.x, a.y, b.x, b.y, kOutlineBlack, fill);
        }
    }
}

float World::getDayFraction() const {
    if (floor && floor->isLightPreview()) return 0.25f;
    if (dayLength <= 0) return 0.0f; // no day length: the time of day stands still
    const double days = getClock() / dayLength;
    return static_cast<float>(days - std::trunc(days));
}

void World::updateSoundscapes(bool mute, double x, double y) {
    std::array<double, 256> weights{};
    double total = 0.0;
    const auto add = [&](int32_t id, double weight) {
        if (id < 0 || id > 255) return; // no sound scape has such an id
        weights[static_cast<size_t>(id)] += weight;
        total += weight;
    };

    // The grid cells around the listener, nearer cells weighing more.
    if (std::isfinite(x) && std::isfinite(y)) {
        const int32_t side = 2 * soundscapeHalfCells;
        const double reach = kHearingRange;
        const double c0 = std::max(-1.0 - soundscapeHalfCells, std::trunc((x - reach) / kCellSize - 1.0));
        const double c1 = std::min(1.0 + soundscapeHalfCells, std::trunc((x + reach) / kCellSize + 1.0));
        const double r0 = std::max(-1.0 - soundscapeHalfCells, std::trunc((y - reach) / kCellSize - 1.0));
        const double r1 = std::min(1.0 + soundscapeHalfCells, std::trunc((y + reach) / kCellSize + 1.0));
        for (int32_t c = static_cast<int32_t>(c0); c < static_cast<int32_t>(c1); ++c) {
            for (int32_t r = static_cast<int32_t>(r0); r < static_cast<int32_t>(r1); ++r) {
                const int32_t cx = c + soundscapeHalfCells, cy = r + soundscapeHalfCells;
                if (cx < 0 || cx >= side || cy < 0 || cy >= side) continue;
                int32_t id = soundscapeGrid[static_cast<size_t>(cx) * static_cast<size_t>(side) + cy];
                if (id == 0) id = defaultSoundscape;
                const double d = 0.5 * std::hypot(x - (c + 0.5) * kCellSize, y - (r + 0.5) * kCellSize);
                add(id, d > 1.0 ? 1.0 / d : 1.0);
            }
        }
    }

    // Actors that emit a sound scape; those gone or no longer emitting leave the list.
    for (size_t i = 0; i < soundEmitters.size();) {
        const Actor* actor = getActor(soundEmitters[i]);
        if (!actor || actor->getSoundscape() < 2) {
            soundEmitters.erase(soundEmitters.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const double d = 0.5 * std::hypot(x - actor->x, y - actor->y);
        const double strength = actor->soundscapeStrength;
        if (d <= kHearingRange) add(actor->getSoundscape(), d <= 1.0 ? strength : strength / d);
        ++i;
    }

    float dayFraction;
    if (dayCycle)
        dayFraction = getDayFraction();
    else
        dayFraction = fixedLightR + fixedLightG + fixedLightB > 350 ? 0.25f : 0.75f;

    SoundEngine& sound = getSoundEngine();
    for (int32_t id = 2; id < 256; ++id) { // 0 is "the default" and 1 is silence
        auto& pair = soundscapeSounds[static_cast<size_t>(id)];
        const double share = total > 0.0 ? weights[static_cast<size_t>(id)] / total : 0.0;
        const SoundScape* scape = InfoHandler::getSoundScape(static_cast<uint16_t>(id));
        if (mute || !(share > kAudibleShare) || !scape) {
            stopPair(pair);
            continue;
        }
        const float volume = static_cast<float>(share);
        for (size_t j = 0; j < scape->randomSounds.size(); ++j) {
            const double odds = j < scape->randomSoundWeights.size() ? scape->randomSoundWeights[j] : 0.0;
            if (randomDouble(0.0, 1.0) < odds * kRandomSoundOdds)
                sound.playSound(scape->randomSounds[j], false, volume, 1.0f);
        }
        if (scape->loopSound.empty()) continue;
        float day = 1.0f;
        if (!scape->loopSoundNight.empty()) {
            const float a = 2.0f * kPiF * dayFraction;
            day = std::clamp(0.75f * std::sin(a) + 0.5f, 0.0f, 1.0f);
            const float night = std::clamp(0.75f * std::sin(a + kPiF) + 0.5f, 0.0f, 1.0f);
            playLoop(pair[1], scape->loopSoundNight, night * volume);
        }
        playLoop(pair[0], scape->loopSound, day * volume);
    }
}
