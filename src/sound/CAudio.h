#pragma once
// The voice of one playing sound: it binds the sound to a decoder slot, whose ring buffer
// the decoder keeps filled, and is the only code that plays, stops, pauses and sets the
// volume, frequency and pan of that buffer while the sound plays. Levels go through the
// player's sound volume to the fourth power and become hundredths of a decibel; sounds
// bound to an actor turn distance into attenuation and the side of the screen into pan.
// An inaudible voice stops its buffer (no mixing, no decoding) and a one-shot that stayed
// inaudible past 1.2 times its length ends. Every setter skips unchanged values.
//
// Main thread only. The buffer calls take no lock; the voice gives its slot back only by
// setting the slot's release flag, which the decoder acts on.
#include <cstdint>
#include <string>

#include "sound/SoundSample.h"

class OggDecoderThread;
struct DecoderSlot;

// The level below which a voice counts as inaudible.
constexpr float kAudibilityThreshold = 7e-7f;

class CAudio {
public:
    CAudio() = default;
    virtual ~CAudio();
    CAudio(const CAudio&) = delete;
    CAudio& operator=(const CAudio&) = delete;

    // Positions the decoder state (a random time with `randomizePosition`, else the first
    // sample) and asks the decoder for a slot; false without one.
    bool open(OggVorbis_File* vorbisFile, const std::string& fileName, OggDecoderThread* decoder, bool loop,
        const WaveFormat& format, bool randomizePosition, float lengthSeconds);
    bool start();
    void stop();
    void setPaused(bool pause);
    bool isFinished() const;
    bool hasData() const;
    void tick(float dt);
    void setVolume(float level);
    void setFrequency(float factor, int32_t lowest, int32_t highest);
    void updatePositional(float base, float sx, float sy, float lx, float ly, float a1, float a2, float a3);
    // At engine shutdown, after the decoder freed every slot: the voice forgets the decoder
    // and its slot, so neither stop nor destruction touches them again.
    void detach();

    float appliedVolume() const { return appliedVolume_; }
    float appliedFrequency() const { return appliedFrequency_; }
    float appliedPan() const { return appliedPan_; }
    bool muted() const { return muted_; }
    bool paused() const { return paused_; }
    bool started() const { return started_; }
    float playedSeconds() const { return playedSeconds_; }
    DecoderSlot* slot() const { return slot_; }

private:
    OggDecoderThread* decoder_ = nullptr;
    DecoderSlot* slot_ = nullptr;
    WaveFormat format_;
    float appliedVolume_ = 123456.0f;
    float appliedFrequency_ = 123456.0f;
    float appliedPan_ = 123456.0f;
    bool paused_ = false;
    bool loop_ = false;
    bool started_ = false;
    std::string fileName_;
    bool muted_ = false;
    float playedSeconds_ = 0.0f;
    float lengthSeconds_ = 0.0f;
};

// Pan in [-1, 1] of a source seen from the listener; a source above or below the camera's
// visible rectangle is panned by where the line to it leaves the screen.
float computeSoundPan(float sx, float sy, float lx, float ly);
