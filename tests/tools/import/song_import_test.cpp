// mosaic-import on song files, end to end: a recording of a composed song imported at every
// difficulty by the program, each tap on a note of the song, each level won by the game's bot; an
// Ogg song whose grid starts with it kept byte for byte.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

#include "song_fixture.h"
#include "support/log_and_files.h"
#include "tools/charting/charter.h"
#include "tools/import/import.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using namespace song_testing;
using platform::testing::read_file;

// Runs a command; its output (stdout and stderr) and its exit status.
std::pair<std::string, int> run(const std::string& command) {
    auto ran = platform::testing::run_command(command);
    return {std::move(ran.output), ran.status};
}

std::int64_t frames_of(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (f) sf_close(f);
    return f ? info.frames : -1;
}

class SongImport : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("song_import_test_" + std::to_string(::getpid()));
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SongImport, EveryDifficultyIsWonByTheBotWithEveryTapOnANote) {
    const RenderedSong song = render(composed("Spring", 14), 0.09);  // 30 s at 112 bpm, late by 90 ms
    const fs::path file = dir / "Spring recording.flac";
    write_audio(audio_of(song), file);
    std::vector<std::size_t> taps;
    for (const char* difficulty : {"easy", "normal", "hard"}) {
        const fs::path content = dir / difficulty;
        const auto [out, status] = run(std::string(MR_IMPORT_BINARY) + " '" + file.string() + "' '" +
                                       content.string() + "' --difficulty " + difficulty);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("Spring recording.flac: analysing"), std::string::npos) << out;
        EXPECT_NE(out.find("Spring recording.flac: converting"), std::string::npos) << out;
        const auto report = nlohmann::json::parse(read_file(content / "import" / "Spring_recording.json"));
        EXPECT_EQ(report["source"]["kind"], "audio");
        EXPECT_EQ(report["tempo"]["bpm"], 112);
        EXPECT_GT(report["tempo"]["confidence"].get<double>(), 0.0);
        for (const char* stage : {"analysing", "charting", "converting", "writing"})
            EXPECT_TRUE(report["seconds"].contains(stage)) << stage;
        const std::string map = read_file(content / "maps" / "state_groundSpring_recording.txt");
        EXPECT_EQ(static_cast<int>(report["taps"].size()), charting::count_tiles(map).taps() - 1);

        // the song starts with the silence that puts its grid on the tiles
        const double lead_in =
            static_cast<double>(frames_of(content / "audio" / "Spring_recording.ogg") - frames_of(file)) /
            44100;
        EXPECT_GT(lead_in, 0.0);
        EXPECT_LT(lead_in, 15.0 / 112);
        std::vector<double> notes;  // in the converted song's time
        for (double t : song.onsets) notes.push_back(t + lead_in);
        for (double onset : report["onsets"]) EXPECT_GE(onset, lead_in - 0.05);
        for (double tap : report["taps"])
            EXPECT_LE(distance_to_nearest(notes, tap), 0.03) << difficulty << " " << tap;
        taps.push_back(report["taps"].size());

        const auto [played, game_status] =
            run("MR_DATA_DIR='" + (dir / "data").string() + "' " + MR_GAME_BINARY +
                " --headless --content '" + content.string() + "' --level Spring_recording --autoplay");
        EXPECT_EQ(game_status, 0) << played;
        EXPECT_NE(played.find("Spring_recording: won, 100%"), std::string::npos)
            << difficulty << ": " << played;
    }
    EXPECT_LT(taps[0], taps[1]);
    EXPECT_LT(taps[1], taps[2]);
}

TEST_F(SongImport, AnOggSongWhoseGridStartsWithItIsKeptAsItIs) {
    const fs::path file = dir / "drums.ogg";
    write_audio(audio_of(render(drums_and_bass(96, 5), 0)), file);
    importer::ImportOptions options;
    std::vector<std::string> stages;
    options.progress = [&](std::string_view stage, double) {
        if (stages.empty() || stages.back() != stage) stages.emplace_back(stage);
    };
    const auto result = importer::import_file(file, dir / "content", options);
    EXPECT_EQ(result.kind, "audio");
    EXPECT_EQ(result.bpm, 96);
    EXPECT_EQ(read_file(dir / "content" / "audio" / "drums.ogg"), read_file(file));
    EXPECT_EQ(stages, (std::vector<std::string>{"analysing", "charting", "converting", "writing"}));
    // the preview: 30 seconds at most, the song when shorter
    EXPECT_EQ(frames_of(dir / "content" / "audio" / "drums_preview.ogg"), frames_of(file));
}

}  // namespace
