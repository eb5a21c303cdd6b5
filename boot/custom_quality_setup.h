#pragma once
// The quality setup by device memory, a plug-in the bootstrap creates from its marker. Its
// behaviour lives with the quality levels; the bootstrap needs only its switches.
#include "platform/core/component.h"

class CustomQualitySetup : public platform::ComponentOf<CustomQualitySetup> {
public:
    static inline bool customCodeEnable = false;  // the bootstrap's overrides rule; off
    static inline bool ccCustomMode = false;      // pushed by the bootstrap every frame
};
