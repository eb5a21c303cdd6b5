#pragma once
// The process-wide audio settings: sound and music on or off and their volumes, kept in the
// preference store under "sound", "music" (integers 1 / 0; any value > 0 reads as on), "sound_vol"
// and "music_vol" (floats 0 to 1). Each setter writes its key at once and raises its event.
//
// Nothing here applies the volumes to a player: components that want them read them or listen to
// the events. The level panel's music volume and vibration switch are the panel's own.
//
// Static, main thread only; callbacks run synchronously inside the setter that raises them.
#include "sdk/foundation/callback_list.h"

using ChangeSettingsEvent = CallbackList<>;

class UserSettings {
    // Every event starts with one callback that does nothing, so raising it never finds it empty.
    static ChangeSettingsEvent EmptyCallback() {
        ChangeSettingsEvent list;
        list.Add([] {});
        return list;
    }

public:
    static inline const char* const SoundKey = "sound";
    static inline const char* const MusicKey = "music";
    static inline const char* const SoundVolumeKey = "sound_vol";
    static inline const char* const MusicVolumeKey = "music_vol";

    static inline ChangeSettingsEvent SoundChanged = EmptyCallback();
    static inline ChangeSettingsEvent MusicChanged = EmptyCallback();
    static inline ChangeSettingsEvent SoundVolumeChanged = EmptyCallback();
    static inline ChangeSettingsEvent MusicVolumeChanged = EmptyCallback();

    static bool SoundEnabled() { return soundEnabled; }
    static bool MusicEnabled() { return musicEnabled; }
    static float SoundVolume() { return soundVolume; }  // 0 to 1
    static float MusicVolume() { return musicVolume; }  // 0 to 1

    // Loads all four; absent keys read as on, on, 0.5, 0.5.
    static void ReadPrefs();

    // The switches raise their event before writing the store; the volumes write first and raise
    // afterwards, so a volume listener finds the new value stored already.
    static void SetSoundEnabled(bool value);
    static void SetMusicEnabled(bool value);
    static void SetSoundVolume(float value);
    static void SetMusicVolume(float value);

    // Back to the state before the first ReadPrefs() (false, false, 0, 0) with the events holding
    // only their empty callback. For tests.
    static void ResetForTests();

private:
    // Valid after the first ReadPrefs(); until then false, false, 0, 0.
    static inline bool soundEnabled = false;
    static inline bool musicEnabled = false;
    static inline float soundVolume = 0.0f;
    static inline float musicVolume = 0.0f;
};
