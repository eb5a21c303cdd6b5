#pragma once
// The menu's carousel as a scene builds it: an 800 x 600 screen, a canvas "Canvas" carrying the
// carousel, a full-screen carousel area (scroll view over the strip, an event trigger bound to the
// carousel's drag begin and end), nine cards, the centre marker, the card counter, the catalogue
// with its preview player, title and progress group, and the play button with its coming-soon
// switch. The simulated clock runs 64 frames a second, so drag durations are exact in seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend/carousel/coming_soon_card.h"
#include "frontend/carousel/re_center_cards.h"
#include "frontend/carousel/scroll_my_new.h"
#include "frontend/class_localization.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/ratio_fitter.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

namespace carousel_testing {

using platform::GameObject;
using platform::RectTransform;
using platform::Vec2;

inline constexpr double frame_time = 1.0 / 64.0;
inline constexpr int screen_w = 800, screen_h = 600;

struct Layout {
    float card_ratio = 0.75f;  // width / height of the cards' fitters
    float position_offset = 1.0f;
    int start_button = 1;
    int cards = 9;
};

class CarouselTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("mr-carousel-" + std::to_string(::getpid()) + "-" +
                                                        info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "content" / "LanguageLocalization");
        std::ofstream(dir / "content" / "LanguageLocalization" / "EN.txt")
            << "Spring_Spring EN\nSummer_Summer EN\nAutumn_Autumn EN\nWinter_Winter EN\nFrance_France EN\n"
               "England_England EN\nGermany_Germany EN\nJapan_Japan EN\nPlay_Play EN\n";
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        reCenter_cards::_currentScene = 0;
        engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(frame_time));
        engine->resources() = platform::Resources({dir / "content"});
        engine->device().set_language(platform::Language::english);
        engine->system<platform::EventSystem>().set_screen_size(screen_w, screen_h);
    }

    void TearDown() override {
        engine.reset();
        reCenter_cards::_currentScene = 0;
        platform::settings::unset("prefs_file");
        std::filesystem::remove_all(dir);
    }

    // A new engine and scene, for tables of cases that each need their own.
    void fresh() {
        TearDown();
        cards.clear();
        clips.clear();
        SetUp();
    }

    GameObject& ui(const std::string& name, GameObject& parent) {
        return platform::create_ui_object(*engine, name, &parent);
    }

    // Builds the menu's carousel; it starts with the next frame.
    void build(const Layout& layout = {}) {
        platform::Engine::AwakeBatch batch(*engine);
        canvas = &platform::create_ui_object(*engine, "Canvas");
        canvas->add_component<platform::Canvas>();

        area = &ui("area", *canvas);
        auto& area_rt = *area->get_component<RectTransform>();
        area_rt.set_anchors({0, 0}, {1, 1});
        area_rt.set_size_delta({0, 0});
        area->add_component<platform::Image>();

        GameObject& strip_object = ui("panel", *area);
        strip = strip_object.get_component<RectTransform>();
        strip->set_size_delta({float(screen_w), float(screen_h)});
        auto& view = area->add_component<platform::ScrollRect>();
        view.set_content(strip);
        view.set_vertical(false);

        for (int i = 0; i < layout.cards; ++i) {
            GameObject& card = ui("card " + std::to_string(i), strip_object);
            auto& rt = *card.get_component<RectTransform>();
            // stretched over the strip's height, 20 units short at top and bottom
            rt.set_anchors({0.5f, 0}, {0.5f, 1});
            rt.set_size_delta({300, -40});
            card.transform().set_local_scale({0.5f, 0.5f, 1});
            auto& fitter = card.add_component<platform::AspectRatioFitter>();
            fitter.set_aspect_ratio(layout.card_ratio);
            cards.push_back(&card.add_component<platform::Image>());
            if (i == 4) card.set_active(false);  // the layout activates every card
        }

        GameObject& center_object = ui("center", *canvas);

        GameObject& counter = ui("counter", *canvas);
        counter_text = &counter.add_component<platform::Text>();
        counter_text->set_text("counter from the scene");

        catalogue_object = &ui("catalogue", *canvas);
        preview = &catalogue_object->add_component<platform::AudioSource>();
        preview->set_play_on_start(false);
        catalogue = &catalogue_object->add_component<reCenter_cards>();
        for (int i = 0; i < layout.cards; ++i) {
            std::vector<float> samples(8000 * 10, 0.1f * float(i + 1));  // ten seconds
            clips.push_back(
                platform::AudioClip::from_samples("song " + std::to_string(i), 1, 8000, std::move(samples))
                    .clip);
        }
        catalogue->_clips = clips;

        GameObject& title = ui("title", *canvas);
        title_text = &title.add_component<platform::Text>();
        title.add_component<ClassLocalization>();

        progress_group = &ui("progress", *canvas);
        GameObject& bar = ui("bar", *progress_group);
        progress_bar = &bar.add_component<platform::Image>();
        progress_bar->set_type(platform::Image::Type::filled);
        progress_bar->set_enabled(false);
        GameObject& percent = ui("percent", *progress_group);
        progress_text = &percent.add_component<platform::Text>();
        progress_text->set_enabled(false);
        percent.add_component<ClassLocalization>();  // on, as the scene has it

        catalogue->_sceneName = title_text;
        catalogue->_progressImage = progress_bar;
        catalogue->_progressText = progress_text;
        catalogue->_panelProgress = progress_group;

        // the texts and the bar only show things; the play button sits below the cards
        for (platform::Graphic* g :
             std::initializer_list<platform::Graphic*>{counter_text, title_text, progress_bar, progress_text})
            g->set_raycast_target(false);
        GameObject& play = ui("play", *canvas);
        play.get_component<RectTransform>()->set_anchored_position({0, -250});
        play_button = &play.add_component<platform::Image>();
        auto& coming_soon = canvas->add_component<ComingSoonCard>();
        coming_soon.playBtn = play_button;

        carousel = &canvas->add_component<scroll_myNew>();
        for (auto* card : cards) carousel->bttn.emplace_back(card);
        carousel->panel = strip;
        carousel->center = center_object.get_component<RectTransform>();
        carousel->_numScene = counter_text;
        carousel->_rCenter = catalogue;
        carousel->positionOffset = layout.position_offset;
        carousel->startButton = layout.start_button;
        carousel->time_swipe = 0.25f;
        carousel->bind_drag_area(area->add_component<platform::EventTrigger>());
    }

    // Press at the screen centre, move by (dx, dy) and let go `frames` frames after the drag began.
    // The drag begins with a first movement past the threshold, a fifth of the way.
    void drag(float dx, float dy, int frames) {
        auto& input = engine->system<platform::Input>();
        const float x = screen_w / 2.0f, y = screen_h / 2.0f;
        input.inject_pointer_down(x, y);
        engine->step();
        input.inject_pointer_move(x + dx / 5, y + dy / 5);
        engine->step();
        for (int i = 1; i < frames; ++i) engine->step();
        input.inject_pointer_move(x + dx, y + dy);
        input.inject_pointer_up(x + dx, y + dy);
        engine->step();
    }
    void quick_swipe(float dx) { drag(dx, 0, 2); }
    // Long enough for any glide to come to rest.
    void settle() { engine->run_frames(256); }

    float strip_x() const { return strip->anchored_position().x; }
    float card_world_x(int i) const { return cards[std::size_t(i)]->rect_transform().world_position().x; }
    float center_world_x() const { return carousel->center->world_position().x; }
    bool play_button_shown() const { return play_button->game_object().active_self(); }

    std::filesystem::path dir;
    std::unique_ptr<platform::Engine> engine;
    GameObject* canvas = nullptr;
    GameObject* area = nullptr;
    RectTransform* strip = nullptr;
    std::vector<platform::Image*> cards;
    platform::Text* counter_text = nullptr;
    GameObject* catalogue_object = nullptr;
    platform::AudioSource* preview = nullptr;
    reCenter_cards* catalogue = nullptr;
    std::vector<std::shared_ptr<const platform::AudioClip>> clips;
    platform::Text* title_text = nullptr;
    GameObject* progress_group = nullptr;
    platform::Image* progress_bar = nullptr;
    platform::Text* progress_text = nullptr;
    platform::Image* play_button = nullptr;
    scroll_myNew* carousel = nullptr;
};

}  // namespace carousel_testing
