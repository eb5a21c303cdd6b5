/*
 * Ties the showing of one interstitial to the time this component is enabled. Enabling it
 * subscribes to the ad events and then either shows the ad or starts a timed routine that closes
 * the window. From there the Impression and Closed events drive the audio listener, the window and
 * the record's AddTime.
 */
#include "sdk/adsched/cycle_ads_window.h"

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/events/ad.h"

using VoxEvents::Ad;

void CycleAdsWindow::on_enable() {
    // Subscribed before Show, so that events raised during that call are received. The cast picks
    // the overload without arguments.
    Ad::Interstitial::Impression.Add(this, static_cast<void (CycleAdsWindow::*)()>(&CycleAdsWindow::OnShow));
    Ad::Interstitial::Closed.Add(this, static_cast<void (CycleAdsWindow::*)()>(&CycleAdsWindow::OnClose));
    if (simulationWindow) simulationWindow->set_active(false);
    if (Ad::Interstitial::IsReady()) {
        Ad::Interstitial::Show();
        return;
    }
    start_routine([](CycleAdsWindow* self) -> platform::Routine {
        co_await platform::wait_seconds(NOT_READY_CLOSE);
        self->CloseWindow();
        self->Unsubscribe();
    }(this));
}

void CycleAdsWindow::remap_references(const platform::ObjectRemap& remap) { remap.remap(simulationWindow); }

void CycleAdsWindow::on_disable() { Unsubscribe(); }

void CycleAdsWindow::Unsubscribe() {
    Ad::Interstitial::Impression.Remove(this,
                                        static_cast<void (CycleAdsWindow::*)()>(&CycleAdsWindow::OnShow));
    Ad::Interstitial::Closed.Remove(this, static_cast<void (CycleAdsWindow::*)()>(&CycleAdsWindow::OnClose));
}

void CycleAdsWindow::CloseWindow() {
    if (interstitialData && interstitialData->interstitialWindow)
        interstitialData->interstitialWindow->ActivateInterstitialWindow(false);
}

void CycleAdsWindow::OnShow() { engine().system<platform::AudioSystem>().set_listener_paused(true); }

void CycleAdsWindow::OnClose() {
    engine().system<platform::AudioSystem>().set_listener_paused(false);
    // Sound resumes even without a record; closing the window and AddTime need both the record and
    // its window.
    if (interstitialData && interstitialData->interstitialWindow) {
        CloseWindow();
        interstitialData->AddTime();
    }
}
