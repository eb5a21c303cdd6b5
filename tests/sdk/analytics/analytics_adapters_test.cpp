// The adapters between scene components and the Statlane facade: the bridge object and its debug-log
// stand-in, the analytics words, the senders with their three delay paths, parameter sets, and the
// two word setters (a button's click, the native cross-promotion click).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

#include "analytics_fixture.h"
#include "platform/ui/button.h"
#include "sdk/analytics/analitics_bridge.h"
#include "sdk/analytics/analytics_dictionary_extensions.h"
#include "sdk/analytics/button_set_analytics_key.h"
#include "sdk/analytics/cross_clicked_analytics_key.h"
#include "sdk/analytics/custom_analytics_sender.h"
#include "sdk/events/ad.h"
#include "sdk/foundation/vox_json.h"

namespace analytics_test {
namespace {

using Words = AnalyticsDictionaryExtensions;

class AdaptersTest : public AnalyticsTest {
protected:
    AdaptersTest() {
        AnaliticsBridge::ResetForTests();
        Words::ResetForTests();
        VoxEvents::Ad::ResetForTests();
    }
    ~AdaptersTest() override {
        AnaliticsBridge::ResetForTests();
        Words::ResetForTests();
        VoxEvents::Ad::ResetForTests();
    }
    // The facade loaded and the game's bridge object made; the log starts empty after it.
    void bridge_to_facade() {
        loaded_facade();
        engine.create_object("AnaliticsBridge").add_component<AnaliticsBridge>();
        clear_log();
    }
    // The facade's event lines since the last clear.
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.rfind("LogEvent, with name: ", 0) == 0) out.push_back(l.substr(21));
        return out;
    }
    // The entries of an event line's data ("name, data: {...}"), as "key=value" in any order: the
    // facade writes its data from a hash table.
    static std::set<std::string> data_of(const std::string& line) {
        std::set<std::string> out;
        const auto value = VoxJSON::JsonDecode(line.substr(line.find("data: ") + 6));
        if (value && value->as_object())
            for (const auto& [key, v] : *value->as_object()) out.insert(key + "=" + *v.as_string());
        return out;
    }
    template <class Sender>
    Sender& sender(platform::GameObject& on, const std::string& name, float delay) {
        auto& s = on.add_component<Sender>();
        s.eventName = name;
        s.delay = delay;
        return s;
    }
};

TEST_F(AdaptersTest, BeforeTheBridgeObjectEventsReachOnlyTheDebugLogThenTheFacade) {
    loaded_facade();
    clear_log();
    AnaliticsBridge::LogEvent("early");
    AnaliticsBridge::LogEventWithData("early data", Dictionary{{"a", "1"}, {"b", "2"}});
    AnaliticsBridge::LogEventWithData("no data", Dictionary{});
    EXPECT_TRUE(events().empty());
    std::vector<std::string> debug;
    for (const auto& r : platform::Log::instance().history()) debug.push_back(r.message);
    EXPECT_EQ(debug, (std::vector<std::string>{
                         "[<color=green>Analytics</color>]:early",
                         "[<color=green>Analytics</color>]:eventName : early data;\ndata : a - 1\nb - 2\n;",
                         "[<color=green>Analytics</color>]:eventName : no data;\ndata : ;"}));

    auto& object = engine.create_object("AnaliticsBridge");
    auto& bridge = object.add_component<AnaliticsBridge>();
    EXPECT_TRUE(bridge.isInited);
    AnaliticsBridge::LogEventWithData("later", Dictionary{{"place", "menu"}});
    EXPECT_EQ(events(),
              (std::vector<std::string>{"InitBalance", "StartSession", R"(later, data: {"place":"menu"})"}));
    // the object stays for the process, and says when the application ends
    engine.load_scene("menu");
    ASSERT_EQ(engine.find_all("AnaliticsBridge").size(), 1u);
    clear_log();
    engine.quit_application();
    engine.quit_application();  // reported once
    EXPECT_EQ(events(), (std::vector<std::string>{"EndSession"}));
}

TEST_F(AdaptersTest, AWordAskedForBeforeItIsSetExistsEmptyAndIsNotAdded) {
    EXPECT_EQ(Words::GetAnalyticsWord("place"), "start_offer");  // the one word of a fresh process
    EXPECT_FALSE(Words::analyticsKeys.contains("level"));
    EXPECT_EQ(Words::GetAnalyticsWord("level"), "");
    EXPECT_TRUE(Words::analyticsKeys.contains("level"));
    Dictionary data;
    Words::TryAddWords(data, {"level", "place"});
    EXPECT_EQ(data, (Dictionary{{"place", "start_offer"}}));
    // keys must not repeat: a second "place" is the caller's error
    EXPECT_THROW(Words::TryAddWord(data, "place"), std::invalid_argument);
    Words::SetAnalyticsWord("level", "Spring");
    EXPECT_EQ(Words::TryAddWord(data, "level"), (Dictionary{{"place", "start_offer"}, {"level", "Spring"}}));
}

TEST_F(AdaptersTest, ASenderCarriesOnlyTheWordsThatAreSet) {
    bridge_to_facade();
    Words::SetAnalyticsWord("place", "settings");
    auto& object = engine.create_object("window");
    object.set_active(false);
    auto& s = sender<CustomEnableAnalyticsSender>(object, "window_open", 0);
    s.paramKeys = {"place", "level"};
    auto& plain = sender<CustomEnableAnalyticsSender>(object, "window_seen", 0);
    object.set_active(true);
    EXPECT_EQ(events(),
              (std::vector<std::string>{R"(window_open, data: {"place":"settings"})", "window_seen"}));
    (void)plain;
}

TEST_F(AdaptersTest, ParametersBecomeWordsBeforeTheSend) {
    bridge_to_facade();
    auto set = std::make_shared<Parameters>();
    set->pairs = {{"place", "shop"}, {"window", "offer_1"}};
    auto& object = engine.create_object("offer");
    object.set_active(false);
    auto& s = sender<CustomEnableAnalyticsSender>(object, "offer_open", 0);
    s.paramKeys = {"window", "place"};
    s.parameters = set;
    object.set_active(true);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].substr(0, 12), "offer_open, ");
    EXPECT_EQ(data_of(events()[0]), (std::set<std::string>{"window=offer_1", "place=shop"}));
    Dictionary mine{{"place", "mine"}};
    EXPECT_EQ(set->AddParams(mine), (Dictionary{{"place", "mine"}, {"window", "offer_1"}}));
    set->UnsetParameters();
    EXPECT_EQ(Words::GetAnalyticsWord("window"), "");
    EXPECT_EQ(Words::GetAnalyticsWord("place"), "");
}

// Which clock a delayed send waits on shows when game time stands still: a routine waits real
// time, the engine's scheduled call game time.
TEST_F(AdaptersTest, TheDelayedSendWaitsRealTimeWhileActiveAndGameTimeWhenDeactivatedWithItsParent) {
    bridge_to_facade();
    auto& parent = engine.create_object("panel");
    auto& child = engine.create_object("window", &parent);
    sender<CustomDisableAnalyticsSender>(child, "closed_with_panel", 0.5f);
    auto& alone = engine.create_object("alone");
    auto& disabled_alone = sender<CustomDisableAnalyticsSender>(alone, "disabled_alone", 0.5f);
    engine.step();
    engine.set_time_scale(0);

    disabled_alone.set_enabled(false);  // its object stays active: the real-time routine
    parent.set_active(false);           // the child goes with it: the engine's call in game time
    EXPECT_TRUE(events().empty());
    engine.run_seconds(0.6);
    EXPECT_EQ(events(), (std::vector<std::string>{"disabled_alone"}));
    engine.set_time_scale(1);
    engine.run_seconds(0.6);
    EXPECT_EQ(events(), (std::vector<std::string>{"disabled_alone", "closed_with_panel"}));
}

TEST_F(AdaptersTest, AnEnableSenderWithADelayWaitsItOut) {
    bridge_to_facade();
    auto& object = engine.create_object("shown");
    object.set_active(false);
    sender<CustomEnableAnalyticsSender>(object, "shown_later", 0.15f);
    object.set_active(true);
    EXPECT_TRUE(events().empty());
    engine.run_seconds(0.1);
    EXPECT_TRUE(events().empty());
    engine.run_seconds(0.1);
    EXPECT_EQ(events(), (std::vector<std::string>{"shown_later"}));
}

TEST_F(AdaptersTest, WordSettersSetTheirWordOnAClickAndOnACrossPromotionClick) {
    auto& button_object = engine.create_object("shopButton");
    auto& button = button_object.add_component<platform::Button>();
    auto& setter = button_object.add_component<ButtonSetAnalyticsKey>();
    setter.key = "place";
    setter.value = "shop";
    button.click();
    EXPECT_EQ(Words::GetAnalyticsWord("place"), "shop");

    auto& cross_object = engine.create_object("cross");
    auto& cross = cross_object.add_component<CrossClickedAnalyticsKey>();
    cross.key = "place";
    cross.value = "cross";
    VoxEvents::Ad::OnCrossClicked();  // before its start: not listening yet
    EXPECT_EQ(Words::GetAnalyticsWord("place"), "shop");
    engine.step();
    VoxEvents::Ad::OnCrossClicked();
    EXPECT_EQ(Words::GetAnalyticsWord("place"), "cross");
    engine.destroy_immediate(cross_object);
    EXPECT_EQ(VoxEvents::Ad::CrossClicked.Count(), 0u);
    engine.destroy(setter);
    engine.step();
    EXPECT_EQ(button.on_click.listener_count(), 0u);
}

}  // namespace
}  // namespace analytics_test
