#pragma once
// The sound volume bar: a slider that edits UserSettings' sound volume and follows the sound
// switch (see BHValueBar).
#include "frontend/bh_value_bar.h"
#include "frontend/user_settings.h"

class BHSoundValueBar : public platform::ComponentOf<BHSoundValueBar, BHValueBar> {
public:
    BHSoundValueBar()
        : ComponentOf(Channel{&UserSettings::SoundEnabled, &UserSettings::SoundVolume,
                              &UserSettings::SetSoundVolume, &UserSettings::SoundChanged}) {}
    BHSoundValueBar(const BHSoundValueBar&) = default;

    void HandleSoundChanged() { HandleChanged(); }
};
