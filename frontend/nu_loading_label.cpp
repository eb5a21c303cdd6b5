/*
 * Advances a row of dots behind the widget's text from update(), using a timer that start()
 * presets so that the first dot does not wait a full Interval.
 */
#include "frontend/nu_loading_label.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

void NULoadingLabel::start() {
    if (auto* t = game_object().get_component<platform::Text>()) text = platform::Ref<platform::Text>(*t);
    timer = Interval;
}

void NULoadingLabel::update() {
    auto* widget = text.get();
    if (!widget || !widget->enabled()) return;
    if (timer <= Interval) {
        timer += engine().time().delta_time;
        return;
    }
    timer = 0;
    // With no dots showing, the widget holds the plain text, so a text set meanwhile by other code
    // is picked up here.
    if (dots == 0) original_value = widget->text();
    // With MaxDots 3 the count runs 1, 2, 3, 0.
    if (static_cast<float>(dots) != MaxDots)
        ++dots;
    else
        dots = 0;
    widget->set_text(original_value + std::string(static_cast<std::size_t>(dots), '.'));
}
