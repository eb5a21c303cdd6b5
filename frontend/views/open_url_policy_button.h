#pragma once
// The privacy button: at start it asks the native service for the privacy page's address. With
// one, a click on the object's button opens it in the system browser and `disconnectImg` is
// hidden; without one, the button does nothing and `disconnectImg` is shown.
#include <string>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/net/web_request.h"

class OpenUrlPolicyButton : public platform::ComponentOf<OpenUrlPolicyButton> {
public:
    std::string policyUrl;
    platform::Ref<platform::GameObject> disconnectImg;  // scene, may be absent
    platform::UrlLauncher launcher;                     // empty: the system's (tests give their own)

    void start() override;
    void remap_references(const platform::ObjectRemap& remap) override;
};
