#pragma once
// Cross-promotion: a window of the interstitial scheduler that plays a short video of a promoted
// banner, counts down and only then shows its close cross. The cross closes the window, opens a
// follow-up window, or first sends the player to the promoted page ("market") and closes on the
// second press. The positions of the cross and the countdown, the countdown's length, the banner
// rotation and the kind of link are remote options ("offers"."config"."CrossPromoSettings").
//
// Also here: the native bottom banner's visibility per screen, the handlers of the native banner's
// own close cross, and the pause of the level while an offer window is open.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/json/json_node.h"
#include "platform/ui/picture.h"
#include "sdk/adsched/interstitial_data.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/adsched/interstitial_manager.h"
#include "sdk/foundation/callback_list.h"

namespace platform {
class Button;
class CanvasGroup;
class Image;
class Text;
class VideoPlayer;
class Resources;
}  // namespace platform
class core_panel;

// ------------------------------------------------------------------ options

enum class URLType { standard = 0, special = 1 };
enum class ObjectPosition { top_left = 0, top_right = 1, bottom_left = 2, bottom_right = 3, random = 4 };
enum class CrossAction { close = 0, offer = 1, market = 2 };

// A name that is no member of its enumeration.
class UnknownEnumName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The member of exactly that name; UnknownEnumName otherwise.
URLType ParseURLType(const std::string& name);
ObjectPosition ParseObjectPosition(const std::string& name);
CrossAction ParseCrossAction(const std::string& name);
const char* NameOf(URLType v);
const char* NameOf(ObjectPosition v);
const char* NameOf(CrossAction v);

// Option assets, shared by pointer; the remote configuration changes them in memory.
struct VideoOptions {
    std::int32_t timerForNextVideo = 30;  // seconds a chosen banner stays current
    URLType uRLType = URLType::standard;
};
struct TimerOptions {
    ObjectPosition timerPosition = ObjectPosition::top_left;
    std::int32_t crossTime = 15;  // countdown seconds
};
struct CrossOptions {
    ObjectPosition crossPosition = ObjectPosition::top_right;
    CrossAction crossAction = CrossAction::close;
};

// A promoted banner: its video file, its page and its store page.
struct BannerInfo {
    std::string videoClip;  // a file path
    std::string url;
    std::string storeURL;
};
// The banners of a list {"banners": [{"videoClip": "a.mp4", "url": "...", "storeURL": "..."}]};
// video names are taken relative to `folder`. Entries without a video are left out.
std::vector<BannerInfo> ParseBannerList(const std::string& text, const std::string& folder);
// The game's banners: the resource "promo/promo.json" and the videos beside it; none when missing.
std::vector<BannerInfo> LoadBannerInfos(const platform::Resources& resources);

// The draws of the cross-promotion (the banner, a random position): one generator per process;
// tests seed it.
std::mt19937& CrossPromoRandom();

// ------------------------------------------------------------------ showing and hiding

class CrossPromoManager : public platform::ComponentOf<CrossPromoManager> {
public:
    InterstitialDataPtr crossPromoInterstitialData;

    // each starting with one callback that does nothing
    static inline CallbackList<> onShowInterstitial = EmptyInitList();
    static inline CallbackList<> onHideInterstitial = EmptyInitList();

    static void ShowInterstitial() { onShowInterstitial.Invoke(); }
    static void HideInterstitial() { onHideInterstitial.Invoke(); }

    void awake() override;  // subscribed while the object exists
    void on_destroy() override;

    static void ResetForTests() {
        onShowInterstitial = EmptyInitList();
        onHideInterstitial = EmptyInitList();
    }

private:
    void ShowHandler();
    void HideHandler();
    bool subscribed_ = false;
};

// Reads "offers"."config"."CrossPromoSettings" of the stored configuration into the option assets.
class AcsCrossPromoManager : public platform::ComponentOf<AcsCrossPromoManager> {
public:
    static constexpr const char* DEFAULT_STORAGE_CONFIGS = "default_storage_configs";
    static constexpr const char* PROVIDER = "offers";
    static constexpr const char* CONFIG = "config";
    static constexpr const char* CROSS_PROMO_SETTINGS = "CrossPromoSettings";
    static constexpr const char* VIDEO_OPTIONS = "video_options";
    static constexpr const char* TIMER_OPTIONS = "timer_options";
    static constexpr const char* CROSS_OPTIONS = "cross_options";
    static constexpr const char* TIME_NEXT_VIDEO = "time_next_video";
    static constexpr const char* CROSS_PROMO_TYPE = "type";
    static constexpr const char* POSITION = "position";
    static constexpr const char* INTERVAL = "interval";

    std::shared_ptr<VideoOptions> videoOptions;
    std::shared_ptr<TimerOptions> timerOptions;
    std::shared_ptr<CrossOptions> crossOptions;

    void awake() override;  // reads now, or once the plug-ins have started
    void InitGcc();  // reads the preference DEFAULT_STORAGE_CONFIGS
    // Reads the options of a stored configuration's text into the assets that are set, in the
    // order video, timer, cross. Text that is no JSON, or without the settings, changes nothing;
    // an unknown enumeration name is logged and ends the reading: what was read before it stays.
    void ReadStoredConfiguration(const std::string& stored);
    // Each throws UnknownEnumName for a name that is no member of its enumeration.
    void ChangeVideoOptions(const platform::JsonNode& jSONNode);
    void ChangeTimerOptions(const platform::JsonNode& jSONNode);
    void ChangeCrossOptions(const platform::JsonNode& jSONNode);
};

// ------------------------------------------------------------------ the window

class CrossPromoVideoManager : public platform::ComponentOf<CrossPromoVideoManager> {
public:
    std::vector<BannerInfo> bannersInfo;
    std::shared_ptr<VideoOptions> videoOptions;
    TimerManager newBannerTimer;
    std::int32_t currentBanner = 0;

    const BannerInfo* CurrentBanner() const {
        return currentBanner >= 0 && static_cast<std::size_t>(currentBanner) < bannersInfo.size()
                   ? &bannersInfo[static_cast<std::size_t>(currentBanner)]
                   : nullptr;
    }
    void ChangeBanner();
    const std::shared_ptr<VideoOptions>& GetVideoOptions() const { return videoOptions; }
};

// On the window's root: each time the window opens, a banner is chosen and its video plays.
class CrossPromoWindow : public platform::ComponentOf<CrossPromoWindow> {
public:
    platform::Ref<CrossPromoVideoManager> crossPromoVideoManager;
    platform::Ref<platform::VideoPlayer> videoPlayer;

    // Opens links: by default the host's page opener (OpenPromotedPage).
    static inline std::function<void(const std::string&)> urlOpener;

    void on_enable() override;
    void on_disable() override;
    void remap_references(const platform::ObjectRemap& remap) override;

    void ChangeBanner();
    // The link of the current banner, by the video options' kind of link; empty without one.
    std::string ApplicationLink() const;
    void DownloadApplication();
};

// Opens an http or https page: through the host application when the program runs in one (it
// records what it opened), else in the system's browser. False for refused addresses.
bool OpenPromotedPage(const std::string& url);

// The countdown's base: while enabled, Timer() runs about once a second of real time.
class CrossPromoTimer : public platform::Component {
public:
    static constexpr double TEST_DELAY = 1;  // seconds between ticks

    std::shared_ptr<TimerOptions> timerOptions;
    TimerManager crossTimer;

    void on_enable() override;
    void on_disable() override;
    virtual void Timer() {}

protected:
    void StopTicks();

private:
    platform::RoutineHandle tick_;
};

class CrossPromoCrossManager : public platform::ComponentOf<CrossPromoCrossManager, CrossPromoTimer> {
public:
    static constexpr std::int32_t MAX_CLICK_COUNT = 1;

    std::int32_t currentClickCount = 0;
    std::shared_ptr<CrossOptions> crossOptions;
    std::shared_ptr<InterstitialWindow> offerPopupWindow;  // the follow-up window of `offer`
    platform::Ref<CrossPromoWindow> crossPromoWindow;
    platform::Ref<platform::Button> crossButton;

    void awake() override;
    void on_disable() override;
    void on_destroy() override;
    void remap_references(const platform::ObjectRemap& remap) override;
    void Timer() override;
    void CrossButtonAction();

private:
    platform::Ref<platform::CanvasGroup> group_;
    std::uint64_t click_ = 0;
};

class CrossPromoTimerManager : public platform::ComponentOf<CrossPromoTimerManager, CrossPromoTimer> {
public:
    platform::Ref<platform::Text> timerText;
    platform::Ref<platform::Image> timerFillerText;  // filled by the remaining part

    void awake() override;
    void Timer() override;
    void remap_references(const platform::ObjectRemap& remap) override;

private:
    platform::Ref<platform::CanvasGroup> group_;
};

// Places its object at one of four anchors (the local layout of the anchor's rectangle).
class ElementPosition : public platform::Component {
public:
    static constexpr int POSITION_COUNT = 4;
    platform::Ref<platform::GameObject> topLeft, topRight, bottomLeft, bottomRight;

    void remap_references(const platform::ObjectRemap& remap) override;

protected:
    void Place(ObjectPosition position);
};

class CrossElementPosition : public platform::ComponentOf<CrossElementPosition, ElementPosition> {
public:
    std::shared_ptr<CrossOptions> crossOptions;
    void on_enable() override;
};

class TimerElementPosition : public platform::ComponentOf<TimerElementPosition, ElementPosition> {
public:
    std::shared_ptr<TimerOptions> timerOptions;
    void on_enable() override;
};

// The video's sound switch (its button calls SoundSwitch).
class CrossPromoSoundSettings : public platform::ComponentOf<CrossPromoSoundSettings> {
public:
    platform::Ref<platform::VideoPlayer> videoPlayer;
    std::shared_ptr<const platform::Picture> soundOn, soundOff;
    platform::Ref<platform::Image> soundImage;
    bool sound = true;

    void awake() override;
    void remap_references(const platform::ObjectRemap& remap) override;
    void SoundSwitch();
    void SoundReview();
};

// ------------------------------------------------------------------ the native bottom banner

enum class BottomBannerOnEnable { Show = 0, Hide = 1 };

// On a screen: the banner is shown or hidden while the screen is open, and the state it replaced
// comes back when the screen closes.
class BottomBannerManager : public platform::ComponentOf<BottomBannerManager> {
public:
    BottomBannerOnEnable bottomBannerOnEnable = BottomBannerOnEnable::Hide;
    bool previousActivity = true;
    static inline bool currentActivity = true;

    void on_enable() override;
    void on_disable() override;
    void ActivateBottomBanner(bool status);
    void ReturnBottomBanner();
    virtual void BannerVisible();
    void FinishEnableAd(bool success);

    static void ResetForTests() { currentActivity = true; }

private:
    bool subscribed_ = false;
};

// The native banner's own close cross.
class AbstractBottomCrossHandler : public platform::Component {
public:
    void start() override;
    void on_destroy() override;
    virtual void CrossButtonClicked() = 0;

private:
    std::uint64_t handle_ = 0;
};

class CustomBottomCrossHandler
    : public platform::ComponentOf<CustomBottomCrossHandler, AbstractBottomCrossHandler> {
public:
    std::function<void()> CustomEvent;
    void CrossButtonClicked() override;
};

class BottomBannerCrossOffer : public platform::ComponentOf<BottomBannerCrossOffer, AbstractBottomCrossHandler> {
public:
    std::shared_ptr<InterstitialWindow> interstitialWindow;
    platform::Ref<core_panel> panel;  // none: the level's live panel
    void CrossButtonClicked() override;
};

class CrossClickedOffer : public platform::ComponentOf<CrossClickedOffer> {
public:
    std::shared_ptr<InterstitialWindow> interstitialWindow;
    void start() override;
    void on_destroy() override;
    void CrossButtonClicked();

private:
    std::uint64_t handle_ = 0;
};

// Pauses the level each time its window opens.
class OfferController : public platform::ComponentOf<OfferController> {
public:
    platform::Ref<core_panel> core_Panel;  // none: the level's live panel
    void on_enable() override;
};

inline void ResetCrossPromoStaticsForTests() {
    CrossPromoManager::ResetForTests();
    BottomBannerManager::ResetForTests();
    CrossPromoWindow::urlOpener = nullptr;
}
