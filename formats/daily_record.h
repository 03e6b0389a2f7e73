// The module's game-day files, read by the door and reset by the setup:
// GB2TIME.DAT (one 6-byte TimeRecord) and BERY2.DAT (52-byte DailyRecords,
// one per caller of the day).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

constexpr std::size_t TIME_RECORD_SIZE = 6;
constexpr std::size_t DAILY_RECORD_SIZE = 52;

// Bytes 0-1 year, 2-3 month, 4-5 day: unsigned little-endian.
struct TimeRecord {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
};

// Bytes 0-50: length byte + up to 50 characters; byte 51: signed count.
struct DailyRecord {
    std::string daily_name;
    std::int8_t searches_left = 0;
};

TimeRecord decode_time(std::string_view bytes);
std::string encode_time(const TimeRecord& t);
DailyRecord decode_daily(std::string_view bytes);
std::string encode_daily(const DailyRecord& d);

}  // namespace formats
