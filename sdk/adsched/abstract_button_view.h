#pragma once
// The base of the SDK's button views: when its object is created it attaches OnButtonClicked to
// the click of the Button on the same object, and detaches it when destroyed. Without a Button on
// the object it does nothing. A derived view is written as
//   class TimeButton : public platform::ComponentOf<TimeButton, AbstractButtonView> { ... };
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/tracked.h"
#include "platform/ui/button.h"

class AbstractButtonView : public platform::Component {
public:
    platform::Ref<platform::Button> button;  // of this object, found when it wakes

    AbstractButtonView() = default;
    // A copy finds its own button when it wakes.
    AbstractButtonView(const AbstractButtonView& other) : platform::Component(other) {}

    virtual void OnButtonClicked() {}

    void awake() override {
        button = platform::Ref<platform::Button>(game_object().get_component<platform::Button>());
        if (auto* b = button.get())
            listener_ = b->on_click.add([self = platform::Ref<AbstractButtonView>(*this)] {
                if (auto* view = self.get()) view->OnButtonClicked();
            });
    }
    void on_destroy() override {
        if (auto* b = button.get()) b->on_click.remove(listener_);
        listener_ = 0;
    }

private:
    platform::UiEvent<>::Id listener_ = 0;
};
