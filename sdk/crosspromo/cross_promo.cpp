/*
 * Runs the cross promotion window: it reads the banner list and stored options, plays a randomly
 * chosen video, and controls the countdown, close button, element positions and sound. Opening the
 * window draws a banner, and the click on its cross either opens the promoted page or hides the
 * window, depending on the options. Stored options are written into shared option objects, which
 * the components read when they are enabled or clicked. The later part handles the native bottom
 * banner, whose visibility follows the components being enabled and whose cross clicks are passed
 * to handlers for as long as those live.
 */
#include "sdk/crosspromo/cross_promo.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "boot/custom_resources_manager.h"
#include "game/core_panel.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/java/java_bridge.h"
#include "platform/net/web_request.h"
#include "platform/resources/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/video/video_player.h"
#include "sdk/adsched/acs_parsers.h"
#include "sdk/analytics/analytics_dictionary_extensions.h"
#include "sdk/events/ad.h"

using platform::JsonNode;
using platform::Log;
using VoxEvents::Ad;

// ------------------------------------------------------------------ options

namespace {
// The index of the matching name becomes the enum value, so each table below must list its names
// in the order of its enum: "bottom_left" sits at index 2 and yields the value 2. The match is
// exact, including case, and an unknown name throws UnknownEnumName.
template <class E, std::size_t N>
E parse_member(const std::string& name, const char* const (&names)[N], const char* what) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<E>(i);
    throw UnknownEnumName("\"" + name + "\" is no " + what);
}
constexpr const char* url_type_names[] = {"standard", "special"};
constexpr const char* position_names[] = {"top_left", "top_right", "bottom_left", "bottom_right", "random"};
constexpr const char* cross_action_names[] = {"close", "offer", "market"};
}  // namespace

URLType ParseURLType(const std::string& name) { return parse_member<URLType>(name, url_type_names, "URLType"); }
ObjectPosition ParseObjectPosition(const std::string& name) {
    return parse_member<ObjectPosition>(name, position_names, "ObjectPosition");
}
CrossAction ParseCrossAction(const std::string& name) {
    return parse_member<CrossAction>(name, cross_action_names, "CrossAction");
}
// The NameOf functions index the same tables in the other direction without a range check, so the
// value must be a declared enumerator.
const char* NameOf(URLType v) { return url_type_names[static_cast<int>(v)]; }
const char* NameOf(ObjectPosition v) { return position_names[static_cast<int>(v)]; }
const char* NameOf(CrossAction v) { return cross_action_names[static_cast<int>(v)]; }

// Keeps the order of the list and leaves out entries with no video or an unacceptable name. With
// the folder "promo", the clip "a.mp4" becomes "a.mp4" inside "promo", while "x/a.mp4" has a
// parent path and is skipped with a warning.
std::vector<BannerInfo> ParseBannerList(const std::string& text, const std::string& folder) {
    std::vector<BannerInfo> banners;
    const JsonNode list = JsonNode::parse(text)["banners"];
    for (std::size_t i = 0; i < list.count(); ++i) {
        const JsonNode b = list[i];
        const std::string clip = b["videoClip"].as_text();
        if (clip.empty()) continue;
        // a name, never a path leading out of the banners' folder
        const std::filesystem::path name(clip);
        if (name.has_parent_path() || name.is_absolute() || clip == "." || clip == "..") {
            Log::instance().warning("Cross promotion: banner video \"" + clip + "\" is not a file name");
            continue;
        }
        banners.push_back({(std::filesystem::path(folder) / name).string(), b["url"].as_text(),
                           b["storeURL"].as_text()});
    }
    return banners;
}

// A missing list is not an error and gives no banners. The videos are looked for beside the list,
// so its parent folder is passed on.
std::vector<BannerInfo> LoadBannerInfos(const platform::Resources& resources) {
    const auto file = resources.find_file("promo/promo", ".json");
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ParseBannerList(text.str(), file->parent_path().string());
}

// One generator serves all random choices here and is seeded once, on first use. It is returned by
// reference, so a caller can reseed it to get a repeatable sequence.
std::mt19937& CrossPromoRandom() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

namespace {
// Both bounds of the distribution are inclusive, hence count - 1: a count of 4 gives 0 to 3. The
// count must be at least 1, so callers deal with an empty list first.
int uniform_index(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(CrossPromoRandom());
}
}  // namespace

// ------------------------------------------------------------------ showing and hiding

void CrossPromoManager::awake() {
    onShowInterstitial.Add(this, &CrossPromoManager::ShowHandler);
    onHideInterstitial.Add(this, &CrossPromoManager::HideHandler);
    subscribed_ = true;
}

void CrossPromoManager::on_destroy() {
    // Makes removal match awake: without a subscription there is nothing to take off, and a second
    // call does nothing.
    if (!subscribed_) return;
    onShowInterstitial.Remove(this, &CrossPromoManager::ShowHandler);
    onHideInterstitial.Remove(this, &CrossPromoManager::HideHandler);
    subscribed_ = false;
}

// With no data or no window there is nothing to show, and the request ends silently.
void CrossPromoManager::ShowHandler() {
    if (crossPromoInterstitialData && crossPromoInterstitialData->interstitialWindow)
        InterstitialEventManager::ActivateInterstitialWindow(crossPromoInterstitialData->interstitialWindow.get(),
                                                             true);
}

void CrossPromoManager::HideHandler() {
    if (!crossPromoInterstitialData) {
        Log::instance().error("Нет InterstitialObject");
        return;
    }
    InterstitialEventManager::ActivateInterstitialWindow(crossPromoInterstitialData->interstitialWindow.get(), false);
    crossPromoInterstitialData->AddTime();
}

// ------------------------------------------------------------------ remote options

void AcsCrossPromoManager::awake() {
    // The stored options can be read only once the resources manager is initialised: at once if it
    // already is, otherwise from its callback.
    if (CustomResourcesManager::isInit) {
        InitGcc();
        return;
    }
    // A checked reference instead of a bare this, because the component may be destroyed before
    // the callback runs.
    platform::Ref<AcsCrossPromoManager> self(this);
    CustomResourcesManager::isInitPlugin([self] {
        if (self) self->InitGcc();
    });
}

void AcsCrossPromoManager::InitGcc() {
    auto* engine = platform::Engine::current();
    if (!engine) return;
    ReadStoredConfiguration(engine->prefs().get_string(DEFAULT_STORAGE_CONFIGS, ""));
}

// The settings lie three levels down, under provider, config and cross promotion. Empty text or a
// missing branch leaves the options untouched.
void AcsCrossPromoManager::ReadStoredConfiguration(const std::string& stored) {
    if (stored.empty()) return;
    const JsonNode settings = JsonNode::parse(stored)[PROVIDER][CONFIG][CROSS_PROMO_SETTINGS];
    if (!settings.exists()) return;
    const JsonNode node = JsonNode::parse(settings.to_json());
    // The groups are applied in a fixed order with no rollback. An unknown timer position, for
    // instance, leaves the video changes in place and skips both the timer interval and the cross
    // options.
    try {
        if (node.has(VIDEO_OPTIONS) && videoOptions) ChangeVideoOptions(node[VIDEO_OPTIONS]);
        if (node.has(TIMER_OPTIONS) && timerOptions) ChangeTimerOptions(node[TIMER_OPTIONS]);
        if (node.has(CROSS_OPTIONS) && crossOptions) ChangeCrossOptions(node[CROSS_OPTIONS]);
    } catch (const UnknownEnumName& e) {
        Log::instance().error(std::string("CrossPromoSettings: ") + e.what() + "; the remaining options keep their values");
    }
}

// The number is stored before the type is parsed, so it survives an unknown type name. The current
// value is passed as the fallback for the conversion.
void AcsCrossPromoManager::ChangeVideoOptions(const JsonNode& jSONNode) {
    if (jSONNode.has(TIME_NEXT_VIDEO))
        videoOptions->timerForNextVideo = jSONNode[TIME_NEXT_VIDEO].as_int(videoOptions->timerForNextVideo);
    if (jSONNode.has(CROSS_PROMO_TYPE)) videoOptions->uRLType = ParseURLType(jSONNode[CROSS_PROMO_TYPE].as_text());
}

void AcsCrossPromoManager::ChangeTimerOptions(const JsonNode& jSONNode) {
    if (jSONNode.has(POSITION)) timerOptions->timerPosition = ParseObjectPosition(jSONNode[POSITION].as_text());
    if (jSONNode.has(INTERVAL)) timerOptions->crossTime = jSONNode[INTERVAL].as_int(timerOptions->crossTime);
}

// Uses the same keys as the other groups but with another meaning for the type: here
// CROSS_PROMO_TYPE names what the cross does, in the video options which link is opened.
void AcsCrossPromoManager::ChangeCrossOptions(const JsonNode& jSONNode) {
    if (jSONNode.has(POSITION)) crossOptions->crossPosition = ParseObjectPosition(jSONNode[POSITION].as_text());
    if (jSONNode.has(CROSS_PROMO_TYPE))
        crossOptions->crossAction = ParseCrossAction(jSONNode[CROSS_PROMO_TYPE].as_text());
}

// ------------------------------------------------------------------ the window

void CrossPromoVideoManager::ChangeBanner() {
    newBannerTimer.AddTime(static_cast<float>(videoOptions ? videoOptions->timerForNextVideo : 0));
    // The draw may pick the same banner again. An empty list gets index 0 without a draw, because
    // uniform_index needs at least one element.
    currentBanner = bannersInfo.empty() ? 0 : uniform_index(static_cast<int>(bannersInfo.size()));
}

void CrossPromoWindow::on_enable() {
    // Must run before CurrentBanner is asked, so that each opening plays the newly drawn banner.
    ChangeBanner();
    if (!videoPlayer) return;
    const BannerInfo* banner = crossPromoVideoManager ? crossPromoVideoManager->CurrentBanner() : nullptr;
    if (!banner) return;
    videoPlayer->set_path(banner->videoClip);
    videoPlayer->play();
}

void CrossPromoWindow::on_disable() {
    if (videoPlayer) videoPlayer->stop();
}

void CrossPromoWindow::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(crossPromoVideoManager);
    remap.remap(videoPlayer);
}

void CrossPromoWindow::ChangeBanner() {
    if (crossPromoVideoManager) crossPromoVideoManager->ChangeBanner();
}

std::string CrossPromoWindow::ApplicationLink() const {
    if (!crossPromoVideoManager) return "";
    const BannerInfo* banner = crossPromoVideoManager->CurrentBanner();
    if (!banner) return "";
    const auto& options = crossPromoVideoManager->GetVideoOptions();
    // The condition as a whole selects the link: the plain url needs options that are present and
    // set to standard, so missing options lead to storeURL.
    return options && options->uRLType == URLType::standard ? banner->url : banner->storeURL;
}

void CrossPromoWindow::DownloadApplication() {
    const std::string link = ApplicationLink();
    if (link.empty()) return;
    // A urlOpener that has been set replaces the normal way of opening pages entirely, including
    // its address check.
    if (urlOpener)
        urlOpener(link);
    else
        OpenPromotedPage(link);
}

// The address is checked before either route is taken, so the Java host and the desktop follow the
// same rule. False means that the address was refused or that opening it failed.
bool OpenPromotedPage(const std::string& url) {
    if (!platform::is_browser_url(url)) {
        Log::instance().warning("Not opening \"" + url + "\": only http and https addresses open");
        return false;
    }
    if (platform::settings::get_or("native_host", "") == "jvm") {
        try {
            // The signature stands for one String argument and no result, so success here means
            // only that no Java error was raised.
            platform::JavaClass::bind("com.nimbo.host.Browser").call_static_void("open", "(Ljava/lang/String;)V", {url});
            return true;
        } catch (const platform::JavaError& e) {
            Log::instance().warning(std::string("The host could not open ") + url + ": " + e.what());
            return false;
        }
    }
    return platform::open_url(url);
}

// ------------------------------------------------------------------ countdown

void CrossPromoTimer::on_enable() {
    // A fresh timer drops whatever time was left from the previous showing, so each enabling
    // counts the full interval, or 15 when there are no options.
    crossTimer = TimerManager();
    crossTimer.AddTime(static_cast<float>(timerOptions ? timerOptions->crossTime : 15));
    // Ends any earlier loop first, so that two routines never tick the same component.
    StopTicks();
    // The component is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, while captures stay in the lambda object, which is gone once this statement ends.
    tick_ = start_routine([](CrossPromoTimer* self) -> platform::Routine {
        for (;;) {
            // Runs before the first wait, so the display is right from the start and not one delay
            // later.
            self->Timer();
            co_await platform::wait_real_seconds(TEST_DELAY);
        }
    }(this));
}

void CrossPromoTimer::on_disable() { StopTicks(); }

// Clears the handle as well, which makes repeated calls harmless.
void CrossPromoTimer::StopTicks() {
    if (!tick_.empty()) stop_routine(tick_);
    tick_ = {};
}

void CrossPromoCrossManager::awake() {
    group_ = game_object().get_component<platform::CanvasGroup>();
    crossButton = game_object().get_component<platform::Button>();
    crossPromoWindow = game_object().get_component_in_parent<CrossPromoWindow>();
    if (crossButton) {
        // The button may outlive this component, so the listener checks its reference before
        // acting.
        platform::Ref<CrossPromoCrossManager> self(this);
        click_ = crossButton->on_click.add([self] {
            if (self) self->CrossButtonAction();
        });
    }
}

// The base call is needed to stop the ticking. Clearing the count gives the next showing its full
// number of market clicks.
void CrossPromoCrossManager::on_disable() {
    CrossPromoTimer::on_disable();
    currentClickCount = 0;
}

void CrossPromoCrossManager::on_destroy() {
    if (crossButton && click_) crossButton->on_click.remove(click_);
    click_ = 0;
}

void CrossPromoCrossManager::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(crossPromoWindow);
    remap.remap(crossButton);
    remap.remap(group_);
}

// Runs on each tick and keeps the cross hidden until the countdown ends. Transparency alone would
// leave an invisible button that still takes clicks, so interaction and raycasts are switched
// together with it.
void CrossPromoCrossManager::Timer() {
    const bool over = crossTimer.RestOfTime() <= 0;
    if (group_) {
        group_->set_alpha(over ? 1.0f : 0.0f);
        group_->set_interactable(over);
        group_->set_blocks_raycasts(over);
    }
}

void CrossPromoCrossManager::CrossButtonAction() {
    // Without options the cross simply closes the window.
    const CrossAction action = crossOptions ? crossOptions->crossAction : CrossAction::close;
    switch (action) {
        case CrossAction::market:
            // The first MAX_CLICK_COUNT clicks open the promoted page and the next one closes the
            // window; with a limit of 2, the third click would close it.
            if (currentClickCount < MAX_CLICK_COUNT) {
                ++currentClickCount;
                if (crossPromoWindow) crossPromoWindow->DownloadApplication();
            } else {
                CrossPromoManager::HideInterstitial();
            }
            break;
        case CrossAction::offer:
            // The promotion is hidden before the offer opens, and it stays hidden even if there is
            // no offer window.
            CrossPromoManager::HideInterstitial();
            if (offerPopupWindow)
                InterstitialEventManager::ActivateInterstitialWindow(offerPopupWindow.get(), true);
            else
                Log::instance().error("Нет окна для оффера попапа");
            break;
        case CrossAction::close:
            CrossPromoManager::HideInterstitial();
            break;
    }
}

void CrossPromoTimerManager::awake() { group_ = game_object().get_component<platform::CanvasGroup>(); }

void CrossPromoTimerManager::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(timerText);
    remap.remap(timerFillerText);
    remap.remap(group_);
}

// With 7.5 seconds left of 15, the text shows "8" and the filler is set to 0.5. Once the time is
// up only the transparency changes; the text and filler keep their last values behind it.
void CrossPromoTimerManager::Timer() {
    const float rest = crossTimer.RestOfTime();
    const bool running = rest > 0;
    if (group_) group_->set_alpha(running ? 1.0f : 0.0f);
    if (!running) return;
    // whole seconds, halves to the even neighbour
    if (timerText) timerText->set_text(std::to_string(static_cast<long>(std::nearbyint(static_cast<double>(rest)))));
    const float total = static_cast<float>(timerOptions ? timerOptions->crossTime : 15);
    // The test on total avoids dividing by zero when the options hold no interval.
    if (timerFillerText && total > 0) timerFillerText->set_fill_amount(rest / total);
}

// ------------------------------------------------------------------ positions

void ElementPosition::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(topLeft);
    remap.remap(topRight);
    remap.remap(bottomLeft);
    remap.remap(bottomRight);
}

void ElementPosition::Place(ObjectPosition position) {
    // The order must match the first four ObjectPosition values, because the enum value is used as
    // the index.
    platform::Ref<platform::GameObject> anchors[POSITION_COUNT] = {topLeft, topRight, bottomLeft, bottomRight};
    int at = 0;
    switch (position) {
        case ObjectPosition::top_left:
        case ObjectPosition::top_right:
        case ObjectPosition::bottom_left:
        case ObjectPosition::bottom_right:
            at = static_cast<int>(position);
            break;
        case ObjectPosition::random:
            // Drawn anew on each call, so a random element can move every time it is enabled.
            at = uniform_index(POSITION_COUNT);
            break;
        default:
            at = 0;
    }
    const auto& anchor = anchors[at];
    // A corner with no anchor object leaves the element where it is.
    if (!anchor) return;
    auto& from = platform::rect_transform_of(*anchor);
    auto& to = platform::rect_transform_of(game_object());
    // The anchored position is measured from the anchors and the pivot, so those are copied first.
    to.set_anchors(from.anchor_min(), from.anchor_max());
    to.set_pivot(from.pivot());
    to.set_anchored_position(from.anchored_position());
}

// Placing on enable, not once in awake, lets options changed in the meantime take effect at the
// next showing.
void CrossElementPosition::on_enable() {
    Place(crossOptions ? crossOptions->crossPosition : ObjectPosition::top_left);
}

void TimerElementPosition::on_enable() {
    Place(timerOptions ? timerOptions->timerPosition : ObjectPosition::top_left);
}

// ------------------------------------------------------------------ sound

void CrossPromoSoundSettings::awake() {
    soundImage = game_object().get_component<platform::Image>();
    SoundReview();
}

void CrossPromoSoundSettings::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(videoPlayer);
    remap.remap(soundImage);
}

void CrossPromoSoundSettings::SoundSwitch() {
    sound = !sound;
    SoundReview();
}

// Brings the picture and the player in line with the sound flag; awake calls it for the initial
// state and SoundSwitch after each change. The size is reset after the picture because the two
// pictures may differ in size.
void CrossPromoSoundSettings::SoundReview() {
    if (soundImage) {
        soundImage->set_picture(sound ? soundOn : soundOff);
        soundImage->set_native_size();
    }
    // The player takes a mute flag, the opposite of sound, here for audio track 0.
    if (videoPlayer) videoPlayer->set_direct_audio_mute(0, !sound);
}

// ------------------------------------------------------------------ the native bottom banner

void BottomBannerManager::on_enable() {
    // The state is applied even before the subscription, and on_disable undoes it by returning to
    // the earlier one.
    ActivateBottomBanner(bottomBannerOnEnable == BottomBannerOnEnable::Show);
    if (!subscribed_) Ad::FinishEnableAd.Add(this, &BottomBannerManager::FinishEnableAd);
    subscribed_ = true;
}

void BottomBannerManager::on_disable() {
    ReturnBottomBanner();
    if (subscribed_) Ad::FinishEnableAd.Remove(this, &BottomBannerManager::FinishEnableAd);
    subscribed_ = false;
}

// Remembers just one earlier state. Starting from visible, a call with false stores true as the
// previous state; ReturnBottomBanner then shows the banner again and stores false, so returning
// twice in a row swaps the two states.
void BottomBannerManager::ActivateBottomBanner(bool status) {
    previousActivity = currentActivity;
    currentActivity = status;
    BannerVisible();
}

// The value is passed by copy, so it survives previousActivity being overwritten inside the call.
void BottomBannerManager::ReturnBottomBanner() { ActivateBottomBanner(previousActivity); }

void BottomBannerManager::BannerVisible() {
    Ad::Banner::SetBannerVisible(currentActivity);
    if (currentActivity) Ad::EnableCross(false);
}

// Applies the wanted visibility again once the enabling of ads has finished, whatever result the
// event reports.
void BottomBannerManager::FinishEnableAd(bool) { BannerVisible(); }

namespace {
// Runs the component's CrossButtonClicked on each click of the native banner's cross while it lives.
template <class T>
std::uint64_t on_cross_clicked(T* component) {
    platform::Ref<T> self(component);
    return Ad::CrossClicked.Add([self] {
        if (self) self->CrossButtonClicked();
    });
}
// Zero marks the absence of a subscription, so calling this before start or a second time does
// nothing.
void stop_cross_clicked(std::uint64_t& handle) {
    if (handle) Ad::CrossClicked.Remove(handle);
    handle = 0;
}
}  // namespace

// Subscribing in start and leaving in on_destroy means that clicks still arrive while the
// component is disabled.
void AbstractBottomCrossHandler::start() { handle_ = on_cross_clicked(this); }

void AbstractBottomCrossHandler::on_destroy() { stop_cross_clicked(handle_); }

void CustomBottomCrossHandler::CrossButtonClicked() {
    if (CustomEvent) CustomEvent();
}

void BottomBannerCrossOffer::CrossButtonClicked() {
    // A panel assigned to the component takes precedence over the global instance; with neither,
    // the pause is skipped and the offer still opens.
    if (auto* p = panel ? panel.get() : core_panel::Instance.get()) p->setPause(true);
    // Set before the window opens, so the word is already in place when the window becomes active.
    AnalyticsDictionaryExtensions::SetAnalyticsWord("place", "cross");
    if (interstitialWindow) InterstitialEventManager::ActivateInterstitialWindow(interstitialWindow.get(), true);
}

void CrossClickedOffer::start() { handle_ = on_cross_clicked(this); }

void CrossClickedOffer::on_destroy() { stop_cross_clicked(handle_); }

// Only opens the window; unlike BottomBannerCrossOffer, it neither pauses the panel nor sets an
// analytics word.
void CrossClickedOffer::CrossButtonClicked() {
    if (interstitialWindow) InterstitialEventManager::ActivateInterstitialWindow(interstitialWindow.get(), true);
}

void OfferController::on_enable() {
    if (auto* p = core_Panel ? core_Panel.get() : core_panel::Instance.get()) p->setPause(true);
}
