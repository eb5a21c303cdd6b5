/*
 * Keeps the audio settings in static fields, which ReadPrefs() fills and the setters change
 * together with the store. ReadPrefs() raises no event, so components that registered before it
 * must read the values themselves.
 */
#include "frontend/user_settings.h"

#include "frontend/player_prefs_helper.h"

void UserSettings::ReadPrefs() {
    soundEnabled = PlayerPrefsHelper::GetInt(SoundKey, 1) > 0;
    musicEnabled = PlayerPrefsHelper::GetInt(MusicKey, 1) > 0;
    soundVolume = PlayerPrefsHelper::GetFloat(SoundVolumeKey, 0.5f);
    musicVolume = PlayerPrefsHelper::GetFloat(MusicVolumeKey, 0.5f);
}

void UserSettings::SetSoundEnabled(bool value) {
    soundEnabled = value;
    // The field is already set, so a listener that calls SoundEnabled() gets the new value.
    SoundChanged.Invoke();
    PlayerPrefsHelper::SetInt(SoundKey, value ? 1 : 0);
}

void UserSettings::SetMusicEnabled(bool value) {
    musicEnabled = value;
    MusicChanged.Invoke();
    PlayerPrefsHelper::SetInt(MusicKey, value ? 1 : 0);
}

void UserSettings::SetSoundVolume(float value) {
    soundVolume = value;
    PlayerPrefsHelper::SetFloat(SoundVolumeKey, value);
    SoundVolumeChanged.Invoke();
}

void UserSettings::SetMusicVolume(float value) {
    musicVolume = value;
    PlayerPrefsHelper::SetFloat(MusicVolumeKey, value);
    MusicVolumeChanged.Invoke();
}

void UserSettings::ResetForTests() {
    soundEnabled = musicEnabled = false;
    soundVolume = musicVolume = 0.0f;
    // Replacing the lists drops every registered listener. The preference store is not touched, so
    // ReadPrefs() would bring stored values back.
    SoundChanged = EmptyCallback();
    MusicChanged = EmptyCallback();
    SoundVolumeChanged = EmptyCallback();
    MusicVolumeChanged = EmptyCallback();
}
