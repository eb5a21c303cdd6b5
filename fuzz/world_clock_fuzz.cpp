// The world-clock answer (boot/server_time, as boot/date_time_utc_request_manager takes it) on any
// text: the answer decoded field by field, and its date and time converted to UTC or refused; a
// time taken is written back as text and read again to the same instant.
#include "boot/server_time.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // the whole answer, and the input as the date field alone
    const auto answer = ServerTime::FromJson(text);
    for (const std::string_view field : {answer ? std::string_view(answer->currentDateTime) : std::string_view(), text}) {
        const auto when = ParseDateTimeToUtc(field);
        if (!when) continue;
        const std::string written = DateTimeText(*when);
        const auto again = ParseDateTimeToUtc(written);
        if (!again || *again != *when) fuzz::broken("a time written as text reads back as another time");
    }
    return 0;
}
