#include "app/monkey.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include "app/analytics_record.h"
#include "app/autoplay.h"
#include "app/cross_promo_content.h"
#include "app/memory_map.h"
#include "app/menu_scene.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "frontend/views/open_url_policy_button.h"
#include "game/press.h"
#include "platform/base/log.h"
#include "platform/core/game_object.h"
#include "platform/core/object_storage.h"
#include "platform/java/java_bridge.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/video/video_player.h"

namespace app {

using platform::GameObject;
using platform::Vec2;

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

std::string figures_line(const monkey_figures& f) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "monkey: %.1f s of game time, %ld frames, levels %d started %d won %d lost, %ld events sent, "
                  "ads shown %d rewarded %d interstitial, %ld clicks %ld taps %ld swipes, resident memory %ld kB "
                  "at the start, %ld kB after the first level, at most %ld kB after %d later ones, %ld kB now",
                  f.game_time, f.frames, f.levels_started, f.levels_won, f.levels_lost, f.events, f.rewarded_videos,
                  f.interstitials, f.clicks, f.taps, f.swipes, f.rss_start_kb, f.rss_first_kb, f.rss_later_kb,
                  f.later_readings, f.rss_kb);
    return buf;
}

namespace {

Vec2 centre_of(GameObject& o) {
    const auto c = platform::rect_transform_of(o).world_corners();
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

bool inside(const GameObject* hit, const GameObject& o) {
    for (; hit; hit = hit->parent())
        if (hit == &o) return true;
    return false;
}

// The buttons a finger could press now: active, interactable and the first thing under their centre.
std::vector<std::pair<GameObject*, Vec2>> pressable(platform::Engine& engine) {
    std::vector<std::pair<GameObject*, Vec2>> found;
    auto& events = engine.system<platform::EventSystem>();
    for (auto* scene : engine.open_scenes())  // (not the privacy policy's: it leaves the game for the browser)
        for (auto* root : scene->root_objects())
            for (auto* b : root->get_components_in_children<platform::Button>()) {
                GameObject& o = b->game_object();
                if (!b->is_active_and_enabled() || !b->interactable() || !o.get_component<platform::RectTransform>() ||
                    o.get_component<OpenUrlPolicyButton>())
                    continue;
                const Vec2 at = centre_of(o);
                if (inside(events.raycast(at), o)) found.emplace_back(&o, at);
            }
    return found;
}

// Whether a video plays on screen (the cross-promotion's window shows one): while it plays it holds
// its pictures and buffers, which it gives back when it stops.
bool video_playing(platform::Engine& engine) {
    for (auto* scene : engine.open_scenes())
        for (auto* root : scene->root_objects())
            for (auto* v : root->get_components_in_children<platform::VideoPlayer>())
                if (v->is_active_and_enabled() && v->is_playing()) return true;
    return false;
}

// Counts the host's calls to show ads since the last look, and forgets them.
void count_ads(monkey_figures& f) {
    try {
        auto event = platform::JavaClass::bind("com.nimbo.events.Event");
        const std::string record = event.call_static_string("record", "()Ljava/lang/String;");
        event.call_static_void("clearRecord", "()V");
        const auto count = [&](const std::string& method) {
            const std::string needle = "\"method\": \"" + method + "\"";
            int n = 0;
            for (auto at = record.find(needle); at != std::string::npos; at = record.find(needle, at + 1)) ++n;
            return n;
        };
        f.rewarded_videos += count("showRewardedVideo");
        f.interstitials += count("showInterstitial");
        // the promoted pages the host was asked to open and the analytics calls: recorded there, not
        // needed here (the analytics events are counted through the bridge's record)
        platform::JavaClass::bind("com.nimbo.host.Browser").call_static_void("clearRecord", "()V");
        platform::JavaClass::bind("com.nimbo.analytics.EventGenerator").call_static_void("clearRecord", "()V");
    } catch (const platform::JavaError&) {
        // no host's Java services: ads are simulated, and not counted
    }
}

}  // namespace

bool put_host_on_manual_time() {
    try {
        platform::JavaClass::bind("com.nimbo.events.Event").call_static_void("setManualTime", "(Z)V", {true});
        return true;
    } catch (const platform::JavaError& e) {
        platform::Log::instance().warning(std::string("the host's Java service stays on its own time: ") + e.what());
        return false;
    }
}

int run_monkey(platform::Engine& engine, AnalyticsRecord* record, const monkey_options& options,
               std::ostream& out, monkey_figures* figures_out) {
    monkey_figures f;
    std::mt19937_64 rng(options.seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    const auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    open_menu_scene(engine);
    // The cross-promotion's window comes first, before the first level: its video brings in the
    // video libraries and their buffers once, on first use, so the memory read after the first level
    // already holds that one-time cost and what grows after it is what play leaves behind.
    show_window_on_menu(engine, "cross_promo");
    auto& bot = engine.create_object("monkey_autoplay").add_component<autoplay>();
    engine.dont_destroy_on_load(bot.game_object());
    bot.set_enabled(false);
    engine.run_frames(2);

    auto& input = engine.system<platform::Input>();
    auto& events = engine.system<platform::EventSystem>();
    const double start = engine.time().unscaled_time;
    const long frames_at = engine.time().frame_count;
    f.rss_start_kb = resident_kb();
    double next_report = options.report_every, next_count = 10;
    long next_action = engine.time().frame_count + 30;
    bool was_in_game = false, level_played = false;
    double read_at = -1;  // game time of the next reading after a level; -1: none due
    bool video_seen = false;   // a video played on the menu when the reading was due
    double left_at = 0;        // game time the last level played was left at
    std::string why;
    std::map<std::string, long> clicked;  // the buttons pressed, by name
    std::map<std::string, long> mappings;  // with `trace`: the resident memory by mapping at the last reading
    long last_kb = 0;
    std::string last_level;
    if (options.trace) mappings = resident_by_mapping();

    const auto step = [&] {
        engine.step();
        if (options.jvm_time) {
            try {
                platform::JavaClass::bind("com.nimbo.events.Event")
                    .call_static_int("advance", "(I)I", {static_cast<std::int32_t>(engine.time().unscaled_delta_time * 1000 + 0.5)});
            } catch (const platform::JavaError&) {
            }
        }
    };
    const auto take_events = [&] {
        bot.taps.clear();  // the bot's record of its taps is read by nothing here: it does not grow either
        bot.taps.shrink_to_fit();
        if (!record) return;
        for (const auto& e : record->events()) {
            ++f.events;
            if (e.rfind("LogStartScene_", 0) == 0) ++f.levels_started;
            if (e.rfind("LogCompleteLevel_", 0) == 0) ++f.levels_won;
            if (e.rfind("LogDeadOnLevel", 0) == 0) ++f.levels_lost;
        }
        record->clear();  // the monkey keeps only the counts, so its own bookkeeping does not grow
    };

    while (engine.time().unscaled_time - start < options.seconds) {
        step();
        if (engine.quit_requested()) {
            why = "the program asked to quit";
            break;
        }
        core_panel* panel = core_panel::Instance.get();
        if (!panel) {
            why = "the menu's panel is gone";
            break;
        }
        core_level* level = panel->_currentLvl.get();
        const bool in_game = level && level->_inGame;
        if (in_game && !was_in_game) {
            bot.set_enabled(chance(0.6));  // this stretch played right or not
            last_level = level->name();
        }
        was_in_game = in_game;
        const double played = engine.time().unscaled_time - start;

        // a level played and then put away for the menu: the memory is read a second later, with no
        // video playing (a second after it stopped; a level started meanwhile skips the reading). A
        // level whose object is inactive while the menu is hidden is not put away: a share sheet
        // answered later brings it back.
        const bool menu_shown = panel->menuPanel && panel->menuPanel->active_in_hierarchy();
        const bool on_menu = menu_shown && (!level || !level->game_object().active_self());
        if (in_game && !on_menu) level_played = true;  // (a level left by the pause panel's menu stays "in game")
        if (level_played && on_menu) {
            level_played = false;
            read_at = played + 1;
            left_at = played;
            video_seen = false;
        }
        if (read_at >= 0 && played >= read_at) {
            read_at = -1;
            if (on_menu && !level_played && video_playing(engine)) {
                read_at = played + 0.1;
                video_seen = true;
            } else if (on_menu && !level_played && video_seen) {
                read_at = played + 1;
                video_seen = false;
            } else if (on_menu && !level_played) {
                const long kb = resident_kb();
                if (options.trace) {
                    const auto now = resident_by_mapping();
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "monkey: at %.1f s, %s left at %.1f s: resident memory %ld kB (%+ld kB)",
                                  played, last_level.c_str(), left_at, kb, last_kb ? kb - last_kb : 0);
                    out << buf;
                    out << ", " << platform::ObjectStorageGroup::blocks_in_use() << " storage blocks in use";
                    out << "; " << mapping_changes(mappings, now, 256) << "; " << arenas_line() << '\n';
                    mappings = now;
                    last_kb = kb;
                }
                if (f.rss_first_kb == 0) {
                    f.rss_first_kb = kb;
                    out << "monkey: the first level was left at " << left_at << " s, resident memory " << kb
                        << " kB\n" << std::flush;
                } else {
                    f.rss_later_kb = std::max(f.rss_later_kb, kb);
                    ++f.later_readings;
                }
            }
        }

        if (played >= next_count) {
            take_events();
            if (options.jvm_time) count_ads(f);
            next_count = played + 10;
        }
        if (played >= next_report) {
            f.game_time = played;
            f.frames = engine.time().frame_count - frames_at;
            f.rss_kb = resident_kb();
            out << figures_line(f) << '\n' << std::flush;
            next_report += options.report_every;
        }
        if (engine.time().frame_count < next_action) continue;

        // one action, then a pause of a few frames to a second or so
        next_action = engine.time().frame_count + between(3, in_game ? 20 : 70);
        double what = std::uniform_real_distribution<double>(0, 1)(rng);
        const bool playing = in_game && !level->_pause && level->_isDoneCreateMap;
        // The bot plays; now and then a click (mostly the pause button), rarely enough that most of its
        // stretches last a whole song: a click every 20 seconds or so, a few in every song, left hardly
        // any run to its end, and no level won.
        if (playing && bot.enabled()) what = what < 0.0005 ? 0.55 : 2.0;
        GameObject* tap_area = panel->_press ? &panel->_press->game_object() : nullptr;
        if (what < 0.5 && tap_area && tap_area->active_in_hierarchy() && !bot.enabled()) {
            // a tap on the tap area, right or wrong as it falls
            const Vec2 at = centre_of(*tap_area);
            if (events.raycast(at) == tap_area) {
                input.inject_pointer_down(at.x, at.y);
                input.inject_pointer_up(at.x, at.y);
                ++f.taps;
            }
        } else if (what < 0.62 && !in_game) {
            // a swipe across the carousel, either way
            const float x0 = 540, y = 960, dx = chance(0.5) ? -400.0f : 400.0f;
            GameObject* area = engine.find("Canvas/menuPanel/carouselArea");
            if (area && events.raycast({x0, y}) == area) {
                input.inject_pointer_down(x0, y);
                step();
                for (int i = 1; i <= 3; ++i) {
                    input.inject_pointer_move(x0 + dx * static_cast<float>(i) / 3, y);
                    step();
                }
                input.inject_pointer_up(x0 + dx, y);
                ++f.swipes;
            }
        } else if (what < (in_game ? 0.56 : 1.0)) {
            // a click on any button that can be pressed now (rarely while a level runs: pause)
            const auto buttons = pressable(engine);
            if (!buttons.empty()) {
                std::size_t pick = static_cast<std::size_t>(between(0, static_cast<int>(buttons.size()) - 1));
                for (std::size_t i = 0; i < buttons.size(); ++i)  // Continue with a video, often
                    if (buttons[i].first->name() == "_btnRewardVideo" && chance(0.4)) pick = i;
                const auto& [o, at] = buttons[pick];
                input.inject_pointer_down(at.x, at.y);
                input.inject_pointer_up(at.x, at.y);
                ++f.clicks;
                ++clicked[o->name()];
            }
        }
    }
    take_events();
    if (options.jvm_time) count_ads(f);
    f.game_time = engine.time().unscaled_time - start;
    f.frames = engine.time().frame_count - frames_at;
    f.rss_kb = resident_kb();
    f.stopped = why;
    out << figures_line(f) << '\n';
    out << "monkey: buttons pressed:";
    for (const auto& [name, n] : clicked) out << ' ' << name << " " << n;
    out << '\n';
    int status = 0;
    if (!why.empty()) {
        out << "monkey: stopped: " << why << '\n';
        status = 1;
    }
    if (f.later_readings > 0) {
        const double growth =
            static_cast<double>(f.rss_later_kb - f.rss_first_kb) / static_cast<double>(f.rss_first_kb);
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "monkey: resident memory grew %.1f %% after the first level (limit %.1f %%), "
                      "on the menu after each level\n",
                      growth * 100, options.growth_limit * 100);
        out << buf;
        if (growth > options.growth_limit) status = 1;
    } else {
        out << "monkey: fewer than two levels were played and left; the resident memory cannot be compared\n";
        status = 1;
    }
    out << (status == 0 ? "monkey: passed\n" : "monkey: FAILED\n") << std::flush;
    if (figures_out) *figures_out = f;
    return status;
}

}  // namespace app
