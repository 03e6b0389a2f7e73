// libFuzzer targets: each file defines LLVMFuzzerTestOneInput for one
// input-facing reader of the door. Built two ways: with clang's
// -fsanitize=fuzzer for real fuzzing (scripts/fuzz), and with
// replay_main.cc, a plain driver that runs every file of a corpus once, so
// the test suite replays the committed corpus with any compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
