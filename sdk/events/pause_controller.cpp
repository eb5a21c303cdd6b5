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
    needToPause = true;
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    // a second pause sees 0 here and keeps the scale from before the first
    if (engine->time().time_scale > 0) previousTimeScale = engine->time().time_scale;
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
