/*
 * Keeps a strip of buttons snapped to its centre marker. Each update measures every card's
 * distance, scales the cards by closeness, picks the nearest as `minButtonNum` and glides the
 * panel towards it unless a drag holds it. MoveFirstCard overrides that pick with a fixed target
 * until the strip arrives or a drag begins. `dragging` therefore means "do not glide", and is also
 * set on arrival with no pointer down.
 */
#include "frontend/carousel/scroll_rect_snap_cs.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace {

platform::RectTransform& rect_of(const platform::Ref<platform::Button>& card) {
    return platform::rect_transform_of(card->game_object());
}

// Scale grows over the last 20 world units towards the centre.
constexpr float scale_range = 20.0f;
// Closer than this the automatic move counts as arrived.
constexpr float arrival_distance = 10.0f;

}  // namespace

void ScrollRectSnap_CS::start() {
    ComputeFactorScale();
    const bool cards_set = std::all_of(bttn.begin(), bttn.end(), [](const auto& c) { return bool(c); });
    if (bttn.size() < 2 || !cards_set || !panel || !center) {
        platform::Log::instance().error(
            "ScrollRectSnap_CS: the strip needs its panel, centre and at least two cards");
        return;
    }
    bttnLength = static_cast<int>(bttn.size());
    distance.assign(bttn.size(), 0.0f);
    distReposition.assign(bttn.size(), 0.0f);
    bttnDistance = static_cast<int>(
        std::abs(rect_of(bttn[1]).anchored_position().x - rect_of(bttn[0]).anchored_position().x));
    // Set last: update dereferences the cards and centre without checks and relies on this flag.
    ready_ = true;
}

// Caches the differences, so changing ScaleFrom or ScaleTo later needs another call.
void ScrollRectSnap_CS::ComputeFactorScale() {
    factor_scale_X = ScaleTo.x - ScaleFrom.x;
    factor_scale_Y = ScaleTo.y - ScaleFrom.y;
}

void ScrollRectSnap_CS::update() {
    if (!ready_) return;
    const float center_x = center->world_position().x;
    for (std::size_t i = 0; i < bttn.size(); ++i) {
        platform::Transform& card = bttn[i]->game_object().transform();
        const float d = center_x - rect_of(bttn[i]).world_position().x;
        distance[i] = std::abs(d);
        const float z = card.local_scale().z;  // a flat widget keeps its depth scale
        if (-scale_range < d && d < scale_range) {
            // At 5 units from the centre f is 15 / 20 = 0.75, three quarters of the way to
            // ScaleTo; at 20 it reaches 0, so the scale does not jump at the edge.
            const float f = (scale_range - std::abs(d)) / scale_range;
            card.set_local_scale({ScaleFrom.x + f * factor_scale_X, ScaleFrom.y + f * factor_scale_Y, z});
        } else {
            card.set_local_scale({ScaleFrom.x, ScaleFrom.y, z});
        }
    }

    // Never an empty range, since start demands two cards before setting `ready_`.
    const float m = *std::min_element(distance.begin(), distance.end());
    // Being near some card is not enough: the nearest must be the target, or the move would end on
    // a card it passes. Exact equality works because `m` is a copy of one of these entries.
    if (m < arrival_distance && move_first_card && num_card_for_move >= 0 &&
        num_card_for_move < static_cast<int>(distance.size()) &&
        distance[static_cast<std::size_t>(num_card_for_move)] == m) {
        // arrived: rest here until the next drag ends
        move_first_card = false;
        dragging = true;
    }
    // During an automatic move the target stays chosen; picking the nearest would pull the strip
    // back to the card it is leaving.
    if (!move_first_card) {
        for (std::size_t a = 0; a < distance.size(); ++a)
            if (distance[a] == m) minButtonNum = static_cast<int>(a);  // a tie goes to the later card
    }
    if (dragging && !move_first_card) return;
    if (minButtonNum < 0 || minButtonNum >= bttnLength) return;
    LerpToBttn(-rect_of(bttn[static_cast<std::size_t>(minButtonNum)]).anchored_position().x);
}

void ScrollRectSnap_CS::LerpToBttn(float position) {
    if (!panel) return;
    const platform::Vec2 at = panel->anchored_position();
    // A frame of 0.02 s covers a tenth of the remaining way; the clamp stops frames over 0.2 s
    // from overshooting.
    const float t = std::clamp(engine().time().delta_time * 5.0f, 0.0f, 1.0f);
    panel->set_anchored_position({at.x + (position - at.x) * t, at.y});
}

void ScrollRectSnap_CS::StartDrag() {
    // A drag cancels an automatic move, so its release snaps to the nearest card.
    move_first_card = false;
    dragging = true;
}

void ScrollRectSnap_CS::EndDrag() { dragging = false; }

void ScrollRectSnap_CS::MoveFirstCard() {
    dragging = false;
    // An index outside the strip moves nothing, as update checks both fields before using them.
    num_card_for_move = minButtonNum = num_mem_point;
    move_first_card = true;
}

void ScrollRectSnap_CS::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(panel);
    for (auto& card : bttn) remap.remap(card);
    remap.remap(center);
    for (auto& image : image_status) remap.remap(image);
}
