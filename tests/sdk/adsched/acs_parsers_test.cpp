/*
 * Checks how configuration JSON becomes the records, lists and flags the ad scheduler works with,
 * first parser by parser and then through the component that reads a whole stored document. The
 * parser tests need no engine: they pass a JSON text to a parser and look at the result. The later
 * tests write a packaged file into the fixture's folder, add a source with three bare records, and
 * read values through its getters or by path. Files, language and time scale are set before the
 * objects that depend on them are asked or enabled.
 */
#include "sdk/adsched/acs_parsers.h"

#include <gmock/gmock.h>

#include "adsched_fixture.h"
#include "platform/ui/text.h"
#include "sdk/adsched/acs_parse_data.h"

namespace {

using adsched_testing::AdschedTest;
using platform::JsonNode;

// A null record becomes "(none)", so a list with a hole fails a comparison with a readable message
// instead of crashing.
std::vector<std::string> ids(const std::vector<InterstitialDataPtr>& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d ? d->Id() : "(none)");
    return out;
}

TEST(AcsCycleParser, UnknownIdsTakeTheDefaultAndEmptyCyclesStay) {
    auto a = std::make_shared<InterstitialData>();
    a->id = "a";
    auto fallback = std::make_shared<InterstitialData>();
    fallback->id = "default";
    std::vector<InterstitialCyclesData> cycles;
    // The position in the outer array becomes NumberOfVersion. The empty second cycle must still
    // produce an entry, because dropping it would shift the numbers of the cycles after it.
    AcsCycleParser::InitCycles(fallback, {a}, JsonNode::parse(R"([["a", "zz"], []])"), cycles);
    ASSERT_EQ(cycles.size(), 2u);
    EXPECT_EQ(cycles[0].NumberOfVersion, 0);
    EXPECT_THAT(ids(cycles[0].interstitialData), ::testing::ElementsAre("a", "default"));
    EXPECT_EQ(cycles[1].NumberOfVersion, 1);
    EXPECT_TRUE(cycles[1].interstitialData.empty());

    // without a default an unknown id is left out; a number names the record of its digits
    auto seven = std::make_shared<InterstitialData>();
    seven->id = "7";
    // The vector still holds the two cycles of the first call, so the size of 1 below also shows
    // that the parser replaces the old content instead of appending.
    AcsCycleParser::InitCycles(nullptr, {a, seven}, JsonNode::parse(R"([["zz", 7, "a"]])"), cycles);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_THAT(ids(cycles[0].interstitialData), ::testing::ElementsAre("7", "a"));

    std::vector<StartInterstitialData> starts;
    // Unlike in a cycle, an unknown id without a default keeps its place here as a null record:
    // "zz" stays at index 0 and "a" at index 1. Code that walks this list has to expect null.
    AcsCycleParser::InitStartInterstitial(nullptr, {a}, JsonNode::parse(R"(["zz", "a"])"), starts);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].interstitialData, nullptr);
    EXPECT_EQ(starts[1].interstitialData, a);
}

TEST(AcsInterstitialParser, KnownRecordsTakeTheirIntervalOthersKeepTheirs) {
    auto a = std::make_shared<InterstitialData>();
    a->id = "a";
    auto b = std::make_shared<InterstitialData>();
    b->id = "b";
    b->interval = 30;
    // Matching is by id. "zz" has no record and is passed over, while b is not in the node and
    // must keep the 30 set above.
    AcsInterstitialParser::InitInterstitials(
        {a, b}, JsonNode::parse(R"({"a": {"interval": 5}, "zz": {"interval": 1}})"));
    EXPECT_EQ(a->Interval(), 5);
    EXPECT_EQ(b->Interval(), 30);
}

TEST(AcsMarkParser, KeysInTheNodeChangeOthersStay) {
    // "kept" is absent from the node below, so it shows that a missing key is not read as false.
    MarkData mark{{{"on", false}, {"off", true}, {"kept", true}}};
    AcsMarkParser::InitMark(&mark, JsonNode::parse(R"({"on": true, "off": false, "other": true})"));
    EXPECT_TRUE(mark.InterstitialKeys[0].isShowing);
    EXPECT_FALSE(mark.InterstitialKeys[1].isShowing);
    EXPECT_TRUE(mark.InterstitialKeys[2].isShowing);
    AcsMarkParser::InitMark(nullptr, JsonNode::parse("{}"));  // no asset: nothing
}

TEST(OfferButtonTextParser, TheLanguageOrEnglishOrNothing) {
    using L = platform::Language;
    const std::map<std::string, std::string> english{{"EN", "Play"}};
    const std::map<std::string, std::string> german{{"DE", "Spielen"}};
    const std::map<std::string, std::string> both{{"EN", "Play"}, {"ZH", "玩"}};
    // German is not in the table, so the English entry is used.
    EXPECT_EQ(OfferButtonTextParser::CurrentButtonText(english, L::german), "Play");
    // Neither Polish nor English is present. The result is an empty string, not some other
    // language that happens to be there.
    EXPECT_EQ(OfferButtonTextParser::CurrentButtonText(german, L::polish), "");
    EXPECT_EQ(OfferButtonTextParser::CurrentButtonText(german, L::german), "Spielen");
    // Traditional Chinese is looked up under the general "ZH" key.
    EXPECT_EQ(OfferButtonTextParser::CurrentButtonText(both, L::chinese_traditional), "玩");
    // "XX" is no known language code and is dropped, which leaves one entry of the two.
    EXPECT_EQ(
        OfferButtonTextParser::ParseJsonToDictionary(JsonNode::parse(R"({"EN": "a", "XX": "b"})")).size(),
        1u);
}

// The whole reading of a stored configuration by the scheduler's source.
class AcsInfoManagerTest : public AdschedTest {
protected:
    // The source reading `shipped` as the game's packaged configuration.
    AcsInfoManager& source(const std::string& shipped) {
        // The file is written before the component exists, so the text is in place whenever the
        // component first reads it.
        platform::testing::write_file(folder / "raw/default_storage_config.json", shipped);
        auto& o = engine.create_object("Scheduler");
        auto& m = o.add_component<AcsInfoManager>();
        m.local = true;
        // The interval of these records is left at its default, which the test of broken
        // configurations relies on when it expects 60.
        for (const char* id : {"c0", "c1", "s0"}) {
            auto d = std::make_shared<InterstitialData>();
            d->id = id;
            m.interstitialData.push_back(d);
        }
        return m;
    }
};

TEST_F(AcsInfoManagerTest, SessionsSelectTheirVersionsInOrder) {
    // The asset starts with "home" off, so the check at the end can pass only if the configuration
    // has turned it on.
    write_marks(R"({"InterstitialKeys": [{"key": "home", "isShowing": false}]})");
    auto& m = source(R"({"offers": {"version": "7", "config": {
        "Interstitial": {"c0": {"interval": 12}},
        "InterstitialKeys": {"home": true},
        "Cycles": [["c0"], ["c1", "c0"]],
        "StartInterstitial": ["s0"],
        "InterstitialOnSessions": [{"Cycles": 1}, {"Cycles": 0, "StartInterstitial": 0}, {"Cycles": 9}]}}})");
    // The entries of InterstitialOnSessions pick cycles by number: 1 gives c1, c0 and then 0 gives
    // c0. The result follows the order of the sessions, not that of "Cycles".
    const auto cycles = m.GetInterstitialCycles();
    ASSERT_EQ(cycles.size(), 2u);  // version 9 does not exist: it adds nothing
    EXPECT_THAT(ids(cycles[0].interstitialData), ::testing::ElementsAre("c1", "c0"));
    EXPECT_THAT(ids(cycles[1].interstitialData), ::testing::ElementsAre("c0"));
    // One session alone names a start list, so there is a single number, not one per session.
    EXPECT_EQ(m.NumberOfStartInterstitial, std::vector<std::int32_t>{0});
    ASSERT_EQ(m.GetStartInterstitialDatas().size(), 1u);
    EXPECT_EQ(AcsInfoManager::OffersVersion, "7");
    EXPECT_EQ(m.interstitialData[0]->Interval(), 12);
    EXPECT_TRUE(Mark::KeyIsOn("home"));  // the asset keeps the configuration's key
}

TEST_F(AcsInfoManagerTest, ABrokenOrMissingConfigurationLeavesTheSceneDefaults) {
    for (const char* stored :
         {"{not json", R"({"offers": {"version": "3"}})", R"({"other": {}})", "", "[]"}) {
        // The source's state is static. Without this reset, a later round would see the
        // initialized flag of the round before.
        AcsInfoManager::ResetForTests();
        auto& m = source(stored);
        EXPECT_TRUE(m.GetInterstitialCycles().empty()) << stored;
        // A failed reading still counts as initialized.
        EXPECT_TRUE(AcsInfoManager::IsInitialized);
        EXPECT_EQ(m.interstitialData[0]->Interval(), 60);
    }
}

TEST_F(AcsInfoManagerTest, TheLocalSourceStoresTheShippedFile) {
    auto& m =
        source(R"({"offers": {"config": {"Cycles": [["c0"]], "InterstitialOnSessions": [{"Cycles": 0}]}}})");
    EXPECT_EQ(m.GetInterstitialCycles().size(), 1u);
    // Reading through the getter has also put the packaged text into the preferences.
    EXPECT_THAT(engine.prefs().get_string("default_storage_configs"), ::testing::HasSubstr("\"Cycles\""));
}

TEST_F(AcsInfoManagerTest, PathReadersWalkUnderTheOffersConfig) {
    // no server answers: the configuration step stores the packaged file of a first run
    platform::testing::write_file(
        folder / "raw/app_config.json",
        R"({"acs": {"options": [{"provider": "offers"}], "main_acs_domain": "http://127.0.0.1:1"}})");
    // The returned component is not needed: the path readers below are static or look the value up
    // themselves.
    source(R"({"offers": {"config": {"Cross": {"Mode": " 'CROSS' ", "Wait": 2, "On": true}}}})");
    // The surrounding spaces and single quotes are stripped from the stored " 'CROSS' ".
    EXPECT_EQ(AcsParseData::GetElement("Cross/Mode"), "CROSS");
    // The walk stops at the first missing step and yields an empty string.
    EXPECT_EQ(AcsParseData::GetElement("Cross/Missing/Deeper"), "");
    auto& o = engine.create_object("objects");
    auto& cross = engine.create_object("cross", &o);
    auto& text = engine.create_object("text", &o);
    auto& pick = o.add_component<AcsEnableObject>();
    pick.ActivateOnEnable = false;
    // The stored value is "CROSS" and the key "Cross", so the object is expected to be picked in
    // spite of the difference in case.
    pick.objectKeys = {{"Cross", &cross}, {"text", &text}};
    pick.acsDataKey = "Cross/Mode";
    pick.Activate();
    EXPECT_TRUE(cross.active_self());
    EXPECT_FALSE(text.active_self());

    auto& reader = o.add_component<CustomDataParser>();
    reader.dataLink = "Cross/Wait";
    EXPECT_EQ(reader.GetElement(), "2");
    // Emptying the store shows that the second reading does not go back to the preferences.
    engine.prefs().set_string("default_storage_configs", "{}");
    EXPECT_EQ(reader.GetElement(), "2");  // the node found is kept
}

// The scene components that take a value by path when their object is enabled.
TEST_F(AcsInfoManagerTest, SceneComponentsTakeTheirValueWhenEnabled) {
    platform::testing::write_file(
        folder / "raw/app_config.json",
        R"({"acs": {"options": [{"provider": "offers"}], "main_acs_domain": "http://127.0.0.1:1"}})");
    source(R"({"offers": {"config": {"ShowObject": true, "Off": false, "Name": " 'x' ",
        "Title": {"EN": "Hello", "DE": "Hallo"}, "French": {"FR": "Salut"}, "Wait": 2}}})");
    engine.device().set_language(platform::Language::german);
    auto& holder = engine.create_object("holder");
    // The holder stays inactive while its children are built, so that no component acts before its
    // path and targets are set.
    holder.set_active(false);
    auto& shown = engine.create_object("shown");
    auto& hidden = engine.create_object("hidden");
    auto& later = engine.create_object("later");
    later.set_active(false);
    auto& on = engine.create_object("on", &holder);
    // No path is assigned here; the component's own default leads to "ShowObject".
    on.add_component<AcsBoolEnable>().obj = {&shown};  // "ShowObject": true
    auto& off = engine.create_object("off", &holder);
    auto& off_switch = off.add_component<AcsBoolEnable>();
    off_switch.acsDataKey = "Off";
    off_switch.obj = {&hidden};
    std::vector<std::string> passed;
    auto& set = engine.create_object("set", &holder).add_component<AcsCustomDataSet>();
    set.acsDataKey = "Name";
    set.OnSetStringEvent.add([&](const std::string& v) { passed.push_back(v); });
    struct Changer {
        const char* path;
        const char* text;  // after the change
    };
    // "Title" has a German text. "French" has neither German nor English, so the text is emptied.
    // "Missing" leads to no node, so the text stays untouched.
    const std::vector<Changer> changers{{"Title", "Hallo"}, {"French", ""}, {"Missing", "as built"}};
    std::vector<platform::Text*> texts;
    for (const auto& c : changers) {
        auto& o = engine.create_object(c.path, &holder);
        auto& t = o.add_component<platform::Text>();
        t.set_text("as built");
        texts.push_back(&t);
        o.add_component<AcsTextChanger>().acsDataKey = c.path;
    }
    auto& timer = engine.create_object("timer", &holder).add_component<AcsTimer>();
    timer.acsDataKey = "Wait";
    timer.obj = {&later};

    // Time has to stand still before the holder is activated, or the wait would begin to run down
    // at once.
    engine.set_time_scale(0);  // the timer waits game time
    holder.set_active(true);
    engine.step();
    EXPECT_TRUE(shown.active_self());
    EXPECT_FALSE(hidden.active_self());
    EXPECT_EQ(passed, std::vector<std::string>{"x"});
    for (std::size_t i = 0; i < changers.size(); ++i) EXPECT_EQ(texts[i]->text(), changers[i].text) << changers[i].path;
    // 180 frames of 1/60 s are 3 s of clock time, longer than the 2 s wait, yet with a scale of 0
    // nothing may happen.
    engine.run_frames(180);
    EXPECT_FALSE(later.active_self());
    engine.set_time_scale(1);
    // 110 frames are about 1.83 s, just short of 2 s. The 15 frames after them bring the total to
    // about 2.08 s, past the limit.
    engine.run_frames(110);
    EXPECT_FALSE(later.active_self());
    engine.run_frames(15);
    EXPECT_TRUE(later.active_self());
}

}  // namespace
