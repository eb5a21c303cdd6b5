/*
 * Carries out the hub's show and close requests on scene objects, listening only while enabled.
 * One list keeps the instances made and a second those closed and free for reuse; both find an
 * instance by its window's id, so ids have to be unique among windows. Showing takes a free
 * instance or copies the template under this object, and closing hides the instance and frees it
 * for the next show.
 */
#include "sdk/adsched/interstitial_window_controller.h"

#include <algorithm>

#include "platform/base/free_memory.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/adsched/interstitial_event_manager.h"

void InterstitialWindowController::on_enable() {
    InterstitialEventManager::onActivateInterstitialWindow.Add(
        this, &InterstitialWindowController::OnActivateWindow);
}

void InterstitialWindowController::on_disable() {
    InterstitialEventManager::onActivateInterstitialWindow.Remove(
        this, &InterstitialWindowController::OnActivateWindow);
}

void InterstitialWindowController::OnActivateWindow(InterstitialWindow* interstitialWindow, bool status) {
    if (status)
        Show(interstitialWindow);
    else
        Close(interstitialWindow);
}

void InterstitialWindowController::Close(InterstitialWindow* interstitialWindow) {
    if (!interstitialWindow) return;
    const auto found = std::find_if(interstitialWindowInPool.begin(), interstitialWindowInPool.end(),
                                    [&](const WindowPool& p) { return p.Id == interstitialWindow->id; });
    if (found == interstitialWindowInPool.end() || !currentInterstitialWindow) return;
    // The object may have been destroyed elsewhere, which leaves the reference empty; its entry is
    // pooled all the same, and the next Show replaces it with a new copy.
    if (auto& shown = currentInterstitialWindow->window) shown->set_active(false);
    currentInterstitialWindow.reset();
    windowPool.push_back(*found);
    // what the window let go as it closed (its video's pictures and buffers, its pictures decoded)
    // goes back to the system rather than staying the process's over the menu
    platform::give_back_free_memory();
}

void InterstitialWindowController::Show(InterstitialWindow* interstitialWindow) {
    if (currentInterstitialWindow && currentInterstitialWindow->window) return;  // one window at a time
    if (!interstitialWindow || !interstitialWindow->window) {
        platform::Log::instance().error("Вызов пустого окна");
        return;
    }
    const std::string& id = interstitialWindow->id;
    const auto pooled =
        std::find_if(windowPool.begin(), windowPool.end(), [&](const WindowPool& p) { return p.Id == id; });
    if (pooled != windowPool.end()) {
        const auto first = std::find_if(interstitialWindowInPool.begin(), interstitialWindowInPool.end(),
                                        [&](const WindowPool& p) { return p.Id == id; });
        // Close pools only entries it found in interstitialWindowInPool, so this second search is
        // expected to succeed and its result is used without a test.
        currentInterstitialWindow = *first;
        windowPool.erase(pooled);
        if (first->window) {
            first->window->set_active(true);
            return;
        }
        // the instance was destroyed from outside: a new copy takes its place
        interstitialWindowInPool.erase(first);
    }
    // The template is kept inactive, so the copy becomes active only at set_active below, once it
    // has its name and is recorded as the current window.
    auto& copy = engine().instantiate(*interstitialWindow->window, &game_object());
    copy.set_name(id);
    currentInterstitialWindow = WindowPool{id, platform::Ref<platform::GameObject>(&copy)};
    copy.set_active(true);
    interstitialWindowInPool.push_back(*currentInterstitialWindow);
}
