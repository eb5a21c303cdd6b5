/*
 * Drives the engine frame by frame to play one level, or only to show the menu, and turns what it
 * observes into a JSON report, an exit code and printed lines. run_level opens the menu, picks a
 * level, notes the starting counts, then steps and samples the level's state until a result is
 * set. Because it polls after each step, events such as a fall are recognised by comparing the
 * state with that of the previous frame. Early failures go through fail_early, and both paths
 * print through summary_line, which therefore has to cope with reports that lack most keys.
 */
#include "app/level_runner.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/analytics_record.h"
#include "app/autoplay.h"
#include "app/menu_scene.h"
#include "app/tap_script.h"
#include "boot/custom_quality_setup.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "platform/base/log.h"
#include "platform/core/quality_settings.h"

namespace app {

using json = nlohmann::ordered_json;
using platform::Vec3;

namespace {

// A float as the short decimal it stands for (0.1f reads 0.1, not 0.10000000149011612).
double num(float v) {
    // Rounding to seven significant digits drops the noise of widening a float to double: one
    // third, held as 0.33333334, becomes 0.3333333. The longest such text, with sign and exponent,
    // fits the buffer easily.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return std::strtod(buf, nullptr);
}

json vec(const Vec3& v) { return json::array({num(v.x), num(v.y), num(v.z)}); }

// The precision is passed through the star in the format, so fixed(3.0, 1) gives "3.0" with its
// trailing zero, which num would drop.
std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Error lines written to the engine log while it lives.
class error_capture {
public:
    error_capture() {
        // The listener holds this object's address, which is why copying is deleted: a copy would
        // share the id but not receive any lines, and its destructor would remove the original's
        // listener.
        id_ = platform::Log::instance().add_listener([this](const platform::LogRecord& r) {
            if (r.level == platform::LogLevel::error || r.level == platform::LogLevel::exception)
                lines_.push_back(r.message);
        });
    }
    ~error_capture() { platform::Log::instance().remove_listener(id_); }
    error_capture(const error_capture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    platform::Log::ListenerId id_{};
    std::vector<std::string> lines_;
};

// For runs that end before the level is started. The report holds only the level, the result and
// this one reason, and the reason also goes to the log.
run_result fail_early(const run_options& options, const std::string& why, std::ostream& out) {
    platform::Log::instance().error(why);
    run_result r;
    r.report = json{{"level", options.level}, {"result", "failed"}, {"errors", json::array({why})}};
    r.exit_code = 1;
    if (options.progress_lines) out << summary_line(r.report) << '\n';
    return r;
}

}  // namespace

// Each key is read with a default, so a short report from fail_early works as well as a full one.
// A report without a result counts as failed.
std::string summary_line(const json& report) {
    const std::string result = report.value("result", "failed");
    std::string line = report.value("level", "") + ": " + result;
    if (result == "failed") {
        const auto errors = report.value("errors", json::array());
        // the loaders' line names the level; later lines (the menu coming back) say less
        std::string why = errors.empty() ? "" : errors.back().get<std::string>();
        // The last line containing the level's name wins, and the last line of all is the fallback
        // when none does. With "cannot load Foo" followed by "menu closed" for level Foo, the
        // summary shows the first.
        for (const auto& e : errors)
            if (e.get<std::string>().find(report.value("level", "")) != std::string::npos)
                why = e.get<std::string>();
        if (!why.empty()) line += " (" + why + ")";
        return line;
    }
    line += ", " + std::to_string(report.value("progress", 0)) + "% (best " +
            std::to_string(report.value("best", 0)) + "%), " +
            std::to_string(report.value("taps", json::array()).size()) + " taps, " +
            std::to_string(report.value("falls", 0)) + " falls, extra life " +
            (report.value("extra_life_used", false) ? "used" : "not used") + ", " +
            std::to_string(report.value("frames", 0L)) + " frames, " +
            fixed(report.value("game_time", 0.0), 2) + " s of game time";
    return line;
}

run_result run_level(platform::Engine& engine, const AnalyticsRecord* record, const run_options& options,
                     std::ostream& out) {
    // Listening starts before the menu opens, but only lines logged after the level is chosen
    // reach a full report, by way of errors_before.
    error_capture errors;
    open_menu_scene(engine);
    autoplay* bot = nullptr;
    if (options.autoplay) bot = &engine.create_object("autoplay").add_component<autoplay>();
    tap_script* script = nullptr;
    if (options.taps) {
        script = &engine.create_object("tap_script").add_component<tap_script>();
        // Filled before the first frame below runs, so the script's component has its times by
        // then.
        script->times = *options.taps;
    }
    engine.run_frames(2);  // the carousel lays itself out and the catalogue shows the first card

    auto* panel = core_panel::Instance.get();
    if (!panel) return fail_early(options, "the menu scene has no in-game panel", out);
    // A negative index means the name is not in the catalogue, and the branch below then reuses
    // the first level controller as card 0.
    int card = catalogue_index(options.level);
    core_level* level = nullptr;
    if (card >= 0) {
        // chosen as a player would: one card after the other on the carousel
        move_carousel_to(engine, card, [&] { engine.step(); });
        level = panel->_cLevel[static_cast<std::size_t>(card)].get();
    } else {
        card = 0;
        level = point_first_level_at(options.level, engine.resources());
    }
    if (!level) return fail_early(options, "no level controller for " + options.level, out);

    // These baselines have to be read before _whatLevel, so that whatever it logs or counts
    // belongs to this run. They also let a level be played on an engine that has already run: with
    // 500 frames behind it and 800 at the end, the report says 300.
    const std::size_t errors_before = errors.lines().size();
    const std::size_t taps_before = level->taps_taken().size();
    const double chosen_at = engine.time().time;
    const long frames_at = engine.time().frame_count;
    // Without a song (its loader has said why) the run is bounded by the path's length once built.
    double limit = options.seconds     ? *options.seconds
                   : level->_clipLevel ? level->_clipLevel->length() + 30.0
                                       : 60.0;
    panel->_whatLevel(card);

    int falls = 0;
    bool extra_life_used = false, was_in_game = false, had_extra_life = level->hasExtraLife;
    json checkpoint = nullptr;
    json tile_positions = json::array();
    bool positions_taken = false;
    double next_line = 1;
    std::string result;
    while (result.empty()) {
        engine.step();
        // Done once, on the first frame that finds the map built. A missing tile is stored as null
        // so that later positions keep their index. Without a song or a given limit, the
        // provisional 60 s is replaced here: 100 tiles at a time step of 0.25 give 100 * 2 * 0.25
        // + 30 = 80 s.
        if (!positions_taken && level->_isDoneCreateMap) {
            for (const auto& tile : level->_groundEffects)
                tile_positions.push_back(tile ? vec(tile->transform().local_position()) : json(nullptr));
            positions_taken = true;
            if (!options.seconds && !level->_clipLevel)
                limit = static_cast<double>(level->_stateEffects.size()) * 2 * level->_timeStep + 30.0;
        }
        // Without a player transform the height reads 0, which lies between both thresholds, so no
        // fall is counted.
        const float y = level->_userTrans ? level->_userTrans->local_position().y : 0.0f;
        // A fall leaves play with the object below -4, or (with the extra life) already put back
        // 23 units above a tile; a win leaves it standing on the path.
        if (was_in_game && !level->_inGame && (y < -4 || y > 10)) {
            // Reached only on the frame where _inGame turns from true to false, so an object that
            // stays below the path counts once.
            ++falls;
            if (had_extra_life) extra_life_used = true;
        }
        // Saved after the fall test, so that the test sees the values from before the step.
        // Updating them earlier would hide the change it looks for.
        was_in_game = level->_inGame;
        had_extra_life = level->hasExtraLife;
        if (level->_stateCP._isGoToCheckPoint) {
            const json cp{{"position", vec(level->_stateCP._checkPoint_position)},
                          {"time", num(level->_stateCP._timePlayerCheckPoint)}};
            // A later checkpoint replaces the earlier one, and the report keeps null if none was
            // used.
            if (cp != checkpoint) checkpoint = cp;
        }
        if (options.progress_lines && level->_TimeInGame >= next_line) {
            out << level->game_object().name() << ' ' << level->_progressInt
                << "% t=" << fixed(level->_TimeInGame, 1)
                << "s taps=" << level->taps_taken().size() - taps_before << " falls=" << falls << '\n'
                << std::flush;
            // Rounding down and adding one skips missed seconds instead of catching up: a frame
            // that lands on 5.1 prints one line and the next is due at 6.
            next_line = std::floor(level->_TimeInGame) + 1;
        }
        // The order matters: a failed preparation comes first, and a run that ends on the very
        // frame the limit is reached is still reported as won or lost. Only otherwise do the limit
        // or a quit request leave it "running".
        if (level->last_prepare_failed())
            result = "failed";
        else if (panel->_winnerPanel && panel->_winnerPanel->active_self() && !level->_inGame)
            result = level->_progressInt >= 100 ? "won" : "lost";
        else if (engine.time().time - chosen_at >= limit || engine.quit_requested())
            result = "running";
    }

    // the taps the level took, whoever made them: times a tap list (--taps) plays again
    json taps = json::array();
    // Starts at the baseline, so taps from an earlier run of the same level controller are left
    // out.
    for (std::size_t i = taps_before; i < level->taps_taken().size(); ++i) {
        const level_tap& t = level->taps_taken()[i];
        taps.push_back({{"time", num(t.time)}, {"tile", t.tile}, {"position", vec(t.position)}});
    }
    run_result run;
    json& r = run.report;
    // The JSON type keeps insertion order, so the order of these assignments is the order of keys
    // in the written report.
    r["level"] = options.level;
    r["bpm"] = level->BPMtrack;
    r["cif"] = level->clock_in_frame;
    r["ratio"] = num(level->ratio);
    r["time_step"] = num(level->_timeStep);
    r["notes"] = level->_wayNotes.size();
    r["tiles"] = level->_stateEffects.size();
    r["note_tiles"] = level->_planemas.size();
    r["tile_types"] = level->_stateEffects;
    r["tile_positions"] = std::move(tile_positions);
    r["taps"] = std::move(taps);
    r["falls"] = falls;
    r["extra_life_used"] = extra_life_used;
    r["checkpoint"] = checkpoint;
    r["progress"] = level->_progressInt;
    r["best"] = engine.prefs().get_int(level->_key_bestString, 0);
    r["result"] = result;
    r["events"] = record ? json(record->events()) : json::array();
    r["frames"] = engine.time().frame_count - frames_at;
    r["game_time"] = num(level->_TimeInGame);
    const auto& quality = engine.system<platform::QualitySettings>();
    const auto* setup = engine.find("CustomQualitySetup");
    const auto* cqs = setup ? setup->get_component<CustomQualitySetup>() : nullptr;
    // The row is null when the setup object or its component is absent, or when its applied row is
    // negative.
    r["quality"] = {{"ram_mb", engine.device().system_memory_mb()},
                    {"row", cqs && cqs->appliedRow() >= 0 ? json(cqs->appliedRow()) : json(nullptr)},
                    {"level", quality.level()},
                    {"texture_limit", quality.master_texture_limit()}};
    r["precise_taps"] = core_level::_preciseTaps;
    if (script)
        r["tap_list"] = {{"taps", script->times.size()}, {"waited", num(static_cast<float>(script->waited))}};
    if (bot) r["bot"] = {{"injected", bot->injected}, {"direct", bot->direct}, {"missed", bot->missed}};
    // Captured lines are only ever appended, so the index saved before the level was chosen still
    // marks where this run's errors begin.
    if (result == "failed")
        r["errors"] = std::vector<std::string>(errors.lines().begin() + static_cast<long>(errors_before),
                                               errors.lines().end());
    run.exit_code = result == "failed" ? 1 : result == "lost" ? 2 : 0;
    if (options.progress_lines) out << summary_line(r) << '\n';
    return run;
}

// Cards are counted from 0 here and from 1 in the printed line.
int run_menu(platform::Engine& engine, const menu_options& options, std::ostream& out) {
    open_menu_scene(engine);
    engine.run_frames(2);  // the carousel lays itself out and the catalogue shows the first card
    if (!move_carousel_to(engine, options.card, [&] { engine.step(); })) {
        platform::Log::instance().error("the menu scene has no carousel");
        return 1;
    }
    // a whole number of frames reaches S up to the clock's rounding (120 frames of 1/60 s: 2 s)
    // counted on the unscaled clock: a window that stops the game (an offer) does not hold the run
    while (engine.time().unscaled_time < options.seconds - 1e-6 && !engine.quit_requested()) engine.step();
    // The frame count and time are the engine's totals, not differences as in run_level. The time
    // is the scaled clock, so it can stay below the requested seconds if the game was paused while
    // the loop above waited on the unscaled one.
    out << "menu: card " << options.card + 1 << " of " << card_count << ", " << engine.time().frame_count
        << " frames, " << fixed(engine.time().time, 2) << " s of game time\n";
    return 0;
}

}  // namespace app
