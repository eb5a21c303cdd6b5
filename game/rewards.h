#pragma once
// The rewarded-video continue. It listens to every rewarded video that closes while it exists:
// a video watched to the end prepares the level that last ended by a fall again (from its last
// checkpoint, if one was passed); a video closed early reports the death and opens the end-of-run
// panel once more. Its object is the continue view, hidden by scaling it to zero.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"

class core_level;
class core_panel;

class Rewards : public platform::ComponentOf<Rewards> {
public:
    platform::Ref<core_level> _cLevel;  // the level that ended last by a fall (set by its slow-down); none
    platform::Ref<core_panel> _cPanel;  // the in-game panel; scene
    // The video shown for the current end of run was watched to the end; false. Cleared by every
    // end of a run by a fall and taken by the continue decision.
    bool _isSuccess = false;

    void start() override;       // registers with the rewarded video's Success and Closed events
    void on_destroy() override;  // and leaves them again (nothing when it never started)
    void remap_references(const platform::ObjectRemap& remap) override;

    void SuccessRewardVideo(std::int32_t _coins);  // the amount is not used
    void _closeReward();                           // starts the continue decision
    void _closeRewardVideo();                      // hides the continue view, opens the end panel

private:
    // About 0.2 s after the video closed: continue the level, or end the run for good.
    platform::Routine decide_continue();
};
