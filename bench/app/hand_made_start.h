#pragma once
// The start of the program before the boot scene, kept as the benchmarks' baseline: the
// configuration reader, the plug-ins "VoxEvents" and "Statlane" and the ad cover made by hand, each
// kept across scenes, then the menu opened directly.
#include "app/ad_screen.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace bench_support {

inline void hand_made_start(platform::Engine& engine) {
    auto& config = engine.create_object(VoxParseJsonConfig::OBJECT_NAME);
    engine.dont_destroy_on_load(config);
    config.add_component<VoxParseJsonConfig>();
    auto& events = engine.create_object("VoxEvents");
    engine.dont_destroy_on_load(events);
    events.add_component<VoxEvents::VoxEvents>();
    auto& analytics = engine.create_object("Statlane");
    engine.dont_destroy_on_load(analytics);
    analytics.add_component<Statlane::EventManager>();
    auto& cover = engine.create_object("AdScreen");
    engine.dont_destroy_on_load(cover);
    cover.add_component<app::AdScreen>();
}

}  // namespace bench_support
