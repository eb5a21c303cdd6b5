/*
 * Asks for the connection state on every click and raises a notification when offline.
 */
#include "boot/button_internet_check.h"

#include "boot/internet_checker.h"
#include "boot/notification.h"

void ButtonInternetCheck::OnButtonClicked() {
    if (!InternetChecker::IsInternetEnabled())
        Notification::ShowNotification.Invoke(NotificationType::NoInternet);
}
