#pragma once
// The base of views that show and hide themselves when a notification of their type is raised
// process-wide: ShowNotification(t) runs Show() on every live view whose type is t, and
// HideNotification(t) runs Hide(). A view listens from when it wakes until it is destroyed.
#include <cstdint>

#include "platform/core/component.h"
#include "sdk/foundation/callback_list.h"

enum class NotificationType : std::int32_t { NoInternet = 0, Load = 1 };

class Notification : public platform::Component {
public:
    // Each starts with one empty callback.
    static CallbackList<NotificationType> ShowNotification;
    static CallbackList<NotificationType> HideNotification;

    Notification() = default;
    Notification(const Notification& other) : platform::Component(other) {}

    virtual NotificationType type() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

    void awake() override;
    void on_destroy() override;

    // For tests: the two lists as at the start of a process.
    static void ResetForTests();

private:
    void OnShow(NotificationType t);
    void OnHide(NotificationType t);
    bool listening_ = false;
};
