// Finding the widget under the pointer walks every widget of the live canvases: the cost of one
// press grows with the widget count. Compares a menu-sized tree with one ten times as large, and
// the same tree nested deep (each widget under the previous one) against flat.
#include <benchmark/benchmark.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace platform {
namespace {

void build(Engine& engine, int count, bool nested) {
    engine.system<EventSystem>().set_screen_size(1080, 1920);
    GameObject& canvas = create_ui_object(engine, "Canvas");
    canvas.add_component<Canvas>();
    GameObject* parent = &canvas;
    for (int i = 0; i < count; ++i) {
        GameObject& o = create_ui_object(engine, "w", parent);
        auto& rt = *o.get_component<RectTransform>();
        rt.set_size_delta({40, 40});
        rt.set_anchored_position({static_cast<float>(i % 20), static_cast<float>(i / 20)});
        o.add_component<Image>();
        if (nested) parent = &o;
    }
}

void BM_Raycast(benchmark::State& state) {
    Log::instance().set_echo_to_stderr(false);
    Engine engine;
    build(engine, static_cast<int>(state.range(0)), state.range(1) != 0);
    auto& events = engine.system<EventSystem>();
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(events.raycast({540 + x, 960}));
        x = x > 30 ? 0 : x + 1;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Raycast)->ArgNames({"widgets", "nested"})->Args({100, 0})->Args({1000, 0})->Args({100, 1});

}  // namespace
}  // namespace platform
