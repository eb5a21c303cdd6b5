#pragma once
// Fixtures of the logger and console tests. Every test starts from a fresh process's console state.
// The scenario fixture adds an engine on the simulated clock with a phone screen (1080 x 1920,
// portrait), a recording interface, a preference store in a scratch folder, the access code from
// the setting, and the invisible tap button on a canvas in the lower-left corner of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/recording_gui.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"
#include "sdk/foundation/button_logger.h"
#include "sdk/foundation/vox_logger.h"
#include "sdk/foundation/vox_logger_console.h"

namespace vox_test {
namespace fs = std::filesystem;
using platform::GuiCommand;
using platform::GuiKind;

class ConsoleStateTest : public ::testing::Test {
protected:
    ConsoleStateTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        VoxLoggerConsole::ResetForTests();
    }
    ~ConsoleStateTest() override { VoxLoggerConsole::ResetForTests(); }

    static const std::deque<VoxLoggerConsole::Log>& logs() { return VoxLoggerConsole::logs.value(); }
    static const std::deque<VoxLoggerConsole::Log>& collapsed() {
        return VoxLoggerConsole::collapsedLogs.value();
    }
    static std::vector<std::string> messages(const std::deque<VoxLoggerConsole::Log>& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r.message);
        return out;
    }
    // Lines written to the engine log so far, as "Level|text".
    static std::vector<std::string> engine_lines() {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            out.push_back(std::string(platform::log_level_name(r.level)) + "|" + r.message);
        return out;
    }
};

// A fresh folder for a test, removed afterwards.
inline fs::path scratch_folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    fs::path dir = fs::temp_directory_path() / ("mr_console_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The environment's access code stays out of the tests' way while one lives.
class HiddenEnvironmentCode {
public:
    HiddenEnvironmentCode() {
        if (const char* v = std::getenv("MR_CONSOLE_ACCESS_CODE")) saved_ = v;
        ::unsetenv("MR_CONSOLE_ACCESS_CODE");
    }
    ~HiddenEnvironmentCode() {
        if (saved_) ::setenv("MR_CONSOLE_ACCESS_CODE", saved_->c_str(), 1);
    }

private:
    std::optional<std::string> saved_;
};

class ConsoleTest : public ConsoleStateTest {
protected:
    // Only for these tests; the shipped code lives in the content's configuration file.
    static constexpr const char* kCode = "t3st:Code#9";
    static constexpr int kWidth = 1080, kHeight = 1920;

    ConsoleTest() {
        engine.set_gui(&gui);
        engine.system<platform::EventSystem>().set_screen_size(kWidth, kHeight);
        canvas.add_component<platform::Canvas>();
        auto& rt = *tap_object.get_component<platform::RectTransform>();
        rt.set_anchors({0, 0}, {0, 0});
        rt.set_pivot({0, 0});
        rt.set_size_delta({200, 200});
        rt.set_anchored_position({0, 0});
        tap_object.add_component<platform::Image>();
        tap_object.add_component<platform::Button>();
        tap_button = &tap_object.add_component<ButtonLogger>();
    }
    ~ConsoleTest() override {
        platform::settings::unset("console_access_code");
        platform::settings::unset("prefs_file");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The console object as the bootstrap makes it; it starts in the next frame.
    VoxLoggerConsole& add_console(const std::string& name = "VoxLogger") {
        return engine.create_object(name).add_component<VoxLoggerConsole>();
    }
    VoxLoggerConsole& started_console() {
        auto& c = add_console();
        frame();
        return c;
    }

    // One frame; afterwards nothing the interface drew may hold an access code.
    void frame() {
        engine.step();
        for (const auto& c : rec.commands())
            for (const auto* text : {&c.content.text, &c.content.tooltip, &c.content.picture})
                if (holds_code(*text)) code_drawn = true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    bool holds_code(const std::string& text) const {
        return text.find(kCode) != std::string::npos ||
               (!shipped_code.empty() && text.find(shipped_code) != std::string::npos);
    }

    // A real tap on the invisible button: pointer down and up, a frame each.
    void tap() {
        auto& input = engine.system<platform::Input>();
        input.inject_pointer_down(100, 100);
        frame();
        input.inject_pointer_up(100, 100);
        frame();
    }
    void taps(int n) {
        for (int i = 0; i < n; ++i) tap();
    }

    bool window_drawn() const { return !rec.find(GuiKind::window).empty(); }
    bool prompt_drawn() const { return !rec.find(GuiKind::text_field).empty(); }
    const GuiCommand& window() const { return rec.get(GuiKind::window, "VoxLoggerConsole"); }
    std::vector<GuiCommand> labels() const { return rec.find(GuiKind::label); }
    std::vector<std::string> label_texts() const { return rec.texts(GuiKind::label); }
    platform::PreferenceStore& prefs() { return engine.prefs(); }

    static std::string read_shipped_code() {
        std::ifstream in(fs::path(MR_CONTENT_DIR) / "raw" / VoxLoggerConsole::ACCESS_CODE_FILE);
        std::string line;
        std::getline(in, line);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        return line;
    }

    fs::path dir = scratch_folder();
    std::string shipped_code = read_shipped_code();
    bool code_drawn = false;
    // before the engine, which opens the store on first use
    bool configured = [this] {
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        platform::settings::set("console_access_code", kCode);
        return true;
    }();
    platform::RecordingGui rec;
    platform::Gui gui{rec};
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    platform::GameObject& canvas = platform::create_ui_object(engine, "Canvas");
    platform::GameObject& tap_object = platform::create_ui_object(engine, "ButtonLogger", &canvas);
    ButtonLogger* tap_button = nullptr;
};

}  // namespace vox_test
