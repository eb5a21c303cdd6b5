/*
 * Moves an audio player's volume from one level to another, one Step() per frame, with timer as
 * the only progress kept. Without a player the timing still runs and the fader still ends.
 */
#include "frontend/audio_fader.h"

#include <glm/common.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

AudioFader::AudioFader(const AudioFader& other)
    : ComponentOf(other),
      DestroyOnEnd(other.DestroyOnEnd),
      StopOnEnd(other.StopOnEnd),
      From(other.From),
      To(other.To),
      FadeTime(other.FadeTime) {}

void AudioFader::start() {
    s = game_object().get_component<platform::AudioSource>();
    if (auto* p = s.get()) p->set_volume(From);
    set_enabled(true);
}

void AudioFader::update() {
    const auto& time = engine().time();
    Step(time.delta_time != 0.0f ? time.delta_time : time.fixed_delta_time);
}

void AudioFader::Step(float delta) {
    auto* p = s.get();
    // The end comes one step after the timer passes FadeTime: with 1.5 and steps of 0.5, the fifth
    // call sees 2.0 and ends the fade.
    if (timer > FadeTime) {
        if (p) {
            p->set_volume(To);
            if (StopOnEnd) p->stop();
        }
        if (DestroyOnEnd)
            engine().destroy(*this);
        else
            set_enabled(false);
    } else {
        // A FadeTime of 0 would divide by zero; the 1.0 gives To at once.
        if (p) p->set_volume(glm::mix(From, To, FadeTime > 0.0f ? timer / FadeTime : 1.0f));
        timer += delta;
    }
}
