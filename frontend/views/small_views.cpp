// The small components' hooks: lifetime, keep-awake, picture fixes, press effect, privacy button,
// platform label.
#include "frontend/views/picture_shape_fitter.h"
#include "frontend/views/button_event_control.h"
#include "frontend/views/dont_go_to_sleep.h"
#include "frontend/views/lifetime_destroyer.h"
#include "frontend/views/missing_image_color.h"
#include "frontend/views/open_url_policy_button.h"
#include "frontend/views/osx_handler.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/gui/gui.h"
#include "platform/ui/button.h"
#include "platform/ui/event_trigger.h"
#include "sdk/events/policy.h"

void LifetimeDestroyer::update() {
    // The test comes before the counting, so the frame that passes the limit does not remove the
    // object yet: with LifeTime 1 and frames of 0.4 s the timer reads 1.2 after the third update
    // and the fourth destroys.
    if (LifeTime < timer)
        engine().destroy(game_object());
    else
        timer += engine().time().delta_time;
}

void DontGoToSleep::start() { engine().device().set_sleep_timeout(platform::SleepTimeout::never_sleep); }
// Asked for again here because start() runs once: after on_disable() has given the setting back,
// this call renews it.
void DontGoToSleep::on_enable() { engine().device().set_sleep_timeout(platform::SleepTimeout::never_sleep); }
void DontGoToSleep::on_disable() {
    engine().device().set_sleep_timeout(platform::SleepTimeout::system_setting);
}

void MissingImageColor::awake() {
    auto* image = game_object().get_component<platform::Image>();
    // Looked at once, on waking: a picture set later is drawn with this colour unless other code
    // changes it.
    if (image && !image->picture()) image->set_color(color);
}

void AspectRatioHelper::awake() {
    if (auto* f = game_object().get_component<platform::AspectRatioFitter>()) fitter = platform::Ref(*f);
    if (auto* i = game_object().get_component<platform::Image>()) img = platform::Ref(*i);
    // Without a picture there is no shape to copy, and the fitter keeps the ratio it has.
    if (!fitter || !img || !img->picture()) return;
    const platform::Vec2 size = img->picture()->size();
    // Width over height, so 200 x 100 gives 2; a height of zero would divide by zero and is left
    // out.
    if (size.y > 0) fitter->set_aspect_ratio(size.x / size.y);
}

// Taken once, so a scale given to the object later is lost at the next release.
void ButtonEventControl::awake() { startScale = transform().local_scale(); }
void ButtonEventControl::OnPress() { transform().set_local_scale(pressedScale); }
void ButtonEventControl::OnRelease() { transform().set_local_scale(startScale); }

ButtonEventControl& ButtonEventControl::bind(platform::GameObject& button, float factor) {
    auto* control = button.get_component<ButtonEventControl>();
    // Only a new component is set up. A second bind() returns the existing one, ignores `factor`
    // and adds no second pair of handlers.
    if (!control) {
        control = &button.add_component<ButtonEventControl>();
        // Replaces the default pressed scale with one relative to the object's own, on all three
        // axes: a scale of 2 with factor 0.92 becomes 1.84.
        control->pressedScale = button.transform().local_scale() * factor;
        auto* trigger = button.get_component<platform::EventTrigger>();
        if (!trigger) trigger = &button.add_component<platform::EventTrigger>();
        trigger->pointer_down.bind(*control, [](ButtonEventControl& c, const platform::PointerEvent&) { c.OnPress(); });
        trigger->pointer_up.bind(*control, [](ButtonEventControl& c, const platform::PointerEvent&) { c.OnRelease(); });
    }
    return *control;
}

void OpenUrlPolicyButton::start() {
    policyUrl = VoxEvents::Policy::GetPrivacyUrl();
    if (!policyUrl.empty()) {
        if (auto* button = game_object().get_component<platform::Button>())
            button->on_click.add([self = platform::Ref<OpenUrlPolicyButton>(*this)] {
                // The click holds a tracked reference, not a plain `this`, because the button may
                // still be clicked once this component is gone.
                if (!self) return;
                // Read at the click, so a launcher set after start() is still used.
                if (self->launcher)
                    platform::open_url(self->policyUrl, self->launcher);
                else
                    platform::open_url(self->policyUrl);
            });
        if (disconnectImg) disconnectImg->set_active(false);
    } else if (disconnectImg) {
        disconnectImg->set_active(true);
    }
}

void OpenUrlPolicyButton::remap_references(const platform::ObjectRemap& remap) { remap.remap(disconnectImg); }

void OSXHandler::awake() {
    // Instance must be tested before it is assigned below; a later label then removes itself and
    // leaves the first one in place.
    if (engine().device().platform() != platform::Platform::osx_player || Instance) {
        engine().destroy(game_object());
        return;
    }
    Instance = platform::Ref<OSXHandler>(*this);
    // Detached first, so that the object's life no longer hangs on a parent from the loaded scene.
    transform().set_parent(nullptr);
    engine().dont_destroy_on_load(game_object());
    style.text_color = color;
}

void OSXHandler::on_gui(platform::Gui& gui) {
    // Keeps a duplicate from drawing a second label if an interface pass reaches it.
    if (Instance.get() == this) gui.label(rect, text, style);
}
