/*
 * Checks the JSON description of the interface: the widget list, the scenes, the calls of the last
 * GUI pass, and the file written from it. The tests place widgets in screen pixels with y pointing
 * up, while the dump gives rectangles as x, y, width and height with y counted down from the top.
 * Expected values are therefore converted by hand for a screen 600 pixels high.
 */
#include "platform/ui/ui_dump.h"

#include <filesystem>
#include <fstream>

#include "platform/gui/recording_gui.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

namespace platform::testing {
namespace {

using json = nlohmann::ordered_json;

struct DebugMenu : ComponentOf<DebugMenu> {
    void on_gui(Gui& gui) override {
        gui.box({540, 0, 540, 600}, "Custom Code Debug Menu");
        gui.window(
            1, {100, 200, 300, 300},
            [&] {
                // Coordinates inside a window are relative to its corner, so the dump is expected
                // to show this button at (100 + 10, 200 + 20) = (110, 220).
                gui.button({10, 20, 80, 30}, "Close");
            },
            "Console");
    }
};

class UiDumpTest : public UiTest {
protected:
    // the widget entry with this path; fails the test when there is none
    json entry(const json& dump, const std::string& path) {
        for (const auto& w : dump["widgets"])
            if (w["path"] == path) return w;
        // This failure does not end the test. The empty object returned next lets the caller's
        // lookups read null instead of crashing, and the printed list shows which paths exist.
        ADD_FAILURE() << "no widget " << path << " in " << dump["widgets"].dump();
        return json::object();
    }
};

TEST_F(UiDumpTest, WidgetsComeWithTheirPathStateContentsAndScreenRectangle) {
    GameObject& card = widget("card", 100, 200, 400, 300);
    card.add_component<Image>().set_picture(Picture::of_texture(nullptr, "card_0"));
    Image& bar = image("bar", 120, 220, 200, 20, &card);
    bar.set_type(Image::Type::filled);
    bar.set_fill_amount(0.28f);
    widget("percent", 120, 220, 200, 20, &bar.game_object()).add_component<Text>().set_text("28%");
    GameObject& play = widget("play", 300, 250, 100, 50, &card);
    play.add_component<Image>();
    play.add_component<Button>();
    Slider& volume = widget("volume", 10, 10, 300, 40).add_component<Slider>();
    volume.set_value(0.5f);
    widget("video", 0, 0, 80, 60).add_component<RawImage>();
    GameObject& hidden = widget("hidden", 0, 0, 10, 10);
    hidden.add_component<Text>().set_text("later");
    hidden.set_active(false);
    // turned a quarter about its lower-left corner: the box around it stands to the left
    GameObject& turned = widget("turned", 400, 100, 100, 20);
    turned.add_component<Text>();
    turned.transform().set_local_euler_angles({0, 0, 90});
    engine.create_object("no canvas").add_component<Text>().set_text("loose");
    widget("layout only", 0, 0, 5, 5);  // no widget: not listed
    engine.step();

    const json dump = ui_dump(engine);
    std::vector<std::string> paths;
    for (const auto& w : dump["widgets"]) paths.push_back(w["path"]);
    // The order is part of the check: parents come before their children, and a whole subtree
    // before the next sibling, so the percent text precedes the play button. Inactive widgets are
    // listed as well.
    EXPECT_EQ(paths, (std::vector<std::string>{"Canvas/card", "Canvas/card/bar", "Canvas/card/bar/percent",
                                               "Canvas/card/play", "Canvas/volume", "Canvas/video",
                                               "Canvas/hidden", "Canvas/turned", "no canvas"}));
    // An ordered_json object compares its keys in sequence, so this also fixes the order in which
    // the fields are written. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(entry(dump, "Canvas/card"),
              (json{{"path", "Canvas/card"},
                    {"kinds", {"image"}},
                    {"active", true},
                    {"picture", "card_0"},
                    {"rect", {100, 100, 400, 300}}}));  // 600 - 200 - 300 from the top
    // The float 0.28f widened to double is not equal to 0.28, so this exact comparison holds only
    // if the dump rounds the number. The slider's 0.5 has an exact form in both types.
    EXPECT_EQ(entry(dump, "Canvas/card/bar")["fill"], 0.28);
    EXPECT_EQ(entry(dump, "Canvas/card/bar")["picture"], nullptr);
    EXPECT_EQ(entry(dump, "Canvas/card/bar/percent")["text"], "28%");
    EXPECT_EQ(entry(dump, "Canvas/card/bar/percent")["rect"], (json{120, 360, 200, 20}));
    EXPECT_EQ(entry(dump, "Canvas/card/play")["kinds"], (json{"image", "button"}));
    EXPECT_FALSE(entry(dump, "Canvas/card/play").contains("fill"));  // a simple image has no fill
    EXPECT_EQ(entry(dump, "Canvas/volume")["kinds"], (json{"slider"}));
    EXPECT_EQ(entry(dump, "Canvas/volume")["value"], 0.5);
    EXPECT_EQ(entry(dump, "Canvas/video")["kinds"], (json{"raw image"}));
    EXPECT_EQ(entry(dump, "Canvas/hidden")["active"], false);
    EXPECT_EQ(entry(dump, "Canvas/hidden")["text"], "later");
    // Turned about (400, 100), the 100 x 20 widget covers x 380 to 400 and y 100 to 200. Its top
    // edge is 600 - 200 = 400 from the top, and width and height trade places.
    EXPECT_EQ(entry(dump, "Canvas/turned")["rect"], (json{380, 400, 20, 100}));
    EXPECT_EQ(entry(dump, "no canvas")["rect"], nullptr);
}

TEST_F(UiDumpTest, ScenesActiveFirstAndTheLastInterfacePass) {
    GameObject& kept = engine.create_object("VoxEvents");
    engine.dont_destroy_on_load(kept);
    kept.add_component<DebugMenu>();
    EXPECT_EQ(ui_dump(engine)["gui"], json::array());  // no interface: nothing drawn

    RecordingGui recorder;
    Gui gui(recorder);
    engine.set_gui(&gui);
    // The pass runs inside this step, calling on_gui with the recording backend. The dump must be
    // taken before the GUI is detached, and detaching must happen before the local gui and
    // recorder go out of scope, since the engine was given a pointer.
    engine.step();
    const json dump = ui_dump(engine);
    engine.set_gui(nullptr);
    EXPECT_EQ(dump["scenes"], (json{"Untitled", "DontDestroyOnLoad"}));
    EXPECT_EQ(dump["gui"],
              (json{{{"kind", "box"}, {"text", "Custom Code Debug Menu"}, {"rect", {540, 0, 540, 600}}},
                    {{"kind", "window"}, {"text", "Console"}, {"rect", {100, 200, 300, 300}}},
                    {{"kind", "button"}, {"text", "Close"}, {"rect", {110, 220, 80, 30}}}}));
}

TEST_F(UiDumpTest, TheFileHoldsTheDumpOrSaysWhyNot) {
    widget("title", 0, 0, 100, 20).add_component<Text>().set_text("The unknown");
    const auto file =
        std::filesystem::temp_directory_path() /
        ("ui_dump_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    std::string error;
    ASSERT_TRUE(write_ui_dump(engine, file, &error)) << error;
    std::ifstream in(file);
    // No step or change lies between writing and this second dump, so the two must be equal after
    // a round trip through text.
    EXPECT_EQ(json::parse(in), ui_dump(engine));
    std::filesystem::remove(file);

    // The parent folder does not exist, so the write must return false, and the message must name
    // the path.
    EXPECT_FALSE(write_ui_dump(engine, file.parent_path() / "no such folder" / "ui.json", &error));
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::testing
