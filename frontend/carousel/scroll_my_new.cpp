/*
 * Runs the card strip as a small state machine around `minButtonNum`, the chosen card. Drag events
 * end in Swipe, which may call GoToButton; that only changes the choice and raises the event. The
 * next update sees that `_curLevel` differs, tells the catalogue, and then glides the strip over
 * the following frames. Everything per frame waits for a successful layout, which measures the
 * spacing that wrapping and positioning rely on. The choice is also kept in the catalogue's static
 * `_currentScene`, from which start restores it.
 */
#include "frontend/carousel/scroll_my_new.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/carousel/re_center_cards.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/ratio_fitter.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

using platform::AspectRatioFitter;
using platform::RectTransform;
using platform::Vec2;
using platform::Vec3;

namespace {

// Dereferences the card unchecked, so callers must know that it is set.
RectTransform& rect_of(const platform::Ref<platform::Image>& card) {
    return platform::rect_transform_of(card->game_object());
}

// A `t` above 1 stops at `to`: from 0 to -1080 with t = 1.6 gives -1080, so a long frame cannot
// overshoot.
float lerp_clamped(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

void scroll_myNew::awake() { register_method("_lostCard", &scroll_myNew::_lostCard); }

void scroll_myNew::start() {
    layout();
    // The chosen card is kept for the whole process: a menu opened again opens on it, at once,
    // as the catalogue (which reads the same card at its start) shows it.
    const int chosen = reCenter_cards::_currentScene;
    if (!_isInit || chosen <= 0 || chosen >= static_cast<int>(bttn.size())) return;
    // Setting `_curLevel` too keeps update from seeing a change and starting the preview a second
    // time.
    minButtonNum = _curLevel = chosen;
    panel->set_anchored_position({-static_cast<float>(chosen * bttnDistance), 0});
    show_number();
    OnLastChoosenCard.Invoke(chosen + 1 == static_cast<int>(bttn.size()));
}

void scroll_myNew::screen_changed() {
    if (!_isInit) return;  // the first layout, at start, finds the screen as it is then
    const int start = startButton;
    // layout places the strip by the one-based `startButton`, so the chosen card is lent to it for
    // the call: card 3 becomes 4, which puts the strip at minus three spacings. The configured
    // value is put back afterwards.
    startButton = minButtonNum + 1;
    layout();
    startButton = start;
}

void scroll_myNew::layout() {
    // the spacing is measured between the first two cards
    const bool cards_set = std::all_of(bttn.begin(), bttn.end(), [](const auto& c) { return bool(c); });
    // On a failure at start `_isInit` stays false, and update then returns at once instead of
    // using unset cards or a zero spacing.
    if (bttn.size() < 2 || !cards_set || !panel) {
        platform::Log::instance().error("scroll_myNew: the carousel needs its strip and at least two cards");
        return;
    }
    const auto* first_fitter = bttn[0]->game_object().get_component<AspectRatioFitter>();
    const float ratio = first_fitter ? first_fitter->aspect_ratio() : 1.0f;
    const float screen_w = static_cast<float>(engine().device().screen_width());
    const float screen_h = static_cast<float>(engine().device().screen_height());
    // cards wider than the screen take the full height and are spaced by their own width
    const bool wider_than_screen = screen_h > 0 && ratio > screen_w / screen_h;
    const float card_width = wider_than_screen ? ratio * screen_h : screen_w;

    for (std::size_t i = 0; i < bttn.size(); ++i) {
        platform::GameObject& card = bttn[i]->game_object();
        if (wider_than_screen) {
            if (auto* fitter = card.get_component<AspectRatioFitter>())
                fitter->set_mode(AspectRatioFitter::Mode::height_controls_width);
            RectTransform& rt = rect_of(bttn[i]);
            // Zero vertical offsets put the card's lower and upper edges on its anchors; the
            // horizontal offsets are kept.
            rt.set_offset_min({rt.offset_min().x, 0});
            rt.set_offset_max({rt.offset_max().x, 0});
        }
        // Also undoes any earlier wrap-around, since every card returns to the slot of its index.
        card.transform().set_local_position(Vec3(card_width * static_cast<float>(i) * positionOffset, 0, 0));
        card.transform().set_local_scale(Vec3(1, 1, 1));
        card.set_active(true);
    }

    bttnLenght = static_cast<int>(bttn.size());
    distance.assign(bttn.size(), 0.0f);
    distReposition.assign(bttn.size(), 0.0f);
    const RectTransform& card0 = rect_of(bttn[0]);
    const RectTransform& card1 = rect_of(bttn[1]);
    // Measured only after the loop has placed the cards. The fraction is cut off, so strip
    // positions and the wrap span are multiples of a whole number.
    bttnDistance = static_cast<int>(std::abs(card1.anchored_position().x - card0.anchored_position().x));
    bttnDistanceWorld = std::abs(card1.world_position().x - card0.world_position().x);

    _isInit = true;
    panel->set_anchored_position({-static_cast<float>(bttnDistance * (startButton - 1)), 0});
}

void scroll_myNew::update() {
    if (!_isInit) return;

    // Wrap-around: a card too far behind on one side is carried to the other end of the strip.
    if (center) {
        const float center_x = center->world_position().x;
        // The limit is in world units because it is compared with world positions; the span is in
        // anchored units because it shifts anchored ones. With nine cards and the last one
        // centred, card 0 is 8 spacings behind, over the limit of 7, and moves by 9 to the slot
        // right after the last.
        const float limit = bttnDistanceWorld * static_cast<float>(bttn.size() - 2);
        const float span = static_cast<float>(bttnLenght * bttnDistance);
        for (std::size_t i = 0; i < bttn.size(); ++i) {
            if (!bttn[i]) continue;
            RectTransform& rt = rect_of(bttn[i]);
            const float d = center_x - rt.world_position().x;
            distReposition[i] = d;
            distance[i] = std::abs(d);
            if (d > limit)
                rt.set_anchored_position(rt.anchored_position() + Vec2(span, 0));
            else if (d < -limit)
                rt.set_anchored_position(rt.anchored_position() - Vec2(span, 0));
        }
    }

    // The catalogue follows the choice a frame after it changed.
    if (_curLevel != minButtonNum) {
        show_number();
        // Must precede the two catalogue calls, which take no argument and read the card from
        // `_currentScene`.
        _curLevel = reCenter_cards::_currentScene = minButtonNum;
        if (_rCenter) {
            _rCenter->_setStateCir();
            _rCenter->ChangeLevel();
        }
    }

    // A drag holds back only the glide; wrapping and the catalogue update above still run.
    if (dragging) return;

    // Glide to the chosen card.
    const auto& chosen = bttn[static_cast<std::size_t>(minButtonNum)];
    if (!chosen || !panel) return;
    const Vec2 at = panel->anchored_position();
    // Taken from where the card is now, not from its index: after a wrap card 0 may lie beyond the
    // last card, and the strip then glides one step on instead of back across all cards.
    const float target = -rect_of(chosen).anchored_position().x;
    // Covers a share of the remaining way: a frame of 0.02 s closes 20 percent, one of 0.1 s or
    // more lands on the card.
    panel->set_anchored_position({lerp_clamped(at.x, target, engine().time().delta_time * 10.0f), at.y});
}

void scroll_myNew::show_number() {
    if (_numScene) _numScene->set_text(std::to_string(minButtonNum + 1) + "/" + std::to_string(bttn.size()));
}

void scroll_myNew::StartDrag() { StartDrag(engine().system<platform::Input>().pointer_position().x); }

void scroll_myNew::StartDrag(float pointer_x) {
    dragging = true;
    x1 = pointer_x;
    time_begin = static_cast<float>(engine().time().time);
}

void scroll_myNew::EndDrag() { EndDrag(engine().system<platform::Input>().pointer_position().x); }

void scroll_myNew::EndDrag(float pointer_x) {
    dragging = false;
    x2 = pointer_x;
    Swipe(static_cast<float>(engine().time().time));
}

void scroll_myNew::Swipe(float _time_finish) {
    // The limit itself is too slow: with 0.5 and a drag begun at 10 s, release at 10.25 s steps,
    // release at 10.5 s does not.
    if (!(time_swipe > _time_finish - time_begin)) return;  // too slow: the strip glides back
    // a finger moving right brings the previous card; moving left, or not at all, the next one
    GoToButton(!(x2 - x1 > 0));
}

void scroll_myNew::GoToButton(bool _side) {
    const int count = static_cast<int>(bttn.size());
    if (count == 0) return;
    // The ends join: with nine cards, next from 8 gives 9 and becomes 0, previous from 0 gives -1
    // and becomes 8.
    int n = minButtonNum + (_side ? 1 : -1);
    if (n >= count) n = 0;
    if (n < 0) n = count - 1;
    minButtonNum = n;
    // Raised before update copies the choice to `_currentScene`, so listeners should rely on the
    // flag, not on that field.
    OnLastChoosenCard.Invoke(n + 1 == count);
}

void scroll_myNew::_lostCard() {
    if (panel) panel->set_anchored_position({-static_cast<float>(minButtonNum * bttnDistance), 0});
    // Marks the choice as already told, so that the next update does not start the preview again.
    _curLevel = reCenter_cards::_currentScene = minButtonNum;
    if (_rCenter) _rCenter->_setStateCir();
}

void scroll_myNew::bind_drag_area(platform::EventTrigger& area) {
    area.begin_drag.bind(*this,
                         [](scroll_myNew& s, const platform::PointerEvent& e) { s.StartDrag(e.position.x); });
    area.end_drag.bind(*this,
                       [](scroll_myNew& s, const platform::PointerEvent& e) { s.EndDrag(e.position.x); });
}

// Covers each Ref the class holds, the cards one by one; a new Ref field belongs here too.
void scroll_myNew::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(panel);
    for (auto& card : bttn) remap.remap(card);
    remap.remap(center);
    remap.remap(_numScene);
    remap.remap(_rCenter);
}
