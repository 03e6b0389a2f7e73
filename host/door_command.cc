// velmhost door: a DOOR32.SYS caller through to GLOMBERY and back.
#include "host/door_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "formats/file_names.h"
#include "host/bbs_character.h"
#include "host/call.h"
#include "host/call_here.h"
#include "host/characters.h"
#include "host/door32.h"
#include "host/module_list.h"
#include "host/passwords.h"
#include "host/play.h"
#include "host/relay.h"
#include "host/sysop_text.h"
#include "platform/dos_file.h"
#include "platform/linux_clock.h"
#include "platform/linux_files.h"
#include "platform/linux_held_lock.h"
#include "platform/linux_io.h"
#include "platform/linux_process.h"
#include "platform/linux_sysop.h"
#include "platform/linux_signals.h"
#include "platform/linux_tcp.h"
#include "platform/linux_terminal.h"
#include "platform/runtime.h"

namespace host {
namespace {

constexpr std::int32_t DEFAULT_SPEED = 38400;
// BBSes write a few hundred bytes; a larger file is none.
constexpr std::uint64_t DOOR32_MAX_BYTES = 1u << 20;

// Adds a dated line to velmhost.log; "" or why it could not.
std::string append_log(const Installation& inst, platform::Clock& clock, const std::string& line) {
    const std::string path = inst.root + "velmhost.log";
    std::ofstream out(path, std::ios::app);
    if (out) out << log_time(clock) << " " << line << "\n" << std::flush;
    if (out) return {};
    return path + " cannot be written (" + std::strerror(errno) + ")";
}

// Where the caller is: the BBS's socket, or standard input and output.
struct CallerLine {
    int in = 0, out = 1;
    bool socket = false;                // the telnet socket of line 2
    std::string note;                   // for the log: why standard input and output
};

// The drop file's text, read at most DOOR32_MAX_BYTES far; why not.
std::string read_drop_file(platform::Files& files, const std::string& path, std::string& text) {
    const auto cannot = [&](const std::string& why) {
        return path + ": cannot read the drop file (" + why + ")";
    };
    if (const std::string kind = platform::not_a_regular_file(path); !kind.empty())
        return cannot("it is " + kind + ", not a regular file");
    std::uint64_t size = 0;
    std::uint16_t e = files.size(path, size);
    if (e == platform::DOS_OK && size > DOOR32_MAX_BYTES)
        return path + ": the drop file is " + std::to_string(size) +
               " bytes long; a DOOR32.SYS has eleven short lines (at most " +
               std::to_string(DOOR32_MAX_BYTES) + " bytes are read)";
    if (e == platform::DOS_OK) e = files.read_at(path, 0, static_cast<std::size_t>(size), text);
    if (e == platform::DOS_OK) return {};
    if (e == platform::DOS_FILE_NOT_FOUND || e == platform::DOS_PATH_NOT_FOUND)
        return cannot("there is no such file");
    if (e == platform::DOS_ACCESS_DENIED) return cannot("access denied");
    const std::string reason = files.reason();
    return cannot(reason.empty() ? "file error " + std::to_string(e) : reason);
}

// The caller's line the drop file names; why it will not do. Comm type 2
// is the telnet socket of line 2; a BBS that runs its doors on a
// pseudo-terminal writes -1 there (or a descriptor it did not pass on),
// and its caller is on standard input and output. Type 1 is standard
// input and output; type 0, a local session, needs a terminal.
std::string pick_line(const Door32Info& d, const std::string& drop_path, CallerLine& line) {
    if (d.comm_type == 2) {
        const std::string problem =
            d.handle < 0 ? "no socket (handle -1)" : platform::stream_socket_problem(d.handle);
        if (problem.empty()) {
            line = {d.handle, d.handle, true, {}};
            return {};
        }
        const std::string what = d.handle < 0 ? problem
                                              : "descriptor " + std::to_string(d.handle) + " " + problem;
        const std::string in = platform::line_kind(0);
        if (in.empty() || platform::line_kind(1).empty())
            return drop_path + ":2: " + what +
                   ", and standard input and output are no terminal, pipe or socket either";
        line.note = "comm type 2 with " + what + ": the caller is on standard input and output (" +
                    in + ")";
        return {};
    }
    if (d.comm_type == 0 && !(platform::is_terminal(0) && platform::is_terminal(1)))
        return drop_path + ":1: comm type 0 is a local session on this terminal, but standard "
                           "input and output are not a terminal";
    return {};
}

// The drop file read, parsed and checked: the caller's line it names, the
// alias; why it will not do.
std::string read_door32(platform::Files& files, const std::string& drop_path, Door32Info& d,
                        CallerLine& line) {
    std::string text;
    if (std::string problem = read_drop_file(files, drop_path, text); !problem.empty())
        return problem;
    std::string why;
    if (!parse_door32(text, drop_path, d, why)) return why;
    if (std::string problem = pick_line(d, drop_path, line); !problem.empty()) return problem;
    if (std::string bad = name_problem(d.alias); !bad.empty())
        return drop_path + ":7: the alias \"" + d.alias + "\" cannot name a character: " + bad;
    return {};
}

// A refusal stays on the caller's screen until a key or HOLD_MS, so that
// the BBS does not draw its menu over it at once.
constexpr int HOLD_MS = 5000;
void tell_caller(const CallerLine& line, const std::string& text) {
    if (!line.socket && platform::line_kind(line.out).empty()) return;
    platform::write_all_fd(line.out, "\r\n" + text + "\r\n");
    if (!line.socket && platform::line_kind(line.in).empty()) return;
    platform::RawMode raw;
    platform::raw_mode_enter(raw, line.in, false);
    platform::wait_for_input(line.in, HOLD_MS);
    platform::raw_mode_leave(raw);
}

// The node, then the BBS user's character, held for this call; why not
// (the caller told too, where the call cannot go on).
std::string claim_node_and_character(HostCall& call, platform::Files& files,
                                     platform::Clock& clock, const Installation& inst,
                                     const Door32Info& d, const std::string& drop_path,
                                     std::string& to_caller, BbsCharacter& who) {
    // The node is this call's: a second door on it (another BBS node
    // numbered the same, velmhost serve or play) would share its files.
    std::string claim_error;
    const platform::HoldResult node_state = call_claim_node(call, inst, d.node, claim_error);
    if (node_state == platform::HoldResult::FAILED) return claim_error;
    if (node_state == platform::HoldResult::BUSY) {
        to_caller = "This node is in use just now; please tell the sysop.";
        return drop_path + ":11: another door runs on node " + std::to_string(d.node) + " just now";
    }
    who = bbs_character(files, clock, inst, d.alias, DOOR_BBS);
    if (!who.trouble.empty())
        return visible(who.trouble) + " (preparing node " + std::to_string(d.node) + ")";
    if (!who.refused.empty()) {
        to_caller = "That character is not yours to play here; please tell the sysop.";
        return drop_path + ":7: " + who.refused;
    }
    call.character = who.player.name;
    call.made = who.made;
    // The character is this node's until its door has ended: the same BBS
    // user on two nodes, or on velmhost serve, would have two doors write
    // the one record.
    const platform::HoldResult held = call_claim_character(call, inst, who.record, claim_error);
    if (held == platform::HoldResult::FAILED) return claim_error;
    if (held == platform::HoldResult::BUSY) {
        to_caller = visible(who.player.name) + " is playing on another node just now.";
        return drop_path + ":7: " + who.player.name + " is playing on another node just now";
    }
    return {};
}


// A character made for this call asks its caller once, on this first
// call, which it is (DOOR32.SYS does not say); the answer goes into its
// record before the door reads it. No answer within the idle limit leaves
// it male, as it was made.
void ask_sex(platform::Files& files, platform::Clock& clock, const Installation& inst,
             const CallerLine& line, const BbsCharacter& who, std::int64_t idle_ms) {
    platform::RawMode raw;
    platform::raw_mode_enter(raw, line.in, false);
    platform::write_all_fd(line.out, "\r\nWelcome, " + who.player.name +
                                         ", to your first game here.\r\n(M)ale or (F)emale? ");
    char answer = 0;
    const std::int64_t until = clock.monotonic_ms() + (idle_ms > 0 ? idle_ms : 3600000);
    while (answer == 0 && clock.monotonic_ms() < until) {
        if (!platform::wait_for_input(line.in, static_cast<int>(until - clock.monotonic_ms()))) break;
        std::string keys;
        if (platform::io_read(line.in, keys, 64) <= 0) break;
        for (char k : keys)
            if (answer == 0 && (k == 'm' || k == 'M' || k == 'f' || k == 'F')) answer = k;
    }
    raw_mode_leave(raw);
    if (answer == 0) return;
    platform::write_all_fd(line.out, std::string(1, answer) + "\r\n");
    if (answer == 'f' || answer == 'F') set_character_sex(files, clock, inst, who.record, 5);
}

using Refusal = std::function<int(const std::string&, std::string)>;

// The node's files, then the door on the caller's line, then the call
// settled and logged.
int play_door(platform::Files& files, platform::Clock& clock, const Installation& inst,
              const Door32Info& d, const CallerLine& line, HostCall& call,
              std::optional<Charset> forced, std::int64_t idle_ms, const Refusal& refuse,
              std::ostream& err) {
    const std::int32_t speed = d.comm_type == 0 ? 0 : d.speed > 0 ? d.speed : DEFAULT_SPEED;
    const std::uint8_t graphics = d.emulation == 0 ? 1 : 3;     // plain: no ANSI
    if (const std::string trouble =
            call_prepare_node(files, inst, call, speed, d.minutes_left, graphics);
        !trouble.empty())
        return refuse(visible(trouble) + " (preparing node " + std::to_string(d.node) + ")", {});
    const Charset charset = forced ? *forced : charset_for_emulation(d.emulation);
    int status = 0;
    CallEnd end = CallEnd::DOOR_ENDED;
    // A local session is the sysop's own; any other caller's keys pass the
    // relay, which keeps the host's idle limit.
    if (d.comm_type == 0) {
        end = call_direct_here(call, inst, "", 0, 1, status);
    } else {
        Relay r;
        r.owns_caller = false;
        r.transport = line.socket ? make_telnet_transport(false) : make_plain_transport("stdio");
        r.caller_in = line.in;
        r.caller_out = line.out;
        r.translator.charset = charset;
        RelayLimits lim;
        lim.idle_ms = idle_ms;
        end = call_relay_here(call, inst, "", r, status, lim);
    }
    if (status < 0 || status == DOOR_NOT_RUN)
        return refuse("cannot start " + inst.module_dir + "glombery", {});
    const std::string node = "door: node " + std::to_string(d.node) + ": ";
    std::string unlogged;
    if (const std::string trouble = call_settle(files, inst, call); !trouble.empty())
        unlogged = append_log(inst, clock, node + "taking the fairy back: " + visible(trouble));
    const std::string logged =
        append_log(inst, clock, "door: " + call_log_line(call, end, status, clock.monotonic_ms()));
    if (unlogged.empty()) unlogged = logged;
    if (!unlogged.empty()) err << "velmhost door: " << visible(unlogged) << "\n";
    return 0;
}

}  // namespace

int run_door(const Installation& given, const std::string& drop_path,
             std::optional<Charset> forced, std::ostream& err, std::int64_t idle_ms) {
    platform::LinuxFiles files;
    platform::LinuxClock clock;
    Installation inst = given;
    Door32Info d;
    CallerLine line;
    // Each refusal is said to the caller, on stderr (the BBS's door log)
    // and in velmhost.log; once the drop file has named the node, it names
    // it too, so the sysop can tell which node's call it was.
    const auto refuse = [&](const std::string& why, std::string to_caller = {}) {
        const std::string node = d.node > 0 ? "node " + std::to_string(d.node) + ": " : "";
        err << "velmhost door: " << node << visible(why) << "\n";
        const std::string unlogged = append_log(inst, clock, "door: " + node + visible(why));
        if (!unlogged.empty()) err << "velmhost door: " << visible(unlogged) << "\n";
        if (to_caller.empty()) to_caller = "The game cannot start just now; the sysop has been told.";
        if (!unlogged.empty()) to_caller += "\r\n(The BBS's door log cannot be written: please tell the sysop.)";
        tell_caller(line, to_caller);
        return 1;
    };
    if (std::string problem = read_door32(files, drop_path, d, line); !problem.empty())
        return refuse(problem);
    if (!files.exists(inst.host_dir + formats::PLAYER_FILE))
        return refuse("no installation in " + inst.root + " (no " + inst.host_dir +
                      formats::PLAYER_FILE + ")");
    if (std::string why = use_listed_module(files, inst); !why.empty()) return refuse(why);
    if (!line.note.empty()) append_log(inst, clock, "door: node " + std::to_string(d.node) + ": " + line.note);

    HostCall call;
    call.transport = line.socket ? "telnet" : d.comm_type == 0 ? "local" : "stdio";
    call.started_ms = clock.monotonic_ms();
    struct Release {
        HostCall& c;
        ~Release() { call_release(c); }
    } release{call};
    std::string to_caller;
    BbsCharacter who;
    if (std::string why = claim_node_and_character(call, files, clock, inst, d, drop_path,
                                                   to_caller, who);
        !why.empty())
        return refuse(why, to_caller);
    if (who.made) ask_sex(files, clock, inst, line, who, idle_ms);
    return play_door(files, clock, inst, d, line, call, forced, idle_ms, refuse, err);
}

}  // namespace host
