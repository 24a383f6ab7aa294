/*
 * Plays one sound through a ring buffer that a decoder thread keeps filled, all calls on the main
 * thread. open seeks the Vorbis stream and asks the decoder for a slot, which carries the buffer
 * and the atomic flags both threads share. start, stop and setPaused drive the buffer; tick stops
 * inaudible buffers and ends one-shots that stay inaudible. setVolume and setFrequency turn levels
 * into integer buffer values, and updatePositional derives a level and a pan from two positions.
 * The voice never frees its slot itself: it sets releaseRequested and the decoder frees the slot
 * on a later pass.
 */
#include "sound/CAudio.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "sound/OggDecoderThread.h"
#include "sound/SoundProfilerSections.h"

CAudio::~CAudio() {
    // Only flags the slot: the decoder thread stops and releases the buffer on its next pass.
    // After detach, decoder_ is null and the slot is left alone.
    if (slot_ && decoder_) slot_->releaseRequested.store(true);
}

bool CAudio::open(OggVorbis_File* vorbisFile, const std::string& fileName, OggDecoderThread* decoder, bool loop,
    const WaveFormat& format, bool randomizePosition, float lengthSeconds) {
    ProfilerScope section(soundsections::kOpenFile);
    format_ = format;
    fileName_ = fileName;
    lengthSeconds_ = lengthSeconds;
    {
        ProfilerScope seek(soundsections::kSeekStart);
        if (vorbisFile) {
            // A random start needs a positive length: the seek time is drawn from 0 to
            // lengthSeconds.
            if (randomizePosition && lengthSeconds > 0.0f)
                ov_time_seek(vorbisFile, randomDouble(0.0, static_cast<double>(lengthSeconds)));
            else
                ov_pcm_seek_page(vorbisFile, 0);
        }
    }
    // decoder_ and loop_ are stored before the check, so a failed open still leaves slot_ null and
    // every other method returns early.
    decoder_ = decoder;
    loop_ = loop;
    if (!decoder_) return false;
    ProfilerScope wait(soundsections::kWaitForDecoder);
    // openStream takes the decoder mutex, so this can wait while the decoder handles a slot. It
    // yields null when no slot is free or no buffer can be made.
    slot_ = decoder_->openStream(vorbisFile, loop, fileName, format);
    return slot_ != nullptr;
}

bool CAudio::start() {
    if (!slot_ || !slot_->buffer) {
        getGameLog().writeText("Error: pSourceVoice NOT created\n");
        return false;
    }
    slot_->buffer->play(); // the ring always loops; the decoder finds a one-shot's end
    muted_ = false;
    paused_ = false;
    started_ = true;
    return true;
}

void CAudio::stop() {
    ProfilerScope section(soundsections::kSoundStop);
    if (!slot_ || !slot_->buffer) return;
    // Without a decoder only the buffer stops and the slot is kept. With one, the slot is
    // silenced, handed back and forgotten, so isFinished reports true from then on.
    slot_->buffer->stop();
    if (decoder_) {
        slot_->buffer->setVolume(platform::kAudioSilence);
        slot_->releaseRequested.store(true);
        slot_ = nullptr;
    }
}

void CAudio::setPaused(bool pause) {
    if (!slot_ || !slot_->buffer) return;
    // Repeated calls with the same value do nothing. Resuming plays only a voice that was started,
    // and it clears muted_ so the next tick judges audibility again.
    if (paused_) {
        if (!pause) {
            if (started_) slot_->buffer->play();
            paused_ = false;
            muted_ = false;
        }
    } else if (pause) {
        slot_->buffer->stop();
        paused_ = true;
    }
}

// A voice with no slot (failed open, stopped, detached) counts as finished.
bool CAudio::isFinished() const { return !slot_ || slot_->finished.load(); }

// True once the decoder has written at least one block into the ring.
bool CAudio::hasData() const { return slot_ && slot_->bytesWritten.load() > 0; }

void CAudio::tick(float dt) {
    if (!slot_) return;
    playedSeconds_ += dt;
    // Example: a 2 s one-shot that is muted is stopped once more than 2.4 s have been played.
    if (!loop_ && muted_ && playedSeconds_ > 1.2f * lengthSeconds_) {
        stop();
        return;
    }
    // A paused buffer is already stopped, so muting and unmuting touch the buffer only when not
    // paused.
    if (appliedVolume_ < kAudibilityThreshold && !muted_) {
        muted_ = true;
        if (!paused_ && slot_->buffer) slot_->buffer->stop();
    }
    if (muted_ && appliedVolume_ >= kAudibilityThreshold) {
        muted_ = false;
        if (!paused_ && slot_->buffer) slot_->buffer->play();
    }
}

void CAudio::setVolume(float level) {
    const float s = static_cast<float>(getOptions().soundVolume);
    // Example: sound volume 0.5 and level 1 give 0.5^4 = 0.0625.
    float b = s * s * s * s * level;
    if (!(b > 0.0f)) b = 0.0f; // negative levels and NaN are silence
    // appliedVolume_ starts at 123456, so the first call on a live slot is never skipped.
    if (!slot_ || !slot_->buffer || std::fabs(appliedVolume_ - b) < 1e-11f) return;
    // Levels below 0.01 are stretched so the threshold maps to 0 and 0.01 stays 0.01. Example:
    // 0.005 becomes about 0.0049997. Anything under the threshold turns negative, which the next
    // branch silences and tick treats as inaudible.
    if (b < 0.01f) b = (b - kAudibilityThreshold) * 0.01f / (0.01f - kAudibilityThreshold);
    appliedVolume_ = b;
    if (b < 1e-9f) {
        slot_->buffer->setVolume(platform::kAudioSilence);
    } else {
        // Example: b = 0.1 gives -1000 and b = 0.5 about -301. Values above 1 clamp to 0 and very
        // small ones to -10000.
        const double hundredths = std::clamp(1000.0 * std::log10(static_cast<double>(b)), -10000.0, 0.0);
        slot_->buffer->setVolume(static_cast<int32_t>(hundredths));
    }
}

void CAudio::setFrequency(float factor, int32_t lowest, int32_t highest) {
    // Changes under 0.01 are ignored. appliedFrequency_ starts at 123456, so the first call always
    // applies.
    if (!slot_ || !slot_->buffer || std::fabs(appliedFrequency_ - factor) < 0.01f) return;
    appliedFrequency_ = factor;
    // Example: factor 1.5 at 22050 samples per second gives 33075, which is then clamped to
    // [lowest, highest]. A NaN factor falls to lowest.
    double frequency = std::trunc(static_cast<double>(factor) * format_.samplesPerSecond);
    if (std::isnan(frequency)) frequency = lowest;
    frequency = std::clamp(frequency, static_cast<double>(lowest), static_cast<double>(highest));
    slot_->buffer->setFrequency(static_cast<int32_t>(frequency));
}

void CAudio::updatePositional(float base, float sx, float sy, float lx, float ly, float a1, float a2, float a3) {
    ProfilerScope section(soundsections::kUpdatePositional);
    if (!slot_ || !slot_->buffer) return;
    // Distance is scaled by 0.4 and floored at 1. Example: a source 10 units away gives t = 4.
    const float t = std::max(0.4f * std::hypot(sx - lx, sy - ly), 1.0f);
    // Example: base 1, a1 = 1, a2 = a3 = 0 and t = 4 give 1/16 - 0.002 = 0.0605. The result is
    // then capped at base and at 1.
    float v = base / (a1 * t * t + a2 * t + a3) - 0.0005f * a1 * t;
    v = std::min(v, base);
    v = std::min(v, 1.0f);
    setVolume(v);
    const float pan = computeSoundPan(sx, sy, lx, ly);
    // The pan goes out as thousandths, from -1000 to 1000, and only when it moves by more than
    // 0.01.
    if (std::fabs(appliedPan_ - pan) > 0.01f) {
        appliedPan_ = pan;
        slot_->buffer->setPan(static_cast<int32_t>(pan * 1000.0f));
    }
}

void CAudio::detach() {
    // The release flag is not set, because the decoder already freed the slot. With decoder_ null
    // the destructor skips it too.
    decoder_ = nullptr;
    slot_ = nullptr; // the decoder that held it is gone
}

float computeSoundPan(float sx, float sy, float lx, float ly) {
    // A source almost straight above or below the listener is centred.
    if (std::fabs(sx - lx) < 0.1f) return 0.0f;
    const float minY = CameraBounds.minY;
    const float maxY = CameraBounds.maxY;
    // A source above the visible top is moved along its line to the listener up to the top edge.
    // Example: listener (0, 10), source (20, -10), minY 0: e = 0.5, so the source becomes (10, 0).
    if (sy < minY && ly != sy) {
        const float e = (ly - minY) / (ly - sy);
        sx = lx - (lx - sx) * e;
        sy = ly - (ly - sy) * e;
    }
    // Below the bottom edge only x is moved, to where the line crosses maxY.
    if (sy > maxY && ly != sy) sx = lx - (ly - maxY) / (ly - sy) * (lx - sx);
    // Ten units of horizontal offset make a full pan. The earlier example gives 10 * 0.1 = 1.0.
    const float pan = (sx - lx) * 0.1f;
    if (std::isnan(pan)) return 0.0f;
    return std::clamp(pan, -1.0f, 1.0f);
}
