#pragma once
// Marks: points in the scenes that ask the scheduler for an interstitial (a button's click, a
// window's showing, a call from scene code). Each names its key in the MarkData asset by position;
// only a key that is on asks. A mark with a delay blocks the screen first (BlockManager) and asks
// after the delay, in real time.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "sdk/foundation/callback_list.h"

class Mark : public platform::Component {
public:
    std::int32_t index = 0;  // position of this mark's key in the MarkData key list
    float delay = 0;         // seconds of real time before asking

    static inline std::function<void()> markAction;  // the pending mark action
    static inline std::vector<std::string> tempSource;

    // Asks (once the scheduler is initialised); before that only the last mark fired is honoured.
    void SendMark();
    void SendAction();
    // Whether `source` is a key that is on in the MarkData asset.
    static bool KeyIsOn(const std::string& source);
    // Asks for an interstitial at once when the key is on.
    static void Send(const std::string& source);
    // The key at this mark's index; empty when there is none.
    std::string Key() const;

    static void ResetForTests() {
        markAction = nullptr;
        tempSource.clear();
    }

private:
    static void CallAction();
};

class ButtonMark : public platform::ComponentOf<ButtonMark, Mark> {
public:
    void on_enable() override;
    void on_disable() override;
    void Click() { SendMark(); }

private:
    platform::Ref<platform::Button> button_;
    platform::UiEvent<>::Id click_ = 0;
};

class WindowMark : public platform::ComponentOf<WindowMark, Mark> {
public:
    void on_enable() override { SendMark(); }
    void Show() { SendMark(); }
};

class CustomMark : public platform::ComponentOf<CustomMark, Mark> {
public:
    void SendCustomMark() { SendMark(); }
};

// Blocks the screen for `duration` seconds of real time when a mark with a delay fires; the overlay
// views (BlockView) show and hide their blocking object on OnActivateBlock.
class BlockManager : public platform::ComponentOf<BlockManager> {
public:
    float duration = 5;  // seconds

    static inline CallbackList<bool> OnActivateBlock;
    static inline CallbackList<> OnCallBlockOnDuration;

    void on_enable() override;
    void on_disable() override;
    void ActivateBlockTimed();

    static void CallBlock() { OnCallBlockOnDuration.Invoke(); }
    static void ActivateBlock(bool status) { OnActivateBlock.Invoke(status); }

    static void ResetForTests() {
        OnActivateBlock.Clear();
        OnCallBlockOnDuration.Clear();
    }
};
