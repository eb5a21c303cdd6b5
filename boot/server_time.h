#pragma once
// One answer of the world-clock service, and the date and time it carries.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A UTC date and time, to the millisecond.
using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The answer, decoded field by field by name; a missing or mistyped field stays empty, false or 0.
struct ServerTime {
    std::string id;
    std::string currentDateTime;  // a date and time with its offset, "2019-03-01T10:00-05:00"
    std::string utcOffset;
    bool isDayLightSavingsTime = false;
    std::string dayOfTheWeek;
    std::string timeZoneName;
    std::string currentFileTime;
    std::int32_t ordinalDate = 0;
    std::string serviceResponse;

    // Nothing when the text is not a JSON object.
    static std::optional<ServerTime> FromJson(std::string_view text);
};

// "YYYY-MM-DD", then optionally "T" (or a blank) and "hh:mm[:ss[.fff...]]", then optionally "Z" or
// an offset "+hh:mm" / "-hh:mm" / "+hhmm", converted to UTC; a time without an offset is taken as
// UTC already. Nothing for any other text, for a date or time that does not exist, or for one
// whose UTC time falls outside the years 0000 to 9999.
std::optional<DateTime> ParseDateTimeToUtc(std::string_view text);
// "2019-03-01 15:00:00" (UTC, milliseconds only when there are some: "15:00:00.250").
std::string DateTimeText(DateTime value);
// The device's UTC time now.
DateTime DeviceUtcNow();
