// The day file's search; see daily_search.h.
#include "session/daily_search.h"

#include "platform/dos_file.h"
#include "platform/multitasker.h"
#include "platform/runtime.h"

namespace session {

namespace {

// The search gives the processor away once every this many records.
constexpr std::uint32_t RELEASE_EVERY = 25;
// What the run-time answers an index past what the file can address.
constexpr std::uint16_t RANGE_CHECK_ERROR = 201;

}  // namespace

bool find_daily_by_name(platform::Services& os, const std::string& path, std::uint32_t count,
                        const std::string& name, std::uint32_t& found,
                        formats::DailyRecord& record) {
    bool matched = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0 && i % RELEASE_EVERY == 0) platform::release_time_slice(os);
        formats::DailyRecord r = formats::decode_daily(
            platform::read_record(os.files, path, formats::DAILY_RECORD_SIZE, i));
        if (!matched && r.daily_name == name) {
            matched = true;
            found = i;
            record = r;
        }
    }
    return matched;
}

std::uint32_t daily_append_index(std::uint32_t count) {
    if (count >= DAILY_RECORDS_MAX) platform::run_error(RANGE_CHECK_ERROR);
    return count;
}

}  // namespace session
