#pragma once
// The current UTC date and time from a world-clock JSON service, asked once per process when the
// manager starts; until (or without) an answer, the device's UTC time when the manager was made.
// One manager per process: the first to wake keeps itself across scene changes, later ones remove
// their object. The request runs as a routine on the main thread (the transfer itself on a worker).
//
// Answers: a transport error (the time limit and an answer over MAX_ANSWER_BYTES included), an HTTP status of
// 400 or more (502 and 400 included), a body that is not a JSON object or whose currentDateTime is no date
// and time: no answer, only logged.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "boot/server_time.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "sdk/foundation/callback_list.h"

class DateTimeUTCRequestManager : public platform::ComponentOf<DateTimeUTCRequestManager> {
public:
    // The path of the service; its host is the game's configuration (see ServiceUrl).
    static constexpr const char* PATH = "/api/json/est/now";

    std::string url;         // the service's address: host + PATH; set before the manager starts
    long timeoutMs = 10000;  // the request's time limit
    // The service's answer is a few hundred bytes; a longer one is no answer (and is not kept).
    static constexpr std::size_t MAX_ANSWER_BYTES = 64 * 1024;
    DateTime currentDateTime;  // the device's UTC time when made; the service's time once answered
    ServerTime serverTime;     // the decoded answer

    static inline platform::Ref<DateTimeUTCRequestManager> instance;
    static inline float ConfigLoadTimeSinceStartup = 0;  // real seconds since start at the answer
    static inline bool IsLoadedConfig = false;           // an answer has arrived
    static inline CallbackList<DateTime> onSendDate;     // raised with the answer's UTC time

    DateTimeUTCRequestManager();

    // The live manager's currentDateTime. Without a manager: logs "ОБъект DateTimeUTCRequestManager
    // не создан" and throws NoManagerError.
    static DateTime CurrentDateTime();
    struct NoManagerError : std::logic_error {
        using std::logic_error::logic_error;
    };

    // The service address of a host ("http://127.0.0.1:8787" -> "http://127.0.0.1:8787/api/json/est/now").
    static std::string ServiceUrl(std::string host);
    // `address` followed by the query: "?" before the first key, "&" before the others, key=value.
    static std::string RequestAddress(const std::string& address,
                                      const std::vector<std::pair<std::string, std::string>>& query = {});

    void awake() override;
    void start() override;

    // For tests: no manager, no answer, nobody listening.
    static void ResetForTests();

private:
    platform::Routine Request();
    void TakeAnswer(const std::string& text);
    bool removed_ = false;
};
