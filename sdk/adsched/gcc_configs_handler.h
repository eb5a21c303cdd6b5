#pragma once
// The remote configuration client: once per process it asks the configuration server for the
// current block of every provider and stores the answer under the preference "default_storage_configs",
// which every reader of the remote "offers" data parses. Without an answer the configuration of an
// earlier run stays; on a first run (or the first run of a new version) the packaged
// "default_storage_config.json" takes its place.
//
// The request: POST main_acs_domain + "/api/v1/get-config" with the body
//   {"mode": "test","uid": "<client id>", "configs":<"acs"."options" as compact JSON>}
// (ASCII: a character outside ASCII goes as "?") and the header "Content%20Type: application/json".
// The calling thread sleeps on the transfer for at most GCCStaticData::url_timeOut seconds of real
// time. A request error is: no connection, the time limit, an HTTP status of 400 or more, an answer
// over MAX_ANSWER_BYTES, or an answer that is not a JSON object (stored, it would replace the last
// good configuration with something no reader can use).
//
// Main thread only; everything is process-wide.
#include <cstddef>
#include <string>

#include "platform/json/json_node.h"
#include "sdk/adsched/gcc_static_data.h"

class GCCconfigsHandler {
public:
    using JSONNode = platform::JsonNode;

    static inline std::string mod;                           // "live" or "test", fixed on first use
    static inline std::string UID;                           // the client identifier, fixed on first use
    static inline std::string postRequestResult;             // raw text of the last answer
    static inline std::string default_storage_configs_load;  // the answer, or "error"; "" before a step
    static inline std::string balancer_config;               // "error" once a request has failed
    static inline JSONNode jsonNode;                         // the stored configuration, parsed

    static constexpr const char* STORAGE_KEY = "default_storage_configs";
    static constexpr const char* EVENT_NAME = "init balancer";
    // A configuration document is a few kilobytes; anything past this is no configuration.
    static constexpr std::size_t MAX_ANSWER_BYTES = 2 * 1024 * 1024;

    // The configuration step; returns at once after one completed step. A packaged file that
    // cannot be read ends it before anything is stored, and the next call tries again.
    static void GCCConfigs();
    // The answer of the server, or "error".
    static std::string GetConfigs();
    // The request body for these settings (see above).
    static std::string RequestBody(const std::string& mode, const std::string& uid,
                                   const std::string& options);

    // `config`.`param` of one provider's block.
    static std::string GetParamToString(const std::string& provider, const std::string& param);  // JSON text
    static int GetParamToInt(const std::string& provider, const std::string& param);  // from the stored text
    static float GetParamFloat(const std::string& provider, const std::string& param);
    static bool GetParamBool(const std::string& provider, const std::string& param);
    static JSONNode GetParamObject(const std::string& provider, const std::string& param);
    static JSONNode GetParamJSONArray(const std::string& provider, const std::string& param);

    // Back to the state of a new process (both classes); the preference store is left as it is.
    static void ResetForTests();

private:
    enum class Fetch { answer, request_error, unreadable_app_config };
    static Fetch Request(std::string& answer);
    static void InitStatics();
    static inline bool staticsReady = false;
};
