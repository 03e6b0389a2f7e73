// The game-day records: GB2TIME.DAT's date and BERY2.DAT's callers.
#include "formats/daily_record.h"

#include "platform/text.h"

namespace formats {
namespace {

// The name field is a length byte followed by up to 50 characters in bytes 1 to 50, which puts the
// count at byte 51.
constexpr std::size_t DAILY_NAME_CAPACITY = 50;

// Reads two bytes in little-endian order. Callers pad the buffer first, so offset + 2 never passes
// its end.
std::uint16_t get_u16(std::string_view b, std::size_t offset) {
    return static_cast<std::uint16_t>(
        platform::get_le(reinterpret_cast<const std::uint8_t*>(b.data()), offset, 2));
}

void put_u16(std::string& b, std::size_t offset, std::uint16_t v) {
    platform::put_le(reinterpret_cast<std::uint8_t*>(b.data()), offset, 2, v);
}

}  // namespace

TimeRecord decode_time(std::string_view bytes) {
    // Input shorter than a record is padded with zero bytes, so missing fields read 0. Bytes past
    // the record are ignored.
    std::string b(bytes.substr(0, TIME_RECORD_SIZE));
    b.resize(TIME_RECORD_SIZE, '\0');
    return {get_u16(b, 0), get_u16(b, 2), get_u16(b, 4)};
}

std::string encode_time(const TimeRecord& t) {
    std::string b(TIME_RECORD_SIZE, '\0');
    put_u16(b, 0, t.year);
    put_u16(b, 2, t.month);
    put_u16(b, 4, t.day);
    return b;
}

DailyRecord decode_daily(std::string_view bytes) {
    std::string b(bytes.substr(0, DAILY_RECORD_SIZE));
    b.resize(DAILY_RECORD_SIZE, '\0');
    std::size_t len = static_cast<std::uint8_t>(b[0]);
    // An out-of-range length byte, such as 200, still reads only bytes 1 to 50.
    if (len > DAILY_NAME_CAPACITY) len = DAILY_NAME_CAPACITY;
    DailyRecord d;
    d.daily_name = b.substr(1, len);
    // The count is signed, so a stored 0xFF reads as -1.
    d.searches_left = static_cast<std::int8_t>(b[51]);
    return d;
}

std::string encode_daily(const DailyRecord& d) {
    std::string b(DAILY_RECORD_SIZE, '\0');
    // Names longer than 50 characters are cut to 50. Any unused part of the field stays zero.
    std::size_t len = d.daily_name.size() < DAILY_NAME_CAPACITY ? d.daily_name.size()
                                                                : DAILY_NAME_CAPACITY;
    b[0] = static_cast<char>(len);
    b.replace(1, len, d.daily_name.substr(0, len));
    b[51] = static_cast<char>(d.searches_left);
    return b;
}

}  // namespace formats
