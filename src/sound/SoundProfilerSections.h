#pragma once
// The profiler sections of the sound code (ids of the profiler's section table).
#include <cstdint>

namespace soundsections {
constexpr int32_t kOpenFile = 61;             // audio_openfile
constexpr int32_t kOpenVorbisFromMemory = 62; // audio_openVorbisFromMemory
constexpr int32_t kWaitForDecoder = 66;       // audio_waitForDecoder
constexpr int32_t kSeekStart = 67;            // audio_seekStart
constexpr int32_t kRemove = 68;               // audio_remove
constexpr int32_t kUpdatePositional = 69;     // audio_updatePositional
constexpr int32_t kSoundUpdate = 247;         // soundUpdate
constexpr int32_t kSoundStart = 248;          // soundStart
constexpr int32_t kSoundUpdateVolume = 249;   // soundUpdateVolume
constexpr int32_t kSoundStop = 251;           // soundStop
constexpr int32_t kPlaySound = 253;           // playSound
constexpr int32_t kPlayPositionalSound = 254; // playPositionalSound
constexpr int32_t kStopVoice = 285;           // audioStopVoice
} // namespace soundsections
