#pragma once
// Whether the device has a network connection: at once from the device's reachability state, or
// by requesting a small page of the studio's server within a time limit. Either way the answer is
// a success or a failure callback; the one that ran is cleared, the other stays stored until it
// runs or the next InternetRequest replaces it.
//
// One checker per process, made on first use (an object "InternetChecker"), kept across scene
// changes; a later one that wakes removes its object. Main thread; the page request runs as a
// routine (the transfer itself on a worker).
#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"

class InternetChecker : public platform::ComponentOf<InternetChecker> {
public:
    using Action = std::function<void()>;
    // The path of the page on the studio's server; its host is the game's configuration.
    static constexpr const char* PATH = "/admin/files/check_connection.html";

    std::string url;       // the page the network check requests: the studio's server + PATH
    int maxLoadTime = 10;  // seconds: a longer network check is a failure
    Action OnSuccess = [] {};
    Action OnFail = [] {};

    // The studio's server every new checker asks (the game sets it from its configuration).
    static inline std::string serverAddress;

    // The live checker, found in the open scenes or made.
    static InternetChecker& Instance();
    // True when the device reports the network reachable through carrier data or a local network.
    static bool IsInternetEnabled();
    // InternetRequest on the instance.
    static void Check(Action Success, Action Fail);

    // Stores both callbacks, then runs (and clears) OnSuccess when the device reports the network
    // reachable, else OnFail.
    void InternetRequest(Action Success, Action Fail);
    void InternetAvailable();       // runs and clears OnSuccess
    void InternetIsNotAvailable();  // runs and clears OnFail
    // Stops a network check in progress and starts one: the page within maxLoadTime; an error, a
    // status of 400 or more, or an empty page is a failure (OnFail), anything else a success.
    void CheckInternetConnection();
    bool IsChecking() const { return check_.running(); }

    void awake() override;

    // For tests: no checker, no server address.
    static void ResetForTests();

private:
    platform::Routine NetworkCheck();
    static void RunAndClear(Action& action);
    platform::RoutineHandle check_;
    static inline platform::Ref<InternetChecker> live_;
};
