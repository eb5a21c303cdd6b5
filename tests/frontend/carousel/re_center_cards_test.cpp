#include "frontend/carousel/re_center_cards.h"

#include <gtest/gtest.h>

#include <thread>

#include "carousel_fixture.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_test_util.h"

namespace carousel_testing {
namespace {

TEST(reCenter_cards, CatalogueInCardOrder) {
    const reCenter_cards catalogue;
    EXPECT_EQ(catalogue._name, (std::vector<std::string>{"Spring", "Summer", "Autumn", "Winter", "France",
                                                         "England", "Germany", "Japan"}));
    EXPECT_EQ(catalogue._keysProgress,
              (std::vector<std::string>{"best_spring", "best_summer", "best_autumn", "best_winter",
                                        "best_france", "best_england", "best_germany", "best_japan"}));
}

TEST_F(CarouselTest, ChangeLevelShowsTheStoredBestResult) {
    build();
    engine->step();
    auto& prefs = engine->prefs();
    prefs.set_int("best_summer", 57);
    prefs.set_int("best_autumn", 0);
    prefs.set_int("best_japan", 100);
    struct Case {
        int card;
        float fill;
        const char* text;
        bool localized;  // the text's ClassLocalization is on: a percent is no localized text
    };
    const Case cases[] = {
        {1, 0.57f, "57%", false},
        {2, 0.0f, "Play EN", true},  // stored 0
        {3, 0.0f, "Play EN", true},  // nothing stored
        {7, 1.0f, "100%", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        // the panel calls it by name at the end of a run
        progress_group->set_active(false);
        reCenter_cards::_currentScene = c.card;
        ASSERT_TRUE(catalogue->call_method("ChangeLevel"));
        EXPECT_TRUE(progress_group->active_self());
        EXPECT_FLOAT_EQ(progress_bar->fill_amount(), c.fill);
        EXPECT_EQ(progress_text->text(), c.text);
        EXPECT_TRUE(progress_bar->enabled());
        EXPECT_TRUE(progress_text->enabled());
        EXPECT_EQ(progress_text->game_object().get_component<ClassLocalization>()->enabled(), c.localized);
    }
}

TEST_F(CarouselTest, TheCardForLevelsToComeHidesItsProgressAndIsTheUnknown) {
    build();
    engine->step();
    reCenter_cards::_currentScene = 8;
    ASSERT_TRUE(catalogue->call_method("_setStateCir"));
    EXPECT_EQ(title_text->text(), "Spring EN");  // the title is left to ChangeLevel
    EXPECT_EQ(preview->clip(), clips[8]);        // the last card has its preview too
    catalogue->ChangeLevel();
    EXPECT_FALSE(progress_group->active_self());
    EXPECT_EQ(title_text->text(), "The unknown");
}

TEST_F(CarouselTest, SetStateCirPlaysTheChosenCardsSongFromItsBeginning) {
    build();
    engine->step();
    EXPECT_EQ(preview->clip(), clips[0]);  // the catalogue's start
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(title_text->text(), "Spring EN");
    EXPECT_EQ(progress_text->text(), "Play EN");
    engine->run_frames(64);
    ASSERT_GE(preview->time_samples(), 8000);  // a second in (8000 frames a second)

    catalogue->_setStateCir();  // the same card again: from the start
    EXPECT_EQ(preview->time_samples(), 0);
    EXPECT_TRUE(preview->is_playing());
    engine->run_frames(32);
    EXPECT_NEAR(preview->time_samples(), 4000, 125);  // half a second, give or take a frame

    reCenter_cards::_currentScene = 5;
    catalogue->_setStateCir();
    EXPECT_EQ(preview->clip(), clips[5]);
    EXPECT_EQ(preview->time_samples(), 0);
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(title_text->text(), "England EN");

    preview->stop();  // a stopped preview starts again too
    reCenter_cards::_currentScene = 6;
    catalogue->_setStateCir();
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(preview->clip(), clips[6]);
}

// Previews opened from files and decoded on the worker, as in the window: a card change never waits
// for a decode; the chosen card's preview starts from its beginning in the first frame it is ready,
// the neighbours' are decoded ahead and the rest let go.
TEST_F(CarouselTest, PreviewsDecodeAheadAndStartOnceTheirSamplesAreReady) {
    build();
    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i) {
        paths.push_back((dir / ("preview" + std::to_string(i) + ".wav")).string());
        ASSERT_TRUE(platform::test::write_sound_file(paths.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                                     16000, [i](int, int) { return 0.1f * float(i + 1); }));
        clips[std::size_t(i)] = platform::AudioClip::open(paths.back()).clip;
        ASSERT_NE(clips[std::size_t(i)], nullptr);
    }
    catalogue->_clips = clips;
    auto gate = std::make_shared<platform::test::DecodeGate>();
    engine->system<platform::AudioSystem>().use_decoder(std::make_unique<platform::ClipDecoder>(
        platform::ClipDecoder::Mode::background, platform::test::DecodeGate::hook(gate)));
    const auto frames_until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            engine->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    const auto resident = [&](std::initializer_list<int> which) {
        std::string r;
        for (int i : which) r += clips[std::size_t(i)]->resident() ? '1' : '0';
        return r;
    };

    gate->hold(paths[0]);
    engine->step();  // the catalogue starts on card 0, whose decode the worker holds
    EXPECT_FALSE(preview->is_playing());
    engine->run_frames(5);
    EXPECT_FALSE(preview->is_playing());
    gate->open();
    ASSERT_TRUE(frames_until([&] { return preview->is_playing(); }));
    EXPECT_EQ(preview->clip(), clips[0]);
    EXPECT_LE(preview->time_samples(), 125);  // started in the frame just run: from the beginning
    ASSERT_TRUE(frames_until([&] { return clips[1]->resident(); }));  // the neighbour, ahead
    EXPECT_EQ(resident({0, 1, 2, 8}), "1100");

    // a decoded neighbour plays at once
    reCenter_cards::_currentScene = 1;
    catalogue->_setStateCir();
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(preview->clip(), clips[1]);
    EXPECT_EQ(preview->time_samples(), 0);

    // a card far away: the previous song stops at once, the new one starts when decoded
    gate->hold(paths[5]);
    reCenter_cards::_currentScene = 5;
    catalogue->_setStateCir();
    EXPECT_FALSE(preview->is_playing());
    gate->wait_started();
    engine->run_frames(3);
    EXPECT_FALSE(preview->is_playing());
    gate->open();
    ASSERT_TRUE(frames_until([&] { return preview->is_playing(); }));
    EXPECT_EQ(preview->clip(), clips[5]);
    EXPECT_LE(preview->time_samples(), 125);
    ASSERT_TRUE(frames_until([&] { return clips[4]->resident() && clips[6]->resident(); }));
    EXPECT_EQ(resident({0, 1, 2, 4, 5, 6}), "000111");  // only the chosen card and its neighbours
    const auto decoded = gate->decoded();
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), paths[5]), 1);  // each decoded once
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), paths[1]), 1);
}

TEST_F(CarouselTest, AMissingPreviewClipSilencesThePreviewAndSaysWhich) {
    build();
    catalogue->_clips.resize(8);  // no clip for the last card
    engine->step();
    reCenter_cards::_currentScene = 8;
    catalogue->_setStateCir();
    EXPECT_FALSE(preview->is_playing());
    bool reported = false;
    for (const auto& r : platform::Log::instance().history())
        reported |= r.level == platform::LogLevel::error && r.message.find("card 8") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(CarouselTest, ThePlayButtonStartsTheChosenLevelThroughThePanel) {
    build();
    engine->step();
    for (int i = 0; i < 5; ++i) carousel->GoToButton(true);
    engine->step();
    ASSERT_EQ(reCenter_cards::_currentScene, 5);
    ASSERT_TRUE(preview->is_playing());

    GameObject& menu = ui("menu", *canvas);
    std::vector<core_level*> levels;
    core_panel* panel = nullptr;
    {
        platform::Engine::AwakeBatch batch(*engine);
        for (int i = 0; i < 8; ++i) {
            GameObject& level = engine->create_object("level " + std::to_string(i));
            level.set_active(false);
            levels.push_back(&level.add_component<core_level>());
        }
        panel = &engine->create_object("panel").add_component<core_panel>();
        for (int i = 0; i < 8; ++i) panel->_cLevel[std::size_t(i)] = levels[std::size_t(i)];
        panel->_rCenter = catalogue;
        panel->menuPanel = &menu;
    }
    ASSERT_EQ(core_panel::Instance.get(), panel);

    catalogue->_loadLevel();
    EXPECT_EQ(panel->_currentLvl.get(), levels[5]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(levels[std::size_t(i)]->game_object().active_self(), i == 5) << i;
    EXPECT_FALSE(preview->is_playing());
    EXPECT_FALSE(menu.active_self());
    EXPECT_TRUE(core_panel::_setLevel);
    core_panel::_setLevel = false;
}

TEST_F(CarouselTest, ThePlayButtonWithoutAPanelOnlyReportsIt) {
    build();
    engine->step();
    ASSERT_FALSE(core_panel::Instance);
    catalogue->_loadLevel();
    EXPECT_TRUE(preview->is_playing());
    bool reported = false;
    for (const auto& r : platform::Log::instance().history())
        reported |= r.level == platform::LogLevel::error && r.message.find("panel") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace carousel_testing
