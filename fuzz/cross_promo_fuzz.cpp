// The cross-promotion settings ("offers"."config"."CrossPromoSettings" of the stored
// configuration) through AcsCrossPromoManager on any text. The first byte chooses which option
// assets the reader has; the rest is the stored configuration's text. What the reader promised:
// the options are read in the order video, timer, cross; a member that is absent leaves its field
// as it was; a number is cut toward zero; a name sets the member of exactly that name; a name that
// is no member logs one error and ends the reading, so nothing after it changes.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "sdk/crosspromo/cross_promo.h"

namespace {

using platform::JsonNode;

// The index of `name` among `names`, or none.
template <std::size_t N>
std::optional<int> member(const JsonNode& node, const std::array<const char*, N>& names) {
    const std::string name = node.as_text();
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    return std::nullopt;
}

constexpr std::array<const char*, 2> url_types{"standard", "special"};
constexpr std::array<const char*, 5> positions{"top_left", "top_right", "bottom_left", "bottom_right", "random"};
constexpr std::array<const char*, 3> actions{"close", "offer", "market"};

// What the options must be after reading `settings` (the reader's own steps, written out).
struct Expected {
    VideoOptions video;
    TimerOptions timer;
    CrossOptions cross;
    bool ended = false;  // an unknown name stopped the reading

    // Sets `field` from the name in node[key] when the reading still runs and the key is there.
    template <class E, std::size_t N>
    void name(const JsonNode& node, const char* key, E& field, const std::array<const char*, N>& names) {
        if (ended || !node.has(key)) return;
        if (auto i = member(node[key], names))
            field = static_cast<E>(*i);
        else
            ended = true;
    }
    void number(const JsonNode& node, const char* key, std::int32_t& field) {
        if (!ended && node.has(key)) field = node[key].as_int(field);
    }
};

template <class T>
void must_equal(const T& got, const T& want, const char* what) {
    if (!(got == want)) fuzz::broken(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    fuzz::Input in(data, size);
    const std::uint8_t which = in.byte();
    const std::string stored(in.rest_text());

    // options that differ from every default, so a field the reader wrongly resets shows
    Expected want;
    want.video = {7, URLType::special};
    want.timer = {ObjectPosition::random, 3};
    want.cross = {ObjectPosition::bottom_left, CrossAction::market};

    using M = AcsCrossPromoManager;
    AcsCrossPromoManager reader;
    if (which & 1) reader.videoOptions = std::make_shared<VideoOptions>(want.video);
    if (which & 2) reader.timerOptions = std::make_shared<TimerOptions>(want.timer);
    if (which & 4) reader.crossOptions = std::make_shared<CrossOptions>(want.cross);
    reader.ReadStoredConfiguration(stored);

    const JsonNode settings = JsonNode::parse(stored)[M::PROVIDER][M::CONFIG][M::CROSS_PROMO_SETTINGS];
    if (reader.videoOptions && settings.has(M::VIDEO_OPTIONS)) {
        const JsonNode n = settings[M::VIDEO_OPTIONS];
        want.number(n, M::TIME_NEXT_VIDEO, want.video.timerForNextVideo);
        want.name(n, M::CROSS_PROMO_TYPE, want.video.uRLType, url_types);
    }
    if (reader.timerOptions && settings.has(M::TIMER_OPTIONS)) {
        const JsonNode n = settings[M::TIMER_OPTIONS];
        want.name(n, M::POSITION, want.timer.timerPosition, positions);
        want.number(n, M::INTERVAL, want.timer.crossTime);
    }
    if (reader.crossOptions && settings.has(M::CROSS_OPTIONS)) {
        const JsonNode n = settings[M::CROSS_OPTIONS];
        want.name(n, M::POSITION, want.cross.crossPosition, positions);
        want.name(n, M::CROSS_PROMO_TYPE, want.cross.crossAction, actions);
    }

    if (const auto& v = reader.videoOptions) {
        must_equal(v->timerForNextVideo, want.video.timerForNextVideo, "the banner rotation time read wrong");
        must_equal(v->uRLType, want.video.uRLType, "the kind of link read wrong");
    }
    if (const auto& t = reader.timerOptions) {
        must_equal(t->timerPosition, want.timer.timerPosition, "the countdown's position read wrong");
        must_equal(t->crossTime, want.timer.crossTime, "the countdown's length read wrong");
    }
    if (const auto& c = reader.crossOptions) {
        must_equal(c->crossPosition, want.cross.crossPosition, "the cross's position read wrong");
        must_equal(c->crossAction, want.cross.crossAction, "the cross's action read wrong");
    }
    int errors = 0;
    for (const auto& r : platform::Log::instance().history())
        if (r.level == platform::LogLevel::error && r.message.rfind("CrossPromoSettings: ", 0) == 0) ++errors;
    if (errors != (want.ended ? 1 : 0)) fuzz::broken("an unknown name without its one error line, or an error without one");
    return 0;
}
