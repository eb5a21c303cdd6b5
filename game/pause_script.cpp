/*
 * An ad's Impression event or key G leads to OnPause, which gathers the audio players, mutes the
 * audible ones and remembers exactly those. Closed or key H leads to OffPause, which unmutes the
 * remembered ones. Only the instance that wins the claim in awake subscribes and reads the keys.
 */
#include "game/pause_script.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"
#include "sdk/events/ad.h"

using VoxEvents::Ad;

void pauseScript::awake() {
    if (!claim_instance_or_destroy(*this)) return;
    Ad::Interstitial::Impression.Add(this, &pauseScript::OnPause);
    Ad::Interstitial::Closed.Add(this, &pauseScript::OffPause);
}

void pauseScript::on_destroy() {
    Ad::Interstitial::Impression.Remove(this, &pauseScript::OnPause);
    Ad::Interstitial::Closed.Remove(this, &pauseScript::OffPause);
}

void pauseScript::start() {
    if (instance() == this) engine().dont_destroy_on_load(game_object());
}

void pauseScript::update() {
    if (instance() != this) return;
    auto& input = engine().system<platform::Input>();
    if (input.key_down(platform::Key::g)) OnPause();
    if (input.key_down(platform::Key::h)) OffPause();
}

void pauseScript::OnPause() {
    // A second run while muted would empty listOfMuteAudio and then skip every player already
    // muted, leaving OffPause nothing to restore.
    if (state) return;
    state = true;
    listOfAudio.clear();
    listOfMuteAudio.clear();
    // Every player there is, on active and inactive objects alike, in the level scene and among the
    // objects kept across scenes.
    auto& e = engine();
    std::vector<platform::Scene*> scenes{&e.persistent_scene()};
    // The active scene can be null or the persistent scene itself, which must not be listed twice.
    if (auto* active = e.active_scene(); active && active != scenes.front()) scenes.push_back(active);
    for (auto* scene : scenes)
        for (auto* root : scene->root_objects())
            for (auto* source : root->get_components_in_children<platform::AudioSource>(true))
                listOfAudio.emplace_back(source);
    for (auto& source : listOfAudio) {
        if (source->mute()) continue;  // muted before the ad: stays muted afterwards
        source->set_mute(true);
        listOfMuteAudio.push_back(source);
    }
}

void pauseScript::OffPause() {
    state = false;
    // A player may have gone since the mute, so each reference is tested first.
    for (auto& source : listOfMuteAudio)
        if (source) source->set_mute(false);
}
