#pragma once
// The music volume bar: a slider that edits UserSettings' music volume and follows the music
// switch (see BHValueBar).
#include "frontend/bh_value_bar.h"
#include "frontend/user_settings.h"

class BHMusicValueBar : public platform::ComponentOf<BHMusicValueBar, BHValueBar> {
public:
    BHMusicValueBar()
        : ComponentOf(Channel{&UserSettings::MusicEnabled, &UserSettings::MusicVolume,
                              &UserSettings::SetMusicVolume, &UserSettings::MusicChanged}) {}
    BHMusicValueBar(const BHMusicValueBar&) = default;

    void HandleMusicChanged() { HandleChanged(); }
};
