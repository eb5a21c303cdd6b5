#pragma once
// Settings of the remote configuration client: what the packaged "app_config.json" says (the
// providers and the server's address), the client's identity and whether this run is the first of
// its application version. Process-wide, filled on first use; main thread only.
//
// "app_config.json" (raw-files folder):
//   {"acs": {"options": [{"provider": "offers"}, ...],   // sent unaltered in the request
//            "main_acs_domain": "http://127.0.0.1:8787",  // scheme and host of the request
//            "live_acs_domain": "https://...",            // optional: a release build's server
//            "reserve_acs_domain": "..."}}                // read and kept; no request uses it
// A release build (build_type "release", so the client's mode is "live") sends its request to
// "live_acs_domain" when the file names one, and to "main_acs_domain" otherwise; the shipped file
// names the development server as the main domain and the studio's server as the live one.
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json_node.h"

class GCCStaticData {
public:
    static inline float url_timeOut = 10;      // seconds of real time the request may take
    static inline bool one_call = false;       // the configuration step has completed once
    static inline std::string update_version;  // "" until the version test ran, then "true"/"false"
    static inline std::string version_app;     // the application's version; read on first use
    static inline std::vector<std::string> listProvider;  // provider names of "app_config.json"
    static inline std::string options_acs;                // JSON text of "acs"."options", or "error"
    static inline std::string main_acs_domain;            // or "error"
    static inline std::string reserve_acs_domain;         // or "error"
    static inline const std::string url_acs = "/api/v1/get-config";

    static constexpr const char* APP_CONFIG_FILE = "app_config.json";
    static constexpr const char* DEFAULT_CONFIG_FILE = "default_storage_config.json";
    static constexpr const char* UNIQUE_ID_KEY = "uniqueID";
    static constexpr const char* VERSION_APP_KEY = "vers_app";

    // "live" for a release build, "test" otherwise.
    static std::string GetMod();
    // The client identifier: the stored "uniqueID", or a new random UUID (36 characters, lower-case
    // hexadecimal with hyphens) stored and saved at once.
    static std::string GetUniqueID();
    // True once per new application version (and on the first run): "vers_app" was missing or
    // named another version; it then names this one. Evaluated once per process.
    static bool UpdateVersionApp();
    // Reads "app_config.json" into the fields above, with an error line for each missing member.
    // False (with the reason in the error log) when the file cannot be read or is not a JSON
    // object: nothing can be asked of the server then.
    static bool parse_app_config();
    // The same for the file's text.
    static bool parse_app_config_text(const std::string& text);

    // The text of a packaged raw file, or nothing with the reason in `error`. A folder given as an
    // address ("://") is fetched with a web request and waited for.
    static std::optional<std::string> ReadPackaged(const std::string& name, std::string& error);

    // Back to the state of a new process.
    static void Reset();
};
