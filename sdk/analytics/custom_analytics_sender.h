#pragma once
// Scene components that send a configured analytics event: CustomEnableAnalyticsSender when its
// object is enabled, CustomDisableAnalyticsSender when it is disabled. Before sending, the pairs of
// `parameters` (if any) become analytics words. The event carries the words of `paramKeys` that
// are set (keys without a word are left out); without paramKeys it is a plain event.
//
// The send waits `delay` seconds: of real time in a routine while the object is active; of game
// time through an engine-scheduled call when it is not (an object deactivated with its parent can
// run no routine); not at all when the delay is not above the smallest positive float.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "sdk/analytics/parameters.h"

class CustomAnalyticsSender : public platform::Component {
public:
    std::string eventName;
    std::vector<std::string> paramKeys;            // word keys; empty
    float delay = 0.15f;                           // seconds
    std::shared_ptr<const Parameters> parameters;  // optional

    CustomAnalyticsSender();
    CustomAnalyticsSender(const CustomAnalyticsSender& other);

    // Sends now, after a routine's real-time wait, or after an engine-scheduled call (see above).
    void CustomSend();
    // The event now, through AnaliticsBridge.
    void Send();

protected:
    // SetParameters, then CustomSend.
    void SendWithParameters();
};

class CustomEnableAnalyticsSender
    : public platform::ComponentOf<CustomEnableAnalyticsSender, CustomAnalyticsSender> {
public:
    void on_enable() override { SendWithParameters(); }
};

class CustomDisableAnalyticsSender
    : public platform::ComponentOf<CustomDisableAnalyticsSender, CustomAnalyticsSender> {
public:
    void on_disable() override { SendWithParameters(); }
};
