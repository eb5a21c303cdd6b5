#pragma once
// Gives the object's aspect-ratio fitter the shape of the picture its image shows.
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/image.h"
#include "platform/ui/ratio_fitter.h"

class AspectRatioHelper : public platform::ComponentOf<AspectRatioHelper> {
public:
    platform::Ref<platform::AspectRatioFitter> fitter;  // the object's, taken when it wakes
    platform::Ref<platform::Image> img;                 // the object's, taken when it wakes

    void awake() override;
};
