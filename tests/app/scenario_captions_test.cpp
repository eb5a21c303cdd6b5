// Every caption of the menu scene's panels in the player's language: each text widget, shown or not
// (a panel must not show keys in the frame it opens in), holds a text of the language's tables, a
// number or percent, or the one plain text that is the same in every language.
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "frontend/localizator.h"
#include "scenario_fixture.h"

namespace {

using platform::GameObject;
using platform::Language;
using scenario::ScenarioTest;

struct language_case {
    Language language;
    const char* table;  // the code of its table under LanguageLocalization
    const char* name;
};

class CaptionsScenario : public ScenarioTest, public ::testing::WithParamInterface<language_case> {
protected:
    CaptionsScenario() { engine.device().set_language(GetParam().language); }

    // Every text of the language in both kinds of table.
    std::set<std::string> texts_of_the_language() {
        std::set<std::string> texts;
        Localizator::GetString("victory");  // the table is read
        for (const auto& [key, by_language] : Localizator::GetStrings())
            if (auto it = by_language.find(GetParam().language); it != by_language.end())
                texts.insert(it->second);
        std::istringstream table(
            engine.resources().load_text(std::string("LanguageLocalization/") + GetParam().table));
        for (std::string line; std::getline(table, line);)
            if (const auto at = line.find('_'); at != std::string::npos) texts.insert(line.substr(at + 1));
        return texts;
    }

    struct widget {
        std::string path, text;
        bool shown;
    };
    // Every text widget under `o`, shown or not.
    void collect(const GameObject& o, const std::string& path, std::vector<widget>& out) {
        if (auto* t = o.get_component<platform::Text>())
            out.push_back({path, t->text(), o.active_in_hierarchy()});
        for (const auto& child : o.children()) collect(*child, path + "/" + child->name(), out);
    }
};

bool has_letters(const std::string& s) {
    // any byte of a multi-byte character counts as a letter too
    return std::any_of(s.begin(), s.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
    });
}

TEST_P(CaptionsScenario, EveryCaptionIsInThePlayersLanguage) {
    write_card_level(0, "!" + scenario::plain(20) + "E");  // a straight run to the finish
    open_menu();
    const std::set<std::string> localized = texts_of_the_language();
    ASSERT_GT(localized.size(), 20u);

    // the number of captions shown
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<widget> widgets;
        collect(object("Canvas"), "Canvas", widgets);
        int shown_captions = 0;
        for (const auto& w : widgets) {
            if (!has_letters(w.text) || w.text == "The unknown")
                continue;  // numbers, percents; the plain text
            if (w.shown) ++shown_captions;
            EXPECT_TRUE(localized.count(w.text))
                << w.path << (w.shown ? " shows \"" : " holds \"") << w.text << "\"";
        }
        return shown_captions;
    };
    EXPECT_GE(check("the menu open"), 3);  // title, card number aside: the card's "Play", the button

    click("Canvas/menuPanel/settingsBtn");
    EXPECT_GE(check("the settings"), 2);
    click("Canvas/_settingsPanel/closeSettingsBtn");
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    click(panel().pauseBtn->game_object());
    EXPECT_GE(check("paused"), 5);
    click("Canvas/pausePanel/resumeBtn");
    tap();
    ASSERT_TRUE(wait_end());
    EXPECT_GE(check("the end of the run"), 4);
    panel()._openAlert(true);
    panel()._closeAlertVibrate(true);
    engine.step();
    EXPECT_GE(check("the alerts"), 6);
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionsScenario,
                         ::testing::Values(language_case{Language::russian, "RU", "Russian"},
                                           language_case{Language::japanese, "JP", "Japanese"},
                                           language_case{Language::korean, "KR", "Korean"},
                                           language_case{Language::german, "DE", "German"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
