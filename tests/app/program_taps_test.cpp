// A run's report is a replay: the taps it lists, given back to the program with --taps, play the
// same run, with frame taps at the frame rate it was made at, and with precise taps at any other.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "menu_fixture.h"
#include "support/run_command.h"

namespace {

using json = nlohmann::ordered_json;

class ProgramTaps : public ::testing::Test {
protected:
    ProgramTaps() {
        folder = std::filesystem::temp_directory_path() /
                 ("program_taps_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        for (const char* sub : {"midi", "maps", "audio"}) std::filesystem::create_directories(folder / sub);
        // turns, a checkpoint, a jump, a slide, an assembling tile and the finish
        std::ofstream(folder / "midi" / "Tiny.txt", std::ios::binary) << app_testing::sixteenths(64);
        std::ofstream(folder / "maps" / "state_groundTiny.txt", std::ios::binary)
            << "!...!..!...C...J...!..S......!...M...!....!......E";
        app_testing::write_wav(folder / "audio" / "Tiny.wav", 10);
    }
    ~ProgramTaps() override { std::filesystem::remove_all(folder); }

    // The program on the level Tiny with `args`; its exit status, and its output in `output`.
    int run(const std::string& args, const std::string& data, std::string* output = nullptr) {
        const std::string command = "cd '" + folder.string() +
                                    "' && env -u MR_PREFS_FILE -u MR_NATIVE_HOST " + "MR_DATA_DIR='" +
                                    (folder / data).string() + "' '" + MR_PROGRAM +
                                    "' --headless --content . --level Tiny " + args + " 2>&1";
        auto ran = platform::testing::run_command(command);
        if (output) *output = std::move(ran.output);
        return ran.status;
    }
    json read(const std::string& name) {
        std::ifstream in(folder / name);
        return json::parse(in, nullptr, false);
    }
    void write_taps(const json& report) {
        std::ofstream out(folder / "taps.txt");
        out << "# the taps of a bot's run\n";
        for (const auto& t : report["taps"]) out << t["time"].dump() << '\n';
    }

    std::filesystem::path folder;
};

TEST_F(ProgramTaps, AReportsTapsPlayTheSameRunAgain) {
    ASSERT_EQ(run("--autoplay --report bot.json", "bot"), 0);
    const json bot = read("bot.json");
    ASSERT_EQ(bot["result"], "won");
    ASSERT_EQ(bot["taps"].size(), 10u);  // the start and nine tap tiles
    write_taps(bot);

    // frame taps at the bot's own rate: the very same taps
    std::string out;
    ASSERT_EQ(run("--taps taps.txt --report replay.json", "replay", &out), 0) << out;
    const json replay = read("replay.json");
    EXPECT_EQ(replay["result"], "won");
    EXPECT_EQ(replay["precise_taps"], false);  // a run without a window keeps frame taps unless asked
    EXPECT_EQ(replay["taps"], bot["taps"]);
    EXPECT_EQ(replay["progress"], bot["progress"]);
    EXPECT_EQ(replay["tap_list"]["waited"], 0);  // each tap came when the level took taps
    EXPECT_EQ(replay.value("bot", json()), json());

    // precise taps at 144 frames a second act at the report's moments: the same tiles and places
    ASSERT_EQ(run("--taps taps.txt --precise-taps --fps 144 --report precise.json", "precise"), 0);
    const json precise = read("precise.json");
    EXPECT_EQ(precise["result"], "won");
    EXPECT_EQ(precise["precise_taps"], true);
    // the level is ready on a frame of its own rate: the list waits for it, by less than a frame
    EXPECT_LT(precise["tap_list"]["waited"].get<double>(), 1 / 60.0);
    ASSERT_EQ(precise["taps"].size(), bot["taps"].size());
    for (std::size_t i = 0; i < bot["taps"].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(precise["taps"][i]["tile"], bot["taps"][i]["tile"]);
        for (int c : {0, 2})
            EXPECT_NEAR(precise["taps"][i]["position"][c].get<double>(),
                        bot["taps"][i]["position"][c].get<double>(), 0.001);
    }
}

// The level's clock follows the song as heard (here on a null device with a drifting, jittering
// clock of its own): a song streamed from its file must give the very run its whole decode gives.
TEST_F(ProgramTaps, AStreamedSongPlaysTheSameRunAsItsWholeDecode) {
    ::setenv("MR_NULL_AUDIO_DRIFT_PPM", "200", 1);
    ::setenv("MR_NULL_AUDIO_JITTER_MS", "2", 1);
    ::setenv("MR_SONGS", "decoded", 1);
    const int decoded = run("--autoplay --report decoded.json", "decoded");
    ::unsetenv("MR_SONGS");
    const int streamed = run("--autoplay --report streamed.json", "streamed");
    ::unsetenv("MR_NULL_AUDIO_DRIFT_PPM");
    ::unsetenv("MR_NULL_AUDIO_JITTER_MS");
    ASSERT_EQ(decoded, 0);
    ASSERT_EQ(streamed, 0);
    const json whole = read("decoded.json"), stream = read("streamed.json");
    EXPECT_EQ(whole["result"], "won");
    ASSERT_EQ(whole["taps"].size(), 10u);
    EXPECT_EQ(stream, whole);
}

TEST_F(ProgramTaps, ATapListThatIsNotOneSaysWhichLineAndWhy) {
    std::ofstream(folder / "bad.txt") << "1.5\n\n2.0\nsoon\n";
    std::string out;
    EXPECT_EQ(run("--taps bad.txt", "bad", &out), 2);
    EXPECT_NE(out.find("--taps bad.txt: line 4: \"soon\" is not a time in seconds"), std::string::npos)
        << out;
    std::ofstream(folder / "back.txt") << "3\n2.5\n";
    EXPECT_EQ(run("--taps back.txt", "bad", &out), 2);
    EXPECT_NE(out.find("line 2: 2.5 s comes before the tap above it"), std::string::npos) << out;
    EXPECT_EQ(run("--taps missing.txt", "bad", &out), 2);
    EXPECT_NE(out.find("--taps missing.txt: cannot read the file"), std::string::npos) << out;
}

}  // namespace
