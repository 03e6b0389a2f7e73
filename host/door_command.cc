// velmhost door: a DOOR32.SYS caller through to GLOMBERY and back.
#include "host/door_command.h"

#include <fstream>

#include "formats/file_names.h"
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
#include "platform/linux_signals.h"
#include "platform/linux_tcp.h"
#include "platform/linux_terminal.h"
#include "platform/runtime.h"

namespace host {
namespace {

constexpr std::int32_t DEFAULT_SPEED = 38400;
constexpr std::int64_t DIRECT_EXIT_POLL_MS = 200;   // looking for the door's end

struct Who {
    std::string first, last;
};

// The BBS user's real name as the drop file's first and last name.
Who split_name(const Door32Info& d) {
    std::string full = d.real_name.empty() ? d.alias : d.real_name;
    Who w{full, ""};
    if (const std::size_t sp = full.find(' '); sp != std::string::npos) {
        w.first = full.substr(0, sp);
        w.last = full.substr(full.find_first_not_of(' ', sp) == std::string::npos
                                 ? full.size() : full.find_first_not_of(' ', sp));
    }
    return w;
}

void write_node_files(platform::Files& files, const Installation& inst, const Door32Info& d,
                      std::uint16_t record, const formats::PlayerRecord& p) {
    const Who who = split_name(d);
    const std::int32_t speed = d.comm_type == 0 ? 0 : d.speed > 0 ? d.speed : DEFAULT_SPEED;
    const std::uint8_t graphics = d.emulation == 0 ? 1 : 3;     // plain: no ANSI
    platform::rewrite_text(files, drop_file_path(inst, d.node),
                           drop_file_lines({p, who.first, who.last}, record, speed, d.minutes_left,
                                           graphics));
    if (!files.can_read(node_file_path(inst, d.node))) {
        if (int e = files.write_all(node_file_path(inst, d.node), node_file_text()))
            platform::run_error(static_cast<std::uint16_t>(e));
    }
}

void append_log(const Installation& inst, platform::Clock& clock, const std::string& line) {
    std::ofstream out(inst.root + "velmhost.log", std::ios::app);
    out << log_time(clock) << " " << line << "\n";
}

// The caller relayed to the door until both are done with.
CallEnd relay_call(const Installation& inst, const Door32Info& d, Charset charset, int& status) {
    platform::signals_install();
    platform::LinuxClock clock;
    RelayLimits lim;
    Relay r;
    r.owns_caller = false;
    r.transport = d.comm_type == 2 ? make_telnet_transport(false) : make_plain_transport("stdio");
    r.caller_in = d.comm_type == 2 ? d.handle : 0;
    r.caller_out = d.comm_type == 2 ? d.handle : 1;
    r.translator.charset = charset;
    const int was_in = platform::set_nonblocking(r.caller_in, true);
    const int was_out = platform::set_nonblocking(r.caller_out, true);
    platform::RawMode raw;
    if (d.comm_type == 1) platform::raw_mode_enter(raw, 0, true);

    const platform::ChildLink door = platform::spawn_linked(
        inst.module_dir + "glombery", {std::to_string(d.node)}, inst.module_dir);
    if (door.pid < 0) {
        status = -1;
    } else {
        relay_attach_door(r, door.pid, door.fd);
        while (!r.finished()) {
            std::vector<platform::PollItem> items(4);
            relay_want(r, lim, items.data());
            items[3] = {platform::signals_wake_fd(), true};
            const std::int64_t now = clock.monotonic_ms();
            const std::int64_t at = relay_deadline(r, lim, now);
            platform::poll_items(items, at < 0 ? -1 : static_cast<int>(at > now ? at - now : 0));
            const std::int64_t then = clock.monotonic_ms();
            if (items[3].readable) {
                const platform::SignalEvents ev = platform::signals_take(true);
                // The BBS hangs up with SIGHUP, or stops the door.
                if (ev.hangup) relay_hang_up(r, CallEnd::CALLER_HUNG_UP, then);
                else if (ev.end) relay_hang_up(r, CallEnd::HOST_STOPPED, then);
            }
            relay_move(r, lim, items.data(), then);
            // The door has ended: what it said last goes out, then the call is done.
            if (r.door_ended() && r.caller_open()) r.close_when_sent = true;
            if (r.close_when_sent && r.to_caller.empty()) relay_hang_up(r, r.end, then);
        }
        status = r.door_status;
    }
    platform::raw_mode_leave(raw);
    if (was_in == 0) platform::set_nonblocking(d.comm_type == 2 ? d.handle : 0, false);
    if (was_out == 0) platform::set_nonblocking(d.comm_type == 2 ? d.handle : 1, false);
    return r.end;
}

// The door has the line itself: velmhost waits for it to end. A hang-up
// or a stop that the BBS sends velmhost alone is passed on to the door as
// the relay passes a lost carrier on (SIGHUP, then SIGTERM and SIGKILL if
// it lingers), so the door never plays on for a caller the BBS has let go.
int wait_for_door(int pid, CallEnd& end) {
    platform::LinuxClock clock;
    const RelayLimits lim;
    Relay r;                    // no caller of its own: only the door's end
    r.owns_caller = false;
    r.door_pid = pid;
    while (!r.door_ended()) {
        std::vector<platform::PollItem> items{{platform::signals_wake_fd(), true}};
        const std::int64_t now = clock.monotonic_ms();
        // Until a stop is on its way, the door's end is looked for now and
        // then; after, as often as the relay looks.
        const std::int64_t at =
            r.hangup_ms < 0 ? now + DIRECT_EXIT_POLL_MS : relay_deadline(r, lim, now);
        platform::poll_items(items, static_cast<int>(at > now ? at - now : 0));
        const std::int64_t then = clock.monotonic_ms();
        if (items[0].readable) {
            const platform::SignalEvents ev = platform::signals_take(true);
            if (ev.hangup) relay_hang_up(r, CallEnd::CALLER_HUNG_UP, then);
            else if (ev.end) relay_hang_up(r, CallEnd::HOST_STOPPED, then);
        }
        relay_tick(r, lim, then);
    }
    // The door may end of the same hang-up before its signal is taken
    // above: it still says how the call ended.
    if (r.end == CallEnd::NONE) {
        const platform::SignalEvents ev = platform::signals_take(false);
        if (ev.hangup) r.end = CallEnd::CALLER_HUNG_UP;
        else if (ev.end) r.end = CallEnd::HOST_STOPPED;
    }
    if (r.end != CallEnd::NONE) end = r.end;
    return r.door_status;
}

// The BBS user's character: one of this BBS's, or one nobody owns yet
// (a demo character, or one an older build made), claimed for it now, or
// a new one made for it. Another's is refused: one with a password of
// velmhost serve's callers, or another BBS's.
struct DoorCharacter {
    std::uint16_t record = 0;
    formats::PlayerRecord player;
    bool made = false;
    std::string refused;                // why the character is not this BBS's
    std::string trouble;                // a file failed: the file and why
};

// The owner's say on the character at `record`; false when another claim
// came first and the owner must be read again.
bool settle_owner(platform::Files& files, platform::Clock& clock, const Installation& inst,
                  DoorCharacter& c) {
    const auto owners = read_owners(files, password_path(inst));
    const auto it = owners.find(c.record);
    if (it == owners.end()) {
        bool taken = false;
        store_owner(files, clock, password_path(inst), c.record, bbs_owner(DOOR_BBS), c.trouble,
                    &taken);
        return !taken;
    }
    if (!it->second.hash.empty())
        c.refused = c.player.name + " belongs to a caller of velmhost serve (it has a password)";
    else if (it->second.bbs != DOOR_BBS)
        c.refused = c.player.name + " belongs to the callers of BBS " + it->second.bbs;
    return true;
}

void find_door_character(platform::Files& files, platform::Clock& clock, const Installation& inst,
                         const std::string& alias, DoorCharacter& c) {
    std::optional<std::uint16_t> found = find_character(files, inst, alias);
    if (!found) {
        const MadeCharacter m =
            add_character(files, clock, inst, new_character(alias, 0), bbs_owner(DOOR_BBS));
        c.trouble = m.trouble;
        if (!c.trouble.empty()) return;
        c.made = m.record.has_value();
        // Taken meanwhile: made by another node, whose owner decides.
        found = m.record ? m.record : find_character(files, inst, alias);
        if (!found) platform::run_error(platform::DOS_ACCESS_DENIED);
    }
    c.record = *found;
    c.player = formats::decode_player(platform::read_record(
        files, inst.host_dir + formats::PLAYER_FILE, formats::PLAYER_RECORD_SIZE, c.record));
    if (c.made) return;
    for (int tries = 0; tries < 2 && c.trouble.empty(); ++tries)
        if (settle_owner(files, clock, inst, c)) return;
}

DoorCharacter door_character(platform::Files& files, platform::Clock& clock,
                             const Installation& inst, const std::string& alias) {
    DoorCharacter c;
    const std::optional<platform::ProgramEnd> failed =
        platform::run_guarded([&] { find_door_character(files, clock, inst, alias, c); });
    if (failed && c.trouble.empty())
        c.trouble = failed->detail.empty() ? inst.host_dir + ": file error " +
                                                 std::to_string(failed->code)
                                           : failed->detail;
    return c;
}

}  // namespace

int run_door(const Installation& inst, const std::string& drop_path,
             std::optional<Charset> forced, std::ostream& err) {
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
    std::string text;
    if (const std::uint16_t e = files.read_all(drop_path, text); e != platform::DOS_OK)
        return refuse(drop_path + ": cannot read the drop file (" +
                      (e == platform::DOS_FILE_NOT_FOUND || e == platform::DOS_PATH_NOT_FOUND
                           ? std::string("there is no such file")
                       : e == platform::DOS_ACCESS_DENIED ? std::string("access denied")
                                                          : "file error " + std::to_string(e)) +
                      ")");
    std::string why;
    if (!parse_door32(text, drop_path, d, why)) return refuse(why);
    if (d.comm_type == 2 && !platform::is_socket(d.handle))
        return refuse(drop_path + ":2: descriptor " + std::to_string(d.handle) +
                      " is not an open socket");
    if (std::string bad = name_problem(d.alias); !bad.empty())
        return refuse(drop_path + ":7: the alias \"" + d.alias + "\" cannot name a character: " + bad);

    // The node is this call's: a second door on it (another BBS node
    // numbered the same, velmhost serve or play) would share its files.
    int node_held = -1;
    std::string node_error_text;
    const platform::HoldResult node_state = platform::hold_lock(
        in_play_lock_path(inst), node_lock_slot(d.node), node_held, node_error_text);
    if (node_state == platform::HoldResult::FAILED) return refuse(node_error_text);
    if (node_state == platform::HoldResult::BUSY) {
        platform::write_all_fd(d.comm_type == 2 ? d.handle : 1,
                               "\r\nThis node is in use just now; please tell the sysop.\r\n");
        return refuse(drop_path + ":11: another door runs on node " + std::to_string(d.node) +
                      " just now");
    }
    const platform::HeldLock release_node{node_held};

    const DoorCharacter who = door_character(files, clock, inst, d.alias);
    if (!who.trouble.empty())
        return refuse(visible(who.trouble) + " (preparing node " + std::to_string(d.node) + ")");
    if (!who.refused.empty()) {
        platform::write_all_fd(d.comm_type == 2 ? d.handle : 1,
                               "\r\nThat character is not yours to play here; please tell the sysop.\r\n");
        return refuse(drop_path + ":7: " + who.refused);
    }
    const std::uint16_t record = who.record;
    const formats::PlayerRecord& player = who.player;
    const bool made = who.made;

    // The character is this node's until its door has ended: the same BBS
    // user on two nodes, or on velmhost serve, would have two doors write
    // the one record.
    int in_play = -1;
    std::string lock_error;
    const platform::HoldResult held =
        platform::hold_lock(in_play_lock_path(inst), record, in_play, lock_error);
    if (held == platform::HoldResult::FAILED) return refuse(lock_error);
    if (held == platform::HoldResult::BUSY) {
        const int line = d.comm_type == 2 ? d.handle : 1;
        platform::write_all_fd(
            line, "\r\n" + visible(player.name) + " is playing on another node just now.\r\n");
        return refuse(drop_path + ":7: " + player.name + " is playing on another node just now");
    }
    const platform::HeldLock release{in_play};

    const std::uint16_t node_error = [&]() -> std::uint16_t {
        platform::Runtime rt;
        return platform::run_program(rt, [&] { write_node_files(files, inst, d, record, player); })
            .code;
    }();
    if (node_error)
        return refuse(inst.host_dir + ": file error " + std::to_string(node_error) +
                      " preparing node " + std::to_string(d.node));

    const Charset charset = forced ? *forced : charset_for_emulation(d.emulation);
    const std::int64_t start = clock.monotonic_ms();
    int status = 0;
    CallEnd end = CallEnd::DOOR_ENDED;
    const bool direct = d.comm_type == 0 || (d.comm_type == 1 && charset == Charset::CP437);
    if (direct) {
        // The door has the line itself. A hang-up (SIGHUP) or the BBS's stop
        // (SIGTERM) ends the door, whether it reached the door too or
        // velmhost alone; velmhost outlives them, so the call is still
        // settled and logged.
        platform::signals_install();
        const int pid = platform::spawn_program(inst.module_dir + "glombery",
                                                {std::to_string(d.node)}, inst.module_dir);
        status = pid < 0 ? -1 : wait_for_door(pid, end);
    } else {
        end = relay_call(inst, d, charset, status);
    }
    if (status < 0 || status == DOOR_NOT_RUN)
        return refuse("cannot start " + inst.module_dir + "glombery");
    platform::Runtime rt;
    platform::run_program(rt, [&] { settle_after_door(files, inst, d.node, record); });
    append_log(inst, clock, "door: node " + std::to_string(d.node) + " " + visible(player.name) +
                         (made ? " (new)" : "") + ": " + call_end_text(end) +
                         ", the door ended with status " + std::to_string(status) + ", " +
                         std::to_string((clock.monotonic_ms() - start + 30000) / 60000) + " min");
    return 0;
}

}  // namespace host
