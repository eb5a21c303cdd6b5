#pragma once
// Fades the volume of the audio player on the same object from `From` to `To` over `FadeTime`
// seconds, once. Frames advance it by the frame time, or by the fixed physics step while game time
// stands still (time scale 0), so a fade still completes during a pause. At the end the volume is
// `To`; the player is stopped if `StopOnEnd`; the fader then removes itself (`DestroyOnEnd`) or is
// disabled. Enabled again, it goes on from where its timer stopped, so it ends at once.
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"

class AudioFader : public platform::ComponentOf<AudioFader> {
public:
    bool DestroyOnEnd = true;  // remove the fader when the fade ends; else disable it
    bool StopOnEnd = false;    // stop the player when the fade ends
    float From = 0.0f;         // volume at the start, 0 to 1
    float To = 0.0f;           // volume at the end, 0 to 1
    float FadeTime = 1.5f;     // seconds

    AudioFader() = default;
    AudioFader(const AudioFader& other);  // the settings; the player and the timer start afresh

    void start() override;
    void update() override;
    // One step of `delta` seconds.
    void Step(float delta);

    platform::AudioSource* player() const { return s.get(); }
    float elapsed() const { return timer; }  // seconds

private:
    platform::Ref<platform::AudioSource> s;  // the player on the same object, found at start
    float timer = 0.0f;                      // seconds elapsed
};
