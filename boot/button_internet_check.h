#pragma once
// A button that needs the network: a click while the device has no connection raises the
// NoInternet notification; with a connection it does nothing more than the button's own click.
#include "sdk/adsched/abstract_button_view.h"

class ButtonInternetCheck : public platform::ComponentOf<ButtonInternetCheck, AbstractButtonView> {
public:
    void OnButtonClicked() override;
};
