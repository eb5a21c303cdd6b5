#pragma once
// Mutes every audio player while an interstitial ad is on screen and unmutes what it muted when
// the ad closes; players that were muted before the ad are left alone. The object survives scene
// changes, and the first one stays: a menu built again brings a copy that removes itself. Keys G and
// H do the same by hand (mute, unmute).
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/first_wins.h"
#include "platform/core/tracked.h"

class pauseScript : public platform::ComponentOf<pauseScript>, public platform::FirstWins<pauseScript> {
public:
    std::vector<platform::Ref<platform::AudioSource>> listOfAudio;      // every player at the last mute
    std::vector<platform::Ref<platform::AudioSource>> listOfMuteAudio;  // the players the last mute muted
    bool onStart = false;  // kept with the component; nothing reads it
    bool state = false;    // the ad mute is on

    void awake() override;   // listens to the interstitial's Impression (mute) and Closed (unmute)
    void start() override;   // the object is kept across scene changes
    void update() override;  // keys G and H
    void on_destroy() override;

    void OnPause();
    void OffPause();
};
