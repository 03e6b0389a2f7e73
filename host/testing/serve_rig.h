// velmhost serve in the test's own process: a demo installation in a
// scratch directory with this build's door, the server stepped by the test
// (with a test clock), and telnet clients that answer the negotiation as
// Linux telnet clients do.
//
//   host::testing::ServeRig rig;
//   host::testing::TelnetClient& c = rig.call("xterm-256color");
//   rig.run_until([&] { return c.shows("What is your name?"); });
#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "host/serve.h"
#include "host/testing/rlogin_client.h"
#include "host/testing/web_client.h"
#include "platform/linux_files.h"
#include "host/testing/read_waiting.h"
#include "platform/linux_io.h"
#include "platform/linux_tcp.h"
#include "platform/testing/ansi_text.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host::testing {

// A TCP port on the loopback that nothing listens on now.
inline int free_port() {
    std::string error;
    const int fd = platform::tcp_listen("127.0.0.1", 0, error);
    const int port = platform::tcp_port_of(fd);
    platform::close_fd(fd);
    return port;
}

struct TelnetClient {
    static constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251,
                                   SB = 250, SE = 240, BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24,
                                   NAWS = 31;
    int fd = -1;
    std::string terminal_type;
    int cols = 80, rows = 25;
    std::string data;                   // what arrived, telnet taken out
    std::string negotiation;            // the server's option talk, as it came
    bool closed = false;
    bool reading = true;                // false: a caller who reads nothing
    // The parser's state.
    int state = 0;                      // 0 data, 1 IAC, 2 option, 3 sub, 4 sub IAC
    unsigned char command = 0;
    std::string sub;

    ~TelnetClient() { platform::close_fd(fd); }

    void put(std::initializer_list<unsigned char> bytes) {
        std::string s(bytes.begin(), bytes.end());
        platform::io_write(fd, s);
    }
    void answer_option(unsigned char cmd, unsigned char opt) {
        const bool ours = opt == TTYPE || opt == NAWS || opt == SGA || opt == BINARY;
        if (cmd == DO) {
            put({IAC, static_cast<unsigned char>(ours ? WILL : WONT), opt});
            if (opt == NAWS)
                put({IAC, SB, NAWS, static_cast<unsigned char>(cols >> 8),
                     static_cast<unsigned char>(cols & 255), static_cast<unsigned char>(rows >> 8),
                     static_cast<unsigned char>(rows & 255), IAC, SE});
        } else if (cmd == WILL) {
            const bool take = opt == ECHO || opt == SGA || opt == BINARY;
            put({IAC, static_cast<unsigned char>(take ? DO : DONT), opt});
        }
    }
    void answer_sub() {
        if (sub.size() >= 2 && static_cast<unsigned char>(sub[0]) == TTYPE && sub[1] == 1) {
            std::string s = {static_cast<char>(IAC), static_cast<char>(SB),
                             static_cast<char>(TTYPE), 0};
            s += terminal_type;
            s += {static_cast<char>(IAC), static_cast<char>(SE)};
            platform::io_write(fd, s);
        }
    }
    // Reads whatever is there and answers the option talk.
    void pump() {
        if (fd < 0 || closed || !reading) return;
        std::string got;
        if (!read_waiting(fd, got)) closed = true;
        for (char ch : got) {
            const auto b = static_cast<unsigned char>(ch);
            switch (state) {
            case 0:
                if (b == IAC) state = 1; else data += ch;
                break;
            case 1:
                negotiation += static_cast<char>(IAC);
                negotiation += ch;
                if (b == IAC) { data += ch; negotiation.resize(negotiation.size() - 2); state = 0; }
                else if (b >= WILL && b <= DONT) { command = b; state = 2; }
                else if (b == SB) { sub.clear(); state = 3; }
                else state = 0;
                break;
            case 2:
                negotiation += ch;
                answer_option(command, b);
                state = 0;
                break;
            case 3:
                if (b == IAC) state = 4; else sub += ch;
                break;
            case 4:
                if (b == SE) { answer_sub(); state = 0; } else { sub += ch; state = 3; }
                break;
            }
        }
    }
    // Keys as a telnet client sends them: Enter as CR NUL, 255 doubled.
    void type(const std::string& keys) {
        std::string out;
        for (char ch : keys) {
            out += ch;
            if (ch == '\r') out += '\0';
            if (static_cast<unsigned char>(ch) == IAC) out += ch;
        }
        platform::io_write(fd, out);
    }
    bool shows(const std::string& text) const {
        return platform::testing::without_sequences(data).find(text) != std::string::npos;
    }
    void hang_up() {
        platform::close_fd(fd);
        fd = -1;
        closed = true;
    }
};

struct ServeRig {
    platform::testing::TempDir scratch{"glombery-serve"};
    Installation inst = installation(scratch.path().string());
    platform::LinuxFiles files;
    platform::testing::FakeClock clock;
    std::ostringstream log;
    Server server;
    std::list<TelnetClient> clients;
    int port = -1;

    std::list<WebClient> web_clients;
    int web_port = -1;
    std::list<RloginClient> rlogin_clients;

    // `web`: the web terminal too, on a port of its own, with the page
    // opt.web_dir names, or one of stand-in files.
    explicit ServeRig(ServeOptions opt = {}, bool web = false)
        : server{.inst = inst, .opt = opt, .files = files, .clock = clock, .log = log} {
        std::filesystem::create_directories(inst.host_dir);
        std::filesystem::create_directories(inst.module_dir);
        write_demo(files, inst);
        std::filesystem::copy_file(platform::testing::built_program("glombery"),
                                   inst.module_dir + "glombery");
        server.opt.port = 0;            // any free port
        server.opt.keep_transcripts = true;
        if (web && server.opt.web_dir.empty()) {
            server.opt.web_port = 0;
            server.opt.web_dir = scratch.path().string() + "/web/";
            std::filesystem::create_directories(server.opt.web_dir);
            for (const char* name : {"index.html", "page.js", "page.css", "xterm.js", "xterm.css",
                                     "addon-webgl.js"})
                files.write_all(server.opt.web_dir + name, std::string("/* ") + name + " */");
        } else if (web) {
            server.opt.web_port = 0;
        }
        std::string error;
        if (serve_open(server, error)) {
            port = platform::tcp_port_of(server.listener);
            if (web) web_port = platform::tcp_port_of(server.web_listener);
        }
    }
    ~ServeRig() {
        serve_stop(server);
        for (int i = 0; i < 2000 && !server.calls.empty(); ++i) {
            clock.advance(100);         // the stop signals' delays, in test time
            serve_step(server, 5);
        }
    }

    TelnetClient& call(const std::string& terminal_type, int cols = 80, int rows = 25) {
        TelnetClient& c = clients.emplace_back();
        c.terminal_type = terminal_type;
        c.cols = cols;
        c.rows = rows;
        c.fd = platform::tcp_connect_local(port);
        platform::set_nonblocking(c.fd, true);
        return c;
    }
    WebClient& web_call(const std::string& resume = {}) {
        WebClient& c = web_clients.emplace_back();
        c.open(web_port, resume);
        return c;
    }
    // The port a ServePort (RLogin, SSH) listens on: its n-th.
    int port_of(std::size_t n) const {
        return n < server.ports.size() ? server.ports[n]->port() : -1;
    }
    // An RLogin caller from `source`, on the server's first port beside telnet's.
    RloginClient& rlogin_call(const char* source = "127.0.0.1") {
        RloginClient& c = rlogin_clients.emplace_back();
        c.connect_from(source, port_of(0));
        return c;
    }
    // One round of the server and of every client.
    void step(int wait_ms = 5) {
        serve_step(server, wait_ms);
        for (TelnetClient& c : clients) c.pump();
        for (WebClient& c : web_clients) c.pump();
        for (RloginClient& c : rlogin_clients) c.pump();
    }
    // Steps until `done` (true) or about `limit_ms` of real time (false).
    bool run_until(const std::function<bool()>& done, int limit_ms = 20000) {
        for (int waited = 0; waited < limit_ms; waited += 5) {
            step();
            if (done()) return true;
        }
        return false;
    }
    // Steps until nothing has moved for quiet_ms (the screens have settled).
    void settle(int quiet_ms = 300) {
        std::size_t seen = 0;
        int still = 0;
        for (int i = 0; i < 4000 && still < quiet_ms; i += 1) {
            step(5);
            std::size_t now = 0;
            for (const TelnetClient& c : clients) now += c.data.size();
            for (const WebClient& c : web_clients) now += c.data.size();
            for (const RloginClient& c : rlogin_clients) now += c.data.size();
            for (const Call& c : server.calls) now += c.relay.transcript.size();
            still = now == seen ? still + 5 : 0;
            seen = now;
        }
    }
    Call* call_on(int node) {
        for (Call& c : server.calls)
            if (c.node == node) return &c;
        return nullptr;
    }
    // Logs in as `name` with `password`, claiming or making the character.
    bool log_in(TelnetClient& c, const std::string& name, const std::string& password,
                bool play = true) {
        if (!run_until([&] { return c.shows("What is your name?"); })) return false;
        const std::size_t mark = c.data.size();
        c.type(name + "\r");
        if (!run_until([&] {
                const std::string s = c.data.substr(mark);
                return s.find("Password") != std::string::npos ||
                       s.find("(Y/N)") != std::string::npos;
            }))
            return false;
        if (c.data.find("(Y/N)", mark) != std::string::npos) {
            c.type("y");
            if (!run_until([&] { return c.data.find("Password", mark) != std::string::npos; }))
                return false;
        }
        const bool choose = c.data.find("no password yet", mark) != std::string::npos ||
                            c.data.find("(Y/N)", mark) != std::string::npos;
        c.type(password + "\r");
        if (choose) c.type(password + "\r");
        if (c.data.find("(Y/N)", mark) != std::string::npos) {
            if (!run_until([&] { return c.data.find("(M)ale", mark) != std::string::npos; }))
                return false;
            c.type("m");
        }
        if (!run_until([&] { return c.data.find("Press Enter to play", mark) != std::string::npos; }))
            return false;
        if (play) c.type("\r");
        return true;
    }
};

}  // namespace host::testing
