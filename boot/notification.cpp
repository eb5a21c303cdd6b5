/*
 * Keeps two process-wide callback lists and ties each view to them from awake() to on_destroy(). A
 * raise reaches every listening view, and each compares the type with its own before it shows or
 * hides.
 */
#include "boot/notification.h"

namespace {
CallbackList<NotificationType> with_empty_callback() {
    CallbackList<NotificationType> list;
    list.Add([](NotificationType) {});
    return list;
}
}  // namespace

CallbackList<NotificationType> Notification::ShowNotification = with_empty_callback();
CallbackList<NotificationType> Notification::HideNotification = with_empty_callback();

void Notification::awake() {
    ShowNotification.Add(this, &Notification::OnShow);
    HideNotification.Add(this, &Notification::OnHide);
    listening_ = true;
}

void Notification::on_destroy() {
    // A view destroyed before it woke was never added, so there is nothing to remove.
    if (!listening_) return;
    ShowNotification.Remove(this, &Notification::OnShow);
    HideNotification.Remove(this, &Notification::OnHide);
    listening_ = false;
}

void Notification::OnShow(NotificationType t) {
    if (t == type()) Show();
}

void Notification::OnHide(NotificationType t) {
    if (t == type()) Hide();
}

void Notification::ResetForTests() {
    ShowNotification = with_empty_callback();
    HideNotification = with_empty_callback();
}
