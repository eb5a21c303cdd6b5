// The program itself, run headless as a player's machine, a bot or a tool runs it: the menu it
// opens without --level, the card chosen with --card, and the interface it writes with --ui-dump.
// Each test has a data folder of its own, so best results start empty and stay apart.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/run_command.h"

namespace {

using json = nlohmann::ordered_json;

class Program : public ::testing::Test {
protected:
    Program() {
        folder = std::filesystem::temp_directory_path() /
                 ("program_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~Program() override { std::filesystem::remove_all(folder); }

    struct Run {
        int status = -1;
        std::string output;  // standard output and error
    };
    Run run(const std::string& args, const std::string& lang = "en_US.UTF-8") {
        const std::string command =
            "cd '" + folder.string() + "' && env -u MR_PREFS_FILE -u MR_NATIVE_HOST " + "MR_DATA_DIR='" +
            (folder / "data").string() + "' LANG=" + lang + " '" + MR_PROGRAM + "' " + args + " 2>&1";
        auto ran = platform::testing::run_command(command);
        return Run{ran.status, std::move(ran.output)};
    }
    json read(const std::string& name) {
        std::ifstream in(folder / name);
        return json::parse(in, nullptr, false);
    }
    // the widget whose path ends in `/name`
    static json widget(const json& dump, const std::string& name) {
        for (const auto& w : dump["widgets"]) {
            const std::string path = w["path"];
            if (path.size() > name.size() && path.ends_with("/" + name)) return w;
        }
        ADD_FAILURE() << "no widget " << name;
        return json::object();
    }

    std::filesystem::path folder;
};

TEST_F(Program, HeadlessWithoutALevelOpensTheMenuAndItsCardShowsTheBestOfAStoppedRun) {
    // the bot plays Spring and the run stops at 28 %
    const Run played = run("--headless --level Spring --autoplay --seconds 40");
    ASSERT_EQ(played.status, 0) << played.output;
    ASSERT_NE(played.output.find("Spring: running, 28% (best 28%)"), std::string::npos) << played.output;

    const Run menu = run("--headless --seconds 2 --ui-dump menu.json", "ru_RU.UTF-8");
    ASSERT_EQ(menu.status, 0) << menu.output;
    EXPECT_NE(menu.output.find("menu: card 1 of 9, 120 frames, 2.00 s of game time"), std::string::npos)
        << menu.output;
    const json dump = read("menu.json");
    ASSERT_TRUE(dump.is_object()) << "menu.json is no JSON object";
    EXPECT_EQ(dump["scenes"], (json{"menu", "DontDestroyOnLoad"}));
    EXPECT_EQ(widget(dump, "_numScene")["text"], "1/9");
    const json percent = widget(dump, "_progressText");
    EXPECT_EQ(percent["text"], "28%");
    EXPECT_EQ(percent["active"], true);
    EXPECT_EQ(widget(dump, "_progressImage")["fill"], 0.28);
    // the bar lies on the screen, in its pixels from the top-left
    const json bar = widget(dump, "_progressImage")["rect"];
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_GT(bar[2].get<double>(), 0);
    EXPECT_GE(bar[0].get<double>(), 0);
    EXPECT_LE(bar[0].get<double>() + bar[2].get<double>(), 1080);
    EXPECT_LE(bar[1].get<double>() + bar[3].get<double>(), 1920);
}

TEST_F(Program, WithTheLastCardChosenTheMenuShowsTheCardForLevelsToCome) {
    const Run menu = run("--headless --card 9 --seconds 2 --ui-dump menu.json", "ru_RU.UTF-8");
    ASSERT_EQ(menu.status, 0) << menu.output;
    EXPECT_NE(menu.output.find("menu: card 9 of 9"), std::string::npos) << menu.output;
    const json dump = read("menu.json");
    ASSERT_TRUE(dump.is_object()) << "menu.json is no JSON object";
    EXPECT_EQ(widget(dump, "_sceneName")["text"], "The unknown");
    EXPECT_EQ(widget(dump, "_numScene")["text"], "9/9");
    EXPECT_EQ(widget(dump, "_progressText")["active"], false);  // no best result to show
}

TEST_F(Program, ALevelRunWritesTheEndOfRunScreenAndBadArgumentsAreRefused) {
    const Run won = run("--headless --level Spring --autoplay --ui-dump end.json");
    ASSERT_EQ(won.status, 0) << won.output;
    const json dump = read("end.json");
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(widget(dump, "_progressText")["active"], false);  // the menu is hidden behind the run
    bool panel_shown = false;
    for (const auto& w : dump["widgets"])
        panel_shown |=
            w["path"].get<std::string>().find("winnerPanel") != std::string::npos && w["active"] == true;
    EXPECT_TRUE(panel_shown) << "no widget of the end-of-run panel is shown";

    EXPECT_NE(run("--headless --card 10").status, 0);
    EXPECT_NE(run("--headless --card 2 --level Spring").status, 0);
    const Run unwritable = run("--headless --seconds 0.1 --ui-dump no/such/folder/menu.json");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.output.find("cannot write the interface dump"), std::string::npos)
        << unwritable.output;
}

}  // namespace
