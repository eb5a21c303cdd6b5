#pragma once
// The headless runner: opens the menu scene, chooses a level and plays it on the simulated clock,
// optionally with the autoplay bot, and reports what happened as JSON.
//
// A catalogue name (Spring ... Japan) is chosen as a card on the carousel and played through
// core_panel::_whatLevel(card); any other name is played by the first level controller with that
// level's own files (note track, ground map and audio/<name>), so a content folder can bring levels
// of its own.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace app {

class AnalyticsRecord;

struct run_options {
    std::string level;              // the level to play
    bool autoplay = false;          // the bot taps
    std::optional<double> seconds;  // game seconds to run at most; none: until the run ends, and at
                                    // most the song's length + 30 s
    bool progress_lines = true;     // a line once a second of game time, and the summary at the end
    // Taps at these game-clock seconds (a report's taps: a replay); none: only the bot's, if any.
    std::optional<std::vector<double>> taps;
};

struct run_result {
    nlohmann::ordered_json report;
    // 0: won, or still running at the time limit; 1: the level could not start; 2: lost.
    int exit_code = 0;
};

// Plays one level in `engine` (plug-ins started, content folders added) on the open menu, or on
// the menu opened here when it is not open yet. `record` supplies the report's "events" (may be null).
// Progress lines and the summary go to `out`.
run_result run_level(platform::Engine& engine, const AnalyticsRecord* record, const run_options& options,
                     std::ostream& out);

struct menu_options {
    int card = 0;        // the card chosen on the carousel, from 0 (8: the card for levels to come)
    double seconds = 3;  // game seconds since the start to run
};

// On the open menu of `engine` (opened here when it is not open yet), chooses `card` as a
// player's swipes do, card by card, and runs until `seconds` of game time have passed or the
// program quits. Prints "menu: card 9 of 9, 180 frames, 3.00 s of game time" to `out`; 1 when the
// scene has no carousel to choose the card on, else 0.
int run_menu(platform::Engine& engine, const menu_options& options, std::ostream& out);

// The one-line summary of a report: "Spring: won, 100% (best 100%), 57 taps, 0 falls, ...".
std::string summary_line(const nlohmann::ordered_json& report);

}  // namespace app
