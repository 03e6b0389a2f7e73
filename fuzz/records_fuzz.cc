// The record decoders: PLAYER.DAT, GB2TIME.DAT and BERY2.DAT records from
// whatever bytes a file holds. Decoding never fails; encoding what was
// decoded gives the same bytes back (the host's bytes survive a write-back
// of an unchanged record), and a second round trip changes nothing.
#include <string>

#include "formats/daily_record.h"
#include "formats/player_record.h"
#include "fuzz/fuzz.h"

namespace {

template <typename Decode, typename Encode>
void round_trip(std::string bytes, std::size_t size, Decode decode, Encode encode, bool exact) {
    bytes.resize(size, '\0');
    const std::string once = encode(decode(bytes));
    if (once.size() != size) __builtin_trap();
    if (exact && once != bytes) __builtin_trap();
    if (encode(decode(once)) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::as_text(data, size));
    round_trip(bytes, formats::PLAYER_RECORD_SIZE, formats::decode_player, formats::encode_player,
               true);
    round_trip(bytes, formats::TIME_RECORD_SIZE, formats::decode_time, formats::encode_time, true);
    // A daily name's length byte past 50 is read as 50: not byte-exact.
    round_trip(bytes, formats::DAILY_RECORD_SIZE, formats::decode_daily, formats::encode_daily,
               false);
    return 0;
}
