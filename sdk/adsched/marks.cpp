/*
 * Turns a mark's call into a request for an interstitial. SendMark parks the action until the
 * scheduler is initialised; the action then finds the mark's key and tests it at once, or after
 * the delay in real seconds. Only a key switched on in MarkData raises the show event, and the
 * scheduler still applies its cool-down to that.
 */
#include "sdk/adsched/marks.h"

#include "platform/core/engine.h"
#include "sdk/adsched/interstitial_data.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/adsched/interstitial_manager.h"

void Mark::SendMark() {
    const bool waiting = static_cast<bool>(markAction);
    platform::Ref<Mark> self(this);
    markAction = [self] {
        if (self) self->SendAction();
    };
    if (waiting) return;  // the call already waiting will run this mark's action instead
    InterstitialManager::OnInitHandler(&Mark::CallAction);
}

void Mark::CallAction() {
    // Emptied before the action runs, so a SendMark made during it registers a new call instead of
    // counting itself as already waiting.
    auto action = std::exchange(markAction, nullptr);
    if (action) action();
}

std::string Mark::Key() const {
    const auto mark = MarkData::Load();
    tempSource.clear();
    if (mark)
        for (const auto& k : mark->InterstitialKeys) tempSource.push_back(k.key);
    // An index outside the list gives an empty key, which KeyIsOn refuses, so such a mark shows
    // nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= tempSource.size()) return "";
    return tempSource[static_cast<std::size_t>(index)];
}

bool Mark::KeyIsOn(const std::string& source) {
    const auto mark = MarkData::Load();
    if (!mark || source.empty()) return false;
    for (const auto& k : mark->InterstitialKeys)
        if (k.key == source) return k.isShowing;
    return false;
}

void Mark::Send(const std::string& source) {
    if (KeyIsOn(source)) InterstitialEventManager::ShowInterstitial();
}

void Mark::SendAction() {
    const std::string key = Key();
    if (delay <= 0) {
        Send(key);
        return;
    }
    BlockManager::CallBlock();
    // The wait runs on the scheduler's persistent object when there is one: a mark's button often
    // closes its own panel, which would stop a routine of the mark's object.
    Component* owner = this;
    if (auto* manager = InterstitialManager::Instance.get();
        manager && manager->game_object().active_in_hierarchy())
        owner = manager;
    // The key and the delay are parameters because a coroutine copies those into its own frame;
    // captures would be lost with the temporary lambda when this statement ends.
    owner->start_routine([](std::string k, float seconds) -> platform::Routine {
        co_await platform::wait_real_seconds(seconds);
        Send(k);
    }(key, delay));
}

void ButtonMark::on_enable() {
    button_ = game_object().get_component<platform::Button>();
    if (!button_) return;
    platform::Ref<ButtonMark> self(this);
    click_ = button_->on_click.add([self] {
        if (self) self->Click();
    });
}

void ButtonMark::on_disable() {
    if (button_) button_->on_click.remove(click_);
    click_ = 0;
}

void BlockManager::on_enable() { OnCallBlockOnDuration.Add(this, &BlockManager::ActivateBlockTimed); }

void BlockManager::on_disable() { OnCallBlockOnDuration.Remove(this, &BlockManager::ActivateBlockTimed); }

void BlockManager::ActivateBlockTimed() {
    // A call during a running block starts the full duration again: with 2 seconds, a second call
    // after 1 second ends the block at 3.
    stop_all_routines();
    start_routine([](float seconds) -> platform::Routine {
        ActivateBlock(true);
        co_await platform::wait_real_seconds(seconds);
        ActivateBlock(false);
    }(duration));
}
