// The door-file readers: GLOMBERY.CFG, the drop file INFO.1 and NODE1.DAT
// as start-up reads them, from bytes split into the three files at the
// first two 0xFF bytes. Every input ends either with the files read or
// with one of the designed ends (a termination code of a failed start or a
// run-time error); none hangs, and nothing but the three files is read.
#include <algorithm>
#include <string>

#include "console/testing/console_fixture.h"
#include "fuzz/fuzz.h"
#include "session/door_files.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in = fuzz::as_text(data, size);
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        std::size_t cut = in.find('\xFF');
        parts[i] = in.substr(0, cut);
        in = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
    }
    parts[2] = in;

    console::testing::ConsoleFixture f(true);
    f.pc.waiter.limit_ms = 60 * 1000;
    session::Session s;
    s.program_dir = "/door/";
    f.pc.files.put("/door/GLOMBERY.CFG", parts[0]);
    // The host directory is whatever the configuration's first line names
    // (a ^Z ends the text); the other two files go there.
    std::string_view cfg = parts[0].substr(0, parts[0].find('\x1A'));
    std::string host(cfg.substr(0, std::min<std::size_t>(cfg.find_first_of("\r\n"), 255)));
    f.pc.files.put(host + "INFO.1", parts[1]);
    f.pc.files.put(host + "NODE1.DAT", parts[2]);
    s.command_arg = "1";
    platform::ProgramEnd end =
        f.run([&] { session::read_door_files(f.con, s, "/door/GLOMBERY.CFG"); });
    if (end.code == platform::testing::STALLED && !end.runtime_error) __builtin_trap();
    return 0;
}
