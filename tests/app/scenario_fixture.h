#pragma once
// Scenario steps on the "menu" scene, driven frame by frame on the simulated clock: levels of the
// test's own on the cards, swipes and clicks through the engine's pointer input, taps on the tap
// area at a chosen place of a tile, waits on the object's tile, and what the player sees (widget
// texts, panels, the object, the song).
//
// A test writes its levels first (write_card_level), then opens the menu (open_menu): the level
// files of a card are found in the test's content folder before the shipped ones, and its song is
// a short generated one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/autoplay.h"
#include "app/menu_scene.h"
#include "frontend/carousel/re_center_cards.h"
#include "frontend/carousel/scroll_my_new.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/press.h"
#include "menu_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/base/settings.h"
#include "platform/core/game_object.h"
#include "platform/java/java_bridge.h"
#include "platform/java/java_messages.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "sdk/adsched/interstitial_window_controller.h"
#include "sdk/adsched/marks.h"
#include "sdk/events/native_bridge.h"

namespace scenario {

using platform::GameObject;
using platform::Vec3;

// The ground map of `n` plain tiles.
inline std::string plain(int n) { return std::string(static_cast<std::size_t>(n), '.'); }

class ScenarioTest : public app_testing::MenuTest {
protected:
    static constexpr double fps = 60;
    // At 90 quarter notes per minute a tile lasts 10 frames: the object moves 0.1 tile a frame and
    // stands on whole tenths of a tile.
    static constexpr int bpm = 90;

    ScenarioTest() { engine.device().set_language(platform::Language::english); }

    // The level files of card `card` (its name: Spring ...): note track, ground map and a song of
    // `seconds`; the card plays them once the menu is open.
    void write_card_level(int card, const std::string& map, double seconds = 10, int tempo = bpm) {
        const std::string name = app::level_names.at(static_cast<std::size_t>(card));
        std::ofstream(folder / "midi" / (name + ".txt"), std::ios::binary)
            << app_testing::sixteenths(static_cast<int>(map.size()), tempo);
        std::ofstream(folder / "maps" / ("state_ground" + name + ".txt"), std::ios::binary) << map;
        app_testing::write_wav(folder / "audio" / (name + "_scenario.wav"), seconds);
        songs_[card] = "audio/" + name + "_scenario";
    }

    void open_menu() {
        app::register_menu_scene(engine);
        engine.load_scene("menu");
        engine.run_frames(2);  // laid out; the catalogue shows the first card
        ASSERT_TRUE(core_panel::Instance);
        for (const auto& [card, song] : songs_) {
            core_level* lvl = panel()._cLevel.at(static_cast<std::size_t>(card)).get();
            ASSERT_NE(lvl, nullptr);
            lvl->_clipLevel = app::load_clip(engine.resources(), song);
            ASSERT_NE(lvl->_clipLevel, nullptr) << song;
        }
    }

    // --- what is there
    core_panel& panel() { return *core_panel::Instance; }
    core_level& level() { return *panel()._currentLvl; }
    scroll_myNew& carousel() { return *engine.find("Canvas")->get_component<scroll_myNew>(); }
    reCenter_cards& catalogue() { return *panel()._rCenter->game_object().get_component<reCenter_cards>(); }
    platform::AudioSource& song() { return *level()._player; }
    platform::AudioSource& preview() {
        return *panel()._rCenter->game_object().get_component<platform::AudioSource>();
    }

    // The object at `path` ("Canvas/_winnerPanel/winTitle"), active or not.
    GameObject& object(std::string_view path) {
        GameObject* at = nullptr;
        std::size_t begin = 0;
        while (begin <= path.size()) {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            const std::string_view part = path.substr(begin, end - begin);
            GameObject* next = nullptr;
            if (!at) {
                for (auto* o : engine.find_all(std::string(part)))
                    if (!o->parent()) next = o;
            } else {
                for (const auto& child : at->children())
                    if (child->name() == part) next = child.get();
            }
            if (!next) throw std::runtime_error("no object " + std::string(path));
            at = next;
            begin = end + 1;
        }
        return *at;
    }
    std::string text_of(std::string_view path) {
        return object(path).get_component<platform::Text>()->text();
    }
    bool shown(std::string_view path) { return object(path).active_in_hierarchy(); }
    bool shown(const platform::Ref<GameObject>& o) { return o && o->active_in_hierarchy(); }

    // --- the object
    Vec3 user() { return level()._userTrans->local_position(); }
    int tile() {
        const Vec3 p = user();
        return core_level::nearest(p.x) + core_level::nearest(p.z);
    }
    // Its coordinate along the axis of travel.
    float along() { return level()._side ? user().x : user().z; }
    bool standing() { return std::fabs(user().y + 1) < 0.02f; }
    // Tile k's centre on the axis the object travels along.
    float centre(int k) {
        const Vec3 c = level()._groundEffects.at(static_cast<std::size_t>(k))->transform().local_position();
        return level()._side ? c.x : c.z;
    }

    // --- waiting, on the simulated clock
    bool wait_until(const std::function<bool()>& condition, double seconds = 30) {
        return engine.run_until(condition, static_cast<long>(seconds * fps));
    }
    // The level prepared and waiting for its starting tap, the object standing on its tile.
    bool wait_ready(double seconds = 30) {
        return wait_until(
            [&] {
                core_level& l = level();
                return l._isDoneCreateMap && l._inGame && l._FirstClick && !l._pause && standing();
            },
            seconds);
    }
    bool wait_until_tile(int k, double seconds = 30) {
        return wait_until([&] { return tile() == k; }, seconds);
    }
    // The end-of-run panel is up and the run is over.
    bool wait_end(double seconds = 30) {
        return wait_until([&] { return shown(panel()._winnerPanel) && !level()._inGame; }, seconds);
    }

    // --- input through the engine
    static platform::Vec2 centre_of(const GameObject& o) {
        const auto c = platform::rect_transform_of(const_cast<GameObject&>(o)).world_corners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // A pointer pressed and let go on the widget; it must be what the pointer hits there.
    static void click(platform::Engine& e, const GameObject& o) {
        const platform::Vec2 at = centre_of(o);
        GameObject* hit = e.system<platform::EventSystem>().raycast(at);
        EXPECT_EQ(hit, &o) << o.name() << " is covered by " << (hit ? hit->name() : "nothing");
        auto& input = e.system<platform::Input>();
        input.inject_pointer_down(at.x, at.y);
        input.inject_pointer_up(at.x, at.y);
        e.step();
    }
    void click(const GameObject& o) { click(engine, o); }
    void click(std::string_view path) { click(object(path)); }
    // A drag across the carousel by `dx` pixels (negative: the finger moves left) over `frames`.
    void drag(float dx, int frames) {
        auto& input = engine.system<platform::Input>();
        const float x0 = 540, y = 960;
        EXPECT_EQ(engine.system<platform::EventSystem>().raycast({x0, y}),
                  &object("Canvas/menuPanel/carouselArea"));
        input.inject_pointer_down(x0, y);
        engine.step();
        for (int i = 1; i <= frames; ++i) {
            input.inject_pointer_move(x0 + dx * static_cast<float>(i) / static_cast<float>(frames), y);
            engine.step();
        }
        input.inject_pointer_up(x0 + dx, y);
        engine.step();
    }
    void swipe_left() { drag(-400, 3); }  // the next card
    void swipe_right() { drag(400, 3); }  // the previous card
    // The card chosen by swipes to the left, its play button pressed, and the starting tap once
    // the level is ready.
    void play_card(int card) {
        for (int i = 0; i < card; ++i) {
            swipe_left();
            engine.run_frames(30);
        }
        click("Canvas/menuPanel/playBtn");
        ASSERT_TRUE(wait_ready());
        tap();
    }
    // A pointer on the tap area; it acts where the object stands now (the level moves it after the
    // input of the next frame).
    void tap() {
        const GameObject& area = panel()._press->game_object();
        const platform::Vec2 at = centre_of(area);
        EXPECT_EQ(engine.system<platform::EventSystem>().raycast(at), &area);
        auto& input = engine.system<platform::Input>();
        input.inject_pointer_down(at.x, at.y);
        input.inject_pointer_up(at.x, at.y);
        engine.step();
    }
    // A tap on the frame at which the object is nearest to `offset` tiles past tile k's centre.
    bool tap_at_tile(int k, float offset = 0) {
        const float step = static_cast<float>(1 / fps) / (2 * level()._timeStep);
        const auto due = [&] { return app::autoplay::nearest_now(along(), step, centre(k) + offset); };
        if (along() > centre(k) + offset + 0.5f) return false;  // already past
        if (!wait_until(due)) return false;
        tap();
        return true;
    }

    // --- the scheduler's windows (a mark on Replay, Home or the pause panel's Menu opens them)
    // The id of the window on screen ("LevelOfferWindow", "NativeAdWindow"); empty when none.
    std::string interstitial_shown() {
        auto* controller = engine.find_component<InterstitialWindowController>();
        if (!controller || !controller->currentInterstitialWindow) return "";
        const auto& w = controller->currentInterstitialWindow->window;
        return w && w->active_in_hierarchy() ? controller->currentInterstitialWindow->Id : "";
    }
    bool blocked() { return shown("InterstitialManager/block/view"); }
    // Waits out a delayed mark's overlay, then closes the window a mark opened as a player does
    // (the offer's close button; a native ad closes with the ad); false when none came.
    bool dismiss_interstitial() {
        wait_until([&] { return !blocked() && !interstitial_shown().empty(); }, 3);
        const std::string id = interstitial_shown();
        if (id.empty()) return false;
        if (id == "LevelOfferWindow") click("InterstitialManager/windows/LevelOfferWindow/box/closeBtn");
        return wait_until([&] { return interstitial_shown().empty(); }, 10);
    }

    std::vector<std::string> events() const { return record->events(); }
    int count_events(const std::string& name) const {
        int n = 0;
        for (const auto& e : record->events()) n += e == name ? 1 : 0;
        return n;
    }

private:
    std::map<int, std::string> songs_;
};

// The host's Java service com.nimbo.events.Event behind the ads, on manual time: nothing it
// answers reaches the scene until the test lets the service's time go on (flush, advance).
namespace event_service {
inline platform::JavaClass java() { return platform::JavaClass::bind("com.nimbo.events.Event"); }
inline void reset() { java().call_static_void("reset", "()V"); }
inline void fresh() {
    reset();
    java().call_static_void("setManualTime", "(Z)V", {true});
}
inline int flush() { return java().call_static_int("flush", "()I"); }
inline int advance(std::int32_t ms) { return java().call_static_int("advance", "(I)I", {ms}); }
inline void script_rewarded_video(bool available, std::int32_t load_ms, std::int32_t show_ms,
                                  std::int32_t reward, bool watched_to_end) {
    java().call_static_void("scriptRewardedVideo", "(ZIIIZ)V",
                            {available, load_ms, show_ms, reward, watched_to_end});
}
inline int calls_of(const std::string& method) {
    const std::string record = java().call_static_string("record", "()Ljava/lang/String;");
    const std::string needle = "\"method\": \"" + method + "\"";
    int n = 0;
    for (std::size_t at = record.find(needle); at != std::string::npos; at = record.find(needle, at + 1)) ++n;
    return n;
}
}  // namespace event_service

// Chooses the host's Java services before the program's objects start (the first base is made
// first), and takes the choice back afterwards.
struct java_host_choice {
    java_host_choice() {
        platform::settings::unset("java_disable");
        platform::settings::set("native_host", "jvm");
        VoxEvents::NativeBridge::ResetForTests();
    }
    ~java_host_choice() {
        platform::settings::unset("native_host");
        VoxEvents::NativeBridge::ResetForTests();
    }
};

// Routes the host's messages to `engine` and puts the service on fresh manual time; empty, or why
// the host cannot be used here.
inline std::string bind_java_host(platform::Engine& engine) {
    std::string why;
    if (!platform::jvm_available(&why)) return "no JVM on this machine: " + why;
    try {
        platform::route_java_messages(engine);
        event_service::fresh();
    } catch (const platform::JavaError& e) {
        return std::string("the Java service cannot be bound: ") + e.what();
    }
    return "";
}

class JvmScenarioTest : private java_host_choice, public ScenarioTest {
protected:
    void SetUp() override {
        if (const auto why = bind_java_host(engine); !why.empty()) GTEST_SKIP() << why;
        jvm_ = true;
    }
    ~JvmScenarioTest() override {
        if (jvm_) event_service::reset();
    }
    // The service's answers due after `ms` more of its time, delivered at the next frame.
    void answers(std::int32_t ms = 0) {
        if (ms > 0)
            event_service::advance(ms);
        else
            event_service::flush();
        engine.step();
    }

private:
    bool jvm_ = false;
};

}  // namespace scenario
