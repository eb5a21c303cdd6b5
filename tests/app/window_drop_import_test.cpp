// Files dropped onto the game's window: imported with the progress on screen, then played by the
// first card's controller and won by the bot, the best result under the level's own key; a file
// that cannot be imported says why until the player closes the message.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/drop_import.h"
#include "platform/gui/gui.h"
#include "support/log_and_files.h"
#include "tools/import/smf_writer.h"
#include "tools/import/song_fixture.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;

class WindowDrop : public window_testing::WindowFixture<scenario::ScenarioTest> {
protected:
    void open() {
        open_window(true, [&](app::window_options& o) { o.import_folder = folder / "imported"; });
    }
    void drop(const fs::path& file) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.windowID = game->window().id();
        e.drop.file = SDL_strdup(file.c_str());  // the game frees it, as SDL's own
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The texts the immediate-mode interface drew in the last frame.
    std::vector<std::string> drawn() {
        std::vector<std::string> texts;
        for (const auto& item : engine.gui()->last_frame_items()) texts.push_back(item.content.text);
        return texts;
    }
    bool drew(const std::string& start) {
        for (const auto& t : drawn())
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    // Frames until the import has started `level_name`; `each` sees every frame. The picture of
    // the first frame that drew `stage` is kept beside the test run as `picture`, to be looked at;
    // false when the import did not end within 20000 frames or no frame drew `stage`.
    bool until_started(
        const std::string& level_name, const std::string& stage, const std::string& picture,
        const std::function<void()>& each = [] {}) {
        bool seen = false;
        const bool started = frames_until(
            [&] {
                each();
                if (!seen && drew(stage) && game->captured()) {
                    seen = true;
                    platform::write_png(*game->captured(), "window_test_" + picture + ".png");
                }
                game->capture_next_frame();
                return game->drop_import().started_level() == level_name;
            },
            20000);
        EXPECT_TRUE(seen) << stage;
        return started && seen;
    }
};

TEST_F(WindowDrop, ADroppedSongIsImportedWithItsProgressShownThenPlayedInsteadOfTheRunAndWon) {
    using namespace song_testing;
    const fs::path file = folder / "music" / "My Song.wav";
    write_audio(audio_of(render(drums_and_bass(100, 5), 0.2)), file);  // 12 seconds and a little
    open();
    play_card(1);  // a run of the second card is under way when the file comes
    ASSERT_TRUE(wait_until_tile(3));
    frames(5);  // drawn once: the pictures are on the graphics card
    drop(file);

    auto& drops = game->drop_import();
    bool progress_bar = false;
    int frames_shown = 0;
    ASSERT_TRUE(until_started("My_Song", "Analysing the song", "drop_import_progress", [&] {
        progress_bar = progress_bar || (drew("Importing") && drew("My Song.wav"));
        frames_shown += drew("Importing");
    })) << drops.error();
    EXPECT_TRUE(progress_bar);
    EXPECT_GT(frames_shown, 1);
    EXPECT_TRUE(fs::exists(folder / "imported" / "audio" / "My_Song.ogg"));

    // the first card's controller plays it, as any level of a content folder; the run before ended
    EXPECT_EQ(&level(), panel()._cLevel[0].get());
    EXPECT_FALSE(panel()._cLevel[1]->game_object().active_self());
    EXPECT_EQ(level().name(), "My_Song");
    EXPECT_EQ(level()._key_bestString, "best_my_song");
    ASSERT_TRUE(wait_ready());
    frames(1);
    EXPECT_FALSE(drew("Importing"));
    ASSERT_TRUE(wait_until_tile(24));
    screenshot("drop_import_level");
    ASSERT_TRUE(wait_end(40));
    EXPECT_EQ(level()._progressInt, 100);
    EXPECT_EQ(engine.prefs().get_int("best_my_song", 0), 100);
    EXPECT_EQ(engine.prefs().get_int("best_spring", 0), 0);

    // home again: the first card plays its own level
    panel().homeBtn();
    frames(2);
    EXPECT_EQ(panel()._cLevel[0]->name(), "Spring");
    EXPECT_EQ(panel()._cLevel[0]->_adressParse, "Spring");
}

TEST_F(WindowDrop, AFileThatCannotBeImportedSaysWhyUntilClosed) {
    const fs::path file = folder / "music" / "notes.mid";
    platform::testing::write_file(file, "not a MIDI file at all\n");
    open();
    drop(file);
    auto& drops = game->drop_import();
    ASSERT_TRUE(frames_until([&] { return !drops.error().empty() && !drops.importing(); }, 2000));
    frames(1);
    EXPECT_NE(drops.error().find("notes.mid"), std::string::npos) << drops.error();
    EXPECT_TRUE(drew("Cannot import this file"));
    EXPECT_EQ(drops.reason(), "not a MIDI file (no MThd header)");
    EXPECT_TRUE(drew(drops.reason()));
    EXPECT_FALSE(drew(drops.error()));  // the path is not shown: the file's name is on the line above
    EXPECT_TRUE(drops.started_level().empty());
    screenshot("drop_import_error");

    // the close button, under the message (screen pixels from the top; the mouse's from the bottom)
    const auto& items = engine.gui()->last_frame_items();
    const auto close =
        std::find_if(items.begin(), items.end(), [](const auto& i) { return i.content.text == "OK"; });
    ASSERT_NE(close, items.end());
    const platform::Vec2 at{close->rect.x + close->rect.width / 2,
                            1920 - (close->rect.y + close->rect.height / 2)};
    mouse(SDL_MOUSEBUTTONDOWN, at);
    frames(2);
    mouse(SDL_MOUSEBUTTONUP, at);
    frames(2);
    EXPECT_TRUE(drops.error().empty());
    EXPECT_FALSE(drew("Cannot import this file"));

    // a MIDI file dropped next: its song rendered with the progress shown, then started
    const fs::path midi = folder / "music" / "tune.mid";
    smf_testing::save(midi, smf_testing::song_file(song_testing::composed("Spring", 6), {{0, 535714}}));
    drop(midi);
    bool named = false;
    ASSERT_TRUE(until_started("tune", "Rendering the song", "drop_import_rendering", [&] {
        named = named || (drew("Rendering the song") && drew("tune.mid"));
    })) << drops.error();
    EXPECT_TRUE(named);
    EXPECT_EQ(level().name(), "tune");
}

}  // namespace
