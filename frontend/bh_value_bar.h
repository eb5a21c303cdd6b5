#pragma once
// The common body of the volume bars BHMusicValueBar and BHSoundValueBar: a slider (0 to 1) that
// edits one UserSettings volume and follows its on/off switch. Switching the setting off drops the
// volume to 0 and remembers the old one in `prevValue`; switching it on again restores it.
//
// Every slider movement is written to the store at once. The bar stops listening to the slider
// and to the switch when it is destroyed, so a later change never reaches a destroyed bar.
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/rect_transform.h"  // the slider's parts, needed by its inline members
#include "platform/ui/slider.h"
#include "sdk/foundation/callback_list.h"

class BHValueBar : public platform::Component {
public:
    // Which setting a bar serves.
    struct Channel {
        bool (*enabled)();
        float (*volume)();
        void (*set_volume)(float);
        CallbackList<>* changed;  // the on/off event
    };

    platform::Ref<platform::Slider> bar;  // set in the scene; none: the bar does nothing
    float prevValue = 0.5f;               // the volume restored when the setting is switched on

    void awake() override;
    void start() override;
    void on_destroy() override;
    void remap_references(const platform::ObjectRemap& remap) override { remap.remap(bar); }

    void OnValueChange();
    void HandleChanged();

protected:
    explicit BHValueBar(Channel channel) : channel_(channel) {}
    BHValueBar(const BHValueBar& other);  // the settings, not the listeners

private:
    Channel channel_;
    platform::Ref<platform::Slider> listened_;  // the slider our value listener is on
    platform::UiEvent<float>::Id slider_listener_ = 0;
    CallbackList<>::Handle switch_listener_ = 0;
};
