#pragma once
// A process as the localization sees it: an engine whose only content folder is a fresh temporary
// one (or the shipped content), the ten project language tokens, the log captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend/localizator.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "sdk/foundation/vox_config.h"
#include "sdk/foundation/vox_parse_json_config.h"

class LocFixture : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("mr-loc-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "content");
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        Localizator::ResetForTests();
        VoxParseJsonConfig::ResetForTests();
        VoxProjectInfoInside::availableLanguages =
            std::vector<std::string>{"EN", "DE", "ES", "FR", "CN", "JP", "RU", "KR", "IT", "PT"};
        engine = std::make_unique<platform::Engine>();
        engine->resources() = platform::Resources({dir / "content"});
        engine->device().set_language(platform::Language::english);
    }

    void TearDown() override {
        engine.reset();
        Localizator::ResetForTests();
        VoxParseJsonConfig::ResetForTests();
        platform::settings::unset("prefs_file");
        std::filesystem::remove_all(dir);
    }

    // Writes a text resource ("loc" -> content/loc.txt).
    void write(const std::string& resource, const std::string& text) const {
        const auto file = dir / "content" / (resource + ".txt");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // A main table with the ten languages and these lines.
    static std::string loc_table(const std::string& lines) {
        return "<body><Languages><English tag='EN'/><German tag='DE'/><Spanish tag='ES'/><French tag='FR'/>"
               "<Chinese tag='CN'/><Japanese tag='JP'/><Russian tag='RU'/><Korean tag='KR'/>"
               "<Italian tag='IT'/><Portuguese tag='PT'/></Languages><Text>" +
               lines + "</Text></body>";
    }
    static std::string ext_table(const std::string& lines) {
        return "<body><Text>" + lines + "</Text></body>";
    }

    void use_device(platform::Language language) { engine->device().set_language(language); }

    // The messages the engine log got at this level (all levels when none is given).
    static std::vector<std::string> logged(std::optional<platform::LogLevel> level = std::nullopt) {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (!level || r.level == *level) out.push_back(r.message);
        return out;
    }
    static std::vector<std::string> errors() { return logged(platform::LogLevel::error); }

    std::filesystem::path dir;
    std::unique_ptr<platform::Engine> engine;
};
