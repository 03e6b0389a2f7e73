// velmhost door: a DOOR32.SYS caller through to GLOMBERY and back.
#include "host/door_command.h"

#include <fstream>

#include "formats/file_names.h"
#include "host/bbs_character.h"
#include "host/call.h"
#include "host/call_here.h"
#include "host/characters.h"
#include "host/door32.h"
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

void append_log(const Installation& inst, platform::Clock& clock, const std::string& line) {
    std::ofstream out(inst.root + "velmhost.log", std::ios::app);
    out << log_time(clock) << " " << line << "\n";
}

// The drop file's text, read at most DOOR32_MAX_BYTES far; why not.
std::string read_drop_file(platform::Files& files, const std::string& path, std::string& text) {
    const auto cannot = [&](const std::string& why) {
        return path + ": cannot read the drop file (" + why + ")";
    };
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

// Why the caller's line the drop file names will not do: comm type 2's
// handle must be a caller's connection (a connected stream socket), and a
// local session (type 0) needs a terminal.
std::string line_problem(const Door32Info& d, const std::string& drop_path) {
    if (d.comm_type == 2) {
        const std::string problem = platform::stream_socket_problem(d.handle);
        if (!problem.empty())
            return drop_path + ":2: descriptor " + std::to_string(d.handle) + " " + problem;
    }
    if (d.comm_type == 0 && !(platform::is_terminal(0) && platform::is_terminal(1)))
        return drop_path + ":1: comm type 0 is a local session on this terminal, but standard "
                           "input and output are not a terminal";
    return {};
}

// The drop file read, parsed and checked: the caller's line it names, the
// alias; why it will not do.
std::string read_door32(platform::Files& files, const std::string& drop_path, Door32Info& d) {
    std::string text;
    if (std::string problem = read_drop_file(files, drop_path, text); !problem.empty())
        return problem;
    std::string why;
    if (!parse_door32(text, drop_path, d, why)) return why;
    if (std::string problem = line_problem(d, drop_path); !problem.empty()) return problem;
    if (std::string bad = name_problem(d.alias); !bad.empty())
        return drop_path + ":7: the alias \"" + d.alias + "\" cannot name a character: " + bad;
    return {};
}

// The node, then the BBS user's character, held for this call; why not
// (the caller told too, where the call cannot go on).
std::string claim_node_and_character(HostCall& call, platform::Files& files,
                                     platform::Clock& clock, const Installation& inst,
                                     const Door32Info& d, const std::string& drop_path) {
    // The node is this call's: a second door on it (another BBS node
    // numbered the same, velmhost serve or play) would share its files.
    const int line = d.comm_type == 2 ? d.handle : 1;
    std::string claim_error;
    const platform::HoldResult node_state = call_claim_node(call, inst, d.node, claim_error);
    if (node_state == platform::HoldResult::FAILED) return claim_error;
    if (node_state == platform::HoldResult::BUSY) {
        platform::write_all_fd(line, "\r\nThis node is in use just now; please tell the sysop.\r\n");
        return drop_path + ":11: another door runs on node " + std::to_string(d.node) + " just now";
    }
    const BbsCharacter who = bbs_character(files, clock, inst, d.alias, DOOR_BBS);
    if (!who.trouble.empty())
        return visible(who.trouble) + " (preparing node " + std::to_string(d.node) + ")";
    if (!who.refused.empty()) {
        platform::write_all_fd(line,
                               "\r\nThat character is not yours to play here; please tell the sysop.\r\n");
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
        platform::write_all_fd(
            line, "\r\n" + visible(who.player.name) + " is playing on another node just now.\r\n");
        return drop_path + ":7: " + who.player.name + " is playing on another node just now";
    }
    return {};
}

}  // namespace

int run_door(const Installation& inst, const std::string& drop_path,
             std::optional<Charset> forced, std::ostream& err, std::int64_t idle_ms) {
    platform::LinuxFiles files;
    platform::LinuxClock clock;
    Door32Info d;
    // Once the drop file has named the node, each refusal names it too, so
    // the sysop can tell which node's call it was.
    const auto refuse = [&](const std::string& why) {
        const std::string node = d.node > 0 ? "node " + std::to_string(d.node) + ": " : "";
        err << "velmhost door: " << node << visible(why) << "\n";
        append_log(inst, clock, "door: " + node + visible(why));
        return 1;
    };
    if (std::string problem = read_door32(files, drop_path, d); !problem.empty())
        return refuse(problem);

    HostCall call;
    call.transport = d.comm_type == 2 ? "telnet" : d.comm_type == 1 ? "stdio" : "local";
    call.started_ms = clock.monotonic_ms();
    struct Release {
        HostCall& c;
        ~Release() { call_release(c); }
    } release{call};
    if (std::string why = claim_node_and_character(call, files, clock, inst, d, drop_path);
        !why.empty())
        return refuse(why);
    const std::int32_t speed = d.comm_type == 0 ? 0 : d.speed > 0 ? d.speed : DEFAULT_SPEED;
    const std::uint8_t graphics = d.emulation == 0 ? 1 : 3;     // plain: no ANSI
    if (const std::string trouble =
            call_prepare_node(files, inst, call, speed, d.minutes_left, graphics);
        !trouble.empty())
        return refuse(visible(trouble) + " (preparing node " + std::to_string(d.node) + ")");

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
        r.transport =
            d.comm_type == 2 ? make_telnet_transport(false) : make_plain_transport("stdio");
        r.caller_in = d.comm_type == 2 ? d.handle : 0;
        r.caller_out = d.comm_type == 2 ? d.handle : 1;
        r.translator.charset = charset;
        RelayLimits lim;
        lim.idle_ms = idle_ms;
        end = call_relay_here(call, inst, "", r, status, lim);
    }
    if (status < 0 || status == DOOR_NOT_RUN)
        return refuse("cannot start " + inst.module_dir + "glombery");
    const std::string trouble = call_settle(files, inst, call);
    if (!trouble.empty()) append_log(inst, clock, "door: node " + std::to_string(d.node) +
                                                      ": taking the fairy back: " + visible(trouble));
    append_log(inst, clock, "door: " + call_log_line(call, end, status, clock.monotonic_ms()));
    return 0;
}

}  // namespace host
