// A fresh door console over a machine of fakes, set up the way start-up
// leaves it: text window rows 1-24, status row 25, local echo through the
// ANSI interpreter, colour 7 on 0, a remote ANSI caller on the line.
//
//   console::testing::ConsoleFixture f;
//   f.pc.line.send_from_caller("Y");
//   f.run([&] { ask_yes_no(f.con); });
//   EXPECT_EQ("Y\r\n", f.sent_tail(3));
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm/port.h"
#include "console/console.h"
#include "platform/runtime.h"
#include "platform/testing/fake_platform.h"
#include "platform/testing/program_end.h"

namespace console::testing {

struct ConsoleFixture {
    platform::testing::FakePlatform pc;
    platform::Services& os = pc.os;
    comm::Port port{os};
    Console con{os, port};

    explicit ConsoleFixture(bool local = false, std::uint8_t graphics = 3) {
        platform::TextScreen& s = os.screen;
        platform::screen_window(s, 1, 1, 80, 25);
        platform::screen_clear(s);
        platform::screen_window(s, 1, 1, 80, 24);
        local_ansi_reset(con);
        DoorState& d = con.door;
        d.local_mode = local;
        d.graphics_mode = graphics;
        d.ansi_local = true;
        d.cur_fg = 7;
        d.cur_bg = 0;
        d.local_fg = 7;
        d.local_bg = 0;
        d.node_number = 1;
        d.program_title = "The Forest Glombery v2.00";
        d.user_first_name = "ALICE";
        d.user_last_name = "SMITH";
        d.minutes_at_start = 30;
        if (!local) {
            // The caller on COM1 through the internal driver, as start-up
            // opens it.
            std::array<comm::PortAddress, 4> table;
            comm::port_load_defaults(table);
            comm::port_apply_addresses(port, table);
            comm::port_select_internal(port);
            comm::port_start(port, 1, 38400, 0);
        }
        platform::DosTime t = pc.clock.time_of_day();
        d.start_hour = t.hour;
        d.start_minute = t.minute;
        d.start_second = t.second;
    }

    platform::TextScreen& screen() { return os.screen; }

    // Bytes handed to the caller's line so far.
    const std::string& sent() const { return pc.line.sent; }
    // Bytes handed to the caller since the last take_sent().
    std::string take_sent() {
        std::string out = pc.line.sent.substr(taken_);
        taken_ = pc.line.sent.size();
        return out;
    }

    // A screen row (1-based) without trailing blanks.
    std::string row(int y) const { return platform::testing::trimmed_row(os.screen, y); }
    std::uint8_t attr(int x, int y) const { return os.screen.at(x, y).attr; }
    int cursor_x() const { return os.screen.cursor_x; }
    int cursor_y() const { return os.screen.cursor_y; }

    void caller_types(std::string_view bytes) { pc.line.send_from_caller(bytes); }
    void sysop_types(std::string_view keys) { pc.keyboard.type(keys); }
    void sysop_presses(std::uint8_t scan) { pc.keyboard.press_extended(scan); }
    // Runs what at the next time the door waits.
    void later(std::function<void()> what) { pc.later(std::move(what)); }

    // Runs body as the program would; returns how it ended (code 0 and no
    // error when body returned). No exit procedure is installed.
    platform::ProgramEnd run(const std::function<void()>& body) {
        return platform::run_program(os.runtime, body);
    }
    // True when body ended the program (with halt or a run-time error).
    bool ends_program(const std::function<void()>& body) {
        std::optional<platform::ProgramEnd> end = platform::testing::end_of(body);
        if (end) last_end = *end;
        return end.has_value();
    }
    platform::ProgramEnd last_end;

private:
    std::size_t taken_ = 0;
};

}  // namespace console::testing
