#pragma once
// The monkey: plays the shipped levels headless on the simulated clock with random but seeded
// input, as a restless player would: the carousel swiped, a card played, taps on the tap area
// (stretches played right by the autoplay bot, stretches of taps at random), and clicks on whatever
// button is on screen and can be hit (pause, resume, menu, back, the settings panel, Continue with a
// rewarded video, replay, home, the scheduler's windows and their close buttons). With the host's
// Java services on manual time, their time goes on with the game's, frame by frame.
//
// It prints its figures every `report_every` seconds of game time and at the end: game time,
// frames, levels started, won and lost, analytics events sent, ads shown, and the resident memory
// (VmRSS) at the start, after the first level, after the later ones and now. The memory after a
// level is read a second after the menu took the level's place, so every reading finds the game in
// the same state (on the menu, no level's song held, whatever was in flight settled). It fails when
// a reading after a later level is more than `growth_limit` above the one after the first, when no
// later level ended, or when the program stopped (asked to quit, or lost its menu). The records the
// host's Java services keep of their calls are read and cleared as it goes, so that its own
// bookkeeping does not grow.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/core/engine.h"

namespace app {

class AnalyticsRecord;

struct monkey_options {
    double seconds = 120;        // game seconds to play (the unscaled clock)
    std::uint64_t seed = 1;      // the same seed plays the same game
    double report_every = 600;   // game seconds between progress figures
    double growth_limit = 0.05;  // the resident memory may grow this much after the first level
    bool jvm_time = false;       // the host's Java service is on manual time: advance it with the game
                                 // (and count the ads it was asked for); else no Java is used
    bool trace = false;          // print each reading with the level left, the mappings whose resident
                                 // memory changed since the reading before and the C library's arenas
};

struct monkey_figures {
    double game_time = 0;
    long frames = 0;
    int levels_started = 0, levels_won = 0, levels_lost = 0;
    long events = 0;        // analytics events that reached the bridge
    int rewarded_videos = 0, interstitials = 0;  // ads the host was asked to show
    long clicks = 0, taps = 0, swipes = 0;
    long rss_start_kb = 0;  // when the monkey started, on the menu
    long rss_first_kb = 0;  // a second after the first level played was left for the menu
    long rss_later_kb = 0;  // the highest of the same readings after the later levels
    int later_readings = 0;
    long rss_kb = 0;        // now
    std::string stopped;    // why the run stopped early; empty when it ran its time
};

// The resident memory of this process in kB (VmRSS of /proc/self/status); 0 when unknown.
long resident_kb();

// The figures as one line: "monkey: 7200.0 s of game time, 432000 frames, levels 40 started ...".
std::string figures_line(const monkey_figures& f);

// Puts the host's Java service on manual time, before the plug-ins start (a switch later drops the
// loads in flight); the monkey then moves its time on with the game's. False without the service.
bool put_host_on_manual_time();

// Plays on the open menu of `engine` (plug-ins started; opened here when it is not open yet).
// `record` counts and then forgets the analytics events (may be null). 0 when the run passed,
// 1 on a stop or a memory growth past the limit.
int run_monkey(platform::Engine& engine, AnalyticsRecord* record, const monkey_options& options,
               std::ostream& out, monkey_figures* figures = nullptr);

}  // namespace app
