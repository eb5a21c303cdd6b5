#pragma once
// Social-profile builders: a caller fills gender, birthday and marital status from a social
// network's own formats and then hands the profile over with ConfigureFinished():
//
//     FB().SetBirthday("10/02/2000").SetGender("male").SetMaritalStatus("single").ConfigureFinished();
//     VK().SetBirthday("20.02.1990").SetGender(1).SetMaritalStatus(6).ConfigureFinished();
//
// The profile goes to the VoxEvents log as JSON ("json social: {...}"), and the native bridge's
// debug mode is switched on. Birthdays are kept as "yyyy:MM:dd" ("0000:MM:dd" without a year) and
// the age as whole years; a birthday that cannot be read leaves both empty.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace VoxEvents {

class VoxSocialAPI {
public:
    virtual ~VoxSocialAPI() = default;

    // Unset at creation; an unset text is written as JSON null.
    std::optional<std::string> gender;
    std::optional<std::string> birthday;  // "yyyy:MM:dd", "0000:MM:dd" or empty
    std::optional<std::string> maritalStatus;
    std::optional<std::string> age;  // whole years, or empty

    // Sends the profile (SetNativeSDK).
    void ConfigureFinished();

    // The profile as the JSON text that ConfigureFinished writes.
    std::string ProfileJson() const;

    // The local wall-clock time that ages are counted to. Empty: the system clock in the local
    // time zone. Tests set it; ResetForTests clears it.
    static inline std::function<std::chrono::local_seconds()> localNow;
    static void ResetForTests() { localNow = nullptr; }

protected:
    // Writes "json social: " + the profile with the VoxEvents logger, then switches the native
    // bridge's debug mode on.
    void SetNativeSDK();

    // birthday and age from a full date; both empty when the pieces don't read as integers or
    // don't form a date.
    void SetFullBirthday(std::string_view month, std::string_view day, std::string_view year);
    void ClearBirthday();
};

// Facebook's formats: texts, and birthdays as "MM/dd/yyyy" or "MM/dd".
class FB : public VoxSocialAPI {
public:
    // Store the text; the empty text leaves the field as it was.
    FB& SetGender(std::string_view value);
    FB& SetMaritalStatus(std::string_view value);
    // "10/02/2000" gives 2000:10:02 and the age; "10/02" gives 0000:10:02 and an empty age;
    // empty pieces ("10//02") are skipped; anything else leaves both empty.
    FB& SetBirthday(std::string_view value);
};

// VK's formats: numeric codes, and birthdays as "dd.MM.yyyy".
class VK : public VoxSocialAPI {
public:
    // 1 "female", 2 "male"; any other code leaves the gender as it was.
    VK& SetGender(int value);
    // "20.02.1990" gives 1990:02:20 and the age; anything without a valid full date leaves both
    // empty.
    VK& SetBirthday(std::string_view value);
    // 1 "single", 2 "in a relationship", 3 "engaged", 4 "married", 5 "it's complicated",
    // 6 "actively searching", 7 "in love"; any other code "unknown".
    VK& SetMaritalStatus(int value);
};

}  // namespace VoxEvents
