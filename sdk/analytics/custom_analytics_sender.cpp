/*
 * Sends a configured event, at once or after a delay, filling its data from the shared analytics
 * words. The words are read in Send, so a change made during the wait shows in the event.
 */
#include "sdk/analytics/custom_analytics_sender.h"

#include <limits>

#include "platform/core/game_object.h"
#include "sdk/analytics/analitics_bridge.h"
#include "sdk/analytics/analytics_dictionary_extensions.h"

namespace {

platform::Routine send_after(CustomAnalyticsSender& sender, double seconds) {
    co_await platform::wait_real_seconds(seconds);
    sender.Send();  // the routine ends with its component, so the sender is still there
}

}  // namespace

// The name must match the string given to invoke in CustomSend; the copy constructor registers it
// for the new object too.
CustomAnalyticsSender::CustomAnalyticsSender() { register_method("Send", &CustomAnalyticsSender::Send); }

CustomAnalyticsSender::CustomAnalyticsSender(const CustomAnalyticsSender& other)
    : platform::Component(other),
      eventName(other.eventName),
      paramKeys(other.paramKeys),
      delay(other.delay),
      parameters(other.parameters) {
    register_method("Send", &CustomAnalyticsSender::Send);
}

void CustomAnalyticsSender::SendWithParameters() {
    // Must precede CustomSend, which may send immediately and read these words.
    if (parameters) parameters->SetParameters();
    CustomSend();
}

void CustomAnalyticsSender::CustomSend() {
    // Written as a negated comparison, so zero, negative and NaN delays all send at once.
    if (!(delay > std::numeric_limits<float>::denorm_min()))
        Send();
    else if (game_object().active_in_hierarchy())
        start_routine(send_after(*this, delay));
    else
        invoke("Send", delay);
}

void CustomAnalyticsSender::Send() {
    if (paramKeys.empty()) {
        AnaliticsBridge::LogEvent(eventName);
        return;
    }
    Statlane::Dictionary data;
    // Keys must not repeat: a second one with a word throws in TryAddWords. If no key has a word,
    // the event still goes out with an empty dictionary.
    AnaliticsBridge::LogEventWithData(eventName, AnalyticsDictionaryExtensions::TryAddWords(data, paramKeys));
}
