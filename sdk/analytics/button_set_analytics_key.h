#pragma once
// A button view that sets the analytics word `key` to `value` on each click.
#include <string>

#include "sdk/adsched/abstract_button_view.h"

class ButtonSetAnalyticsKey : public platform::ComponentOf<ButtonSetAnalyticsKey, AbstractButtonView> {
public:
    std::string key;
    std::string value;

    void OnButtonClicked() override;
};
