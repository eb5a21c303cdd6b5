#pragma once
// An engine on the simulated clock with an 800 x 600 screen, one canvas at scale 1 (world units are
// screen pixels), and helpers that place widgets by their screen rectangle and drive the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"

namespace platform::testing {

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        Log::instance().set_echo_to_stderr(false);
        events.set_screen_size(800, 600);
        canvas_object.add_component<Canvas>();
    }

    // A widget whose rectangle covers screen pixels (x, y) to (x + w, y + h), anchored at the
    // parent's lower-left corner.
    GameObject& widget(const std::string& name, float x, float y, float w, float h,
                       GameObject* parent = nullptr) {
        GameObject& o = create_ui_object(engine, name, parent ? parent : &canvas_object);
        auto& rt = *o.get_component<RectTransform>();
        rt.set_anchors({0, 0}, {0, 0});
        rt.set_pivot({0, 0});
        rt.set_size_delta({w, h});
        const Vec3 at = parent ? rt.game_object().parent()->get_component<RectTransform>()->world_corners()[0]
                               : Vec3(0, 0, 0);
        rt.set_anchored_position({x - at.x, y - at.y});
        return o;
    }
    Image& image(const std::string& name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        return widget(name, x, y, w, h, parent).add_component<Image>();
    }
    // A widget image whose trigger records "<tag>:<kind>" for the kinds given.
    EventTrigger& probe(GameObject& o, const std::string& tag, std::vector<PointerEventKind> kinds) {
        auto& t = o.add_component<EventTrigger>();
        for (auto k : kinds)
            t.listeners(k).add(
                [this, tag, k](const PointerEvent&) { log.push_back(tag + ":" + name_of(k)); });
        return t;
    }
    static std::string name_of(PointerEventKind k) {
        switch (k) {
            case PointerEventKind::down:
                return "down";
            case PointerEventKind::up:
                return "up";
            case PointerEventKind::click:
                return "click";
            case PointerEventKind::begin_drag:
                return "begin";
            case PointerEventKind::drag:
                return "drag";
            case PointerEventKind::end_drag:
                return "end";
        }
        return "?";
    }
    static constexpr std::initializer_list<PointerEventKind> all_kinds = {
        PointerEventKind::down,       PointerEventKind::up,   PointerEventKind::click,
        PointerEventKind::begin_drag, PointerEventKind::drag, PointerEventKind::end_drag};

    // Press and release at one point, a frame each.
    void tap(float x, float y) {
        input.inject_pointer_down(x, y);
        engine.step();
        input.inject_pointer_up(x, y);
        engine.step();
    }

    std::vector<std::string> log;  // before the engine: objects may still write here as it goes
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
    EventSystem& events = engine.system<EventSystem>();
    Input& input = engine.system<Input>();
    GameObject& canvas_object = create_ui_object(engine, "Canvas");
};

}  // namespace platform::testing
