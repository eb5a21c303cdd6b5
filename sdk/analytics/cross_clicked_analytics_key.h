#pragma once
// Sets the analytics word `key` to `value` each time the native cross-promotion button is clicked
// (Ad::CrossClicked), from its start until it is destroyed.
#include <string>

#include "platform/core/component.h"

class CrossClickedAnalyticsKey : public platform::ComponentOf<CrossClickedAnalyticsKey> {
public:
    std::string key;
    std::string value;

    void start() override;
    void on_destroy() override;

private:
    void OnCrossClicked();
    bool subscribed_ = false;
};
