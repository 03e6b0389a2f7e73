// A door over fakes for the session's tests, with the host's files at hand:
//
//   session::testing::SessionRig r;
//   r.put_config();                 // GLOMBERY.CFG pointing at HOST/
//   r.put_drop(r.drop_lines());     // HOST/INFO.1, a local caller
//   r.put_node("STATUS OFF\r\n");   // HOST/NODE1.DAT
//   platform::ProgramEnd end = r.run([&] { ... });
//
// run() installs the exit hook and runs the body as the program does, so a
// test sees how the program ended and what the hook logged.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "comm/port.h"
#include "platform/testing/fake_platform.h"
#include "platform/testing/text_files.h"
#include "session/exit_hook.h"
#include "session/session.h"

namespace session::testing {

constexpr char PROGRAM_DIR[] = "PROG/";
constexpr char HOST_DIR[] = "HOST/";
constexpr char CONFIG_PATH[] = "PROG/GLOMBERY.CFG";

struct SessionRig {
    platform::testing::FakePlatform pc;
    platform::Services& os = pc.os;
    comm::Port port{os};
    console::Console con{os, port};
    Session ses;

    SessionRig() {
        ses.program_dir = PROGRAM_DIR;
        ses.command_arg = "1";
        con.door.program_name = "The Forest Glombery v2.00";
    }

    static std::string crlf(const std::vector<std::string>& lines) {
        return platform::testing::crlf(lines);
    }
    // The eleven lines of a local caller's drop file.
    static std::vector<std::string> drop_lines() {
        return {"7", "3", "LINE3", "FAIRY NO", "30", "LINE6", "John", "Smith", "1", "0", "0"};
    }
    void put_config(const std::string& host_dir = HOST_DIR) {
        pc.files.put(CONFIG_PATH, crlf({host_dir, "The BBS", "Sam", "Sysop", "`$Boss"}));
    }
    void put_drop(const std::vector<std::string>& lines, const std::string& name = "INFO.1") {
        pc.files.put(std::string(HOST_DIR) + name, crlf(lines));
    }
    void put_node(const std::string& text = "", const std::string& name = "NODE1.DAT") {
        pc.files.put(std::string(HOST_DIR) + name, text);
    }
    // All three files of a plain local session on node 1.
    void put_host() {
        put_config();
        put_drop(drop_lines());
        put_node();
    }

    // A remote caller on port 1 through the internal driver, as start-up
    // leaves the line for a remote session.
    void open_line() {
        std::array<comm::PortAddress, 4> table;
        comm::port_load_defaults(table);
        comm::port_apply_addresses(port, table);
        comm::port_select_internal(port);
        comm::port_start(port, 1, 2400, 0);
        con.door.local_mode = false;
    }

    platform::ProgramEnd run(const std::function<void()>& body) {
        install_session_exit_hook(con, ses);
        return platform::run_program(os.runtime, body);
    }
    // What the caller sent that the door has not taken yet.
    std::string caller_bytes_left() {
        std::string rest;
        for (std::uint8_t key = 0; console::remote_key(con, key);) rest.push_back(static_cast<char>(key));
        return rest;
    }
    std::string error_log() { return pc.files.contents("GB_ERROR.LOG"); }
    std::string sent() const { return pc.line.sent; }
    // Screen rows 1..n without trailing blanks, the empty ones included.
    std::string row(int y) const { return platform::testing::trimmed_row(os.screen, y); }
    std::vector<std::string> rows(int n) const {
        std::vector<std::string> out;
        for (int y = 1; y <= n; ++y) out.push_back(row(y));
        return out;
    }
};

}  // namespace session::testing
