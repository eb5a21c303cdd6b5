/*
 * Turns the birthday, gender and status formats of two social networks into one set of optional
 * texts and writes them out as JSON. The setters parse and store at once and return the object for
 * chaining, while ConfigureFinished returns nothing and so ends the chain. Full dates from both
 * networks meet in SetFullBirthday, which sets birthday and age together so that they agree.
 * Unreadable input is never reported to the caller; it shows only in the stored texts.
 */
#include "sdk/events/vox_social_api.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "sdk/events/events_logger.h"
#include "sdk/events/native_bridge.h"
#include "sdk/foundation/vox_json.h"

namespace VoxEvents {

namespace {

using namespace std::chrono;

// Pieces of `text` between the separators; empty pieces are kept unless `skip_empty`.
std::vector<std::string_view> split(std::string_view text, char separator, bool skip_empty) {
    // The pieces are views into `text`, so they are valid only while the caller's text lives. With
    // '/', "10//02" gives "10", "" and "02", or just "10" and "02" when empty pieces are skipped.
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        const std::string_view piece =
            text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (!skip_empty || !piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) return pieces;
        begin = end + 1;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal 32-bit integer with an optional sign, blanks allowed around it.
std::optional<int> read_int(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit value from overflowing on long input. One
        // above the int maximum passes here because the sign is applied later: 2147483648 is valid
        // only as -2147483648, which the range check below settles.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// A calendar date of years 1 to 9999, or nothing.
std::optional<year_month_day> make_date(int y, int m, int d) {
    // The ranges are checked before the casts, since a negative month or day would become a large
    // unsigned number. They still let through days a month lacks, such as 30 February, which ok()
    // then refuses.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

// Pads with leading zeros and never cuts: 2 at width 2 gives "02", 1990 at width 4 stays "1990".
std::string digits(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

local_seconds system_local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return local_days{date} + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

VoxJSON::Value text_or_null(const std::optional<std::string>& text) {
    return text ? VoxJSON::Value(*text) : VoxJSON::Value(nullptr);
}

}  // namespace

void VoxSocialAPI::ConfigureFinished() { SetNativeSDK(); }

std::string VoxSocialAPI::ProfileJson() const {
    VoxJSON::Object profile;
    profile.emplace("gender", text_or_null(gender));
    profile.emplace("birthday", text_or_null(birthday));
    profile.emplace("marital_status", text_or_null(maritalStatus));
    profile.emplace("age", text_or_null(age));
    // texts and nulls always encode
    return VoxJSON::JsonEncode(VoxJSON::Value(std::move(profile))).value_or(std::string());
}

void VoxSocialAPI::SetNativeSDK() {
    Logger().Log("json social: " + ProfileJson());
    NativeBridge::SetDebugMode(true);
}

void VoxSocialAPI::ClearBirthday() {
    // Sets empty texts rather than unsetting the fields, so the JSON shows "" for a birthday that
    // was given but unreadable and null for one never given.
    birthday = std::string();
    age = std::string();
}

void VoxSocialAPI::SetFullBirthday(std::string_view month_text, std::string_view day_text,
                                   std::string_view year_text) {
    const auto m = read_int(month_text), d = read_int(day_text), y = read_int(year_text);
    const auto date = (m && d && y) ? make_date(*y, *m, *d) : std::nullopt;
    if (!date) {
        ClearBirthday();
        return;
    }
    birthday = digits(*y, 4) + ":" + digits(*m, 2) + ":" + digits(*d, 2);
    const local_seconds now = localNow ? localNow() : system_local_now();
    // The difference is taken in fractional days. From 2000:10:02 to noon on 2 October 2024 it is
    // 8766.5 days; divided by 365.25 that is about 24.001, stored as "24".
    const double elapsed = duration<double, days::period>(now - local_seconds{local_days{*date}}).count();
    age = std::to_string(static_cast<long long>(std::floor(elapsed / 365.25)));
}

FB& FB::SetGender(std::string_view value) {
    if (!value.empty()) gender = std::string(value);
    return *this;
}

FB& FB::SetMaritalStatus(std::string_view value) {
    if (!value.empty()) maritalStatus = std::string(value);
    return *this;
}

FB& FB::SetBirthday(std::string_view value) {
    const auto pieces = split(value, '/', true);
    if (pieces.size() >= 3) {
        SetFullBirthday(pieces[0], pieces[1], pieces[2]);
    } else if (pieces.size() == 2) {
        const auto m = read_int(pieces[0]), d = read_int(pieces[1]);
        // Year 1 stands in for the absent year because make_date refuses 0; the stored text
        // carries 0000 instead.
        if (m && d && make_date(1, *m, *d)) {
            birthday = "0000:" + digits(*m, 2) + ":" + digits(*d, 2);
            age = std::string();
        } else {
            ClearBirthday();
        }
    } else {
        ClearBirthday();
    }
    return *this;
}

VK& VK::SetGender(int value) {
    if (value == 1) gender = "female";
    if (value == 2) gender = "male";
    return *this;
}

VK& VK::SetBirthday(std::string_view value) {
    // Empty pieces are kept so that each position keeps its meaning: "20..1990" has an empty
    // month, which read_int refuses, and the birthday is cleared.
    const auto pieces = split(value, '.', false);
    if (pieces.size() >= 3)
        SetFullBirthday(pieces[1], pieces[0], pieces[2]);
    else
        ClearBirthday();
    return *this;
}

VK& VK::SetMaritalStatus(int value) {
    static constexpr const char* kStatuses[] = {"single",  "in a relationship", "engaged",
                                                "married", "it's complicated",  "actively searching",
                                                "in love"};
    // Codes start at 1 and the array at 0. The bound 7 must match the length of kStatuses.
    maritalStatus = (value >= 1 && value <= 7) ? kStatuses[value - 1] : "unknown";
    return *this;
}

}  // namespace VoxEvents
