/*
 * Loads the build and project settings from two JSON files, checks them and publishes them through
 * static holders. start runs one LoadFile routine per file; each fetches the text, hands it to its
 * parser and then calls EndInit, so whichever file finishes second releases the callbacks waiting
 * in Init. A bad field ends the parse in one of two ways: fail() logs, sets the error flag and
 * asks to quit, or a FormatError is thrown and LoadFile does the same. Parsers fill the holders as
 * they go and set _loaded last, which is why the getters and EndInit go by that flag and not by
 * the fields.
 */
#include "sdk/foundation/vox_parse_json_config.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/net/web_request.h"
#include "sdk/foundation/vox_json.h"

namespace {

using Value = VoxJSON::Value;
using Object = VoxJSON::Object;
using Array = VoxJSON::Array;

// A value of the wrong kind where the field messages have nothing to say; reported by the loading
// routine as a file reading error.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void trace(const std::string& line) {
    if (VoxParseJsonConfig::printDebug) VoxParseJsonConfig::logger().Log(line);
}

// Without a current engine this does nothing, so a failed parse then only logs and sets its flag.
void quit_application() {
    if (auto* engine = platform::Engine::current()) engine->request_quit();
}

// Logs a field error, marks the file's parse as failed and quits; the caller stops its parse.
void fail(bool& errorFlag, const std::string& message) {
    // Returning void lets the parsers, which are void too, report and leave in one statement:
    // `return fail(...)`.
    VoxParseJsonConfig::logger().LogError(message);
    errorFlag = true;
    quit_application();
}

// The spelling is data as well as trace text: ParseProject stores it in customCodeDebug.
const char* bool_text(bool b) { return b ? "True" : "False"; }

// A member, or null when it is missing or JSON null (both read as nothing).
const Value* member(const Object& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->second.is_null() ? nullptr : &it->second;
}

// A string's own text, a number's decimal rendering (the writer's), nothing for other kinds.
std::optional<std::string> text_form(const Value& value) {
    if (const auto* s = value.as_string()) return *s;
    // Lets a setting be written as 60 or "60" with the same effect. Booleans, arrays and objects
    // have no text form.
    if (value.is_number()) return VoxJSON::JsonEncode(value);
    return std::nullopt;
}

// Every element's text form, or nothing when one has none.
std::optional<std::vector<std::string>> text_forms(const Array& array) {
    // All or nothing: one unsuitable element discards the whole list, so an optional setting falls
    // back as if it were absent instead of being half applied.
    std::vector<std::string> out;
    out.reserve(array.size());
    for (const auto& element : array) {
        auto text = text_form(element);
        if (!text) return std::nullopt;
        out.push_back(std::move(*text));
    }
    return out;
}

// A fixed set, so the result does not depend on the locale as it would with isspace.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The text of a number without its blanks and without a leading "+", which from_chars does not
// take; nothing for a second sign after it ("+-5", "++5"), so that only one sign ever counts.
std::optional<std::string_view> number_text(std::string_view text) {
    // " +7 " becomes "7" and "-7" passes unchanged, since from_chars reads a minus itself. A lone
    // "+" leaves an empty text, which both callers reject.
    text = trimmed(text);
    if (text.empty() || text.front() != '+') return text;
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    return text;
}

// A decimal 32-bit integer: optional blanks around, an optional sign, digits only.
std::optional<int32_t> parse_int32(std::string_view input) {
    const auto text = number_text(input);
    if (!text || text->empty()) return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The end check refuses trailing characters: "12px" stops at the "p" and "5.0" at the dot, and
    // both give nothing. 2147483648 is one past the largest value, so ec reports it as out of
    // range.
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// A decimal number in the invariant form ("0.95", "-1.5e-1"); only finite values count.
std::optional<float> parse_float(std::string_view input) {
    const auto text = number_text(input);
    if (!text || text->empty()) return std::nullopt;
    float value = 0;
    auto [end, ec] =
        std::from_chars(text->data(), text->data() + text->size(), value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which is why isfinite is needed besides the check
    // that the whole text was used.
    if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Null, a kind without a text form and a text that is no 32-bit integer all give nothing, so
// callers choose the default with value_or. The string "1.5" is not rounded; it gives nothing.
std::optional<int32_t> int_of(const Value* value) {
    if (!value) return std::nullopt;
    auto text = text_form(*value);
    return text ? parse_int32(*text) : std::nullopt;
}

// Only JSON booleans count. The string "true" and the number 1 give nothing, and the caller's
// default applies.
std::optional<bool> bool_of(const Value* value) {
    if (!value) return std::nullopt;
    if (const auto* b = value->as_bool()) return *b;
    return std::nullopt;
}

// The text forms of a required array's elements; an element without one stops the parse.
std::vector<std::string> required_text_forms(const Array& array, const std::string& where) {
    std::vector<std::string> out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto text = text_form(array[i]);
        // The index in the message counts from zero, so a bad third element is reported as [2].
        // Throwing, unlike text_forms, makes the whole file fail.
        if (!text) throw FormatError(where + "[" + std::to_string(i) + "] is neither a string nor a number!");
        out.push_back(std::move(*text));
    }
    return out;
}

// A required text field: its text, or nothing after reporting "parsing failed" (missing) or
// "is empty"; with `allowed`, also "has invalid value". `field` names it as the messages do
// ("vox_project.txt: project_info: banner_method").
std::optional<std::string> required_text(const Object& object, const char* key, const std::string& field,
                                         bool& errorFlag, const std::vector<std::string>* allowed = nullptr) {
    // A missing, empty or disallowed value goes through fail and comes back as nothing, so the
    // caller only has to return. A value that is no string throws instead and leaves the parser at
    // once. Numbers are not converted here: 12 is refused where "12" is accepted.
    const Value* value = member(object, key);
    if (!value) {
        fail(errorFlag, field + " field parsing failed!");
        return std::nullopt;
    }
    const auto* text = value->as_string();
    if (!text) throw FormatError(field + " field is not a string!");
    // Tested before the allowed list so that an empty text gets its own message.
    if (text->empty()) {
        fail(errorFlag, field + " field is empty!");
        return std::nullopt;
    }
    if (allowed && !VoxParseJsonConfig::IsValid(*text, *allowed)) {
        fail(errorFlag, field + " field has invalid value!");
        return std::nullopt;
    }
    return *text;
}

// Takes no error flag because it reports by throwing; LoadFile sets the flag when it catches.
// There is no default, so a missing key is never mistaken for false.
bool required_bool(const Object& object, const char* key, const std::string& field) {
    const Value* value = member(object, key);
    if (!value) throw FormatError(field + " field is missing!");
    const auto* b = value->as_bool();
    if (!b) throw FormatError(field + " field is not a boolean!");
    return *b;
}

std::optional<std::string> read_file(const std::string& path, std::string& error) {
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is reported as not
    // found.
    if (!std::filesystem::exists(path, ec)) {
        error = "Could not find file '" + path + "'.";
        return std::nullopt;
    }
    // On some platforms a folder can be opened as a stream and fails only when read, so it is
    // ruled out beforehand.
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder, not a file.";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Could not open file '" + path + "': " + std::strerror(errno) + ".";
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration. The
    // stream-buffer iterators copy every byte, white space included.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Could not read file '" + path + "'.";
        return std::nullopt;
    }
    // a leading byte-order mark is no part of the JSON text
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

}  // namespace

const VoxLogger& VoxParseJsonConfig::logger() {
    // Made on first use, so code that runs during static initialisation can log too.
    static const VoxLogger log("VoxConfigParser: ");
    return log;
}

void VoxParseJsonConfig::start() {
    // The first component to start keeps the role. A later one removes its object before any
    // routine starts, so the files are not loaded a second time.
    if (instance && instance.get() != this) {
        engine().destroy(game_object());
        return;
    }
    instance = platform::Ref<VoxParseJsonConfig>(*this);
    engine().dont_destroy_on_load(game_object());
    // The order does not matter: EndInit waits until both holders are loaded.
    start_routine(LoadFile(BUILDS_FILE_NAME, &ParseBuilds));
    start_routine(LoadFile(PROJECT_FILE_NAME, &ParseProject));
}

void VoxParseJsonConfig::isParseEnd(std::function<void()> callback) {
    // An empty function is dropped here, since calling it later would throw.
    if (!callback) return;
    // Once loading is over, the callback runs inside this call, before it returns. Callers must be
    // ready for both cases, at once or in a later frame.
    if (isInit)
        callback();
    else
        Init.push_back(std::move(callback));
}

void VoxParseJsonConfig::WaitForConfig(std::function<void()> callback) {
    // The first caller brings the loader to life, so a scene need not contain one. `instance` is
    // set only in start; should two components be created before that, start removes the second.
    // Without an engine none is created and the callback simply waits.
    if (!instance) {
        if (auto* engine = platform::Engine::current())
            engine->create_object(OBJECT_NAME).add_component<VoxParseJsonConfig>();
    }
    isParseEnd(std::move(callback));
}

std::optional<VoxBuildParams> VoxParseJsonConfig::GetVoxBuildParams() {
    using H = VoxBuildParamsInside;
    // Fields of a half-read file are never handed out. What is returned is a separate copy, so
    // changing its strings or the language list does not touch the holder.
    if (!H::_loaded) return std::nullopt;
    VoxBuildParams p;
    p.bundle = H::bundle;
    p.innerID = H::innerID;
    p.platform = H::platform;
    p.language = H::language.value_or(std::vector<std::string>{});
    p.payment = H::payment;
    p.unlock = H::unlock;
    p.hasBanner = H::hasBanner;
    p.build_type = H::build_type;
    p._loaded = H::_loaded;
    return p;
}

std::optional<VoxProjectInfo> VoxParseJsonConfig::GetVoxProjectInfo() {
    using H = VoxProjectInfoInside;
    if (!H::_loaded) return std::nullopt;
    VoxProjectInfo p;
    // A list that was never filled comes out empty, so users of the copy need no test for a
    // missing one.
    p.availableLanguages = H::availableLanguages.value_or(std::vector<std::string>{});
    p.resolutions = H::resolutions.value_or(std::vector<std::string>{});
    p.bannerMethod = H::bannerMethod;
    p.bannerPosition = H::bannerPosition;
    p.orientation = H::orientation;
    p.customQualitySettings = H::customQualitySettings.value_or(std::vector<CustomQualitySetting>{});
    p.disableAutoInterstitial = H::disableAutoInterstitial;
    p.crossAd = H::crossAd;
    p.advertisingAtTheStart = H::advertisingAtTheStart;
    p.startScreenOpacity = H::startScreenOpacity;
    p.enableVoxLoggerConsole = H::enableVoxLoggerConsole;
    p.customCodeDebug = H::customCodeDebug;
    p.debugModeForPlugins = H::debugModeForPlugins.value_or(std::vector<std::string>{});
    p.interstitialDelay = H::interstitialDelay;
    // A change made through this pointer is seen by the holder and by every other copy that shares
    // the list.
    p.autoInterstitialScenes = H::autoInterstitialScenes;  // shared on purpose
    p.eventConsole = H::eventConsole;
    p._loaded = H::_loaded;
    return p;
}

bool VoxParseJsonConfig::IsValid(std::string_view element, const std::vector<std::string>& list) {
    return IsValid(element, &list);
}

bool VoxParseJsonConfig::IsValid(std::string_view element, const std::vector<std::string>* list) {
    // A null list is a mistake of the caller, not a bad value, so it is logged; the element still
    // counts as not allowed.
    if (!list) {
        logger().Log("Error IsValid. Message: no list of allowed values to compare \"" +
                     std::string(element) + "\" with");
        return false;
    }
    // The comparison is exact, upper and lower case included.
    return std::find(list->begin(), list->end(), element) != list->end();
}

void VoxParseJsonConfig::EndInit() {
    // Runs after each file, and only the call that finds both loaded gets past this line, once. If
    // a file failed, its _loaded was not set and the callbacks stay in Init.
    if (isInit || !VoxProjectInfoInside::_loaded || !VoxBuildParamsInside::_loaded) return;
    isInit = true;
    // callbacks registered while these run see isInit and run at once
    auto waiting = std::exchange(Init, {});
    // a callback that throws is logged; the plug-ins after it still start
    for (auto& callback : waiting) logger().RunCatching(callback);
}

std::string VoxParseJsonConfig::FilePath(const std::string& fileName) {
    std::string folder = configFolder;
    // A configured folder wins over the content folders. With neither a folder nor an engine, the
    // bare file name remains, relative to the working directory.
    if (folder.empty()) {
        // each file from the first content folder that has it
        if (auto* engine = platform::Engine::current())
            return engine->resources().raw_file(fileName).string();
    }
    // An address is joined as plain text, not as a file path. A folder ending in "/pack" and one
    // ending in "/pack/" both give "/pack/" followed by the name.
    if (folder.find("://") != std::string::npos) {
        if (!folder.empty() && folder.back() != '/') folder += '/';
        return folder + fileName;
    }
    return (std::filesystem::path(folder) / fileName).string();
}

void VoxParseJsonConfig::ResetForTests() {
    instance.reset();
    isInit = false;
    Init.clear();
    projectInfoError = false;
    buildParamsError = false;
    printDebug = false;
    configFolder.clear();
    VoxProjectInfoInside::Reset();
    VoxBuildParamsInside::Reset();
}

// The file name is taken by value because the routine goes on after the call has returned, when a
// reference could dangle.
platform::Routine VoxParseJsonConfig::LoadFile(std::string fileName, Parser parse) {
    const std::string path = FilePath(fileName);
    std::optional<std::string> text;
    std::string error;
    // Decided on the finished path, so an address returned by the content folders is fetched in
    // the same way as a configured one.
    if (path.find("://") != std::string::npos) {
        // packaged inside an archive: fetched on a worker thread, polled once a frame
        platform::WebRequest request;
        request.url = path;
        auto fetch = platform::AsyncWebRequest::start(std::move(request));
        // A named awaiter: g++ 12 destroys a capturing lambda written inside the co_await
        // expression twice, which would drop the request's last handle early.
        auto finished = platform::wait_until([pending = fetch.get()] { return pending->is_done(); });
        co_await finished;
        // A reference into the request, so `fetch` has to stay alive until the text has been
        // copied out.
        const auto& response = fetch->response();
        if (response.ok())
            text = response.text;
        else
            error = response.error;
    } else {
        // Read in one go, without a wait, so a local file holds up the frame until it is in.
        text = read_file(path, error);
    }

    if (!text) {
        logger().LogError("File reading error! Message: " + error);
        quit_application();
    } else {
        // Catching here keeps a parser's exception from leaving the routine and lets EndInit run
        // below. The parser's address tells which file failed and so which error flag to set.
        try {
            parse(*text);
        } catch (const std::exception& e) {
            (parse == &ParseProject ? projectInfoError : buildParamsError) = true;
            logger().LogError(std::string("File reading error! Message: ") + e.what());
            quit_application();
        }
    }
    // Reached after a failure too. That starts nothing early, because the failed file has not
    // marked its holder as loaded.
    EndInit();
}

void VoxParseJsonConfig::ParseProject(const std::string& text) {
    using H = VoxProjectInfoInside;
    bool& err = projectInfoError;
    // Cleared first, so that after a second parse the flag tells about that parse only.
    err = false;
    trace("vox_project.txt parse:");

    const auto root = VoxJSON::JsonDecode(text);
    // Text that is no JSON and JSON whose root is not an object, such as a list, end in the same
    // message.
    const Object* rootObject = root ? root->as_object() : nullptr;
    if (!rootObject) return fail(err, "vox_project.txt field parsing failed!");

    const Value* infoValue = member(*rootObject, PROJECT_INFO_KEY);
    const Object* info = infoValue ? infoValue->as_object() : nullptr;
    if (!info) return fail(err, "vox_project.txt: project_info field parsing failed!");

    const std::string where = "vox_project.txt: project_info: ";
    const Value* languages = member(*info, AVAILABLE_LANGUAGES_KEY);
    if (!languages || !languages->is_array())
        return fail(err, where + "available_languages field parsing failed!");
    // Stored before the later fields are checked, so an error further down leaves this list filled
    // while _loaded is not set.
    H::availableLanguages = required_text_forms(*languages->as_array(), where + AVAILABLE_LANGUAGES_KEY);
    for (std::size_t i = 0; i < H::availableLanguages->size(); ++i)
        trace("VoxProjectInfo.availableLanguages[" + std::to_string(i) +
              "] = " + (*H::availableLanguages)[i]);

    // Optional although it sits among required fields: when it is missing or no array, the holder
    // is left as it is and the parse goes on.
    if (const Value* quality = member(*info, QUALITY_SETTINGS_KEY); quality && quality->is_array()) {
        std::vector<CustomQualitySetting> rows;
        for (const auto& element : *quality->as_array()) {
            CustomQualitySetting row;
            // An element that is no object still adds a row with its default values, so row
            // numbers match the positions in the file.
            if (const auto* o = element.as_object()) {
                // Each number stands alone: a row with ram "2048" and an unreadable quality level
                // becomes 2048 and 0, without a message.
                row.ram = int_of(member(*o, RAM_KEY)).value_or(0);
                row.qualityLevel = int_of(member(*o, QUALITY_LEVEL_KEY)).value_or(0);
                row.masterTextureLimit = int_of(member(*o, MASTER_TEXTURE_LIMIT_KEY)).value_or(0);
            }
            rows.push_back(row);
        }
        H::customQualitySettings = std::move(rows);
    }

    auto method =
        required_text(*info, BANNER_METHOD_KEY, where + BANNER_METHOD_KEY, err, &validValuesBannerMethod);
    // required_text has already logged the reason and asked to quit, so only the return is left.
    if (!method) return;
    H::bannerMethod = *method;
    trace("VoxProjectInfo.bannerMethod = " + H::bannerMethod);

    const Value* positionValue = member(*info, BANNER_POSITION_KEY);
    const Object* position = positionValue ? positionValue->as_object() : nullptr;
    if (!position) return fail(err, where + "banner_position field parsing failed!");
    // Both coordinates are checked before bannerPosition is assigned, so an error in y never
    // leaves a new x beside an old y.
    auto x = required_text(*position, BANNER_POSITION_X_KEY, where + "banner_position: x", err,
                           &validValuesBannerPositionX);
    if (!x) return;
    auto y = required_text(*position, BANNER_POSITION_Y_KEY, where + "banner_position: y", err,
                           &validValuesBannerPositionY);
    if (!y) return;
    H::bannerPosition = banPos{*x, *y};

    auto orientation =
        required_text(*info, ORIENTATION_KEY, where + ORIENTATION_KEY, err, &validValuesOrientation);
    if (!orientation) return;
    H::orientation = *orientation;
    trace("VoxProjectInfo.orientation = " + H::orientation);

    const Value* resolutions = member(*info, RESOLUTION_KEY);
    if (!resolutions || !resolutions->is_array())
        return fail(err, where + "resolutions field parsing failed!");
    H::resolutions = required_text_forms(*resolutions->as_array(), where + RESOLUTION_KEY);
    for (std::size_t i = 0; i < H::resolutions->size(); ++i)
        trace("VoxProjectInfo.resolutions[" + std::to_string(i) + "] = " + (*H::resolutions)[i]);

    // Optional root keys: each on its own, each falling back to its default without a message.
    const Object& r = *rootObject;
    // An unusable value counts as absent. Assigning the default each time also keeps a value from
    // an earlier parse from surviving when its key is gone.
    H::disableAutoInterstitial = bool_of(member(r, DISABLE_AUTO_INTERSTITIAL_KEY)).value_or(false);
    H::crossAd = bool_of(member(r, CROSS_AD_KEY)).value_or(false);
    H::app_id = int_of(member(r, APP_ID)).value_or(0);
    H::balancer_app_id = int_of(member(r, BALANCER_APP_ID)).value_or(0);
    H::offers_app_id = int_of(member(r, OFFERS_APP_ID)).value_or(0);
    // On unless the file holds the JSON boolean false; the string "false" is not a boolean and
    // leaves it on.
    H::advertisingAtTheStart = bool_of(member(r, AD_AT_THE_START_KEY)).value_or(true);
    // The default is set first and replaced only if every step below succeeds. 0.5 and "0.5" both
    // replace it, while "half" leaves 0.95.
    H::startScreenOpacity = 0.95f;
    if (const Value* v = member(r, START_SCREEN_OPACITY_KEY))
        if (auto t = text_form(*v))
            if (auto f = parse_float(*t)) H::startScreenOpacity = *f;
    // Stays without a value unless the key holds a string, so readers can tell "not given" from a
    // given text. A JSON boolean is ignored here.
    H::enableVoxLoggerConsole.reset();
    if (const Value* v = member(r, ENABLE_VOXLOGGER_CONSOLE_KEY))
        if (const auto* s = v->as_string()) H::enableVoxLoggerConsole = *s;
    const auto debug = bool_of(member(r, CUSTOM_CODE_DEBUG_KEY));
    // Three states in one string: "" for not given, otherwise "True" or "False".
    H::customCodeDebug = debug ? bool_text(*debug) : "";
    // One name without a text form empties the whole list: ["A", true] enables no plug-in.
    H::debugModeForPlugins = std::vector<std::string>{};
    if (const Value* v = member(r, DEBUG_MODE_FOR_PLUGINS_KEY); v && v->is_array())
        if (auto names = text_forms(*v->as_array())) H::debugModeForPlugins = std::move(*names);
    // Only a missing or unreadable value becomes 60; a written 0 stays 0.
    H::interstitialDelay = int_of(member(r, INTERSTITIAL_DELAY_KEY)).value_or(60);
    // A new list is made instead of changing the old one, so copies handed out earlier keep
    // theirs. Without a usable array the pointer is left as it was.
    if (const Value* v = member(r, AUTO_INTERSTITIAL_SCENES_KEY); v && v->is_array())
        if (auto scenes = text_forms(*v->as_array()))
            H::autoInterstitialScenes = std::make_shared<std::vector<std::string>>(std::move(*scenes));
    H::eventConsole = bool_of(member(r, EVENT_CONSOLE)).value_or(false);

    // Must stay after every assignment: from here on GetVoxProjectInfo hands the fields out and
    // EndInit may release the callbacks.
    H::_loaded = true;
    trace("vox_project.txt was parsed successfully!");
}

void VoxParseJsonConfig::ParseBuilds(const std::string& text) {
    using H = VoxBuildParamsInside;
    bool& err = buildParamsError;
    err = false;
    trace("vox_builds.txt parse:");

    const auto root = VoxJSON::JsonDecode(text);
    const Object* rootObject = root ? root->as_object() : nullptr;
    if (!rootObject) return fail(err, "vox_builds.txt parsing failed!");

    // only the first element counts; an empty list or a first element that is no object holds no
    // parameters at all
    const Value* paramsValue = member(*rootObject, BUILD_PARAMS_KEY);
    const Array* paramsArray = paramsValue ? paramsValue->as_array() : nullptr;
    // The empty test comes before front(), which is undefined on an empty vector. [] and [5, {}]
    // both end as null and fail below, because the object in second place is not looked for.
    const Object* params = paramsArray && !paramsArray->empty() ? paramsArray->front().as_object() : nullptr;
    if (!params) return fail(err, "vox_builds.txt: build_params field parsing failed!");

    const std::string where = "vox_builds.txt: build_params: ";
    auto bundle = required_text(*params, BUNDLE_KEY, where + BUNDLE_KEY, err);
    if (!bundle) return;
    H::bundle = *bundle;
    trace("VoxBuildParams.bundle = " + H::bundle);

    // Has to be a JSON string: the number 12 throws, "12" is stored. As with bundle, platform and
    // payment, any text that is not empty will do.
    auto innerID = required_text(*params, INNER_ID_KEY, where + INNER_ID_KEY, err);
    if (!innerID) return;
    H::innerID = *innerID;
    trace("VoxBuildParams.innerID = " + H::innerID);

    auto platformName = required_text(*params, PLATFORM_KEY, where + PLATFORM_KEY, err);
    if (!platformName) return;
    H::platform = *platformName;
    trace("VoxBuildParams.platform = " + H::platform);

    const Value* language = member(*params, LANGUAGE_KEY);
    if (!language || !language->is_array()) return fail(err, where + "language field parsing failed!");
    // Elements may be strings or numbers, and an empty array is accepted; one element of another
    // kind throws and ends the parse.
    H::language = required_text_forms(*language->as_array(), where + LANGUAGE_KEY);
    for (std::size_t i = 0; i < H::language->size(); ++i)
        trace("VoxBuildParams.language[" + std::to_string(i) + "] = " + (*H::language)[i]);

    auto payment = required_text(*params, PAYMENT_KEY, where + PAYMENT_KEY, err);
    if (!payment) return;
    H::payment = *payment;
    trace("VoxBuildParams.payment = " + H::payment);

    // These two flags end the parse by an exception when missing or of another kind, so there is
    // no result to test afterwards.
    H::unlock = required_bool(*params, UNLOCK_KEY, where + UNLOCK_KEY);
    trace(std::string("VoxBuildParams.unlock = ") + bool_text(H::unlock));
    H::hasBanner = required_bool(*params, HAS_BANNER_KEY, where + HAS_BANNER_KEY);
    trace(std::string("VoxBuildParams.hasBanner = ") + bool_text(H::hasBanner));

    // The one text field of this file that is checked against a list of allowed values.
    auto buildType =
        required_text(*params, BUILD_TYPE_KEY, where + BUILD_TYPE_KEY, err, &validValuesBuildType);
    if (!buildType) return;
    H::build_type = *buildType;
    trace("VoxBuildParams.buildType = " + H::build_type);

    // A return or an exception above skips this line, so GetVoxBuildParams does not pass on a
    // parse that stopped halfway.
    H::_loaded = true;
    trace("vox_builds.txt was parsed successfully!");
}
