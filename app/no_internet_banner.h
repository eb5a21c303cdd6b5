#pragma once
// The menu's no-internet notice: a small banner low on the screen, over the card and above the
// play controls, "No internet connection" in the device's language, shown for a few seconds
// whenever the NoInternet notification is raised (a button that needs the network pressed while
// offline) and when the menu opens on a device without a connection.
#include "boot/notification.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/tracked.h"

namespace app {

class no_internet_view : public platform::ComponentOf<no_internet_view, Notification> {
public:
    platform::Ref<platform::GameObject> banner;  // shown and hidden; a child of the view's object
    float showSeconds = 3;                       // real seconds the banner stays up
    bool checkOnStart = true;                    // shows the banner at start when offline

    NotificationType type() const override { return NotificationType::NoInternet; }
    void Show() override;
    void Hide() override;
    void start() override;
    void remap_references(const platform::ObjectRemap& remap) override { remap.remap(banner); }

private:
    platform::Routine HideLater();
    platform::RoutineHandle hide_;
};

// Builds the view with its banner (hidden) on `canvas`.
no_internet_view& build_no_internet_banner(platform::Engine& e, platform::GameObject& canvas);

}  // namespace app
