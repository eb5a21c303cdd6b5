#include "sdk/events/pause_controller.h"

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "sdk/events/ad.h"

namespace VoxEvents {

void PauseController::Init() {
    Ad::Interstitial::Impression.Add(&PauseApp);
    Ad::Interstitial::Closed.Add(&ResumeApp);
}

void PauseController::PauseApp() {
    // Only the first pause of an ad remembers the scale: a re-pause under the same ad (a scene
    // loaded meanwhile set the scale again) must not take the scene's scale for the game's.
    const bool first = !needToPause;
    needToPause = true;
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    if (first && engine->time().time_scale > 0) previousTimeScale = engine->time().time_scale;
    auto& audio = engine->system<platform::AudioSystem>();
    if (!audio.listener_paused()) previousAudioListenerPauseState = audio.listener_paused();
    engine->set_time_scale(0);
    audio.set_listener_paused(true);
}

void PauseController::ResumeApp() {
    needToPause = false;
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    engine->set_time_scale(previousTimeScale);
    engine->system<platform::AudioSystem>().set_listener_paused(previousAudioListenerPauseState);
}

platform::Routine PauseController::SetPauseIfNecessery() {
    while (needToPause) {
        const platform::Engine* engine = platform::Engine::current();
        // a newly loaded scene may have set the time scale again
        if (engine && engine->time().time_scale > 0) PauseApp();
        co_await platform::next_frame();
    }
}

void PauseController::ResetForTests() {
    while (Ad::Interstitial::Impression.Remove(&PauseApp)) {
    }
    while (Ad::Interstitial::Closed.Remove(&ResumeApp)) {
    }
    needToPause = false;
    previousAudioListenerPauseState = false;
    previousTimeScale = 1;
}

}  // namespace VoxEvents
