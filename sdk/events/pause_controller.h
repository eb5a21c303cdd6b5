#pragma once
// Freezes the game while an interstitial covers it: on the interstitial's impression the time
// scale goes to 0 and the audio listener is paused; on its close both go back to what they were.
// A scene loaded while the ad is up may set the time scale again, so the VoxEvents component starts
// SetPauseIfNecessery() on every scene load, which re-applies the pause until the ad closes.
//
// Standing time still also makes the VoxEvents component raise its pause and resume events, so the
// native service hears pauseScene and resumeScene around the interstitial.
//
// Acts on the current engine (platform::Engine::current()); without one it only keeps its flags.
// All state is process-wide and survives scene changes. Main thread only.
#include "platform/core/routine.h"

namespace VoxEvents {

class PauseController {
public:
    static inline bool needToPause = false;  // true from an interstitial's impression to its close
    static inline bool previousAudioListenerPauseState = false;  // restored on resume; false
    static inline float previousTimeScale = 1;                   // restored on resume; 1

    // Pauses on Ad::Interstitial::Impression and resumes on Ad::Interstitial::Closed. The
    // VoxEvents component calls it once, at its start, when its AutoPause setting is on.
    static void Init();
    // Time scale to 0 (a scale above 0 is remembered first, unless an ad's pause is already on)
    // and the audio listener paused.
    static void PauseApp();
    // Back to the remembered time scale and audio listener state.
    static void ResumeApp();
    // A routine for a component to run (start_routine): while needToPause holds, each frame, a time
    // scale above 0 is paused again; it ends on the first frame needToPause is false.
    static platform::Routine SetPauseIfNecessery();

    // --- for tests: flags at their defaults, and the Init subscriptions taken back.
    static void ResetForTests();
};

}  // namespace VoxEvents
