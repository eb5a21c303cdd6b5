/*
 * Ties one slider to one stored volume in both directions: slider moves reach the store through
 * OnValueChange, while the switch event reaches HandleChanged, which updates volume and slider
 * together.
 */
#include "frontend/bh_value_bar.h"

#include "frontend/user_settings.h"

BHValueBar::BHValueBar(const BHValueBar& other)
    : platform::Component(other), bar(other.bar), prevValue(other.prevValue), channel_(other.channel_) {}

void BHValueBar::awake() { UserSettings::ReadPrefs(); }

void BHValueBar::start() {
    if (bar) {
        // Set before listening: showing the stored value must not write it back.
        bar->set_value(channel_.volume());
        listened_ = bar;
        slider_listener_ = bar->on_value_changed.add([this](float) { OnValueChange(); });
    }
    switch_listener_ = channel_.changed->Add([this] { HandleChanged(); });
}

void BHValueBar::on_destroy() {
    // Uses `listened_`, not `bar`, because `bar` is public and may name another slider by now.
    if (auto* s = listened_.get()) s->on_value_changed.remove(slider_listener_);
    if (switch_listener_ != 0) channel_.changed->Remove(switch_listener_);
    switch_listener_ = 0;
}

void BHValueBar::OnValueChange() {
    if (bar) channel_.set_volume(bar->value());
}

// With the slider at 0.7, switching off saves 0.7 in `prevValue` before zeroing; switching on
// brings 0.7 back.
void BHValueBar::HandleChanged() {
    if (!bar) return;
    if (channel_.enabled() && bar->value() == 0.0f) {
        channel_.set_volume(prevValue);
        bar->set_value(channel_.volume());
    } else if (!channel_.enabled() && bar->value() > 0.0f) {
        prevValue = bar->value();
        channel_.set_volume(0.0f);
        bar->set_value(0.0f);
    }
}
