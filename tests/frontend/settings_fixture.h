#pragma once
// An engine on the simulated clock (60 frames a second) with its preference store in a fresh
// temporary file, an 800 x 600 screen and one canvas at scale 1, so widgets sit at screen pixels.
// The engine can be closed and opened again on the same file, as a new run of the program would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frontend/user_settings.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"

class SettingsFixture : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("mr-settings-" + std::to_string(::getpid()) + "-" +
                                                        info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        platform::Log::instance().set_echo_to_stderr(false);
        UserSettings::ResetForTests();
        open_engine();
    }

    void TearDown() override {
        engine.reset();
        UserSettings::ResetForTests();
        platform::settings::unset("prefs_file");
        std::filesystem::remove_all(dir);
    }

    void open_engine() {
        engine.reset();
        engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        engine->system<platform::EventSystem>().set_screen_size(800, 600);
        canvas = &platform::create_ui_object(*engine, "Canvas");
        canvas->add_component<platform::Canvas>();
    }

    platform::PreferenceStore& prefs() { return engine->prefs(); }
    platform::Input& input() { return engine->system<platform::Input>(); }

    // A 0-to-1 slider covering screen pixels x 100 to 300, y 100 to 120, carrying a bar of type
    // Bar wired to it before anything wakes (as a scene would have it).
    template <class Bar>
    Bar& make_bar(const std::string& name = "bar") {
        platform::Engine::AwakeBatch batch(*engine);
        platform::GameObject& o = platform::create_ui_object(*engine, name, canvas);
        auto& rt = *o.get_component<platform::RectTransform>();
        rt.set_anchors({0, 0}, {0, 0});
        rt.set_pivot({0, 0});
        rt.set_size_delta({200, 20});
        rt.set_anchored_position({100, 100});
        o.add_component<platform::Image>();
        auto& slider = o.add_component<platform::Slider>();
        auto& bar = o.add_component<Bar>();
        bar.bar = &slider;
        return bar;
    }

    std::filesystem::path dir;
    std::unique_ptr<platform::Engine> engine;
    platform::GameObject* canvas = nullptr;
};
