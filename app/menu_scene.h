#pragma once
// The level scene "menu", built from code: the menu with the card carousel, the in-game panel and
// its panels (pause, settings, end of run, alerts), the tap area, one level controller per card with
// its own templates (tile, checkpoint marker, effects) and tile parent, the shared player object
// "_user", the camera with its sky, and a few scenery pieces.
//
// Widgets are laid out in screen pixels of the device's screen (portrait 1080 x 1920 when the device
// has none set yet). Level controllers stay inactive until a card is chosen.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/tracked.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

class core_level;
class core_panel;

namespace app {

// The shipped levels in card order; card 8 is the card for levels to come.
inline constexpr std::array<const char*, 8> level_names{"Spring", "Summer",  "Autumn",  "Winter",
                                                        "France", "England", "Germany", "Japan"};
inline constexpr int card_count = 9;
inline constexpr int default_screen_width = 1080, default_screen_height = 1920;

// The card index of a shipped level name, or -1.
int catalogue_index(std::string_view level);

// The preference key of a level's best percent: "best_" + the name in lower case ("best_spring").
std::string best_key(std::string_view level);

// Decodes the audio resource `path` ("audio/Spring"): the first of .ogg, .flac, .wav found in the
// content folders. None (with an error in the engine log naming the file) when no file is there or
// it cannot be decoded.
std::shared_ptr<const platform::AudioClip> load_clip(const platform::Resources& resources,
                                                     std::string_view path);

// Puts a level controller on the files of `level`: its note track and ground map names, its song
// (audio/<level>) and its best-result key. Used by the scene for every card and by the runner for a
// level that is not in the catalogue.
void point_level_at(core_level& controller, std::string_view level, const platform::Resources& resources);
// The first card's controller put on `level`, a level of a content folder that is not in the
// catalogue, its object named after the level (analytics and the end panel name it); null when the
// scene has no panel or no first controller.
core_level* point_first_level_at(std::string_view level, const platform::Resources& resources);

// Where the menu's rows sit on a screen, as fractions of its height (the cards' height, the
// card number's, the progress bar's, the play button's and the corner buttons' centres); portrait
// and landscape differ.
struct menu_rows {
    float card, number, progress, play, corner;
};
menu_rows menu_rows_for(platform::Vec2 screen);

// The size of a carousel card on a screen of `screen` pixels: upright (2 : 3 at most, and a little
// narrower than the screen's own shape, so the carousel shows one card at a time).
platform::Vec2 card_size(platform::Vec2 screen);

// On the scene's canvas: when the screen changes size (the window turned from portrait to
// landscape), the cards take their size for the new screen and the carousel spaces them again.
class menu_screen_fit : public platform::ComponentOf<menu_screen_fit> {
public:
    // the rows that move with the screen's shape (scene references)
    platform::Ref<platform::RectTransform> number, progress, play, coming_soon;
    std::vector<platform::Ref<platform::RectTransform>> corners;  // buttons in the top corners

    void start() override;
    void remap_references(const platform::ObjectRemap& remap) override;
    void update() override;

private:
    platform::Vec2 laid_out_{0, 0};
};

// Moves the carousel of the scene's canvas card by card to card `card` (from the first), as a
// player's swipes do, calling `step` after each move to run a frame (the catalogue follows each
// choice a frame later). False when the scene has no carousel.
bool move_carousel_to(platform::Engine& engine, int card, const std::function<void()>& step);

// A text widget `s` of `size` pixels centred on a point of `parent` given in fractions; it never
// takes the pointer from what lies under it.
platform::Text& label(platform::Engine& e, const std::string& name, platform::GameObject& parent,
                      platform::Vec2 where, platform::Vec2 size, const std::string& s, int font_size);

// Runs at the start of every build of the menu scene, before any of its objects is made: the window
// takes its sound output here, opened meanwhile on a thread of its own, so the scene's sources play
// on it. Empty unless a window set it.
inline std::function<void()> before_menu_build;

// Builds the scene's objects into the engine's active scene.
void build_menu_scene(platform::Engine& engine);

// Registers the scene "menu"; returns its build index.
int register_menu_scene(platform::Engine& engine);

// Opens "menu" unless it is the active scene already (registered first when it is not).
void open_menu_scene(platform::Engine& engine);

}  // namespace app
