#pragma once
// The program's process-wide state (the plug-ins' statics, the carousel's chosen card, the panel's
// switches), put back as a fresh start of the program has it. Tests and benchmarks that open the
// game more than once in one process call it before each start and after the last.
#include "boot/custom_level_loader.h"
#include "boot/custom_quality_setup.h"
#include "boot/custom_resources_manager.h"
#include "boot/custom_resources_manager_asset_bundles.h"
#include "boot/date_time_utc_request_manager.h"
#include "boot/internet_checker.h"
#include "boot/notification.h"
#include "frontend/carousel/re_center_cards.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "sdk/adsched/adsched_statics.h"
#include "sdk/adsched/gcc_static_data.h"
#include "sdk/crosspromo/cross_promo.h"
#include "sdk/analytics/analitics_bridge.h"
#include "sdk/analytics/analytics_dictionary_extensions.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/analytics/native_bridge.h"
#include "sdk/events/ad.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/vox_logger_console.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace app_testing {

inline void reset_program_statics() {
    Statlane::NativeBridge::ResetForTests();
    Statlane::EventManager::ResetForTests();
    VoxEvents::NativeBridge::ResetForTests();
    VoxEvents::VoxEvents::ResetForTests();
    VoxEvents::Ad::ResetForTests();
    ResetCrossPromoStaticsForTests();
    VoxParseJsonConfig::ResetForTests();
    CustomQualitySetup::ResetForTests();
    VoxLoggerConsole::ResetForTests();
    CustomResourcesManager::ResetForTests();
    CustomLevelLoader::ResetForTests();
    CustomResourcesManagerAssetBundles::ResetForTests();
    ResetAdschedStaticsForTests();
    GCCStaticData::Reset();
    AnaliticsBridge::ResetForTests();
    AnalyticsDictionaryExtensions::ResetForTests();
    DateTimeUTCRequestManager::ResetForTests();
    InternetChecker::ResetForTests();
    Notification::ResetForTests();
    reCenter_cards::_currentScene = 0;
    core_panel::_setLevel = false;
    core_panel::_setVibrate = false;
    core_panel::_iRun = false;
    core_panel::_MainVolume = 0.5f;
    core_level::_preciseTaps = false;
}

}  // namespace app_testing
