#pragma once
// The asset-package loader, added by the bootstrap to its own object when packages are enabled. Its
// behaviour lives with the package cache; the bootstrap and the loading scene need only these.
#include <string>

#include "platform/core/component.h"
#include "sdk/foundation/callback_list.h"

class CustomResourcesManagerAssetBundles : public platform::ComponentOf<CustomResourcesManagerAssetBundles> {
public:
    static inline std::string nextSceneName;  // opened after the package; set by the bootstrap every frame
    // while a package is copied: its progress (0 to 1), speed ("2 MB/s") and time left ("00:10")
    static inline CallbackList<float> loadingProgress;
    static inline CallbackList<std::string> loadingSpeed, loadingTime;
};
