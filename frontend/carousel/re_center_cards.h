#pragma once
// The level catalogue behind the card carousel: the name and best-result keys of every level in card
// order, the preview song of the chosen card and its progress display, and the start of the chosen
// level. The card index is also the index of the level controller in core_panel::_cLevel. A card past
// the catalogue (index 8 and up) is the card for levels still to come.
//
// The in-game panel builds on nothing here; it calls "ChangeLevel" and "_setStateCir" by name.
//
// Previews are decoded ahead on the audio system's decoder: the chosen card's and its two neighbours',
// so a swipe finds the next one ready; the others are let go. When the chosen card's preview is not
// decoded yet the previous one stops and the new one starts in the first frame its samples are ready,
// so a card change never waits for a decode. (A synchronous decoder, as on the simulated clock,
// starts it at once.)
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip_decoder.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"

namespace platform {
class AudioClip;
class AudioSource;
class GameObject;
class Image;
class Text;
}  // namespace platform

class reCenter_cards : public platform::ComponentOf<reCenter_cards> {
public:
    std::vector<std::shared_ptr<const platform::AudioClip>> _clips;  // scene: preview per card, last included
    static inline int _currentScene = 0;  // the chosen card, for the whole process (the sharing reads it)
    platform::Ref<platform::Text> _sceneName;  // scene: the title; carries a ClassLocalization
    std::vector<std::string> _name{"Spring", "Summer",  "Autumn",  "Winter",
                                   "France", "England", "Germany", "Japan"};  // localization keys
    platform::Ref<platform::Image> _progressImage;  // scene: filled bar of the best percent
    platform::Ref<platform::Text>
        _progressText;  // scene: "57%" or the localized "Play"; has a ClassLocalization
    std::vector<std::string> _keysProgress{"best_spring", "best_summer",  "best_autumn",  "best_winter",
                                           "best_france", "best_england", "best_germany", "best_japan"};
    platform::Ref<platform::AudioSource>
        audioS;  // the preview player: the one on this object, taken at start
    platform::Ref<platform::GameObject> _panelProgress;  // scene: bar and text; hidden on the last card

    void awake() override;   // registers "ChangeLevel" and "_setStateCir"
    void start() override;   // takes the preview player, then _setStateCir() and ChangeLevel()
    void update() override;  // starts a preview that was still decoding once it is ready

    // Refreshes the chosen card's progress display from the preference store.
    void ChangeLevel();
    // Switches the preview song (from its beginning, as soon as it is decoded) and the title to the
    // chosen card.
    void _setStateCir();
    // The play button: starts the chosen level through the in-game panel.
    void _loadLevel();

    void remap_references(const platform::ObjectRemap& remap) override;

private:
    struct prefetched_preview {
        int card;
        platform::ClipPrefetch samples;
    };
    void prefetch_around(int card);  // the card's preview and its neighbours'; lets go of the rest
    void start_preview(int card);

    std::vector<prefetched_preview> prefetched_;  // the chosen card's first
    int waiting_card_ = -1;                       // the card whose preview starts once decoded; -1: none
};
