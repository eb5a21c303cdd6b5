/*
 * Decodes the clock service's JSON answer and converts date texts to and from UTC time points. The
 * parser walks the text with one index, which the small readers move forward only on success, and
 * the whole text must match or the result is empty. Decoding the fields does not check the date
 * text, so a caller passes currentDateTime on to ParseDateTimeToUtc() itself.
 */
#include "boot/server_time.h"

#include <cctype>
#include <cstdio>

#include "platform/json/json_node.h"

namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at `at`.
bool read_number(std::string_view s, std::size_t& at, int digits, int& out) {
    // Checked up front so the loop can index without a bounds test; on failure at and out keep
    // their values.
    if (at + static_cast<std::size_t>(digits) > s.size()) return false;
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = s[at + static_cast<std::size_t>(i)];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    at += static_cast<std::size_t>(digits);
    out = v;
    return true;
}

bool expect(std::string_view s, std::size_t& at, char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
}

// A number or a boolean is not turned into text here; it counts as absent.
std::string text_of(const platform::JsonNode& node) { return node.is_string() ? node.as_text() : ""; }

}  // namespace

std::optional<ServerTime> ServerTime::FromJson(std::string_view text) {
    const auto doc = platform::JsonNode::parse(text);
    if (!doc.is_object()) return std::nullopt;
    ServerTime t;
    t.id = text_of(doc["id"]);
    t.currentDateTime = text_of(doc["currentDateTime"]);
    t.utcOffset = text_of(doc["utcOffset"]);
    t.isDayLightSavingsTime =
        doc["isDayLightSavingsTime"].is_bool() && doc["isDayLightSavingsTime"].as_bool();
    t.dayOfTheWeek = text_of(doc["dayOfTheWeek"]);
    t.timeZoneName = text_of(doc["timeZoneName"]);
    // A number is kept as text too, so its size is not bound by an integer type.
    t.currentFileTime = doc["currentFileTime"].is_string() || doc["currentFileTime"].is_number()
                            ? doc["currentFileTime"].as_text()
                            : "";
    t.ordinalDate = doc["ordinalDate"].is_number() ? doc["ordinalDate"].as_int() : 0;
    t.serviceResponse = text_of(doc["serviceResponse"]);
    return t;
}

std::optional<DateTime> ParseDateTimeToUtc(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    std::size_t at = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!read_number(s, at, 4, y) || !expect(s, at, '-') || !read_number(s, at, 2, mo) ||
        !expect(s, at, '-') || !read_number(s, at, 2, d))
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Rejects days the calendar lacks, such as 2019-02-30, whose digits read without trouble.
    if (!date.ok()) return std::nullopt;
    milliseconds fraction{0};
    // The time is optional: 2019-03-01Z goes straight to the offset, with midnight as its time.
    if (at < s.size() && (s[at] == 'T' || s[at] == 't' || s[at] == ' ')) {
        ++at;
        if (!read_number(s, at, 2, h) || !expect(s, at, ':') || !read_number(s, at, 2, mi))
            return std::nullopt;
        if (at < s.size() && s[at] == ':') {
            ++at;
            if (!read_number(s, at, 2, sec)) return std::nullopt;
            if (at < s.size() && s[at] == '.') {
                ++at;
                // The first digit counts hundreds of milliseconds: .25 gives 2 * 100 + 5 * 10 =
                // 250. After three digits scale is 0, so .1239 gives 123, cut off and not rounded.
                int scale = 100, ms = 0, digits = 0;
                for (; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at, ++digits) {
                    ms += (s[at] - '0') * scale;
                    scale /= 10;
                }
                if (digits == 0) return std::nullopt;
                fraction = milliseconds{ms};
            }
        }
        // An hour of 24 and a leap second's 60 are refused too.
        if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    }
    minutes offset{0};
    if (at < s.size()) {
        if (s[at] == 'Z' || s[at] == 'z') {
            ++at;
        } else if (s[at] == '+' || s[at] == '-') {
            const int sign = s[at] == '-' ? -1 : 1;
            ++at;
            int oh = 0, om = 0;
            if (!read_number(s, at, 2, oh)) return std::nullopt;
            if (at < s.size() && s[at] == ':') ++at;
            if (!read_number(s, at, 2, om) || oh > 18 || om > 59) return std::nullopt;
            // For 10:00-05:00 this is -(5 * 60 + 0) = -300 minutes, and subtracting it below gives
            // 15:00 UTC.
            offset = minutes{sign * (oh * 60 + om)};
        } else {
            return std::nullopt;
        }
    }
    // Anything left over, such as a second zone mark, makes the whole text invalid.
    if (at != s.size()) return std::nullopt;
    // local time = UTC + offset, so UTC = local time - offset
    const DateTime utc{sys_days{date} + hours{h} + minutes{mi} + seconds{sec} + fraction - offset};
    // an offset may carry the first or the last day past the four-digit years, which no date text
    // of ours can hold
    const int utc_year = static_cast<int>(year_month_day{floor<std::chrono::days>(utc)}.year());
    // 0000-01-01T00:00+01:00 lands in year -1 and 9999-12-31T23:00-02:00 in year 10000; both are
    // refused.
    if (utc_year < 0 || utc_year > 9999) return std::nullopt;
    return utc;
}

std::string DateTimeText(DateTime value) {
    // Rounds down, not toward zero: before 1970 the count is negative, and rounding toward zero
    // would give the next day and a negative time of day.
    const auto days = floor<std::chrono::days>(value);
    const year_month_day date{days};
    const hh_mm_ss<milliseconds> time{value - days};
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    std::string text = out;
    if (const auto ms = time.subseconds().count(); ms != 0) {
        // Padded to three digits, so 5 ms reads .005 and not .5.
        std::snprintf(out, sizeof out, ".%03d", static_cast<int>(ms));
        text += out;
    }
    return text;
}

// The system clock may tick finer than a millisecond; the cast drops the rest so that the value
// fits DateTime.
DateTime DeviceUtcNow() { return time_point_cast<milliseconds>(system_clock::now()); }
