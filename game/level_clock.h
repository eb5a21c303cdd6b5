#pragma once
// The game clock of a level. It is the engine's time minus the time spent paused, as long as no song
// plays or the song plays on a device that follows the engine clock (the null device). While the song
// plays on a device with a clock of its own, the level's time is the song's position as it is heard
// (the device's played position minus its output latency), mapped onto the clock from the tap that
// started the song. The device's readings jitter and its clock drifts from the engine's, so the clock
// does not copy them: it runs on the engine clock and is steered towards the song a little every
// frame (an interpolating clock). It never runs backwards, and its correction per frame is at most a
// tenth of the frame's length. Until the first sample of the song reaches the speaker, it stands
// still, so the object never runs ahead of what the player hears.
//
// The player's audio offset shifts the level's time against the song: with an offset of `o` seconds
// the level's time reads `o` seconds behind the song while the song plays (on either kind of device),
// for players whose sound reaches them later than the device reports. A new offset is taken in
// gradually, at the same bounded rate.
#include <optional>

class LevelClock {
public:
    // What the level's song reads this frame.
    struct Song {
        bool playing = false;    // playing at normal speed (a slow-down is not followed)
        bool own_clock = false;  // the device has a clock of its own (else it follows the engine's)
        bool heard = false;      // the current playing stretch has reached the speaker
        double seconds = 0;      // clip seconds as heard now
    };

    static constexpr double max_correction =
        0.1;  // of a frame's length: the largest step off the engine clock
    static constexpr double settle_seconds = 0.25;  // how fast the clock takes in the song's position

    // The clock reads `now` (engine seconds) with nothing paused, no correction and no song anchored.
    void reset(double now);
    // At the tap that plays the song from `song_seconds` (clip seconds): from here the level's time is
    // the clock's time now plus the song heard since.
    void song_started(double song_seconds);
    // Once per frame with the engine's time in seconds. Paused, the clock stands still.
    void update(double now, bool paused, const Song& song);

    double time() const { return now_ - paused_ + correction_; }     // seconds of the level
    double paused_seconds() const { return paused_ - correction_; }  // engine time minus level time

    // Seconds the level's time reads behind the song while it plays; default 0.
    void set_offset_seconds(double seconds);
    double offset_seconds() const { return offset_; }

private:
    struct Anchor {
        double clock = 0;  // level seconds when the song started
        double song = 0;   // clip seconds it started from
        bool heard = false;
    };

    double now_ = 0;         // engine seconds at the last update
    double paused_ = 0;      // engine seconds spent paused
    double correction_ = 0;  // level seconds added by the lock and the offset
    double offset_ = 0;
    std::optional<Anchor> anchor_;
};
