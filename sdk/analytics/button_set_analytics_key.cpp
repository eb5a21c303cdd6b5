/*
 * Stores the configured word on a click, replacing any earlier one.
 */
#include "sdk/analytics/button_set_analytics_key.h"

#include "sdk/analytics/analytics_dictionary_extensions.h"

void ButtonSetAnalyticsKey::OnButtonClicked() { AnalyticsDictionaryExtensions::SetAnalyticsWord(key, value); }
