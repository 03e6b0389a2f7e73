// The run-time's text reader: lines and free-form integers, as the drop
// file, the configuration and the host's text files are read. Bad numbers
// end in run-time error 106, which is how the program must end here.
#include "fuzz/fuzz.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Runtime rt;
    platform::ProgramEnd end = platform::run_program(rt, [&] {
        platform::TextReader r;
        r.data.assign(fuzz::as_text(data, size));
        while (!r.eof()) {
            const std::size_t before = r.pos;
            if (r.data[r.pos] & 1) {
                std::string line = r.read_line(r.data[r.pos] & 0x80 ? 80 : 255);
                if (line.size() > 255) __builtin_trap();
            } else {
                r.read_integer();
            }
            if (r.pos > r.data.size() || (r.pos == before && !r.eof() && !r.eoln()))
                __builtin_trap();
            if (r.pos == before) r.skip_line();
        }
    });
    if (end.runtime_error && end.code != platform::DOS_BAD_NUMERIC) __builtin_trap();
    return 0;
}
