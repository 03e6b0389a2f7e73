// The relay loop of velmhost serve.
#include "host/serve.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>

#include "formats/module_config.h"
#include "host/characters.h"
#include "host/module_list.h"
#include "host/who.h"
#include "host/refused_login.h"
#include "host/serve_limits.h"
#include "host/serve_rlogin.h"
#include "host/serve_ssh.h"
#include "host/serve_web.h"
#include "host/stale_files.h"
#include "host/sysop_text.h"
#include "platform/dos_file.h"
#include "platform/linux_clock.h"
#include "platform/linux_descriptors.h"
#include "platform/linux_files.h"
#include "platform/linux_held_lock.h"
#include "platform/linux_io.h"
#include "platform/linux_signals.h"
#include "platform/linux_tcp.h"
#include "platform/runtime.h"

namespace host {
namespace {

constexpr std::int32_t REMOTE_SPEED = 38400;
constexpr int REMOTE_MINUTES = 60;
constexpr int ACCEPTS_PER_STEP = 16;
constexpr int WORK_POLL_MS = 5;
constexpr std::size_t DOOR_ERRORS_CHUNK = 4096;
constexpr std::size_t DOOR_LINE_MAX = 1024;
constexpr const char* HOST_MENU = "(P)lay again, (W)ho's online, or (G)oodbye? ";

// Runs f, which may end in a run-time error (a host file that cannot be
// read or written); 0, or the error's number. One caller's file trouble
// never ends the server.
template <class F>
std::uint16_t guarded(F&& f) {
    platform::Runtime rt;
    const platform::ProgramEnd end = platform::run_program(rt, std::forward<F>(f));
    return end.runtime_error ? end.code : 0;
}

std::string wall_time(platform::Clock& clock) { return log_time(clock); }

std::string bbs_name_of(platform::Files& files, const Installation& inst) {
    std::string text;
    if (files.read_all(inst.module_dir + formats::CONFIG_FILE, text) == platform::DOS_OK) {
        platform::TextReader r{text, 0};
        const std::string name = formats::read_module_config(r).bbs_name.substr(0, 60);
        if (!name.empty()) return visible(name);
    }
    return "velmhost";
}

bool record_in_play(const Server& s, const Call& self, std::uint16_t record) {
    for (const Call& c : s.calls) {
        if (&c == &self) continue;
        if (c.playing && !c.relay.door_ended() && c.record == record) return true;
        if (!c.playing && c.relay.caller_open() && login_holds(c.login, record)) return true;
    }
    // On a node of another host, such as velmhost door under a BBS.
    return character_held_elsewhere(s.inst, record);
}

// The caller's character is kept for this call until its door has ended;
// false, the caller told why, when that cannot be.
bool hold_character(Server& s, Call& c) {
    std::string error;
    const platform::HoldResult held = call_claim_character(c, s.inst, c.login.record, error);
    if (held == platform::HoldResult::HELD) return true;
    if (held == platform::HoldResult::BUSY) {
        // Said at once, and the name asked again.
        relay_say(c.relay, login_character_busy(c.login));
        if (c.login.step == Login::Step::HANG_UP) {
            c.relay.close_when_sent = true;
            c.relay.end = c.login.end;
        }
        return false;
    } else {
        s.log << wall_time(s.clock) << " node " << c.node << ": " << visible(c.login.name)
              << " cannot be held in play: " << error << std::endl;
        relay_say(c.relay, "\r\nThe BBS has trouble with its files; please call again later.\r\n");
    }
    c.relay.close_when_sent = true;
    c.relay.end = CallEnd::LOGIN;
    return false;
}

LoginWorld world_for(Server& s, Call& c) {
    return {s.files, s.clock, s.inst, s.bbs_name, c.node,
            [&s, &c](std::uint16_t record) { return record_in_play(s, c, record); }, true};
}

bool hashes(LoginWork::Kind kind) {
    return kind == LoginWork::Kind::CHECK || kind == LoginWork::Kind::CLAIM ||
           kind == LoginWork::Kind::CREATE;
}

// The calls' hashes and the ports' (an SSH password checked before the call).
int hashes_running(const Server& s) {
    int n = s.port_hashes;
    for (const Call& c : s.calls) n += c.work.valid() && hashes(c.login.work.kind) ? 1 : 0;
    return n;
}

// What the client has told of its terminal so far; the login's last
// question may still switch the character set.
void take_terminal(Call& c) {
    const TerminalInfo term = c.relay.transport->terminal();
    c.login.terminal_type = term.type;
    c.login.cols = term.cols;
    c.login.rows = term.rows;
    c.login.one_charset = term.one_charset;
    // Once the terminal's question is asked, its answer (or the caller's
    // choice last time) stands.
    if (c.login.step != Login::Step::TERMINAL) c.login.charset = charset_for_terminal(term.type);
}

// Who else is on, for a new caller's greeting.
std::string online_now(Server& s, int self) {
    std::string out;
    for (const OnlineNode& n : who_is_online(s.files, s.inst)) {
        if (n.node == self) continue;
        out += (out.empty() ? "" : ", ") + online_text(n);
    }
    return out;
}

std::string lines_busy(const Server& s) {
    return s.opt.nodes == 1 ? std::string("\r\nThe line is busy; please call again later.\r\n")
                            : "\r\nAll " + std::to_string(s.opt.nodes) +
                                  " lines are busy; please call again later.\r\n";
}

}  // namespace

Call* serve_take_call(Server& s, int fd, std::unique_ptr<Transport> transport,
                      std::string address, std::string first_bytes, const LoginAs* as) {
    HostCall claimed;
    if (!call_claim_free_node(claimed, s.inst, s.opt.nodes,
                              [&s](int n) { return s.busy[static_cast<std::size_t>(n)]; })) {
        // Told in the caller's own protocol, as far as the line takes it.
        std::string busy = first_bytes + transport->greeting();
        transport->output(lines_busy(s), busy);
        platform::io_write(fd, busy + transport->farewell());
        serve_close(s, fd);
        s.log << wall_time(s.clock) << " a call turned away: "
              << (s.opt.nodes == 1 ? std::string("the one node is")
                                   : "all " + std::to_string(s.opt.nodes) + " nodes are")
              << " busy, " << transport->name();
        if (!address.empty()) s.log << " from " << visible(address);
        s.log << std::endl;
        return nullptr;
    }
    s.busy[static_cast<std::size_t>(claimed.node)] = true;
    ++s.calls_taken;
    Call& c = s.calls.emplace_back();
    static_cast<HostCall&>(c) = claimed;
    s.on_node[static_cast<std::size_t>(c.node)] = &c;
    s.live.push_back(c.node);
    serve_touch(s, c);
    c.relay.watch = &s.watch;
    c.transport = transport->name();
    c.address = std::move(address);
    c.started_ms = s.clock.monotonic_ms();
    c.relay.caller_in = c.relay.caller_out = fd;
    c.relay.transport = std::move(transport);
    c.relay.keep_transcript = s.opt.keep_transcripts;
    c.relay.to_caller = std::move(first_bytes);
    c.relay.to_caller += c.relay.transport->greeting();
    take_terminal(c);
    LoginWorld w = world_for(s, c);
    w.online = online_now(s, c.node);
    std::string greeting;
    if (const std::uint16_t err = guarded([&] {
            greeting = as ? login_start_as(c.login, w, *as) : login_start(c.login, w);
        });
        err) {
        relay_say(c.relay, "\r\nThe BBS cannot read its files just now; please call again later.\r\n");
        c.relay.close_when_sent = true;
        c.relay.end = CallEnd::LOGIN;
        return &c;
    }
    relay_say(c.relay, greeting);
    if (c.login.step == Login::Step::HANG_UP) {
        c.relay.close_when_sent = true;
        c.relay.end = CallEnd::LOGIN;
    }
    return &c;
}

bool serve_may_hash(const Server& s) { return hashes_running(s) < s.opt.hashes_at_once; }

void serve_touch(Server& s, Call& c) { s.due[static_cast<std::size_t>(c.node)] = 0; }

void serve_close(Server& s, int fd) { platform::close_watched(&s.watch, fd); }

namespace {

void start_door(Server& s, Call& c) {
    c.relay.translator.charset = c.login.charset;
    // Two callers may both have passed the name's check before either
    // started; the lock decides.
    if (!hold_character(s, c)) return;
    c.character = c.login.name;
    const std::string trouble = call_prepare_node(
        s.files, s.inst, c, c.connect_speed > 0 ? c.connect_speed : REMOTE_SPEED, REMOTE_MINUTES);
    const std::string program =
        s.opt.door_program.empty() ? s.inst.module_dir + "glombery" : s.opt.door_program;
    platform::ChildLink door;
    if (trouble.empty()) door = call_start_linked(c, s.inst, s.opt.door_program, true);
    if (door.pid < 0) {
        c.door_started = false;
        call_settle(s.files, s.inst, c);
        s.log << wall_time(s.clock) << " node " << c.node << ": the door would not start ("
              << (trouble.empty() ? program : visible(trouble)) << ")" << std::endl;
        relay_say(c.relay, "\r\nThe door would not start; the sysop has been told.\r\n");
        c.relay.close_when_sent = true;
        c.relay.end = CallEnd::LOGIN;
        return;
    }
    c.playing = true;
    c.door_errors = door.err_fd;
    relay_attach_door(c.relay, door.pid, door.fd);
}

// What a door writes to its standard error (a failure, a lost carrier)
// goes into the sysop's log a line at a time, with the node it came from:
// doors on many nodes would otherwise mix their lines nameless.
// A line the door says twice in a row (a lost carrier is told by the
// signal and again by the end of its input) is logged once.
void log_door_line(Server& s, Call& c, std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line == c.door_said_last) return;
    c.door_said_last = line;
    if (const CallEnd told = door_told_end(line); told != CallEnd::NONE) c.door_told = told;
    s.log << wall_time(s.clock) << " node " << c.node << ": the door said: " << visible(line)
          << std::endl;
}

// Takes what is there; `ended`: the door has ended, so whatever is left is
// read to the end and the pipe closed.
void read_door_errors(Server& s, Call& c, bool ended) {
    while (c.door_errors >= 0) {
        const long n = platform::io_read(c.door_errors, c.door_said, DOOR_ERRORS_CHUNK);
        if (n == platform::IO_WOULD_BLOCK && !ended) return;
        if (n <= 0) {
            serve_close(s, c.door_errors);
            c.door_errors = -1;
        }
        std::size_t start = 0;
        for (std::size_t nl; (nl = c.door_said.find('\n', start)) != std::string::npos; start = nl + 1)
            log_door_line(s, c, std::string_view(c.door_said).substr(start, nl - start));
        c.door_said.erase(0, start);
        // A line that never ends is logged in pieces, never kept whole.
        if (c.door_errors < 0 || c.door_said.size() >= DOOR_LINE_MAX) {
            log_door_line(s, c, c.door_said);
            c.door_said.clear();
        }
    }
}

// The login's work (a password hash, the files that may wait on a lock)
// runs on a thread of its own, with files and a clock of its own, so the
// loop goes on for everybody meanwhile; false while it runs, or while a
// hash waits for its turn among the few that may run at once.
bool login_work_done(Server& s, Call& c, LoginWorkDone& result) {
    if (c.login.work.kind == LoginWork::Kind::NONE) return true;
    if (!c.work.valid()) {
        if (hashes(c.login.work.kind) && !serve_may_hash(s)) return false;
        c.work = std::async(std::launch::async, [work = c.login.work, &inst = s.inst] {
            platform::LinuxFiles files;
            platform::LinuxClock clock;
            return login_work_result(work, files, clock, inst);
        });
    }
    if (c.work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    result = c.work.get();
    return true;
}

// A call whose work runs may not go yet: a character being made is made
// whole (or not at all) whether or not its caller waits for it.
bool work_running(const Call& c) {
    return c.work.valid() && c.work.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// One line per wrong password, in the form of every refused login, the
// caller's address first (refused_login.h).
void log_wrong_password(Server& s, const Call& c, const std::string& name) {
    s.log << wall_time(s.clock) << " "
          << refused_login_line(c.transport, c.address,
                                "wrong password for " + name + " (try " +
                                    std::to_string(c.login.password_tries) + " of " +
                                    std::to_string(LOGIN_TRIES) + "), node " +
                                    std::to_string(c.node))
          << std::endl;
}

void after_login_input(Server& s, Call& c) {
    if (c.playing || !c.relay.caller_open()) return;
    if (c.login.step == Login::Step::DONE || c.login.step == Login::Step::HANG_UP) return;
    const bool working = c.login.work.kind != LoginWork::Kind::NONE;
    if (!working && c.relay.from_caller.empty()) return;
    LoginWorkDone result;
    if (!login_work_done(s, c, result)) return;
    take_terminal(c);
    const std::string typed = std::move(c.relay.from_caller);
    c.relay.from_caller.clear();
    LoginWorld w = world_for(s, c);
    std::string answer;
    if (working) answer = login_resume(c.login, w, result);
    answer += login_input(c.login, w, typed);
    if (!c.login.trouble.empty()) {
        s.log << wall_time(s.clock) << " node " << c.node << ": " << visible(c.login.trouble)
              << std::endl;
        c.login.trouble.clear();
    }
    if (!c.login.wrong_password.empty()) {
        log_wrong_password(s, c, c.login.wrong_password);
        c.login.wrong_password.clear();
    }
    relay_say(c.relay, answer);
    if (c.login.step == Login::Step::HANG_UP) {
        c.relay.close_when_sent = true;
        c.relay.end = c.login.end;
    } else if (c.login.step == Login::Step::DONE) {
        c.relay.from_caller = c.login.leftover;
        start_door(s, c);
    }
}

// After the door: the fairy goes back into the character's record, and a
// caller still on the line is said goodbye to.
void settle_after_call(Server& s, Call& c) {
    if (c.settled || !c.playing || !c.relay.door_ended()) return;
    if (const std::string trouble = call_settle(s.files, s.inst, c); !trouble.empty())
        s.log << wall_time(s.clock) << " node " << c.node << ": taking the fairy back: "
              << visible(trouble) << std::endl;
    const bool never_ran = c.relay.door_status == DOOR_NOT_RUN;
    if (never_ran)
        s.log << wall_time(s.clock) << " node " << c.node << ": the door would not start ("
              << (s.opt.door_program.empty() ? s.inst.module_dir + "glombery" : s.opt.door_program)
              << ")" << std::endl;
    if (!c.relay.caller_open()) return;
    if (!never_ran && c.relay.end == CallEnd::DOOR_ENDED && !s.stopping) {
        // Back through the game: the host's menu.
        relay_say(c.relay, "\r\nBack at the BBS.\r\n" + std::string(HOST_MENU));
        c.menu_since_ms = s.clock.monotonic_ms();
        return;
    }
    relay_say(c.relay, never_ran ? "\r\nThe door would not start; the sysop has been told.\r\n"
                                 : "\r\nBack at the BBS.  Goodbye!\r\n");
    c.relay.close_when_sent = true;
}

// The host's menu after the door: a key at a time, the rest ignored.
void menu_input(Server& s, Call& c) {
    if (c.menu_since_ms < 0 || !c.relay.caller_open() || c.relay.close_when_sent) return;
    const std::string keys = std::move(c.relay.from_caller);
    c.relay.from_caller.clear();
    for (const char k : keys) {
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
        if (key == 'W') {
            const std::string on = online_now(s, 0);
            relay_say(c.relay, "W\r\n" + (on.empty() ? std::string("Nobody is on.") : "On now: " + on + ".") +
                                   "\r\n" + HOST_MENU);
        } else if (key == 'G' || key == '\r') {
            relay_say(c.relay, "G\r\nGoodbye!\r\n");
            c.relay.close_when_sent = true;
            c.menu_since_ms = -1;
            return;
        } else if (key == 'P') {
            relay_say(c.relay, "P\r\n");
            c.menu_since_ms = -1;
            c.playing = false;
            c.settled = false;
            c.door_started = false;
            relay_forget_door(c.relay);
            start_door(s, c);
            return;
        }
    }
}

// A caller who sits at the host's menu does not keep the node.
void menu_time_limit(Server& s, Call& c, std::int64_t now) {
    if (c.menu_since_ms < 0 || c.relay.close_when_sent || !c.relay.caller_open()) return;
    if (now - c.menu_since_ms < s.opt.login_limit_ms) return;
    relay_say(c.relay, "\r\nGoodbye!\r\n");
    c.relay.close_when_sent = true;
    c.menu_since_ms = -1;
}

// Written when the call has ended, with the time it ended, so the log
// stays in time order.
void log_call(Server& s, Call& c) {
    if (c.character.empty()) c.character = c.login.name;
    // The door ended by itself: as it said, or the caller left through the game.
    const CallEnd end = c.relay.end == CallEnd::DOOR_ENDED && c.door_told != CallEnd::NONE
                            ? c.door_told
                            : c.relay.end;
    s.log << wall_time(s.clock) << " "
          << call_log_line(c, end, c.relay.door_status, s.clock.monotonic_ms()) << std::endl;
}

// When the call must be stepped next though nothing happens to it (-1:
// only when something does).
std::int64_t call_deadline(const Server& s, const Call& c, std::int64_t now) {
    std::int64_t at = relay_deadline(c.relay, s.opt.limits, now);
    const auto sooner = [&at](std::int64_t d) { if (at < 0 || d < at) at = d; };
    // A password hash on its way (or work its caller has left): look again shortly.
    if (c.login.work.kind != LoginWork::Kind::NONE || c.work.valid()) sooner(now + WORK_POLL_MS);
    if (!c.playing && c.relay.caller_open()) sooner(c.started_ms + s.opt.login_limit_ms);
    if (c.menu_since_ms >= 0) sooner(c.menu_since_ms + s.opt.login_limit_ms);
    return at;
}

std::int64_t next_deadline(Server& s, std::int64_t now) {
    // The listener, left alone while out of descriptors, is looked at again.
    std::int64_t at = !s.stopping && s.accepting_from_ms > now ? s.accepting_from_ms : -1;
    for (const int node : s.live)
        if (const std::int64_t d = s.due[static_cast<std::size_t>(node)]; d >= 0 && (at < 0 || d < at))
            at = d;
    if (const std::int64_t d = web_deadline(s); d >= 0 && (at < 0 || d < at)) at = d;
    for (const auto& port : s.ports)
        if (const std::int64_t d = port->deadline(s, now); d >= 0 && (at < 0 || d < at)) at = d;
    return at;
}

// Out of descriptors: the caller waiting is told the lines are busy (on
// the descriptor kept for it), and the listener is left alone a while, so
// the loop does not spin on a connection it cannot take.
void pause_accepting(Server& s, int sys_error) {
    s.accepting_from_ms = s.clock.monotonic_ms() + s.opt.accept_pause_ms;
    const bool told = platform::turn_away_with_reserve(s.listener, s.reserve_fd, lines_busy(s));
    s.log << wall_time(s.clock) << " out of descriptors (" << std::strerror(sys_error) << "): "
          << (told ? "a call turned away as busy; " : "") << "no calls taken for "
          << s.opt.accept_pause_ms << " ms" << std::endl;
}

void accept_calls(Server& s) {
    for (int i = 0; i < ACCEPTS_PER_STEP; ++i) {
        int sys_error = 0;
        const int fd = platform::tcp_accept_caller(s.listener, &sys_error);
        if (fd < 0) {
            if (platform::out_of_descriptors(sys_error)) pause_accepting(s, sys_error);
            return;
        }
        serve_take_call(s, fd, make_telnet_transport(true), platform::peer_address(fd), {});
    }
}

// The RLogin and SSH ports the options ask for.
bool open_ports(Server& s, std::string& error) {
    if (s.opt.rlogin_port >= 0) {
        std::unique_ptr<ServePort> port = open_rlogin_port(s, error);
        if (!port) return false;
        s.ports.push_back(std::move(port));
    }
    if (s.opt.ssh_port >= 0) {
        std::unique_ptr<ServePort> port = open_ssh_port(s, error);
        if (!port) return false;
        s.ports.push_back(std::move(port));
    }
    return true;
}

void kill_doors(Server& s) {
    for (Call& c : s.calls)
        if (c.relay.door_started() && !c.relay.door_ended())
            platform::stop_program(c.relay.door_pid, platform::Stop::KILL);
}

}  // namespace

bool serve_open(Server& s, std::string& error) {
    clear_stale_files(s.files, s.clock, s.inst, s.log);
    s.busy.assign(static_cast<std::size_t>(s.opt.nodes) + 1, false);
    s.on_node.assign(s.busy.size(), nullptr);
    s.due.assign(s.busy.size(), -1);
    s.woken.assign(s.busy.size(), 0);
    s.polling.assign(s.busy.size(), 0);
    if (!s.watch.ok()) {
        error = "the system gave no epoll instance";
        return false;
    }
    s.bbs_name = bbs_name_of(s.files, s.inst);
    if (s.opt.telnet) {
        s.listener = platform::tcp_listen(s.opt.listen_address, s.opt.port, error);
        if (s.listener < 0) {
            error = "port " + std::to_string(s.opt.port) + ": " + error;
            return false;
        }
    }
    if (s.opt.web_port >= 0 && !web_open(s, error)) {
        platform::close_fd(s.listener);
        s.listener = -1;
        return false;
    }
    if (!open_ports(s, error)) {
        web_stop(s);
        platform::close_fd(s.listener);
        s.listener = -1;
        return false;
    }
    if (s.reserve_fd < 0) s.reserve_fd = platform::reserve_descriptor();
    return true;
}

namespace {

// A call's descriptors are registered under its node; the listeners' and
// ports' under their place among the round's items, from here up.
constexpr std::uint64_t ITEM_TAG = std::uint64_t{1} << 32;

// What the listeners and the ports wait for this round: the telnet
// listener, the signals, then the web port's and each other port's; where
// the web port's and the other ports' items begin. A descriptor they no
// longer name is let go, unless a call has taken it over.
void want_items(Server& s, bool accepting, std::size_t& web_at, std::vector<std::size_t>& port_at) {
    std::vector<platform::PollItem>& items = s.poll_items;   // its room kept from step to step
    items.clear();
    items.push_back({accepting ? s.listener : -1, true});
    items.push_back({s.wake_fd, true});
    web_at = items.size();
    if (s.web_listener >= 0) web_want(s, items);
    port_at.clear();
    for (const auto& port : s.ports) {
        port_at.push_back(items.size());
        port->want(s, items);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        platform::PollItem& it = items[i];
        it.readable = it.writable = it.failed = false;
        s.watch.want(it.fd, it.want_read, it.want_write, ITEM_TAG + i);
    }
    // One named no more (closed, or handed to a call) is still registered
    // under its old place only when nobody wants it now.
    for (std::size_t i = 0; i < s.polled.size(); ++i)
        if (i >= items.size() || items[i].fd != s.polled[i]) s.watch.drop(s.polled[i], ITEM_TAG + i);
    s.polled.clear();
    for (const platform::PollItem& it : items) s.polled.push_back(it.fd);
}

// A call waiting on what no descriptor and no clock tells of (its login's
// work on a thread, its door's exit status) is looked at every round, as
// well as when its time comes.
bool waits_beside_loop(const Call& c) {
    const Relay& r = c.relay;
    return c.login.work.kind != LoginWork::Kind::NONE || c.work.valid() ||
           (r.door_started() && !r.door_ended() && (r.door_fd < 0 || r.hangup_ms >= 0));
}

// After the call's part of a round: what it waits for now, and when it
// must be looked at again.
void rewant_call(Server& s, Call& c, std::int64_t now) {
    platform::PollItem was[4];
    std::copy(c.items, c.items + 4, was);
    relay_want(c.relay, s.opt.limits, c.items);
    c.items[3] = {c.door_errors, true};
    const auto tag = static_cast<std::uint64_t>(c.node);
    for (const platform::PollItem& old : was) {
        bool kept = false;
        for (const platform::PollItem& it : c.items) kept = kept || (old.fd >= 0 && it.fd == old.fd);
        if (old.fd >= 0 && !kept) s.watch.drop(old.fd, tag);
    }
    // The caller's one socket is both of its first two items.
    const bool one = c.items[0].fd >= 0 && c.items[0].fd == c.items[1].fd;
    for (int i = 0; i < 4; ++i) {
        platform::PollItem& it = c.items[i];
        it.readable = it.writable = it.failed = false;
        if (it.fd < 0 || (one && i == 1)) continue;
        const bool write = it.want_write || (one && i == 0 && c.items[1].want_write);
        s.watch.want(it.fd, it.want_read, write, tag);
    }
    s.due[static_cast<std::size_t>(c.node)] = call_deadline(s, c, now);
    s.polling[static_cast<std::size_t>(c.node)] = waits_beside_loop(c);
}

// One call's part of the round.
void step_call(Server& s, Call& c, std::int64_t now) {
    const platform::PollItem* items = c.items;
    relay_move(c.relay, s.opt.limits, items, now);
    if (items[3].readable || items[3].failed) read_door_errors(s, c, false);
    after_login_input(s, c);
    menu_input(s, c);
    menu_time_limit(s, c, now);
    if (!c.playing && c.relay.caller_open() && !c.relay.close_when_sent &&
        now - c.started_ms >= s.opt.login_limit_ms) {
        // Told why, as far as the line takes it at once: a caller who
        // reads nothing does not keep the node.
        relay_say(c.relay, "\r\nYou took too long to log in.  Goodbye.\r\n");
        platform::io_write(c.relay.caller_out, c.relay.to_caller.view());
        relay_hang_up(c.relay, CallEnd::LOGIN, now);
    }
    settle_after_call(s, c);
}

// A call with nothing more to do is logged and its node let go; true when
// it has ended.
bool end_if_finished(Server& s, Call& c) {
    if (!c.relay.finished() || work_running(c)) return false;
    read_door_errors(s, c, true);
    // Work done after its caller left still tells what failed.
    if (c.work.valid())
        if (const LoginWorkDone done = c.work.get(); !done.trouble.empty())
            s.log << wall_time(s.clock) << " node " << c.node << ": " << visible(done.trouble)
                  << std::endl;
    log_call(s, c);
    call_release(c);
    for (const platform::PollItem& it : c.items) s.watch.drop(it.fd, static_cast<std::uint64_t>(c.node));
    const auto node = static_cast<std::size_t>(c.node);
    s.busy[node] = false;
    s.on_node[node] = nullptr;
    s.due[node] = -1;
    s.woken[node] = 0;
    s.polling[node] = 0;
    s.live.erase(std::find(s.live.begin(), s.live.end(), c.node));
    s.calls.remove_if([&c](const Call& other) { return &other == &c; });
    return true;
}

// What the wait found goes to the items of the calls and of the rest.
void take_ready(Server& s) {
    for (const platform::Ready& r : s.ready) {
        if (r.tag >= ITEM_TAG) {
            const std::size_t i = static_cast<std::size_t>(r.tag - ITEM_TAG);
            if (i < s.poll_items.size() && s.poll_items[i].fd == r.fd) platform::take_ready(s.poll_items[i], r);
            continue;
        }
        if (r.tag >= s.on_node.size() || !s.on_node[r.tag]) continue;
        Call& c = *s.on_node[r.tag];
        for (platform::PollItem& it : c.items)
            if (it.fd == r.fd) platform::take_ready(it, r);
        s.woken[r.tag] = 1;
    }
}

// The calls something happened to, or whose time has come, in the order
// they came.
void step_calls(Server& s, std::int64_t now) {
    for (std::size_t i = 0; i < s.live.size();) {
        const auto node = static_cast<std::size_t>(s.live[i]);
        Call* c = s.on_node[node];
        if (!s.woken[node] && !s.polling[node] && (s.due[node] < 0 || s.due[node] > now)) {
            ++i;
            continue;
        }
        s.woken[node] = 0;
        step_call(s, *c, now);
        if (end_if_finished(s, *c)) continue;       // its node is out of the list
        rewant_call(s, *c, now);
        ++i;
    }
}

}  // namespace

void serve_step(Server& s, int max_wait_ms) {
    const bool accepting = !s.stopping && s.clock.monotonic_ms() >= s.accepting_from_ms;
    std::size_t web_at = 0;
    std::vector<std::size_t>& port_at = s.port_items;
    want_items(s, accepting, web_at, port_at);
    std::vector<platform::PollItem>& items = s.poll_items;
    std::int64_t now = s.clock.monotonic_ms();
    int timeout = max_wait_ms;
    if (const std::int64_t d = next_deadline(s, now); d >= 0) {
        const std::int64_t wait = d > now ? d - now : 0;
        if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
    }
    s.watch.wait(s.ready, timeout);
    now = s.clock.monotonic_ms();
    take_ready(s);

    if (items[1].readable) {
        const platform::SignalEvents ev = platform::signals_take(true);
        if (ev.end || ev.hangup) {
            // A second stop does not wait for the doors.
            if (s.stopping) kill_doors(s);
            serve_stop(s);
        }
    }
    step_calls(s, now);
    if (s.web_listener >= 0) web_step(s, &items[web_at], now);
    for (std::size_t p = 0; p < s.ports.size(); ++p) s.ports[p]->step(s, &items[port_at[p]], now);
    if (!s.stopping && accepting && items[0].readable) accept_calls(s);
}

void serve_stop(Server& s) {
    if (s.stopping) return;
    s.stopping = true;
    serve_close(s, s.listener);
    s.listener = -1;
    platform::close_fd(s.reserve_fd);
    s.reserve_fd = -1;
    web_stop(s);
    for (const auto& port : s.ports) port->stop(s);
    const std::int64_t now = s.clock.monotonic_ms();
    for (Call& c : s.calls) {
        serve_touch(s, c);
        if (c.relay.caller_open()) {
            relay_say(c.relay, "\r\nThe BBS is closing now.  Goodbye.\r\n");
            const long n = platform::io_write(c.relay.caller_out, c.relay.to_caller.view());
            if (n > 0) c.relay.to_caller.consume(static_cast<std::size_t>(n));
        }
        relay_hang_up(c.relay, CallEnd::HOST_STOPPED, now);
    }
}

int serve(const Installation& inst, const ServeOptions& opt, std::ostream& log) {
    platform::signals_install();
    platform::LinuxFiles files;
    platform::LinuxClock clock;
    Server s{.inst = inst, .opt = opt, .files = files, .clock = clock, .log = log};
    const std::string fitted = fit_descriptors(s.opt.nodes);
    s.wake_fd = platform::signals_wake_fd();
    std::string error;
    const bool v6 = opt.listen_address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + opt.listen_address + "]" : opt.listen_address;
    if (!serve_open(s, error)) {
        log << "velmhost: cannot serve on " << host << ", " << error << std::endl;
        return 1;
    }
    log << wall_time(clock) << " serving " << inst.root << " on";
    if (opt.telnet)
        log << " " << host << ":" << opt.port << " (telnet " << opt.listen_address << " "
            << opt.port << ")";
    if (opt.web_port >= 0)
        log << (opt.telnet ? " and" : "") << " http://" << host << ":" << opt.web_port << "/";
    for (std::size_t p = 0; p < s.ports.size(); ++p)
        log << (opt.telnet || opt.web_port >= 0 || p > 0 ? " and " : " ") << s.ports[p]->where();
    log << "; nodes 1 to " << s.opt.nodes << ".  Ctrl-C stops." << std::endl;
    log << wall_time(clock) << " the module: " << inst.module_dir << "glombery (listed in "
        << inst.host_dir << MODULE_LIST_FILE << ")" << std::endl;
    if (!fitted.empty()) log << wall_time(clock) << " " << fitted << "." << std::endl;
    while (!s.stopping || !s.calls.empty()) serve_step(s, -1);
    log << wall_time(clock) << " stopped after " << s.calls_taken
        << (s.calls_taken == 1 ? " call." : " calls.") << std::endl;
    return 0;
}

}  // namespace host
