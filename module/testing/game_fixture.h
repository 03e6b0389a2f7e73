// A game on a fake machine, for the module's tests:
//
//   module::testing::GameFixture g;       // demo host, caller = record 0
//   g.load_caller();                      // the caller's records in memory
//   g.keys("Y");
//   auto end = g.run([](module::Door& d) { module::event_creek(d); });
//
// The host directory holds a small PLAYER.DAT (four characters: Bram, a
// bachelor; Wren and Tobin, married to each other; Mira, married to the
// built-in spouse Dorrivask), MARBARD.DAT and the drop file INFO.1. The
// session is local, so everything shown lands on the screen model
// (g.row(y), rows 1-24; row 25 is the status row's); remote() makes it an
// ANSI caller whose bytes are kept on the fake line (g.transcript()).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_names.h"
#include "formats/module_config.h"
#include "formats/testing/make_player.h"
#include "module/door.h"
#include "module/format.h"
#include "module/records.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"
#include "platform/testing/ansi_text.h"
#include "platform/testing/fake_platform.h"

namespace module::testing {

using formats::testing::make_player;

struct GameFixture {
    static constexpr const char* PROGRAM_DIR = "/door/";
    static constexpr const char* HOST_DIR = "/velm/";

    platform::testing::FakePlatform pc;
    Door door{pc.os};

    GameFixture() {
        session::Session& s = door.ses;
        s.program_dir = PROGRAM_DIR;
        s.config.host_dir = HOST_DIR;
        s.config.bbs_name = "The Mossy Stump";
        s.config.sysop_first_name = "Old";
        s.config.sysop_last_name = "Oak";
        s.config_path = s.program_dir + formats::CONFIG_FILE;
        s.drop_path = s.config.host_dir + "INFO.1";
        s.player_path = s.config.host_dir + formats::PLAYER_FILE;
        s.daily_path = s.program_dir + formats::DAILY_FILE;
        s.drop.player_record_number = 0;
        s.drop.line3_text = "3";
        s.drop.line6_text = "0";
        s.drop.line12_text = formats::NOT_READ;    // INFO.1 has eleven lines
        put_players({make_player("Bram"), make_player("Wren", 5, 2), make_player("Tobin", 0, 1),
                     make_player("Mira", 5)});
        pc.files.put(std::string(HOST_DIR) + "MARBARD.DAT", "3\r\n");
        pc.files.put(s.drop_path, "0\r\n3\r\n3\r\nFAIRY NO\r\n60\r\n0\r\nBRAM\r\nBRAMBLE\r\n"
                                  "0\r\n0\r\n0\r\n");

        // The screen as start-up leaves it: text window rows 1-24 above the
        // status row, local echo through the ANSI interpreter.
        platform::TextScreen& screen = pc.os.screen;
        platform::screen_window(screen, 1, 1, 80, 25);
        platform::screen_clear(screen);
        platform::screen_window(screen, 1, 1, 80, 24);
        console::local_ansi_reset(door.con);
        console::DoorState& ds = door.con.door;
        ds.ansi_local = true;
        ds.node_number = 1;
        ds.program_title = "The Forest Glombery v2.00";
        ds.program_name = ds.program_title;
        ds.user_first_name = "BRAM";
        ds.user_last_name = "BRAMBLE";
        ds.local_mode = true;
        ds.graphics_mode = 3;
        ds.status_line_on = false;
        ds.minutes_at_start = 60;
        platform::DosTime t = pc.clock.time_of_day();
        ds.start_hour = t.hour;
        ds.start_minute = t.minute;
        ds.start_second = t.second;
    }

    // An ANSI caller on the line instead of a local session, through the
    // internal driver on port 1.
    void remote() {
        door.con.door.local_mode = false;
        std::array<comm::PortAddress, 4> table{};
        comm::port_load_defaults(table);
        comm::port_apply_addresses(door.port, table);
        comm::port_select_internal(door.port);
        comm::port_start(door.port, 1, 38400, 0);
    }

    void put_players(const std::vector<PlayerRecord>& players) {
        std::string data;
        for (const PlayerRecord& p : players) data += encode_player(p);
        pc.files.put(door.ses.player_path, data);
    }
    PlayerRecord stored_player(std::uint32_t n) {
        return decode_player(
            platform::read_record(pc.files, door.ses.player_path, PLAYER_RECORD_SIZE, n));
    }
    // The caller's records in memory, as begin_trip leaves them, without
    // touching the day files.
    void load_caller(std::uint16_t record = 0, std::int8_t searches_left = 75) {
        session::Session& s = door.ses;
        s.drop.player_record_number = record;
        s.player = stored_player(record);
        s.records_read = true;
        s.daily.daily_name = s.player.ident_name;
        s.daily.searches_left = searches_left;
        door.game.start_children = s.player.children;
    }

    // The day files of a day already begun: GB2TIME.DAT dated 2026-12-12 (the
    // fake clock's day), BERY2.DAT holding these callers' records in order.
    void put_day(const std::vector<DailyRecord>& callers) {
        std::string day;
        for (const DailyRecord& c : callers) day += encode_daily(c);
        pc.files.put(std::string(PROGRAM_DIR) + formats::TIME_FILE, encode_time({2026, 12, 12}));
        pc.files.put(door.ses.daily_path, day);
    }

    void keys(std::string_view text) { pc.keyboard.type(text); }
    std::string row(int y) const { return pc.row_trimmed(y); }
    std::uint8_t attr(int x, int y) const { return pc.os.screen.at(x, y).attr; }
    // Rows 1-24, trimmed, one line each: for "was it shown" checks.
    std::string screen_text() const {
        std::string out;
        for (int y = 1; y <= 24; ++y) out += row(y) + "\n";
        return out;
    }

    // What the caller received, with the ANSI sequences taken out.
    std::string transcript() const { return platform::testing::without_sequences(pc.line.sent); }

    // Runs part of the game; the program end it reached, if any.
    std::optional<platform::ProgramEnd> run(const std::function<void(Door&)>& body) {
        try {
            body(door);
        } catch (const platform::ProgramEnd& e) {
            return e;
        }
        return std::nullopt;
    }
};

// True when the needle stands in the haystack: a screen, a transcript.
inline bool shows(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

}  // namespace module::testing
