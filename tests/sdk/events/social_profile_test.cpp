// The social-profile builders: birthdays in each network's format, codes, and the profile handed
// over as JSON.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/base/log.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/vox_social_api.h"
#include "sdk/foundation/vox_json.h"

namespace {

using namespace std::chrono;
using VoxEvents::FB;
using VoxEvents::VK;
using VoxEvents::VoxSocialAPI;

// Feeds birthdays, genders and marital codes to the FB and VK builders, then checks either the
// builder's fields or the JSON that ConfigureFinished writes to the log. Age depends on the
// current date, so the fixture pins the clock to noon on 1 October 2024, and the ages expected
// under it count from that day. The clock, the log history and the bridge's debug mode are shared
// by the whole process. The fixture therefore resets the bridge and clears the log before each
// test, and puts the clock and bridge back afterwards.
class SocialTest : public ::testing::Test {
protected:
    SocialTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        VoxEvents::NativeBridge::ResetForTests();
        // noon of 1 October 2024, local time
        VoxSocialAPI::localNow = [] { return local_days{year{2024} / October / 1} + hours{12}; };
    }
    // Without this the fixed clock would outlive the test and later tests in the same process
    // would compute ages from 2024.
    ~SocialTest() override {
        VoxSocialAPI::ResetForTests();
        VoxEvents::NativeBridge::ResetForTests();
    }

    // The JSON of the last "json social: " line, decoded.
    static std::optional<VoxJSON::Value> logged_profile() {
        // A line counts only if it starts with this prefix. A later match overwrites an earlier
        // one, and with no match the result stays nullopt, which callers must check before reading
        // it.
        const std::string prefix = "VoxEvents: json social: ";
        std::optional<VoxJSON::Value> found;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == platform::LogLevel::log && r.message.rfind(prefix, 0) == 0)
                found = VoxJSON::JsonDecode(r.message.substr(prefix.size()));
        return found;
    }
};

// An input and the two texts it must produce. Birthdays come out as year:month:day with the year
// padded to four digits; an empty string means that the part could not be worked out.
struct BirthdayCase {
    std::string text;
    std::string birthday;
    std::string age;
};

// Input is month/day/year. The age is the difference in years, less one if this year's birthday is
// still ahead: 10/02/2000 gives 2024 - 2000 - 1 = 23. The same rule takes 10/05/2030 to 2024 -
// 2030 - 1 = -7. Month and day alone give a birthday with year 0000 and no age, while an explicit
// year must lie within 1 to 9999.
TEST_F(SocialTest, FacebookBirthdays) {
    const BirthdayCase cases[] = {
        {"10/02/2000", "2000:10:02", "23"},  // one day short of 24 years
        {"10/01/2000", "2000:10:01", "24"},
        {"1/2/5", "0005:01:02", "2019"},
        {"10//02//2000", "2000:10:02", "23"},  // empty pieces are skipped
        {"10/02/2000/x", "2000:10:02", "23"},  // pieces after the year are not read
        {" 10/+02/2000 ", "2000:10:02", "23"},
        {"10/02", "0000:10:02", ""},
        {"02/29", "", ""},  // the year 1 has no 29 February
        {"02/29/2001", "", ""},
        {"02/29/2000", "2000:02:29", "24"},
        {"13/01/2000", "", ""},
        {"10/02/0", "", ""},
        {"10/02/10000", "", ""},
        {"1o/02/2000", "", ""},
        {"10/02/99999999999", "", ""},
        {"2000", "", ""},
        {"", "", ""},
        {"a/b", "", ""},
        {"10/05/2030", "2030:10:05", "-7"},  // a birthday still to come counts down
    };
    for (const auto& c : cases) {
        // A new builder for each case, so a rejected text can't pass or fail because of what the
        // previous case left behind.
        FB fb;
        fb.SetBirthday(c.text);
        EXPECT_EQ(fb.birthday, c.birthday) << c.text;
        EXPECT_EQ(fb.age, c.age) << c.text;
    }
}

// VK puts the day first and splits on dots, so 2.10.2000 is 2 October, one day ahead of the fixed
// clock, and the age is 23. It is stricter than FB: the year is required and a doubled separator
// spoils the date.
TEST_F(SocialTest, VkBirthdaysAreDayMonthYear) {
    const BirthdayCase cases[] = {
        {"20.02.1990", "1990:02:20", "34"},
        {"2.10.2000", "2000:10:02", "23"},
        {"20.02", "", ""},  // no year: VK keeps nothing
        {"31.04.1990", "", ""},
        {"20..02.1990", "", ""},  // an empty piece is read as a month
        {"20/02/1990", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        VK vk;
        vk.SetBirthday(c.text);
        EXPECT_EQ(vk.birthday, c.birthday) << c.text;
        EXPECT_EQ(vk.age, c.age) << c.text;
    }
}

// A rejected date does not keep the old one. Both fields become empty text, which differs from the
// null of a builder whose birthday was never set.
TEST_F(SocialTest, AnUnreadableBirthdayClearsAnEarlierOne) {
    FB fb;
    fb.SetBirthday("10/02/2000").SetBirthday("02/29/2001");
    EXPECT_EQ(fb.birthday, "");
    EXPECT_EQ(fb.age, "");
}

// Unlike birthdays, an empty gender or status is ignored: it neither clears a stored value nor
// counts as setting one.
TEST_F(SocialTest, FacebookTextsKeepTheLastNonEmptyOne) {
    FB fb;
    EXPECT_EQ(fb.gender, std::nullopt);
    EXPECT_EQ(fb.maritalStatus, std::nullopt);
    fb.SetGender("male").SetMaritalStatus("single");
    fb.SetGender("").SetMaritalStatus("");
    EXPECT_EQ(fb.gender, "male");
    EXPECT_EQ(fb.maritalStatus, "single");
    fb.SetGender("female");
    EXPECT_EQ(fb.gender, "female");
}

TEST_F(SocialTest, VkCodes) {
    VK vk;
    // Code 0 has to come first, while nothing is stored, because the check is that it leaves the
    // gender unset.
    vk.SetGender(0);
    EXPECT_EQ(vk.gender, std::nullopt);
    vk.SetGender(1);
    EXPECT_EQ(vk.gender, "female");
    vk.SetGender(2);
    EXPECT_EQ(vk.gender, "male");
    vk.SetGender(3);
    EXPECT_EQ(vk.gender, "male");

    // Indexed by code, so the order of the texts is the mapping: 3 is "engaged", 7 is "in love".
    // Codes 0 and 8 both give "unknown", and as one builder is reused, 8 must replace the "in
    // love" left by 7.
    const char* statuses[] = {"unknown", "single",           "in a relationship",  "engaged",
                              "married", "it's complicated", "actively searching", "in love",
                              "unknown"};
    for (int code = 0; code <= 8; ++code) {
        vk.SetMaritalStatus(code);
        EXPECT_EQ(vk.maritalStatus, statuses[code]) << code;
    }
    // A negative code can't index the table, so it is checked apart from the loop.
    vk.SetMaritalStatus(-1);
    EXPECT_EQ(vk.maritalStatus, "unknown");
}

TEST_F(SocialTest, ConfigureFinishedLogsTheProfileAndSwitchesBridgeDebugOn) {
    // Debug mode must start off, or the check at the end would pass even if ConfigureFinished did
    // nothing to it.
    ASSERT_FALSE(VoxEvents::NativeBridge::GetDebugMode());
    VK().SetGender(1).SetBirthday("20.02.1990").ConfigureFinished();

    const auto profile = logged_profile();
    // ASSERT rather than EXPECT, since the lines below dereference the profile and its members and
    // must not run when one is absent.
    ASSERT_TRUE(profile && profile->is_object());
    const auto& members = *profile->as_object();
    // Four members although only three have values: an unset field is written as null, not left
    // out.
    EXPECT_EQ(members.size(), 4u);
    ASSERT_TRUE(profile->find("gender") && profile->find("gender")->as_string());
    EXPECT_EQ(*profile->find("gender")->as_string(), "female");
    ASSERT_TRUE(profile->find("birthday") && profile->find("birthday")->as_string());
    EXPECT_EQ(*profile->find("birthday")->as_string(), "1990:02:20");
    ASSERT_TRUE(profile->find("age") && profile->find("age")->as_string());
    EXPECT_EQ(*profile->find("age")->as_string(), "34");
    ASSERT_TRUE(profile->find("marital_status"));
    EXPECT_TRUE(profile->find("marital_status")->is_null());  // never set

    EXPECT_TRUE(VoxEvents::NativeBridge::GetDebugMode());
}

// Each key is looked up before its null check, so a missing key fails instead of being taken for a
// null.
TEST_F(SocialTest, AnEmptyProfileIsAllNulls) {
    FB().ConfigureFinished();
    const auto profile = logged_profile();
    ASSERT_TRUE(profile && profile->is_object());
    for (const char* key : {"gender", "birthday", "marital_status", "age"}) {
        ASSERT_TRUE(profile->find(key)) << key;
        EXPECT_TRUE(profile->find(key)->is_null()) << key;
    }
}

TEST_F(SocialTest, WithoutATestClockTheAgeCountsToToday) {
    // Drops the clock that the fixture has just installed, so the age is counted from the real
    // date.
    VoxSocialAPI::ResetForTests();
    // This is the date in UTC, while the age follows the local date, which may be a day off. If it
    // is 10 May in UTC but still 9 May locally, the 30th birthday has not come yet and the age is
    // 29. A 29 February is moved back because the year 30 years before a leap year is not one, and
    // the date would be rejected.
    const auto today = year_month_day{floor<days>(system_clock::now())};
    // born on this day 30 years ago (28 February for a 29th): 29 or 30 years in any time zone
    const year_month_day born{today.year() - years{30}, today.month(),
                              today.day() == day{29} && today.month() == February ? day{28} : today.day()};
    FB fb;
    // FB order, month first, with no zero padding.
    fb.SetBirthday(std::to_string(static_cast<unsigned>(born.month())) + "/" +
                   std::to_string(static_cast<unsigned>(born.day())) + "/" +
                   std::to_string(static_cast<int>(born.year())));
    ASSERT_TRUE(fb.age);
    EXPECT_TRUE(*fb.age == "29" || *fb.age == "30") << *fb.age;
}

}  // namespace
