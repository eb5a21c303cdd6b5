// Every message handler of the VoxEvents component against random and damaged native messages:
// random bytes, truncated and mutated messages of each kind, members of the wrong kind or missing,
// huge numbers, deep nesting and invalid UTF-8, delivered as named messages (at once and posted to
// the next frame). Nothing may crash or throw out of a handler, and the component must still answer
// valid messages afterwards. Run the ASan build to see leaks.
//
// The seed is printed; MR_FUZZ_SEED=<n> repeats a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "sdk/events/ad.h"
#include "sdk/events/internet.h"
#include "sdk/events/pause_controller.h"
#include "sdk/events/policy.h"
#include "sdk/events/sharing.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::Ad;

// Pairs a receiving method of the component with texts it accepts, the raw material the Fuzzer
// damages. `valid` needs at least one entry, because pick() indexes it without a check; a handler
// that takes no argument therefore lists one empty text, not an empty list.
struct Handler {
    std::string method;
    std::vector<std::string> valid;  // well-formed messages it receives
};

// The table is built on the first call and lives until the program ends, so the Fuzzer may keep
// references into it. A handler is fuzzed only if it has an entry here.
const std::vector<Handler>& handlers() {
    static const std::vector<Handler> all{
        {"onAdEvent",
         {R"({"bannerType":"interstitial","event":"ready"})",
          R"({"bannerType":"interstitial","event":"commercialReady"})",
          R"({"bannerType":"interstitial","event":"imp"})",
          R"({"bannerType":"interstitial","event":"closed"})",
          R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":5}})",
          R"({"bannerType":"rewardedVideo","event":"imp"})",
          R"({"bannerType":"rewardedVideo","event":"closed"})",
          R"({"bannerType":"banner","event":"ready"})"}},
        {"onPolicyHandler",
         {R"({"event":"ready","type":"gdpr"})", R"({"event":"shown","type":"gdpr"})",
          R"({"event":"error","type":"ccpa"})", R"({"event":"accepted","type":"gdpr"})",
          R"({"event":"revoked","type":"register"})"}},
        {"onShareHandler",
         {R"({"network":"facebook","result":"complete"})", R"({"network":"twitter","result":"canceled"})",
          R"({"network":"vk","result":"error","errorText":"no network"})"}},
        {"onInternetConnection", {"true", "false"}},
        {"onCrossClicked", {""}},
        {"AdDisabledMessageHandler", {"success", "SUCCESS", "failed"}},
        {"AdEnabledMessageHandler", {"success", "Success", "failed"}},
        {"onInterstitialLoaded", {""}},
        {"onInterstitialFailed", {""}},
        {"CheckStatusPolicy", {R"({"type":"gdpr"})", R"({"type":{"name":"gdpr"}})"}},
    };
    return all;
}

// Texts printable in a failure message.
std::string escaped(const std::string& text) {
    // The loop variable is unsigned because a negative char would index before the start of `hex`.
    // Byte 0xff gives hex[15] twice, so it prints as \xff; a backslash prints as \x5c, which keeps
    // it apart from the escapes added here.
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text.substr(0, 300)) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // The cut matters for nested(): 100000 levels of an eight-byte opening make a text of more
    // than 800000 bytes.
    if (text.size() > 300) out += "...(" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Turns well-formed messages into damaged ones. Each random choice, including those the test makes
// through chance(), draws from the one generator, so a seed fixes the whole sequence; adding,
// removing or reordering a draw changes what an old seed produces. The standard leaves the
// distribution's algorithm to the library, so another library may give other messages for the same
// seed.
class Fuzzer {
public:
    explicit Fuzzer(std::uint32_t seed) : rng_(seed) {}

    // A message for `h`, of one of the damaged sorts chosen at random.
    std::string message(const Handler& h) {
        // now and then a well-formed message of another handler
        const Handler& source = chance(8) ? pick_handler() : h;
        // For handlers whose only message is empty, truncating and dropping members leave it
        // empty, while the sorts that ignore `base` still produce text.
        const std::string& base = pick(source.valid);
        // The nine sorts are equally likely, and `default` is the ninth; a new sort needs both a
        // case and a larger bound.
        switch (below(9)) {
            case 0:
                return random_bytes(below(2) ? 16 : 400);
            case 1:
                return random_tokens(1 + below(120));
            case 2:
                // The length runs from 0 to the full size inclusive, so this also yields the empty
                // text and, now and then, the undamaged message.
                return base.substr(0, below(base.size() + 1));  // truncated
            case 3:
                return mutated(base, 1 + below(6));
            case 4:
                return wrong_kinds(base);
            case 5:
                return missing_members(base);
            case 6:
                return with_number(base);
            case 7:
                return nested();
            default:
                return invalid_utf8(base);
        }
    }

    // True once in `one_in` calls on average: chance(8) holds when below(8) draws 0. chance(1) is
    // always true.
    bool chance(int one_in) { return below(static_cast<std::size_t>(one_in)) == 0; }
    std::size_t below(std::size_t n) {
        // The bound is exclusive. For 0 the result is 0 without a draw, since n - 1 would wrap
        // round to the largest size_t and the result could be any number.
        return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0;
    }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        // Returns a reference into `v`, so `v` has to outlive its use. An empty `v` is not
        // allowed: below(0) is 0, and there is no element 0.
        return v[below(v.size())];
    }
    const Handler& pick_handler() { return pick(handlers()); }

private:
    std::string random_bytes(std::size_t max) {
        std::string s(below(max + 1), '\0');
        // Zero bytes can occur too, and std::string keeps them, so a handler may receive a text
        // with a NUL in its middle.
        for (auto& c : s) c = static_cast<char>(below(256));
        return s;
    }

    std::string random_tokens(std::size_t n) {
        // Whole and broken pieces of JSON get a parser further than random bytes do. They are
        // joined without separators, so neighbours can merge: "1e" followed by "0" becomes a valid
        // number, and "tru" followed by "0" stays broken.
        static const std::vector<std::string> tokens{"{",
                                                     "}",
                                                     "[",
                                                     "]",
                                                     ":",
                                                     ",",
                                                     "\"",
                                                     "\"bannerType\"",
                                                     "\"event\"",
                                                     "\"data\"",
                                                     "\"reward\"",
                                                     "\"result\"",
                                                     "\"errorText\"",
                                                     "\"type\"",
                                                     "\"imp\"",
                                                     "\"success\"",
                                                     "\"error\"",
                                                     "\"rewardedVideo\"",
                                                     "\"interstitial\"",
                                                     "true",
                                                     "false",
                                                     "null",
                                                     "tru",
                                                     "nul",
                                                     "0",
                                                     "-",
                                                     "1e",
                                                     "5.",
                                                     ".5",
                                                     "-0",
                                                     "1e999",
                                                     "\\",
                                                     "\\u",
                                                     "\\ud800",
                                                     "\\\"",
                                                     " ",
                                                     "\n",
                                                     "\t",
                                                     "\x01",
                                                     "\xff",
                                                     "\xc3\xa9"};
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += pick(tokens);
        return s;
    }

    // The text is taken by value because callers pass an entry of the shared handler table, which
    // must stay well-formed for later rounds.
    std::string mutated(std::string s, std::size_t edits) {
        for (std::size_t i = 0; i < edits; ++i) {
            // `at` may equal the size. An insertion there appends, but overwriting needs an
            // existing byte, hence the checks below.
            const std::size_t at = below(s.size() + 1);
            switch (below(4)) {
                case 0:
                    if (at < s.size()) s[at] = static_cast<char>(below(256));
                    break;
                case 1:
                    // The literal has 11 characters, counting the backslash and the digit 0 after
                    // it as two. The bound must follow any change to it, or the terminator could
                    // be picked.
                    s.insert(at, 1, "{}[]\":,\\0e-"[below(11)]);
                    break;
                case 2:
                    // Removes one to three bytes; erase stops at the end of the text when fewer
                    // are left.
                    if (at < s.size()) s.erase(at, 1 + below(3));
                    break;
                default:
                    // Repeats up to 19 bytes of the text at another place, which can duplicate a
                    // key or a brace. substr returns its own string, so the insertion does not
                    // read from the text it is changing.
                    s.insert(at, s.substr(below(s.size() + 1), below(20)));
                    break;
            }
        }
        return s;
    }

    std::string any_value(int depth = 0) {
        // Beyond depth 2 only the six scalar cases remain, which ends the recursion: at most three
        // containers lie inside each other, with at most eight scalars in them.
        switch (below(depth > 2 ? 6 : 8)) {
            case 0:
                return "null";
            case 1:
                return below(2) ? "true" : "false";
            case 2:
                // The cast comes before the subtraction because size_t would wrap below zero. The
                // range is -1000000 to 999999.
                return std::to_string(static_cast<long long>(below(2000000)) - 1000000);
            case 3:
                // Repeats one character zero to four times without escaping it. One backslash
                // therefore escapes the closing quote and leaves the string open, while two form a
                // valid escaped backslash.
                return "\"" + std::string(below(5), "ab\\\"x"[below(5)]) + "\"";
            case 4:
                // Exponents run from 0 to 699. From 309 on the value is too large for a double,
                // which is the case for 391 of the 700.
                return "1e" + std::to_string(below(700));
            case 5:
                return "\"\"";
            case 6:
                return "[" + any_value(depth + 1) + "," + any_value(depth + 1) + "]";
            default:
                // The "reward" key lets a value placed under "data" look like a real payload whose
                // amount may have the wrong kind.
                return "{\"reward\":" + any_value(depth + 1) + ",\"k\":" + any_value(depth + 1) + "}";
        }
    }

    // Each member's value swapped for one of another kind, now and then.
    std::string wrong_kinds(const std::string& base) {
        static const std::vector<std::string> keys{"bannerType", "event",  "data",     "type",
                                                   "network",    "result", "errorText"};
        std::string out = "{";
        bool first = true;
        for (const auto& k : keys) {
            // Members that `base` lacks are added one time in six. The search includes the quotes,
            // so only a complete quoted name counts. A base such as "true" has none of the keys
            // and mostly ends up as "{}".
            if (base.find("\"" + k + "\"") == std::string::npos && !chance(6)) continue;
            if (!first) out += ",";
            first = false;
            out += "\"" + k + "\":" + any_value();
        }
        // `out` is still open here, so both results close it. One in five is wrapped in an array,
        // which makes the top-level value the wrong kind as well.
        return chance(5) ? "[" + out + "}]" : out + "}";
    }

    std::string missing_members(const std::string& base) {
        // drop a random "key":value stretch between two commas or braces
        std::string s = base;
        // Up to three cuts are made, fewer when no separator follows the random start. Texts
        // without braces or commas, such as "true", come back unchanged.
        for (std::size_t n = 1 + below(3); n > 0; --n) {
            const std::size_t a = s.find_first_of("{,", below(s.size() + 1));
            if (a == std::string::npos) break;
            const std::size_t b = s.find_first_of(",}", a + 1);
            if (b == std::string::npos) break;
            // A comma at `b` goes with the member, a brace stays. In
            // {"event":"ready","type":"gdpr"}, a = 0 and b = 16 erase 16 characters and leave
            // {"type":"gdpr"}; a = 16 and b = 30 erase 13 and leave {"event":"ready",} with a
            // stray comma.
            s.erase(a + 1, b - a - (s[b] == ',' ? 0 : 1));
        }
        return s;
    }

    std::string with_number(const std::string& base) {
        // Values at and beyond the limits of a double and of 32-bit and 64-bit integers, a
        // fraction, a quoted number, and spellings that JSON does not have, such as NaN and 0x10.
        static const std::vector<std::string> numbers{"1e400",
                                                      "-1e400",
                                                      "1e308",
                                                      "1.7976931348623157e308",
                                                      "2147483647",
                                                      "2147483648",
                                                      "-2147483649",
                                                      "99999999999999999999999999",
                                                      "-0",
                                                      "1e-400",
                                                      "NaN",
                                                      "Infinity",
                                                      "-Infinity",
                                                      "0x10",
                                                      "5.7",
                                                      "\"5\"",
                                                      "1" + std::string(400, '0'),
                                                      "18446744073709551616"};
        const std::string& n = pick(numbers);
        // The number is used as the reward of an otherwise valid message, as the value of members
        // that normally hold text, or as trailing text after `base`, for example true5.7.
        switch (below(3)) {
            case 0:
                return R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":)" + n + "}}";
            case 1:
                return "{\"event\":" + n + ",\"type\":" + n + ",\"result\":" + n + "}";
            default:
                return base.empty() ? n : base + n;
        }
    }

    std::string nested() {
        // Depths on both sides of 512, and some far larger: a parser that recurses once per level
        // without a limit can run out of stack at 100000.
        static const std::size_t depths[] = {10, 511, 512, 513, 1000, 5000, 100000};
        const std::size_t depth = depths[below(std::size(depths))];
        // An unclosed text makes the input end at full depth, a different way out of the parser
        // than unwinding through the closing brackets.
        const bool closed = below(2);
        std::string open, close;
        if (below(2)) {
            open.reserve(depth);
            for (std::size_t i = 0; i < depth; ++i) open += '[';
            if (closed) close.assign(depth, ']');
        } else {
            for (std::size_t i = 0; i < depth; ++i) open += "{\"data\":";
            if (closed) close.assign(depth, '}');
        }
        // The 1 is the innermost value. With it the closed form is valid JSON, so depth is then
        // the only unusual thing about the message.
        if (below(2)) return open + "1" + close;
        // inside a member of a valid message
        return R"({"bannerType":"rewardedVideo","event":"success","data":)" + open + "{\"reward\":1}" +
               close + ",\"type\":\"x\"}";
    }

    std::string invalid_utf8(std::string s) {
        // Some entries are raw bytes, others are JSON escapes spelled out with a backslash. The
        // zero byte needs the count constructor, because a "\0" literal would be read as an empty
        // string.
        static const std::vector<std::string> bad{
            "\xff", "\xc3\x28", "\xe2\x82",       "\xed\xa0\x80", "\xc0\xaf",          "\xf8\x88\x80\x80\x80",
            "\x80", "\\ud800",  "\\udc00\\ud800", "\\u00",        std::string(1, '\0')};
        for (std::size_t n = 1 + below(3); n > 0; --n) {
            // Placing the piece just after a quote usually puts it inside a key or a string value,
            // where text is decoded. Without a quote after the random start, as in "true", any
            // position will do.
            const std::size_t quote = s.find('"', below(s.size() + 1));
            const std::size_t at = quote == std::string::npos ? below(s.size() + 1) : quote + 1;
            s.insert(at, pick(bad));
        }
        return s;
    }

    std::mt19937 rng_;
};

class FuzzTest : public EventsTest {
protected:
    static std::uint32_t seed() {
        // A given seed wins over a random one. std::stoul throws if the setting does not start
        // with a number, and the cast keeps the low 32 bits.
        if (auto given = platform::settings::get("fuzz_seed"))
            return static_cast<std::uint32_t>(std::stoul(*given));
        return std::random_device{}();
    }

    // A listener on every list the handlers raise, so raising runs callers' code too.
    void listen_everywhere() {
        // The listeners hold a pointer to this fixture, so the lists must not be raised once the
        // test object is gone.
        auto count = [this] { ++raised; };
        // The loop compiles only while the listed events share one type. An event that passes an
        // argument needs its own listener, as the ones below have.
        for (auto* list : {&Ad::Unknown,
                           &Ad::CrossClicked,
                           &Ad::Interstitial::Ready,
                           &Ad::Interstitial::CommercialReady,
                           &Ad::Interstitial::Impression,
                           &Ad::Interstitial::Closed,
                           &Ad::Interstitial::Unknown,
                           &Ad::RewardedVideo::Ready,
                           &Ad::RewardedVideo::Impression,
                           &Ad::RewardedVideo::Closed,
                           &Ad::RewardedVideo::Unknown,
                           &VoxEvents::Policy::Ready,
                           &VoxEvents::Policy::Shown,
                           &VoxEvents::Policy::Unknown,
                           &VoxEvents::Sharing::Completed,
                           &VoxEvents::Sharing::Canceled,
                           &VoxEvents::Internet::Succeeded,
                           &VoxEvents::Internet::NotEstablished,
                           &VoxEvents::VoxEvents::InterstitialLoadedEvent,
                           &VoxEvents::VoxEvents::InterstitialFailedEvent})
            list->Add(count);
        for (auto* list : {&VoxEvents::Policy::Error, &VoxEvents::Policy::Accepted,
                           &VoxEvents::Policy::Revoked, &VoxEvents::Sharing::Error})
            list->Add([this](std::string text) { texts += text.size(); });
        // The sum is 64 bits wide because single rewards can be near the 32-bit limit, and a run
        // sends thousands of messages.
        Ad::RewardedVideo::Success.Add([this](std::int32_t reward) { rewards += reward; });
        Ad::FinishDisableAd.Add([this](bool) { ++raised; });
        Ad::FinishEnableAd.Add([this](bool) { ++raised; });
    }

    long raised = 0;
    long long rewards = 0;
    std::size_t texts = 0;
};

TEST_F(FuzzTest, DamagedMessagesNeverCrashOrThrowOutOfAHandler) {
    const std::uint32_t s = seed();
    std::cout << "fuzz seed: " << s << " (MR_FUZZ_SEED=" << s << " repeats this run)\n";
    // This also puts the seed into the GoogleTest report file, next to the result.
    RecordProperty("fuzz_seed", std::to_string(s));
    Fuzzer fuzz(s);

    auto& events = add_events([](VoxEvents::VoxEvents& e) { e.AutoPause = true; });
    start_plugin();
    listen_everywhere();
    Ad::EnableCross(true);  // clicks go through the cross lock

    constexpr int kCasesPerHandler = 400;
    int failures = 0;
    // Ten handlers with one direct and one posted message each make 20 messages a round and 8000 a
    // run. The limit of ten failures is checked between rounds, so the round that reaches it is
    // still finished.
    for (int round = 0; round < kCasesPerHandler && failures < 10; ++round) {
        for (const auto& h : handlers()) {
            events.DebugMode = fuzz.chance(2);  // the debug lines run too
            const std::string text = fuzz.message(h);
            try {
                // An exception from a direct message surfaces here, where the handler and the text
                // are still known.
                if (!engine().send_message("VoxEvents", h.method, text)) {
                    ADD_FAILURE() << "no receiver for " << h.method;
                    ++failures;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << h.method << " threw \"" << e.what() << "\" on [" << escaped(text)
                              << "], seed " << s;
                ++failures;
            } catch (...) {
                // Catches thrown values that do not derive from std::exception and so have no
                // what() to print.
                ADD_FAILURE() << h.method << " threw on [" << escaped(text) << "], seed " << s;
                ++failures;
            }
            // the same kind of message the way the host sends them: posted, delivered next frame
            engine().post_message("VoxEvents", h.method, fuzz.message(h));
        }
        // Unlocking in about one round of four lets clicks arrive both right after an unlock and
        // after several rounds without one.
        if (fuzz.chance(4)) Ad::UnlockCross();
        try {
            // Delivers the messages posted in this round. The catch cannot tell which of them
            // threw, so it reports the round and the seed.
            engine().step();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "a posted message threw \"" << e.what() << "\" in round " << round << ", seed "
                          << s;
            ++failures;
        }
        if (round % 64 == 0) platform::Log::instance().clear_history();  // keep the log's own work small
    }
    // Without this check the test would also pass if every message were rejected before reaching a
    // listener.
    EXPECT_GT(raised, 0);  // the damaged messages did reach callers now and then

    // still answering well-formed messages as before
    events.DebugMode = false;
    Ad::UnlockCross();
    // A fresh counter is needed because `raised` already holds the fuzzed events, so only a new
    // one can be compared exactly.
    int completed = 0;
    VoxEvents::Sharing::Completed.Add([&completed] { ++completed; });
    post("onShareHandler", R"({"network":"facebook","result":"complete"})");
    EXPECT_EQ(completed, 1);
    std::vector<std::int32_t> got;
    Ad::RewardedVideo::Success.Add([&got](std::int32_t r) { got.push_back(r); });
    post("onAdEvent", R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":7}})");
    EXPECT_EQ(got, std::vector<std::int32_t>{7});
    // The impression must stop time and the close must restart it. The second check asks only for
    // a scale above zero, without fixing the value that is restored.
    post("onAdEvent", R"({"bannerType":"interstitial","event":"imp"})");
    EXPECT_EQ(engine().time().time_scale, 0.0f);
    post("onAdEvent", R"({"bannerType":"interstitial","event":"closed"})");
    EXPECT_GT(engine().time().time_scale, 0.0f);
    EXPECT_FALSE(VoxEvents::PauseController::needToPause);
}

}  // namespace
}  // namespace events_test
