#pragma once
// The music controller decides which music plays. The map's track plays now and then:
// after a random pause, once through, then after another pause again. Fighting switches to
// "music_combat" until a second after the fight; a script can play any track in place of
// the map's music and can fade all music out, after which it stays silent until a new map
// music, combat or script track is set. Tracks are ordinary sound definitions played
// through the sound engine at the music volume squared times the fade level.
//
// Main thread only. A static object for the whole run (getMusicController).
#include <cstdint>
#include <string>

class MusicController {
public:
    MusicController();

    // The map's music after a map is loaded: its first play waits for a drawn pause.
    void setMapMusic(const std::string& name);
    void startCombatMusic();
    void stopCombatMusic();
    // A script's track in place of the map's music.
    void playTrack(const std::string& name, bool loop);
    // A script's fade of all music to silence.
    void fadeOut();
    // Every rendered frame; `mayStart` is false while a conversation runs.
    void update(bool mayStart, double dt);

    int32_t overrideTrackId() const { return overrideTrackId_; }
    int32_t mapTrackId() const { return mapTrackId_; }
    bool combatMusicActive() const { return combatMusicActive_; }
    const std::string& mapMusicName() const { return mapMusicName_; }
    double pauseRemaining() const { return pauseRemaining_; }
    bool fadingOut() const { return fadingOut_; }
    double fadeLevel() const { return fadeLevel_; }
    bool combatMayInterrupt() const { return combatMayInterrupt_; }

private:
    // The music volume squared.
    static float musicLevel();
    void drawPause(const std::string& name);

    int32_t overrideTrackId_ = -1;
    int32_t mapTrackId_ = -1;
    bool combatMusicActive_ = false;
    std::string mapMusicName_;
    double pauseRemaining_ = 30.0;
    bool fadingOut_ = false;
    double fadeLevel_ = 1.0;
    bool combatMayInterrupt_ = false;
};

MusicController& getMusicController();
