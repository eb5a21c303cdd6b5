#pragma once
// Loading dots: the text widget of the object shows its text followed by no, one, two, ... up to
// MaxDots full stops, one step every Interval seconds, while the widget is enabled.
#include <string>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/text.h"

class NULoadingLabel : public platform::ComponentOf<NULoadingLabel> {
public:
    float MaxDots = 3;
    float Interval = 0.33f;              // seconds between steps
    platform::Ref<platform::Text> text;  // the object's text widget, taken at start
    int dots = 0;
    std::string original_value;  // the text without its dots
    float timer = 0;             // seconds since the last step

    void start() override;
    void update() override;
};
