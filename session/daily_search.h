// Finding a caller's record in the day file BERY2.DAT, shared by the start
// of a call (which adds a new caller) and its write-back (which finds the
// caller again when another node has started a new day meanwhile).
#pragma once

#include <cstdint>
#include <string>

#include "formats/daily_record.h"
#include "platform/services.h"

namespace session {

// The most records a day file can address: their offsets must stay within
// the signed 32-bit file positions of the run-time.
constexpr std::uint32_t DAILY_RECORDS_MAX = 0x7FFFFFFFu / formats::DAILY_RECORD_SIZE;

// Looks for `name` among the first `count` records of the day file at
// `path`; the first record that holds it wins. Every record is read,
// however many callers the day has had, and the processor is given away
// once every 25 records. True with its index and record when found.
bool find_daily_by_name(platform::Services& os, const std::string& path, std::uint32_t count,
                        const std::string& name, std::uint32_t& found,
                        formats::DailyRecord& record);

// Where a new caller goes in a day file of `count` records: at the end,
// never over another's record. Past what the file can address it is
// run-time error 201 (range check), as the run-time answers such an index.
std::uint32_t daily_append_index(std::uint32_t count);

}  // namespace session
