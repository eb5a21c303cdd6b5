#include "app/no_internet_banner.h"

#include "app/menu_scene.h"
#include "boot/internet_checker.h"
#include "frontend/class_localization.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace app {

using namespace platform;

void no_internet_view::start() {
    if (checkOnStart)
        InternetChecker::Check([] {},
                               [] { Notification::ShowNotification.Invoke(NotificationType::NoInternet); });
}

namespace {

// A toast over the lower part of the card, just above its bottom edge and the play controls under
// it, on upright and landscape screens alike: no control or text is covered.
void place_banner(GameObject& banner) {
    const Vec2 screen = banner.engine().system<EventSystem>().screen_size();
    const float y = 0.5f - menu_rows_for(screen).card / 2 + 0.065f;
    rect_transform_of(banner).set_anchors({0.5f, y}, {0.5f, y});
}

}  // namespace

void no_internet_view::Show() {
    if (!banner) return;
    place_banner(*banner);
    banner->set_active(true);
    if (hide_.running()) stop_routine(hide_);
    hide_ = start_routine(HideLater());
}

void no_internet_view::Hide() {
    if (hide_.running()) stop_routine(hide_);
    if (banner) banner->set_active(false);
}

Routine no_internet_view::HideLater() {
    co_await wait_real_seconds(showSeconds);
    if (banner) banner->set_active(false);
}

no_internet_view& build_no_internet_banner(Engine& e, GameObject& canvas) {
    auto& holder = create_ui_object(e, "noInternet", &canvas);
    rect_transform_of(holder).set_anchors({0, 0}, {1, 1});
    auto& banner = create_ui_object(e, "banner", &holder);
    auto& rt = rect_transform_of(banner);
    rt.set_size_delta({740, 130});
    auto& back = banner.add_component<Image>();
    back.set_color({0.72f, 0.16f, 0.18f, 0.96f});
    if (auto picture = load_picture(e.resources(), "button")) {
        back.set_picture(std::move(picture));
        back.set_type(Image::Type::sliced);
    }
    back.set_raycast_target(false);  // a notice: taps go to what lies under it
    auto& message = label(e, "message", banner, {0.5f, 0.5f}, {700, 120}, "", 44);
    message.game_object().add_component<ClassLocalization>().KEY = "NoInternet";
    banner.set_active(false);
    auto& view = holder.add_component<no_internet_view>();
    view.banner = Ref<GameObject>(banner);
    return view;
}

}  // namespace app
