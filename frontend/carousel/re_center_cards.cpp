#include "frontend/carousel/re_center_cards.h"

#include <algorithm>
#include <string>

#include "frontend/class_localization.h"
#include "game/core_panel.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

ClassLocalization* localization_of(const platform::Ref<platform::Text>& text) {
    return text ? text->game_object().get_component<ClassLocalization>() : nullptr;
}

// The text shows `key` of the localization tables, in the player's language.
void show_key(const platform::Ref<platform::Text>& text, const std::string& key) {
    if (auto* loc = localization_of(text)) {
        loc->set_enabled(true);
        loc->KEY = key;
        loc->HandlerLanguage();
    }
}

// The text shows `plain` as it is: its localization is off, so that it cannot start later and
// write a key's text over it.
void show_plain(const platform::Ref<platform::Text>& text, const std::string& plain) {
    if (!text) return;
    if (auto* loc = localization_of(text)) loc->set_enabled(false);
    text->set_text(plain);
}

}  // namespace

void reCenter_cards::awake() {
    register_method("ChangeLevel", &reCenter_cards::ChangeLevel);
    register_method("_setStateCir", &reCenter_cards::_setStateCir);
}

void reCenter_cards::start() {
    audioS = game_object().get_component<platform::AudioSource>();
    _setStateCir();
    ChangeLevel();
}

void reCenter_cards::ChangeLevel() {
    const int c = _currentScene;
    if (c < 0 || c >= static_cast<int>(_keysProgress.size())) {
        // the card for levels to come has no best result
        if (_panelProgress) _panelProgress->set_active(false);
        show_plain(_sceneName, "The unknown");
        return;
    }
    if (_panelProgress) _panelProgress->set_active(true);
    const int best = engine().prefs().get_int(_keysProgress[static_cast<std::size_t>(c)], 0);
    if (_progressImage) {
        _progressImage->set_fill_amount(static_cast<float>(best) / 100.0f);
        _progressImage->set_enabled(true);
    }
    if (!_progressText) return;
    _progressText->set_enabled(true);
    if (best == 0)
        show_key(_progressText, "Play");
    else
        show_plain(_progressText, std::to_string(best) + "%");
}

void reCenter_cards::_setStateCir() {
    const int c = _currentScene;
    waiting_card_ = -1;
    if (audioS) {
        if (c >= 0 && c < static_cast<int>(_clips.size()) && _clips[static_cast<std::size_t>(c)]) {
            prefetch_around(c);
            if (prefetched_.front().samples.ready()) {
                start_preview(c);
            } else {
                // better a moment of silence than the previous card's song, or a stalled frame
                audioS->stop();
                waiting_card_ = c;
            }
        } else {
            // a scene without a clip for this card: better silence than the previous card's song
            platform::Log::instance().error("reCenter_cards: no preview clip for card " + std::to_string(c));
            audioS->stop();
        }
    }
    // (its localization is off while the card for levels to come was chosen)
    if (c >= 0 && c < static_cast<int>(_name.size()))
        show_key(_sceneName, _name[static_cast<std::size_t>(c)]);
}

void reCenter_cards::update() {
    if (waiting_card_ < 0 || prefetched_.empty() || prefetched_.front().card != waiting_card_) return;
    if (!prefetched_.front().samples.ready()) return;
    const int card = waiting_card_;
    waiting_card_ = -1;
    if (audioS) start_preview(card);
}

void reCenter_cards::prefetch_around(int card) {
    auto& decoder = engine().system<platform::AudioSystem>().decoder();
    std::vector<prefetched_preview> kept;
    for (const int c : {card, card + 1, card - 1}) {
        if (c < 0 || c >= static_cast<int>(_clips.size()) || !_clips[static_cast<std::size_t>(c)]) continue;
        auto held = std::find_if(prefetched_.begin(), prefetched_.end(),
                                 [c](const prefetched_preview& p) { return p.card == c; });
        if (held != prefetched_.end())
            kept.push_back(std::move(*held));
        else
            kept.push_back({c, _clips[static_cast<std::size_t>(c)]->prefetch(decoder)});
    }
    prefetched_ = std::move(kept);  // the cards further away are let go here
}

void reCenter_cards::start_preview(int card) {
    audioS->set_clip(_clips[static_cast<std::size_t>(card)]);
    if (audioS->is_playing()) audioS->set_time_samples(0);
    audioS->play();
}

void reCenter_cards::_loadLevel() {
    if (!core_panel::Instance) {
        platform::Log::instance().error("reCenter_cards: no in-game panel to start level " +
                                        std::to_string(_currentScene));
        return;
    }
    core_panel::Instance->_whatLevel(_currentScene);
}

void reCenter_cards::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(_sceneName);
    remap.remap(_progressImage);
    remap.remap(_progressText);
    remap.remap(audioS);
    remap.remap(_panelProgress);
}
