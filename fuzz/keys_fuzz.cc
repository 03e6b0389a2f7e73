// The local keyboard's parser: terminal bytes in, PC keys out. The input
// is fed in pieces (the first byte chooses where it is cut) at moving
// times, so sequences split across reads and lone-ESC expiry are both hit.
#include "fuzz/fuzz.h"
#include "platform/linux_keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 16;
    std::string_view bytes = fuzz::as_text(data + 1, size - 1);
    platform::KeyParser parser;
    std::int64_t now = 0;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        parser.feed(bytes.substr(at, step), now);
        now += (bytes[at] & 1) ? platform::KeyParser::ESC_TIMEOUT_MS : 1;
        parser.expire(now);
        if (parser.ms_until_expiry(now) > platform::KeyParser::ESC_TIMEOUT_MS) __builtin_trap();
    }
    parser.expire(now + platform::KeyParser::ESC_TIMEOUT_MS);
    if (parser.ms_until_expiry(now + platform::KeyParser::ESC_TIMEOUT_MS) != -1) __builtin_trap();
    return 0;
}
