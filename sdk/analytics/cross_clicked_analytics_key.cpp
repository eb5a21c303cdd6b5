/*
 * Keeps a shared analytics word up to date from the cross-promotion click event.
 */
#include "sdk/analytics/cross_clicked_analytics_key.h"

#include "sdk/analytics/analytics_dictionary_extensions.h"
#include "sdk/events/ad.h"

void CrossClickedAnalyticsKey::start() {
    VoxEvents::Ad::CrossClicked.Add(this, &CrossClickedAnalyticsKey::OnCrossClicked);
    subscribed_ = true;
}

void CrossClickedAnalyticsKey::on_destroy() {
    // An object destroyed before its start never subscribed, so there is nothing to remove.
    // Otherwise the handler must go, or the static event would keep a pointer to a destroyed
    // object.
    if (subscribed_) VoxEvents::Ad::CrossClicked.Remove(this, &CrossClickedAnalyticsKey::OnCrossClicked);
    subscribed_ = false;
}

void CrossClickedAnalyticsKey::OnCrossClicked() {
    AnalyticsDictionaryExtensions::SetAnalyticsWord(key, value);
}
