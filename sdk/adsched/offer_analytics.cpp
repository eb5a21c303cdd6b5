/*
 * Turns the scheduler's window event and the interstitial impression and close events into
 * analytics. A window's id is stored as a shared word for later senders, while the two ad events
 * go straight to AnaliticsBridge.
 */
#include "sdk/adsched/offer_analytics.h"

#include "platform/core/engine.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/analytics/analitics_bridge.h"
#include "sdk/analytics/analytics_dictionary_extensions.h"
#include "sdk/events/ad.h"

using VoxEvents::Ad;

void OfferAnalytics::awake() {
    if (isInited) return;
    isInited = true;
    if (!game_object().parent()) engine().dont_destroy_on_load(game_object());
    InterstitialEventManager::onActivateInterstitialWindow.Add(this, &OfferAnalytics::OnActivateWindow);
    Ad::Interstitial::Impression.Add(this, &OfferAnalytics::OnImpression);
    Ad::Interstitial::Closed.Add(this, &OfferAnalytics::OnClosed);
}

void OfferAnalytics::on_destroy() {
    // Without awake there is no subscription to remove; otherwise the handlers must go, because
    // the events they hang on are static and outlive this object.
    if (!isInited) return;
    InterstitialEventManager::onActivateInterstitialWindow.Remove(this, &OfferAnalytics::OnActivateWindow);
    Ad::Interstitial::Impression.Remove(this, &OfferAnalytics::OnImpression);
    Ad::Interstitial::Closed.Remove(this, &OfferAnalytics::OnClosed);
}

void OfferAnalytics::OnActivateWindow(InterstitialWindow* window, bool status) {
    // A false status leaves the word alone, so the id of the last activated window stays
    // available.
    if (status && window) AnalyticsDictionaryExtensions::SetAnalyticsWord(NAME_KEY, window->id);
}

// Sent as a plain event: the window's id is not attached here.
void OfferAnalytics::OnImpression() { AnaliticsBridge::LogEvent(ADS_SHOW_FS); }

void OfferAnalytics::OnClosed() { AnaliticsBridge::LogEvent(ADS_CLOSE_FS); }
